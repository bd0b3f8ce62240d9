// Tokens of the effect texts (Direct3D 9 effect, Direct3D 10 effect):
// identifiers, numbers and single punctuation characters; // and /* */
// comments are skipped. Each token knows its line and byte range, so that a
// caller can cut parts out of the text.
#pragma once

#include <cstddef>
#include <string>

namespace d3dx {

enum class Tok { End, Ident, Number, Punct };

struct Token {
  Tok kind;
  std::string text;
  int line;
  size_t begin;  // byte offsets into the text
  size_t end;

  bool is(const char *punct) const { return kind == Tok::Punct && text == punct; }
  // Case-insensitive keyword test, as effect state names are.
  bool isWord(const char *word) const;
};

class TextLexer {
public:
  TextLexer(const char *text, size_t size) : base(text), p(text), end(text + size), line(1) {}

  Token next();
  Token peek();
  // The raw text up to the '}' that closes a block whose '{' was just read
  // (nested braces counted, // comments skipped); the '}' is consumed. False
  // when the text ends first.
  bool readRaw(std::string *out);
  size_t offset() const { return static_cast<size_t>(p - base); }

private:
  void skipSpace();

  const char *base;
  const char *p;
  const char *end;
  int line;
};

// The zero-terminated length of text, at most size.
size_t BoundedLength(const char *text, size_t size);

}  // namespace d3dx
