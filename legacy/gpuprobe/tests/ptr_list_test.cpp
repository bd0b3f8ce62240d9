/*
 * Exercises a list of untyped pointers through its public calls: lookup by index, walking from
 * node to node, the serial ids that append returns, clearing, and the id counter under several
 * threads. The list frees its nodes but not the items, so the tests pass addresses of locals or
 * delete their heap items themselves. The id counter is shared with other callers, so ids are
 * compared with a value taken first, not with fixed numbers.
 */
#include "ptr_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

// An item that records whether it is still alive.
struct Item {
  // The flag lives outside the item, so it can still be read once the item is gone.
  explicit Item(bool *alive) : alive(alive) { *alive = true; }
  ~Item() { *alive = false; }
  bool *alive;
};

TEST(PtrList, ItemLookup) {
  int a = 1, b = 2, c = 3;
  PtrList list;
  EXPECT_EQ(0, list.getCount());
  EXPECT_EQ(nullptr, list.itemAt(0));
  EXPECT_EQ(nullptr, list.seek(0));
  list.append(&a);
  list.append(&b);
  list.append(&c);
  EXPECT_EQ(3, list.getCount());

  // The last three indexes lie outside the list (3 is one past the end) and must give null.
  const struct {
    int32_t index;
    void *expected;
  } cases[] = {{0, &a}, {1, &b}, {2, &c}, {3, nullptr}, {100, nullptr}, {-1, nullptr}};
  for (const auto &k : cases)
    EXPECT_EQ(k.expected, list.itemAt(k.index)) << "index " << k.index;

  // seek(0) gives the head; the nodes' links walk the list in order.
  std::vector<void *> walked;
  for (PtrListNode *node = list.seek(0); node; node = node->next)
    walked.push_back(node->item);
  EXPECT_EQ((std::vector<void *>{&a, &b, &c}), walked);
  // Following the links by hand must leave the list's cursor on the head, where seek(0) put it.
  EXPECT_EQ(list.first(), list.cursorNode());
  EXPECT_EQ(&c, list.seek(2)->item);
  EXPECT_EQ(nullptr, list.seek(3));
}

TEST(PtrList, NodesTakeIncreasingSerialIds) {
  PtrList list;
  int x;
  // This call uses up an id itself: if it returns 7, the appends get 8 and 9 and the last call 10.
  const int32_t before = NextSerialId();
  const int32_t first = list.append(&x);
  const int32_t second = list.append(&x);
  EXPECT_EQ(before + 1, first);
  EXPECT_EQ(before + 2, second);
  EXPECT_EQ(first, list.seek(0)->serialId);
  EXPECT_EQ(before + 3, NextSerialId());  // shared with other users of the counter
}

TEST(PtrList, ClearFreesNodesButKeepsItems) {
  bool alive[3] = {};
  Item *items[3] = {new Item(&alive[0]), new Item(&alive[1]), new Item(&alive[2])};
  PtrList list;
  for (Item *item : items)
    list.append(item);
  list.clear();
  EXPECT_EQ(0, list.getCount());
  EXPECT_EQ(nullptr, list.itemAt(0));
  EXPECT_EQ(nullptr, list.first());
  for (bool a : alive)
    EXPECT_TRUE(a);

  // The list is usable again after clear.
  list.append(items[1]);
  EXPECT_EQ(items[1], list.itemAt(0));
  EXPECT_EQ(nullptr, list.itemAt(1));

  {
    PtrList scoped;  // destruction frees nodes only, too
    scoped.append(items[2]);
  }
  EXPECT_TRUE(alive[2]);
  for (Item *item : items)
    delete item;
}

TEST(PtrList, SerialIdsAreUniqueAcrossThreads) {
  constexpr int kThreads = 4, kEach = 1000;
  std::vector<std::vector<int32_t>> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&ids, t] {
      // Each thread fills its own vector in the presized outer one, so the counter is all they
      // contend for.
      for (int i = 0; i < kEach; ++i)
        ids[t].push_back(NextSerialId());
    });
  for (std::thread &thread : threads)
    thread.join();
  std::vector<int32_t> all;
  for (const auto &v : ids)
    all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  // Sorting puts equal ids side by side, so finding no equal neighbours proves there are no
  // duplicates.
  EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end()));
  // 4000 distinct ids spanning exactly 3999 also means that none was skipped.
  EXPECT_EQ(kThreads * kEach - 1, all.back() - all.front());
}

} // namespace
