/*
 * Implements a small heap string whose stored texts all go through one helper that makes a fresh
 * NUL-terminated copy and records its length. Setting, copying and splitting share that helper,
 * while the trimming functions share a template that edits the buffer in place. Queries first
 * check for a null or empty string, so callers may pass a null pointer.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"

#include <stdlib.h>
#include <string.h>

namespace {

// Copies before freeing, so `bytes` may point into the string's own text, and a failed allocation
// leaves the old text and length as they were.
void AssignBytes(brx_str* s, const char* bytes, int32_t len) {
  char* copy = static_cast<char*>(malloc(len + 1));
  if (!copy) return;
  memcpy(copy, bytes, len);
  copy[len] = '\0';
  free(s->data);
  s->data = copy;
  s->len = len;
}

// Drops the leading and trailing bytes that `strip` accepts.
template <typename Pred>
void TrimWhere(brx_str* s, Pred strip) {
  if (brx_str_is_empty(s)) return;
  int32_t begin = 0;
  int32_t end = s->len;
  while (begin < end && strip(s->data[begin])) ++begin;
  while (end > begin && strip(s->data[end - 1])) --end;
  if (begin == 0 && end == s->len) return;
  // The two ranges can overlap, hence memmove. For a quoted ab of length 4, begin is 1 and end is
  // 3, so two bytes move to the front. A fully stripped text becomes "", not null.
  memmove(s->data, s->data + begin, end - begin);
  s->data[end - begin] = '\0';
  s->len = end - begin;
}

}  // namespace

brx_str* brx_str_create() {
  return static_cast<brx_str*>(calloc(1, sizeof(brx_str)));
}

// Frees the struct as well, so it suits strings from brx_str_create; a struct on the stack is
// emptied with brx_str_clear.
void brx_str_free(brx_str* s) {
  if (!s) return;
  free(s->data);
  free(s);
}

void brx_str_clear(brx_str* s) {
  if (!s) return;
  free(s->data);
  s->data = nullptr;
  s->len = 0;
}

void brx_str_set(brx_str* s, const char* text) {
  if (!s || !text) return;
  AssignBytes(s, text, static_cast<int32_t>(strlen(text)));
}

void brx_str_copy(brx_str* s, const brx_str* from) {
  if (!s) return;
  if (brx_str_is_empty(from)) {
    AssignBytes(s, "", 0);
    return;
  }
  AssignBytes(s, from->data, from->len);
}

const char* brx_str_data(const brx_str* s) { return s ? s->data : nullptr; }

int32_t brx_str_len(const brx_str* s) { return s && s->data ? s->len : 0; }

int brx_str_is_null(const brx_str* s) { return !s || !s->data; }

int brx_str_is_empty(const brx_str* s) {
  return !s || !s->data || s->len == 0 || s->data[0] == '\0';
}

int brx_str_find_char(const brx_str* s, char c) {
  if (brx_str_is_empty(s)) return -1;
  for (int32_t i = 0; i < s->len; ++i) {
    if (s->data[i] == c) return i;
  }
  return -1;
}

void brx_str_split(const brx_str* s, int pos, brx_str* before,
                   brx_str* after) {
  // Resetting both outputs first means that a position out of range leaves them null.
  brx_str_clear(before);
  brx_str_clear(after);
  if (brx_str_is_empty(s) || pos < 0 || pos >= s->len) return;
  if (before) AssignBytes(before, s->data, pos);
  // The byte at `pos` goes to neither side: "a:b" split at 1 gives "a" and "b".
  if (after) AssignBytes(after, s->data + pos + 1, s->len - pos - 1);
}

void brx_str_tolower(brx_str* s) {
  if (brx_str_is_null(s)) return;
  for (int32_t i = 0; i < s->len; ++i) {
    if (s->data[i] >= 'A' && s->data[i] <= 'Z') s->data[i] += 'a' - 'A';
  }
}

char* brx_str_dup(const brx_str* s) {
  if (brx_str_is_empty(s)) return nullptr;
  return strdup(s->data);
}

void brx_str_strip_quotes(brx_str* s) {
  TrimWhere(s, [](char c) { return c == '"'; });
}

void brx_str_trim_blanks(brx_str* s) {
  TrimWhere(s, [](char c) { return c == ' ' || c == '\t'; });
}

void brx_str_trim(brx_str* s) {
  TrimWhere(s, [](char c) { return static_cast<signed char>(c) <= 32; });
}

int brx_str_ends_with(const brx_str* s, const brx_str* suffix) {
  if (brx_str_is_empty(s) || brx_str_is_empty(suffix)) return 0;
  if (suffix->len > s->len) return 0;
  return memcmp(s->data + s->len - suffix->len, suffix->data, suffix->len) ==
         0;
}
