/*
 * Reads the text of a Direct3D 10 effect and splits it into plain HLSL and a list of declarations.
 * ParseEffect10Text resets the result and hands it to a Parser, whose run() walks the tokens once
 * and calls one parse method for each technique, sampler or state block at file scope. Those
 * methods append to the result and blank what they consumed in its hlsl copy. Lexer offsets index
 * both the source text and that copy, so the copy may be overwritten in place but must not change
 * length. The first fault stops the parse, and its message carries the line.
 */
#include "effect10_text.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "text_lexer.h"

namespace d3dx {

namespace {

struct NamedValue {
  const char *name;
  int value;
};

// Names as an effect writes them, without the D3D10_FILTER_ prefix. A name that has no entry here
// makes the sampler fail to parse, so accepting another filter means adding a row.
const NamedValue kFilters[] = {
    {"MIN_MAG_MIP_POINT", D3D10_FILTER_MIN_MAG_MIP_POINT},
    {"MIN_MAG_POINT_MIP_LINEAR", D3D10_FILTER_MIN_MAG_POINT_MIP_LINEAR},
    {"MIN_POINT_MAG_LINEAR_MIP_POINT", D3D10_FILTER_MIN_POINT_MAG_LINEAR_MIP_POINT},
    {"MIN_POINT_MAG_MIP_LINEAR", D3D10_FILTER_MIN_POINT_MAG_MIP_LINEAR},
    {"MIN_LINEAR_MAG_MIP_POINT", D3D10_FILTER_MIN_LINEAR_MAG_MIP_POINT},
    {"MIN_LINEAR_MAG_POINT_MIP_LINEAR", D3D10_FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR},
    {"MIN_MAG_LINEAR_MIP_POINT", D3D10_FILTER_MIN_MAG_LINEAR_MIP_POINT},
    {"MIN_MAG_MIP_LINEAR", D3D10_FILTER_MIN_MAG_MIP_LINEAR},
    {"ANISOTROPIC", D3D10_FILTER_ANISOTROPIC},
    {"COMPARISON_MIN_MAG_MIP_POINT", D3D10_FILTER_COMPARISON_MIN_MAG_MIP_POINT},
    {"COMPARISON_MIN_MAG_MIP_LINEAR", D3D10_FILTER_COMPARISON_MIN_MAG_MIP_LINEAR},
    {"COMPARISON_ANISOTROPIC", D3D10_FILTER_COMPARISON_ANISOTROPIC},
};

const NamedValue kAddress[] = {
    {"WRAP", D3D10_TEXTURE_ADDRESS_WRAP},     {"MIRROR", D3D10_TEXTURE_ADDRESS_MIRROR},
    {"CLAMP", D3D10_TEXTURE_ADDRESS_CLAMP},   {"BORDER", D3D10_TEXTURE_ADDRESS_BORDER},
    {"MIRROR_ONCE", D3D10_TEXTURE_ADDRESS_MIRROR_ONCE},
};

const NamedValue kComparison[] = {
    {"NEVER", D3D10_COMPARISON_NEVER},         {"LESS", D3D10_COMPARISON_LESS},
    {"EQUAL", D3D10_COMPARISON_EQUAL},         {"LESS_EQUAL", D3D10_COMPARISON_LESS_EQUAL},
    {"GREATER", D3D10_COMPARISON_GREATER},     {"NOT_EQUAL", D3D10_COMPARISON_NOT_EQUAL},
    {"GREATER_EQUAL", D3D10_COMPARISON_GREATER_EQUAL}, {"ALWAYS", D3D10_COMPARISON_ALWAYS},
};

// The array size is deduced, so a table can grow without a separate count. Case is ignored: "Wrap"
// in an effect matches "WRAP" here. When no entry matches, *value is left as it was, so callers
// must test the result.
template <size_t N>
bool Lookup(const NamedValue (&table)[N], const std::string &name, int *value) {
  for (const NamedValue &entry : table) {
    if (strcasecmp(entry.name, name.c_str()) == 0) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

// Recursive descent over one token stream, used for a single run. It borrows the result, the error
// string and the source text, so all three must outlive it. Each parse method returns false once
// fail() has recorded the reason, and callers pass that straight up.
class Parser {
public:
  Parser(const char *text, size_t size, Effect10Text *result, std::string *errorText)
      : lex(text, size), out(result), error(errorText) {
    // Copied whole before parsing: whatever no parse method blanks stays in the HLSL exactly as
    // written.
    out->hlsl.assign(text, size);
  }

  bool run() {
    // Only declarations at file scope count: not inside a body, a cbuffer,
    // a structure or a parameter list.
    int depth = 0;
    // In "float4 PS(SamplerState s)" the keyword arrives with parens at 1, so it is taken for a
    // parameter and not for a declaration.
    int parens = 0;
    for (;;) {
      Token t = lex.next();
      if (t.kind == Tok::End) return true;
      if (t.is("{")) ++depth;
      else if (t.is("}")) --depth;
      else if (t.is("(")) ++parens;
      else if (t.is(")")) --parens;
      // Braces and parentheses inside a technique, sampler or state block are consumed by its own
      // parse method and do not reach these counters.
      if (depth != 0 || parens != 0 || t.kind != Tok::Ident) continue;
      if (t.text == "technique10" || t.text == "technique11" || t.text == "technique") {
        if (!parseTechnique(t)) return false;
      } else if (t.text == "BlendState" || t.text == "DepthStencilState" ||
                 t.text == "RasterizerState") {
        if (!parseStateBlock(t)) return false;
      } else if (t.text == "SamplerState" || t.text == "SamplerComparisonState") {
        if (!parseSampler(t)) return false;
      }
    }
  }

private:
  // Returns false in every case, so a caller can write "return fail(...)". The error string is
  // optional.
  bool fail(int line, const std::string &reason) {
    if (error) {
      // The longest prefix is 18 characters, "line " plus an 11-character int plus ": ", so 32
      // bytes hold it with the terminator.
      char prefix[32];
      std::snprintf(prefix, sizeof prefix, "line %d: ", line);
      *error = prefix + reason;
    }
    return false;
  }

  // Consumes the token even when it does not match. That does no harm, as a mismatch ends the
  // whole parse.
  bool expect(const char *punct, const char *what) {
    Token t = lex.next();
    if (t.is(punct)) return true;
    return fail(t.line, std::string("expected '") + punct + "' " + what +
                            (t.kind == Tok::End ? ", found the end of the text"
                                                : ", found '" + t.text + "'"));
  }

  bool expectIdent(Token *t, const char *what) {
    *t = lex.next();
    if (t->kind == Tok::Ident) return true;
    return fail(t->line, std::string("expected ") + what);
  }

  // Newlines survive so that lines reported by the HLSL compiler still match the effect's own. The
  // end is clamped to the size of the copy.
  void blank(size_t begin, size_t end) {
    for (size_t i = begin; i < end && i < out->hlsl.size(); ++i)
      if (out->hlsl[i] != '\n') out->hlsl[i] = ' ';
  }

  // Skips "< ... >" after a technique or pass name without reading it. It stops at the first ">",
  // or at the end of the text, where the caller's expect("{") then reports the error.
  void skipAnnotations() {
    if (!lex.peek().is("<")) return;
    for (Token t = lex.next(); t.kind != Tok::End && !t.is(">"); t = lex.next()) {
    }
  }

  // Peeks first, because without a semicolon the next token may already start another declaration.
  // *end moves only when a semicolon was taken.
  void skipOptionalSemicolon(size_t *end) {
    Token t = lex.peek();
    if (t.is(";")) {
      lex.next();
      *end = t.end;
    }
  }

  // Accepts "BlendState Name;" as well as a block. The body is read raw and dropped, so its fields
  // are not checked; only the name is kept, in stateBlocks.
  bool parseStateBlock(const Token &kw) {
    Token name;
    if (!expectIdent(&name, "a state name")) return false;
    Token t = lex.next();
    size_t end = t.end;
    if (t.is("{")) {
      std::string body;
      if (!lex.readRaw(&body)) return fail(t.line, "state block without its closing '}'");
      end = lex.offset();
      skipOptionalSemicolon(&end);
    } else if (!t.is(";")) {
      return fail(t.line, "expected '{' or ';' after state " + name.text);
    }
    out->stateBlocks.push_back(name.text);
    // Removes everything from the keyword through the optional semicolon, so the HLSL compiler
    // sees no trace of the object.
    blank(kw.begin, end);
    return true;
  }

  bool parseNumberValue(float *value) {
    Token t = lex.next();
    if (t.kind == Tok::Ident && t.text == "FLT_MAX") {
      *value = FLT_MAX;
      return true;
    }
    if (t.kind != Tok::Number) return fail(t.line, "expected a number");
    std::string s = t.text;
    // strtof does not take the HLSL suffix: with "0.5f" it would stop at the "f" and the check
    // below would reject the number. One trailing f or F is therefore removed first.
    if (!s.empty() && (s.back() == 'f' || s.back() == 'F')) s.pop_back();
    char *endp = nullptr;
    *value = std::strtof(s.c_str(), &endp);
    if (*endp != '\0') return fail(t.line, "bad number '" + t.text + "'");
    return true;
  }

  // Unlike techniques and state blocks, the declaration itself stays in the HLSL, since shaders
  // refer to the sampler by name. Only the braces and their content are blanked: "SamplerState s {
  // Filter = ANISOTROPIC; };" keeps "SamplerState s" and the final semicolon.
  bool parseSampler(const Token &kw) {
    Effect10SamplerDecl decl;
    decl.desc = DefaultSamplerDesc10();
    decl.line = kw.line;
    Token name;
    if (!expectIdent(&name, "a sampler name")) return false;
    decl.name = name.text;
    Token t = lex.next();
    if (t.is(":")) {  // : register(sN)
      while (t.kind != Tok::End && !t.is(")")) t = lex.next();
      // Steps past the ")" of the register clause to the token that decides between a block and a
      // plain declaration. The register number is not recorded.
      t = lex.next();
    }
    if (t.is("[")) return fail(t.line, "sampler arrays are not supported");
    if (t.is("{")) {
      size_t open = t.begin;
      if (!parseSamplerFields(&decl)) return false;
      blank(open, lex.offset());
    } else if (!t.is(";")) {
      return fail(t.line, "expected '{' or ';' after sampler " + decl.name);
    }
    for (const Effect10SamplerDecl &s : out->samplers)
      if (s.name == decl.name) return fail(name.line, "sampler " + decl.name + " is declared twice");
    out->samplers.push_back(decl);
    return true;
  }

  // Reads "Field = value;" entries up to the closing brace. The descriptor arrives filled with
  // defaults, so a field that is not named keeps its default, and a field named twice takes the
  // last value.
  bool parseSamplerFields(Effect10SamplerDecl *decl) {
    D3D10_SAMPLER_DESC &d = decl->desc;
    for (;;) {
      Token field = lex.next();
      if (field.is("}")) return true;
      if (field.kind != Tok::Ident) return fail(field.line, "expected a sampler field or '}'");
      if (!expect("=", "after the sampler field")) return false;
      int value = 0;
      if (field.isWord("Filter") || field.isWord("AddressU") || field.isWord("AddressV") ||
          field.isWord("AddressW") || field.isWord("ComparisonFunc")) {
        Token v;
        if (!expectIdent(&v, "a value name")) return false;
        // Filter and ComparisonFunc have their own tables; the three address fields share the last
        // one.
        bool known = field.isWord("Filter")           ? Lookup(kFilters, v.text, &value)
                     : field.isWord("ComparisonFunc") ? Lookup(kComparison, v.text, &value)
                                                      : Lookup(kAddress, v.text, &value);
        if (!known) return fail(v.line, "unknown value '" + v.text + "' for " + field.text);
        if (field.isWord("Filter")) d.Filter = static_cast<D3D10_FILTER>(value);
        else if (field.isWord("AddressU")) d.AddressU = static_cast<D3D10_TEXTURE_ADDRESS_MODE>(value);
        else if (field.isWord("AddressV")) d.AddressV = static_cast<D3D10_TEXTURE_ADDRESS_MODE>(value);
        else if (field.isWord("AddressW")) d.AddressW = static_cast<D3D10_TEXTURE_ADDRESS_MODE>(value);
        else d.ComparisonFunc = static_cast<D3D10_COMPARISON_FUNC>(value);
      } else if (field.isWord("MipLODBias") || field.isWord("MinLOD") || field.isWord("MaxLOD") ||
                 field.isWord("MaxAnisotropy")) {
        // All four numeric fields go through the float reader. MaxAnisotropy is then cut to an
        // integer, so "8" gives 8.
        float f = 0.0f;
        if (!parseNumberValue(&f)) return false;
        if (field.isWord("MipLODBias")) d.MipLODBias = f;
        else if (field.isWord("MinLOD")) d.MinLOD = f;
        else if (field.isWord("MaxLOD")) d.MaxLOD = f;
        else d.MaxAnisotropy = static_cast<UINT>(f);
      } else if (field.isWord("BorderColor")) {
        Token ctor = lex.next();
        if (!(ctor.kind == Tok::Ident && ctor.text == "float4"))
          return fail(ctor.line, "expected float4(...) for BorderColor");
        if (!expect("(", "after float4")) return false;
        for (int i = 0; i < 4; ++i) {
          if (!parseNumberValue(&d.BorderColor[i])) return false;
          // Three commas, then the closing parenthesis: exactly four components are required.
          if (!expect(i < 3 ? "," : ")", "in float4(...)")) return false;
        }
      } else if (field.isWord("Texture")) {
        // Texture = <name>: the program binds textures by variable instead.
        for (Token v = lex.peek(); v.kind != Tok::End && !v.is(";"); v = lex.peek()) lex.next();
      } else {
        return fail(field.line, "unknown sampler field '" + field.text + "'");
      }
      // Shared by every field kind. The Texture branch only peeks at the semicolon so that it is
      // still there to be read here.
      if (!expect(";", "after the sampler field")) return false;
    }
  }

  // CompileShader(profile, Entry()) or NULL / 0, after the opening '('.
  bool parseShaderExpression(std::string *entry, std::string *profile) {
    Token t = lex.next();
    // NULL and 0 both come back as empty strings, which the pass declaration uses to mean that it
    // has no such shader.
    if ((t.kind == Tok::Ident && t.text == "NULL") || (t.kind == Tok::Number && t.text == "0")) {
      entry->clear();
      profile->clear();
      return true;
    }
    if (!(t.kind == Tok::Ident && t.text == "CompileShader"))
      return fail(t.line, "expected CompileShader(profile, Entry()) or NULL");
    if (!expect("(", "after CompileShader")) return false;
    Token prof;
    if (!expectIdent(&prof, "a shader profile")) return false;
    if (!expect(",", "after the profile")) return false;
    Token fn;
    if (!expectIdent(&fn, "an entry point")) return false;
    if (!expect("(", "after the entry point")) return false;
    Token close = lex.next();
    if (!close.is(")"))
      return fail(close.line, "entry point " + fn.text + " is called with arguments (not supported)");
    // Closes CompileShader only. In "SetVertexShader(CompileShader(vs_4_0, VS()));" the first ")"
    // was read as the entry's empty argument list, this is the second, and parsePass reads the
    // third and the semicolon.
    if (!expect(")", "after CompileShader(...)")) return false;
    *entry = fn.text;
    *profile = prof.text;
    return true;
  }

  // Runs after the opening brace and consumes the closing one. A stage set twice keeps the last
  // call, and a stage not set keeps empty strings, the same as NULL.
  bool parsePass(Effect10PassDecl *pass) {
    for (;;) {
      Token t = lex.next();
      if (t.is("}")) return true;
      bool vs = t.kind == Tok::Ident && t.text == "SetVertexShader";
      bool gs = t.kind == Tok::Ident && t.text == "SetGeometryShader";
      bool ps = t.kind == Tok::Ident && t.text == "SetPixelShader";
      if (!vs && !gs && !ps) {
        return fail(t.line, t.kind == Tok::End
                                ? std::string("pass without its closing '}'")
                                : "unsupported pass state '" + t.text +
                                      "' (passes set the vertex, geometry (NULL) and pixel shaders)");
      }
      if (!expect("(", "after the pass state")) return false;
      std::string entry, profile;
      if (!parseShaderExpression(&entry, &profile)) return false;
      // SetGeometryShader(NULL) passes because its entry is empty; nothing is stored for that
      // stage.
      if (gs && !entry.empty()) return fail(t.line, "geometry shaders are not supported");
      if (vs) {
        pass->vertexEntry = entry;
        pass->vertexProfile = profile;
      } else if (ps) {
        pass->pixelEntry = entry;
        pass->pixelProfile = profile;
      }
      if (!expect(")", "after the shader")) return false;
      if (!expect(";", "after the pass state")) return false;
    }
  }

  // The technique is built in a local and appended only once it is complete, so out->techniques
  // holds no half-read entry after a failure.
  bool parseTechnique(const Token &kw) {
    Effect10TechniqueDecl tech;
    tech.line = kw.line;
    Token name;
    if (!expectIdent(&name, "a technique name")) return false;
    tech.name = name.text;
    for (const Effect10TechniqueDecl &other : out->techniques)
      if (other.name == tech.name) return fail(name.line, "technique " + tech.name + " is declared twice");
    skipAnnotations();
    if (!expect("{", "after the technique name")) return false;
    for (;;) {
      Token t = lex.next();
      if (t.is("}")) break;
      if (!t.isWord("pass")) return fail(t.line, "expected 'pass' or '}' in technique " + tech.name);
      Effect10PassDecl pass;
      pass.line = t.line;
      // A pass may go unnamed, as in "pass { ... }"; a technique may not.
      if (lex.peek().kind == Tok::Ident) pass.name = lex.next().text;
      skipAnnotations();
      if (!expect("{", "after the pass name")) return false;
      if (!parsePass(&pass)) return false;
      tech.passes.push_back(pass);
    }
    if (tech.passes.empty()) return fail(kw.line, "technique " + tech.name + " has no pass");
    size_t end = lex.offset();
    skipOptionalSemicolon(&end);
    blank(kw.begin, end);
    out->techniques.push_back(tech);
    return true;
  }

  TextLexer lex;
  Effect10Text *out;
  std::string *error;
};

}  // namespace

D3D10_SAMPLER_DESC DefaultSamplerDesc10() {
  D3D10_SAMPLER_DESC d;
  // Zeroing also sets the fields not assigned below: MipLODBias is 0 and all four BorderColor
  // components are 0.
  std::memset(&d, 0, sizeof d);
  d.Filter = D3D10_FILTER_MIN_MAG_MIP_LINEAR;
  d.AddressU = D3D10_TEXTURE_ADDRESS_CLAMP;
  d.AddressV = D3D10_TEXTURE_ADDRESS_CLAMP;
  d.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
  d.MaxAnisotropy = 1;
  d.ComparisonFunc = D3D10_COMPARISON_NEVER;
  d.MinLOD = 0.0f;
  d.MaxLOD = FLT_MAX;
  return d;
}

// out must not be null, as it is reset before anything is checked, while error may be. After a
// failure *out can hold the declarations read up to that point. On success *error is not written.
bool ParseEffect10Text(const char *text, size_t size, Effect10Text *out, std::string *error) {
  *out = Effect10Text();
  if (!text) {
    if (error) *error = "no effect text";
    return false;
  }
  Parser parser(text, BoundedLength(text, size), out, error);
  return parser.run();
}

}  // namespace d3dx
