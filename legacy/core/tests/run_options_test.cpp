/*
 * Tests the startup options from their defaults through the settings file and the command line to
 * the values copied for a run. Most tests start from Defaults(), apply one input and check the
 * fields, so a field still at its default shows that the input was ignored. File tests work in the
 * current directory, or pass text straight to ReadStartupOptionsText. Comparing two
 * FormatStartupOptions results is the short way to compare two sets of options, but it covers only
 * the settings that are written to the file.
 */
#include "run_options.h"

#include "app_log.h"
#include "test_support/progress_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

// Reads without line-end translation, so comparisons see the bytes on disk. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadBytes(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so a test can write the same file again and again without remains of a longer
// earlier text.
void WriteBytes(const char *path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

StartupOptions Defaults() {
  // The result depends on the second argument of the reset: 1 gives rendering_cpu_affinity 1,
  // while 8 gives 2. A fixed 1 makes the defaults the same on every machine.
  StartupOptions o;
  ResetSettingsToDefaults(o, 1);
  return o;
}

// A settings file whose one element carries the given attributes.
std::string SettingsFile(const std::string &attributes) {
  // The attributes are pasted in as they stand. A caller that needs markup characters in a value
  // has to escape them itself.
  return "<?xml version=\"1.0\"?>\n<emberon>\n\t<settings " + attributes + " />\n</emberon>\n";
}

TEST(StartupOptionsDefaults, MatchTheDocumentedValues) {
  StartupOptions o = Defaults();
  EXPECT_EQ(o.width, 1280);
  EXPECT_EQ(o.height, 720);
  EXPECT_STREQ(o.aa_mode, "Off");
  EXPECT_EQ(o.run_mode, kRunModeBenchmark);
  EXPECT_EQ(o.max_time, 60000);
  EXPECT_EQ(o.dmsize, 4096);
  EXPECT_EQ(o.fullscreen_frequency_hz, -1);
  EXPECT_EQ(o.rendering_cpu_affinity, 1);

  StartupOptions multi;
  multi.api3d = 9;  // no default of its own: a reset keeps it
  multi.width = 17;
  ResetSettingsToDefaults(multi, 8);
  EXPECT_EQ(multi.rendering_cpu_affinity, 2);
  EXPECT_EQ(multi.app_cpu_affinity, 1);
  EXPECT_EQ(multi.api3d, 9);
  EXPECT_EQ(multi.width, 1280);
}

// WriteStartupOptions opens its file in text mode, so on Windows the line ends are CR LF and the
// golden file must hold the same bytes. A checkout that converts its line ends breaks this test,
// and so does a change to the order of attributes, a default or the white space.
TEST(SettingsFile, DefaultsAreWrittenByteExact) {
  const char *path = "written_defaults.xml";
  ASSERT_TRUE(WriteStartupOptions(path, Defaults()));
  const std::string golden = ReadBytes("testdata/startup_options_defaults.xml");
  // ReadBytes returns an empty string for a missing file, so this tells a wrong working directory
  // from a real difference in the text.
  ASSERT_FALSE(golden.empty()) << "golden file missing";
  EXPECT_EQ(ReadBytes(path), golden);
  std::remove(path);
}

TEST(SettingsFile, WriteFailsWithoutAPath) {
  EXPECT_FALSE(WriteStartupOptions(nullptr, Defaults()));
  // The folder does not exist and the writer does not create it, so fopen fails and the result is
  // false.
  EXPECT_FALSE(WriteStartupOptions("no_such_folder/x/startup_options.xml", Defaults()));
}

TEST(SettingsFile, RoundTripKeepsEveryWrittenValueIncludingMarkupCharacters) {
  StartupOptions o = Defaults();
  o.api3d = 11;
  o.display_gui = 0;
  o.display_menu_bar = 0;
  o.display_score = 0;
  o.display_version = 1;
  o.width = 320;
  o.height = 200;
  o.custom_viewport_size = 1;
  std::strcpy(o.aa_mode, "4X MSAA");
  o.fullscreen = 1;
  o.run_mode = kRunModeStability;
  o.time_based_benchmark = 0;
  o.max_time = 1234;
  o.max_frames = 500;
  o.xtreme_burn_in_file = 1;
  o.log_temperature = 1;
  o.log_score = 1;
  o.enable_unlock_power_draw = 0;
  o.furry_object = kFurryHd6970;
  o.render_post_fx = 1;
  o.render_temp_graphs = 1;
  o.render_vexa_logo = 0;
  o.render_e_logo = 0;
  o.render_gpu_monitor = 1;
  o.render_general_indicators = 0;
  o.enable_vt_osd_fix = 0;
  o.tone_down_delay_ms = 15;
  o.fullscreen_frequency_hz = 60;
  o.enable_zelbench_music = 0;
  o.enable_gpu_physx = 1;
  // The value holds '&', '"', '<' and '>', which would break the element or the attribute if they
  // were written unescaped.
  std::strcpy(o.fur_custom_diffuse_map, "C:\\Fur & \"Co\"\\<map>.jpg");
  // Here the value has a two-byte UTF-8 character and an apostrophe, which must also come back
  // unchanged.
  std::strcpy(o.fur_custom_bkg_map, "D:\\caf\xC3\xA9\\bkg's.jpg");
  o.submit_score_user_email = "\"joe\" & <ann>@example.org";

  const char *path = "round_trip.xml";
  ASSERT_TRUE(WriteStartupOptions(path, o));
  const std::string text = ReadBytes(path);
  // Looks at the escaped form in the file itself. The comparison after reading back could not show
  // it, since a writer and a reader with matching mistakes would still agree.
  EXPECT_NE(text.find("submit_score_user_email=\"&quot;joe&quot; &amp; &lt;ann&gt;@example.org\""),
            std::string::npos)
      << text;

  // Reading changes only what the file names, so a setting that the reader misses stays at its
  // default here and the comparison fails if the written value was different.
  StartupOptions back = Defaults();
  ASSERT_NE(ReadStartupOptions(path, back), 0);
  EXPECT_EQ(FormatStartupOptions(back), FormatStartupOptions(o));
  EXPECT_STREQ(back.fur_custom_diffuse_map, o.fur_custom_diffuse_map);
  EXPECT_STREQ(back.fur_custom_bkg_map, o.fur_custom_bkg_map);
  EXPECT_EQ(back.submit_score_user_email, o.submit_score_user_email);
  std::remove(path);
}

TEST(SettingsFile, MissingFileChangesNothing) {
  StartupOptions o = Defaults();
  // 99 is not the default, so the last check would also catch a failed read that resets the
  // options.
  o.width = 99;
  EXPECT_EQ(ReadStartupOptions("does_not_exist.xml", o), 0);
  EXPECT_EQ(ReadStartupOptions(nullptr, o), 0);
  EXPECT_EQ(o.width, 99);
}

struct ReadCase {
  const char *attributes;
  const char *note;
  // A plain function pointer, so the lambdas in the table cannot capture anything; each sees only
  // the options passed to it.
  void (*check)(const StartupOptions &);
};

TEST(SettingsFile, AttributesAreReadAsTheTableSays) {
  // The rows follow the different readers. time_based_benchmark="2" goes through ReadFlagIfOne and
  // ends as 0, while log_score="256" goes through ReadFlag and ends as 1. display_gui="abc" is
  // present but has no digits, so 0 is stored; width="0" fails its check, so 1280 stays. Only the
  // exact text "BENCHMARK" selects mode 1, so "benchmark" gives 2.
  const ReadCase cases[] = {
      {"run_mode=\"BENCHMARK\"", "benchmark", [](const StartupOptions &o) { EXPECT_EQ(o.run_mode, 1); }},
      {"run_mode=\"STABILITY_TEST\"", "stability", [](const StartupOptions &o) { EXPECT_EQ(o.run_mode, 2); }},
      {"run_mode=\"benchmark\"", "any other text", [](const StartupOptions &o) { EXPECT_EQ(o.run_mode, 2); }},
      {"furry_object=\"TORUS\"", "known name", [](const StartupOptions &o) { EXPECT_EQ(o.furry_object, 2); }},
      {"furry_object=\"CUBE\"", "unknown name leaves it", [](const StartupOptions &o) { EXPECT_EQ(o.furry_object, 1); }},
      {"time_based_benchmark=\"2\"", "set only by 1", [](const StartupOptions &o) { EXPECT_EQ(o.time_based_benchmark, 0); }},
      {"custom_viewport_size=\"1\"", "set by 1", [](const StartupOptions &o) { EXPECT_EQ(o.custom_viewport_size, 1); }},
      {"log_score=\"256\"", "any non-zero number is on", [](const StartupOptions &o) { EXPECT_EQ(o.log_score, 1); }},
      {"max_frames=\"12abc\"", "number as far as it goes", [](const StartupOptions &o) { EXPECT_EQ(o.max_frames, 12); }},
      {"display_gui=\"abc\"", "nothing readable is 0", [](const StartupOptions &o) { EXPECT_EQ(o.display_gui, 0); }},
      {"max_time=\"-5\"", "negative duration ignored", [](const StartupOptions &o) { EXPECT_EQ(o.max_time, 60000); }},
      {"tone_down_delay_ms=\"-20\"", "negative delay ignored", [](const StartupOptions &o) { EXPECT_EQ(o.tone_down_delay_ms, 0); }},
      {"tone_down_delay_ms=\"40\"", "delay taken", [](const StartupOptions &o) { EXPECT_EQ(o.tone_down_delay_ms, 40); }},
      {"width=\"0\" height=\"-1\"", "zero sizes ignored", [](const StartupOptions &o) { EXPECT_EQ(o.width, 1280); EXPECT_EQ(o.height, 720); }},
      {"width=\"640\" height=\"480\"", "sizes taken", [](const StartupOptions &o) { EXPECT_EQ(o.width, 640); EXPECT_EQ(o.height, 480); }},
      {"api3d=\"7\"", "unknown API ignored", [](const StartupOptions &o) { EXPECT_EQ(o.api3d, 0); }},
      {"api3d=\"10\"", "known API taken", [](const StartupOptions &o) { EXPECT_EQ(o.api3d, 10); }},
      {"fullscreen=\"3\"", "number unchanged", [](const StartupOptions &o) { EXPECT_EQ(o.fullscreen, 3); }},
      {"aa_mode=\"0123456789012345678901234567890123456789012345678901234567890123456789\"", "63 characters kept",
       [](const StartupOptions &o) { EXPECT_EQ(std::strlen(o.aa_mode), 63u); }},
      {"unknown_key=\"5\"", "unknown attributes ignored", [](const StartupOptions &o) { EXPECT_EQ(FormatStartupOptions(o), FormatStartupOptions(Defaults())); }},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.note);
    WriteBytes("read_case.xml", SettingsFile(c.attributes));
    // Fresh defaults for each row, so a value taken in one case cannot hide a failure in the next.
    StartupOptions o = Defaults();
    ASSERT_NE(ReadStartupOptions("read_case.xml", o), 0);
    c.check(o);
  }
  std::remove("read_case.xml");
}

TEST(SettingsFile, EverySettingsElementAtAnyDepthIsApplied) {
  // The reader compares element names only and applies matches in document order. The first
  // element sets 640 by 480, the nested one changes the width to 800 and leaves the height, and
  // "setting" does not match, so its width of 1 is ignored.
  WriteBytes("nested.xml",
             "<?xml version=\"1.0\"?><any><settings width=\"640\" height=\"480\"/>"
             "<group><settings width=\"800\"/></group><setting width=\"1\"/></any>");
  StartupOptions o = Defaults();
  ASSERT_NE(ReadStartupOptions("nested.xml", o), 0);
  EXPECT_EQ(o.width, 800);
  EXPECT_EQ(o.height, 480);
  std::remove("nested.xml");
}

TEST(SettingsFile, LongPathsAreCutAtACharacterBoundary) {
  // 1022 ASCII bytes and then a two-byte character: the character does not
  // fit into the 1023 bytes and is left out whole.
  std::string path(1022, 'a');
  path += "\xC3\xA9";
  WriteBytes("long_path.xml", SettingsFile("fur_custom_bkg_map=\"" + path + "\""));
  StartupOptions o = Defaults();
  ASSERT_NE(ReadStartupOptions("long_path.xml", o), 0);
  // A cut at exactly 1023 bytes would keep the lone lead byte C3, which is not valid UTF-8.
  EXPECT_EQ(std::string(o.fur_custom_bkg_map), std::string(1022, 'a'));
  std::remove("long_path.xml");
}

TEST(SettingsFile, MarkupLeftOpenGivesTheDefaultsAndALogLine) {
  // Each of these kept the XML reader from reaching the end of its text:
  // searching past it for ever (the comment) or reading beyond it.
  const struct {
    // Being a char pointer, the text ends at its first NUL when it becomes a std::string. The
    // UTF-16 case thus arrives as three bytes, FF FE and '<'.
    const char *text;
    const char *note;
  } cases[] = {
      {"<emberon><!-- never closed <settings width=\"640\"/>", "comment"},
      {"<emberon><!--><settings width=\"640\"/></emberon>", "comment too short to have an end"},
      {"<emberon><![CDATA[ <settings width=\"640\"/>", "CDATA section"},
      {"<emberon><![CDA", "CDATA opening cut off"},
      {"<?xml version=\"1.0\"", "processing instruction"},
      {"<emberon><settings width=\"640\"", "tag"},
      {"<emberon></emberon", "closing tag"},
      {"<emberon><settings width=\"640\" height=\"48", "attribute value"},
      {"<emberon><settings width", "attribute name"},
      {"<emberon><settings /", "empty-element tag"},
      {"<emberon><", "a lone '<'"},
      {"\xFF\xFE<\0s\0", "UTF-16 text"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    StartupOptions o = Defaults();
    // Tests the check by itself, before the reader that relies on it. For "<!-->" the comment
    // closes, but only three characters follow the '!', fewer than the five needed, so it is
    // refused.
    EXPECT_FALSE(IsReadableSettingsText(c.text));
    EXPECT_EQ(ReadStartupOptionsText(c.text, o), 0);
    // The refusal comes before irrXML sees the text, so not even a complete settings element in
    // front of the damage is applied.
    EXPECT_EQ(FormatStartupOptions(o), FormatStartupOptions(Defaults()));
  }

  // The same failure through a file. The comment opens at depth 1, the settings element raises it
  // to 2 and its '>' brings it back to 1, so the text ends with the comment still open.
  WriteBytes("open_comment.xml", "<?xml version=\"1.0\"?>\n<emberon>\n\t<!--\n\t<settings width=\"640\"/>\n");
  StartupOptions o = Defaults();
  // ReadStartupOptions reports to the global log, so the test has to open that one. It is closed
  // again before the file is read and removed.
  ASSERT_TRUE(g_appLog.open("open_comment_log.txt"));
  EXPECT_EQ(ReadStartupOptions("open_comment.xml", o), 0);
  g_appLog.close();
  EXPECT_EQ(o.width, 1280);
  EXPECT_NE(ReadBytes("open_comment_log.txt").find("Settings file open_comment.xml could not be read: default settings used."),
            std::string::npos);
  std::remove("open_comment.xml");
  std::remove("open_comment_log.txt");
}

// The counterpart of the test above: unusual but closed markup must not be refused. "<!---->" has
// exactly five characters after the '!', the shortest comment accepted. In "<!-- <a> <b> -->" the
// depth runs 1, 2, 1, 2, 1, 0, so only the last '>' ends the comment.
TEST(SettingsFile, ClosedMarkupIsRead) {
  const struct {
    // As a char pointer, the last case is cut at its NUL and reaches the reader as the settings
    // element alone.
    const char *text;
    int width;
  } cases[] = {
      {"<!----><settings width=\"640\"/>", 640},
      {"<!-- <a> <b> --><settings width=\"641\"/>", 641},
      {"<![CDATA[<settings width=\"1\"/>]]><settings width=\"642\"/>", 642},
      {"<?pi?><settings width='643'/>", 643},
      {"<settings width=\"644\"/>trailing text", 644},
      {"<settings width=\"645\"/>\0<!--", 645},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    StartupOptions o = Defaults();
    EXPECT_NE(ReadStartupOptionsText(c.text, o), 0);
    // Each case has its own width, so the value shows which element was applied. The element
    // inside the CDATA section is character data, so its width of 1 must not appear.
    EXPECT_EQ(o.width, c.width);
  }
}

// Random damage to a valid settings file must never keep the reader from
// ending: 4000 mutations (deterministic), watched from outside with a time
// limit so that a reader that runs away fails the case instead of hanging.
TEST(SettingsFile, RandomMutationsAlwaysEnd) {
  const std::string valid = FormatStartupOptions(Defaults());
  // Counts the mutations that have been read completely. While the worker is inside the reader, it
  // is also the index of the mutation being read.
  std::atomic<int> done{0};
  std::string current;
  std::mutex currentLock;
  std::thread worker([&] {
    // The standard fixes the output sequence of mt19937, so a given seed produces the same
    // mutations on every run and a failing index can be repeated.
    std::mt19937 random(20131114);
    const char markup[] = "<>!-?[]\"'/= \n";
    for (int i = 0; i < 4000; ++i) {
      std::string text = valid;
      const int edits = 1 + static_cast<int>(random() % 4);
      // An earlier edit may have emptied the text, for example a resize to 0, and random() %
      // text.size() would then divide by zero.
      for (int e = 0; e < edits && !text.empty(); ++e) {
        const size_t at = random() % text.size();
        switch (random() % 4) {
        // Removes one to eight bytes; near the end, erase stops at the end of the text.
        case 0: text.erase(at, 1 + random() % 8); break;
        // The size is reduced by one to leave out the NUL that ends the string literal.
        case 1: text.insert(at, 1, markup[random() % (sizeof markup - 1)]); break;
        case 2: text[at] = static_cast<char>(random() % 256); break;
        default: text.resize(at); break;
        }
      }
      {
        std::lock_guard<std::mutex> hold(currentLock);
        // Stored before reading starts, so that the text is available if the reader never returns.
        // The lock is held for the copy only, so the main thread can still take it while the
        // worker is stuck.
        current = text;
      }
      StartupOptions o = Defaults();
      // The result is ignored on purpose of the test: some mutations leave a readable file and
      // others do not. What counts is that the call returns.
      ReadStartupOptionsText(text, o);
      ++done;
    }
  });
  // The mutations read are the progress: a reader stuck on one is a hang.
  test_support::Patience patience("4000 mutations read");
  // Passes on the current count every 20 ms. The loop ends when all mutations are read or when
  // goOn returns false.
  while (done < 4000 && patience.goOn(static_cast<uint64_t>(done.load())))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (done < 4000) {
    std::lock_guard<std::mutex> hold(currentLock);
    std::fprintf(stderr, "reader did not end on mutation %d:\n%s\n", done.load(), current.c_str());
    std::fflush(stderr);
    // A stuck worker cannot be joined, and destroying a joinable std::thread would call
    // std::terminate. _Exit ends the process at once without flushing streams, which is why stderr
    // is flushed first.
    std::_Exit(1);
  }
  // The worker uses this function's variables by reference, so it must have ended before they go
  // out of scope.
  worker.join();
}

struct SwitchCase {
  const char *commandLine;
  const char *note;
  void (*check)(const StartupOptions &);
};

TEST(CommandLine, SwitchesAndTheirQuirks) {
  // Switches are found as substrings, which explains the odd rows. "/render_temp_graphs=1" matches
  // "/render_temp_graph", the rest "s=1" holds no number, and the graphs are switched off.
  // "x/log_scorey" still switches the score log on. For a repeated switch the first one counts, so
  // "/width=640 /width=800" gives 640. The furry switches follow a fixed search order, not their
  // order on the line.
  const SwitchCase cases[] = {
      {"/version", "version", [](const StartupOptions &o) { EXPECT_EQ(o.display_version, 1); }},
      {"/display_gui=0", "gui off", [](const StartupOptions &o) { EXPECT_EQ(o.display_gui, 0); }},
      {"/display_gui=5", "gui only on for 1", [](const StartupOptions &o) { EXPECT_EQ(o.display_gui, 0); }},
      {"/fullscreen=1", "fullscreen on", [](const StartupOptions &o) { EXPECT_EQ(o.fullscreen, 1); }},
      {"/fullscreen", "bare fullscreen switches it off", [](const StartupOptions &o) { EXPECT_EQ(o.fullscreen, 0); }},
      {"/msaa=4", "4 samples", [](const StartupOptions &o) { EXPECT_STREQ(o.aa_mode, "4X MSAA"); }},
      {"/msaa=3", "3 leaves the mode", [](const StartupOptions &o) { EXPECT_STREQ(o.aa_mode, "2X MSAA"); }},
      {"/msaa=0", "0 is Off", [](const StartupOptions &o) { EXPECT_STREQ(o.aa_mode, "Off"); }},
      {"/msaa=", "no number is Off", [](const StartupOptions &o) { EXPECT_STREQ(o.aa_mode, "Off"); }},
      {"/api3d=7", "unknown API gives 2", [](const StartupOptions &o) { EXPECT_EQ(o.api3d, 2); }},
      {"/api3d=11", "known API", [](const StartupOptions &o) { EXPECT_EQ(o.api3d, 11); }},
      {"/api3d", "bare API gives 2", [](const StartupOptions &o) { EXPECT_EQ(o.api3d, 2); }},
      {"/dmsize=100", "too small ignored", [](const StartupOptions &o) { EXPECT_EQ(o.dmsize, 4096); }},
      {"/dmsize=9000", "too large ignored", [](const StartupOptions &o) { EXPECT_EQ(o.dmsize, 4096); }},
      {"/dmsize=8192", "largest taken", [](const StartupOptions &o) { EXPECT_EQ(o.dmsize, 8192); }},
      {"/width=abc /height=", "no number leaves the size", [](const StartupOptions &o) { EXPECT_EQ(o.width, 1280); EXPECT_EQ(o.height, 720); }},
      {"/width=0 /height=-4", "sizes below 1 ignored", [](const StartupOptions &o) { EXPECT_EQ(o.width, 1280); EXPECT_EQ(o.height, 720); }},
      {"/width=640 /width=800", "first occurrence counts", [](const StartupOptions &o) { EXPECT_EQ(o.width, 640); }},
      {"/max_time=-1 /max_frames=-3", "negative limits ignored", [](const StartupOptions &o) { EXPECT_EQ(o.max_time, 60000); EXPECT_EQ(o.max_frames, 0); }},
      {"/run_mode=2", "stability", [](const StartupOptions &o) { EXPECT_EQ(o.run_mode, 2); }},
      {"/run_mode=7", "unknown mode ignored", [](const StartupOptions &o) { EXPECT_EQ(o.run_mode, 1); }},
      {"/test3d_name=x", "found inside a longer word", [](const StartupOptions &o) { EXPECT_EQ(o.test3d, 0); }},
      {"/test3d=2006", "test id", [](const StartupOptions &o) { EXPECT_EQ(o.test3d, 2006); }},
      {"/render_temp_graphs=1", "found inside, number unreadable: off", [](const StartupOptions &o) { EXPECT_EQ(o.render_temp_graphs, 0); }},
      {"/render_temp_graph=1", "graph on", [](const StartupOptions &o) { EXPECT_EQ(o.render_temp_graphs, 1); }},
      {"/render_vexa_logo", "bare on/off switch: off", [](const StartupOptions &o) { EXPECT_EQ(o.render_vexa_logo, 0); }},
      {"/furry_torus /furry_vexa", "later in search order wins", [](const StartupOptions &o) { EXPECT_EQ(o.furry_object, kFurryTorus); }},
      {"/furry_vexa /furry_hd6970", "hd6970 after vexa", [](const StartupOptions &o) { EXPECT_EQ(o.furry_object, kFurryHd6970); }},
      {"x/log_scorey", "substring anywhere", [](const StartupOptions &o) { EXPECT_EQ(o.log_score, 1); }},
      {"/noscore /nomenubar /no_music /no_visual_indicators /disable_catalyst_warning", "off switches",
       [](const StartupOptions &o) {
         EXPECT_EQ(o.display_score, 0);
         EXPECT_EQ(o.display_menu_bar, 0);
         EXPECT_EQ(o.enable_zelbench_music, 0);
         EXPECT_EQ(o.visual_indicators, 0);
         EXPECT_EQ(o.catalyst_warning, 0);
       }},
      {"/xtreme_burn_in /log_temperature /gl3_core_profile /display_dm /log_gl_errors", "on switches",
       [](const StartupOptions &o) {
         EXPECT_EQ(o.xtreme_burn_in, 1);
         // The switch has a field of its own. FormatStartupOptions writes xtreme_burn_in_file, so
         // a burn-in asked for on the command line does not end up in a saved settings file.
         EXPECT_EQ(o.xtreme_burn_in_file, 0);
         EXPECT_EQ(o.log_temperature, 1);
         EXPECT_EQ(o.gl3_core_profile, 1);
         EXPECT_EQ(o.display_dm, 1);
         EXPECT_EQ(o.log_gl_errors, 1);
       }},
      {"/app_process_priority=64 /rendering_cpu_affinity=3", "stored",
       [](const StartupOptions &o) { EXPECT_EQ(o.app_process_priority, 64); EXPECT_EQ(o.rendering_cpu_affinity, 3); }},
      {"/max_time=99999999999", "beyond int ignored", [](const StartupOptions &o) { EXPECT_EQ(o.max_time, 60000); }},
  };
  for (const SwitchCase &c : cases) {
    SCOPED_TRACE(std::string(c.note) + ": " + c.commandLine);
    StartupOptions o = Defaults();
    std::strcpy(o.aa_mode, "2X MSAA");  // so that "leaves it" differs from "Off"
    ParseCommandLine(c.commandLine, o);
    c.check(o);
  }
}

TEST(CommandLine, NullChangesNothing) {
  StartupOptions o = Defaults();
  ParseCommandLine(nullptr, o);
  // Compares the settings that are written to the file; fields such as dmsize are not part of that
  // text.
  EXPECT_EQ(FormatStartupOptions(o), FormatStartupOptions(Defaults()));
}

TEST(Layers, DefaultsThenFileThenCommandLine) {
  WriteBytes("layers.xml", SettingsFile("width=\"640\" height=\"480\" time_based_benchmark=\"0\" aa_mode=\"4X MSAA\""));
  StartupOptions o;
  o.width = 5;
  // The order of the three calls sets the priority, since each one overwrites what came before. A
  // reset after the file was read would throw the file's values away.
  ResetSettingsToDefaults(o, 1);
  ASSERT_NE(ReadStartupOptions("layers.xml", o), 0);
  ParseCommandLine("/width=320 /max_frames=500", o);
  EXPECT_EQ(o.width, 320);   // command line beats the file
  EXPECT_EQ(o.height, 480);  // file beats the default
  EXPECT_STREQ(o.aa_mode, "4X MSAA");
  EXPECT_EQ(o.max_time, 60000);  // default

  RunParameters params;
  RunResults results;
  CopyOptionsToRunParameters(o, params, results);
  // Needs both layers: the file switches time_based_benchmark off and the command line supplies
  // the 500 frames. Without a frame limit the copy would make the run time-based again.
  EXPECT_EQ(params.timeBased, 0);  // frame-limited benchmark
  EXPECT_EQ(params.maxFrames, 500);
  std::remove("layers.xml");
}

struct RunValueCase {
  int fullscreen, maxTime, maxFrames;
  OptionFlag timeBased;
  // The values after copying. maxFrames has no expected value here because it must pass through
  // unchanged.
  int expectFullscreen, expectTimeBased, expectMaxTime;
  const char *note;
};

TEST(RunValues, NormalisedWhenCopied) {
  // Two rules work in order. A run without a frame limit becomes time-based, and a time-based run
  // without a time gets 60000 ms. With fullscreen 2, time 0 and frames 0, both apply and
  // fullscreen becomes 1. The last row has 500 frames and is not time-based, so its time of 0
  // stays.
  const RunValueCase cases[] = {
      {0, 5000, 500, 0, 0, 0, 5000, "frame-limited run"},
      {1, 5000, 0, 0, 1, 1, 5000, "no frame limit: time-based"},
      {2, 0, 0, 0, 1, 1, 60000, "no limit at all: 60 s; any non-zero fullscreen is 1"},
      {0, 0, 500, 1, 0, 1, 60000, "time-based without a time: 60 s"},
      {0, 0, 500, 0, 0, 0, 0, "frame-limited run keeps its time"},
  };
  for (const RunValueCase &c : cases) {
    SCOPED_TRACE(c.note);
    StartupOptions o = Defaults();
    o.fullscreen = c.fullscreen;
    o.max_time = c.maxTime;
    o.max_frames = c.maxFrames;
    o.time_based_benchmark = c.timeBased;
    // Comes back as the return value of CopyOptionsToRunParameters, where 3 is expected.
    o.contest_mode = 3;
    o.width = 320;
    o.run_mode = kRunModeStability;
    RunParameters params;
    RunResults results;
    EXPECT_EQ(CopyOptionsToRunParameters(o, params, results), 3);
    EXPECT_EQ(params.fullscreen, c.expectFullscreen);
    EXPECT_EQ(results.fullscreenUsed, c.expectFullscreen);
    EXPECT_EQ(params.timeBased, c.expectTimeBased);
    EXPECT_EQ(params.maxTimeMs, c.expectMaxTime);
    EXPECT_EQ(params.maxFrames, c.maxFrames);
    EXPECT_EQ(params.width, 320);
    EXPECT_EQ(params.runMode, kRunModeStability);
  }
}

TEST(Utf8Copy, CutsOnlyBetweenCharacters) {
  // Room for five bytes and the ending NUL. "abcd" and a two-byte character need six, so the
  // character is dropped; "ab" and the three-byte euro sign fill the five exactly.
  char out[6];
  CopyUtf8Bounded(out, sizeof out, "abcd\xC3\xA9");  // e-acute would need bytes 4 and 5
  EXPECT_STREQ(out, "abcd");
  // The literal is split because a hex escape takes every hex digit that follows it: joined, the
  // 'c' would become part of the last escape.
  CopyUtf8Bounded(out, sizeof out, "ab\xE2\x82\xAC" "c");  // the euro sign fits, 'c' does not
  EXPECT_STREQ(out, "ab\xE2\x82\xAC");
  CopyUtf8Bounded(out, sizeof out, nullptr);
  EXPECT_STREQ(out, "");
}

TEST(ParseIntPrefix, ReadsAsFarAsItGoes) {
  bool ok;
  EXPECT_EQ(ParseIntPrefix(" -42x", &ok), -42);
  EXPECT_TRUE(ok);
  // Without digits the result is 0 and only `ok` tells this from a real 0. ReadNumber does not ask
  // for it, which is why an unreadable attribute in the settings file counts as 0.
  EXPECT_EQ(ParseIntPrefix("x1", &ok), 0);
  EXPECT_FALSE(ok);
  // A number too large for long long stops at LLONG_MAX and still counts as read. Range checks in
  // the callers then refuse it: ReadInt, for one, leaves its field alone above INT32_MAX.
  EXPECT_EQ(ParseIntPrefix("99999999999999999999999", &ok), LLONG_MAX);
  EXPECT_TRUE(ok);
}

}  // namespace
