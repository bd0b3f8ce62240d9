// The music player where no OpenAL32.dll can be found (this test program's
// folder has none, nor has Wine): the program carries on silently.

#include "music_player.h"
#include "ogg_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;
void CollectLog(const char *line) { g_lines.push_back(line); }

TEST(WithoutOpenAL, InitFailsWithItsLogLineAndAPlayerStaysSilent) {
  ASSERT_EQ(GetModuleHandleA("OpenAL32.dll"), nullptr);
  SetAudioLog(CollectLog);
  EXPECT_FALSE(InitOpenAL());
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], "Init OpenAL error - OpenAL32.dll could not be loaded: no music.");
  EXPECT_FALSE(InitOpenAL()) << "still missing on a second try";
  ShutdownOpenAL();  // nothing to shut down

  const double hz[1] = {440.0};
  ASSERT_TRUE(WriteToneOgg("silent.ogg", 1, 22050, 0.5, hz));
  OggStreamPlayer player;
  EXPECT_FALSE(player.open("silent.ogg"));
  player.setVolume(255);
  EXPECT_FALSE(player.play());
  EXPECT_TRUE(player.update());
  EXPECT_FALSE(player.isPlaying());
  player.close();
  EXPECT_NE(DeleteFileA("silent.ogg"), 0) << "nothing holds the file";
  SetAudioLog(nullptr);
}

}  // namespace
