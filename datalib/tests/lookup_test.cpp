// The shared key lookup on a small table of its own.

#include "lookup.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// The arrays differ in address, so the tests can tell from the returned pointer which entry was
// matched.
const unsigned char kA[] = {1, 2, 3};
const unsigned char kB[] = {4, 5};
const unsigned char kLong62[] = {6};
const unsigned char kLong63[] = {7};
// These strings must stand before kTable, which keeps their c_str() pointers: objects of one
// source file are initialised in order of definition. They are const, so the pointers hold. Their
// lengths lie on either side of the step from 62 to 63 characters.
const std::string k62(62, 'k');
const std::string k63(63, 'm');

const datalib::BlobEntry kTable[] = {
    {"VEXA_LOGO_03", kA, 3},
    {"2336-diffuse", kB, 2},
    {k62.c_str(), kLong62, 1},
    {k63.c_str(), kLong63, 1},
};

const MeshVertex kVerts[3] = {};
const MeshFace kFaces[1] = {{0, 1, 2, 0}};
// The counts 3 and 1 differ, so an accessor that reads the wrong one is noticed.
const datalib::MeshEntry kMeshes[] = {{"VEXA", kVerts, kFaces, 3, 1}};

struct Case {
  std::string key;
  const unsigned char* expected;  // null: not found
  const char* note;
};

// Runs each key through FindBlob, BlobData and BlobSize, which must agree. The 63-character entry
// has no terminator within the compared range, so a longer key with the same start still matches
// it; the 62-character entry has one at index 62 and rejects such a key.
TEST(DataLookup, BlobKeysMatchOverAtMost63Characters) {
  const Case cases[] = {
      {"VEXA_LOGO_03", kA, "exact key"},
      {"2336-diffuse", kB, "second entry"},
      {"vexa_logo_03", nullptr, "case differs"},
      {"VEXA_LOGO_0", nullptr, "prefix of a key"},
      {"VEXA_LOGO_03 ", nullptr, "key plus a trailing blank"},
      {"", nullptr, "empty key"},
      {std::string(70, 'x'), nullptr, "70 characters, first 63 match nothing"},
      {k62, kLong62, "62-character key"},
      {k62 + "k", nullptr, "one past a 62-character key"},
      {k62 + std::string(8, 'z'), nullptr, "70 characters starting with a 62-character key"},
      {k63 + std::string(7, 'z'), kLong63, "only the first 63 characters count"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    const datalib::BlobEntry* e = datalib::FindBlob(kTable, std::size(kTable), c.key.c_str());
    EXPECT_EQ(e ? e->data : nullptr, c.expected);
    EXPECT_EQ(datalib::BlobData(kTable, std::size(kTable), c.key.c_str()), c.expected);
    int size = datalib::BlobSize(kTable, std::size(kTable), c.key.c_str());
    // Every entry of kTable has a size above zero, so a zero can only mean that the key was not
    // found.
    if (c.expected) EXPECT_GT(size, 0);
    else EXPECT_EQ(size, 0);
  }
}

// Asks through both tables, for a count and for a pointer, since strncmp itself must not be given
// null.
TEST(DataLookup, NullKeyIsNotFound) {
  EXPECT_EQ(datalib::BlobSize(kTable, std::size(kTable), nullptr), 0);
  EXPECT_EQ(datalib::BlobData(kTable, std::size(kTable), nullptr), nullptr);
  EXPECT_EQ(datalib::MeshFaceCount(kMeshes, std::size(kMeshes), nullptr), 0);
  EXPECT_EQ(datalib::MeshVertices(kMeshes, std::size(kMeshes), nullptr), nullptr);
}

TEST(DataLookup, MeshAnswersComeFromOneEntry) {
  EXPECT_EQ(datalib::MeshVertexCount(kMeshes, std::size(kMeshes), "VEXA"), 3);
  EXPECT_EQ(datalib::MeshFaceCount(kMeshes, std::size(kMeshes), "VEXA"), 1);
  EXPECT_EQ(datalib::MeshVertices(kMeshes, std::size(kMeshes), "VEXA"), kVerts);
  EXPECT_EQ(datalib::MeshFaces(kMeshes, std::size(kMeshes), "VEXA"), kFaces);
  // "VEXA_LOGO_03" begins with the mesh key but goes on where "VEXA" ends, so it must miss just as
  // the wrong case and the unknown name do.
  for (const char* miss : {"vexa", "HD6970", "VEXA_LOGO_03"}) {
    SCOPED_TRACE(miss);
    EXPECT_EQ(datalib::MeshVertexCount(kMeshes, std::size(kMeshes), miss), 0);
    EXPECT_EQ(datalib::MeshFaceCount(kMeshes, std::size(kMeshes), miss), 0);
    EXPECT_EQ(datalib::MeshVertices(kMeshes, std::size(kMeshes), miss), nullptr);
    EXPECT_EQ(datalib::MeshFaces(kMeshes, std::size(kMeshes), miss), nullptr);
  }
}

}  // namespace
