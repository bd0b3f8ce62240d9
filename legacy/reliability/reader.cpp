// reliability_reader.exe KIND FILE
//
// Feeds one file to a reader of the legacy program the way the program
// does, for the damaged-input checks of tools/reliability.sh, where the
// program itself would need a person at its dialogs:
//
//   reply FILE   the file is the whole reply of a score server on
//                127.0.0.1 to one online submission (plain http)
//   music FILE   the file is the Zelbench music: the player opens it and
//                streams it through the OpenAL32.dll beside this program
//                (the tests' recording one) for a few buffers
//
// Prints one line of what the reader made of the file and exits 0; any
// crash or hang is the reader's fault and is seen by the caller.
#include "loopback_server.h"
#include "music_player.h"
#include "score_submission.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void PrintLine(const char *line) { std::printf("log: %s\n", line); }

int Reply(const char *path) {
  LoopbackServer server(LoopbackServer::Mode::kReply, ReadAll(path));
  ScoreServer where;
  where.scheme = kScoreServerHttp;
  where.host = "127.0.0.1";
  where.port = server.port();
  SubmitTimeouts timeouts;
  timeouts.receiveMs = 3000;
  SubmissionInputs inputs;
  inputs.api3d = 4;
  inputs.score = 1234;
  inputs.zelbenchPreset = 4;
  inputs.nickname = "reliability";
  char id[128] = "";
  const bool ok = SendScoreSubmission(inputs, where, timeouts, PrintLine, id, sizeof id - 1);
  std::printf("reply: %s id=[%s]\n", ok ? "accepted" : "refused", id);
  return 0;
}

int Music(const char *path) {
  SetAudioLog(PrintLine);
  if (!InitOpenAL()) {
    std::printf("music: no OpenAL\n");
    return 0;
  }
  // The recording OpenAL32.dll plays nothing by itself: buffers are marked
  // as played here, so that update() refills them as in a run.
  using Consume = void (*)(int);
  const Consume consume =
      reinterpret_cast<Consume>(reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("OpenAL32.dll"), "RecordingAl_Consume")));
  int filled = 0;
  {
    OggStreamPlayer player;
    const bool opened = player.open(path);
    if (opened) {
      player.setVolume(255);
      // As the Zelbench frames do: update, and play when the source stands.
      for (int frame = 0; frame < 24; ++frame) {
        if (player.update() && !player.isPlaying() && player.play())
          ++filled;
        if (consume != nullptr)
          consume(1);
      }
    }
    std::printf("music: %s, %d start(s)\n", opened ? "opened" : "refused", filled);
  }
  ShutdownOpenAL();
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "reply") == 0)
    return Reply(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "music") == 0)
    return Music(argv[2]);
  std::fprintf(stderr, "usage: reliability_reader.exe reply|music FILE\n");
  return 2;
}
