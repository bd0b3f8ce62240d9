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

// Escapes &, <, > and " for a double-quoted XML attribute value.
std::string EscapeXmlAttribute(const char *text);

// A CSV text field: as it stands, or between double quotes with inner quotes
// doubled when it holds a comma, a quote or a line break (RFC 4180).
std::string CsvField(const char *text);
