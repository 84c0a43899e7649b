#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_UTIL_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_UTIL_H_

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_str.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_table.h"

constexpr int kBrxDateBytes = 128;
// Longest request URI the escape takes.
constexpr int kBrxMaxUriBytes = 2048;

// "Thu, 01 Jan 1970 00:00:00 GMT" of `now` plus `offset` seconds.
int brx_http_date_at(char out[kBrxDateBytes], time_t now, int offset);
// The same for the current time.
int brx_http_date(char out[kBrxDateBytes], int offset);
// Percent-escapes at most `max_length` bytes of `src`; `dst` holds three
// bytes per input byte plus one.
int brx_url_encode(char* dst, const char* src, int max_length);
// Un-escapes "%XX" and "+"; -1 for a "%" without two hex digits.
int brx_url_decode(const char* src, char* dst);
// "?k=v&k2" of the table's entries in order, escaped; an empty table leaves
// `out` untouched.
int brx_table_to_query_string(const brx_table* t, brx_str* out);
// Standard Base64 with "=" padding, no terminator; returns the count.
int brx_base64_encode(const uint8_t* bytes, int length, char* out);
// New 16-byte digest in a zeroed 17-byte block (free()).
uint8_t* brx_md5(const void* bytes, size_t length);
// Natural order (numbers by magnitude, blanks skipped).
int brx_natural_compare(const char* a, const char* b);
int brx_natural_casecompare(const char* a, const char* b);
// Stable insertion sort into brx_natural_casecompare order.
void brx_sort_header_names(char** names, int count);
const char* brx_method_name(int method);
// Base-10 with unsigned 64-bit rules, saturating; "-" negates.
int64_t brx_parse_int64(const char* text);
uint64_t brx_parse_uint64(const char* text);
// New heap text (free()) of a printf format.
char* brx_format(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
int brx_strcasecmp(const char* a, const char* b);
int brx_strncasecmp(const char* a, const char* b, size_t n);

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_BRIX_C_SDK_BRIX_UTIL_H_
