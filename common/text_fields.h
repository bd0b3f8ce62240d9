// Small text helpers for settings, command lines and files written for other
// programs: bounded copies that never cut a UTF-8 character, overflow-free
// number reading, and the escaping of XML attribute values and CSV fields.
#pragma once

#include <string>

// Copies src into dst[size] and cuts it, when too long, at a UTF-8 character
// boundary. Always terminates dst (size > 0); a null src gives "".
void CopyUtf8Bounded(char *dst, int size, const char *src);

// The same for a string: at most maxBytes bytes of src, cut at a UTF-8
// character boundary.
std::string Utf8Prefix(const char *src, std::size_t maxBytes);

// For a text that was cut at byte `length` (snprintf's cut): ends it before
// a final UTF-8 character whose bytes are not all there.
void DropIncompleteUtf8Tail(char *text, std::size_t length);

// Reads a decimal integer as far as it goes (leading blanks, an optional
// sign, digits), as atoi does but without overflow: a value beyond the range
// of long long saturates. `ok` is false when no digit could be read.
long long ParseIntPrefix(const char *text, bool *ok = nullptr);

// Escapes &, <, > and " for a double-quoted XML attribute value; every other
// byte stays as it is (the legacy settings file, whose reader knows only
// these five entities and takes the bytes back as they were written).
std::string EscapeXmlAttribute(const char *text);

// A double-quoted attribute value of an XML 1.0 file in UTF-8 that any
// conforming reader accepts, whatever bytes `text` holds: &, <, > and "
// escaped; tab, line feed and carriage return as character references (a
// reader would turn them into blanks otherwise); every character that XML
// 1.0 does not allow at all (the other C0 controls, U+FFFE, U+FFFF) and every
// byte that is not part of a well-formed UTF-8 sequence (an overlong form, a
// surrogate, a stray continuation byte) as U+FFFD.
std::string XmlAttributeUtf8(const char *text);

// The text of a file in a single-byte encoding as UTF-8: ISO-8859-1 maps each
// byte to the code point of its value, Windows-1252 differs in 0x80..0x9F
// (its five unassigned bytes keep their ISO-8859-1 meaning).
enum class SingleByteEncoding { kLatin1, kWindows1252 };
std::string SingleByteToUtf8(const char *text, SingleByteEncoding encoding);

// A CSV text field: as it stands, or between double quotes with inner quotes
// doubled when it holds a comma, a quote or a line break (RFC 4180).
std::string CsvField(const char *text);
