// The Direct3D 9, 10 and 11 back ends of NYX5_RenderWindow on Wine's devices.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "d3d_device_fault.h"
#include "d3d_test_support.h"

namespace {

using d3dtest::D3DWindow;

// One antialiasing name and the two numbers it must map to. Both table tests use it although the
// numbers differ in meaning: "Off" is (0, 0) for Direct3D 9 and (1, 0) for Direct3D 10 and 11.
struct MsaaRow {
  const char *name;
  int first, second;  // D3D9: type, quality; D3D10/11: count, quality
};

TEST(RenderWindowD3D, MsaaTableDirect3D9) {
  const MsaaRow rows[] = {
      {"Off", 0, 0},       {"2X MSAA", 2, 0},   {"4X MSAA", 4, 0},
      {"8X CSAA", 4, 2},   {"16X CSAA", 4, 4},  {"8XQ (Quality) CSAA", 8, 0},
      {"16XQ (Quality) CSAA", 8, 2},
      {"8X MSAA", 0, 0},   // not in the Direct3D 9 table
      {"32X CSAA", 0, 0},  {"32XQ (Quality) CSAA", 0, 0},
      {nullptr, 0, 0},     {"4x msaa", 0, 0},  // names compare exactly
  };
  for (const MsaaRow &row : rows) {
    // Started at -1, which no row expects, so both outputs must be written even for an unknown or
    // null name.
    int type = -1, quality = -1;
    NYX5_RenderWindow::getMSAAModeD3D9(row.name, &type, &quality);
    // Streaming a null char pointer is undefined, so a null name is printed as "(null)".
    EXPECT_EQ(type, row.first) << (row.name ? row.name : "(null)");
    EXPECT_EQ(quality, row.second) << (row.name ? row.name : "(null)");
  }
}

// For the CSAA names the quality is the number in the name: "16XQ (Quality) CSAA" gives 8 samples
// with quality 16. Unknown and null names fall back to one sample, which is how DXGI expresses no
// multisampling.
TEST(RenderWindowD3D, MsaaTableDirect3D10And11) {
  const MsaaRow rows[] = {
      {"Off", 1, 0},         {"2X MSAA", 2, 0},       {"4X MSAA", 4, 0},
      {"8X CSAA", 4, 8},     {"16X CSAA", 4, 16},     {"32X CSAA", 4, 32},
      {"8X MSAA", 8, 0},     {"8XQ (Quality) CSAA", 8, 8},
      {"16XQ (Quality) CSAA", 8, 16}, {"32XQ (Quality) CSAA", 8, 32},
      {nullptr, 1, 0},       {"Bogus", 1, 0},
  };
  for (const MsaaRow &row : rows) {
    int count = -1, quality = -1;
    NYX5_RenderWindow::getMSAAModeD3D10(row.name, &count, &quality);
    EXPECT_EQ(count, row.first) << (row.name ? row.name : "(null)");
    EXPECT_EQ(quality, row.second) << (row.name ? row.name : "(null)");
  }
}

TEST(RenderWindowD3D, AdapterTextIsCutBetweenCharacters) {
  const struct {
    const wchar_t *text;
    size_t size;
    const char *expected;
  } rows[] = {
      {L"Mesa llvmpipe", 128, "Mesa llvmpipe"},
      {L"abcdef", 4, "abc"},
      {L"ab\u00e9", 5, "ab\xc3\xa9"},   // two-byte character fits exactly
      {L"abc\u00e9", 5, "abc"},         // and is left out when it would not
      {L"a\U0001F600b", 6, "a\xf0\x9f\x98\x80"},  // surrogate pair as one character
      {L"a\U0001F600b", 5, "a"},
      {L"", 8, ""},
      {nullptr, 8, ""},
  };
  for (const auto &row : rows) {
    char out[16];
    // With no zero bytes in the buffer beforehand, the terminator that ends the comparison has to
    // come from the call.
    std::memset(out, 'x', sizeof out);
    NYX5_RenderWindow::narrowAdapterText(row.text, out, row.size);
    EXPECT_STREQ(out, row.expected);
  }
}

// One row per antialiasing name and API: whether this machine (1 or 4
// samples, quality 0) creates a device for it.
struct CreateRow {
  int api;
  const char *name;
  bool created;
};

// Builds the test name from API and antialiasing name. The API prefix keeps rows apart that share
// a name, and other characters become underscores because GoogleTest does not accept spaces or
// brackets there: "4X MSAA" ends as "4X_MSAA".
std::string RowName(const ::testing::TestParamInfo<CreateRow> &info) {
  std::string name = std::string(d3dtest::ApiName(info.param.api)) + "_";
  const char *msaa = info.param.name ? info.param.name : "null";
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (const char *p = msaa; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

class RenderWindowMsaaCreate : public ::testing::TestWithParam<CreateRow> {};

TEST_P(RenderWindowMsaaCreate, DeviceExactlyForNoneOrFourSamples) {
  const CreateRow &row = GetParam();
  // Started before the window is made, because the failure lines are written during creation.
  gltest::LogCapture log;
  D3DWindow w(row.api, 32, 32, row.name);
  EXPECT_EQ(w.ok(), row.created);
  EXPECT_EQ(w.window().isCreated(), row.created);
  if (!row.created) {
    NYX5_RenderWindow &rw = w.window();
    // On a failed device, the Direct3D 10 and 11 paths release their factory themselves, while the
    // Direct3D 9 path keeps its d3d9 object until destroy().
    if (row.api == 10) {
      EXPECT_TRUE(log.contains("Direct3D 10 - D3D10CreateDeviceAndSwapChain() failed."));
      EXPECT_EQ(rw.factory10, nullptr);  // made before the device failed, released with it
    } else if (row.api == 11) {
      EXPECT_TRUE(log.contains("Direct3D 11 - D3D11CreateDeviceAndSwapChain() failed."));
      EXPECT_EQ(rw.factory11, nullptr);
    } else {
      EXPECT_NE(rw.d3d9, nullptr);  // left for destroy()
    }
    rw.destroy();  // frees what was made, though no device exists
    EXPECT_EQ(rw.factory10, nullptr);
    EXPECT_EQ(rw.factory11, nullptr);
    EXPECT_EQ(rw.d3d9, nullptr);
    return;
  }
  // Of the names that create a device, only "4X MSAA" asks for samples; the others mean none or
  // fall back to none.
  int expectedSamples = row.name && std::strcmp(row.name, "4X MSAA") == 0 ? 4 : 1;
  NYX5_RenderWindow &rw = w.window();
  if (row.api == 9) {
    // Starts at a value that is neither TRUE nor FALSE, so a failed query cannot pass.
    DWORD antialias = 7;
    rw.device9->GetRenderState(D3DRS_MULTISAMPLEANTIALIAS, &antialias);
    EXPECT_EQ(antialias, expectedSamples > 1 ? TRUE : FALSE);
  } else if (row.api == 10) {
    DXGI_SWAP_CHAIN_DESC desc;
    rw.swapChain->GetDesc(&desc);
    EXPECT_EQ(desc.SampleDesc.Count, static_cast<UINT>(expectedSamples));
  } else {
    // The view's dimension tells whether the main target is multisampled, since a view of a
    // multisampled texture uses the TEXTURE2DMS kind.
    D3D11_RENDER_TARGET_VIEW_DESC desc;
    rw.renderTargetView11->GetDesc(&desc);
    EXPECT_EQ(desc.ViewDimension,
              expectedSamples > 1 ? D3D11_RTV_DIMENSION_TEXTURE2DMS : D3D11_RTV_DIMENSION_TEXTURE2D);
  }
  // presentD3D10 also serves Direct3D 11, because both present through the same DXGI swap chain.
  EXPECT_TRUE(rw.api == 9 ? rw.presentD3D9() : rw.presentD3D10());
  EXPECT_EQ(rw.getLastPresentResult(), S_OK);
}

// A name missing from an API's table falls back to no multisampling and so creates a device, while
// a known name with unsupported samples fails. That is why "32X CSAA" succeeds on Direct3D 9,
// where it maps to (0, 0), but fails on Direct3D 10, where it maps to (4, 32).
const CreateRow kCreateRows[] = {
    {9, "Off", true},
    {9, "4X MSAA", true},
    {9, "8X MSAA", true},  // no multisampling on Direct3D 9
    {9, "32X CSAA", true},
    {9, "32XQ (Quality) CSAA", true},
    {9, nullptr, true},
    {9, "Bogus", true},
    {9, "2X MSAA", false},
    {9, "8X CSAA", false},
    {9, "16X CSAA", false},
    {9, "8XQ (Quality) CSAA", false},
    {9, "16XQ (Quality) CSAA", false},
    {10, "Off", true},
    {10, "4X MSAA", true},
    {10, nullptr, true},
    {10, "Bogus", true},
    {10, "2X MSAA", false},
    {10, "8X CSAA", false},
    {10, "32X CSAA", false},
    {10, "8X MSAA", false},
    {10, "16XQ (Quality) CSAA", false},
    {11, "Off", true},
    {11, "4X MSAA", true},
    {11, nullptr, true},
    {11, "Bogus", true},
    {11, "2X MSAA", false},
    {11, "16X CSAA", false},
    {11, "8X MSAA", false},
    {11, "32XQ (Quality) CSAA", false},
};

INSTANTIATE_TEST_SUITE_P(Names, RenderWindowMsaaCreate, ::testing::ValuesIn(kCreateRows), RowName);

TEST(RenderWindowD3D, SettersBeforeCreateReturnFalse) {
  NYX5_RenderWindow rw;
  // The setters without arguments share this signature, so one loop can call them through member
  // pointers. The viewport setters take a rectangle and are called one by one below.
  typedef bool (NYX5_RenderWindow::*Setter)();
  const Setter setters[] = {
      &NYX5_RenderWindow::presentD3D9,           &NYX5_RenderWindow::presentD3D10,
      &NYX5_RenderWindow::enableDepthTestD3D10,  &NYX5_RenderWindow::disableDepthTestD3D10,
      &NYX5_RenderWindow::setBlendOffD3D10,      &NYX5_RenderWindow::setBlendAlphaD3D10,
      &NYX5_RenderWindow::setBlendAdditiveD3D10, &NYX5_RenderWindow::setBlendInvSrcColorD3D10,
      &NYX5_RenderWindow::setRasterizerD3D10,    &NYX5_RenderWindow::setSamplersD3D10,
      &NYX5_RenderWindow::listAdaptersD3D10,     &NYX5_RenderWindow::enableDepthTestD3D11,
      &NYX5_RenderWindow::disableDepthTestD3D11, &NYX5_RenderWindow::setBlendOffD3D11,
      &NYX5_RenderWindow::setBlendAlphaD3D11,    &NYX5_RenderWindow::setBlendAdditiveD3D11,
      &NYX5_RenderWindow::setBlendInvSrcColorD3D11, &NYX5_RenderWindow::setRasterizerD3D11,
      &NYX5_RenderWindow::listAdaptersD3D11,
  };
  // A member pointer has no printable name, so a failure is reported by its position in the array.
  for (size_t i = 0; i < sizeof setters / sizeof setters[0]; ++i)
    EXPECT_FALSE((rw.*setters[i])()) << "setter " << i;
  EXPECT_FALSE(rw.setViewportD3D9(0, 0, 8, 8));
  EXPECT_FALSE(rw.setViewportD3D10(0, 0, 8, 8));
  EXPECT_FALSE(rw.setViewportD3D11(0, 0, 8, 8));
  rw.destroy();  // releases of back ends never made do no harm
  EXPECT_EQ(rw.device10, nullptr);
}

class RenderWindowPerApi : public ::testing::TestWithParam<int> {};

TEST_P(RenderWindowPerApi, ReleaseThenCreateAgain) {
  const int api = GetParam();
  HWND hwnd = gltest::CreateTestWindow(32, 32);
  NYX5_RenderWindow rw;
  // The second round shows that destroy() leaves both the object and the caller's window fit for
  // another create().
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(rw.create(0, &hwnd, 32, 32, api, "Off", false, false, true)) << "round " << round;
    EXPECT_EQ(rw.window, hwnd);
    EXPECT_EQ(rw.getApi(), api);
    rw.destroy();
    EXPECT_FALSE(rw.isCreated());
    // The pointers of all three back ends are checked whatever the API, so one left behind by any
    // of them is found.
    EXPECT_EQ(rw.device9, nullptr);
    EXPECT_EQ(rw.d3d9, nullptr);
    EXPECT_EQ(rw.device10, nullptr);
    EXPECT_EQ(rw.factory10, nullptr);
    EXPECT_EQ(rw.device11, nullptr);
    EXPECT_EQ(rw.immediateContext11, nullptr);
    EXPECT_EQ(rw.factory11, nullptr);
    EXPECT_EQ(rw.swapChain, nullptr);
    EXPECT_EQ(rw.offscreenColor10, nullptr);
    EXPECT_EQ(rw.offscreenColor11, nullptr);
  }
  // The test made this window, so the test destroys it, after the render window is done with it.
  DestroyWindow(hwnd);
}

TEST_P(RenderWindowPerApi, StateSettersWorkOnACreatedWindow) {
  const int api = GetParam();
  D3DWindow w(api, 32, 32);
  ASSERT_TRUE(w.ok());
  NYX5_RenderWindow &rw = w.window();
  if (api == 9) {
    // Four different values, so a swapped argument would show in the X or Height read back.
    EXPECT_TRUE(rw.setViewportD3D9(1, 2, 10, 20));
    D3DVIEWPORT9 vp;
    rw.device9->GetViewport(&vp);
    EXPECT_EQ(vp.X, 1u);
    EXPECT_EQ(vp.Height, 20u);
    // createD3D9 cleared to opaque red.
    d3dx::Image image;
    ASSERT_TRUE(w.read(&image));
    EXPECT_TRUE(d3dtest::PixelNear(image, 5, 5, 255, 0, 0));
    return;
  }
  const bool ten = api == 10;
  EXPECT_TRUE(ten ? rw.enableDepthTestD3D10() : rw.enableDepthTestD3D11());
  EXPECT_TRUE(ten ? rw.disableDepthTestD3D10() : rw.disableDepthTestD3D11());
  EXPECT_TRUE(ten ? rw.setBlendAlphaD3D10() : rw.setBlendAlphaD3D11());
  EXPECT_TRUE(ten ? rw.setBlendAdditiveD3D10() : rw.setBlendAdditiveD3D11());
  EXPECT_TRUE(ten ? rw.setBlendInvSrcColorD3D10() : rw.setBlendInvSrcColorD3D11());
  EXPECT_TRUE(ten ? rw.setBlendOffD3D10() : rw.setBlendOffD3D11());
  EXPECT_TRUE(ten ? rw.setRasterizerD3D10() : rw.setRasterizerD3D11());
  EXPECT_TRUE(ten ? rw.setViewportD3D10(0, 0, 16, 8) : rw.setViewportD3D11(0, 0, 16, 8));
  if (ten) {
    EXPECT_TRUE(rw.setSamplersD3D10());
    // PSGetSamplers adds a reference to each sampler it returns, so each one has to be released
    // after the comparison.
    ID3D10SamplerState *bound[2] = {};
    rw.device10->PSGetSamplers(0, 2, bound);
    EXPECT_EQ(bound[0], rw.samplerLinearClamp10);
    EXPECT_EQ(bound[1], rw.samplerLinearClamp10);
    for (ID3D10SamplerState *s : bound)
      if (s) s->Release();
  } else {
    EXPECT_NE(rw.rasterizerWireframe11, nullptr);
    EXPECT_NE(rw.rasterizerCullBack11, nullptr);
    EXPECT_NE(rw.samplerLinearClamp11, nullptr);
  }
  // Captures only from here on, so the lines looked for below come from listing the adapters.
  gltest::LogCapture log;
  EXPECT_TRUE(ten ? rw.listAdaptersD3D10() : rw.listAdaptersD3D11());
  const std::string prefix = ten ? "Direct3D 10 - Adapter 0 - " : "Direct3D 11 - Adapter 0 - ";
  EXPECT_TRUE(log.contains(prefix + "Description: "));
  EXPECT_TRUE(log.contains(prefix + "Dedicated video memory: "));
  EXPECT_TRUE(log.contains(prefix + "vendorId: "));
}

// Replaces one entry of a COM object's function table for the life of the
// patch: Wine's devices do not lose themselves on demand, so a failing
// Present is put in by hand.
class VtablePatch {
public:
  // A COM object begins with a pointer to its function table. The constructor copies the table,
  // replaces one entry in the copy and points the object at it; the original table is not written,
  // so other objects that use it keep their behaviour.
  VtablePatch(void *object, int index, void *function) : object_(static_cast<void ***>(object)) {
    original_ = *object_;
    for (int i = 0; i < kEntries; ++i) table_[i] = original_[i];
    table_[index] = function;
    *object_ = table_;
  }
  // The object must not keep pointing at table_, which ends with the patch. The patch therefore
  // has to go out of scope before the object is released.
  ~VtablePatch() { *object_ = original_; }

private:
  static const int kEntries = 120;  // more than either interface has
  // Address of the object's first word, the place where its table pointer is stored.
  void ***object_;
  void **original_;
  void *table_[kEntries];
};

// Takes the place of a method in the table, so it needs the same calling convention and
// parameters, with the object itself as the first one.
HRESULT STDMETHODCALLTYPE LostPresent9(IDirect3DDevice9 *, const RECT *, const RECT *, HWND, const RGNDATA *) {
  return D3DERR_DEVICELOST;
}

HRESULT STDMETHODCALLTYPE RemovedPresent(IDXGISwapChain *, UINT, UINT) {
  return DXGI_ERROR_DEVICE_REMOVED;
}

TEST_P(RenderWindowPerApi, FailedPresentIsReported) {
  const int api = GetParam();
  D3DWindow w(api, 32, 32);
  ASSERT_TRUE(w.ok());
  NYX5_RenderWindow &rw = w.window();
  // Present is entry 17 of IDirect3DDevice9 and entry 8 of IDXGISwapChain.
  if (api == 9) {
    // The patch lasts until the end of this block, so the Present call after it reaches the real
    // function again.
    VtablePatch patch(rw.device9, 17, reinterpret_cast<void *>(&LostPresent9));
    EXPECT_FALSE(rw.presentD3D9());
    EXPECT_EQ(rw.getLastPresentResult(), D3DERR_DEVICELOST);
  } else {
    VtablePatch patch(rw.swapChain, 8, reinterpret_cast<void *>(&RemovedPresent));
    EXPECT_FALSE(rw.presentD3D10());
    EXPECT_EQ(rw.getLastPresentResult(), DXGI_ERROR_DEVICE_REMOVED);
  }
  // A failed Present leaves nothing behind in the render window: with the real function back, the
  // next one succeeds.
  EXPECT_TRUE(api == 9 ? rw.presentD3D9() : rw.presentD3D10());
}

INSTANTIATE_TEST_SUITE_P(Apis, RenderWindowPerApi, ::testing::Values(9, 10, 11),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return std::string(d3dtest::ApiName(info.param));
                         });

class RenderWindowOffscreen : public ::testing::TestWithParam<int> {};

TEST_P(RenderWindowOffscreen, ExistsEvenInATinyWindowWithItsRealMipCount) {
  // A 16 x 16 texture has 5 mip levels; a view asking for 6 would fail.
  const int api = GetParam();
  // The last argument asks for the off-screen target. The levels of a 16 x 16 texture are 16, 8,
  // 4, 2 and 1, which makes five.
  D3DWindow w(api, 16, 16, "Off", true);
  ASSERT_TRUE(w.ok());
  NYX5_RenderWindow &rw = w.window();
  if (api == 10) {
    ASSERT_NE(rw.offscreenColor10, nullptr);
    ASSERT_NE(rw.offscreenRenderTargetView10, nullptr);
    ASSERT_NE(rw.offscreenShaderResourceView10, nullptr);
    ASSERT_NE(rw.offscreenDepth10, nullptr);
    ASSERT_NE(rw.offscreenDepthStencilView10, nullptr);
    D3D10_SHADER_RESOURCE_VIEW_DESC desc;
    rw.offscreenShaderResourceView10->GetDesc(&desc);
    EXPECT_EQ(desc.Texture2D.MipLevels, 5u);
  } else {
    ASSERT_NE(rw.offscreenColor11, nullptr);
    ASSERT_NE(rw.offscreenRenderTargetView11, nullptr);
    ASSERT_NE(rw.offscreenShaderResourceView11, nullptr);
    ASSERT_NE(rw.offscreenDepth11, nullptr);
    ASSERT_NE(rw.offscreenDepthStencilView11, nullptr);
    D3D11_SHADER_RESOURCE_VIEW_DESC desc;
    rw.offscreenShaderResourceView11->GetDesc(&desc);
    EXPECT_EQ(desc.Texture2D.MipLevels, 5u);
  }
  // Multisampled main targets keep a single-sampled off-screen target.
  D3DWindow ms(api, 16, 16, "4X MSAA", true);
  ASSERT_TRUE(ms.ok());
  D3D10_TEXTURE2D_DESC desc10;
  D3D11_TEXTURE2D_DESC desc11;
  if (api == 10) {
    ms.window().offscreenColor10->GetDesc(&desc10);
    // Direct3D allows a multisampled texture only one mip level, so a target with a mip chain has
    // to stay at one sample.
    EXPECT_EQ(desc10.SampleDesc.Count, 1u);
  } else {
    ms.window().offscreenColor11->GetDesc(&desc11);
    EXPECT_EQ(desc11.SampleDesc.Count, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Apis, RenderWindowOffscreen, ::testing::Values(10, 11),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return std::string(d3dtest::ApiName(info.param));
                         });

// ---------------------------------------------------------------- Direct3D 10 and 11 only

class RenderWindowDxgi : public ::testing::TestWithParam<int> {};

// A state description as a flat list of numbers, so Direct3D 10 and 11 states can be compared with
// the same expected values.
typedef std::vector<long long> Fields;

// Comparing the lists as text makes a failure print both in full, which shows the position that
// differs.
std::string Show(const Fields &fields) {
  std::string text;
  for (long long v : fields) text += std::to_string(v) + " ";
  return text;
}

// Blend: enable, source, destination, operation (colour, then alpha), write
// mask of target 0, the blend factor (zero) and the sample mask.
Fields BlendFields(BOOL enable, int src, int dst, int op, int srcAlpha, int dstAlpha, int opAlpha, int mask,
                   const FLOAT factor[4], UINT sampleMask) {
  // The four factors shrink to one flag, so the expected lists hold 1 at this place. The callers
  // start the factor at 1, 1, 1, 1, so the flag is set only if the device really returned zeros.
  const bool factorZero = factor[0] == 0 && factor[1] == 0 && factor[2] == 0 && factor[3] == 0;
  // The sample mask widens from unsigned, so a full mask reads 4294967295 on both sides and not
  // -1.
  return {enable, src, dst, op, srcAlpha, dstAlpha, opAlpha, mask, factorZero, static_cast<long long>(sampleMask)};
}

// A template because the two APIs have separate description types whose fields carry the same
// names.
template <class Desc>
Fields DepthFields(const Desc &d, UINT reference) {
  // With the depth test off, the write mask and the comparison have no effect, so -1 replaces them
  // and the test does not depend on what the device reports there.
  return {d.DepthEnable, d.DepthEnable ? static_cast<long long>(d.DepthWriteMask) : -1,
          d.DepthEnable ? static_cast<long long>(d.DepthFunc) : -1, d.StencilEnable, reference};
}

template <class Desc>
Fields RasterizerFields(const Desc &d) {
  // The order is relied on below, where expected lists are changed by position: 0 is the fill
  // mode, 1 the cull mode and 9 line antialiasing. The two bias floats become flags that are 1
  // when the value is zero.
  return {d.FillMode,          d.CullMode,        d.FrontCounterClockwise, d.DepthBias,
          d.DepthBiasClamp == 0, d.SlopeScaledDepthBias == 0, d.DepthClipEnable, d.ScissorEnable,
          d.MultisampleEnable, d.AntialiasedLineEnable};
}

template <class Desc>
Fields SamplerFields(const Desc &d) {
  // The floats become flags here too: 1 for a zero bias, 1 for a zero minimum level and 1 for an
  // unlimited maximum level.
  return {d.Filter, d.AddressU, d.AddressV, d.AddressW, d.MipLODBias == 0, d.ComparisonFunc, d.MinLOD == 0,
          d.MaxLOD == FLT_MAX};
}

// What a setter bound, read back from the device, against the settings of
// the state tables: the setters return true even when they bind the wrong
// object, so the descriptions are the oracle.
TEST_P(RenderWindowDxgi, BoundStatesReadBackAsDescribed) {
  const int api = GetParam();
  D3DWindow w(api, 32, 32);
  ASSERT_TRUE(w.ok());
  NYX5_RenderWindow &rw = w.window();
  const int kAll = D3D10_COLOR_WRITE_ENABLE_ALL;  // the same value on Direct3D 11
  const int ONE = D3D10_BLEND_ONE, ZERO = D3D10_BLEND_ZERO, ADD = D3D10_BLEND_OP_ADD;
  const FLOAT noFactor[4] = {0, 0, 0, 0};
  // Row i is checked after blendSetters[i], so this order and that of the two setter arrays below
  // must stay the same. Only the colour part differs between the rows that blend; alpha is ONE,
  // ZERO, ADD throughout, which writes the source alpha unchanged.
  const struct {
    const char *setter;
    Fields expected;
  } blends[] = {
      {"blend off", BlendFields(FALSE, ONE, ZERO, ADD, ONE, ZERO, ADD, kAll, noFactor, 0xFFFFFFFFu)},
      {"blend alpha",
       BlendFields(TRUE, D3D10_BLEND_SRC_ALPHA, D3D10_BLEND_INV_SRC_ALPHA, ADD, ONE, ZERO, ADD, kAll, noFactor,
                   0xFFFFFFFFu)},
      {"blend additive", BlendFields(TRUE, ONE, ONE, ADD, ONE, ZERO, ADD, kAll, noFactor, 0xFFFFFFFFu)},
      {"blend inverse source colour",
       BlendFields(TRUE, D3D10_BLEND_INV_SRC_COLOR, ONE, ADD, ONE, ZERO, ADD, kAll, noFactor, 0xFFFFFFFFu)},
  };
  // Depth writes are on and equal depth passes, so a surface drawn again at the same depth still
  // appears.
  const Fields depthOn = {TRUE, D3D10_DEPTH_WRITE_MASK_ALL, D3D10_COMPARISON_LESS_EQUAL, FALSE, 0};
  const Fields depthOff = {FALSE, -1, -1, FALSE, 0};
  // Solid, no culling, counter-clockwise fronts, no depth bias, depth clip
  // on, no scissor; multisampling and line antialiasing on Direct3D 10 only.
  const bool ten = api == 10;
  // The two 1s after the depth bias of 0 say that bias clamp and slope bias are zero. The last two
  // entries are 1 on Direct3D 10 and 0 on Direct3D 11.
  const Fields noCull = {D3D10_FILL_SOLID, D3D10_CULL_NONE, TRUE, 0, 1, 1, TRUE, FALSE, ten, ten};
  const Fields sampler = {D3D10_FILTER_MIN_MAG_MIP_LINEAR, D3D10_TEXTURE_ADDRESS_CLAMP, D3D10_TEXTURE_ADDRESS_CLAMP,
                          D3D10_TEXTURE_ADDRESS_CLAMP, 1, D3D10_COMPARISON_NEVER, 1, 1};

  if (ten) {
    ID3D10Device *device = rw.device10;
    // Asks the device on each call, so the same lambda serves after every setter.
    auto blend = [device] {
      ID3D10BlendState *state = nullptr;
      FLOAT factor[4] = {1, 1, 1, 1};
      UINT mask = 0;
      device->OMGetBlendState(&state, factor, &mask);
      D3D10_BLEND_DESC d = {};
      // With no state object bound, the description stays zeroed. Its source factor is then 0,
      // which is no valid blend factor and matches no row, so the check fails instead of reading
      // through null.
      if (state) {
      state->GetDesc(&d);
      // OMGetBlendState adds a reference for the caller, which is given back once the description
      // has been copied.
      state->Release();
    }
      return BlendFields(d.BlendEnable[0], d.SrcBlend, d.DestBlend, d.BlendOp, d.SrcBlendAlpha, d.DestBlendAlpha,
                         d.BlendOpAlpha, d.RenderTargetWriteMask[0], factor, mask);
    };
    bool (NYX5_RenderWindow::*const blendSetters[])() = {
        &NYX5_RenderWindow::setBlendOffD3D10, &NYX5_RenderWindow::setBlendAlphaD3D10,
        &NYX5_RenderWindow::setBlendAdditiveD3D10, &NYX5_RenderWindow::setBlendInvSrcColorD3D10};
    for (int i = 0; i < 4; ++i) {
      ASSERT_TRUE((rw.*blendSetters[i])());
      EXPECT_EQ(Show(blends[i].expected), Show(blend())) << blends[i].setter;
    }
    auto depth = [device] {
      ID3D10DepthStencilState *state = nullptr;
      // Starts at 7 so that the expected 0 has to come from the device.
      UINT reference = 7;
      device->OMGetDepthStencilState(&state, &reference);
      D3D10_DEPTH_STENCIL_DESC d = {};
      if (state) {
      state->GetDesc(&d);
      state->Release();
    }
      return DepthFields(d, reference);
    };
    ASSERT_TRUE(rw.enableDepthTestD3D10());
    EXPECT_EQ(Show(depthOn), Show(depth())) << "depth test on";
    // Switched off after it was on, so a setter that did nothing would leave the earlier state
    // bound and fail.
    ASSERT_TRUE(rw.disableDepthTestD3D10());
    EXPECT_EQ(Show(depthOff), Show(depth())) << "depth test off";
    ASSERT_TRUE(rw.setRasterizerD3D10());
    ID3D10RasterizerState *rasterizer = nullptr;
    device->RSGetState(&rasterizer);
    ASSERT_NE(nullptr, rasterizer);
    D3D10_RASTERIZER_DESC rd;
    rasterizer->GetDesc(&rd);
    rasterizer->Release();
    EXPECT_EQ(Show(noCull), Show(RasterizerFields(rd))) << "rasterizer";
    // Differs from the bound state in the cull mode alone, so it is a copy with entry 1 changed.
    Fields cullBack = noCull;
    cullBack[1] = D3D10_CULL_BACK;
    rw.rasterizerCullBack10->GetDesc(&rd);
    EXPECT_EQ(Show(cullBack), Show(RasterizerFields(rd))) << "back-face culling (not bound by a setter)";
    ASSERT_TRUE(rw.setSamplersD3D10());
    ID3D10SamplerState *bound[2] = {};
    device->PSGetSamplers(0, 2, bound);
    // Slots 0 and 1 must both be filled; an empty slot ends the test before its description is
    // read.
    for (ID3D10SamplerState *s : bound) {
      ASSERT_NE(nullptr, s);
      D3D10_SAMPLER_DESC sd;
      s->GetDesc(&sd);
      s->Release();
      EXPECT_EQ(Show(sampler), Show(SamplerFields(sd))) << "pixel-shader samplers 0 and 1";
    }
    return;
  }
  // Direct3D 11 sets and reads pipeline state on the context, where Direct3D 10 does it on the
  // device, so the lambdas are written again for this type.
  ID3D11DeviceContext *context = rw.immediateContext11;
  auto blend = [context] {
    ID3D11BlendState *state = nullptr;
    FLOAT factor[4] = {1, 1, 1, 1};
    UINT mask = 0;
    context->OMGetBlendState(&state, factor, &mask);
    D3D11_BLEND_DESC d = {};
    if (state) {
      state->GetDesc(&d);
      state->Release();
    }
    // Direct3D 11 keeps a full blend description per render target, while Direct3D 10 shares the
    // factors and keeps only enable and write mask per target. Target 0 is the one compared.
    const D3D11_RENDER_TARGET_BLEND_DESC &t = d.RenderTarget[0];
    Fields fields = BlendFields(t.BlendEnable, t.SrcBlend, t.DestBlend, t.BlendOp, t.SrcBlendAlpha, t.DestBlendAlpha,
                                t.BlendOpAlpha, t.RenderTargetWriteMask, factor, mask);
    // Two more entries than on Direct3D 10. The expected list gets its own two in the loop below,
    // in the same order, because lists of different length would not match.
    fields.push_back(d.AlphaToCoverageEnable);
    fields.push_back(d.IndependentBlendEnable);
    return fields;
  };
  bool (NYX5_RenderWindow::*const blendSetters[])() = {
      &NYX5_RenderWindow::setBlendOffD3D11, &NYX5_RenderWindow::setBlendAlphaD3D11,
      &NYX5_RenderWindow::setBlendAdditiveD3D11, &NYX5_RenderWindow::setBlendInvSrcColorD3D11};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE((rw.*blendSetters[i])());
    Fields expected = blends[i].expected;
    expected.push_back(FALSE);  // no alpha to coverage
    expected.push_back(FALSE);  // no independent blending
    EXPECT_EQ(Show(expected), Show(blend())) << blends[i].setter;
  }
  auto depth = [context] {
    ID3D11DepthStencilState *state = nullptr;
    UINT reference = 7;
    context->OMGetDepthStencilState(&state, &reference);
    D3D11_DEPTH_STENCIL_DESC d = {};
    if (state) {
      state->GetDesc(&d);
      state->Release();
    }
    return DepthFields(d, reference);
  };
  ASSERT_TRUE(rw.enableDepthTestD3D11());
  EXPECT_EQ(Show(depthOn), Show(depth())) << "depth test on";
  ASSERT_TRUE(rw.disableDepthTestD3D11());
  EXPECT_EQ(Show(depthOff), Show(depth())) << "depth test off";
  ASSERT_TRUE(rw.setRasterizerD3D11());
  ID3D11RasterizerState *rasterizer = nullptr;
  context->RSGetState(&rasterizer);
  ASSERT_NE(nullptr, rasterizer);
  D3D11_RASTERIZER_DESC rd;
  rasterizer->GetDesc(&rd);
  // The description is a copy, so the state can be released before the comparison.
  rasterizer->Release();
  EXPECT_EQ(Show(noCull), Show(RasterizerFields(rd))) << "rasterizer";
  // The states no setter binds, from their fields.
  Fields cullBack = noCull;
  cullBack[1] = D3D11_CULL_BACK;
  rw.rasterizerCullBack11->GetDesc(&rd);
  EXPECT_EQ(Show(cullBack), Show(RasterizerFields(rd))) << "back-face culling";
  Fields wireframe = noCull;
  // Wireframe is the bound state with two changes, the fill mode here and the antialiased lines
  // below.
  wireframe[0] = D3D11_FILL_WIREFRAME;
  wireframe[9] = TRUE;  // antialiased lines
  rw.rasterizerWireframe11->GetDesc(&rd);
  EXPECT_EQ(Show(wireframe), Show(RasterizerFields(rd))) << "wireframe";
  D3D11_SAMPLER_DESC sd;
  rw.samplerLinearClamp11->GetDesc(&sd);
  EXPECT_EQ(Show(sampler), Show(SamplerFields(sd))) << "linear clamp sampler";
}

// A window class without CS_OWNDC: its device contexts come from the
// system's cache, and giving one back twice fails, so a test can tell
// whether the render window gave its own back.
HWND CreateCacheDcWindow(int width, int height) {
  static const wchar_t kClass[] = L"NYX5_GfxCacheDcWindow";
  // A class stays registered for the life of the process and a second registration under the same
  // name fails, so it is done once and remembered. A failed attempt leaves the flag false and is
  // tried again next time.
  static bool registered = false;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registered) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = gltest::TestWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClass;
    registered = RegisterClassW(&windowClass) != 0;
  }
  // A popup without a border, so its client area has exactly the requested size.
  return CreateWindowExW(0, kClass, L"nyx5gfx test", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                         nullptr, instance, nullptr);
}

// A window made through createD3D10/11 itself (not create) gives its device
// context back when that back end is released, and a second creation on the
// same object holds one context, not two.
TEST_P(RenderWindowDxgi, DirectCreateGivesTheDeviceContextBack) {
  const int api = GetParam();
  HWND hwnd = CreateCacheDcWindow(32, 32);
  ASSERT_NE(nullptr, hwnd);
  NYX5_RenderWindow rw;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(api == 10 ? rw.createD3D10(hwnd, 32, 32, "Off", false, false)
                          : rw.createD3D11(hwnd, 32, 32, "Off", false, false));
    // Copied now because the release clears rw.dc, and the handle is needed for the check after
    // it.
    const HDC held = rw.dc;
    ASSERT_NE(nullptr, held);
    EXPECT_EQ(hwnd, rw.window);
    if (api == 10) {
      rw.destroyD3D10();
    } else {
      rw.destroyD3D11();
    }
    EXPECT_EQ(nullptr, rw.dc);
    // ReleaseDC returns 0 for a context that was already given back. Had the render window kept
    // it, this call would release it and return 1.
    EXPECT_EQ(0, ReleaseDC(hwnd, held)) << "the render window still held its device context";
  }
  DestroyWindow(hwnd);
}

// Every creation step after the device: a refusal ends the creation with
// false and the step's line, nothing made is left (not even the device
// context), and a new creation on the same object works.
TEST_P(RenderWindowDxgi, RefusedCreationStepIsReportedAndReleasesAll) {
  const int api = GetParam();
  const bool ten = api == 10;
  const std::string prefix = ten ? "Direct3D 10 - " : "Direct3D 11 - ";
  const struct {
    // The slots are function table positions of the creation method in each API, and failAt says
    // which call of that method is refused. Depth states are made in the order on, off, so failAt
    // 2 hits depthOff; for blend states 2 is alpha and 4 the inverse source colour. A slot of -1
    // marks a step that is not tested on that API.
    int slot10, slot11, failAt;
    const char *line;
  } rows[] = {
      {d3dtest::kCreateTexture2D10, d3dtest::kCreateTexture2D11, 1, "CreateTexture2D() failed (depth buffer)."},
      {d3dtest::kCreateDepthStencilView10, d3dtest::kCreateDepthStencilView11, 1,
       "CreateDepthStencilView() failed (depthStencilView)."},
      {d3dtest::kCreateDepthStencilState10, d3dtest::kCreateDepthStencilState11, 1,
       "CreateDepthStencilState() failed (depthOn)."},
      {d3dtest::kCreateDepthStencilState10, d3dtest::kCreateDepthStencilState11, 2,
       "CreateDepthStencilState() failed (depthOff)."},
      {d3dtest::kCreateBlendState10, d3dtest::kCreateBlendState11, 2, "CreateBlendState() failed (blendAlpha)."},
      {d3dtest::kCreateBlendState10, d3dtest::kCreateBlendState11, 4,
       "CreateBlendState() failed (blendInvSrcColor)."},
      {d3dtest::kCreateRasterizerState10, d3dtest::kCreateRasterizerState11, 1,
       "CreateRasterizerState() failed (rasterizerNoCull)."},
      {d3dtest::kCreateRasterizerState10, d3dtest::kCreateRasterizerState11, 2,
       "CreateRasterizerState() failed (rasterizerCullBack)."},
      {-1, d3dtest::kCreateRasterizerState11, 3, "CreateRasterizerState() failed (rasterizerWireframe)."},
      {d3dtest::kCreateSamplerState10, d3dtest::kCreateSamplerState11, 1,
       "CreateSamplerState() failed (samplerLinearClamp)."},
  };
  HWND hwnd = CreateCacheDcWindow(32, 32);
  ASSERT_NE(nullptr, hwnd);
  // One object serves all rows, so each creation also runs on what the refused one before it left
  // behind.
  NYX5_RenderWindow rw;
  for (const auto &row : rows) {
    const int slot = ten ? row.slot10 : row.slot11;
    if (slot < 0) continue;
    SCOPED_TRACE(row.line);
    gltest::LogCapture log;
    {
      // Limited to this block, so the refusal no longer applies when the final creation runs.
      d3dtest::DeviceFault fault(api, slot, row.failAt, &rw);
      EXPECT_FALSE(rw.create(0, &hwnd, 32, 32, api, "Off", false, false, true));
      // Equal counts mean the refused call was the last of its kind: with failAt 2, a third
      // attempt would give 3.
      EXPECT_EQ(row.failAt, fault.calls()) << "creation went on after the refusal";
      // The handle comes from the fault object because rw.dc is already null here. A result of 0
      // means the render window gave it back.
      EXPECT_EQ(0, ReleaseDC(hwnd, fault.deviceContext())) << "the device context was kept";
    }
    EXPECT_TRUE(log.contains(prefix + row.line)) << log.text();
    EXPECT_FALSE(rw.isCreated());
    EXPECT_EQ(nullptr, rw.dc);
    EXPECT_EQ(nullptr, rw.swapChain);
    EXPECT_EQ(nullptr, rw.device10);
    EXPECT_EQ(nullptr, rw.factory10);
    EXPECT_EQ(nullptr, rw.device11);
    EXPECT_EQ(nullptr, rw.immediateContext11);
    EXPECT_EQ(nullptr, rw.factory11);
    // The two branches have unrelated pointer types; casting one to void * gives the conditional a
    // common type.
    EXPECT_EQ(nullptr, ten ? static_cast<void *>(rw.depthStencilView10) : rw.depthStencilView11);
    EXPECT_EQ(nullptr, ten ? static_cast<void *>(rw.blendOff10) : rw.blendOff11);
    // The off-screen colour target is checked as well, so nothing from that part of the creation
    // may be left either.
    EXPECT_EQ(nullptr, ten ? static_cast<void *>(rw.offscreenColor10) : rw.offscreenColor11);
  }
  // The same object, unhindered: created and drawing.
  ASSERT_TRUE(rw.create(0, &hwnd, 32, 32, api, "Off", false, false, true));
  EXPECT_TRUE(rw.presentD3D10());
  rw.destroy();
  DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(Apis, RenderWindowDxgi, ::testing::Values(10, 11),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return std::string(d3dtest::ApiName(info.param));
                         });

}  // namespace
