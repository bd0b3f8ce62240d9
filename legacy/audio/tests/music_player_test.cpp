// The music player through the recording OpenAL32.dll that sits beside this
// test program: device set-up and its failures, streaming and looping of
// mono and stereo files, recovery after the buffers ran dry, release.

#include "music_player.h"
#include "ogg_fixture.h"
#include "recording_openal.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;
void CollectLog(const char *line) { g_lines.push_back(line); }
bool Logged(const std::string &line) {
  for (const std::string &l : g_lines)
    if (l == line)
      return true;
  return false;
}

struct MusicTest : ::testing::Test {
  void SetUp() override {
    RecordingAl_Reset();
    g_lines.clear();
    SetAudioLog(CollectLog);
  }
  void TearDown() override {
    ShutdownOpenAL();
    SetAudioLog(nullptr);
  }
};

TEST_F(MusicTest, InitOpenALStepsAndTheirLogLines) {
  struct Case {
    int failAt;
    bool ok;
    const char *lastLine;
  } cases[] = {
      {1, false, "Init OpenAL error - Unable to list all audio devices."},
      {2, false, "Init OpenAL error - Unable to retrieve the name of the default audio device."},
      {3, false, "Init OpenAL error."},
      {4, false, "Init OpenAL error (unable to create a ctx)."},
      {5, false, "Init OpenAL error (unable to set active ctx)."},
      {0, true, "Init OpenAL - Default audio device: Recording Device."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lastLine);
    RecordingAl_Reset();
    RecordingAl_FailAt(c.failAt);
    g_lines.clear();
    EXPECT_EQ(InitOpenAL(), c.ok);
    ASSERT_FALSE(g_lines.empty());
    EXPECT_EQ(g_lines.back(), c.lastLine);
    if (c.failAt != 1) {
      EXPECT_EQ(g_lines.front(), "Init OpenAL - Available audio devices: Recording Device.");
    }
    if (!c.ok) {
      EXPECT_EQ(RecordingAl_LiveObjects(), 0) << "a failed set-up leaves nothing open";
    }
  }
  EXPECT_TRUE(InitOpenAL()) << "a second call keeps the open device";
  ShutdownOpenAL();
  EXPECT_EQ(RecordingAl_LiveObjects(), 0);
}

struct Upload {
  int format, size, frequency;
  std::string data;
};

std::vector<Upload> Uploads() {
  std::vector<Upload> all;
  for (int i = 0; i < RecordingAl_UploadCount(); ++i) {
    Upload u;
    const unsigned char *data = RecordingAl_Upload(i, &u.format, &u.size, &u.frequency);
    u.data.assign(reinterpret_cast<const char *>(data), static_cast<std::size_t>(u.size));
    all.push_back(u);
  }
  return all;
}

struct ToneFile {
  const char *name;
  int channels, rate;
  double seconds;
  double hz[2];
  int alFormat;
};

void PrintTo(const ToneFile &t, std::ostream *out) { *out << t.name; }

class StreamTest : public MusicTest, public ::testing::WithParamInterface<ToneFile> {};

TEST_P(StreamTest, StreamsLoopsAndRecoversAfterRunningDry) {
  const ToneFile &t = GetParam();
  const std::string path = std::string(t.name) + ".ogg";
  ASSERT_TRUE(WriteToneOgg(path, t.channels, t.rate, t.seconds, t.hz));
  const int passBytes = static_cast<int>(t.seconds * t.rate) * t.channels * 2;

  ASSERT_TRUE(InitOpenAL());
  {
    OggStreamPlayer player;
    ASSERT_TRUE(player.open(path.c_str()));
    player.setVolume(255);
    EXPECT_FLOAT_EQ(RecordingAl_LastGain(), 1.0f);
    EXPECT_FALSE(player.isPlaying());

    // The demo's frame: update, then play when not playing.
    auto frame = [&] {
      const bool updated = player.update();
      if (updated && !player.isPlaying()) {
        EXPECT_TRUE(player.play());
      }
      return updated;
    };
    ASSERT_TRUE(frame());
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(RecordingAl_UploadCount(), 2);
    EXPECT_TRUE(player.play()) << "already playing";
    EXPECT_EQ(RecordingAl_UploadCount(), 2) << "play while playing changes nothing";

    // Playback goes on buffer by buffer for a few passes of the file...
    for (int i = 0; i < 6; ++i) {
      RecordingAl_Consume(1);
      EXPECT_TRUE(frame());
      EXPECT_TRUE(player.isPlaying());
    }
    // ...then stalls (the render thread was busy) until both buffers ran dry.
    RecordingAl_Consume(2);
    EXPECT_FALSE(player.isPlaying());
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(frame());
      EXPECT_TRUE(player.isPlaying()) << "the music starts again";
      RecordingAl_Consume(2);
    }
    EXPECT_TRUE(frame());
    // And once more without the update first.
    RecordingAl_Consume(2);
    EXPECT_TRUE(player.play());
    EXPECT_TRUE(player.isPlaying());

    EXPECT_EQ(RecordingAl_Errors(), 0) << "no buffer overwritten or queued twice";
    EXPECT_EQ(RecordingAl_MaxQueued(), 2);
  }
  // The player's destructor released its source and buffers.
  ShutdownOpenAL();
  EXPECT_EQ(RecordingAl_LiveObjects(), 0);

  // What was uploaded, in order, is the file's PCM over and over.
  const std::vector<Upload> uploads = Uploads();
  ASSERT_GE(uploads.size(), 10u);
  std::string stream;
  for (const Upload &u : uploads) {
    EXPECT_EQ(u.format, t.alFormat);
    EXPECT_EQ(u.frequency, t.rate);
    EXPECT_LE(u.size, OggStreamPlayer::kStreamBufferBytes);
    EXPECT_EQ(u.size % (2 * t.channels), 0);
    stream += u.data;
  }
  // Each pass ends on an upload of its own (a buffer is never part end and
  // part start), so the stream is whole passes plus the start of one.
  const std::string pass = stream.substr(0, static_cast<std::size_t>(passBytes));
  ASSERT_EQ(pass.size(), static_cast<std::size_t>(passBytes));
  int passes = 0;
  for (std::size_t at = 0; at < stream.size(); at += pass.size(), ++passes)
    EXPECT_EQ(stream.compare(at, std::min(pass.size(), stream.size() - at), pass, 0,
                             std::min(pass.size(), stream.size() - at)),
              0)
        << "pass " << passes;
  EXPECT_GE(passes, 2) << "the file started again";
  for (int c = 0; c < t.channels; ++c) {
    const double hz = UpwardCrossingsPerSecond(reinterpret_cast<const unsigned char *>(pass.data()),
                                               static_cast<int>(pass.size()), t.channels, c, t.rate);
    EXPECT_NEAR(hz, t.hz[c], t.hz[c] * 0.03) << "channel " << c;
  }
  DeleteFileA(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    ToneFiles, StreamTest,
    ::testing::Values(
        // Shorter than one buffer: each fill holds the whole file.
        ToneFile{"mono_short", 1, 22050, 1.0, {440.0, 0.0}, AL_FORMAT_MONO16},
        // Longer than one buffer: a pass takes two fills (256 KiB and the rest).
        ToneFile{"stereo_long", 2, 44100, 2.0, {440.0, 660.0}, AL_FORMAT_STEREO16}),
    [](const ::testing::TestParamInfo<ToneFile> &info) { return std::string(info.param.name); });

TEST_F(MusicTest, FilesThatCannotBeOpened) {
  ASSERT_TRUE(InitOpenAL());
  {
    std::FILE *text = std::fopen("not_ogg.ogg", "wb");
    ASSERT_NE(text, nullptr);
    std::fputs("this is not an Ogg Vorbis stream, only some text that is long enough to be read\n", text);
    std::fclose(text);
  }
  OggStreamPlayer player;
  EXPECT_FALSE(player.open(nullptr));
  EXPECT_FALSE(player.open("no_such_file.ogg"));
  EXPECT_TRUE(Logged("ERROR: unable to open the vorbis file (no_such_file.ogg)."));
  EXPECT_FALSE(player.open("not_ogg.ogg"));
  EXPECT_TRUE(Logged("ERROR: unable to open the vorbis file (not_ogg.ogg)."));
  EXPECT_NE(DeleteFileA("not_ogg.ogg"), 0) << "the rejected file was closed";
  EXPECT_FALSE(player.play());
  EXPECT_TRUE(player.update());
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(RecordingAl_UploadCount(), 0);
}

TEST_F(MusicTest, CloseReleasesEverythingAndClosesTheFileOnce) {
  const double hz[2] = {440.0, 440.0};
  ASSERT_TRUE(WriteToneOgg("close.ogg", 2, 22050, 0.5, hz));
  ASSERT_TRUE(InitOpenAL());
  OggStreamPlayer player;
  ASSERT_TRUE(player.open("close.ogg"));
  ASSERT_TRUE(player.play());
  player.close();
  player.close();  // a second close does nothing
  EXPECT_FALSE(player.isPlaying());
  EXPECT_NE(DeleteFileA("close.ogg"), 0) << "the file is closed";
  EXPECT_EQ(RecordingAl_Errors(), 0);
  ShutdownOpenAL();
  EXPECT_EQ(RecordingAl_LiveObjects(), 0);
}

}  // namespace
