// The score record, its scrambling and request, the reply's status and id,
// and the adapter address text: pure functions, checked against tables.

#include "adapter_mac.h"
#include "score_server.h"
#include "submit_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks the steps that turn a run into a request and a reply into an id, using literal inputs and
// expected texts. The tests follow the data: a field is sanitised, the record built, scrambled and
// put into a GET request, then the reply's status and id are read; the adapter address and server
// settings come last. BaseInputs, Gpu and MachineFields feed the record tests, and the expected
// strings spell out their values, so they must change together. FirstAdapterOfThisMachine depends
// on the hardware and therefore checks the form of the text.
TEST(SanitizeSubmitField, KeepsOnlyTheAllowedCharactersOfTheFirstMaxLength) {
  struct Case {
    const char *text;
    int maxLength;
    const char *expected;
  } cases[] = {
      {"Joe (the) Gamer!", 31, "Joe the Gamer"},  // parentheses and '!' dropped, blanks kept
      {"", 31, "NULL"},
      {nullptr, 31, "NULL"},
      {"a|b|c", 31, "abc"},                       // the field separator never passes
      {"joe@example.org", 31, "joe@example.org"},
      {"#-./@ 09azAZ", 31, "#-./@ 09azAZ"},
      {"%s&d=1\r\n", 31, "sd1"},                  // nothing that reshapes the request
      {"((!))", 31, ""},                           // not empty, so not "NULL"
      {"\xC3\xA9t\xC3\xA9", 31, "t"},             // non-ASCII bytes dropped
      {"0123456789012345678901234567890123456789", 31, "0123456789012345678901234567890"},
      {"((((((((abc", 8, ""},                       // the limit counts the input, before filtering
      {"ab", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
    // "NULL" needs five bytes even when the limit is smaller, so a limit of 0 still gets 5 bytes
    // and a limit of 31 gets 32. The '?' filling makes a missing terminator visible.
    std::vector<char> out(static_cast<std::size_t>(std::max(c.maxLength, 4)) + 1, '?');
    SanitizeSubmitField(c.text, c.maxLength, out.data());
    EXPECT_STREQ(out.data(), c.expected);
  }
}

// The machine and run of the fixtures: an NVIDIA system with the texts that
// need sanitising.
SubmissionInputs BaseInputs() {
  // The GPU table is left unset here; a record built from these inputs alone falls back to the
  // primary adapter's ids.
  SubmissionInputs in;
  in.width = 1920;
  in.height = 1080;
  in.fullscreen = true;
  in.maxTimeMs = 60000;
  in.nickname = "Joe (the) Gamer!";
  in.email = "joe@example.org";
  in.password = "s3cret!";
  in.adapterMac = "00-1A-2B-3C-4D-5E";
  in.primaryIsNvidia = true;
  in.driverVersion = "9.18.13.4411";
  // Hundredths: 34411 appears in the record as R344.11.
  in.nvDriverVersion = 34411;
  // The underscore is not an allowed character, so the record shows r34408.
  in.nvDriverBranch = "r344_08";
  // Must not turn up in a record while primaryIsNvidia is true; the driver field is then built
  // from the three values above.
  in.driverDescription = "unused for NVIDIA";
  in.glVersion = "4.5 (Compatibility Profile) Mesa 22.3.6";
  in.glRenderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  in.physxVersion = 2080600;
  in.physxOnGpu = false;
  in.systemMemoryMb = 16384;
  in.cpuSpeedMhz = 3400;
  in.cpuName = "Intel(R) Core(TM) i7-4770 CPU @ 3.40GHz";
  in.osName = "Windows 7 64-bit (6.1, build 7601) Service Pack 1";
  // Ids are written in decimal: 0x10DE becomes 4318 and 0x1180 becomes 4480.
  in.primaryVendorId = 0x10DE;
  in.primaryDeviceId = 0x1180;
  // The shown, minimum and maximum FPS open the details field as 61_40_75.
  in.avgFpsShown = 61;
  in.minFps = 40;
  in.maxFps = 75;
  return in;
}

// Only the device id and core clock vary, enough to tell the table's entries apart in a record.
// The peaks are joined as core, memory, power, start temperature, maximum temperature and load,
// for example 1150_3004_97_35_79_99.
SubmitGpu Gpu(int device, int core) {
  SubmitGpu g;
  g.vendorId = 0x10DE;
  g.deviceId = device;
  g.subVendorId = 0x1F5E;
  g.subSystemId = 0x2001;
  g.coreClockMax = core;
  g.memoryClockMax = 3004;
  g.powerPercentMax = 97;
  g.temperatureStart = 35;
  g.temperatureMax = 79;
  g.loadMax = 99;
  return g;
}

// The machine part of the fixtures' records, fields 11 to 23 (password
// field last, filled as given).
std::string MachineFields(const char *password) {
  // These are the texts after sanitising, so parentheses, '!' and '_' are gone. The password is
  // inserted as given and must already be in its sanitised form: "s3cret", not "s3cret!".
  return std::string("Joe the Gamer|00-1A-2B-3C-4D-5E|9.18.13.4411 R344.11 branch r34408|") +
         "4.5 Compatibility Profile Mesa 22.3.6|llvmpipe LLVM 15.0.6 256 bits|2080600|0|16384|3400|" +
         "IntelR CoreTM i7-4770 CPU @ 3.40GHz|Windows 7 64-bit 6.1 build 7601 Service Pack 1|joe@example.org|" +
         password;
}

TEST(BuildSubmitRecord, Fixtures) {
  const SubmitGpu five[5] = {Gpu(0x1180, 1150), Gpu(0x1181, 1151), Gpu(0x1182, 1152), Gpu(0x1183, 1153),
                             Gpu(0x1184, 1154)};
  // Vendor and device are both 0 while the subsystem ids and peaks stay, so the record has to mix
  // the primary adapter's ids with this entry's own figures.
  SubmitGpu noIds = Gpu(0, 900);
  noIds.vendorId = 0;
  // 0x1F5E is 8030 and 0x2001 is 8193 in decimal.
  const std::string gpuFields1180 = "4318|4480|8030|8193|1150_3004_97_35_79_99";

  struct Case {
    const char *name;
    // A plain function pointer suffices because the lambdas capture nothing.
    void (*setUp)(SubmissionInputs &in);
    const SubmitGpu *gpus;
    int gpuCount;
    bool withPassword;
    std::string expected;
  } cases[] = {
      {"Zelbench X-score, two GPUs, over https",
       [](SubmissionInputs &in) {
         in.api3d = 4;
         // With API 4 this preset becomes the variant and extends the details: after 61_40_75 come
         // the three partial scores, then the five rates, giving 3000_1500_620_50_25_200_10_180.
         in.zelbenchPreset = 4;
         in.score = 5120;
         in.zelGraphicsScore = 3000;
         in.zelPhysxScore = 1500;
         in.zelCombinedScore = 620;
         in.zelGraphicsAvgFps = 50;
         in.zelPhysxAvgFps = 25;
         in.zelPhysxAvgSps = 200;
         in.zelCombinedAvgFps = 10;
         in.zelCombinedAvgSps = 180;
       },
       five, 2, true,
       "256|4|5120|4|61_40_75_3000_1500_620_50_25_200_10_180|1920|1080|0|1|60000|" + MachineFields("s3cret") +
           "|2|" + gpuFields1180 + "|4318|4481|8030|8193|1151_3004_97_35_79_99|0|0|0|0||0|0|0|0|"},
      {"burn-in on Direct3D 11: three FPS figures, variant 0, no GPU table, over http",
       [](SubmissionInputs &in) {
         // The preset is the same as in the case above but the API differs, so the variant is 0
         // and the details stop after three figures. With no GPU table the count is still 1: the
         // first slot holds the primary ids, zero subsystem ids and empty figures.
         in.api3d = 11;
         in.zelbenchPreset = 4;  // a Zelbench preset left over from an earlier run
         in.score = 3600;
         in.fullscreen = false;
       },
       nullptr, 0, false,
       "256|11|3600|0|61_40_75|1920|1080|0|0|60000|" + MachineFields("") +
           "|1|4318|4480|0|0||0|0|0|0||0|0|0|0||0|0|0|0|"},
      {"3D test: its API code, score, id and score parameters",
       [](SubmissionInputs &in) {
         in.after3DTest = true;
         in.testApiCode = 3;
         in.testScore = 2345;
         in.testId = 2101;
         in.testScoreParams = "39_12_88";
         // Decoys: after a 3D test the record must show 3 and 2345 from the test values, not this
         // 9 and the score of 1.
         in.api3d = 9;
         in.score = 1;
       },
       five, 1, true,
       "256|3|2345|2101|39_12_88|1920|1080|0|1|60000|" + MachineFields("s3cret") + "|1|" + gpuFields1180 +
           "|0|0|0|0||0|0|0|0||0|0|0|0|"},
      {"five GPUs: the first four are sent and the count is 4",
       [](SubmissionInputs &in) { in.api3d = 2; in.score = 777; },
       five, 5, true,
       "256|2|777|0|61_40_75|1920|1080|0|1|60000|" + MachineFields("s3cret") + "|4|" + gpuFields1180 +
           "|4318|4481|8030|8193|1151_3004_97_35_79_99|4318|4482|8030|8193|1152_3004_97_35_79_99"
           "|4318|4483|8030|8193|1153_3004_97_35_79_99"},
      {"GPU 1 without ids in the table: the primary adapter's ids, its own subsystem and figures",
       [](SubmissionInputs &in) { in.api3d = 2; in.score = 5; },
       &noIds, 1, true,
       "256|2|5|0|61_40_75|1920|1080|0|1|60000|" + MachineFields("s3cret") +
           "|1|4318|4480|8030|8193|900_3004_97_35_79_99|0|0|0|0||0|0|0|0||0|0|0|0|"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SubmissionInputs in = BaseInputs();
    // Runs on a fresh copy of the base inputs, so no case inherits changes from another.
    c.setUp(in);
    // A null table pointer in the case stands for a machine without a GPU table.
    in.hasGpuTable = c.gpus != nullptr;
    in.gpus = c.gpus;
    in.gpuCount = c.gpuCount;
    std::string record;
    ASSERT_TRUE(BuildSubmitRecord(in, c.withPassword, record));
    EXPECT_EQ(record, c.expected);
    // 23 fields up to the password, the GPU count and four slots of five fields make 44. Unused
    // slots are written out as zeros with empty figures, so the count does not depend on the
    // number of GPUs.
    EXPECT_EQ(std::count(record.begin(), record.end(), '|'), 43) << "44 fields";
  }
}

TEST(BuildSubmitRecord, UserFieldsAndDriverText) {
  SubmissionInputs in = BaseInputs();
  in.nickname.clear();
  in.email.clear();
  in.password.clear();
  in.primaryIsNvidia = false;
  // Without an NVIDIA adapter the driver field comes from this text alone, so emptying it yields
  // "NULL".
  in.driverDescription.clear();
  in.cpuName.clear();
  std::string record;
  ASSERT_TRUE(BuildSubmitRecord(in, true, record));
  // Empty edits stay empty; empty machine texts become "NULL".
  EXPECT_NE(record.find("|60000||00-1A-2B-3C-4D-5E|NULL|"), std::string::npos) << record;
  EXPECT_NE(record.find("|3400|NULL|Windows 7"), std::string::npos) << record;
  // Reading from the left: the OS name, an empty e-mail, an empty password, then the GPU count.
  // The password stays empty although the record is built with withPassword set.
  EXPECT_NE(record.find("Service Pack 1|||1|"), std::string::npos) << record;

  in.driverDescription = "AMD Radeon (R) Driver 15.7 [beta]";
  ASSERT_TRUE(BuildSubmitRecord(in, true, record));
  EXPECT_NE(record.find("|AMD Radeon R Driver 15.7 beta|"), std::string::npos) << record;
}

TEST(BuildSubmitRecord, LongestFieldsStillFit) {
  SubmissionInputs in = BaseInputs();
  // Longer than every field limit. Cut down, these texts take 3 x 31 + 127 + 4 x 255 = 1240
  // characters, which leaves about 800 for the rest of the record.
  const std::string longText(1000, 'x');
  in.nickname = in.email = in.password = in.driverDescription = longText;
  in.primaryIsNvidia = false;
  in.glVersion = in.glRenderer = in.cpuName = in.osName = longText;
  in.testScoreParams = std::string(100, '1');
  in.after3DTest = true;
  std::string record;
  ASSERT_TRUE(BuildSubmitRecord(in, true, record));
  // Strictly less, because the 2048 bytes include the terminator; the longest text is 2047
  // characters.
  EXPECT_LT(record.size(), static_cast<std::size_t>(kSubmitRecordSize));
  EXPECT_NE(record.find("|" + std::string(31, 'x') + "|"), std::string::npos);
  // The longest limit is 255, so a run of 256 would mean that some field was not cut.
  EXPECT_EQ(record.find(std::string(256, 'x')), std::string::npos);

  // The score parameters have no limit of their own, so they can push the record past its size.
  in.testScoreParams = std::string(3000, '1');  // a record that cannot fit is refused, not cut
  EXPECT_FALSE(BuildSubmitRecord(in, true, record));
  // The string still held the previous good record; it must be emptied so that a caller cannot
  // send that one by mistake.
  EXPECT_TRUE(record.empty());
}

TEST(ScrambleSubmitRecord, XorHexAndChecksum) {
  // Worked example: 'A' is 0x41 and 0x41 XOR 0x5A is 0x1B; 'B' is 0x42 and gives 0x18, hence
  // "1B18". The checksum sums the bytes before the XOR, so "AB" gives 131 under key 0x5A and key
  // 0x00 alike.
  struct Case {
    std::string record;
    unsigned char key;
    const char *hex;
    uint32_t checksum;
  } cases[] = {
      {"", 0x5A, "", 0},
      {"AB", 0x5A, "1B18", 0x41 + 0x42},
      {"AB", 0x00, "4142", 0x41 + 0x42},
      {"256|", 0xFF, "CDCAC983", '2' + '5' + '6' + '|'},
      {"z", 0x7A, "00", 'z'},
      {std::string(3000, '\x7F'), 0x80, nullptr, 3000u * 0x7F},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.record.substr(0, 8));
    // Starts at 1 so that the empty record, whose sum is 0, shows that the function sets the value
    // and does not add to it.
    uint32_t checksum = 1;
    const std::string hex = ScrambleSubmitRecord(c.record, c.key, checksum);
    EXPECT_EQ(checksum, c.checksum);
    ASSERT_EQ(hex.size(), c.record.size() * 2);
    // A null hex marks the long record, whose expected text is generated: 0x7F XOR 0x80 is 0xFF
    // for each byte. Its checksum, 381000, does not fit 16 bits.
    if (c.hex != nullptr)
      EXPECT_EQ(hex, c.hex);
    else
      EXPECT_EQ(hex, [&] {
        std::string s;
        for (std::size_t i = 0; i < c.record.size(); ++i)
          s += "FF";
        return s;
      }());
  }
}

TEST(FormatSubmitRequest, LinesOfTheRequest) {
  // Above 2147483647, so a checksum printed as a signed number would come out negative.
  const std::string target = SubmitRequestTarget("1B18", 4000000000u);
  EXPECT_EQ(target, "/vexa_emberon/submit_221.php?d=1B18&s=4000000000");
  const std::string agent = SubmitUserAgent();
  // Only the fixed prefix and the separator are compared, because the date and time differ between
  // builds.
  EXPECT_EQ(agent.rfind("VexaEmberon_v2.5.6_Build_", 0), 0u) << agent;
  EXPECT_NE(agent.find("_at_"), std::string::npos);
  EXPECT_EQ(FormatSubmitRequest(target, "scores.example", 80),
            "GET " + target + " HTTP/1.1\r\nHost: scores.example\r\nUser-Agent: " + agent + "\r\nReferer: " + agent +
                "\r\nConnection: close\r\n\r\n");
  EXPECT_NE(FormatSubmitRequest(target, "127.0.0.1", 8080).find("\r\nHost: 127.0.0.1:8080\r\n"), std::string::npos);
}

// A status counts only with exactly three digits after "HTTP/1.x ": "20" is too short and "2000"
// too long, and both give 0. The reply may end right after the third digit.
TEST(ParseHttpStatus, StatusLines) {
  struct Case {
    const char *reply;
    int status;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\n\r\n", 200}, {"HTTP/1.0 500 Internal Server Error\r\n", 500},
      {"HTTP/1.1 204\r\n", 204},        {"HTTP/1.1 301 Moved\r\n", 301},
      {"HTTP/1.1 200", 200},            {"HTTP/1.1 20", 0},
      {"HTTP/2 200 OK\r\n", 0},         {"OK [123]", 0},
      {"HTTP/1.1 2000 OK", 0},          {"", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(ParseHttpStatus(c.reply, std::strlen(c.reply)), c.status);
  }
  // An empty reply may come with a null pointer, which must not be read.
  EXPECT_EQ(ParseHttpStatus(nullptr, 0), 0);
}

// The return value tells "[]" (found, but empty) from a reply without brackets, as both leave an
// empty id. Cutting is not a failure: a size of 5 keeps "1234" and a size of 1 keeps only the
// terminator, and both return true.
TEST(ExtractSubmissionId, TextBetweenTheFirstBrackets) {
  struct Case {
    const char *reply;
    std::size_t idSize;
    bool found;
    const char *id;
  } cases[] = {
      {"[12345]", 128, true, "12345"},
      {"Submission OK [42] thanks [7]", 128, true, "42"},
      {"[]", 128, true, ""},
      {"no brackets", 128, false, ""},
      {"] wrong order [", 128, false, ""},
      {"[unterminated 99", 128, false, ""},
      {"[1234567890]", 5, true, "1234"},  // cut to the buffer, terminated
      {"[1]", 1, true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    char id[128];
    // With '?' throughout, an id that was neither written nor terminated cannot pass for an empty
    // one.
    std::memset(id, '?', sizeof id);
    EXPECT_EQ(ExtractSubmissionId(c.reply, std::strlen(c.reply), id, c.idSize), c.found);
    EXPECT_STREQ(id, c.id);
  }
  // The reply is not a C string: nothing past its length is read.
  const char reply[] = {'[', '7', ']', '[', '8'};
  char id[8];
  // A length of 2 covers only "[7"; the closing bracket at index 2 lies outside, so no id is
  // found.
  EXPECT_TRUE(ExtractSubmissionId(reply, 2, id, sizeof id) == false && id[0] == '\0');
}

// Addresses are brought to six bytes whatever their length: missing ones are written as 00 and
// extra ones ignored, with upper-case digits.
TEST(AdapterMac, TextOfAnAddress) {
  struct Case {
    std::vector<unsigned char> address;
    const char *text;
  } cases[] = {
      {{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}, "00-1A-2B-3C-4D-5E"},
      {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x12, 0x34}, "FF-FF-FF-FF-FF-FF"},  // at most six bytes
      {{0xab, 0xcd}, "AB-CD-00-00-00-00"},
      {{}, "00-00-00-00-00-00"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    char text[kAdapterMacSize];
    FormatAdapterMac(c.address.data(), static_cast<unsigned>(c.address.size()), text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(AdapterMac, FirstAdapterOfThisMachine) {
  char text[kAdapterMacSize];
  const int rc = GetFirstAdapterMac(text);
  // Any of the three outcomes may occur, depending on the machine; the text must be well formed in
  // each.
  EXPECT_TRUE(rc == 0 || rc == 1 || rc == 2) << rc;
  // Asserted because the loop below reads 17 characters. Every third one, from index 2 to 14, is a
  // dash.
  ASSERT_EQ(std::strlen(text), 17u) << text;
  for (int i = 0; i < 17; ++i)
    EXPECT_TRUE(i % 3 == 2 ? text[i] == '-' : std::isxdigit(static_cast<unsigned char>(text[i])) != 0) << text;
  if (rc != 0) {
    EXPECT_STREQ(text, "00-00-00-00-00-00");
  }
}

TEST(ScoreServerSettings, DefaultsAndChecks) {
  const ScoreServer server;
  EXPECT_TRUE(IsHttpsScoreServer(server)) << "the default carries the password over TLS only";
  EXPECT_EQ(server.port, 443);
  EXPECT_TRUE(IsValidScoreServerHost(server.host.c_str()));
  EXPECT_TRUE(IsValidScrambleKey(server.key));
  struct Case {
    const char *host;
    bool valid;
  } hosts[] = {{"127.0.0.1", true}, {"scores.example", true}, {"", false}, {"a b", false},
               {"evil/x", false},   {"user@host", false},      {"host:80", false}, {"h\r\nX: y", false}};
  for (const Case &c : hosts)
    EXPECT_EQ(IsValidScoreServerHost(c.host), c.valid) << c.host;
  // Made only of an allowed letter, so it is the length that gets it refused.
  EXPECT_FALSE(IsValidScoreServerHost(std::string(256, 'a').c_str()));
  EXPECT_TRUE(IsValidScoreServerScheme("http"));
  // The scheme is compared case-sensitively.
  EXPECT_FALSE(IsValidScoreServerScheme("HTTPS"));
  EXPECT_FALSE(IsValidScoreServerScheme("ftp"));
  // 0 and 65536 lie just outside the usable port range of 1 to 65535.
  EXPECT_FALSE(IsValidScoreServerPort(0));
  EXPECT_FALSE(IsValidScoreServerPort(65536));
  // The setting is wider than the one byte the scrambling uses. Narrowed to a byte, 256 would
  // become 0, and XOR with 0 leaves the record readable.
  EXPECT_FALSE(IsValidScrambleKey(256));
  EXPECT_FALSE(IsValidScrambleKey(-1));
}

}  // namespace
