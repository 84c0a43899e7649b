// Recursive-descent parser of jtree_parse.

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "ua/base/jtree.h"
#include "ua/base/jtree_internal.h"

namespace {

// Containers may nest this many levels below the root value.
constexpr int kMaxDepth = 19;

// The vertical tab and form feed count as space here, beyond the four characters JSON itself
// allows. The terminator does not, which is what stops SkipSpace at the end of the text.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

const char* SkipSpace(const char* p) {
  while (IsSpace(*p))
    ++p;
  return p;
}

// Gives -1 for anything else, including the terminator and a quote, so ReadHex4 stops at the first
// byte that is no digit and does not read beyond the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Reads the four hex digits after "\u" at `p`; -1 when they are not there.
long ReadHex4(const char* p) {
  long code = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = HexDigit(p[i]);
    if (digit < 0)
      return -1;
    code = code * 16 + digit;
  }
  return code;
}

// Writes `code` as UTF-8 at `out`; returns the bytes written.
size_t EncodeUtf8(unsigned long code, char* out) {
  // The branches pick the shortest form. U+20AC takes the three-byte one: 0xE0 | 2, 0x80 | 0x02
  // and 0x80 | 0x2C give E2 82 AC.
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

// Each parser step reads at `*cursor` and advances it past what it consumed;
// `depth` counts the containers around the value being parsed.

// One value; null on failure, with everything built for it freed.
JTreeValue* ParseValue(const char** cursor, int depth);
JTreeValue* ParseNumber(const char** cursor);
// A malloc'ed copy of the translated string and its length, or null.
char* ParseString(const char** cursor, size_t* length);
// Translates the escaped text [p, end) into `out`; false on a bad escape or
// a raw control character.
bool Unescape(const char* p, const char* end, char* out, size_t* written);
JTreeValue* ParseArray(const char** cursor, int depth);
JTreeValue* ParseObject(const char** cursor, int depth);
// One "name": value member into `object`; a duplicate name fails.
bool ParseMember(const char** cursor, int depth, JTreeObject* object);
JTreeValue* ParseLiteral(const char** cursor, const char* word, int kind,
                         int boolean);

JTreeValue* ParseValue(const char** cursor, int depth) {
  // The root has depth 0, and the check covers scalars as well as containers. Twenty nested empty
  // arrays pass because the innermost sits at depth 19 and parses no item; a number inside it
  // would be at depth 20 and fail.
  if (depth > kMaxDepth)
    return nullptr;
  const char* p = SkipSpace(*cursor);
  *cursor = p;
  switch (*p) {
    case '"': {
      size_t length = 0;
      char* text = ParseString(cursor, &length);
      if (!text)
        return nullptr;
      JTreeValue* value = jtree_internal::NewValue(kJTreeString);
      if (!value) {
        free(text);
        return nullptr;
      }
      // The value takes over the buffer without another copy, so from here jtree_free releases it.
      value->text = text;
      return value;
    }
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return ParseNumber(cursor);
    case '[':
      return ParseArray(cursor, depth);
    case '{':
      return ParseObject(cursor, depth);
    case 't':
      return ParseLiteral(cursor, "true", kJTreeBoolean, 1);
    case 'f':
      return ParseLiteral(cursor, "false", kJTreeBoolean, 0);
    case 'n':
      return ParseLiteral(cursor, "null", kJTreeNull, 0);
    default:
      return nullptr;
  }
}

// Matches a prefix only: "truex" yields true and leaves the cursor on the x, for the caller to
// accept or refuse. strncmp stops at the terminator, so a cut-off word such as "tru" simply
// differs.
JTreeValue* ParseLiteral(const char** cursor, const char* word,
                                 int kind, int boolean) {
  const size_t length = strlen(word);
  if (strncmp(*cursor, word, length) != 0)
    return nullptr;
  JTreeValue* value = jtree_internal::NewValue(kind);
  if (!value)
    return nullptr;
  if (kind == kJTreeBoolean)
    value->boolean = boolean;
  *cursor += length;
  return value;
}

JTreeValue* ParseNumber(const char** cursor) {
  const char* start = *cursor;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a stale value would
  // refuse a good number. With it cleared, 1e400 is refused as out of range.
  errno = 0;
  const double number = strtod(start, &end);
  if (errno != 0)
    return nullptr;
  const size_t length = static_cast<size_t>(end - start);
  // A lone '-' converts nothing; it is no number.
  if (length == 0)
    return nullptr;
  // A leading zero must stand alone or be followed by a point: "0" and "0.5" pass, "01" and also
  // "0e5" fail. The next check applies the same rule one place later, after a minus sign.
  if (length > 1 && start[0] == '0' && start[1] != '.')
    return nullptr;
  if (length > 2 && start[0] == '-' && start[1] == '0' && start[2] != '.')
    return nullptr;
  // Only the characters strtod consumed are searched, so "1x" still reads as 1 with the cursor
  // left on the x.
  for (const char* c = start; c < end; ++c) {
    if (*c == 'x' || *c == 'X')
      return nullptr;
  }
  JTreeValue* value = jtree_internal::NewValue(kJTreeNumber);
  if (!value)
    return nullptr;
  value->number = number;
  *cursor = end;
  return value;
}

char* ParseString(const char** cursor, size_t* length) {
  const char* begin = *cursor + 1;  // After the opening quote.
  const char* close = begin;
  // This first pass only finds the closing quote. Skipping the character after each backslash
  // keeps an escaped quote from ending the string, and guarantees Unescape a character after every
  // backslash it meets.
  while (*close != '"') {
    if (*close == '\0')
      return nullptr;
    if (*close == '\\') {
      ++close;
      if (*close == '\0')
        return nullptr;
    }
    ++close;
  }

  // The translation is never longer than the escaped text.
  const size_t escaped_length = static_cast<size_t>(close - begin);
  char* out = static_cast<char*>(malloc(escaped_length + 1));
  if (!out)
    return nullptr;
  size_t written = 0;
  if (!Unescape(begin, close, out, &written)) {
    free(out);
    return nullptr;
  }
  out[written] = '\0';
  if (written < escaped_length) {
    // If shrinking fails, the old block is still valid and is kept.
    if (char* exact = static_cast<char*>(realloc(out, written + 1)))
      out = exact;
  }
  *length = written;
  *cursor = close + 1;
  return out;
}

bool Unescape(const char* p, const char* end, char* out,
                      size_t* written) {
  // In the switch below, continue moves on to the next input character; only the u case breaks out
  // to the code point handling after it.
  while (p < end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20)
      return false;
    if (c != '\\') {
      out[(*written)++] = static_cast<char>(c);
      ++p;
      continue;
    }
    const char escape = p[1];
    p += 2;
    switch (escape) {
      case '"': out[(*written)++] = '"'; continue;
      case '\\': out[(*written)++] = '\\'; continue;
      case '/': out[(*written)++] = '/'; continue;
      case 'b': out[(*written)++] = '\b'; continue;
      case 'f': out[(*written)++] = '\f'; continue;
      case 'n': out[(*written)++] = '\n'; continue;
      case 'r': out[(*written)++] = '\r'; continue;
      case 't': out[(*written)++] = '\t'; continue;
      case 'u': break;
      default: return false;
    }
    long code = end - p >= 4 ? ReadHex4(p) : -1;
    if (code < 0)
      return false;
    p += 4;
    if (code >= 0xDC00 && code <= 0xDFFF)
      return false;  // A low surrogate without its high half.
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
        return false;
      // A failed read gives -1, which the range test below refuses along with any code that is no
      // low surrogate.
      const long low = ReadHex4(p + 2);
      if (low < 0xDC00 || low > 0xDFFF)
        return false;
      // Each half carries ten bits. For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 =
      // 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      p += 6;
    }
    *written += EncodeUtf8(static_cast<unsigned long>(code), out + *written);
  }
  return true;
}

// Works on its own pointer and moves the caller's cursor only on success. Items already appended
// belong to the array, so freeing the array value on failure releases them too.
JTreeValue* ParseArray(const char** cursor, int depth) {
  JTreeValue* value = jtree_internal::NewValue(kJTreeArray);
  if (!value)
    return nullptr;
  const char* p = SkipSpace(*cursor + 1);
  if (*p != ']') {
    for (;;) {
      JTreeValue* item = ParseValue(&p, depth + 1);
      // An item that could not be appended has no owner yet and is freed separately; when parsing
      // it failed it is null, which jtree_free accepts.
      if (!item || !jtree_internal::AppendItem(value->array, item)) {
        jtree_free(item);
        jtree_free(value);
        return nullptr;
      }
      p = SkipSpace(p);
      if (*p != ',')
        break;
      // A closing bracket after the comma is not looked for here: ParseValue refuses it as the
      // start of a value, so "[1,2,]" fails.
      p = SkipSpace(p + 1);
      if (*p == '\0') {
        jtree_free(value);
        return nullptr;
      }
    }
    if (*p != ']') {
      jtree_free(value);
      return nullptr;
    }
    jtree_internal::ShrinkToFit(value->array);
  }
  *cursor = p + 1;
  return value;
}

JTreeValue* ParseObject(const char** cursor, int depth) {
  JTreeValue* value = jtree_internal::NewValue(kJTreeObject);
  if (!value)
    return nullptr;
  const char* p = SkipSpace(*cursor + 1);
  if (*p != '}') {
    for (;;) {
      // The pointer already stands on the first character after any space, as ParseMember expects.
      // A brace after a comma is no quote, so a trailing comma fails there.
      if (!ParseMember(&p, depth, value->object)) {
        jtree_free(value);
        return nullptr;
      }
      p = SkipSpace(p);
      if (*p != ',')
        break;
      p = SkipSpace(p + 1);
      if (*p == '\0') {
        jtree_free(value);
        return nullptr;
      }
    }
    if (*p != '}') {
      jtree_free(value);
      return nullptr;
    }
    jtree_internal::ShrinkToFit(value->object);
  }
  *cursor = p + 1;
  return value;
}

bool ParseMember(const char** cursor, int depth, JTreeObject* object) {
  if (**cursor != '"')
    return false;
  size_t name_length = 0;
  char* name = ParseString(cursor, &name_length);
  if (!name)
    return false;
  const char* p = SkipSpace(*cursor);
  if (*p != ':') {
    free(name);
    return false;
  }
  ++p;
  JTreeValue* member = ParseValue(&p, depth + 1);
  // The order matters: AppendMember takes the name only when it succeeds, so in all three failing
  // cases the name is still ours to free. The duplicate test must come before the append, or the
  // new member would find itself.
  if (!member || jtree_internal::FindMember(object, name, name_length) ||
      !jtree_internal::AppendMember(object, name, member)) {
    free(name);
    jtree_free(member);
    return false;
  }
  *cursor = p;
  return true;
}

}  // namespace

JTreeValue* jtree_parse(const char* text) {
  if (!text)
    return nullptr;
  if (strncmp(text, "\xEF\xBB\xBF", 3) == 0)
    text += 3;
  // The parameter itself serves as the cursor; its final position is dropped, so text after the
  // value goes unexamined.
  return ParseValue(&text, 0);
}
