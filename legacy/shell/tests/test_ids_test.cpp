// The shell's classification of GUI-less test ids against the demo table
// that the burn-in starts from: an id the shell starts as a burn-in but the
// table lacks would end the run as a failed init; an id only the table has
// could never be started.
#include <gtest/gtest.h>

#include "demo_table.h"
#include "program_lifetime.h"
#include "run_options.h"

namespace {

TEST(TestIds, TheShellsBurnInIdsAreTheDemoTablesIds) {
  int burnIns = 0;
  for (int id = -10; id <= 3000; ++id) {
    if (id == 0) continue;  // the launcher's run, not a GUI-less id
    const bool shellBurnIn = ClassifyTestId(id) == TestIdKind::kBurnIn;
    burnIns += shellBurnIn;
    for (int api : {kApiOpenGL2, kApiDirect3D11}) {
      const bool demo = SelectDemo(id, api).demoClass != DemoClass::None;
      EXPECT_EQ(shellBurnIn, demo) << "id " << id << ", api " << api;
      if (demo) {
        EXPECT_NE(TestIdKind::kTest3D, ClassifyTestId(id)) << "id " << id;
      }
    }
  }
  EXPECT_GT(burnIns, 0);
}

}  // namespace
