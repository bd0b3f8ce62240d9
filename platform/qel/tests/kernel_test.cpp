// Kernel services of qel_3d_x64.dll: trace log by level, the lines kept
// before the first open, ids, clock, aligned arrays, meshes and pools.

#include "qel3d_kernel.h"
#include "qel3d_mesh.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Calls the kernel classes and functions directly, with no engine, window or scene. The log tests
// write to a file of their own, close the log and then search the whole file; it is read in binary
// mode so that the "\r\n" at the end of each line survives. The mesh and pool tests allocate
// first, since that decides whether there are arrays to work on, and then compare what the
// accessors say with the raw arrays behind them.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Has(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }

TEST(Log, WritesLinesUpToItsLevel) {
  // The level given at open, and which of the four kinds of line should then be in the file. Level
  // 2, for example, lets errors and warnings through.
  struct Row {
    int level;
    bool error, warning, info, debug;
  } rows[] = {
      {1, true, false, false, false}, {2, true, true, false, false}, {3, true, true, true, false},
      {4, true, true, true, true},    {0, true, false, false, false},  // clamped to 1
      {9, true, true, true, true},                                     // clamped to 4
  };
  for (const Row &r : rows) {
    qel3d::Log log;
    const std::string path = "log_level_" + std::to_string(r.level) + ".txt";
    ASSERT_TRUE(log.open(path.c_str(), r.level));
    log.tracef(qel3d::kTraceError, "e%d", 1);
    log.tracef(qel3d::kTraceWarning, "w%d", 2);
    log.tracef(qel3d::kTraceInfo, "i%d", 3);
    log.tracef(qel3d::kTraceDebug, "d%d", 4);
    // Closed before reading, so that all lines are in the file.
    log.close();
    const std::string text = ReadFile(path);
    // The line end is part of the searched text, so a line with something added after the message
    // would not match.
    EXPECT_EQ(Has(text, "[ERROR] e1\r\n"), r.error) << r.level << "\n" << text;
    EXPECT_EQ(Has(text, "[WARNING] w2\r\n"), r.warning) << r.level;
    EXPECT_EQ(Has(text, "[INFO] i3\r\n"), r.info) << r.level;
    EXPECT_EQ(Has(text, "[DEBUG] d4\r\n"), r.debug) << r.level;
  }
}

TEST(Log, KeepsLinesFromBeforeTheFirstOpen) {
  qel3d::Log log;
  // No level is known yet at this point, so lines of both kinds are handed in and the level is
  // applied at open.
  log.trace(qel3d::kTraceError, "early error");
  log.trace(qel3d::kTraceDebug, "early debug");
  ASSERT_TRUE(log.open("log_early.txt", 3));
  log.trace(qel3d::kTraceInfo, "after open");
  log.close();
  // Lines are kept only ahead of the first open; after a close they do not get into the file.
  log.trace(qel3d::kTraceError, "after close");
  const std::string text = ReadFile("log_early.txt");
  EXPECT_TRUE(Has(text, "[ERROR] early error\r\n")) << text;
  EXPECT_FALSE(Has(text, "early debug")) << text;  // above the level given at open
  EXPECT_LT(text.find("early error"), text.find("after open"));
  EXPECT_FALSE(Has(text, "after close"));
}

TEST(Log, CutsLongTextsAtACharacterBoundary) {
  qel3d::Log log;
  ASSERT_TRUE(log.open("log_long.txt", 4));
  // 4094 ASCII bytes, then a 3-byte character that would need bytes 4094..4096.
  std::string text(4094, 'a');
  text += "\xE2\x82\xAC";
  // The text makes 4094 + 3 = 4097 bytes. Cutting by bytes alone after 4095 or 4096 would leave a
  // broken character at the end, so the whole character has to go.
  log.tracef(qel3d::kTraceInfo, "%s", text.c_str());
  log.close();
  const std::string file = ReadFile("log_long.txt");
  EXPECT_TRUE(Has(file, std::string(4094, 'a') + "\r\n")) << file.size();
  EXPECT_FALSE(Has(file, "\xE2"));
}

TEST(Log, LinesOfManyThreadsStayWhole) {
  qel3d::Log log;
  ASSERT_TRUE(log.open("log_threads.txt", 3));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is copied, because the loop changes it while the threads run; the log is
    // shared by reference, as it is the thing under test.
    threads.emplace_back([&log, t] {
      for (int i = 0; i < 200; ++i)
        log.tracef(qel3d::kTraceInfo, "thread %d line %03d end", t, i);
    });
  }
  // All threads have to finish before the log is closed and before it goes out of scope.
  for (std::thread &thread : threads)
    thread.join();
  log.close();
  const std::string text = ReadFile("log_threads.txt");
  size_t lines = 0;
  // Steps over both bytes of each line end. 4 threads with 200 lines each make 800, so a lost line
  // would change the count.
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2)
    ++lines;
  EXPECT_EQ(lines, 800u);
  for (int t = 0; t < 4; ++t)
    EXPECT_TRUE(Has(text, "[INFO] thread " + std::to_string(t) + " line 199 end\r\n"));
}

TEST(Kernel, IdsAreUniqueAndIncreasing) {
  const int first = qel3d::GenId();
  EXPECT_GT(first, 0);
  // The exact step of 1 holds because nothing else takes an id between the two calls.
  EXPECT_EQ(qel3d::GenId(), first + 1);
  EXPECT_TRUE(qel3d::Is64BitApp());
}

TEST(Kernel, TimerCountsMicroseconds) {
  qel3d::Timer timer;
  qel3d::ThreadSleep(50);
  const uint32_t us = timer.get_microseconds();
  // The bounds are wide: a sleep of 50 ms may end a little early on a coarse clock, or much later
  // on a busy machine.
  EXPECT_GE(us, 40000u);
  EXPECT_LT(us, 2000000u);
  // The two values come from separate readings, and one is in whole milliseconds, so they may
  // differ slightly.
  EXPECT_NEAR(timer.get_seconds() * 1000.0, double(timer.get_milliseconds()), 2.0);
  timer.reset();
  EXPECT_LT(timer.get_microseconds(), 40000u);
}

TEST(Kernel, AlignedArrays) {
  for (size_t alignment : {4u, 16u, 64u}) {
    void *raw = nullptr;
    // 262144 words of 4 bytes are 1 MiB. The returned pointer is the aligned one to work with,
    // while raw receives the one needed for freeing.
    uint32_t *words = qel3d::AlignedNew_u32(262144, alignment, &raw);
    ASSERT_NE(words, nullptr);
    EXPECT_NE(raw, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(words) % alignment, 0u);
    // The array comes zeroed; the first and the last word stand for the rest.
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[262143], 0u);
    qel3d::AlignedDelete_u32(raw);
  }
  // Starts out as something other than null, so the check below proves that a refused call clears
  // it.
  void *raw = reinterpret_cast<void *>(1);
  EXPECT_EQ(qel3d::AlignedNew_f32(0, 16, &raw), nullptr);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(qel3d::AlignedNew_f32(8, 12, &raw), nullptr);  // not a power of two
  qel3d::AlignedDelete_f32(nullptr);
}

TEST(MeshData, AllocationRules) {
  struct Row {
    uint32_t vertices, faces;
    int indexSize, components;
    bool ok;
  } rows[] = {
      {3, 1, 32, 3, true},  {3, 1, 16, 4, true},    {0, 1, 32, 3, false},
      {3, 0, 32, 3, false}, {3, 1, 8, 3, false},    {3, 1, 32, 2, false},
      {65536, 1, 16, 3, true}, {65537, 1, 16, 3, false},  // 16-bit indices reach 65535
  };
  // A refused allocation must leave an empty mesh: no vertices and no position array. With 65536
  // vertices the highest index is 65535, which still fits into 16 bits.
  for (const Row &r : rows) {
    qel3d::MeshData mesh;
    EXPECT_EQ(mesh.allocate(r.vertices, r.faces, r.indexSize, r.components), r.ok)
        << r.vertices << " " << r.faces << " " << r.indexSize << " " << r.components;
    EXPECT_EQ(mesh.get_num_vertices(), r.ok ? r.vertices : 0u);
    EXPECT_EQ(mesh.get_positions() != nullptr, r.ok);
  }
}

TEST(MeshData, ElementsAndMarks) {
  qel3d::MeshData mesh;
  ASSERT_TRUE(mesh.allocate(3, 1, 16, 4));
  mesh.set_vertex_position(2, qel3d::vec4{1, 2, 3, 0.5f});
  const qel3d::vec4 p = mesh.get_vertex_position(2);
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.w, 0.5f);
  // Four floats per vertex, so vertex 2 starts at 8 and its z is at 10.
  EXPECT_EQ(mesh.get_positions()[2 * 4 + 2], 3.0f);
  EXPECT_EQ(mesh.get_vertex_position(7).w, 1.0f);  // out of range
  EXPECT_TRUE(mesh.set_face(0, 0, 1, 2));
  // With three vertices the valid indices are 0 to 2. The refused call must not touch the face,
  // whose third index is still 2 below.
  EXPECT_FALSE(mesh.set_face(0, 0, 1, 3));
  uint32_t a, b, c;
  ASSERT_TRUE(mesh.get_face(0, &a, &b, &c));
  EXPECT_EQ(static_cast<uint16_t *>(mesh.get_indices())[2], 2);
  // Setting a vertex does not mark the positions; whoever changes them has to do so.
  EXPECT_FALSE(mesh.positions_changed());
  mesh.mark_positions_changed();
  EXPECT_TRUE(mesh.positions_changed());
  mesh.clear_change_marks();
  EXPECT_FALSE(mesh.positions_changed());
}

TEST(VertexPool, RawPositionsFollowTheVertices) {
  qel3d::VertexPool pool;
  EXPECT_FALSE(pool.allocate(0, true));
  ASSERT_TRUE(pool.allocate(4, true));
  pool.set_vertex_position(3, qel3d::vec4{7, 8, 9, 1});
  ASSERT_NE(pool.get_raw_positions(), nullptr);
  // The raw array has three floats per vertex, without w, so vertex 3 starts at 3 * 3 = 9.
  EXPECT_EQ(pool.get_raw_positions()[9], 7.0f);
  EXPECT_EQ(pool.get_raw_positions()[11], 9.0f);
  // Writing through the pointer goes past the setter, so the raw copy follows only after the sync
  // call.
  pool.get_positions()[0] = qel3d::vec4{4, 5, 6, 1};
  pool.sync_raw_positions_from_positions();
  EXPECT_EQ(pool.get_raw_positions()[1], 5.0f);
  // A pool can be allocated again; the new size and the choice about raw positions replace the old
  // ones.
  ASSERT_TRUE(pool.allocate(2, false));
  EXPECT_EQ(pool.get_raw_positions(), nullptr);
  EXPECT_EQ(pool.get_num_vertices(), 2u);
}

}  // namespace
