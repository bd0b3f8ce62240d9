// The OpenGL limit list: the table's shape, and the list a context of a
// given version and extension set gets.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gl_limit_list.h"
#include "ptr_list.h"

namespace {

// Checks the static table of OpenGL limits and the list that BuildGLLimitList makes from it for a
// given context. The table holds the version groups, then one separator, then the extension
// groups, and the built list keeps that order. FakeContext takes the place of a real context and
// derives its answers from the queried enum, so expected values can be computed. Each built list
// is emptied with FreeGLLimitList before it is reused or goes out of scope.
TEST(GLLimitListTest, TableHasTheGroupsAndEntriesInOrder) {
  // Also the state of the walk: -1 means the loop is still among the version groups.
  int32_t separator = -1;
  std::vector<std::string> versionGroups, extensionGroups;
  int32_t versionEntries = 0, extensionEntries = 0;
  for (int32_t i = 0; i < kGLLimitSpecCount; ++i) {
    const GLLimitSpec &s = kGLLimitSpecs[i];
    if (s.kind == kGLLimitSeparator) {
      EXPECT_EQ(separator, -1) << "one separator";
      separator = i;
      EXPECT_STREQ(s.name, "GL_CAP_SEPARATOR_01");
      EXPECT_STREQ(s.group, "");
      EXPECT_EQ(s.glEnum, 0u);
      continue;
    }
    EXPECT_NE(s.glEnum, 0u) << s.name;
    std::vector<std::string> &groups = separator < 0 ? versionGroups : extensionGroups;
    // Compares only with the previous group, so a group that came back later would be added twice;
    // the set comparison below relies on this to find such a return.
    if (groups.empty() || groups.back() != s.group)
      groups.push_back(s.group);
    (separator < 0 ? versionEntries : extensionEntries)++;
    EXPECT_EQ(s.needsExtension, separator >= 0) << s.name;
    EXPECT_EQ(std::strncmp(s.group, "GL_VERSION_", 11) == 0, separator < 0) << s.group;
  }
  EXPECT_EQ(versionGroups.size(), 14u);
  // With the separator these make the 178 entries that the list tests below count from.
  EXPECT_EQ(versionEntries, 177);
  EXPECT_EQ(extensionGroups.size(), 77u);
  EXPECT_EQ(extensionEntries, 227);
  // No group comes back later in the list.
  EXPECT_EQ(std::set<std::string>(extensionGroups.begin(), extensionGroups.end()).size(), 77u);
  EXPECT_EQ(versionGroups.front(), "GL_VERSION_1_1");
  EXPECT_EQ(versionGroups.back(), "GL_VERSION_4_4");
  EXPECT_EQ(extensionGroups.front(), "GL_ARB_color_buffer_float");
  EXPECT_EQ(extensionGroups.back(), "GL_SGI_color_matrix");
}

TEST(GLLimitListTest, EnumsOfTheNamesThatResembleOthers) {
  std::map<std::string, uint32_t> enums;
  std::map<std::string, int32_t> kinds;
  for (int32_t i = 0; i < kGLLimitSpecCount; ++i) {
    enums[kGLLimitSpecs[i].name] = kGLLimitSpecs[i].glEnum;
    // Keyed by group and name, because a limit can occur in two groups with different kinds:
    // GL_MAX_SERVER_WAIT_TIMEOUT is a plain integer under GL_VERSION_3_2 and a 64-bit one under
    // GL_ARB_sync.
    kinds[std::string(kGLLimitSpecs[i].group) + "/" + kGLLimitSpecs[i].name] = kGLLimitSpecs[i].kind;
  }
  EXPECT_EQ(enums["GL_MAX_VERTEX_ATTRIB_BINDINGS"], 0x82DAu);
  EXPECT_EQ(enums["GL_MAX_VERTEX_ATTRIB_RELATIVE_OFFSET"], 0x82D9u);
  EXPECT_EQ(enums["GL_PACK_COMPRESSED_BLOCK_WIDTH"], 0x912Bu);
  EXPECT_EQ(enums["GL_UNPACK_COMPRESSED_BLOCK_WIDTH"], 0x9127u);
  EXPECT_EQ(enums["GL_PACK_COMPRESSED_BLOCK_SIZE"], 0x912Eu);
  EXPECT_EQ(enums["GL_MAX_COMPUTE_FIXED_GROUP_INVOCATIONS_ARB"], 0x90EBu);
  EXPECT_EQ(enums["GL_MAX_COMPUTE_FIXED_GROUP_SIZE_ARB"], 0x91BFu);
  EXPECT_EQ(enums["GL_MIN_PROGRAM_TEXEL_OFFSET_EXT"], 0x8904u);
  EXPECT_EQ(enums["GL_NVX_GPU_MEMORY_INFO_DEDICATED_VIDMEM_NVX"], 0x9047u);
  EXPECT_EQ(kinds["GL_VERSION_3_2/GL_MAX_SERVER_WAIT_TIMEOUT"], kGLLimitInt);
  EXPECT_EQ(kinds["GL_ARB_sync/GL_MAX_SERVER_WAIT_TIMEOUT"], kGLLimitInt64);
  EXPECT_EQ(kinds["GL_VERSION_4_3/GL_MAX_COMPUTE_WORK_GROUP_SIZE"], kGLLimitIndexed);
  EXPECT_EQ(kinds["GL_ARB_point_parameters/GL_POINT_SIZE_MAX_ARB"], kGLLimitFloat);
}

// A context answering every query with values derived from the enum; it
// writes as many values as the real query would, and more for the
// multi-value limits, to prove the buffers hold them.
class FakeContext : public GLLimitSource {
public:
  int major = 4, minor = 5;
  bool hasInt64 = true, hasIndexed = true;
  std::set<std::string> extensions;
  std::vector<uint32_t> intQueries;

  void getIntegerv(uint32_t pname, int32_t *values) override {
    intQueries.push_back(pname);
    // This query yields two values, so the caller's buffer needs room for both even though the
    // entry's intValue shows only the first.
    if (pname == GL_MAX_VIEWPORT_DIMS) {
      values[0] = 16384;
      values[1] = 8192;
      return;
    }
    if (pname == 0xDEAD)
      return;
    values[0] = static_cast<int32_t>(pname & 0xFFF);
  }
  void getFloatv(uint32_t pname, float *values) override { values[0] = pname * 0.5f; }
  bool getInteger64v(uint32_t pname, int64_t *values) override {
    // False stands for a context without this entry point; the builder then leaves the entry out
    // of the list.
    if (!hasInt64)
      return false;
    // Bit 40 lies outside 32 bits, so a value narrowed on its way into the entry would fail the
    // comparison.
    values[0] = (int64_t{1} << 40) + pname;
    return true;
  }
  bool getIntegeri(uint32_t, uint32_t index, int32_t *values) override {
    if (!hasIndexed)
      return false;
    values[0] = 100 + static_cast<int32_t>(index);
    return true;
  }
  bool isVersionAtLeast(int mj, int mn) override { return major > mj || (major == mj && minor >= mn); }
  bool hasExtension(const char *name) override { return extensions.count(name) != 0; }
};

// Gives plain pointers to the items in list order. They still belong to the list and must not be
// used after FreeGLLimitList.
std::vector<GLLimitEntry *> Entries(PtrList &list) {
  std::vector<GLLimitEntry *> out;
  for (PtrListNode *node = list.first(); node; node = node->next)
    out.push_back(static_cast<GLLimitEntry *>(node->item));
  return out;
}

TEST(GLLimitListTest, VersionGroupsOnA45ContextWithoutExtensions) {
  FakeContext context;
  PtrList list;
  // 177 version entries and the separator, which is listed even when no extension group follows
  // it.
  EXPECT_EQ(BuildGLLimitList(context, list), 178);
  std::vector<GLLimitEntry *> entries = Entries(list);
  ASSERT_EQ(entries.size(), 178u);
  EXPECT_EQ(entries.back()->kind, kGLLimitSeparator);
  EXPECT_STREQ(entries.back()->name, "GL_CAP_SEPARATOR_01");
  EXPECT_STREQ(entries[11]->name, "GL_MAX_VIEWPORT_DIMS");
  EXPECT_EQ(entries[11]->intValue, 16384);  // the first of its two values
  EXPECT_STREQ(entries[11]->group, "GL_VERSION_1_1");
  for (GLLimitEntry *e : entries) {
    if (e->kind == kGLLimitIndexed) {
      // The fake answers 100 plus the index, so 100 and 102 show that the first and third
      // components were queried separately and stored in their places.
      EXPECT_EQ(e->indexedValues[0], 100) << e->name;
      EXPECT_EQ(e->indexedValues[2], 102) << e->name;
    }
  }
  FreeGLLimitList(list);
  EXPECT_EQ(list.getCount(), 0);
}

TEST(GLLimitListTest, OlderContextLeavesOutTheGatedEntries) {
  FakeContext context;
  context.major = 3;
  context.minor = 3;
  PtrList list;
  // A 3.3 context loses three entries and gets 175; the others are listed whatever the version,
  // even from groups newer than the context.
  EXPECT_EQ(BuildGLLimitList(context, list), 178 - 3);
  std::set<std::string> names;
  for (GLLimitEntry *e : Entries(list))
    names.insert(e->name);
  EXPECT_EQ(names.count("GL_NUM_PROGRAM_BINARY_FORMATS"), 0u);
  EXPECT_EQ(names.count("GL_MAX_COMPUTE_WORK_GROUP_COUNT"), 0u);
  EXPECT_EQ(names.count("GL_MAX_COMPUTE_WORK_GROUP_SIZE"), 0u);
  EXPECT_EQ(names.count("GL_MAX_VIEWPORTS"), 1u);  // queried whatever the version
  FreeGLLimitList(list);
}

TEST(GLLimitListTest, ExtensionGroupsFollowTheSeparator) {
  FakeContext context;
  context.extensions = {"GL_ARB_sync", "GL_ARB_compute_shader", "GL_EXT_texture_filter_anisotropic"};
  PtrList list;
  // The 178 entries of a context without extensions, then 1 for GL_ARB_sync, 11 for
  // GL_ARB_compute_shader and 1 for the anisotropic filter, 191 in all.
  EXPECT_EQ(BuildGLLimitList(context, list), 178 + 1 + 11 + 1);
  std::vector<GLLimitEntry *> entries = Entries(list);
  EXPECT_EQ(entries[177]->kind, kGLLimitSeparator);
  EXPECT_STREQ(entries[176]->group, "GL_VERSION_4_4");
  // The order comes from the table and not from the context's set, which would sort
  // GL_ARB_compute_shader before GL_ARB_sync.
  EXPECT_STREQ(entries[178]->group, "GL_ARB_sync");
  EXPECT_EQ(entries[178]->kind, kGLLimitInt64);
  EXPECT_EQ(entries[178]->int64Value, (int64_t{1} << 40) + GL_MAX_SERVER_WAIT_TIMEOUT);
  EXPECT_STREQ(entries.back()->group, "GL_EXT_texture_filter_anisotropic");
  EXPECT_EQ(entries.back()->kind, kGLLimitFloat);
  FreeGLLimitList(list);

  // Without glGetInteger64v the ARB_sync entry is absent; the integer one of
  // GL_VERSION_3_2 stays.
  context.hasInt64 = false;
  context.hasIndexed = false;
  // Builds into the same list, which the call above has emptied; the extensions are still set, so
  // only the two missing entry points differ.
  BuildGLLimitList(context, list);
  int serverWait = 0;
  for (GLLimitEntry *e : Entries(list)) {
    if (std::strcmp(e->name, "GL_MAX_SERVER_WAIT_TIMEOUT") == 0) {
      ++serverWait;
      EXPECT_EQ(e->kind, kGLLimitInt);
    }
    // Indexed limits have no integer fallback: without the indexed query they vanish from the
    // version groups and the compute shader group alike.
    EXPECT_NE(e->kind, kGLLimitIndexed);
  }
  EXPECT_EQ(serverWait, 1);
  FreeGLLimitList(list);
}

}  // namespace
