/*
 * Manages byte buffers whose unread data lies between pos and last, and chains them into circular
 * lists through the links at the start of each record. A new buffer keeps its bytes in the same
 * allocation as the record; an append that needs more room moves the unread bytes to a separate
 * block. Measuring or joining a list leaves the read positions alone, while freeing it frees its
 * buffers too.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"

#include <stdlib.h>
#include <string.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"

namespace {

// Room beyond the data that an append keeps before it grows the storage.
constexpr size_t kAppendSlack = 128;

uint8_t* InlineStorage(brx_buf* b) { return reinterpret_cast<uint8_t*>(b + 1); }

// The cast holds because node is the first member of brx_buf, so it has to stay there.
brx_buf* BufOf(brx_list* node) { return reinterpret_cast<brx_buf*>(node); }

}  // namespace

void brx_list_init(brx_list* head) { head->next = head->prev = head; }

int brx_list_is_empty(const brx_list* head) { return head->next == head; }

void brx_list_add_tail(brx_list* head, brx_buf* b) {
  b->node.prev = head->prev;
  b->node.next = head;
  head->prev->next = &b->node;
  head->prev = &b->node;
}

void brx_list_unlink(brx_buf* b) {
  b->node.prev->next = b->node.next;
  b->node.next->prev = b->node.prev;
  // Self links turn a second unlink of the same buffer into a no-op.
  b->node.next = b->node.prev = &b->node;
}

brx_buf* brx_buf_create(size_t n) {
  brx_buf* b = static_cast<brx_buf*>(calloc(1, sizeof(brx_buf) + n + 1));
  if (!b) return nullptr;
  b->node.next = b->node.prev = &b->node;
  b->start = b->pos = b->last = InlineStorage(b);
  b->end = b->start + n;
  return b;
}

brx_buf* brx_buf_create_copy(const void* bytes, size_t n) {
  brx_buf* b = brx_buf_create(n);
  if (!b) return nullptr;
  if (n) memcpy(b->start, bytes, n);
  b->last = b->start + n;
  return b;
}

void brx_buf_free(brx_buf* b) {
  if (!b) return;
  // A start that still equals the inline address means there is no separate block, and the bytes
  // go with the record.
  if (b->start != InlineStorage(b)) free(b->start);
  free(b);
}

int brx_buf_append(brx_buf* b, const void* bytes, size_t n) {
  if (!b || (!bytes && n)) return BRX_ERR_BAD_ARGUMENT;
  if (static_cast<size_t>(b->end - b->last) > n + kAppendSlack) {
    memcpy(b->last, bytes, n);
    b->last += n;
    return BRX_OK;
  }
  size_t held = b->last - b->pos;
  // Only unread bytes move, so consumed room is dropped: 100 unread plus 50 new bytes give a
  // capacity of 300, with one more byte for the NUL.
  size_t capacity = 2 * (held + n);
  uint8_t* storage = static_cast<uint8_t*>(malloc(capacity + 1));
  if (!storage) return BRX_ERR_NO_MEMORY;
  memcpy(storage, b->pos, held);
  memcpy(storage + held, bytes, n);
  storage[held + n] = 0;
  // Released only after the copy, because pos pointed into this block.
  if (b->start != InlineStorage(b)) free(b->start);
  b->start = b->pos = storage;
  b->last = storage + held + n;
  b->end = storage + capacity;
  return BRX_OK;
}

int64_t brx_buf_list_len(const brx_list* head) {
  int64_t len = 0;
  for (const brx_list* n = head->next; n != head; n = n->next) {
    const brx_buf* b = reinterpret_cast<const brx_buf*>(n);
    len += b->last - b->pos;
  }
  return len;
}

char* brx_buf_list_join(const brx_list* head) {
  int64_t len = brx_buf_list_len(head);
  char* text = static_cast<char*>(malloc(len + 1));
  if (!text) return nullptr;
  char* out = text;
  for (const brx_list* n = head->next; n != head; n = n->next) {
    const brx_buf* b = reinterpret_cast<const brx_buf*>(n);
    memcpy(out, b->pos, b->last - b->pos);
    out += b->last - b->pos;
  }
  *out = '\0';
  return text;
}

void brx_buf_list_free(brx_list* head) {
  while (!brx_list_is_empty(head)) {
    brx_buf* b = BufOf(head->next);
    brx_list_unlink(b);
    brx_buf_free(b);
  }
}
