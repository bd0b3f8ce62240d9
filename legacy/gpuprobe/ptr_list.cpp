/*
 * Keeps a tail pointer so that append never walks the list, while access by index walks from the
 * head. init only resets the fields, so clear deletes the nodes first and calls it last.
 */
#include "ptr_list.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_serialCounter{0};
}

int32_t NextSerialId() { return ++g_serialCounter; }

void PtrList::init() {
  head = tail = cursor = nullptr;
  count = 0;
}

int32_t PtrList::append(void *item) {
  PtrListNode *node = new PtrListNode{nullptr, NextSerialId(), item};
  if (tail)
    tail->next = node;
  else
    head = node;
  tail = node;
  ++count;
  return node->serialId;
}

void PtrList::clear() {
  PtrListNode *node = head;
  while (node) {
    // next is read before the delete, because node is gone afterwards.
    PtrListNode *next = node->next;
    delete node;
    node = next;
  }
  init();
}

PtrListNode *PtrList::seek(int32_t index) {
  // A negative index gives null and clears the cursor too.
  PtrListNode *node = index >= 0 ? head : nullptr;
  for (int32_t i = 0; node && i < index; ++i)
    node = node->next;
  cursor = node;
  return node;
}

void *PtrList::itemAt(int32_t index) const {
  if (index < 0 || index >= count)
    return nullptr;
  PtrListNode *node = head;
  for (int32_t i = 0; node && i < index; ++i)
    node = node->next;
  return node ? node->item : nullptr;
}
