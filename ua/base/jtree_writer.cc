// Serialisation of jtree_write and jtree_write_indented: one routine that
// either counts the bytes of the text or writes them.

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ua/base/jtree.h"

namespace {

// Room for the longest "%f" rendering of any double (309 integer digits,
// sign, point and six decimals).
constexpr size_t kNumberBufferSize = 512;
constexpr int kIndentWidth = 4;

// The same traversal runs twice over a tree, first to count and then to write, so any code that
// puts text must behave alike in both modes. Once a method returns false, the output so far is
// incomplete and must be dropped.
class Writer {
 public:
  // With a null `out` the writer only counts.
  Writer(char* out, bool indented) : out_(out), indented_(indented) {}

  // `level` is the nesting depth of the value itself: its closing bracket is indented by that
  // depth, its children by one more.
  bool WriteValue(const JTreeValue* value, int level);
  size_t size() const { return size_; }

 private:
  void Put(const char* text, size_t length);
  void Put(const char* text) { Put(text, strlen(text)); }
  void PutChar(char c) { Put(&c, 1); }
  void PutIndent(int level);
  void PutNumber(double number);
  bool PutString(const char* text);
  bool WriteArray(const JTreeArray* array, int level);
  bool WriteObject(const JTreeObject* object, int level);

  char* const out_;
  const bool indented_;
  // The length so far, which in the writing pass is also the offset of the next byte.
  size_t size_ = 0;
};

void Writer::Put(const char* text, size_t length) {
  // No bounds check is made here: the buffer must have been sized by a counting pass over the same
  // tree.
  if (out_)
    memcpy(out_ + size_, text, length);
  size_ += length;
}

void Writer::PutIndent(int level) {
  for (int i = 0; i < level * kIndentWidth; ++i)
    PutChar(' ');
}

// Whole numbers in range of int32, uint32 or uint64 are written as integers,
// everything else with six decimals. Each range is checked before the
// conversion, which would be undefined for a value outside it.
void Writer::PutNumber(double number) {
  char buffer[kNumberBufferSize];
  // 3.0 gives "3", and -0.0 gives "0" because it compares equal to the integer 0.
  if (number >= INT32_MIN && number <= INT32_MAX &&
      number == static_cast<int32_t>(number)) {
    snprintf(buffer, sizeof(buffer), "%d", static_cast<int32_t>(number));
  } else if (number >= -9223372036854775808.0 &&
             number < 9223372036854775808.0 &&
             number == static_cast<uint32_t>(static_cast<int64_t>(number))) {
    // 3000000000.0 survives the trip through uint32 and gives "3000000000". 4294967296.0 wraps to
    // 0, differs, and goes on to the next branch. -3000000000.0 wraps to 1294967296, also differs,
    // and ends in the "%f" branch as "-3000000000.000000".
    snprintf(buffer, sizeof(buffer), "%u",
             static_cast<uint32_t>(static_cast<int64_t>(number)));
  } else if (number >= 0 && number < 18446744073709551616.0 &&
             number == static_cast<double>(static_cast<uint64_t>(number))) {
    // 10000000000.0 lands here. The upper bound is 2^64 itself, excluded, because the largest
    // uint64 has no exact double.
    snprintf(buffer, sizeof(buffer), "%llu",
             static_cast<unsigned long long>(number));
  } else {
    // 0.5 gives "0.500000".
    snprintf(buffer, sizeof(buffer), "%f", number);
  }
  Put(buffer);
}

bool Writer::PutString(const char* text) {
  // A null string or member name fails the whole write instead of becoming an empty string.
  if (!text)
    return false;
  static const char kHex[] = "0123456789abcdef";
  PutChar('"');
  // Read as unsigned, bytes from 0x80 up stay above the 0x20 test below, so UTF-8 sequences are
  // copied unchanged.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
       *p; ++p) {
    switch (*p) {
      case '"': Put("\\\""); break;
      case '\\': Put("\\\\"); break;
      case '/': Put("\\/"); break;
      case '\b': Put("\\b"); break;
      case '\f': Put("\\f"); break;
      case '\n': Put("\\n"); break;
      case '\r': Put("\\r"); break;
      case '\t': Put("\\t"); break;
      default:
        if (*p < 0x20) {
          const char escape[] = {'\\', 'u', '0', '0', kHex[*p >> 4],
                                 kHex[*p & 0xF]};
          Put(escape, sizeof(escape));
        } else {
          PutChar(static_cast<char>(*p));
        }
    }
  }
  PutChar('"');
  return true;
}

bool Writer::WriteArray(const JTreeArray* array, int level) {
  if (!array)
    return false;
  // An empty array is "[]" in both styles, with no line break inside.
  if (array->count == 0) {
    Put("[]");
    return true;
  }
  // Indented, the array 1, 2 at level 0 becomes "[\n    1,\n    2\n]".
  Put(indented_ ? "[\n" : "[");
  for (size_t i = 0; i < array->count; ++i) {
    if (indented_)
      PutIndent(level + 1);
    if (!WriteValue(array->items[i], level + 1))
      return false;
    if (i + 1 < array->count)
      PutChar(',');
    if (indented_)
      PutChar('\n');
  }
  if (indented_)
    PutIndent(level);
  PutChar(']');
  return true;
}

bool Writer::WriteObject(const JTreeObject* object, int level) {
  if (!object)
    return false;
  if (object->count == 0) {
    Put("{}");
    return true;
  }
  Put(indented_ ? "{\n" : "{");
  for (size_t i = 0; i < object->count; ++i) {
    if (indented_)
      PutIndent(level + 1);
    if (!PutString(object->names[i]))
      return false;
    Put(indented_ ? ": " : ":");
    if (!WriteValue(object->values[i], level + 1))
      return false;
    if (i + 1 < object->count)
      PutChar(',');
    if (indented_)
      PutChar('\n');
  }
  if (indented_)
    PutIndent(level);
  PutChar('}');
  return true;
}

// Recurses through WriteArray and WriteObject, so stack use grows with the depth of the tree. A
// null value or an unknown kind returns false, which every enclosing level passes up.
bool Writer::WriteValue(const JTreeValue* value, int level) {
  if (!value)
    return false;
  switch (value->kind) {
    case kJTreeNull:
      Put("null");
      return true;
    case kJTreeBoolean:
      Put(value->boolean ? "true" : "false");
      return true;
    case kJTreeNumber:
      PutNumber(value->number);
      return true;
    case kJTreeString:
      return PutString(value->text);
    case kJTreeArray:
      return WriteArray(value->array, level);
    case kJTreeObject:
      return WriteObject(value->object, level);
    default:
      return false;
  }
}

// The tree must not change between the two passes, as the second one relies on the size the first
// one found.
char* Write(const JTreeValue* value, bool indented) {
  Writer counter(nullptr, indented);
  if (!counter.WriteValue(value, 0))
    return nullptr;
  char* text = static_cast<char*>(malloc(counter.size() + 1));
  if (!text)
    return nullptr;
  Writer writer(text, indented);
  if (!writer.WriteValue(value, 0)) {
    free(text);
    return nullptr;
  }
  text[writer.size()] = '\0';
  return text;
}

}  // namespace

// The caller owns the result and releases it with jtree_free_text; null means that the tree could
// not be written or memory ran out.
char* jtree_write(const JTreeValue* value) {
  return Write(value, false);
}

char* jtree_write_indented(const JTreeValue* value) {
  return Write(value, true);
}

void jtree_free_text(char* text) {
  free(text);
}
