// Parses arbitrary text; whatever parses must serialise in both forms, and
// serialising is stable: once written and read back, a tree writes the same
// text however often it goes round (the first round may still round numbers
// to six decimals).

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "ua/base/jtree.h"

namespace {

// Parses `text` and returns its compact form, or null when it does not parse.
char* Reserialise(const char* text) {
  JTreeValue* tree = jtree_parse(text);
  if (!tree)
    return nullptr;
  char* written = jtree_write(tree);
  if (!written)
    abort();  // A parsed tree always serialises.
  jtree_free(tree);
  return written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  JTreeValue* tree = jtree_parse(text.c_str());
  if (!tree)
    return 0;
  char* indented = jtree_write_indented(tree);
  if (!indented)
    abort();
  jtree_free_text(indented);
  jtree_free(tree);

  char* first = Reserialise(text.c_str());
  char* second = first ? Reserialise(first) : nullptr;
  char* third = second ? Reserialise(second) : nullptr;
  if (third && strcmp(second, third) != 0)
    abort();
  jtree_free_text(third);
  jtree_free_text(second);
  jtree_free_text(first);
  return 0;
}
