// The demos' data access: the program's one emdata binding, and meshes
// filled from the data library.
#include "demo_data.h"

#include "emdata_binding.h"
#include "mesh.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// The demos look their data up through the program's binding, so that the
// program's unbind at exit frees the library (a second binding of their
// own kept it loaded).
TEST(DemoData, GoesThroughTheProgramsOneBinding) {
  ASSERT_NE(nullptr, DemoData());
  EXPECT_EQ(&g_emdataBinding, DemoData());
  UnbindDataLibrary(&g_emdataBinding);
  EXPECT_EQ(nullptr, GetModuleHandleA("emdata.dll")) << "another binding keeps emdata.dll loaded";
  EXPECT_NE(nullptr, DemoData()) << "bound again on the next use";
}

// A table whose one mesh claims more vertices than can be allocated.
const MeshVertex kVertices[3] = {};
const MeshFace kFaces[1] = {{0, 1, 2}};
int g_vertexCount = 3;
int WINAPI NoBlob(const char *) { return 0; }
const void *WINAPI NoBlobData(const char *) { return nullptr; }
int WINAPI VertexCount(const char *) { return g_vertexCount; }
int WINAPI FaceCount(const char *) { return 1; }
const MeshVertex *WINAPI Vertices(const char *) { return kVertices; }
const MeshFace *WINAPI Faces(const char *) { return kFaces; }

TEST(DemoData, MeshWhoseArraysCannotBeAllocatedIsRefused) {
  // 2^31 - 1 vertices of 16-byte entries: 32 GB an array.
  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatusEx(&memory);
  if (sizeof(void *) == 8 && memory.ullTotalPageFile > (32ull << 30))
    GTEST_SKIP() << "this machine could commit 32 GB";
  DataLibraryBinding table;
  table.blobSize = NoBlob;
  table.blobData = NoBlobData;
  table.meshVertexCount = VertexCount;
  table.meshFaceCount = FaceCount;
  table.meshVertices = Vertices;
  table.meshFaces = Faces;
  SetDemoDataForTesting(&table);
  cMesh mesh;
  g_vertexCount = 3;
  EXPECT_TRUE(FillMeshFromData(&mesh, "any", 1.0f));
  EXPECT_EQ(3u, mesh.vertexCount);
  g_vertexCount = 0x7FFFFFFF;
  EXPECT_FALSE(FillMeshFromData(&mesh, "any", 1.0f));
  EXPECT_EQ(0u, mesh.vertexCount);
  EXPECT_EQ(0u, mesh.faceCount);
  EXPECT_EQ(nullptr, mesh.positions);
  SetDemoDataForTesting(nullptr);
}

}  // namespace
