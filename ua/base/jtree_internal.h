#ifndef UA_BASE_JTREE_INTERNAL_H_
#define UA_BASE_JTREE_INTERNAL_H_

#include <stddef.h>

#include "ua/base/jtree.h"

// Helpers shared by the tree operations and the parser.
namespace jtree_internal {

constexpr size_t kMaxObjectMembers = 960;
constexpr size_t kMaxArrayItems = 122880;

// A new value of `kind` with a zero payload, or null when memory runs out.
// Containers get their (empty) object or array.
JTreeValue* NewValue(int kind);

// A new string value owning a copy of `length` bytes of `text`.
JTreeValue* NewStringValue(const char* text, size_t length);

// The member of that name (by length and bytes), or null.
JTreeValue* FindMember(const JTreeObject* object, const char* name,
                       size_t length);

// Appends without any check of `value`; takes ownership of `name` only on
// success. Fails when the container is full or memory runs out.
bool AppendMember(JTreeObject* object, char* name, JTreeValue* value);
bool AppendItem(JTreeArray* array, JTreeValue* value);

// Trims the container's capacity to its count.
void ShrinkToFit(JTreeObject* object);
void ShrinkToFit(JTreeArray* array);

}  // namespace jtree_internal

#endif  // UA_BASE_JTREE_INTERNAL_H_
