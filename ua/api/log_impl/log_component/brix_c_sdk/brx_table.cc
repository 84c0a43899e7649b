/*
 * Keeps string pairs in an array in insertion order and finds them through a separate hash index
 * with linear probing. The index holds entry numbers plus one, so a zeroed index is an empty one,
 * and only its first `capacity` slots are used. Adding a key may first grow the store, which
 * rebuilds the index because slots depend on the capacity. The table owns copies of its keys and
 * values and frees them on replace, clear and free.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

#include <stdlib.h>
#include <string.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"

namespace {

// djb2 over signed bytes, unsigned 64-bit arithmetic.
uint64_t KeyHash(const char* key) {
  uint64_t h = 5381;
  for (const char* p = key; *p; ++p) {
    h = h * 33 + static_cast<uint64_t>(static_cast<int64_t>(
                     static_cast<signed char>(*p)));
  }
  return h;
}

brx_table_store* StoreCreate(int capacity) {
  brx_table_store* s =
      static_cast<brx_table_store*>(calloc(1, sizeof(brx_table_store)));
  if (!s) return nullptr;
  s->entries = static_cast<brx_table_entry*>(
      calloc(capacity, sizeof(brx_table_entry)));
  if (!s->entries) {
    free(s);
    return nullptr;
  }
  s->entry_size = sizeof(brx_table_entry);
  s->capacity = capacity;
  return s;
}

// `with_texts` is false when the key and value pointers have moved to another store; freeing them
// here as well would leave that store with dangling pointers.
void StoreFree(brx_table_store* s, bool with_texts) {
  if (!s) return;
  if (with_texts) {
    for (int i = 0; i < s->count; ++i) {
      free(s->entries[i].key);
      free(s->entries[i].value);
    }
  }
  free(s->entries);
  free(s);
}

// The slot holding `key`, or the first empty slot of its probe sequence
// (*found 0), or -1 when the sequence holds neither.
int FindSlot(const brx_table* t, const char* key, bool* found) {
  const int capacity = t->store->capacity;
  // For the key "a" the hash is 5381 * 33 + 97 = 177670, so with capacity 16 the probe starts at
  // slot 6 and wraps around after slot 15.
  const uint64_t home = KeyHash(key) % capacity;
  *found = false;
  for (int i = 0; i < capacity; ++i) {
    int slot = static_cast<int>((home + i) % capacity);
    int32_t entry = t->index[slot];
    // An empty slot proves that the key is absent: entries are not removed one by one, so no probe
    // sequence has a gap in it.
    if (entry == 0) return slot;
    if (strcmp(t->store->entries[entry - 1].key, key) == 0) {
      *found = true;
      return slot;
    }
  }
  return -1;
}

bool ReplaceValue(brx_table* t, int slot, const char* value) {
  // The new text is copied before the old one is freed, so on failure the entry keeps its value,
  // and `value` may be the entry's own text.
  char* copy = strdup(value);
  if (!copy) return false;
  brx_table_entry& e = t->store->entries[t->index[slot] - 1];
  free(e.value);
  e.value = copy;
  return true;
}

void Grow(brx_table* t) {
  const int capacity = t->store->capacity;
  if (capacity >= kBrxTableMaxEntries) return;
  // Doubles up to the limit of the fixed index: 20 becomes 40, but 200 becomes 256.
  int grown = capacity * 2 > kBrxTableMaxEntries ? kBrxTableMaxEntries
                                                  : capacity * 2;
  brx_table_store* old = t->store;
  brx_table_store* fresh = StoreCreate(grown);
  // Nothing in the table has changed yet, so a failed growth leaves it usable at its old size.
  if (!fresh) return;
  t->store = fresh;
  // Old slots were computed modulo the old capacity, so each entry is probed again. Walking the
  // old array in order keeps the insertion order.
  memset(t->index, 0, sizeof(t->index));
  for (int i = 0; i < old->count; ++i) {
    bool found;
    int slot = FindSlot(t, old->entries[i].key, &found);
    fresh->entries[fresh->count++] = old->entries[i];
    t->index[slot] = fresh->count;
  }
  StoreFree(old, false);
}

}  // namespace

brx_table* brx_table_create(int capacity) {
  if (capacity > kBrxTableMaxEntries) return nullptr;
  if (capacity < 1) capacity = 1;
  brx_table* t = static_cast<brx_table*>(calloc(1, sizeof(brx_table)));
  if (!t) return nullptr;
  t->store = StoreCreate(capacity);
  if (!t->store) {
    free(t);
    return nullptr;
  }
  return t;
}

void brx_table_free(brx_table* t) {
  if (!t) return;
  StoreFree(t->store, true);
  free(t);
}

void brx_table_clear(brx_table* t) {
  if (!t) return;
  for (int i = 0; i < t->store->count; ++i) {
    free(t->store->entries[i].key);
    free(t->store->entries[i].value);
  }
  t->store->count = 0;
  memset(t->index, 0, sizeof(t->index));
}

int brx_table_add(brx_table* t, const char* key, const char* value) {
  if (!t || !key || !value) return BRX_ERR_BAD_ARGUMENT;
  // With capacity 10, seven entries give 70 and stay; eight give 80, so the next add grows the
  // store to 20. This runs before the lookup, so replacing a value can grow it too.
  if (t->store->count * 100 / t->store->capacity > 70) Grow(t);
  bool found;
  int slot = FindSlot(t, key, &found);
  if (found) return ReplaceValue(t, slot, value) ? BRX_OK : BRX_ERR_NO_MEMORY;
  if (slot < 0 || t->store->count == t->store->capacity) {
    return BRX_ERR_TOO_LARGE;
  }
  char* key_copy = strdup(key);
  char* value_copy = strdup(value);
  if (!key_copy || !value_copy) {
    free(key_copy);
    free(value_copy);
    return BRX_ERR_NO_MEMORY;
  }
  t->store->entries[t->store->count++] = {key_copy, value_copy};
  // The count has just been raised, so it equals the new entry's 1-based number.
  t->index[slot] = t->store->count;
  return BRX_OK;
}

int brx_table_set_existing(brx_table* t, const char* key, const char* value) {
  if (!t || !key || !value) return BRX_ERR_BAD_ARGUMENT;
  bool found;
  int slot = FindSlot(t, key, &found);
  if (!found) return BRX_ERR_BAD_ARGUMENT;
  return ReplaceValue(t, slot, value) ? BRX_OK : BRX_ERR_NO_MEMORY;
}

// The pointer belongs to the table and ends with the next replacement of this value, clear or
// free.
const char* brx_table_get(const brx_table* t, const char* key) {
  if (!t || !key) return nullptr;
  bool found;
  int slot = FindSlot(t, key, &found);
  return found ? t->store->entries[t->index[slot] - 1].value : nullptr;
}

int brx_table_is_empty(const brx_table* t) {
  return !t || t->store->count == 0;
}

int brx_table_count(const brx_table* t) { return t ? t->store->count : 0; }

// The entry lies inside the store, so an add that grows the table invalidates the pointer.
const brx_table_entry* brx_table_at(const brx_table* t, int i) {
  if (!t || i < 0 || i >= t->store->count) return nullptr;
  return &t->store->entries[i];
}

void brx_table_copy(brx_table* to, const brx_table* from) {
  // Copying a table to itself must stop here, since the clear below would wipe the source.
  if (!to || !from || to == from) return;
  brx_table_clear(to);
  for (int i = 0; i < from->store->count; ++i) {
    brx_table_add(to, from->store->entries[i].key,
                  from->store->entries[i].value);
  }
}

void brx_table_add_header_line(brx_table* t, const char* line, int len) {
  if (!t || !line || len <= 0) return;
  brx_str whole = {0, nullptr};
  char* copy = static_cast<char*>(malloc(len + 1));
  if (!copy) return;
  // The line is counted by `len` and need not end in NUL, so it is copied and terminated before
  // string functions see it.
  memcpy(copy, line, len);
  copy[len] = '\0';
  brx_str_set(&whole, copy);
  free(copy);
  brx_str_trim(&whole);
  int colon = brx_str_find_char(&whole, ':');
  // Splits at the first colon, so "Date: 10:20" gives "Date" and "10:20". A status line without a
  // colon, or a line starting with one, adds nothing.
  if (colon > 0) {
    brx_str name = {0, nullptr};
    brx_str value = {0, nullptr};
    brx_str_split(&whole, colon, &name, &value);
    brx_str_trim_blanks(&value);
    if (!brx_str_is_empty(&name) && !brx_str_is_empty(&value)) {
      brx_table_add(t, name.data, value.data);
    }
    brx_str_clear(&name);
    brx_str_clear(&value);
  }
  brx_str_clear(&whole);
}
