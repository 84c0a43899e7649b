#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_STR_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_STR_H_

#include <stdint.h>

// Counted string owning a NUL-terminated heap copy. A new string is null
// (no text, length 0); "empty" means null, length 0 or a leading NUL. Every
// function accepts a missing string.
struct brx_str {
  int32_t len;
  char* data;
};

brx_str* brx_str_create();
void brx_str_free(brx_str* s);
void brx_str_clear(brx_str* s);
// Replaces the text by a copy of `text`; a missing text changes nothing.
void brx_str_set(brx_str* s, const char* text);
// Copies `from`'s text; an empty or null source leaves "".
void brx_str_copy(brx_str* s, const brx_str* from);
const char* brx_str_data(const brx_str* s);
int32_t brx_str_len(const brx_str* s);
int brx_str_is_null(const brx_str* s);
int brx_str_is_empty(const brx_str* s);
// Position of the first `c`, -1 when absent or the string is empty.
int brx_str_find_char(const brx_str* s, char c);
// Fills `before` and `after` with the bytes around position `pos`.
void brx_str_split(const brx_str* s, int pos, brx_str* before, brx_str* after);
void brx_str_tolower(brx_str* s);
// New heap text up to the first NUL (free with free()); missing when empty.
char* brx_str_dup(const brx_str* s);
void brx_str_strip_quotes(brx_str* s);
// Removes leading and trailing spaces and tabs.
void brx_str_trim_blanks(brx_str* s);
// Removes leading and trailing bytes that are at most 32 as signed bytes.
void brx_str_trim(brx_str* s);
int brx_str_ends_with(const brx_str* s, const brx_str* suffix);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRX_STR_H_
