/*
 * Turns values into the text that HTTP requests carry (dates, escaped URLs and query strings,
 * Base64, MD5 digests) and parses, compares or sorts such text. Nothing is kept between calls, so
 * the functions need no set order. NaturalCompare serves both natural comparisons and, through the
 * case-folding one, the header sort; ParseMagnitude serves both integer parsers. A query string is
 * gathered in a brx_buf from pieces that brx_url_encode escapes, and reaches the caller's string
 * only once every entry has passed. Memory returned by brx_md5 and brx_format belongs to the
 * caller.
 */
#include "ua/api/log_impl/log_component/brix_c_sdk/brix_util.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ua/api/log_impl/log_component/brix_c_sdk/brx_buf.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_define.h"
#include "ua/api/log_impl/log_component/brix_c_sdk/brx_md5.h"

namespace {

// Longest key or value a query string escapes, and the bound of one
// "?key=value" piece.
constexpr int kQueryPieceBytes = 1024;

bool IsPosixAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
         (c >= 'A' && c <= 'Z');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The cast matters because isspace is undefined for negative values, which a plain char holds for
// bytes from 0x80 where char is signed.
bool IsBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digit runs with a leading zero compare as fractions, from the left.
int CompareLeft(const char* a, const char* b) {
  for (;; ++a, ++b) {
    bool da = IsDigit(*a), db = IsDigit(*b);
    if (!da && !db) return 0;
    // A run that ends first is the smaller one, so "0" sorts before "01".
    if (!da) return -1;
    if (!db) return 1;
    if (*a != *b) return *a < *b ? -1 : 1;
  }
}

// Other digit runs compare by magnitude: the longer run is greater.
int CompareRight(const char* a, const char* b) {
  int bias = 0;
  for (;; ++a, ++b) {
    bool da = IsDigit(*a), db = IsDigit(*b);
    if (!da && !db) return bias;
    if (!da) return -1;
    if (!db) return 1;
    // The first differing digit decides only when both runs end together. For "2" against "10"
    // bias becomes 1, but the first run then ends while the second still has a digit, so the
    // result is -1.
    if (bias == 0 && *a != *b) bias = *a < *b ? -1 : 1;
  }
}

int NaturalCompare(const char* a, const char* b, bool fold_case) {
  for (;;) {
    while (IsBlank(*a)) ++a;
    while (IsBlank(*b)) ++b;
    // Held as signed char, so bytes from 0x80 compare below ASCII whatever the platform's plain
    // char is.
    signed char ca = *a, cb = *b;
    if (IsDigit(ca) && IsDigit(cb)) {
      // One leading zero on either side is enough for the fraction rule: "01" against "1" compares
      // '0' with '1' and sorts first, although both have the value 1.
      int result = (ca == '0' || cb == '0') ? CompareLeft(a, b)
                                            : CompareRight(a, b);
      if (result != 0) return result;
      // Equal runs: step past them together.
      while (IsDigit(*a) && IsDigit(*b)) {
        ++a;
        ++b;
      }
      continue;
    }
    // Reached after blanks are skipped, so trailing blanks do not make two texts differ.
    if (!ca && !cb) return 0;
    if (fold_case) {
      ca = static_cast<signed char>(toupper(static_cast<unsigned char>(ca)));
      cb = static_cast<signed char>(toupper(static_cast<unsigned char>(cb)));
    }
    if (ca != cb) return ca < cb ? -1 : 1;
    ++a;
    ++b;
  }
}

uint64_t ParseMagnitude(const char* text, bool* negative) {
  *negative = false;
  if (!text) return 0;
  while (IsBlank(*text)) ++text;
  if (*text == '+' || *text == '-') *negative = *text++ == '-';
  uint64_t value = 0;
  for (; IsDigit(*text); ++text) {
    uint64_t digit = *text - '0';
    // Tests before multiplying, since the product itself could wrap. With value
    // 1844674407370955161 a next digit of 5 still fits and gives UINT64_MAX exactly, while 6
    // saturates.
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

int brx_http_date_at(char out[kBrxDateBytes], time_t now, int offset) {
  // Names come from fixed tables rather than strftime, so the process locale cannot change the
  // header text.
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed",
                                "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (offset != 0) now += offset;
  struct tm gmt;
  if (!gmtime_r(&now, &gmt)) return BRX_ERR_INTERNAL;
  int n = snprintf(out, kBrxDateBytes, "%s, %.2d %s %.4d %.2d:%.2d:%.2d GMT",
                   kDays[gmt.tm_wday], gmt.tm_mday, kMonths[gmt.tm_mon],
                   gmt.tm_year + 1900, gmt.tm_hour, gmt.tm_min, gmt.tm_sec);
  // snprintf returns the length it wanted to write, so a value of kBrxDateBytes or more means the
  // text was cut.
  return n < 0 || n >= kBrxDateBytes ? BRX_ERR_INTERNAL : BRX_OK;
}

int brx_http_date(char out[kBrxDateBytes], int offset) {
  return brx_http_date_at(out, time(nullptr), offset);
}

int brx_url_encode(char* dst, const char* src, int max_length) {
  static const char kHex[] = "0123456789ABCDEF";
  if (!dst || !src) return BRX_ERR_INTERNAL;
  int count = 0;
  for (; *src; ++src) {
    // Counts input bytes, not output bytes, and checks before writing, so a source of exactly
    // max_length bytes passes. One byte more fails and leaves dst cut to an empty string at the
    // current position, after the bytes already escaped.
    if (++count > max_length) {
      *dst = '\0';
      return BRX_ERR_BAD_ARGUMENT;
    }
    // Unsigned, so the shift below yields a table index of 0 to 15: byte 0xC3 becomes "%C3".
    unsigned char c = *src;
    if (IsPosixAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      *dst++ = c;
    } else if (c == ' ') {
      memcpy(dst, "%20", 3);
      dst += 3;
    } else {
      *dst++ = '%';
      *dst++ = kHex[c >> 4];
      *dst++ = kHex[c & 15];
    }
  }
  *dst = '\0';
  return BRX_OK;
}

int brx_url_decode(const char* src, char* dst) {
  if (!src) {
    *dst = '\0';
    return 0;
  }
  for (; *src; ++src) {
    if (*src == '%') {
      int high = HexValue(src[1]);
      // The second digit is read only when the first is valid. A text ending right after "%"
      // therefore stops at its terminator instead of being read beyond it.
      int low = high < 0 ? -1 : HexValue(src[2]);
      if (low < 0) {
        *dst = '\0';
        return -1;
      }
      *dst++ = static_cast<char>(high * 16 + low);
      src += 2;
    } else {
      *dst++ = *src == '+' ? ' ' : *src;
    }
  }
  *dst = '\0';
  return 0;
}

int brx_table_to_query_string(const brx_table* t, brx_str* out) {
  // Tested before out, so an empty table succeeds even with a null out. Past this point out is
  // cleared, and a later failure leaves it without a query.
  if (brx_table_is_empty(t)) return BRX_OK;
  if (!out) return BRX_ERR_BAD_ARGUMENT;
  brx_str_clear(out);
  brx_buf* query = brx_buf_create(256);
  if (!query) return BRX_ERR_NO_MEMORY;
  // Room for kQueryPieceBytes input bytes that each grow to three, plus the terminator. Key and
  // value use it in turn, so the key must be appended before the value is escaped.
  char piece[3 * kQueryPieceBytes + 1];
  int result = BRX_OK;
  for (int i = 0; i < brx_table_count(t) && result == BRX_OK; ++i) {
    const brx_table_entry* e = brx_table_at(t, i);
    if (!e->key || !*e->key) {
      result = BRX_ERR_BAD_ARGUMENT;
      break;
    }
    brx_buf_append(query, i == 0 ? "?" : "&", 1);
    result = brx_url_encode(piece, e->key, kQueryPieceBytes);
    if (result != BRX_OK) break;
    brx_buf_append(query, piece, strlen(piece));
    if (e->value && *e->value) {
      // Measures the unescaped piece with its separator and "=". A 4-byte key with a 1020-byte
      // value gives 1 + 4 + 1 + 1020 = 1026 and is refused. A key without a value skips this test
      // and has only the encoder's limit.
      if (1 + strlen(e->key) + 1 + strlen(e->value) >=
          static_cast<size_t>(kQueryPieceBytes)) {
        result = BRX_ERR_BAD_ARGUMENT;
        break;
      }
      result = brx_url_encode(piece, e->value, kQueryPieceBytes);
      if (result != BRX_OK) break;
      brx_buf_append(query, "=", 1);
      brx_buf_append(query, piece, strlen(piece));
    }
  }
  if (result == BRX_OK) {
    brx_buf_append(query, "", 1);  // terminator
    brx_str_set(out, reinterpret_cast<const char*>(query->pos));
  }
  brx_buf_free(query);
  return result;
}

int brx_base64_encode(const uint8_t* bytes, int length, char* out) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  int n = 0;
  for (int i = 0; i < length; i += 3) {
    // Packs three bytes into 24 bits and cuts them into four 6-bit indexes; absent bytes count as
    // zero and their places become "=". The two bytes "Ma" give "TWE=". The caller's buffer needs
    // four characters per started group of three.
    uint32_t group = bytes[i] << 16;
    if (i + 1 < length) group |= bytes[i + 1] << 8;
    if (i + 2 < length) group |= bytes[i + 2];
    out[n++] = kAlphabet[(group >> 18) & 63];
    out[n++] = kAlphabet[(group >> 12) & 63];
    out[n++] = i + 1 < length ? kAlphabet[(group >> 6) & 63] : '=';
    out[n++] = i + 2 < length ? kAlphabet[group & 63] : '=';
  }
  return n;
}

uint8_t* brx_md5(const void* bytes, size_t length) {
  uint8_t* digest = static_cast<uint8_t*>(calloc(1, kBrxMd5Size + 1));
  if (digest) brx_md5_digest(bytes, length, digest);
  return digest;
}

int brx_natural_compare(const char* a, const char* b) {
  return NaturalCompare(a, b, false);
}

int brx_natural_casecompare(const char* a, const char* b) {
  return NaturalCompare(a, b, true);
}

void brx_sort_header_names(char** names, int count) {
  for (int i = 1; i < count; ++i) {
    char* name = names[i];
    int j = i;
    // Strictly greater, so names that compare equal keep their order. Only the pointers move.
    for (; j > 0 && brx_natural_casecompare(names[j - 1], name) > 0; --j) {
      names[j] = names[j - 1];
    }
    names[j] = name;
  }
}

const char* brx_method_name(int method) {
  static const char* kNames[] = {"GET", "HEAD", "PUT", "POST", "DELETE"};
  return method >= 0 && method < 5 ? kNames[method] : "UNKNOWN";
}

int64_t brx_parse_int64(const char* text) {
  bool negative;
  uint64_t magnitude = ParseMagnitude(text, &negative);
  // Negation is done unsigned, where wrapping is defined: "-17" gives 2^64 - 17, which the cast
  // turns into -17.
  return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

uint64_t brx_parse_uint64(const char* text) {
  bool negative;
  uint64_t magnitude = ParseMagnitude(text, &negative);
  return negative ? 0 - magnitude : magnitude;
}

char* brx_format(const char* format, ...) {
  if (!format) return nullptr;
  size_t size = 2 * strlen(format) < 1026 ? 1024 : 2 * strlen(format);
  for (;;) {
    char* buffer = static_cast<char*>(malloc(size));
    if (!buffer) return nullptr;
    va_list args;
    // Restarted for each attempt, because vsnprintf uses up the argument list.
    va_start(args, format);
    int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    if (n < 0) {
      free(buffer);
      return nullptr;
    }
    // n excludes the terminator. A text that leaves no spare byte is formatted again in a block
    // twice the size.
    if (static_cast<size_t>(n) < size - 1) return buffer;
    free(buffer);
    size *= 2;
  }
}

int brx_strcasecmp(const char* a, const char* b) {
  return brx_strncasecmp(a, b, SIZE_MAX);
}

int brx_strncasecmp(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Folding goes through unsigned char, as tolower requires, and makes the sign of the result
    // follow unsigned byte order.
    int ca = tolower(static_cast<unsigned char>(a[i]));
    int cb = tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}
