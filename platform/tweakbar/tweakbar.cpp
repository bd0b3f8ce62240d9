/*
 * Keeps a global list of bars, draws them with fixed-function OpenGL and turns left clicks on
 * check-box rows into changes of the caller's bytes. A bar stores the position it was asked for,
 * and drawing, hit testing and the layout queries all derive the visible rectangle and walk the
 * rows from it in the same way, so what is seen is what is clicked. TwInit must succeed before
 * bars can be made, and TwWindowSize must give a size before anything is drawn. The public
 * functions take one lock, and the helpers below them rely on it being held.
 */
#include "tweakbar.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Row heights in pixels: the title strip, a label or check-box row, a
// separator.
constexpr int kTitleHeight = 16;
constexpr int kRowHeight = 14;
constexpr int kSeparatorHeight = 6;
constexpr int kCheckSize = 9;
// The label font: display lists for the bytes 32..127.
constexpr int kFirstGlyph = 32;
constexpr int kGlyphCount = 96;

// The kind decides a row's height, how DrawBar paints it and whether a click changes anything;
// only Bool rows react.
enum class RowKind { Button, Bool, Separator };

struct Row {
  RowKind kind;
  std::string name;
  std::string label;  // what is drawn: the def's label, else the name
  // The caller's byte for a Bool row, null for the other kinds. It is not owned and must outlive
  // the row.
  unsigned char *var;
};

}  // namespace

// Position and size are kept as requested and clamped only when read, so a bar pushed inwards by a
// small window returns to its place when the window grows.
struct CTwBar {
  std::string name;
  float color[4] = {17 / 255.0f, 109 / 255.0f, 143 / 255.0f, 64 / 255.0f};
  int x = 16, y = 16, width = 200, height = 320;
  std::vector<Row> rows;
};

namespace {

// The mutex is not recursive: a function that takes it must not call another that does. AddRow
// locks for itself, so the TwAdd functions must not.
std::mutex g_lock;  // guards everything below
bool g_initialised = false;
// 0 means not known yet: PlacedRect then does not clamp on that axis, and TwDraw draws nothing.
int g_windowWidth = 0, g_windowHeight = 0;
// 0 means no font; Text then draws nothing.
GLuint g_fontBase = 0;
int g_advance[kGlyphCount];  // pixels; 6 until the font says otherwise
// Held by pointer, so a TwBar handle stays valid when the vector grows. Clearing the list ends all
// handles.
std::vector<std::unique_ptr<CTwBar>> g_bars;

CTwBar *FindBar(const std::string &name) {
  for (auto &bar : g_bars)
    if (bar->name == name) return bar.get();
  return nullptr;
}

// The value of key=value or key='a b c' in def; false when absent.
bool DefValue(const char *def, const char *key, std::string *value) {
  // A match counts only at the start of a word and directly before '=', so "color" is not found in
  // "textcolor=1". From "Panel color='50 50 200' alpha=255" the key color gives "50 50 200" and
  // alpha gives "255".
  if (!def) return false;
  const size_t keyLength = std::strlen(key);
  for (const char *p = def; (p = std::strstr(p, key)) != nullptr; p += keyLength) {
    const bool atWordStart = p == def || p[-1] == ' ';
    if (!atWordStart || p[keyLength] != '=') continue;
    const char *v = p + keyLength + 1;
    const char *end;
    if (*v == '\'') {
      ++v;
      end = std::strchr(v, '\'');
      // A quote that is never closed makes the key count as absent.
      if (!end) return false;
    } else {
      end = v + std::strcspn(v, " ");
    }
    value->assign(v, end);
    return true;
  }
  return false;
}

// Up to n integers of a space-separated text; the count read.
int ParseInts(const std::string &text, int *out, int n) {
  int count = 0;
  const char *p = text.c_str();
  while (count < n) {
    char *end;
    const long v = std::strtol(p, &end, 10);
    // strtol consumed nothing, so the text has ended or is no number. "120" with n = 2 gives 1,
    // which callers treat as a malformed value.
    if (end == p) break;
    out[count++] = static_cast<int>(v);
    p = end;
  }
  return count;
}

// The bar's rectangle, kept inside the window where it fits.
RECT PlacedRect(const CTwBar &bar) {
  // With a 160 wide window and a 120 wide bar, x 100 becomes 40. A bar wider than the window makes
  // the limit negative, and the outer max then puts its left edge at 0.
  int x = bar.x, y = bar.y;
  if (g_windowWidth > 0) x = std::max(0, std::min(x, g_windowWidth - bar.width));
  if (g_windowHeight > 0) y = std::max(0, std::min(y, g_windowHeight - bar.height));
  return RECT{x, y, x + bar.width, y + bar.height};
}

int RowHeight(const Row &row) { return row.kind == RowKind::Separator ? kSeparatorHeight : kRowHeight; }

// The row of a bar under a client point; null outside the rows.
const Row *RowAt(const CTwBar &bar, int px, int py) {
  const RECT rect = PlacedRect(bar);
  if (px < rect.left || px >= rect.right) return nullptr;
  int top = rect.top + kTitleHeight;
  for (const Row &row : bar.rows) {
    const int h = RowHeight(row);
    if (py >= top && py < top + h && top + h <= rect.bottom) return &row;
    top += h;
  }
  return nullptr;
}

int AddRow(TwBar *bar, RowKind kind, const char *name, unsigned char *var, const char *def) {
  std::lock_guard<std::mutex> lock(g_lock);
  // The handle is used as it is, so it must not come from before TwDeleteAllBars or TwTerminate.
  if (!g_initialised || !bar || !name) return 0;
  Row row{kind, name, name, var};
  std::string label;
  if (DefValue(def, "label", &label)) row.label = label;
  if (kind == RowKind::Separator) row.label.clear();
  bar->rows.push_back(std::move(row));
  return 1;
}

// Emits vertices only; the caller must have glBegin(GL_QUADS) open.
void Quad(float x0, float y0, float x1, float y1) {
  glVertex2f(x0, y0);
  glVertex2f(x1, y0);
  glVertex2f(x1, y1);
  glVertex2f(x0, y1);
}

// y is the baseline. It must be called outside glBegin and glEnd, and after glColor, because
// glRasterPos takes over the colour current at that moment.
void Text(float x, float y, const std::string &text) {
  if (!g_fontBase || text.empty()) return;
  // Read as unsigned, so bytes above 127 do not turn negative. Bytes without a glyph are skipped
  // and take no width; 'A' (65) uses list and advance 33.
  for (unsigned char c : text) {
    if (c < kFirstGlyph || c >= kFirstGlyph + kGlyphCount) continue;
    glRasterPos2f(x, y);
    glCallList(g_fontBase + (c - kFirstGlyph));
    x += static_cast<float>(g_advance[c - kFirstGlyph]);
  }
}

void DrawBar(const CTwBar &bar) {
  const RECT r = PlacedRect(bar);
  const float *c = bar.color;
  glBegin(GL_QUADS);
  glColor4f(c[0], c[1], c[2], c[3]);
  Quad(r.left, r.top, r.right, r.bottom);
  glColor4f(c[0] * 0.5f, c[1] * 0.5f, c[2] * 0.5f, 0.9f);
  Quad(r.left, r.top, r.right, r.top + kTitleHeight);
  glEnd();
  glColor4f(1, 1, 1, 1);
  Text(r.left + 4.0f, r.top + kTitleHeight - 4.0f, bar.name);

  int top = r.top + kTitleHeight;
  for (const Row &row : bar.rows) {
    const int h = RowHeight(row);
    // Rows are drawn whole or not at all, and nothing after the first one that does not fit can
    // fit either.
    if (top + h > r.bottom) break;
    if (row.kind == RowKind::Separator) {
      glColor4f(1, 1, 1, 0.4f);
      glBegin(GL_LINES);
      glVertex2f(r.left + 4.0f, top + h / 2 + 0.5f);
      glVertex2f(r.right - 4.0f, top + h / 2 + 0.5f);
      glEnd();
    } else if (row.kind == RowKind::Bool) {
      // For a right edge of 160 the box starts at x 143, and by centres its 9 pixels in the 14
      // pixel row, 2.5 below the top.
      const float bx = r.right - kCheckSize - 8.0f, by = top + (h - kCheckSize) / 2.0f;
      glColor4f(1, 1, 1, 1);
      glBegin(GL_LINE_LOOP);
      glVertex2f(bx + 0.5f, by + 0.5f);
      glVertex2f(bx + kCheckSize - 0.5f, by + 0.5f);
      glVertex2f(bx + kCheckSize - 0.5f, by + kCheckSize - 0.5f);
      glVertex2f(bx + 0.5f, by + kCheckSize - 0.5f);
      glEnd();
      // The caller can reach this byte without g_lock, so it is read atomically, matching the
      // store in TwEventWin.
      if (__atomic_load_n(row.var, __ATOMIC_RELAXED)) {
        glBegin(GL_QUADS);
        Quad(bx + 2, by + 2, bx + kCheckSize - 2, by + kCheckSize - 2);
        glEnd();
      }
      Text(r.left + 8.0f, top + h - 3.0f, row.label);
    } else {
      glColor4f(1, 1, 0.6f, 1);
      Text(r.left + 4.0f, top + h - 3.0f, row.label);
    }
    top += h;
  }
}

}  // namespace

// A repeated call returns 1 and keeps the existing font and bars, but it still needs a current
// context.
int TwInit(ETwGraphAPI graphAPI, void *device) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (graphAPI != TW_OPENGL || device != nullptr || !wglGetCurrentContext()) return 0;
  if (g_initialised) return 1;
  // The labels use the system font's bitmaps; without them the rows are
  // drawn without text.
  const GLuint base = glGenLists(kGlyphCount);
  std::fill(std::begin(g_advance), std::end(g_advance), 6);
  HDC dc = wglGetCurrentDC();
  // wglUseFontBitmapsA builds its glyphs from the font selected in the device context; the
  // previous one is put back below.
  HGDIOBJ previous = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  if (base && wglUseFontBitmapsA(dc, kFirstGlyph, kGlyphCount, base)) {
    g_fontBase = base;
    // Wine's glyph lists move the raster position by the ink's width only
    // (a space not at all): each glyph is placed by the font's own advance.
    INT widths[kGlyphCount];
    if (GetCharWidth32A(dc, kFirstGlyph, kFirstGlyph + kGlyphCount - 1, widths))
      for (int i = 0; i < kGlyphCount; ++i) g_advance[i] = widths[i] > 0 ? widths[i] : 3;
  } else if (base) {
    glDeleteLists(base, kGlyphCount);
  }
  SelectObject(dc, previous);
  // Wine's bitmap-font builder can leave a GL error behind; it is not the
  // caller's.
  while (glGetError() != GL_NO_ERROR) {
  }
  g_initialised = true;
  return 1;
}

int TwTerminate() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_initialised) return 0;
  g_bars.clear();
  // Lists can only be deleted with a context current, so call this before releasing the context.
  if (g_fontBase && wglGetCurrentContext()) glDeleteLists(g_fontBase, kGlyphCount);
  g_fontBase = 0;
  g_initialised = false;
  return 1;
}

int TwWindowSize(int width, int height) {
  std::lock_guard<std::mutex> lock(g_lock);
  // Zero is accepted, and it stops drawing until a real size arrives.
  if (!g_initialised || width < 0 || height < 0) return 0;
  g_windowWidth = width;
  g_windowHeight = height;
  return 1;
}

int TwDeleteAllBars() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_initialised) return 0;
  g_bars.clear();
  return 1;
}

TwBar *TwNewBar(const char *name) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_initialised || !name || !*name || FindBar(name)) return nullptr;
  g_bars.push_back(std::make_unique<CTwBar>());
  g_bars.back()->name = name;
  return g_bars.back().get();
}

int TwDefine(const char *def) {
  std::lock_guard<std::mutex> lock(g_lock);
  // The text before the first space names the bar. Each key is applied by itself: one with too few
  // numbers leaves the old setting while the others still take effect.
  if (!g_initialised || !def) return 0;
  const char *space = std::strchr(def, ' ');
  CTwBar *bar = FindBar(space ? std::string(def, space) : std::string(def));
  if (!bar) return 0;
  std::string value;
  int v[3];
  if (DefValue(def, "color", &value) && ParseInts(value, v, 3) == 3)
    for (int i = 0; i < 3; ++i) bar->color[i] = std::max(0, std::min(v[i], 255)) / 255.0f;
  if (DefValue(def, "alpha", &value) && ParseInts(value, v, 1) == 1)
    bar->color[3] = std::max(0, std::min(v[0], 255)) / 255.0f;
  if (DefValue(def, "position", &value) && ParseInts(value, v, 2) == 2) {
    bar->x = v[0];
    bar->y = v[1];
  }
  // Both sizes must be positive, otherwise neither changes.
  if (DefValue(def, "size", &value) && ParseInts(value, v, 2) == 2 && v[0] > 0 && v[1] > 0) {
    bar->width = v[0];
    bar->height = v[1];
  }
  return 1;
}

int TwAddButton(TwBar *bar, const char *name, TwButtonCallback, void *, const char *def) {
  return AddRow(bar, RowKind::Button, name, nullptr, def);
}

int TwAddVarRW(TwBar *bar, const char *name, ETwType type, void *var, const char *def) {
  // A null var is refused here because drawing and clicking dereference it unchecked.
  if (type != TW_TYPE_BOOL8 || !var) return 0;
  return AddRow(bar, RowKind::Bool, name, static_cast<unsigned char *>(var), def);
}

int TwAddSeparator(TwBar *bar, const char *name, const char *def) {
  // AddRow refuses a null name, so an unnamed separator gets an empty one.
  return AddRow(bar, RowKind::Separator, name ? name : "", nullptr, def);
}

int TwDraw() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!g_initialised || !wglGetCurrentContext()) return 0;
  // Having nothing to draw counts as success, and the GL state is not touched.
  if (g_bars.empty() || g_windowWidth <= 0 || g_windowHeight <= 0) return 1;

  // The caller's program is not part of the attribute stack: kept by hand.
  typedef void(APIENTRY * UseProgramProc)(GLuint);
  // Looked up once, with a context known to be current. Where the driver has no glUseProgram the
  // pointer is null and the program steps are skipped.
  static UseProgramProc useProgram =
      reinterpret_cast<UseProgramProc>(reinterpret_cast<void *>(wglGetProcAddress("glUseProgram")));
  GLint program = 0;
  if (useProgram) {
    glGetIntegerv(0x8B8D /* GL_CURRENT_PROGRAM */, &program);
    // Program 0 selects the fixed-function pipeline that the bars are drawn with.
    useProgram(0);
  }
  // This saves the matrix mode but not the matrices, hence the three glPushMatrix calls. On the
  // way out the matrices are popped first, since that changes the mode, and glPopAttrib then
  // restores it.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel with y growing downwards, so client coordinates can be used directly.
  glOrtho(0, g_windowWidth, g_windowHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  glViewport(0, 0, g_windowWidth, g_windowHeight);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (const auto &bar : g_bars) DrawBar(*bar);

  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glPopAttrib();
  if (useProgram) useProgram(static_cast<GLuint>(program));
  return 1;
}

int TwEventWin(HWND, UINT message, WPARAM, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(g_lock);
  // The bar list alone decides; TwTerminate empties it, so no check of g_initialised is needed.
  if (g_bars.empty()) return 0;
  if (message != WM_LBUTTONDOWN && message != WM_LBUTTONUP && message != WM_LBUTTONDBLCLK)
    return 0;
  // The words are signed: during mouse capture a point left of the window arrives as 0xFFFF and
  // must become -1, not 65535.
  const int px = static_cast<short>(LOWORD(lParam)), py = static_cast<short>(HIWORD(lParam));
  for (const auto &bar : g_bars) {
    const RECT r = PlacedRect(*bar);
    // Right and bottom are exclusive, so a bar from 40 to 160 takes x 159 but not 160.
    if (px < r.left || px >= r.right || py < r.top || py >= r.bottom) continue;
    // The press flips the box; the release and a double click's second
    // press only belong to the bar.
    if (message == WM_LBUTTONDOWN) {
      const Row *row = RowAt(*bar, px, py);
      if (row && row->kind == RowKind::Bool)
        __atomic_store_n(row->var, __atomic_load_n(row->var, __ATOMIC_RELAXED) ? 0 : 1,
                         __ATOMIC_RELAXED);
    }
    return 1;
  }
  return 0;
}

int TwGetBarCount() {
  std::lock_guard<std::mutex> lock(g_lock);
  return static_cast<int>(g_bars.size());
}

int TwGetBarRect(const char *barName, RECT *rect) {
  std::lock_guard<std::mutex> lock(g_lock);
  const CTwBar *bar = barName ? FindBar(barName) : nullptr;
  if (!bar || !rect) return 0;
  *rect = PlacedRect(*bar);
  return 1;
}

// Adds up row heights like DrawBar. For a bar at y 20 with a label row before it, a check box
// starts at 20 + 16 + 14 = 50 and its centre is 57. With duplicate names the first row wins, and a
// row cut off at the bottom gives 0.
int TwGetRowCentre(const char *barName, const char *rowName, POINT *centre) {
  std::lock_guard<std::mutex> lock(g_lock);
  const CTwBar *bar = barName ? FindBar(barName) : nullptr;
  if (!bar || !rowName || !centre) return 0;
  const RECT r = PlacedRect(*bar);
  int top = r.top + kTitleHeight;
  for (const Row &row : bar->rows) {
    const int h = RowHeight(row);
    if (row.name == rowName) {
      if (top + h > r.bottom) return 0;
      *centre = POINT{(r.left + r.right) / 2, top + h / 2};
      return 1;
    }
    top += h;
  }
  return 0;
}
