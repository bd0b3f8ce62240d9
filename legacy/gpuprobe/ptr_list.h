// Singly linked list of pointers (GPU records, RenderWindows, extension
// names, pixel formats, GL limit entries). The list owns its nodes, not its
// items: whoever holds the list frees the items. No locks: lists are filled
// and changed on the UI thread.
#pragma once

#include <cstdint>

// The next value of the library's process-wide serial counter (first value
// 1). Every new list node and every new RenderWindow takes one. Thread-safe.
int32_t NextSerialId();

struct PtrListNode {
  PtrListNode *next;
  int32_t serialId;
  void *item;
};

class PtrList {
public:
  PtrList() { init(); }
  ~PtrList() { clear(); }
  PtrList(const PtrList &) = delete;
  PtrList &operator=(const PtrList &) = delete;

  // Empty list, without freeing anything (for a list that holds no nodes).
  void init();
  // Adds item after the tail; returns the new node's serial id.
  int32_t append(void *item);
  // Frees every node (not the items) and empties the list.
  void clear();
  // The index-th node from the head (0: the head), which becomes the cursor;
  // null when the list is shorter. Walk on through node->next.
  PtrListNode *seek(int32_t index);
  // The cursor set by the last seek (null when none).
  PtrListNode *cursorNode() const { return cursor; }
  // The item of the index-th node (0-based), or null when index is negative
  // or at or beyond the count.
  void *itemAt(int32_t index) const;

  int32_t getCount() const { return count; }
  PtrListNode *first() const { return head; }

private:
  PtrListNode *head;
  PtrListNode *tail;
  PtrListNode *cursor;
  int32_t count;
};
