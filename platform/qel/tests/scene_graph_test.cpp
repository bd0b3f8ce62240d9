// Scene texts: what loads, with which attributes, and what is refused.

#include "qel_app.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Feeds scene texts and files to an engine whose 3D core is not started, so only the reading of
// scenes is tested and no window opens. Loading takes a text as a whole: it either replaces the
// current scene or is refused and leaves that scene alone. The question whether a file is a scene
// is a separate, cheaper one that does not load anything. Both depend on the root element name,
// which is therefore set first.
TEST(SceneGraph, LoadsWindowsWithTheirAttributes) {
  qel::AppEngine engine;
  engine.set_xml_root_node_name("shadewright");
  // Window a spells out most attributes. Window b leaves many out and gives two unusable values,
  // so it shows the defaults. The unknown element at the end must not make the load fail.
  const std::string scene =
      "<shadewright>"
      "<window name='a' title='First' width='320' height='200' gl_version_major='4' gl_version_minor='0' "
      "gl_core_profile='1' antialiasing='4X MSAA' display_waitscreen='true' init_delay='500'/>"
      "<window name='b' shared_window='a' width='0' gl_version_major='x' build_opengl_extensions_list='0'/>"
      "<script name='s' window='a' stage='INIT'>x = 1</script>"
      "<gpu_program name='p' window='a'><vertex_shader>v</vertex_shader><pixel_shader>f</pixel_shader></gpu_program>"
      "<other/>"
      "</shadewright>";
  ASSERT_TRUE(engine.core3d_load_xml_scene_graph_from_memory(scene.data(), scene.size()));
  // Only window elements count, not scripts, programs or unknown elements.
  ASSERT_EQ(engine.core3d_get_num_window3d(), 2);
  qel::Window3dAttributes a, b;
  ASSERT_TRUE(engine.core3d_get_window3d_attributes(0, &a));
  ASSERT_TRUE(engine.core3d_get_window3d_attributes(1, &b));
  // An index past the end is refused and must leave the structure as it was, because the checks on
  // b below still read it.
  EXPECT_FALSE(engine.core3d_get_window3d_attributes(2, &b));
  EXPECT_STREQ(a.name, "a");
  EXPECT_STREQ(a.title, "First");
  EXPECT_EQ(a.width, 320);
  EXPECT_EQ(a.height, 200);
  EXPECT_EQ(a.gl_major, 4);
  EXPECT_EQ(a.gl_minor, 0);
  EXPECT_TRUE(a.core_profile);
  EXPECT_FALSE(a.debug_profile);
  EXPECT_STREQ(a.antialiasing, "4X MSAA");
  EXPECT_TRUE(a.display_waitscreen);
  EXPECT_EQ(a.init_delay_ms, 500);
  // Window a does not mention this attribute, so it is on by default; window b turns it off with
  // '0'.
  EXPECT_TRUE(a.build_opengl_extensions_list);
  // Defaults and refused values.
  EXPECT_STREQ(b.shared_window, "a");
  // A width of 0 is not accepted and becomes 800; the height is absent and becomes 600.
  EXPECT_EQ(b.width, 800);
  EXPECT_EQ(b.height, 600);
  // The text 'x' is not a number, so the major version falls back to 2; together with the absent
  // minor version that gives 2.1.
  EXPECT_EQ(b.gl_major, 2);
  EXPECT_EQ(b.gl_minor, 1);
  EXPECT_STREQ(b.antialiasing, "Off");
  EXPECT_STREQ(b.title, "");
  EXPECT_FALSE(b.build_opengl_extensions_list);
  EXPECT_FALSE(b.display_waitscreen);
}

TEST(SceneGraph, RefusedTexts) {
  struct Row {
    const char *text;
    const char *note;
  } rows[] = {
      {"", "empty"},
      {"<shadewright><window name='a'>", "not well-formed"},
      {"<scene><window name='a'/></scene>", "another root"},
      {"<shadewright></shadewright>", "no window"},
      {"<shadewright><window/></shadewright>", "a window without a name"},
      {"<shadewright><window name='a'/><script window='a' stage='INIT'/></shadewright>", "a script without a name"},
      {"<shadewright><window name='a'/><script name='s' window='a' stage='LATER'/></shadewright>", "unknown stage"},
      {"<shadewright><window name='a'/><gpu_program name='p'/></shadewright>", "a program without a window"},
  };
  qel::AppEngine engine;
  engine.set_xml_root_node_name("shadewright");
  const std::string good = "<shadewright><window name='kept'/></shadewright>";
  for (const Row &r : rows) {
    // The good scene is loaded again for each row, so a row cannot profit or suffer from the one
    // before.
    ASSERT_TRUE(engine.core3d_load_xml_scene_graph_from_memory(good.data(), good.size()));
    EXPECT_FALSE(engine.core3d_load_xml_scene_graph_from_memory(r.text, std::string(r.text).size())) << r.note;
    qel::Window3dAttributes kept;
    // The window can still be asked for after the refusal, which shows that the old scene was not
    // cleared before the new text had been accepted.
    ASSERT_TRUE(engine.core3d_get_window3d_attributes(0, &kept)) << r.note;
    EXPECT_STREQ(kept.name, "kept") << "a refused scene leaves the loaded one: " << r.note;
  }
  // A file that does not exist gives false from both calls.
  EXPECT_FALSE(engine.core3d_load_xml_scene_graph("no_such_scene.xml"));
  EXPECT_FALSE(engine.core3d_is_xml_scene_graph("no_such_scene.xml"));
}

// Whether a dropped file is a scene is told by its beginning alone: the root
// element's name, after what may stand before it; the rest of the file is
// never read (a scene file that is broken further on is still a scene file,
// whose load then fails).
TEST(SceneGraph, AFileIsASceneByTheRootElementAtItsBeginning) {
  const std::string body = "<window name='a'/></shadewright>";
  struct Row {
    // A std::string and not a plain pointer, since some rows are put together at run time and one
    // contains zero bytes.
    std::string text;
    bool scene;
    const char *note;
  } rows[] = {
      {"<shadewright>" + body, true, "the root at once"},
      {"\xEF\xBB\xBF<?xml version='1.0'?>\n<!-- a <comment> -->\n<?pi x?>\n<!DOCTYPE shadewright>\n<shadewright\n>" + body,
       true, "after a byte order mark, the declaration, a comment, an instruction and a document type"},
      {"<shadewright/>", true, "an empty root"},
      {"<shadewright>" + std::string(512 * 1024, 'x') + "<unclosed", true,
       "what follows the beginning is not read"},
      {"<!--" + std::string(128 * 1024, '-') + "--><shadewright>" + body, false,
       "a root beyond the beginning is not searched for"},
      {"<shadewrights>" + body, false, "another name that begins alike"},
      {"<scene>" + body, false, "another root"},
      {"shadewright", false, "no markup"},
      {"<!-- never closed <shadewright>", false, "an open comment"},
      {"", false, "empty"},
      {std::string("\x89PNG\r\n\x1a\n", 8) + std::string(256 * 1024, '\0'), false, "an image"},
  };
  qel::AppEngine engine;
  engine.set_xml_root_node_name("shadewright");
  for (const Row &r : rows) {
    {
      // Each row overwrites the same file. The inner block closes the stream, so the content is on
      // disk before the engine opens it.
      std::ofstream out("dropped_file.xml", std::ios::binary);
      out << r.text;
    }
    // The long rows mark the limit from both sides: a root at the start counts although 512 KiB of
    // junk follow, while a root behind a comment of 128 KiB is not found.
    EXPECT_EQ(engine.core3d_is_xml_scene_graph("dropped_file.xml"), r.scene) << r.note;
  }
}

}  // namespace
