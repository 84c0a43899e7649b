#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_TABLE_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_TABLE_H_

#include <stdint.h>

// Ordered string map for headers and query parameters: entries keep their
// insertion order, keys compare case-sensitively, at most 256 entries.
struct brx_table_entry {
  char* key;
  char* value;
};

struct brx_table_store {
  brx_table_entry* entries;
  int32_t count;
  int32_t entry_size;
  int32_t capacity;
};

constexpr int kBrxTableMaxEntries = 256;

struct brx_table {
  brx_table_store* store;
  int32_t index[kBrxTableMaxEntries];  // 1-based entry numbers, 0 empty
};

// A table for `capacity` entries (at least 1); more than 256 is refused.
brx_table* brx_table_create(int capacity);
void brx_table_free(brx_table* t);
void brx_table_clear(brx_table* t);
// Inserts, or replaces the value of an existing key in its first position.
int brx_table_add(brx_table* t, const char* key, const char* value);
// Replaces the value of an existing key only.
int brx_table_set_existing(brx_table* t, const char* key, const char* value);
const char* brx_table_get(const brx_table* t, const char* key);
int brx_table_is_empty(const brx_table* t);
int brx_table_count(const brx_table* t);
const brx_table_entry* brx_table_at(const brx_table* t, int i);
// Leaves exactly `from`'s entries in `to`, in `from`'s order.
void brx_table_copy(brx_table* to, const brx_table* from);
// Adds "name: value" of one raw response header line; other lines add
// nothing.
void brx_table_add_header_line(brx_table* t, const char* line, int len);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_TABLE_H_
