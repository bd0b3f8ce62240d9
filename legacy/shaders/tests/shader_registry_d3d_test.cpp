// Every text of the shader registry, compiled or assembled under Wine and
// drawn: a failed compile, a shader without bytecode or a wrong colour at
// the window's centre fails that text's case. New rows of the registry are
// picked up as they are.
#include <gtest/gtest.h>

#include <d3d9.h>
#include <d3dx9.h>
#include <d3d10.h>
#include <d3d11.h>
#include <d3dcompiler.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "com_release.h"
#include "data_library_binding.h"
#include "effect10.h"
#include "effect9.h"
#include "gpu_shader.h"
#include "probe_settings.h"
#include "readback.h"
#include "render_window.h"
#include "shader_compile.h"
#include "shader_registry.h"

namespace {

using shaders::ProbeSetting;
using shaders::ShaderProbe;
using shaders::ShaderText;
using shaders::ShaderTextKind;

// The window's side in pixels, which also sizes the viewports and the GLSL read-back.
// CentreMatches samples pixel (32, 32).
const int kSize = 64;

// ---------------------------------------------------------------- window

HWND CreateProbeWindow() {
  // RegisterClassA refuses a class name that the process has already registered, so the flag
  // limits it to one success. A failed registration leaves the flag false, and the next call tries
  // again.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "shader_registry_probe";
    registered = RegisterClassA(&wc) != 0;
  }
  // A popup style without a border has no frame, so the client area is the full kSize by kSize
  // that the render window is created with.
  return CreateWindowA("shader_registry_probe", "shader registry", WS_POPUP | WS_VISIBLE, 0, 0, kSize,
                       kSize, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Owns one native window and the render window on it for the length of a test body. Users must
// check ok() before they touch rw(), because the constructor reports failure only through that
// flag.
class ProbeWindow {
public:
  explicit ProbeWindow(int api) {
    hwnd_ = CreateProbeWindow();
    // The && skips create() when there is no window, which leaves ok_ false. The api number passed
    // in decides which of the render window's device members the runners read afterwards.
    ok_ = hwnd_ && rw_.create(0, &hwnd_, kSize, kSize, api, "Off", false, false, false);
  }
  ~ProbeWindow() {
    // The render window goes first, while the native window it was created on still exists.
    rw_.destroy();
    if (hwnd_) DestroyWindow(hwnd_);
  }
  bool ok() const { return ok_; }
  NYX5_RenderWindow &rw() { return rw_; }

private:
  HWND hwnd_ = nullptr;
  NYX5_RenderWindow rw_;
  bool ok_ = false;
};

// ---------------------------------------------------------------- checks

::testing::AssertionResult CentreMatches(const d3dx::Image &image, const ShaderProbe &probe) {
  const int x = kSize / 2, y = kSize / 2;
  const int r = image.at(x, y, 0), g = image.at(x, y, 1), b = image.at(x, y, 2);
  // A negative first component means the row fixes no colour, and the test asks only whether
  // something was drawn. The distance from the magenta clear is summed over three channels: (200,
  // 0, 255) gives 55 and passes, while (230, 10, 255) gives 35 and fails.
  if (probe.expected[0] < 0.0f) {
    if (std::abs(r - 255) + g + std::abs(b - 255) > 40) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the centre kept the clear colour: nothing was drawn";
  }
  // Expected components run from 0 to 1 and are scaled to bytes. For example 0.5 becomes 127.5,
  // which rounds to 128, so read values from 115 to 141 are accepted.
  const int want[3] = {int(std::lround(probe.expected[0] * 255)), int(std::lround(probe.expected[1] * 255)),
                       int(std::lround(probe.expected[2] * 255))};
  const int got[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    // The tolerance holds for each channel by itself and alpha is not compared. The first channel
    // outside it ends the check, but the message shows all three.
    if (std::abs(got[c] - want[c]) > 13) {
      return ::testing::AssertionFailure() << "centre (" << r << ", " << g << ", " << b << "), expected ("
                                           << want[0] << ", " << want[1] << ", " << want[2] << ") +-13";
    }
  }
  return ::testing::AssertionSuccess();
}

// Builds the text that names a probe in failure messages from whichever fields the row fills: the
// technique first, then the settings when either entry is null, otherwise the two entry names.
std::string ProbeLabel(const ShaderProbe &probe) {
  if (probe.technique) return std::string("technique ") + probe.technique;
  if (!probe.vertexEntry || !probe.pixelEntry) return std::string("settings ") + (probe.settings ? probe.settings : "");
  return std::string(probe.vertexEntry) + " + " + probe.pixelEntry;
}

// The unit quad as two triangles.
const float kCorners[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 1}, {1, 0}, {0, 0}};

// Vertices for the inputs a vertex shader reads, one tight vertex each.
std::vector<uint8_t> MakeVertices(const std::vector<d3dx::ShaderInputInfo> &inputs,
                                  const std::vector<d3dx::InputElement> &elements, uint32_t stride) {
  // The buffer starts as zeros, so bytes that no input writes stay zero. A stride of 0 gives an
  // empty vector, which RunEffect10 avoids by not calling this without elements.
  std::vector<uint8_t> data(6 * stride, 0);
  for (int v = 0; v < 6; ++v) {
    const float x = kCorners[v][0], y = kCorners[v][1];
    // Walks the elements in step with the inputs. It advances only for inputs that pass the test
    // below, so the elements must hold exactly those inputs in the same order, or values would
    // land at another input's offset.
    size_t e = 0;
    for (const d3dx::ShaderInputInfo &in : inputs) {
      if (in.systemValue || in.mask == 0) continue;
      const d3dx::InputElement &element = elements[e++];
      float value[4] = {0, 0, 0, 0};
      // Only the semantic's name is compared, so several TEXCOORD inputs all receive the same
      // corner. A name outside these four keeps the zeros.
      if (in.semantic == "POSITION") {
        const float p[4] = {x, y, 0, 1};
        std::memcpy(value, p, sizeof p);
      } else if (in.semantic == "NORMAL") {
        value[2] = 1;
      } else if (in.semantic == "TEXCOORD") {
        value[0] = x;
        value[1] = y;
      } else if (in.semantic == "COLOR") {
        value[0] = value[1] = value[2] = value[3] = 1;
      }
      uint8_t *out = &data[v * stride + element.offset];
      // Inputs that are not 32-bit floats get integer bits instead. A COLOR of 1.0 is then stored
      // as the integer 1, which has the same bits signed or unsigned.
      const bool integer = in.component != D3D_REGISTER_COMPONENT_FLOAT32;
      // Shifting the mask runs the loop up to its highest set bit. Mask 0111 writes three
      // components, 12 bytes, and mask 0101 also writes three because the gap in the middle keeps
      // its place.
      for (int c = 0; c < 4 && (in.mask >> c); ++c) {
        if (integer) {
          int32_t i = static_cast<int32_t>(value[c]);
          std::memcpy(out + 4 * c, &i, 4);
        } else {
          std::memcpy(out + 4 * c, &value[c], 4);
        }
      }
    }
  }
  return data;
}

// Parses a probe's settings and records a failure without ending the test, so the callers can skip
// this probe and still draw the others.
bool ParseSettings(const ShaderProbe &probe, std::vector<ProbeSetting> *settings) {
  std::string error;
  bool ok = shaders::ParseProbeSettings(probe.settings, settings, &error);
  EXPECT_TRUE(ok) << ProbeLabel(probe) << ": " << error;
  return ok;
}

// ---------------------------------------------------------------- Direct3D 9

IDirect3DTexture9 *SolidTexture9(IDirect3DDevice9 *device, const float *c) {
  IDirect3DTexture9 *texture = nullptr;
  // A managed texture can be locked and filled directly, with no staging copy. A failed creation
  // returns null, and otherwise the caller owns the one reference.
  if (FAILED(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr))) return nullptr;
  D3DLOCKED_RECT locked;
  texture->LockRect(0, &locked, nullptr, 0);
  const D3DCOLOR colour = D3DCOLOR_COLORVALUE(c[0], c[1], c[2], c[3]);
  // Pitch counts bytes and may be larger than the 8 bytes of two texels, so each row is addressed
  // through a byte pointer before the cast to D3DCOLOR.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) reinterpret_cast<D3DCOLOR *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch)[x] = colour;
  texture->UnlockRect(0);
  return texture;
}

// Compiles the effect once and then draws the quad for each probe with that probe's technique. The
// window is declared before the shader, so the shader is destroyed first, while the device still
// exists.
void RunEffect9(const ShaderText &text) {
  ProbeWindow window(9);
  ASSERT_TRUE(window.ok());
  IDirect3DDevice9 *device = window.rw().device9;
  cGpuShader shader;
  shader.setDeviceD3D9(device);
  const char *source = text.text();
  ASSERT_TRUE(shader.createShaderFromMemoryEffectD3D9(source, static_cast<int>(std::strlen(source))))
      << (shader.getErrorLog() ? shader.getErrorLog() : "(no text)");
  // Position, normal and texture coordinates at byte offsets 0, 12 and 24 make a 32-byte vertex.
  // This has to agree with the eight floats of each row in quad below.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  ASSERT_HRESULT_SUCCEEDED(device->CreateVertexDeclaration(elements, &shader.vertexDeclaration9));
  float quad[6][8];
  for (int v = 0; v < 6; ++v) {
    // Three floats of position with z 0, three of normal (0, 0, 1), and the corner again as
    // texture coordinates. Corner (1, 0) becomes 1, 0, 0, 0, 0, 1, 1, 0.
    const float row[8] = {kCorners[v][0], kCorners[v][1], 0, 0, 0, 1, kCorners[v][0], kCorners[v][1]};
    std::memcpy(quad[v], row, sizeof row);
  }
  d3dx::Effect9 *effect = shader.effect9;
  // All probes share the one effect. The loop does not reset matrices and vectors between probes,
  // so a probe should set each value its result depends on; texture parameters are cleared at the
  // end of each turn.
  for (int i = 0; i < text.probeCount; ++i) {
    const ShaderProbe &probe = text.probes[i];
    std::vector<ProbeSetting> settings;
    if (!ParseSettings(probe, &settings)) continue;
    std::vector<IDirect3DTexture9 *> textures;
    for (const ProbeSetting &s : settings) {
      HRESULT hr;
      if (s.kind == ProbeSetting::Matrix) {
        D3DXMATRIX m(s.values);
        hr = effect->SetMatrix(s.name.c_str(), &m);
      } else if (s.kind == ProbeSetting::Numbers) {
        // All four components are passed whatever the setting's count is.
        D3DXVECTOR4 v(s.values[0], s.values[1], s.values[2], s.values[3]);
        hr = effect->SetVector(s.name.c_str(), &v);
      } else {
        // The list keeps one entry for each texture setting, so the references can be released
        // after the draw.
        textures.push_back(SolidTexture9(device, s.values));
        hr = effect->SetTexture(s.name.c_str(), textures.back());
      }
      // An expectation rather than an assertion, so every setting the effect rejects is reported
      // and the probe is still drawn.
      EXPECT_HRESULT_SUCCEEDED(hr) << ProbeLabel(probe) << ": no parameter " << s.name << " of that kind";
    }
    // Magenta is the colour CentreMatches takes as a sign that nothing was drawn, so the two must
    // change together.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(255, 0, 255), 1.0f, 0);
    device->BeginScene();
    // With culling, depth and blending off, the quad's winding, its depth and the target's old
    // colour cannot hide it. These are set before the passes begin, so a state that a pass sets on
    // the device comes later and wins.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetVertexDeclaration(shader.vertexDeclaration9);
    ASSERT_HRESULT_SUCCEEDED(effect->SetTechnique(probe.technique)) << "no technique " << probe.technique;
    UINT passes = 0;
    effect->Begin(&passes, 0);
    // Each pass draws the same quad over the result of the one before, and only the final colour
    // is checked.
    for (UINT p = 0; p < passes; ++p) {
      effect->BeginPass(p);
      // The vertices are read straight from the local array, so no vertex buffer is needed. The
      // stride is the 32 bytes of one row.
      device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad, sizeof quad[0]);
      effect->EndPass();
    }
    effect->End();
    device->EndScene();
    d3dx::Image image;
    ASSERT_TRUE(d3dx::ReadBackD3D9(device, &image));
    EXPECT_TRUE(CentreMatches(image, probe)) << ProbeLabel(probe);
    // The texture parameters are cleared before the test drops its own references, so the effect
    // does not carry this probe's textures into the next one.
    for (const ProbeSetting &s : settings)
      if (s.kind == ProbeSetting::Texture) effect->SetTexture(s.name.c_str(), nullptr);
    for (IDirect3DTexture9 *t : textures)
      if (t) t->Release();
  }
}

// ---------------------------------------------------------------- Direct3D 10

ID3D10ShaderResourceView *SolidTexture10(ID3D10Device *device, const float *c) {
  uint8_t texel[4];
  // Components must lie between 0 and 1 to fit a byte; 0.5 becomes 128. The bytes are stored in
  // the order red, green, blue, alpha, which is the memory order of the R8G8B8A8 format.
  for (int i = 0; i < 4; ++i) texel[i] = static_cast<uint8_t>(std::lround(c[i] * 255));
  uint32_t pixels[4];
  for (uint32_t &p : pixels) std::memcpy(&p, texel, 4);
  D3D10_TEXTURE2D_DESC td = {};
  td.Width = td.Height = 2;
  td.MipLevels = td.ArraySize = 1;
  td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  td.SampleDesc.Count = 1;
  // An immutable texture takes its contents only at creation, so the initial data has to be passed
  // to CreateTexture2D.
  td.Usage = D3D10_USAGE_IMMUTABLE;
  td.BindFlags = D3D10_BIND_SHADER_RESOURCE;
  // The row pitch of 8 is two texels of 4 bytes each. The slice pitch matters only for volume
  // textures.
  D3D10_SUBRESOURCE_DATA init = {pixels, 8, 0};
  ID3D10Texture2D *texture = nullptr;
  ID3D10ShaderResourceView *view = nullptr;
  if (SUCCEEDED(device->CreateTexture2D(&td, &init, &texture))) {
    device->CreateShaderResourceView(texture, nullptr, &view);
    // The view holds its own reference to the texture, so the local one can go at once. The caller
    // owns only the view, which is null if either creation failed.
    texture->Release();
  }
  return view;
}

// The Direct3D 11 twin of SolidTexture10, with the same texel bytes, pitch and ownership. A change
// to one usually belongs in both.
ID3D11ShaderResourceView *SolidTexture11(ID3D11Device *device, const float *c) {
  uint8_t texel[4];
  for (int i = 0; i < 4; ++i) texel[i] = static_cast<uint8_t>(std::lround(c[i] * 255));
  uint32_t pixels[4];
  for (uint32_t &p : pixels) std::memcpy(&p, texel, 4);
  D3D11_TEXTURE2D_DESC td = {};
  td.Width = td.Height = 2;
  td.MipLevels = td.ArraySize = 1;
  td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  td.SampleDesc.Count = 1;
  td.Usage = D3D11_USAGE_IMMUTABLE;
  td.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  D3D11_SUBRESOURCE_DATA init = {pixels, 8, 0};
  ID3D11Texture2D *texture = nullptr;
  ID3D11ShaderResourceView *view = nullptr;
  if (SUCCEEDED(device->CreateTexture2D(&td, &init, &texture))) {
    device->CreateShaderResourceView(texture, nullptr, &view);
    texture->Release();
  }
  return view;
}

// Compiles the effect once, then for each probe sets the variables, derives vertices from the
// technique's own input signature and draws all of its passes. The device states are set on every
// turn, before the passes are applied.
void RunEffect10(const ShaderText &text) {
  ProbeWindow window(10);
  ASSERT_TRUE(window.ok());
  NYX5_RenderWindow &rw = window.rw();
  ID3D10Device *device = rw.device10;
  cGpuShader shader;
  shader.setDeviceD3D10(device);
  const char *source = text.text();
  ASSERT_TRUE(shader.createShaderFromMemoryEffectD3D10(source, static_cast<int>(std::strlen(source))))
      << (shader.getErrorLog() ? shader.getErrorLog() : "(no text)");
  d3dx::Effect10 *effect = shader.effect10;
  for (int i = 0; i < text.probeCount; ++i) {
    const ShaderProbe &probe = text.probes[i];
    std::vector<ProbeSetting> settings;
    if (!ParseSettings(probe, &settings)) continue;
    d3dx::Effect10Technique *technique = effect->GetTechniqueByName(probe.technique);
    // The lookup's result is tested with IsValid() and not for null, and this has to come before
    // any pass is taken from the technique.
    ASSERT_TRUE(technique->IsValid()) << "no technique " << probe.technique;
    std::vector<ID3D10ShaderResourceView *> views;
    for (const ProbeSetting &s : settings) {
      d3dx::Effect10Variable *v = effect->GetVariableByName(s.name.c_str());
      HRESULT hr;
      if (s.kind == ProbeSetting::Matrix) {
        hr = v->AsMatrix()->SetMatrix(s.values);
      } else if (s.kind == ProbeSetting::Numbers) {
        // A numbers setting is tried as a vector first. If the variable is not one, it is set as a
        // scalar from the first value alone.
        hr = v->AsVector()->IsValid() ? v->AsVector()->SetFloatVector(s.values) : v->AsScalar()->SetFloat(s.values[0]);
      } else {
        views.push_back(SolidTexture10(device, s.values));
        hr = v->AsShaderResource()->SetResource(views.back());
      }
      EXPECT_HRESULT_SUCCEEDED(hr) << ProbeLabel(probe) << ": no variable " << s.name << " of that kind";
    }
    // The input layout and vertices from pass 0's vertex shader signature.
    D3D10_PASS_DESC pass;
    // The layout and the vertices built from this signature serve every pass of the technique, so
    // later passes have to accept the same inputs.
    ASSERT_HRESULT_SUCCEEDED(technique->GetPassByIndex(0)->GetDesc(&pass));
    ASSERT_NE(pass.pIAInputSignature, nullptr) << "technique without a vertex shader";
    d3dx::ShaderInfo info;
    std::string error;
    ASSERT_TRUE(d3dx::ReflectShader(pass.pIAInputSignature, pass.IAInputSignatureSize, &info, &error)) << error;
    uint32_t stride = 0;
    std::vector<d3dx::InputElement> elements = d3dx::InputElementsFromSignature(info.inputs, &stride);
    // The descriptions point into the semantic strings held by elements, so that vector must stay
    // alive and unchanged until the input layout has been created.
    std::vector<D3D10_INPUT_ELEMENT_DESC> descs;
    for (const d3dx::InputElement &e : elements)
      descs.push_back({e.semantic.c_str(), e.index, e.format, 0, e.offset, D3D10_INPUT_PER_VERTEX_DATA, 0});
    ID3D10InputLayout *layout = nullptr;
    ID3D10Buffer *vertices = nullptr;
    // A vertex shader may read nothing but system values such as SV_VertexID. Then there is no
    // layout and no buffer, null is bound for both, and Draw still runs six vertices. A buffer of
    // zero bytes could not be created.
    if (!descs.empty()) {
      ASSERT_HRESULT_SUCCEEDED(device->CreateInputLayout(descs.data(), static_cast<UINT>(descs.size()),
                                                         pass.pIAInputSignature, pass.IAInputSignatureSize, &layout));
      std::vector<uint8_t> data = MakeVertices(info.inputs, elements, stride);
      D3D10_BUFFER_DESC bd = {};
      bd.ByteWidth = static_cast<UINT>(data.size());
      bd.Usage = D3D10_USAGE_IMMUTABLE;
      bd.BindFlags = D3D10_BIND_VERTEX_BUFFER;
      D3D10_SUBRESOURCE_DATA init = {data.data(), 0, 0};
      ASSERT_HRESULT_SUCCEEDED(device->CreateBuffer(&bd, &init, &vertices));
    }
    const float magenta[4] = {1, 0, 1, 1};
    device->ClearRenderTargetView(rw.renderTargetView10, magenta);
    // These fixed states come before Apply, so a pass that brings its own depth, blend or
    // rasterizer state replaces them.
    rw.disableDepthTestD3D10();
    rw.setBlendOffD3D10();
    rw.setRasterizerD3D10();
    device->IASetInputLayout(layout);
    const UINT offset = 0;
    device->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
    device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    D3D10_TECHNIQUE_DESC desc;
    technique->GetDesc(&desc);
    for (UINT p = 0; p < desc.Passes; ++p) {
      // Apply binds this pass's shaders and variable values, so it has to follow the settings
      // above and precede the draw.
      technique->GetPassByIndex(p)->Apply(0);
      device->Draw(6, 0);
    }
    d3dx::Image image;
    ASSERT_TRUE(d3dx::ReadBackD3D10(device, rw.renderTargetView10, &image));
    EXPECT_TRUE(CentreMatches(image, probe)) << ProbeLabel(probe);
    // Clears the resource variables before the views are released, so the shared effect does not
    // keep them for the next probe.
    for (const ProbeSetting &s : settings)
      if (s.kind == ProbeSetting::Texture) effect->GetVariableByName(s.name.c_str())->AsShaderResource()->SetResource(nullptr);
    for (ID3D10ShaderResourceView *v : views) SafeRelease(v);
    SafeRelease(layout);
    SafeRelease(vertices);
  }
}

// ---------------------------------------------------------------- plain HLSL

// A compiled entry point with what the test needs of it.
struct Compiled {
  std::string entry;
  // A plain pointer: copying a Compiled copies the address without taking a reference. Each blob
  // must therefore be released exactly once, through the list in RunHlsl.
  ID3DBlob *code = nullptr;
  d3dx::ShaderInfo info;
};

// Constant buffers of one shader, filled by name from the settings.
struct ShaderConstants {
  std::vector<std::vector<uint8_t>> images;  // one per info.buffers entry
};

// Builds the bytes of every constant buffer of one shader. It returns false when a name matches
// but the kind or size does not fit. A name that matches nothing is no error here; its entry in
// used stays as it was, and RunHlsl judges it after both stages.
bool FillConstants(const Compiled &shader, const std::vector<ProbeSetting> &settings,
                   std::vector<bool> *used, ShaderConstants *out) {
  out->images.clear();
  for (const d3dx::ShaderBufferInfo &b : shader.info.buffers) {
    // Direct3D wants constant buffer sizes in multiples of 16, so a size of 20 becomes 32 and 16
    // stays 16. Variables that no setting names remain zero.
    std::vector<uint8_t> image((b.size + 15) & ~15u, 0);
    for (size_t i = 0; i < settings.size(); ++i) {
      const ProbeSetting &s = settings[i];
      for (const d3dx::ShaderVariableInfo &v : b.variables) {
        if (v.name != s.name) continue;
        // Matrices and numbers are written according to the reflected variable. A texture setting
        // whose name belongs to a constant gives false, since a colour for a texture cannot fill
        // it.
        bool ok = s.kind == ProbeSetting::Matrix ? d3dx::WriteMatrix(image.data(), v, s.values)
                  : s.kind == ProbeSetting::Numbers ? d3dx::WriteFloats(image.data(), v, s.values, s.count)
                                                    : false;
        if (!ok) return false;
        (*used)[i] = true;
      }
    }
    // One image is added for each buffer, in the order of info.buffers, because the drawing code
    // uses a single index for both lists.
    out->images.push_back(image);
  }
  return true;
}

// Compiles and reflects every entry of the row, then draws each probe's pair of vertex and pixel
// shader on a Direct3D 10 or 11 device. Resources are created anew for each probe, and only the
// compiled code is shared.
void RunHlsl(const ShaderText &text) {
  const char *source = text.text();
  std::vector<Compiled> compiled;
  // Every listed entry is compiled, also one that no probe draws, so a broken entry fails the case
  // before a window is opened.
  for (int i = 0; i < text.entryCount; ++i) {
    Compiled c;
    c.entry = text.entries[i].entry;
    std::string error;
    HRESULT hr = d3dx::CompileShader(source, std::strlen(source), text.name, text.entries[i].entry,
                                     text.entries[i].profile, D3DCOMPILE_ENABLE_STRICTNESS, &c.code, &error);
    ASSERT_HRESULT_SUCCEEDED(hr) << text.entries[i].entry << " (" << text.entries[i].profile << "): " << error;
    ASSERT_TRUE(d3dx::ReflectShader(c.code->GetBufferPointer(), c.code->GetBufferSize(), &c.info, &error)) << error;
    // The blob's single reference passes to the list with this copy, since the local Compiled has
    // no destructor that would release it.
    compiled.push_back(c);
  }
  // From here on the blobs are released whenever the function ends, also when an ASSERT macro
  // returns early. The guard is declared before the window, so it runs after the window is gone.
  struct Release {
    std::vector<Compiled> *list;
    ~Release() {
      for (Compiled &c : *list) SafeRelease(c.code);
    }
  } releaseAll{&compiled};
  // Returns a pointer into compiled, which stays valid because the list no longer grows. A null or
  // unlisted entry name gives null, which the assertion in the probe loop reports.
  auto find = [&compiled](const char *entry) -> const Compiled * {
    for (const Compiled &c : compiled)
      if (entry && c.entry == entry) return &c;
    return nullptr;
  };

  ProbeWindow window(text.api);
  ASSERT_TRUE(window.ok());
  NYX5_RenderWindow &rw = window.rw();
  for (int i = 0; i < text.probeCount; ++i) {
    const ShaderProbe &probe = text.probes[i];
    const Compiled *vs = find(probe.vertexEntry);
    const Compiled *ps = find(probe.pixelEntry);
    ASSERT_TRUE(vs && ps) << ProbeLabel(probe) << ": an entry the row does not list";
    std::vector<ProbeSetting> settings;
    if (!ParseSettings(probe, &settings)) continue;
    // One mark per setting, shared by both stages, so a name that only the vertex shader or only
    // the pixel shader knows still counts as used.
    std::vector<bool> used(settings.size(), false);
    ShaderConstants vsConstants, psConstants;
    ASSERT_TRUE(FillConstants(*vs, settings, &used, &vsConstants) && FillConstants(*ps, settings, &used, &psConstants))
        << ProbeLabel(probe) << ": a setting does not fit its variable";
    // Textures by the name the shaders bind them under.
    for (size_t s = 0; s < settings.size(); ++s) {
      // Textures are not constant buffer variables, so FillConstants cannot mark them. They count
      // as used when either stage has a texture binding of that name.
      for (const Compiled *c : {vs, ps})
        for (const d3dx::ShaderBindingInfo &b : c->info.bindings)
          if (b.kind == d3dx::BindingKind::Texture && b.name == settings[s].name &&
              settings[s].kind == ProbeSetting::Texture)
            used[s] = true;
    }
    // Catches a misspelt name in the row, which would otherwise leave a constant at zero or a
    // texture unbound without any message.
    for (size_t s = 0; s < settings.size(); ++s)
      EXPECT_TRUE(used[s]) << ProbeLabel(probe) << ": no variable or texture named " << settings[s].name;

    uint32_t stride = 0;
    // The vertex layout follows what the compiled shader really reads, so a new row needs no
    // vertex format of its own.
    std::vector<d3dx::InputElement> elements = d3dx::InputElementsFromSignature(vs->info.inputs, &stride);
    std::vector<uint8_t> vertexData = MakeVertices(vs->info.inputs, elements, stride);
    d3dx::Image image;

    // RowsAreWellFormed limits plain HLSL rows to API 10 or 11, so the other branch is Direct3D
    // 11. The two branches do the same steps and should be kept alike.
    if (text.api == 10) {
      ID3D10Device *device = rw.device10;
      ID3D10VertexShader *vertexShader = nullptr;
      ID3D10PixelShader *pixelShader = nullptr;
      ASSERT_HRESULT_SUCCEEDED(device->CreateVertexShader(vs->code->GetBufferPointer(), vs->code->GetBufferSize(), &vertexShader));
      ASSERT_HRESULT_SUCCEEDED(device->CreatePixelShader(ps->code->GetBufferPointer(), ps->code->GetBufferSize(), &pixelShader));
      std::vector<D3D10_INPUT_ELEMENT_DESC> descs;
      for (const d3dx::InputElement &e : elements)
        descs.push_back({e.semantic.c_str(), e.index, e.format, 0, e.offset, D3D10_INPUT_PER_VERTEX_DATA, 0});
      ID3D10InputLayout *layout = nullptr;
      ID3D10Buffer *vertices = nullptr;
      ASSERT_HRESULT_SUCCEEDED(device->CreateInputLayout(descs.data(), static_cast<UINT>(descs.size()),
                                                         vs->code->GetBufferPointer(), vs->code->GetBufferSize(), &layout));
      D3D10_BUFFER_DESC bd = {};
      bd.ByteWidth = static_cast<UINT>(vertexData.size());
      bd.Usage = D3D10_USAGE_IMMUTABLE;
      bd.BindFlags = D3D10_BIND_VERTEX_BUFFER;
      D3D10_SUBRESOURCE_DATA init = {vertexData.data(), 0, 0};
      ASSERT_HRESULT_SUCCEEDED(device->CreateBuffer(&bd, &init, &vertices));
      std::vector<ID3D10Buffer *> buffers;
      std::vector<ID3D10ShaderResourceView *> views;
      ID3D10SamplerState *sampler = nullptr;
      // One sampler serves every sampler slot of both stages. MaxLOD is set because the cleared
      // structure would hold it at 0, and the comparison function because its enumeration has no
      // member of value 0.
      D3D10_SAMPLER_DESC sd = {};
      sd.Filter = D3D10_FILTER_MIN_MAG_MIP_POINT;
      sd.AddressU = sd.AddressV = sd.AddressW = D3D10_TEXTURE_ADDRESS_WRAP;
      sd.ComparisonFunc = D3D10_COMPARISON_NEVER;
      sd.MaxLOD = D3D10_FLOAT32_MAX;
      device->CreateSamplerState(&sd, &sampler);
      const float magenta[4] = {1, 0, 1, 1};
      device->ClearRenderTargetView(rw.renderTargetView10, magenta);
      rw.disableDepthTestD3D10();
      rw.setBlendOffD3D10();
      rw.setRasterizerD3D10();
      // Stage 0 is the vertex shader and stage 1 the pixel shader. Each has its own slots, so a
      // constant buffer, sampler or texture that both use is bound twice.
      for (int stage = 0; stage < 2; ++stage) {
        const Compiled &c = stage == 0 ? *vs : *ps;
        const ShaderConstants &k = stage == 0 ? vsConstants : psConstants;
        // The index b picks the buffer's bytes, but the binding goes to the slot from reflection.
        // The two can differ, for instance when a shader's only buffer sits in register 1.
        for (size_t b = 0; b < c.info.buffers.size(); ++b) {
          D3D10_BUFFER_DESC cd = {};
          cd.ByteWidth = static_cast<UINT>(k.images[b].size());
          cd.Usage = D3D10_USAGE_IMMUTABLE;
          cd.BindFlags = D3D10_BIND_CONSTANT_BUFFER;
          D3D10_SUBRESOURCE_DATA ci = {k.images[b].data(), 0, 0};
          ID3D10Buffer *buffer = nullptr;
          device->CreateBuffer(&cd, &ci, &buffer);
          // Kept until after the draw, because the list is what the release below works from.
          buffers.push_back(buffer);
          if (stage == 0) device->VSSetConstantBuffers(c.info.buffers[b].slot, 1, &buffer);
          else device->PSSetConstantBuffers(c.info.buffers[b].slot, 1, &buffer);
        }
        for (const d3dx::ShaderBindingInfo &bind : c.info.bindings) {
          if (bind.kind == d3dx::BindingKind::Sampler) {
            if (stage == 0) device->VSSetSamplers(bind.slot, 1, &sampler);
            else device->PSSetSamplers(bind.slot, 1, &sampler);
            continue;
          }
          // A texture is created for each binding whose name a setting gives. A texture that no
          // setting names stays unbound, and Direct3D then returns zeros when it is sampled.
          for (const ProbeSetting &s : settings) {
            if (s.kind != ProbeSetting::Texture || s.name != bind.name) continue;
            ID3D10ShaderResourceView *view = SolidTexture10(device, s.values);
            views.push_back(view);
            if (stage == 0) device->VSSetShaderResources(bind.slot, 1, &view);
            else device->PSSetShaderResources(bind.slot, 1, &view);
          }
        }
      }
      device->IASetInputLayout(layout);
      const UINT offset = 0;
      device->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
      device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
      device->VSSetShader(vertexShader);
      // The probe pairs only a vertex and a pixel shader, so a geometry shader still set on the
      // device must not stand between them.
      device->GSSetShader(nullptr);
      device->PSSetShader(pixelShader);
      device->Draw(6, 0);
      // The pixels have to be read before ClearState and the next probe's clear.
      ASSERT_TRUE(d3dx::ReadBackD3D10(device, rw.renderTargetView10, &image));
      // Unbinds everything at once, so nothing released below is still bound to the device. It
      // also drops the render target and the viewport, which the next two lines restore for the
      // next probe.
      device->ClearState();
      device->OMSetRenderTargets(1, &rw.renderTargetView10, rw.depthStencilView10);
      rw.setViewportD3D10(0, 0, kSize, kSize);
      for (ID3D10Buffer *b : buffers) SafeRelease(b);
      for (ID3D10ShaderResourceView *v : views) SafeRelease(v);
      SafeRelease(sampler);
      SafeRelease(layout);
      SafeRelease(vertices);
      SafeRelease(vertexShader);
      SafeRelease(pixelShader);
    } else {
      // The same steps as the branch above, split as Direct3D 11 demands: the device creates the
      // objects, and the immediate context binds them, clears and draws.
      ID3D11Device *device = rw.device11;
      ID3D11DeviceContext *context = rw.immediateContext11;
      ID3D11VertexShader *vertexShader = nullptr;
      ID3D11PixelShader *pixelShader = nullptr;
      ASSERT_HRESULT_SUCCEEDED(device->CreateVertexShader(vs->code->GetBufferPointer(), vs->code->GetBufferSize(), nullptr, &vertexShader));
      ASSERT_HRESULT_SUCCEEDED(device->CreatePixelShader(ps->code->GetBufferPointer(), ps->code->GetBufferSize(), nullptr, &pixelShader));
      std::vector<D3D11_INPUT_ELEMENT_DESC> descs;
      for (const d3dx::InputElement &e : elements)
        descs.push_back({e.semantic.c_str(), e.index, e.format, 0, e.offset, D3D11_INPUT_PER_VERTEX_DATA, 0});
      ID3D11InputLayout *layout = nullptr;
      ID3D11Buffer *vertices = nullptr;
      ASSERT_HRESULT_SUCCEEDED(device->CreateInputLayout(descs.data(), static_cast<UINT>(descs.size()),
                                                         vs->code->GetBufferPointer(), vs->code->GetBufferSize(), &layout));
      D3D11_BUFFER_DESC bd = {};
      bd.ByteWidth = static_cast<UINT>(vertexData.size());
      bd.Usage = D3D11_USAGE_IMMUTABLE;
      bd.BindFlags = D3D11_BIND_VERTEX_BUFFER;
      D3D11_SUBRESOURCE_DATA init = {vertexData.data(), 0, 0};
      ASSERT_HRESULT_SUCCEEDED(device->CreateBuffer(&bd, &init, &vertices));
      std::vector<ID3D11Buffer *> buffers;
      std::vector<ID3D11ShaderResourceView *> views;
      ID3D11SamplerState *sampler = nullptr;
      // Point sampling and wrapping as in the Direct3D 10 branch. The textures have one colour
      // throughout, so neither the filter nor the coordinates change the sampled value.
      D3D11_SAMPLER_DESC sd = {};
      sd.Filter = D3D11_FILTER_MIN_MAG_MIP_POINT;
      sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
      sd.ComparisonFunc = D3D11_COMPARISON_NEVER;
      sd.MaxLOD = D3D11_FLOAT32_MAX;
      device->CreateSamplerState(&sd, &sampler);
      const float magenta[4] = {1, 0, 1, 1};
      context->ClearRenderTargetView(rw.renderTargetView11, magenta);
      rw.disableDepthTestD3D11();
      rw.setBlendOffD3D11();
      rw.setRasterizerD3D11();
      // Vertex stage first, then pixel stage, with constants and bindings looked up by reflected
      // slot as in the other branch.
      for (int stage = 0; stage < 2; ++stage) {
        const Compiled &c = stage == 0 ? *vs : *ps;
        const ShaderConstants &k = stage == 0 ? vsConstants : psConstants;
        for (size_t b = 0; b < c.info.buffers.size(); ++b) {
          D3D11_BUFFER_DESC cd = {};
          cd.ByteWidth = static_cast<UINT>(k.images[b].size());
          cd.Usage = D3D11_USAGE_IMMUTABLE;
          cd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
          D3D11_SUBRESOURCE_DATA ci = {k.images[b].data(), 0, 0};
          ID3D11Buffer *buffer = nullptr;
          device->CreateBuffer(&cd, &ci, &buffer);
          buffers.push_back(buffer);
          if (stage == 0) context->VSSetConstantBuffers(c.info.buffers[b].slot, 1, &buffer);
          else context->PSSetConstantBuffers(c.info.buffers[b].slot, 1, &buffer);
        }
        for (const d3dx::ShaderBindingInfo &bind : c.info.bindings) {
          if (bind.kind == d3dx::BindingKind::Sampler) {
            if (stage == 0) context->VSSetSamplers(bind.slot, 1, &sampler);
            else context->PSSetSamplers(bind.slot, 1, &sampler);
            continue;
          }
          for (const ProbeSetting &s : settings) {
            if (s.kind != ProbeSetting::Texture || s.name != bind.name) continue;
            ID3D11ShaderResourceView *view = SolidTexture11(device, s.values);
            views.push_back(view);
            if (stage == 0) context->VSSetShaderResources(bind.slot, 1, &view);
            else context->PSSetShaderResources(bind.slot, 1, &view);
          }
        }
      }
      context->IASetInputLayout(layout);
      const UINT offset = 0;
      context->IASetVertexBuffers(0, 1, &vertices, &stride, &offset);
      context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
      context->VSSetShader(vertexShader, nullptr, 0);
      context->PSSetShader(pixelShader, nullptr, 0);
      context->Draw(6, 0);
      ASSERT_TRUE(d3dx::ReadBackD3D11(device, rw.renderTargetView11, &image));
      // Resets the context, including the target and viewport, so both are set again before the
      // next probe. The objects below are unbound by the time they are released.
      context->ClearState();
      context->OMSetRenderTargets(1, &rw.renderTargetView11, rw.depthStencilView11);
      rw.setViewportD3D11(0, 0, kSize, kSize);
      for (ID3D11Buffer *b : buffers) SafeRelease(b);
      for (ID3D11ShaderResourceView *v : views) SafeRelease(v);
      SafeRelease(sampler);
      SafeRelease(layout);
      SafeRelease(vertices);
      SafeRelease(vertexShader);
      SafeRelease(pixelShader);
    }
    // The image is a copy in system memory, so it can be judged after the device objects are gone
    // and in one place for both APIs.
    EXPECT_TRUE(CentreMatches(image, probe)) << ProbeLabel(probe);
  }
}

// ---------------------------------------------------------------- GLSL

typedef void(APIENTRY *GetActiveAttribFn)(GLuint, GLuint, GLsizei, GLsizei *, GLint *, GLenum *, GLchar *);
// APIENTRY is part of the type: on 32-bit Windows it selects the stdcall convention, and a call
// through a pointer without it would upset the stack.
typedef void(APIENTRY *PatchParameteriFn)(GLenum, GLint);
typedef void(APIENTRY *GetActiveUniformFn)(GLuint, GLuint, GLsizei, GLsizei *, GLint *, GLenum *, GLchar *);

// An OpenGL entry point of the current context (null where it has none).
// wglGetProcAddress hands out a PROC; going through void * keeps the cast to
// the entry point's own signature free of a function-type mismatch.
template <typename Fn>
Fn GlEntryPoint(const char *name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void *>(wglGetProcAddress(name)));
}

// The type of the program's active uniform `name` (0 when it has none).
GLenum UniformType(GLuint program, const std::string &name) {
  auto getActiveUniform = GlEntryPoint<GetActiveUniformFn>("glGetActiveUniform");
  GLint count = 0;
  g_nyx5GLEntryPoints.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
  // Without the entry point the loop does not run and the answer is 0, the same as for an unknown
  // name.
  for (GLint u = 0; getActiveUniform && u < count; ++u) {
    char found[128];
    GLint size = 0;
    GLenum type = 0;
    getActiveUniform(program, static_cast<GLuint>(u), sizeof found, nullptr, &size, &type, found);
    // OpenGL reports an array uniform as "name[0]", so a plain array name does not match here.
    // Names of 128 characters or more arrive cut short and do not match either.
    if (name == found) return type;
  }
  return 0;
}

// What a probe feeds an input of this name: 0 the corner (x, y, 0, 1),
// 1 the corner as texture coordinates ("...Tex0" too), 2 the normal (0, 0, 1), 3 white,
// -1 zero.
int GenericInputKind(const std::string &name) {
  // The first letter is left out of most parts so that both spellings match: "Normal" and
  // "inNormal" each contain "ormal".
  auto has = [&](const char *part) { return name.find(part) != std::string::npos; };
  // The tests run in this order and the first hit decides. A name such as "vertexColor" contains
  // "ertex" and is therefore fed the corner, not white.
  if (has("osition") || has("ertex")) return 0;
  if (has("UV") || has("uv") || has("exCoord") || has("excoord") || has("Tex0")) return 1;
  if (has("ormal")) return 2;
  if (has("olor") || has("olour")) return 3;
  return -1;
}

// Loads the stages, feeds the active attributes by guessing from their names, and draws each probe
// with its uniforms. The program and the attribute arrays are set up once, while uniforms,
// textures and states are set for every probe.
void RunGlsl(const ShaderText &text) {
  ASSERT_NE(text.glsl, nullptr);
  const shaders::GlslStages stages = text.glsl();
  // The vertex and fragment stages are required. The other three may be null and are skipped when
  // the stages are loaded.
  ASSERT_NE(stages.vertex, nullptr);
  ASSERT_NE(stages.fragment, nullptr);
  ProbeWindow window(text.api);
  ASSERT_TRUE(window.ok()) << "OpenGL context for API code " << text.api;
  const auto &gl = g_nyx5GLEntryPoints;
  // These lookups come after the window, because wglGetProcAddress works only with a current
  // OpenGL context.
  auto getActiveAttrib = GlEntryPoint<GetActiveAttribFn>("glGetActiveAttrib");
  auto patchParameteri = GlEntryPoint<PatchParameteriFn>("glPatchParameteri");
  ASSERT_NE(getActiveAttrib, nullptr);

  cGpuShader program;
  const struct {
    int stage;
    const char *source;
  } list[] = {{cGpuShader::kStageVertex, stages.vertex},
              {cGpuShader::kStageTessControl, stages.tessControl},
              {cGpuShader::kStageTessEvaluation, stages.tessEvaluation},
              {cGpuShader::kStageGeometry, stages.geometry},
              {cGpuShader::kStagePixel, stages.fragment}};
  for (const auto &l : list) {
    if (!l.source) continue;
    // The length passed here counts the terminating null character as well.
    ASSERT_TRUE(program.loadShaderStageFromMemory(l.stage, l.source, static_cast<int>(std::strlen(l.source)) + 1))
        << "stage " << l.stage << ": " << (program.getErrorLog() ? program.getErrorLog() : "");
  }
  ASSERT_TRUE(program.bind()) << (program.getErrorLog() ? program.getErrorLog() : "");
  const GLuint id = program.getProgramId();
  // Either tessellation stage makes the program draw patches. The patch entry point is demanded
  // only then, so contexts that lack it can still run the other programs.
  const bool tessellated = stages.tessControl || stages.tessEvaluation;
  ASSERT_TRUE(!tessellated || patchParameteri);

  // Six vertices of each input kind: corner, texture coordinates, normal,
  // colour.
  float corner[6][4], uv[6][2], normal[6][3], white[6][4];
  // OpenGL reads these arrays from client memory at each draw call, not when the pointers are set,
  // so they have to live until the last probe has been drawn.
  for (int v = 0; v < 6; ++v) {
    const float x = kCorners[v][0], y = kCorners[v][1];
    const float c[4] = {x, y, 0, 1};
    std::memcpy(corner[v], c, sizeof c);
    uv[v][0] = x;
    uv[v][1] = y;
    normal[v][0] = normal[v][1] = 0;
    normal[v][2] = 1;
    white[v][0] = white[v][1] = white[v][2] = white[v][3] = 1;
  }
  GLint attribCount = 0;
  gl.GetProgramiv(id, GL_ACTIVE_ATTRIBUTES, &attribCount);
  // Locations of the arrays enabled below, kept so that the same ones can be disabled at the end.
  std::vector<GLint> generic;
  for (GLint a = 0; a < attribCount; ++a) {
    char name[128];
    GLint size = 0;
    GLenum type = 0;
    getActiveAttrib(id, static_cast<GLuint>(a), sizeof name, nullptr, &size, &type, name);
    // Built-in inputs such as gl_Vertex have no generic location. The compatibility branch further
    // down feeds them through the fixed-function arrays.
    if (std::strncmp(name, "gl_", 3) == 0) continue;
    const GLint location = gl.GetAttribLocation(id, name);
    if (location < 0) continue;
    generic.push_back(location);
    // A stride of 0 means tightly packed, so the component counts 4, 2, 3 and 4 must match the row
    // lengths of the arrays above.
    switch (GenericInputKind(name)) {
      case 0: gl.VertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, 0, corner); break;
      case 1: gl.VertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, 0, uv); break;
      case 2: gl.VertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, 0, normal); break;
      case 3: gl.VertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, 0, white); break;
      // An unrecognised name is taken off the list again, and the continue belongs to the for
      // loop, so the array is not enabled. The shader then reads the context's constant value for
      // that attribute.
      default: generic.pop_back(); continue;
    }
    gl.EnableVertexAttribArray(location);
  }

  for (const ShaderProbe &probe : std::vector<ShaderProbe>(text.probes, text.probes + text.probeCount)) {
    SCOPED_TRACE(ProbeLabel(probe));
    std::vector<ProbeSetting> settings;
    std::string error;
    // A setting that does not parse ends the whole text here, unlike in the Direct3D runners,
    // which go on with the next probe.
    ASSERT_TRUE(shaders::ParseProbeSettings(probe.settings, &settings, &error)) << error;
    // Each turn unbinds the program at its end, and the glUniform calls act on the program in use,
    // so it must be bound before any setting is applied.
    ASSERT_TRUE(program.bind());
    std::vector<GLuint> textures;
    for (const ProbeSetting &s : settings) {
      const GLint location = gl.GetUniformLocation(id, s.name.c_str());
      EXPECT_GE(location, 0) << "uniform " << s.name;
      // The location is -1 for a misspelt name and also for a uniform the GLSL compiler removed
      // because nothing uses it. Both are reported and the setting is skipped.
      if (location < 0) continue;
      if (s.kind == ProbeSetting::Matrix || (s.kind == ProbeSetting::Numbers && s.count == 16)) {
        // Not transposed: the 16 values are taken column by column, so values[12] is the
        // translation in x. Sixteen plain numbers are treated like a matrix setting.
        gl.UniformMatrix4fv(location, 1, GL_FALSE, s.values);
      } else if (s.kind == ProbeSetting::Numbers && s.count == 1 && UniformType(id, s.name) == GL_INT) {
        // OpenGL rejects glUniform1f on an int uniform with an error, which the glGetError check
        // below would report. The type query sends a single number the right way.
        gl.Uniform1i(location, static_cast<GLint>(std::lround(s.values[0])));
      } else if (s.kind == ProbeSetting::Numbers) {
        switch (s.count) {
          case 1: gl.Uniform1f(location, s.values[0]); break;
          case 2: gl.Uniform2fv(location, 1, s.values); break;
          case 3: gl.Uniform3fv(location, 1, s.values); break;
          // Counts of 4 and more end here and only the first four values are used; 16 numbers have
          // already been handled as a matrix.
          default: gl.Uniform4fv(location, 1, s.values); break;
        }
      } else {
        // The first texture setting takes unit 0, the second unit 1, and so on. The sampler
        // uniform is given this unit number and not the texture's name.
        const int unit = static_cast<int>(textures.size());
        uint8_t texel[4 * 4];
        // Repeats the four components over the 2 by 2 texels: byte 5 takes component 1, the green
        // of the second texel.
        for (int i = 0; i < 16; ++i) texel[i] = static_cast<uint8_t>(std::lround(s.values[i % 4] * 255));
        GLuint texture = 0;
        glGenTextures(1, &texture);
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        // The default minifying filter needs mipmaps. With only level 0 supplied the texture would
        // be incomplete, and sampling it would not give its colour.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.Uniform1i(location, unit);
        textures.push_back(texture);
      }
    }
    // Goes back to unit 0, so the next probe does not start from the last unit used here.
    gl.ActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // API 2 programs may read built-in inputs such as gl_Vertex and gl_MultiTexCoord0, which only
    // the fixed-function arrays supply.
    const bool compatibility = text.api == 2;
    if (compatibility) {
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(4, GL_FLOAT, 0, corner);
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, 0, uv);
      // Normal and colour are the same at all six vertices, so the current values do and no arrays
      // are needed.
      glNormal3f(0, 0, 1);
      glColor4f(1, 1, 1, 1);
    }
    if (tessellated) {
      // Patches of three vertices turn the six corners into two patches, the same two triangles
      // that the other branch draws.
      patchParameteri(GL_PATCH_VERTICES, 3);
      glDrawArrays(GL_PATCHES, 0, 6);
    } else {
      glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    // Errors stay recorded until they are asked for, so this one check covers the settings and
    // states above as well as the draw.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    glFinish();
    d3dx::Image image;
    image.width = image.height = kSize;
    // 64 * 64 * 4 = 16384 bytes. Rows of 256 bytes fit the default pack alignment of 4, so
    // glReadPixels adds no padding.
    image.rgba.resize(kSize * kSize * 4);
    // OpenGL delivers the bottom row first, so row 32 here is row 31 counted from the top, still
    // beside the middle of the quad.
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    if (compatibility) {
      // Switched off again so that each probe starts with the client arrays disabled.
      glDisableClientState(GL_VERTEX_ARRAY);
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    for (GLuint t : textures) glDeleteTextures(1, &t);
    program.unbind();
    EXPECT_TRUE(CentreMatches(image, probe));
  }
  for (GLint location : generic) gl.DisableVertexAttribArray(location);
  program.release();
}

// ---------------------------------------------------------------- GLSL scenes

void RunGlslScene([[maybe_unused]] const ShaderText &text) {
#ifndef _WIN64
  GTEST_SKIP() << "the scenes are in the 64-bit data library";
#else
  DataLibraryBinding library;
  ASSERT_EQ(BindDataLibrary("emberon_data_x64.dll", kEmberonDataX64ExportNames, &library),
            DataLibraryBindResult::kOk);
  // For a scene row the text is a key into the data library, not shader source. The blob under
  // that key is an XML document.
  const char *key = text.text();
  const int size = library.blobSize(key);
  ASSERT_GT(size, 0) << key;
  tinyxml2::XMLDocument scene;
  ASSERT_EQ(scene.Parse(static_cast<const char *>(library.blobData(key)), size_t(size)), tinyxml2::XML_SUCCESS);
  // Scene programs are compiled and bound on an API 4 context but not drawn, so there is no centre
  // colour to check.
  ProbeWindow window(4);
  ASSERT_TRUE(window.ok());
  // Maps each stage's XML element name to the loader's stage number. A stage element of another
  // name would not be read.
  struct StageName {
    const char *element;
    int stage;
  } const kStages[] = {{"vertex_shader", cGpuShader::kStageVertex},
                       {"tess_control_shader", cGpuShader::kStageTessControl},
                       {"tess_evaluation_shader", cGpuShader::kStageTessEvaluation},
                       {"geometry_shader", cGpuShader::kStageGeometry},
                       {"pixel_shader", cGpuShader::kStagePixel}};
  int programs = 0;
  // Visits only gpu_program elements directly under the root.
  for (const tinyxml2::XMLElement *p = scene.RootElement()->FirstChildElement("gpu_program"); p != nullptr;
       p = p->NextSiblingElement("gpu_program")) {
    const char *name = p->Attribute("name");
    SCOPED_TRACE(name != nullptr ? name : "(unnamed)");
    // A fresh object for each program, so no stage carries over from the one before.
    cGpuShader shader;
    for (const StageName &s : kStages) {
      const tinyxml2::XMLElement *stage = p->FirstChildElement(s.element);
      // Stages are optional: an absent element, or one without text, is passed over.
      if (stage == nullptr || stage->GetText() == nullptr) continue;
      const char *source = stage->GetText();
      // Failures here do not end the test, so one run reports every broken stage and program of
      // the scene.
      EXPECT_TRUE(shader.loadShaderStageFromMemory(s.stage, source, static_cast<int>(std::strlen(source))))
          << s.element << ": " << (shader.getErrorLog() ? shader.getErrorLog() : "(no text)");
    }
    EXPECT_TRUE(shader.bind()) << (shader.getErrorLog() ? shader.getErrorLog() : "(no text)");
    ++programs;
  }
  // Without this, a scene in which no program was found would pass with nothing tested.
  EXPECT_GT(programs, 0) << key;
  UnbindDataLibrary(&library);
#endif
}

// ---------------------------------------------------------------- the cases

class ShaderRegistry : public ::testing::TestWithParam<int> {};

TEST_P(ShaderRegistry, CompilesAndDraws) {
  int count = 0;
  // The parameter is the row's index in the registry, as collected by TextsOfApi.
  const ShaderText &text = shaders::GetShaderTexts(&count)[GetParam()];
  SCOPED_TRACE(text.name);
  // GLSL rows supply their stages through the glsl member instead, which RunGlsl checks for
  // itself.
  if (text.kind != ShaderTextKind::Glsl) {
    ASSERT_NE(text.text, nullptr);
    ASSERT_NE(text.text(), nullptr);
  }
  // Scene rows are only compiled, so they need no probes. For the other kinds an empty probe list
  // would pass without drawing.
  if (text.kind != ShaderTextKind::GlslScene) {
    EXPECT_GT(text.probeCount, 0) << "every text is drawn at least once";
  }
  // The kind picks the runner. The plain HLSL and GLSL runners then take the device from the row's
  // api, while the effect and scene runners fix it themselves.
  switch (text.kind) {
    case ShaderTextKind::GlslScene: RunGlslScene(text); break;
    case ShaderTextKind::Effect9: RunEffect9(text); break;
    case ShaderTextKind::Effect10: RunEffect10(text); break;
    case ShaderTextKind::Hlsl: RunHlsl(text); break;
    case ShaderTextKind::Glsl: RunGlsl(text); break;
  }
}

// The APIs whose texts make one group of cases each (0: the 64-bit host's
// scenes). A group runs in one test process: Wine's start and the API's first
// device are paid once a group, not once a text.
constexpr int kTextGroups[] = {9, 10, 11, 2, 3, 4, 0};

// The registry's indices of the texts of one API.
std::vector<int> TextsOfApi(int api) {
  int count = 0;
  const ShaderText *texts = shaders::GetShaderTexts(&count);
  std::vector<int> indices;
  for (int i = 0; i < count; ++i)
    if (texts[i].api == api) indices.push_back(i);
  return indices;
}

std::string TextName(const ::testing::TestParamInfo<int> &info) {
  int count = 0;
  std::string name;
  // GoogleTest accepts only letters, digits and underscores in a case name, so other characters
  // become underscores. The cast matters because isalnum is undefined for negative char values.
  for (const char *p = shaders::GetShaderTexts(&count)[info.param].name; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  // The index keeps names apart that the replacement makes equal. A text "a.b" at index 12 becomes
  // "a_b_12", and "a_b" at 13 becomes "a_b_13".
  return name + "_" + std::to_string(info.param);
}

// There is one suite for each value in kTextGroups. A new API needs an entry there and a line
// here, since RowsAreWellFormed compares the rows with the array alone.
INSTANTIATE_TEST_SUITE_P(TextsDirect3D9, ShaderRegistry, ::testing::ValuesIn(TextsOfApi(9)), TextName);
INSTANTIATE_TEST_SUITE_P(TextsDirect3D10, ShaderRegistry, ::testing::ValuesIn(TextsOfApi(10)), TextName);
INSTANTIATE_TEST_SUITE_P(TextsDirect3D11, ShaderRegistry, ::testing::ValuesIn(TextsOfApi(11)), TextName);
INSTANTIATE_TEST_SUITE_P(TextsOpenGL2, ShaderRegistry, ::testing::ValuesIn(TextsOfApi(2)), TextName);
INSTANTIATE_TEST_SUITE_P(TextsOpenGL3, ShaderRegistry, ::testing::ValuesIn(TextsOfApi(3)), TextName);
INSTANTIATE_TEST_SUITE_P(TextsOpenGL4, ShaderRegistry, ::testing::ValuesIn(TextsOfApi(4)), TextName);
INSTANTIATE_TEST_SUITE_P(TextsScenes, ShaderRegistry, ::testing::ValuesIn(TextsOfApi(0)), TextName);

// Checks the table without a device, so a row filled in wrongly is named here directly and does
// not show up only as an odd failure while drawing.
TEST(ShaderRegistryTable, RowsAreWellFormed) {
  int count = 0;
  const ShaderText *texts = shaders::GetShaderTexts(&count);
  ASSERT_GT(count, 0);
  for (int i = 0; i < count; ++i) {
    const ShaderText &t = texts[i];
    // Compares each name with all earlier ones, so every pair is looked at once.
    for (int j = 0; j < i; ++j) EXPECT_STRNE(texts[j].name, t.name) << "names are unique";
    EXPECT_NE(std::end(kTextGroups), std::find(std::begin(kTextGroups), std::end(kTextGroups), t.api))
        << t.name << ": API " << t.api << " is in no group of cases, so it is never drawn";
    if (t.kind == ShaderTextKind::Hlsl) {
      // RunHlsl treats every API other than 10 as Direct3D 11, so a wrong number would not be
      // noticed there.
      EXPECT_TRUE(t.api == 10 || t.api == 11) << t.name;
      EXPECT_GT(t.entryCount, 0) << t.name;
    }
    // The comparison works both ways: a GLSL row must have the function and a row of any other
    // kind must not.
    EXPECT_EQ(t.glsl != nullptr, t.kind == ShaderTextKind::Glsl) << t.name;
    if (t.kind == ShaderTextKind::Glsl) {
      EXPECT_TRUE(t.api >= 2 && t.api <= 4) << t.name;
    }
    for (int p = 0; p < t.probeCount; ++p) {
      const ShaderProbe &probe = t.probes[p];
      // Only effects draw by technique. The rule also keeps ProbeLabel right, because it prefers
      // the technique over entries and settings.
      EXPECT_EQ(probe.technique != nullptr, t.kind == ShaderTextKind::Effect9 || t.kind == ShaderTextKind::Effect10)
          << t.name;
      std::vector<ProbeSetting> settings;
      std::string error;
      EXPECT_TRUE(shaders::ParseProbeSettings(probe.settings, &settings, &error)) << t.name << ": " << error;
    }
  }
}

TEST(ProbeSettings, ValuesOfEachForm) {
  std::vector<ProbeSetting> s;
  std::string error;
  // The spacing is uneven on purpose: blanks around names, a comma and a blank as separators in
  // one value, no blank after a semicolon, and a semicolon at the end that must not add a fifth
  // setting.
  ASSERT_TRUE(shaders::ParseProbeSettings(" m = quad ; c = 0.5, 1 2 ;t=texture 1 0 0 1; i = identity;", &s, &error))
      << error;
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].name, "m");
  EXPECT_EQ(s[0].kind, ProbeSetting::Matrix);
  // With values[12] as the x translation, the quad matrix takes corner (0, 0, 0, 1) to x = -1, the
  // left edge of clip space.
  EXPECT_FLOAT_EQ(s[0].values[12], -1.0f);
  EXPECT_EQ(s[1].kind, ProbeSetting::Numbers);
  // "0.5, 1 2" counts as three numbers, since a comma and a blank separate equally well.
  EXPECT_EQ(s[1].count, 3);
  EXPECT_FLOAT_EQ(s[1].values[2], 2.0f);
  EXPECT_EQ(s[2].kind, ProbeSetting::Texture);
  EXPECT_FLOAT_EQ(s[2].values[3], 1.0f);
  EXPECT_FLOAT_EQ(s[3].values[15], 1.0f);
  // A null text is valid and means no settings. The vector still held four entries from above, so
  // this also shows that parsing clears the output.
  EXPECT_TRUE(shaders::ParseProbeSettings(nullptr, &s, &error));
  EXPECT_TRUE(s.empty());

  // Each bad text is paired with a part of the message it must produce, so a text rejected for a
  // different reason fails too. The last row has 17 numbers, one more than the limit.
  const struct {
    const char *text, *reason;
  } bad[] = {
      {"= 1", "expected name = value"},
      {"x", "expected name = value"},
      {"x = blue", "is not 1 to 16 numbers"},
      {"x = texture 1 1 1", "four components"},
      {"x = 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", "is not 1 to 16 numbers"},
  };
  for (const auto &b : bad) {
    EXPECT_FALSE(shaders::ParseProbeSettings(b.text, &s, &error)) << b.text;
    EXPECT_NE(error.find(b.reason), std::string::npos) << b.text << ": " << error;
  }
}

}  // namespace
