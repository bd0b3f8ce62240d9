// Who frees a demo's objects after an init that stopped part way: init
// leaves what it made in place, the caller's terminate frees each object
// once (a second terminate and the delete free nothing more).
#include <gtest/gtest.h>

#include "app_state.h"
#include "bare_demo.h"
#include "run_options.h"

namespace {

// Stands for an API object a subclass owns; counts its frees.
struct CountedObject {
  static int freed;
  ~CountedObject() { ++freed; }
};
int CountedObject::freed = 0;

// A demo whose init stops at a chosen step: 0 before the base part,
// 1 after it, 2 after its own object, 3 not at all.
class PartialDemo : public BareDemo {
public:
  explicit PartialDemo(int stopAt) : stopAt(stopAt) {}
  bool init(HWND window, int width, int height) override {
    if (stopAt == 0 || !cNyx5Demo::init(window, width, height) || stopAt == 1) return false;
    own = new CountedObject();
    return stopAt > 2;
  }
  void terminate() override {
    DeleteOwned(own);
    cNyx5Demo::terminate();
  }

  bool ownsNothing() const {
    const void *slots[] = {renderWindow,      furryMesh,        furryMesh2,         quadMesh,
                           quadMesh2,         backgroundTexture, furColorTexture,   vendorLogoTexture,
                           productLogoTexture, openGLLogoTexture, direct3DLogoTexture, gpuLogoTexture,
                           fonts[0],          fonts[1],         furShellProgram,    renderTarget,
                           graphPolyline,     own};
    for (const void *slot : slots)
      if (slot) return false;
    return true;
  }

  int stopAt;
  CountedObject *own = nullptr;
};

TEST(DemoOwnership, TerminateAfterAnyPartialInitFreesEachObjectOnce) {
  const struct {
    int stopAt;
    bool initResult;
    bool baseObjectsMade;
    int ownFreed;
  } rows[] = {
      {0, false, false, 0},  // nothing made
      {1, false, true, 0},   // the base part only
      {2, false, true, 1},   // the base part and the subclass's object
      {3, true, true, 1},    // a whole init
  };
  ResetSettingsToDefaults(g_options);
  g_runOptions = g_options;
  g_runParams = RunParameters{};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.stopAt);
    CountedObject::freed = 0;
    PartialDemo *demo = new PartialDemo(row.stopAt);
    EXPECT_EQ(row.initResult, demo->init(nullptr, 64, 64));
    EXPECT_EQ(row.baseObjectsMade, demo->renderWindow != nullptr && demo->backgroundTexture != nullptr)
        << "init leaves what it made to the caller's terminate";
    EXPECT_EQ(0, CountedObject::freed);
    demo->terminate();
    EXPECT_TRUE(demo->ownsNothing());
    EXPECT_EQ(row.ownFreed, CountedObject::freed);
    demo->terminate();
    delete demo;
    EXPECT_EQ(row.ownFreed, CountedObject::freed) << "a second terminate and the delete free nothing";
  }
}

}  // namespace
