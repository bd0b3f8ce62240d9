/*
 * Splits a bounded text into tokens with one cursor that moves forward: next() drops space and
 * comments, then picks the kind from the first character. The cursor and the line count are the
 * state the methods share, so a step over a newline has to count it. peek() runs next() and puts
 * both back, and readRaw() goes on from the same cursor to lift out a block body unparsed.
 */
#include "text_lexer.h"

#include <cctype>
#include <strings.h>

namespace d3dx {

bool Token::isWord(const char *word) const {
  return kind == Tok::Ident && strcasecmp(text.c_str(), word) == 0;
}

size_t BoundedLength(const char *text, size_t size) {
  size_t n = 0;
  while (n < size && text[n] != '\0') ++n;
  return n;
}

void TextLexer::skipSpace() {
  while (p < end) {
    if (*p == '\n') {
      ++line;
      ++p;
    } else if (std::isspace(static_cast<unsigned char>(*p))) {
      ++p;
    } else if (*p == '/' && p + 1 < end && p[1] == '/') {
      while (p < end && *p != '\n') ++p;
    } else if (*p == '/' && p + 1 < end && p[1] == '*') {
      p += 2;
      while (p < end && !(*p == '*' && p + 1 < end && p[1] == '/')) {
        if (*p == '\n') ++line;
        ++p;
      }
      p = p < end ? p + 2 : end;
    } else {
      break;
    }
  }
}

Token TextLexer::next() {
  skipSpace();
  Token t{Tok::End, std::string(), line, offset(), offset()};
  if (p >= end) return t;
  const char *start = p;
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  if (std::isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
    while (p < end && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')) ++p;
    t.kind = Tok::Ident;
  } else if (digit(*p) || ((*p == '-' || *p == '+' || *p == '.') && p + 1 < end &&
                           (digit(p[1]) || (p[1] == '.' && p + 2 < end && digit(p[2]))))) {
    ++p;
    // A sign goes on with the number only straight after an e, so "1.5e-3f" is one token but "1-2"
    // gives "1" and "-2".
    while (p < end && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '.' ||
                       ((*p == '-' || *p == '+') && (p[-1] == 'e' || p[-1] == 'E')))) {
      ++p;
    }
    t.kind = Tok::Number;
  } else {
    ++p;
    t.kind = Tok::Punct;
  }
  t.text.assign(start, p);
  t.end = offset();
  return t;
}

Token TextLexer::peek() {
  const char *savedP = p;
  int savedLine = line;
  Token t = next();
  p = savedP;
  line = savedLine;
  return t;
}

bool TextLexer::readRaw(std::string *out) {
  const char *start = p;
  int depth = 0;
  while (p < end) {
    // Braces in a line comment don't count. The newline is left for the next pass, which counts
    // it.
    if (*p == '/' && p + 1 < end && p[1] == '/') {
      while (p < end && *p != '\n') ++p;
      continue;
    }
    if (*p == '{') ++depth;
    if (*p == '}') {
      if (depth == 0) break;
      --depth;
    }
    if (*p == '\n') ++line;
    ++p;
  }
  // Without a closing brace the cursor stays at the end and out is untouched.
  if (p >= end) return false;
  out->assign(start, p);
  ++p;
  return true;
}

}  // namespace d3dx
