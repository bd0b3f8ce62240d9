#include "meshes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <tuple>

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265358979f;

struct V2 {
  float x, y;
};
struct V3 {
  float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 Normalize(V3 a) {
  float l = std::sqrt(Dot(a, a));
  return l > 0.0f ? a * (1.0f / l) : V3{0.0f, 0.0f, 1.0f};
}

struct Corner {
  V3 p, n;
  float u, v;
};
struct Tri {
  Corner c[3];
};

class Builder {
 public:
  // Texture coordinates come from the position projected along the normal's
  // main axis, `uvPerUnit` repeats per unit of length, so every side of a
  // part gets the same texel density.
  explicit Builder(float uvPerUnit) : uvScale_(uvPerUnit) {}

  void Flat(V3 a, V3 b, V3 c) {
    V3 n = Normalize(Cross(b - a, c - a));
    Smooth(a, b, c, n, n, n);
  }
  void Smooth(V3 a, V3 b, V3 c, V3 na, V3 nb, V3 nc) {
    V3 fn = Normalize(Cross(b - a, c - a));
    Tri t;
    V3 ps[3] = {a, b, c};
    V3 ns[3] = {na, nb, nc};
    for (int i = 0; i < 3; ++i) {
      t.c[i].p = ps[i];
      t.c[i].n = Normalize(ns[i]);
      Project(ps[i], fn, &t.c[i].u, &t.c[i].v);
    }
    tris_.push_back(t);
  }
  void Quad(V3 a, V3 b, V3 c, V3 d) {
    Flat(a, b, c);
    Flat(a, c, d);
  }

  // Prism over a simple polygon (counter-clockwise seen from +z) between z0
  // and z1. wallMask bit i off leaves out the wall of edge i (edge i runs
  // from point i to point i + 1); smoothWalls shades round outlines softly.
  void Extrude(std::vector<V2> pts, float z0, float z1, uint64_t wallMask = ~0ULL, bool smoothWalls = false) {
    for (const auto& t : Triangulate(pts)) {
      const V2 &a = pts[t[0]], &b = pts[t[1]], &c = pts[t[2]];
      Flat({a.x, a.y, z1}, {b.x, b.y, z1}, {c.x, c.y, z1});
      Flat({a.x, a.y, z0}, {c.x, c.y, z0}, {b.x, b.y, z0});
    }
    Walls(pts, z0, z1, wallMask, smoothWalls);
  }

  // Ring between an outer and an inner outline of the same point count (both
  // counter-clockwise, point i of one facing point i of the other).
  void ExtrudeRing(const std::vector<V2>& outer, const std::vector<V2>& inner, float z0, float z1) {
    size_t n = outer.size();
    for (size_t i = 0; i < n; ++i) {
      size_t j = (i + 1) % n;
      Quad({outer[i].x, outer[i].y, z1}, {outer[j].x, outer[j].y, z1}, {inner[j].x, inner[j].y, z1},
           {inner[i].x, inner[i].y, z1});
      Quad({inner[i].x, inner[i].y, z0}, {inner[j].x, inner[j].y, z0}, {outer[j].x, outer[j].y, z0},
           {outer[i].x, outer[i].y, z0});
    }
    Walls(outer, z0, z1, ~0ULL, true);
    std::vector<V2> rev(inner.rbegin(), inner.rend());
    Walls(rev, z0, z1, ~0ULL, true);
  }

  void Box(V3 lo, V3 hi) {
    V3 p[8];
    for (int i = 0; i < 8; ++i) p[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    Quad(p[4], p[5], p[7], p[6]);  // +z
    Quad(p[0], p[2], p[3], p[1]);  // -z
    Quad(p[1], p[3], p[7], p[5]);  // +x
    Quad(p[0], p[4], p[6], p[2]);  // -x
    Quad(p[2], p[6], p[7], p[3]);  // +y
    Quad(p[0], p[1], p[5], p[4]);  // -y
  }

  // Box of half extents (hx, hy, hz) turned by `angle` radians about z and
  // centred on c.
  void TurnedBox(V3 c, float hx, float hy, float hz, float angle) {
    size_t first = tris_.size();
    Box({-hx, -hy, -hz}, {hx, hy, hz});
    float s = std::sin(angle), co = std::cos(angle);
    for (size_t i = first; i < tris_.size(); ++i)
      for (Corner& k : tris_[i].c) {
        V3 p = k.p, n = k.n;
        k.p = {c.x + p.x * co - p.y * s, c.y + p.x * s + p.y * co, c.z + p.z};
        k.n = {n.x * co - n.y * s, n.x * s + n.y * co, n.z};
        Project(k.p, k.n, &k.u, &k.v);
      }
  }

  // Cylinder along z around (cx, cy), softly shaded, with a front cap.
  void Cylinder(float cx, float cy, float r, float z0, float z1, int segments, bool frontCap) {
    std::vector<V2> circle = Circle(cx, cy, r, segments);
    Walls(circle, z0, z1, ~0ULL, true);
    if (frontCap)
      for (int i = 0; i < segments; ++i) {
        const V2 &a = circle[i], &b = circle[(i + 1) % segments];
        Flat({cx, cy, z1}, {a.x, a.y, z1}, {b.x, b.y, z1});
      }
  }

  static std::vector<V2> Circle(float cx, float cy, float r, int segments) {
    std::vector<V2> pts;
    for (int i = 0; i < segments; ++i) {
      float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
      pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
  }

  // Rounded rectangle, counter-clockwise, `steps` + 1 points per corner.
  static std::vector<V2> RoundRect(float cx, float cy, float hw, float hh, float r, int steps) {
    std::vector<V2> pts;
    const float sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
    for (int k = 0; k < 4; ++k) {
      float ox = cx + sx[k] * (hw - r), oy = cy + sy[k] * (hh - r);
      for (int i = 0; i <= steps; ++i) {
        float a = kPi * 0.5f * (static_cast<float>(k) + static_cast<float>(i) / static_cast<float>(steps));
        pts.push_back({ox + r * std::cos(a), oy + r * std::sin(a)});
      }
    }
    return pts;
  }

  size_t size() const { return tris_.size(); }

  // Halves the longest edge until there are exactly `target` triangles. The
  // triangle on the other side of that edge is halved with it, so that no
  // vertex lies on the middle of a neighbour's edge.
  bool RefineTo(size_t target);

  void Transform(const std::function<V3(V3)>& f) {
    for (Tri& t : tris_)
      for (Corner& k : t.c) k.p = f(k.p);
  }

  void Emit(MeshSoup* out) const {
    out->vertices.clear();
    out->faces.clear();
    uint32_t k = 0;
    for (const Tri& t : tris_) {
      for (const Corner& c : t.c)
        out->vertices.push_back(MeshVertex{c.p.x, c.p.y, c.p.z, c.n.x, c.n.y, c.n.z, c.u, c.v});
      out->faces.push_back(MeshFace{3 * k, 3 * k + 1, 3 * k + 2, 0});
      ++k;
    }
  }

 private:
  void Project(V3 p, V3 n, float* u, float* v) const {
    float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    if (az >= ax && az >= ay) {
      *u = p.x * uvScale_;
      *v = p.y * uvScale_;
    } else if (ax >= ay) {
      *u = p.z * uvScale_;
      *v = p.y * uvScale_;
    } else {
      *u = p.x * uvScale_;
      *v = p.z * uvScale_;
    }
  }

  void Walls(const std::vector<V2>& pts, float z0, float z1, uint64_t mask, bool smooth) {
    size_t n = pts.size();
    auto edgeNormal = [&](size_t i) {
      const V2 &a = pts[i], &b = pts[(i + 1) % n];
      return Normalize(V3{b.y - a.y, -(b.x - a.x), 0.0f});
    };
    for (size_t i = 0; i < n; ++i) {
      if (i < 64 && !((mask >> i) & 1ULL)) continue;
      size_t j = (i + 1) % n;
      V3 a0{pts[i].x, pts[i].y, z0}, b0{pts[j].x, pts[j].y, z0}, b1{pts[j].x, pts[j].y, z1}, a1{pts[i].x, pts[i].y, z1};
      if (smooth) {
        V3 na = Normalize(edgeNormal((i + n - 1) % n) + edgeNormal(i));
        V3 nb = Normalize(edgeNormal(i) + edgeNormal(j));
        Smooth(a0, b0, b1, na, nb, nb);
        Smooth(a0, b1, a1, na, nb, na);
      } else {
        Quad(a0, b0, b1, a1);
      }
    }
  }

  // Ear clipping of a simple polygon; returns index triples, counter-clockwise.
  static std::vector<std::array<size_t, 3>> Triangulate(std::vector<V2>& pts) {
    float area = 0.0f;
    for (size_t i = 0, n = pts.size(); i < n; ++i) {
      const V2 &a = pts[i], &b = pts[(i + 1) % n];
      area += a.x * b.y - b.x * a.y;
    }
    if (area < 0.0f) std::reverse(pts.begin(), pts.end());
    std::vector<size_t> idx(pts.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    std::vector<std::array<size_t, 3>> out;
    auto cross = [](V2 a, V2 b, V2 c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); };
    while (idx.size() > 3) {
      bool clipped = false;
      for (size_t i = 0; i < idx.size(); ++i) {
        size_t ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
        V2 a = pts[ia], b = pts[ib], c = pts[ic];
        if (cross(a, b, c) <= 1e-9f) continue;  // reflex corner
        bool inside = false;
        for (size_t k : idx) {
          if (k == ia || k == ib || k == ic) continue;
          V2 p = pts[k];
          if (cross(a, b, p) >= 0.0f && cross(b, c, p) >= 0.0f && cross(c, a, p) >= 0.0f) {
            inside = true;
            break;
          }
        }
        if (inside) continue;
        out.push_back({ia, ib, ic});
        idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
        clipped = true;
        break;
      }
      if (!clipped) break;  // degenerate outline: leave the rest open
    }
    if (idx.size() == 3) out.push_back({idx[0], idx[1], idx[2]});
    return out;
  }

  float uvScale_;
  std::vector<Tri> tris_;
};

using PosKey = std::tuple<int64_t, int64_t, int64_t>;
PosKey KeyOf(V3 p) {
  auto q = [](float f) { return static_cast<int64_t>(std::llround(static_cast<double>(f) * 65536.0)); };
  return {q(p.x), q(p.y), q(p.z)};
}
using EdgeKey = std::pair<PosKey, PosKey>;
EdgeKey EdgeOf(V3 a, V3 b) {
  PosKey ka = KeyOf(a), kb = KeyOf(b);
  return ka < kb ? EdgeKey{ka, kb} : EdgeKey{kb, ka};
}

bool Builder::RefineTo(size_t target) {
  if (tris_.size() > target) return false;
  std::map<EdgeKey, std::vector<size_t>> edges;
  auto len2 = [](V3 a, V3 b) { return Dot(a - b, a - b); };
  auto longest = [&](const Tri& t) {
    int best = 0;
    float bl = -1.0f;
    for (int i = 0; i < 3; ++i) {
      float l = len2(t.c[i].p, t.c[(i + 1) % 3].p);
      if (l > bl) { bl = l; best = i; }
    }
    return std::make_pair(bl, best);
  };
  auto link = [&](size_t ti, bool add) {
    for (int i = 0; i < 3; ++i) {
      auto& list = edges[EdgeOf(tris_[ti].c[i].p, tris_[ti].c[(i + 1) % 3].p)];
      if (add) {
        list.push_back(ti);
      } else {
        list.erase(std::remove(list.begin(), list.end(), ti), list.end());
      }
    }
  };
  for (size_t i = 0; i < tris_.size(); ++i) link(i, true);
  // Largest first; ties go to the lower index, so the order is reproducible.
  using Item = std::pair<float, size_t>;
  auto cmp = [](const Item& a, const Item& b) { return a.first < b.first || (a.first == b.first && a.second > b.second); };
  std::priority_queue<Item, std::vector<Item>, decltype(cmp)> queue(cmp);
  for (size_t i = 0; i < tris_.size(); ++i) queue.push({longest(tris_[i]).first, i});

  auto split = [&](size_t ti, int edge) {
    link(ti, false);
    Tri t = tris_[ti];
    const Corner& a = t.c[edge];
    const Corner& b = t.c[(edge + 1) % 3];
    const Corner& c = t.c[(edge + 2) % 3];
    Corner m;
    m.p = (a.p + b.p) * 0.5f;
    m.n = Normalize(a.n + b.n);
    m.u = (a.u + b.u) * 0.5f;
    m.v = (a.v + b.v) * 0.5f;
    tris_[ti] = Tri{{a, m, c}};
    tris_.push_back(Tri{{m, b, c}});
    size_t ni = tris_.size() - 1;
    link(ti, true);
    link(ni, true);
    queue.push({longest(tris_[ti]).first, ti});
    queue.push({longest(tris_[ni]).first, ni});
  };

  while (tris_.size() < target && !queue.empty()) {
    Item top = queue.top();
    queue.pop();
    auto [l, edge] = longest(tris_[top.second]);
    if (l != top.first) continue;  // stale entry
    V3 a = tris_[top.second].c[edge].p, b = tris_[top.second].c[(edge + 1) % 3].p;
    size_t twin = SIZE_MAX;
    int twinEdge = -1;
    for (size_t o : edges[EdgeOf(a, b)]) {
      if (o == top.second) continue;
      for (int i = 0; i < 3; ++i) {
        if (EdgeOf(tris_[o].c[i].p, tris_[o].c[(i + 1) % 3].p) == EdgeOf(a, b)) {
          twin = o;
          twinEdge = i;
        }
      }
      if (twin != SIZE_MAX) break;
    }
    split(top.second, edge);
    if (twin != SIZE_MAX && tris_.size() < target) split(twin, twinEdge);
  }
  return tris_.size() == target;
}

// --- The emblem --------------------------------------------------------------

// Letters drawn in a box [0, W] x [-1, 1] with strokes of width `w`.
constexpr float kLetterW = 1.5f, kStroke = 0.42f;

std::vector<V2> LetterV(float x0) {
  const float W = kLetterW, w = kStroke, c = W * 0.5f;
  float t = (c - w) / (c - w * 0.5f);  // where the inner edges meet
  return {{x0, 1}, {x0 + w, 1}, {x0 + c, 1 - 2 * t}, {x0 + W - w, 1}, {x0 + W, 1}, {x0 + c + w * 0.5f, -1},
          {x0 + c - w * 0.5f, -1}};
}

std::vector<V2> LetterE(float x0) {
  const float W = kLetterW, w = kStroke;
  return {{x0, -1},          {x0 + W, -1},          {x0 + W, -1 + w},       {x0 + w, -1 + w},
          {x0 + w, -w * 0.5f}, {x0 + W * 0.85f, -w * 0.5f}, {x0 + W * 0.85f, w * 0.5f}, {x0 + w, w * 0.5f},
          {x0 + w, 1 - w},   {x0 + W, 1 - w},       {x0 + W, 1},            {x0, 1}};
}

std::vector<V2> LetterX(float x0) {
  const float W = kLetterW, w = kStroke * 1.1f, c = W * 0.5f;
  float t = (c - w) / (W - w);
  float top = 1 - 2 * t;
  return {{x0, 1},      {x0 + w, 1},          {x0 + c, top},  {x0 + W - w, 1}, {x0 + W, 1},          {x0 + c + w * 0.5f, 0},
          {x0 + W, -1}, {x0 + W - w, -1},     {x0 + c, -top}, {x0 + w, -1},    {x0, -1},             {x0 + c - w * 0.5f, 0}};
}

// An A without its counter: a turned-over V and a separate crossbar.
std::vector<V2> LetterA(float x0) {
  std::vector<V2> v = LetterV(x0);
  for (V2& p : v) p.y = -p.y;
  return v;
}

std::vector<V2> CrossbarA(float x0) {
  const float W = kLetterW, w = kStroke, c = W * 0.5f;
  float t = (c - w) / (c - w * 0.5f);
  float apex = 2 * t - 1;  // height of the inner apex of the A
  auto left = [&](float y) { return x0 + w + (y + 1) / (apex + 1) * (c - w); };
  auto right = [&](float y) { return x0 + W - w - (y + 1) / (apex + 1) * (W - w - c); };
  const float y0 = -0.58f, y1 = -0.22f;
  return {{left(y0), y0}, {right(y0), y0}, {right(y1), y1}, {left(y1), y1}};
}

void BuildEmblem(Builder& b) {
  const float gap = 0.28f;
  float total = 4 * kLetterW + 3 * gap;
  float x = -total * 0.5f;
  const float z0 = -0.25f, z1 = 0.25f;
  b.Extrude(LetterV(x), z0, z1);
  x += kLetterW + gap;
  b.Extrude(LetterE(x), z0, z1);
  x += kLetterW + gap;
  b.Extrude(LetterX(x), z0, z1);
  x += kLetterW + gap;
  b.Extrude(LetterA(x), z0, z1);
  b.Extrude(CrossbarA(x), z0, z1, 0x5ULL);  // no end walls: they would lie inside the legs
  b.ExtrudeRing(Builder::RoundRect(0, 0, 4.05f, 1.55f, 0.5f, 10), Builder::RoundRect(0, 0, 3.8f, 1.3f, 0.25f, 10),
                -0.18f, 0.18f);
}

// --- The graphics board -----------------------------------------------------

void BuildBoard(Builder& b) {
  // Millimetres; x along the board, y up, z towards the viewer (fan side).
  const float pcbZ0 = -22.0f, pcbZ1 = -20.4f;
  b.Box({-128, -52, pcbZ0}, {128, 55, pcbZ1});                        // circuit board
  b.Box({-70, -60, pcbZ0}, {18, -52, pcbZ1});                         // edge connector tab
  for (int i = 0; i < 22; ++i) {                                      // contacts
    float x = -68.0f + 3.9f * static_cast<float>(i);
    b.Box({x, -59.5f, pcbZ1}, {x + 2.4f, -53.0f, pcbZ1 + 0.3f});
  }
  b.Box({-134, -58, -26}, {-130, 62, 18});                            // bracket
  for (int i = 0; i < 2; ++i) {                                       // display ports on the bracket
    float y = -40.0f + 34.0f * static_cast<float>(i);
    b.Box({-140, y, -16}, {-134, y + 24, -4});
  }
  b.Box({86, 55, -20}, {100, 62, -8});                                // power connectors on the top edge
  b.Box({104, 55, -20}, {118, 62, -8});
  b.Box({-40, 55, pcbZ0}, {-20, 58, pcbZ1});                          // bridge fingers
  b.Box({-12, 55, pcbZ0}, {8, 58, pcbZ1});

  // Shroud over the board, with a sloped nose at the fan end.
  b.Extrude(Builder::RoundRect(-4, 1, 122, 51, 9, 6), pcbZ1, 10.0f, ~0ULL, true);
  // Raised ribs across the shroud, left of the fan.
  for (int i = 0; i < 5; ++i) {
    float x = -100.0f + 26.0f * static_cast<float>(i);
    b.TurnedBox({x, 0, 11.0f}, 3.0f, 40.0f, 1.0f, 0.35f);
  }
  b.Box({-118, 40, 10}, {20, 44, 12});                                // trim strips
  b.Box({-118, -44, 10}, {20, -40, 12});

  // Blower fan: rim, hub and eleven blades.
  const float fx = 70.0f, fy = 0.0f;
  b.ExtrudeRing(Builder::Circle(fx, fy, 42, 72), Builder::Circle(fx, fy, 37, 72), 10.0f, 14.0f);
  b.Cylinder(fx, fy, 14, 10.0f, 16.0f, 48, true);
  for (int i = 0; i < 11; ++i) {
    float a = 2.0f * kPi * static_cast<float>(i) / 11.0f;
    float r = 25.0f;
    b.TurnedBox({fx + r * std::cos(a), fy + r * std::sin(a), 12.5f}, 10.5f, 1.2f, 2.0f, a + 0.5f);
  }
}

}  // namespace

bool BuildMesh(const std::string& name, uint32_t faceCount, MeshSoup* out) {
  if (name == "emblem") {
    Builder b(0.5f);
    BuildEmblem(b);
    if (!b.RefineTo(faceCount)) return false;
    b.Emit(out);
    return true;
  }
  if (name == "board") {
    Builder b(1.0f / 60.0f);
    BuildBoard(b);
    // Fit the demos' view: about 215 units long, centred.
    b.Transform([](V3 p) { return V3{(p.x + 3.0f) * 0.78f, (p.y - 1.0f) * 0.78f, (p.z + 4.0f) * 0.78f}; });
    if (!b.RefineTo(faceCount)) return false;
    b.Emit(out);
    return true;
  }
  return false;
}

}  // namespace assetgen
