/*
 * Turns a bitmap-font descriptor and its page image into one texture, one program and a table of
 * 256 glyphs, then draws text from them as two triangles per glyph. Loading reads both files
 * before it makes any OpenGL object, and drawing rebuilds the vertices on the CPU for each call
 * and uploads them in one go. The calls need the OpenGL context that owns the font to be current,
 * from loading to release.
 */
#include "bitmap_font.h"

#include "scene_window.h"

#include <stb_image.h>
#include <tinyxml2.h>

#include <cstring>

namespace {

// Positions arrive already in clip space, so no matrix is needed; DrawBitmapText does the
// conversion from pixels.
const char kVertexShader[] = R"(#version 150
in vec2 a_position;
in vec2 a_texcoord;
out vec2 v_uv;
void main() {
  v_uv = a_texcoord;
  gl_Position = vec4(a_position, 0.0, 1.0);
}
)";

// The page holds white glyphs on black without alpha: its red channel is the
// coverage.
const char kPixelShader[] = R"(#version 150
uniform sampler2D u_page;
uniform vec4 u_color;
in vec2 v_uv;
out vec4 o_color;
void main() {
  o_color = vec4(u_color.rgb, u_color.a * texture(u_page, v_uv).r);
}
)";

}  // namespace

// Building the program is the last step that can fail, so a false return leaves no texture, vertex
// array or buffer behind. The line height and glyphs may have been written by then, so a font that
// failed to load is not an empty one.
bool LoadBitmapFont(qel::AppEngine &engine, const char *path, BitmapFont *font, std::string *error) {
  tinyxml2::XMLDocument descriptor;
  if (descriptor.LoadFile(path) != tinyxml2::XML_SUCCESS || descriptor.RootElement() == nullptr) {
    *error = std::string("cannot read the font descriptor ") + path;
    return false;
  }
  const tinyxml2::XMLElement *root = descriptor.RootElement();
  const tinyxml2::XMLElement *common = root->FirstChildElement("common");
  const tinyxml2::XMLElement *pages = root->FirstChildElement("pages");
  const tinyxml2::XMLElement *page = pages != nullptr ? pages->FirstChildElement("page") : nullptr;
  const char *pageFile = page != nullptr ? page->Attribute("file") : nullptr;
  // The page must lie beside the descriptor: no path of its own.
  if (common == nullptr || pageFile == nullptr || std::strpbrk(pageFile, "/\\:") != nullptr) {
    *error = std::string("the font descriptor ") + path + " names no page beside it";
    return false;
  }
  font->lineHeight = common->IntAttribute("lineHeight", 0);
  const tinyxml2::XMLElement *chars = root->FirstChildElement("chars");
  for (const tinyxml2::XMLElement *c = chars != nullptr ? chars->FirstChildElement("char") : nullptr; c != nullptr;
       c = c->NextSiblingElement("char")) {
    const int id = c->IntAttribute("id", -1);
    // The table is indexed by a single byte of the text, so characters beyond 255, and entries
    // without an id, have no place in it. Of two entries with the same id the later one wins.
    if (id < 0 || id > 255)
      continue;
    BitmapGlyph &g = font->glyphs[id];
    g.present = true;
    g.x = c->IntAttribute("x");
    g.y = c->IntAttribute("y");
    g.width = c->IntAttribute("width");
    g.height = c->IntAttribute("height");
    g.xoffset = c->IntAttribute("xoffset");
    g.yoffset = c->IntAttribute("yoffset");
    g.xadvance = c->IntAttribute("xadvance");
  }

  std::string pagePath = path;
  const size_t slash = pagePath.find_last_of("/\\");
  // Keeps the descriptor's directory with its separator: "fonts/a.fnt" naming "a.png" gives
  // "fonts/a.png". Without a separator the page name is used alone.
  pagePath = (slash == std::string::npos ? std::string() : pagePath.substr(0, slash + 1)) + pageFile;
  int width = 0, height = 0, channels = 0;
  // The 4 asks for RGBA whatever the file holds, which the upload below relies on; a grey page has
  // its value repeated in red, where the pixel shader looks for it.
  stbi_uc *pixels = stbi_load(pagePath.c_str(), &width, &height, &channels, 4);
  if (pixels == nullptr) {
    *error = "cannot decode the font page " + pagePath;
    return false;
  }
  SceneProgram program;
  program.name = "bitmap font";
  program.vertex = kVertexShader;
  program.fragment = kPixelShader;
  font->program = LinkSceneProgram(engine, program, true);
  if (font->program == 0) {
    stbi_image_free(pixels);
    *error = "the font program does not build";
    return false;
  }
  font->pageWidth = width;
  font->pageHeight = height;
  glGenTextures(1, &font->texture);
  glBindTexture(GL_TEXTURE_2D, font->texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // The default minifying filter expects mipmaps; with only level 0 uploaded the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  stbi_image_free(pixels);
  glGenVertexArrays(1, &font->vertexArray);
  glGenBuffers(1, &font->vertices);
  glBindVertexArray(font->vertexArray);
  // The buffer must be bound before the attribute pointers are set, because the vertex array
  // records the buffer bound at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, font->vertices);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(2);
  // A vertex is four floats, x y u v, so the stride is 16 bytes and the texture coordinates start
  // at byte 8. The shader declares no locations, so 0 and 2 must agree with those LinkSceneProgram
  // assigns.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void *>(0));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void *>(2 * sizeof(float)));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

void DrawBitmapText(BitmapFont &font, int viewportWidth, int viewportHeight, float x, float y, const float rgba[4],
                    float scale, const char *text) {
  if (font.program == 0 || viewportWidth <= 0 || viewportHeight <= 0 || text == nullptr)
    return;
  std::vector<float> &q = font.scratch;
  q.clear();
  // Scales from pixels to the clip range of width 2. In a 400 by 200 viewport, pixel (100, 50)
  // becomes x = 100 * 0.005 - 1 = -0.5 and y = 1 - 50 * 0.01 = 0.5.
  const float sx = 2.0f / viewportWidth, sy = 2.0f / viewportHeight;
  const float pu = 1.0f / font.pageWidth, pv = 1.0f / font.pageHeight;
  float penX = x;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    const BitmapGlyph &g = font.glyphs[*p];
    if (!g.present)
      continue;
    // A glyph without area, such as a space, adds no quad but still moves the pen; a byte without
    // a glyph does neither.
    if (g.width > 0 && g.height > 0) {
      const float left = penX + g.xoffset * scale, top = y + g.yoffset * scale;
      const float right = left + g.width * scale, bottom = top + g.height * scale;
      const float x0 = left * sx - 1.0f, x1 = right * sx - 1.0f;
      const float y0 = 1.0f - top * sy, y1 = 1.0f - bottom * sy;
      // The image's top row is uploaded first and so lies at v = 0, which lets the descriptor's
      // top-down y be used without a flip.
      const float u0 = g.x * pu, u1 = (g.x + g.width) * pu, v0 = g.y * pv, v1 = (g.y + g.height) * pv;
      const float quad[6][4] = {{x0, y0, u0, v0}, {x0, y1, u0, v1}, {x1, y1, u1, v1},
                                {x0, y0, u0, v0}, {x1, y1, u1, v1}, {x1, y0, u1, v0}};
      q.insert(q.end(), &quad[0][0], &quad[0][0] + 24);
    }
    penX += g.xadvance * scale;
  }
  // Leaves before any OpenGL state is touched.
  if (q.empty())
    return;
  GLint previousProgram = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
  const GLboolean blend = glIsEnabled(GL_BLEND), depth = glIsEnabled(GL_DEPTH_TEST);
  glUseProgram(font.program);
  glUniform4f(glGetUniformLocation(font.program, "u_color"), rgba[0], rgba[1], rgba[2], rgba[3]);
  glUniform1i(glGetUniformLocation(font.program, "u_page"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font.texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glBindVertexArray(font.vertexArray);
  glBindBuffer(GL_ARRAY_BUFFER, font.vertices);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(q.size() * sizeof(float)), q.data(), GL_STREAM_DRAW);
  // Four floats make a vertex, so two visible glyphs give 48 floats and 12 vertices.
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(q.size() / 4));
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!blend)
    glDisable(GL_BLEND);
  if (depth)
    glEnable(GL_DEPTH_TEST);
  glUseProgram(GLuint(previousProgram));
}

void ReleaseBitmapFont(BitmapFont &font) {
  if (font.program != 0)
    glDeleteProgram(font.program);
  if (font.texture != 0)
    glDeleteTextures(1, &font.texture);
  if (font.vertexArray != 0)
    glDeleteVertexArrays(1, &font.vertexArray);
  if (font.vertices != 0)
    glDeleteBuffers(1, &font.vertices);
  // Zeroes the names, so a second release does nothing and DrawBitmapText returns at once.
  font = BitmapFont();
}
