// The host's command line. Each option is found by plain substring search
// anywhere in the text (the first occurrence counts; nothing is split into
// words), and its value is read right after the option's name and "=", at
// the place where the option was found. A value that does not read (or that
// is out of range) leaves the setting as it was. See command_line.cpp for
// the options in their order of evaluation.
#pragma once

#include "host_settings.h"

// "/tl=<level>": a level 1..4 becomes the trace level; read before the
// other options (the trace log is opened with it). Null does nothing.
void read_trace_level(const char *commandLine, HostSettings &settings);

// Every other option. Null does nothing.
void parse_command_line(const char *commandLine, HostSettings &settings);

// The entry function's steps 2 to 4: the trace level, the options, and the
// physics plug-in switched on whatever "/noload_plugin_physx" said.
void apply_command_line(const char *commandLine, HostSettings &settings);
