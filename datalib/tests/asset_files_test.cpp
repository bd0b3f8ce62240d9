// Generated files outside the data libraries: the images of VexaEmberon's
// resources, and the files that the programs read from their own folder
// (copied beside them, into the bin folder).

#include "test_assets.h"

#include <vorbis/vorbisfile.h>

#include <string>
#include <vector>

namespace {

// The table is checked against the manifest and against the image files, so a resource whose size
// changes has to be changed here as well.
TEST(ResourceImages, SizesThatTheDemosExpect) {
  struct Image {
    const char* file;
    int width, height;
    const char* role;
  };
  const Image images[] = {
      {"background.jpg", 1024, 1024, "default background"},
      {"fur.jpg", 512, 512, "default fur colour"},
      {"product_logo.jpg", 512, 128, "product logo"},
      {"api_badge_gl.jpg", 256, 128, "OpenGL API badge"},
      {"api_badge_d3d.jpg", 128, 128, "Direct3D API badge"},
      {"gpu_badge.jpg", 128, 128, "GPU badge"},
      {"flag_support.jpg", 256, 256, "Zelbench flag poles"},
      {"particle.jpg", 64, 64, "Zelbench fluid particle sprite"},
      {"film_noise.jpg", 512, 512, "Zelbench film noise"},
      {"flame_palette.jpg", 256, 8, "Fractal Flame palette"},
  };
  auto manifest = test_assets::LoadManifest();
  // Adding one JPEG row to the resources group without a line in the table above turns 10 into 11
  // and fails the count, which the loop over the table alone would not notice.
  int rows = 0;
  // The LED controller's bitmap and icon are checked by its own tests.
  for (const auto& e : manifest) rows += e.second.group == "resources" && e.second.kind == "jpeg";
  EXPECT_EQ(rows, static_cast<int>(sizeof images / sizeof images[0]));
  for (const Image& img : images) {
    SCOPED_TRACE(std::string(img.file) + " (" + img.role + ")");
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(test_assets::ReadFile(test_assets::AssetDir() + "/resources/" + img.file, &bytes));
    test_assets::ExpectJpeg(bytes.data(), bytes.size(), img.width, img.height);
    // This must come before the next line: operator[] on the map would insert an empty row for a
    // missing name and report a puzzling size of its own.
    ASSERT_TRUE(manifest.count(std::string("resources/") + img.file));
    EXPECT_EQ(manifest[std::string("resources/") + img.file].size, bytes.size());
  }
}

// Every file listed for the program folder is in the bin folder, as generated.
TEST(ProgramFolderFiles, CopiedBesideThePrograms) {
  auto manifest = test_assets::LoadManifest();
  // The loop further down only visits rows that the manifest has, so a file dropped from the
  // manifest would go unnoticed without this fixed list.
  const char* required[] = {"Graphics/flag01.jpg",       "Graphics/flag02.jpg",   "Audio/zik.ogg",
                            "data/trebuchet_32px.fnt",   "data/fur_gpu_core.jpg", "data/fur_color.jpg",
                            "data/fur_gpu_mem.jpg",      "media/particule.jpg",   "data/plastic_bluethingroove_df_.jpg"};
  for (const char* f : required) EXPECT_TRUE(manifest.count(std::string("program/") + f)) << f;
  for (const auto& e : manifest) {
    const test_assets::ManifestRow& row = e.second;
    if (row.group != "program") continue;
    SCOPED_TRACE(row.key);
    // For this group the row's key is the path below the bin folder, while row.file is the path of
    // the generated original below the asset folder.
    std::vector<unsigned char> beside, generated;
    ASSERT_TRUE(test_assets::ReadFile(test_assets::BinDir() + "/" + row.key, &beside)) << "not beside the programs";
    ASSERT_TRUE(test_assets::ReadFile(test_assets::AssetDir() + "/" + row.file, &generated));
    EXPECT_EQ(beside, generated);
    if (row.kind == "jpeg") test_assets::ExpectJpeg(beside.data(), beside.size(), row.width, row.height);
  }
}

TEST(ProgramFolderFiles, ScoreScreenFontAndItsPage) {
  std::vector<unsigned char> fnt, page;
  ASSERT_TRUE(test_assets::ReadFile(test_assets::BinDir() + "/data/trebuchet_32px.fnt", &fnt));
  // The page named by the descriptor sits in the same folder.
  tinyxml2::XMLDocument doc;
  // The length is passed because the vector holds the raw file bytes with no terminator after
  // them.
  ASSERT_EQ(doc.Parse(reinterpret_cast<const char*>(fnt.data()), fnt.size()), tinyxml2::XML_SUCCESS);
  const char* file = doc.FirstChildElement("font")->FirstChildElement("pages")->FirstChildElement("page")->Attribute("file");
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(test_assets::ReadFile(test_assets::BinDir() + "/data/" + file, &page)) << file;
  std::string pageFile;
  test_assets::ExpectBitmapFont(reinterpret_cast<const char*>(fnt.data()), fnt.size(), page, &pageFile);
}

TEST(ProgramFolderFiles, MusicIsAnOggVorbisLoopOf30To60Seconds) {
  OggVorbis_File vf;
  std::string path = test_assets::BinDir() + "/Audio/zik.ogg";
  // ov_fopen returns 0 on success and leaves vf open until ov_clear. The link number -1 in the
  // calls below means the current link for ov_info and the whole stream for the totals.
  ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0) << path;
  const vorbis_info* info = ov_info(&vf, -1);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->channels, 2);
  EXPECT_EQ(info->rate, 44100);
  double seconds = ov_time_total(&vf, -1);
  EXPECT_GE(seconds, 30.0);
  EXPECT_LE(seconds, 60.0);
  // Sound from the first second on, and the whole stream decodes.
  char buf[4096];
  int section = 0;
  long total = 0, loud = 0;
  for (;;) {
    // The arguments after the buffer size ask for little-endian, 2-byte, signed samples. The
    // result is a byte count, 0 at the end of the stream and negative for an error.
    long n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
    ASSERT_GE(n, 0) << "decoder error";
    if (n == 0) break;
    const short* s = reinterpret_cast<const short*>(buf);
    // Samples of the two channels alternate, so n bytes hold n / 2 values and the first second is
    // the first 88200 of them. A value counts as loud beyond 1000 of a possible 32767.
    for (long i = 0; i < n / 2; ++i)
      if (total + i < 44100 * 2 && (s[i] > 1000 || s[i] < -1000)) ++loud;
    total += n / 2;
  }
  // ov_pcm_total counts samples per channel, hence the factor 2: a 30-second stream has 1323000
  // per channel and 2646000 values here.
  EXPECT_EQ(total, static_cast<long>(ov_pcm_total(&vf, -1) * 2));
  EXPECT_GT(loud, 1000) << "the first second is silent";
  ov_clear(&vf);
}

}  // namespace
