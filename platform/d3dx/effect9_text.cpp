/*
 * Turns effect text into lists of parameters, shaders and techniques by recursive descent over the
 * tokens of a TextLexer. The parser picks a method by the first word of each top-level
 * declaration, and a parameter or technique joins the result only once it has been read to its
 * end. Passes refer to shaders by index into the result's list, so a named shader has to be
 * declared above the technique that uses it. The first fault records its line and reason and ends
 * the parse.
 */
#include "effect9_text.h"

#include "text_lexer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace d3dx {

namespace {

struct TypeName {
  const char *name;
  Effect9Type type;
};

// Several spellings map to one type, so "sampler2D" and "texture" mean the same to the parser. The
// match is exact, including case. A new spelling needs a row here; a new type also needs its case
// in ComponentCount.
const TypeName kTypes[] = {
    {"float", Effect9Type::Float},         {"float1", Effect9Type::Float},
    {"float2", Effect9Type::Float2},       {"float3", Effect9Type::Float3},
    {"float4", Effect9Type::Float4},       {"float4x4", Effect9Type::Float4x4},
    {"matrix", Effect9Type::Float4x4},     {"int", Effect9Type::Int},
    {"sampler", Effect9Type::Texture},     {"sampler2D", Effect9Type::Texture},
    {"texture", Effect9Type::Texture},     {"texture2D", Effect9Type::Texture},
};

// Gives the most values an initializer may hold. parseInit uses it as its bound when writing into
// init, so no result may exceed the 16 floats there, and it reads 0 as "takes no initializer".
int ComponentCount(Effect9Type type) {
  switch (type) {
    case Effect9Type::Float: return 1;
    case Effect9Type::Float2: return 2;
    case Effect9Type::Float3: return 3;
    case Effect9Type::Float4: return 4;
    case Effect9Type::Float4x4: return 16;
    case Effect9Type::Int: return 1;
    case Effect9Type::Texture: return 0;
  }
  return 0;
}

bool IsKeyword(const Token &t, const char *word) {
  return t.isWord(word);
}

class Parser {
public:
  Parser(const char *text, size_t size, Effect9Text *result, std::string *errorText)
      : lex(text, size), out(result), error(errorText) {}

  bool run() {
    for (;;) {
      Token t = lex.next();
      if (t.kind == Tok::End) return true;
      // The three keywords are tested before the identifier branch, which takes whatever word is
      // left as the start of a parameter.
      if (IsKeyword(t, "technique")) {
        if (!parseTechnique(t.line)) return false;
      } else if (IsKeyword(t, "VertexShader") || IsKeyword(t, "PixelShader")) {
        if (!parseNamedShader(IsKeyword(t, "VertexShader") ? kEffect9Vertex : kEffect9Pixel))
          return false;
      } else if (t.kind == Tok::Ident) {
        if (!parseParam(t)) return false;
      } else {
        return fail(t.line, "unexpected '" + t.text + "'");
      }
    }
  }

private:
  // Returns false in every case, so that callers can report and leave with "return fail(...)";
  // parseAsm drops the result and returns -1 instead.
  bool fail(int line, const std::string &reason) {
    if (error) {
      // The longest int takes 11 characters, so the prefix needs at most 19 bytes with its
      // terminator.
      char prefix[32];
      std::snprintf(prefix, sizeof prefix, "line %d: ", line);
      *error = prefix + reason;
    }
    return false;
  }

  bool expect(const char *punct, const char *what) {
    Token t = lex.next();
    if (t.kind == Tok::Punct && t.text == punct) return true;
    return fail(t.line, std::string("expected '") + punct + "' " + what +
                            (t.kind == Tok::End ? ", found the end of the text"
                                                : ", found '" + t.text + "'"));
  }

  // Overwrites *t even when the token is of the wrong kind. parseRegister relies on the
  // overwriting: after "vs," it reads the register into the token that held the stage.
  bool expectIdent(Token *t, const char *what) {
    *t = lex.next();
    if (t->kind == Tok::Ident) return true;
    return fail(t->line, std::string("expected ") + what);
  }

  // Parameters, shaders and techniques share one set of names, so a shader may not be called like
  // a parameter. Pass names are not part of it.
  bool nameTaken(const std::string &name) const {
    for (const Effect9ParamDecl &p : out->params)
      if (p.name == name) return true;
    for (const Effect9ShaderDecl &s : out->shaders)
      if (s.name == name) return true;
    for (const Effect9TechniqueDecl &t : out->techniques)
      if (t.name == name) return true;
    return false;
  }

  // [row_major|column_major] type name (: register([vs|ps,] rN))* [= init] ;
  bool parseParam(Token first) {
    Effect9ParamDecl decl;
    decl.rowMajor = false;
    decl.hasInit = false;
    std::memset(decl.init, 0, sizeof decl.init);
    decl.line = first.line;
    Token typeTok = first;
    // The packing word is optional and arrives as the first token, in which case the type is the
    // token after it. column_major only restates the default and is therefore accepted before any
    // type.
    if (IsKeyword(first, "row_major") || IsKeyword(first, "column_major")) {
      decl.rowMajor = IsKeyword(first, "row_major");
      if (!expectIdent(&typeTok, "a type after the packing")) return false;
    }
    bool known = false;
    for (const TypeName &entry : kTypes) {
      if (typeTok.text == entry.name) {
        decl.type = entry.type;
        known = true;
      }
    }
    // The type has to be settled before the registers and the initializer are read, because both
    // are checked against it.
    if (!known) return fail(typeTok.line, "unknown type '" + typeTok.text + "'");
    if (decl.rowMajor && decl.type != Effect9Type::Float4x4)
      return fail(typeTok.line, "row_major applies to matrices only");
    Token nameTok;
    if (!expectIdent(&nameTok, "a parameter name")) return false;
    decl.name = nameTok.text;
    if (nameTaken(decl.name)) return fail(nameTok.line, "'" + decl.name + "' is declared twice");

    Token t = lex.next();
    while (t.kind == Tok::Punct && t.text == ":") {
      if (!parseRegister(&decl)) return false;
      t = lex.next();
    }
    if (t.kind == Tok::Punct && t.text == "=") {
      if (!parseInit(&decl)) return false;
      t = lex.next();
    }
    if (!(t.kind == Tok::Punct && t.text == ";"))
      return fail(t.line, "expected ';' after parameter '" + decl.name + "'");
    // A value is written to the device through its registers alone, so a parameter without one
    // could have no effect.
    if (decl.bindings.empty())
      return fail(decl.line, "parameter '" + decl.name + "' has no register");
    out->params.push_back(decl);
    return true;
  }

  bool parseRegister(Effect9ParamDecl *decl) {
    Token kw;
    if (!expectIdent(&kw, "'register'")) return false;
    if (kw.text != "register") return fail(kw.line, "expected 'register', found '" + kw.text + "'");
    if (!expect("(", "after 'register'")) return false;
    Token t;
    if (!expectIdent(&t, "a register")) return false;
    bool texture = decl->type == Effect9Type::Texture;
    // A texture may leave out the stage and then belongs to the pixel shader: "register(s0)"
    // equals "register(ps, s0)". For other types -1 marks the stage as still missing.
    int stage = texture ? kEffect9Pixel : -1;
    if (t.text == "vs" || t.text == "ps") {
      stage = t.text == "vs" ? kEffect9Vertex : kEffect9Pixel;
      if (!expect(",", "after the stage")) return false;
      if (!expectIdent(&t, "a register")) return false;
    }
    if (stage < 0)
      return fail(t.line, "register of '" + decl->name + "' needs a stage (vs or ps)");
    // Splits the name into set letter and number: "C12" gives set 'c' and index 12. The cast to
    // unsigned char is needed because tolower is undefined for negative values other than EOF.
    char set = static_cast<char>(std::tolower(static_cast<unsigned char>(t.text[0])));
    const char *digits = t.text.c_str() + 1;
    char *endp = nullptr;
    long index = std::strtol(digits, &endp, 10);
    // A bare "c" needs the test on *digits, since strtol would return 0 with endp at the
    // terminator, just as for "c0". The test on *endp rejects trailing characters, as in "c1x".
    if (*digits == '\0' || *endp != '\0' || index < 0 || index > 255 ||
        (set != 'c' && set != 'i' && set != 's'))
      return fail(t.line, "bad register '" + t.text + "'");
    // Fails in both directions: a texture outside an 's' register, and any other type inside one.
    if (texture != (set == 's'))
      return fail(t.line, texture ? "a texture takes a sampler register (sN)"
                                  : "sampler registers hold textures only");
    if (set == 'i' && decl->type != Effect9Type::Int)
      return fail(t.line, "integer registers hold int parameters only");
    // An int may sit in an integer register (for rep/loop) and a float one
    // (for arithmetic) of the same stage; nothing else takes two.
    for (const Effect9Binding &b : decl->bindings)
      if (b.stage == stage && b.set == set)
        return fail(t.line, "'" + decl->name + "' has two registers of one set in one stage");
    decl->bindings.push_back(Effect9Binding{stage, set, static_cast<int>(index)});
    return expect(")", "after the register");
  }

  bool parseNumber(float *value) {
    Token t = lex.next();
    // true and false count as 1 and 0 for every type that takes an initializer.
    if (t.kind == Tok::Ident && (t.text == "true" || t.text == "false")) {
      *value = t.text == "true" ? 1.0f : 0.0f;
      return true;
    }
    if (t.kind != Tok::Number) return fail(t.line, "expected a number");
    std::string s = t.text;
    // strtof stops at a C-style suffix, which would then look like trailing garbage, so one is
    // removed first: "1.5f" is converted as "1.5".
    if (!s.empty() && (s.back() == 'f' || s.back() == 'F')) s.pop_back();
    char *endp = nullptr;
    *value = std::strtof(s.c_str(), &endp);
    if (*endp != '\0') return fail(t.line, "bad number '" + t.text + "'");
    return true;
  }

  // Accepts a braced list or one bare number. Missing values keep the zeros set in parseParam and
  // nothing is replicated: a float4 given "= 1" holds {1, 0, 0, 0}, and "{1, 2}" gives {1, 2, 0,
  // 0}. An empty list fails, as parseNumber meets the '}'.
  bool parseInit(Effect9ParamDecl *decl) {
    int count = ComponentCount(decl->type);
    if (count == 0) return fail(decl->line, "a texture takes no initializer");
    Token t = lex.peek();
    int n = 0;
    if (t.kind == Tok::Punct && t.text == "{") {
      lex.next();
      for (;;) {
        // Has to come before parseNumber, which writes to init[n]. For a float3 given {1, 2, 3, 4}
        // it stops at n = 3, before the fourth value is read.
        if (n == count) return fail(t.line, "too many values for '" + decl->name + "'");
        if (!parseNumber(&decl->init[n++])) return false;
        Token sep = lex.next();
        if (sep.kind == Tok::Punct && sep.text == "}") break;
        if (!(sep.kind == Tok::Punct && sep.text == ","))
          return fail(sep.line, "expected ',' or '}' in the initializer");
      }
    } else {
      if (!parseNumber(&decl->init[n++])) return false;
    }
    decl->hasInit = true;
    return true;
  }

  // asm { ... } after '=' has been read; returns the shader index or -1.
  int parseAsm(int stage, const std::string &name) {
    Token kw = lex.next();
    if (!IsKeyword(kw, "asm")) {
      fail(kw.line, "expected 'asm'");
      return -1;
    }
    // The brace is consumed with next and nothing is peeked beyond it, because readRaw takes the
    // assembly as raw text from there and not as tokens.
    Token brace = lex.next();
    if (!(brace.kind == Tok::Punct && brace.text == "{")) {
      fail(brace.line, "expected '{' after 'asm'");
      return -1;
    }
    Effect9ShaderDecl decl;
    decl.name = name;
    decl.stage = stage;
    decl.line = brace.line;
    if (!lex.readRaw(&decl.source)) {
      fail(brace.line, "asm block without its closing '}'");
      return -1;
    }
    out->shaders.push_back(decl);
    return static_cast<int>(out->shaders.size()) - 1;
  }

  bool parseNamedShader(int stage) {
    Token nameTok;
    if (!expectIdent(&nameTok, "a shader name")) return false;
    // Checked before parseAsm, which appends the shader under this name; afterwards the shader
    // would be found as its own duplicate.
    if (nameTaken(nameTok.text)) return fail(nameTok.line, "'" + nameTok.text + "' is declared twice");
    if (!expect("=", "after the shader name")) return false;
    if (parseAsm(stage, nameTok.text) < 0) return false;
    return expect(";", "after the asm block");
  }

  bool parseTechnique(int line) {
    Effect9TechniqueDecl tech;
    tech.line = line;
    Token nameTok;
    if (!expectIdent(&nameTok, "a technique name")) return false;
    tech.name = nameTok.text;
    if (nameTaken(tech.name)) return fail(nameTok.line, "'" + tech.name + "' is declared twice");
    if (!expect("{", "after the technique name")) return false;
    for (;;) {
      Token t = lex.next();
      if (t.kind == Tok::Punct && t.text == "}") break;
      if (!IsKeyword(t, "pass")) return fail(t.line, "expected 'pass' or '}' in technique " + tech.name);
      Effect9PassDecl pass;
      pass.vertexShader = -1;
      pass.pixelShader = -1;
      pass.line = t.line;
      // The pass name is optional. It is only peeked at, so that for "pass {" the brace is still
      // there for expect.
      Token passName = lex.peek();
      if (passName.kind == Tok::Ident) {
        lex.next();
        pass.name = passName.text;
      }
      if (!expect("{", "after the pass name")) return false;
      if (!parsePassBody(&pass)) return false;
      tech.passes.push_back(pass);
    }
    if (tech.passes.empty()) return fail(line, "technique " + tech.name + " has no pass");
    // The ';' after a technique is optional, while parameters and named shaders must end with one.
    Token semi = lex.peek();
    if (semi.kind == Tok::Punct && semi.text == ";") lex.next();
    out->techniques.push_back(tech);
    return true;
  }

  // Reads shader assignments up to the closing brace. A stage that is not assigned keeps the -1
  // from parseTechnique, and one assigned twice keeps the later shader.
  bool parsePassBody(Effect9PassDecl *pass) {
    for (;;) {
      Token t = lex.next();
      if (t.kind == Tok::Punct && t.text == "}") return true;
      int stage;
      if (IsKeyword(t, "VertexShader")) {
        stage = kEffect9Vertex;
      } else if (IsKeyword(t, "PixelShader")) {
        stage = kEffect9Pixel;
      } else {
        return fail(t.line, t.kind == Tok::End ? std::string("pass without its closing '}'")
                                               : "unsupported pass state '" + t.text +
                                                     "' (passes set VertexShader and PixelShader only)");
      }
      if (!expect("=", "after the shader state")) return false;
      int index;
      // Peeked, because parseAsm reads the word "asm" itself.
      Token v = lex.peek();
      if (IsKeyword(v, "asm")) {
        index = parseAsm(stage, std::string());
        if (index < 0) return false;
      } else {
        // "VertexShader = Name;" and "VertexShader = (Name);" are both accepted; a closing
        // parenthesis is demanded only after an opening one.
        bool paren = v.kind == Tok::Punct && v.text == "(";
        if (paren) lex.next();
        Token nameTok;
        if (!expectIdent(&nameTok, "a shader name")) return false;
        if (paren && !expect(")", "after the shader name")) return false;
        index = -1;
        // Searches only the shaders read so far, so a name declared further down is reported as
        // unknown.
        for (size_t i = 0; i < out->shaders.size(); ++i)
          if (out->shaders[i].name == nameTok.text) index = static_cast<int>(i);
        if (index < 0) return fail(nameTok.line, "unknown shader '" + nameTok.text + "'");
        if (out->shaders[index].stage != stage)
          return fail(nameTok.line, "'" + nameTok.text + "' is not a " +
                                        (stage == kEffect9Vertex ? "vertex" : "pixel") + " shader");
      }
      if (stage == kEffect9Vertex) pass->vertexShader = index;
      else pass->pixelShader = index;
      if (!expect(";", "after the shader state")) return false;
    }
  }

  TextLexer lex;
  Effect9Text *out;
  std::string *error;
};

}  // namespace

int Effect9RegisterCount(Effect9Type type) {
  return type == Effect9Type::Float4x4 ? 4 : 1;
}

// Clears *out first, so nothing from an earlier parse remains. After a failure *out may still hold
// the declarations read before the fault, and only the result tells whether it is complete. error
// may be null and is left alone on success.
bool ParseEffect9Text(const char *text, size_t size, Effect9Text *out, std::string *error) {
  *out = Effect9Text();
  if (!text) {
    if (error) *error = "no effect text";
    return false;
  }
  Parser parser(text, BoundedLength(text, size), out, error);
  return parser.run();
}

}  // namespace d3dx
