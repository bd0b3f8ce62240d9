// The end-to-end tests' process runner, on a small child program of its own
// (tests/child_process_role.cpp).
#include "test_support/run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Quoted(const std::string &path) { return "\"" + path + "\""; }

// The child program of these tests in one of its roles.
std::string Child(const char *role) { return Quoted(test_support::BesideTests("child_process_role.exe")) + " " + role; }

TEST(ChildProcess, PassesItsEnvironmentToTheProgramAndLeavesTheTestsAsItWas) {
  SetEnvironmentVariableA("VEXA_TEST_EXIT", "5");
  test_support::ChildProcess program;
  ASSERT_TRUE(program.start(Child("exit"), "", {{"VEXA_TEST_EXIT", "42"}}));
  char value[16] = "";
  EXPECT_EQ(GetEnvironmentVariableA("VEXA_TEST_EXIT", value, sizeof value), 1u);
  EXPECT_STREQ(value, "5");
  EXPECT_EQ(program.wait("the child's end", [] { return 0; }), 42);
  EXPECT_TRUE(program.ended());
  EXPECT_EQ(program.exitCode(), 42u);

  // A null value removes a variable for the program only.
  ASSERT_TRUE(program.start(Child("exit"), "", {{"VEXA_TEST_EXIT", nullptr}}));
  EXPECT_EQ(program.wait("the child's end", [] { return 0; }), 1);
  EXPECT_EQ(GetEnvironmentVariableA("VEXA_TEST_EXIT", value, sizeof value), 1u);
  SetEnvironmentVariableA("VEXA_TEST_EXIT", nullptr);
}

TEST(ChildProcess, AProgramThatStopsMakingProgressIsEndedAndItsWaitFails) {
  test_support::ChildProcess program;
  ASSERT_TRUE(program.start(Child("hang")));
  HANDLE watch = OpenProcess(SYNCHRONIZE, FALSE, program.id());
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(program.endsWithin(0));
  EXPECT_EQ(program.wait("the hanging child's end", [] { return 7; }, 50, 300), -1);
  EXPECT_FALSE(program.started());
  // The runner has ended it: nothing of the test stays behind in the Wine
  // session.
  EXPECT_EQ(WaitForSingleObject(watch, 0), WAIT_OBJECT_0);
  CloseHandle(watch);
}

TEST(ChildProcess, ProgramsThatCannotStartOrWereNeverStarted) {
  test_support::ChildProcess program;
  EXPECT_EQ(program.wait("nothing", [] { return 0; }), -2);
  EXPECT_EQ(program.window("#32770"), nullptr);
  EXPECT_FALSE(program.start(Quoted(test_support::BesideTests("no_such_program.exe"))));
  EXPECT_FALSE(program.started());
  EXPECT_EQ(test_support::RunProgram(Quoted(test_support::BesideTests("no_such_program.exe")), "", "no.log"), -2);
}

}  // namespace
