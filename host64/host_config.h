// conf.xml, the host's settings file: read as "./conf.xml" from the current
// directory at start, written into the program's folder at every exit.
//
//   <?xml version="1.0"?>
//   <emberon>
//   	<config 
//   		test_name="GPU core burner (Varaz Udidi)"
//   		width="1024"
//   		height="576"
//   		antialiasing="Off"
//   	/>
//   </emberon>
//
// (tabs as shown, "\n" line ends, none after the last line). The file is
// UTF-8 whatever was read: attribute values are escaped for a strict XML
// reader (XmlAttributeUtf8: control characters as references or U+FFFD).
#pragma once

#include "host_settings.h"

#include <string>

namespace tinyxml2 {
class XMLElement;
}

extern const char kConfigFileName[];  // "./conf.xml"

// Reads the file at `path` with tinyxml2. True when its root element is
// <emberon>; every <config> child then sets the list test name, window size
// and antialiasing (see read_config_element). Each failure writes one error
// trace line ("XML configuration file - ...") and changes nothing.
bool load_config(const char *path, HostSettings &settings);

// One <config> element: test_name and antialiasing replace the list test
// name and the antialiasing text when present (converted to UTF-8 when the
// file declares ISO-8859-1 or Windows-1252, cut to 127 bytes at a UTF-8
// boundary); width and height when present and they read as a number
// ("%d") of 1..16384.
void read_config_element(const tinyxml2::XMLElement &element, HostSettings &settings);

// The file's text for the settings.
std::string format_config(const HostSettings &settings);

// Writes format_config to `path` (binary: the text's "\n" stay as they are).
// False when the file cannot be created or written.
bool save_config(const char *path, const HostSettings &settings);
