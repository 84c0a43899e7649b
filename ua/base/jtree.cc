#include <stdlib.h>
#include <string.h>

#include "ua/base/jtree.h"
#include "ua/base/jtree_internal.h"

namespace jtree_internal {
namespace {

constexpr size_t kFirstCapacity = 15;

// Doubles `*capacity` (at least to 15) within `limit`; false when full.
bool NextCapacity(size_t* capacity, size_t limit) {
  size_t next = *capacity * 2;
  if (next < kFirstCapacity)
    next = kFirstCapacity;
  if (next > limit)
    return false;
  *capacity = next;
  return true;
}

}  // namespace

JTreeValue* NewValue(int kind) {
  JTreeValue* value = static_cast<JTreeValue*>(calloc(1, sizeof(JTreeValue)));
  if (!value)
    return nullptr;
  value->kind = kind;
  if (kind == kJTreeObject) {
    value->object = static_cast<JTreeObject*>(calloc(1, sizeof(JTreeObject)));
    if (!value->object) {
      free(value);
      return nullptr;
    }
    value->object->wrapper = value;
  } else if (kind == kJTreeArray) {
    value->array = static_cast<JTreeArray*>(calloc(1, sizeof(JTreeArray)));
    if (!value->array) {
      free(value);
      return nullptr;
    }
    value->array->wrapper = value;
  }
  return value;
}

JTreeValue* NewStringValue(const char* text, size_t length) {
  char* copy = static_cast<char*>(malloc(length + 1));
  if (!copy)
    return nullptr;
  memcpy(copy, text, length);
  copy[length] = '\0';
  JTreeValue* value = NewValue(kJTreeString);
  if (!value) {
    free(copy);
    return nullptr;
  }
  value->text = copy;
  return value;
}

JTreeValue* FindMember(const JTreeObject* object, const char* name,
                       size_t length) {
  for (size_t i = 0; i < object->count; ++i) {
    const char* candidate = object->names[i];
    if (strlen(candidate) == length && memcmp(candidate, name, length) == 0)
      return object->values[i];
  }
  return nullptr;
}

bool AppendMember(JTreeObject* object, char* name, JTreeValue* value) {
  if (object->count == object->capacity) {
    size_t capacity = object->capacity;
    if (!NextCapacity(&capacity, kMaxObjectMembers))
      return false;
    char** names =
        static_cast<char**>(realloc(object->names, capacity * sizeof(char*)));
    if (!names)
      return false;
    object->names = names;
    JTreeValue** values = static_cast<JTreeValue**>(
        realloc(object->values, capacity * sizeof(JTreeValue*)));
    if (!values)
      return false;
    object->values = values;
    object->capacity = capacity;
  }
  object->names[object->count] = name;
  object->values[object->count] = value;
  ++object->count;
  value->parent = object->wrapper;
  return true;
}

bool AppendItem(JTreeArray* array, JTreeValue* value) {
  if (array->count == array->capacity) {
    size_t capacity = array->capacity;
    if (!NextCapacity(&capacity, kMaxArrayItems))
      return false;
    JTreeValue** items = static_cast<JTreeValue**>(
        realloc(array->items, capacity * sizeof(JTreeValue*)));
    if (!items)
      return false;
    array->items = items;
    array->capacity = capacity;
  }
  array->items[array->count++] = value;
  value->parent = array->wrapper;
  return true;
}

void ShrinkToFit(JTreeObject* object) {
  if (object->count == 0 || object->count == object->capacity)
    return;
  // Shrinking realloc failures keep the larger, still valid block.
  if (char** names = static_cast<char**>(
          realloc(object->names, object->count * sizeof(char*))))
    object->names = names;
  if (JTreeValue** values = static_cast<JTreeValue**>(
          realloc(object->values, object->count * sizeof(JTreeValue*))))
    object->values = values;
  object->capacity = object->count;
}

void ShrinkToFit(JTreeArray* array) {
  if (array->count == 0 || array->count == array->capacity)
    return;
  if (JTreeValue** items = static_cast<JTreeValue**>(
          realloc(array->items, array->count * sizeof(JTreeValue*))))
    array->items = items;
  array->capacity = array->count;
}

}  // namespace jtree_internal

using jtree_internal::FindMember;

namespace {

// Validates UTF-8: no stray continuation or C0/C1 lead bytes, no over-long
// forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    const unsigned char lead = *p;
    int continuation;
    unsigned long code;
    if (lead < 0x80) {
      ++p;
      continue;
    } else if (lead < 0xC2) {
      return false;
    } else if (lead < 0xE0) {
      continuation = 1;
      code = lead & 0x1F;
    } else if (lead < 0xF0) {
      continuation = 2;
      code = lead & 0x0F;
    } else if (lead < 0xF5) {
      continuation = 3;
      code = lead & 0x07;
    } else {
      return false;
    }
    ++p;
    for (int i = 0; i < continuation; ++i, ++p) {
      if (*p < 0x80 || *p > 0xBF)
        return false;
      code = (code << 6) | (*p & 0x3F);
    }
    if ((continuation == 2 && code < 0x800) ||
        (continuation == 3 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
      return false;
  }
  return true;
}

JTreeValue* NewValidStringValue(const char* text) {
  if (!text || !IsValidUtf8(text))
    return nullptr;
  return jtree_internal::NewStringValue(text, strlen(text));
}

// Follows a dotted path: every segment but the last must name an object
// member. Returns the member named by the last segment, or null.
const JTreeValue* FindPath(const JTreeObject* object, const char* path) {
  if (!object || !path)
    return nullptr;
  for (;;) {
    const char* dot = strchr(path, '.');
    if (!dot)
      return FindMember(object, path, strlen(path));
    const JTreeValue* member =
        FindMember(object, path, static_cast<size_t>(dot - path));
    if (!member || member->kind != kJTreeObject)
      return nullptr;
    object = member->object;
    path = dot + 1;
  }
}

const JTreeValue* FindName(const JTreeObject* object, const char* name) {
  if (!object || !name)
    return nullptr;
  return FindMember(object, name, strlen(name));
}

const char* AsString(const JTreeValue* v) {
  return v && v->kind == kJTreeString ? v->text : nullptr;
}
double AsNumber(const JTreeValue* v) {
  return v && v->kind == kJTreeNumber ? v->number : 0;
}
int AsBoolean(const JTreeValue* v) {
  return v && v->kind == kJTreeBoolean ? v->boolean : -1;
}
JTreeArray* AsArray(const JTreeValue* v) {
  return v && v->kind == kJTreeArray ? v->array : nullptr;
}
JTreeObject* AsObject(const JTreeValue* v) {
  return v && v->kind == kJTreeObject ? v->object : nullptr;
}

// True when `value` is `container` or one of its ancestors: inserting it
// would make the tree contain itself.
bool IsSelfOrAncestor(const JTreeValue* value, const JTreeValue* container) {
  for (const JTreeValue* v = container; v; v = v->parent) {
    if (v == value)
      return true;
  }
  return false;
}

}  // namespace

void jtree_free(JTreeValue* value) {
  if (!value)
    return;
  if (value->kind == kJTreeString) {
    free(value->text);
  } else if (value->kind == kJTreeObject && value->object) {
    JTreeObject* object = value->object;
    for (size_t i = 0; i < object->count; ++i) {
      free(object->names[i]);
      jtree_free(object->values[i]);
    }
    free(object->names);
    free(object->values);
    free(object);
  } else if (value->kind == kJTreeArray && value->array) {
    JTreeArray* array = value->array;
    for (size_t i = 0; i < array->count; ++i)
      jtree_free(array->items[i]);
    free(array->items);
    free(array);
  }
  free(value);
}

JTreeObject* jtree_value_object(const JTreeValue* value) {
  return AsObject(value);
}
JTreeArray* jtree_value_array(const JTreeValue* value) {
  return AsArray(value);
}

const char* jtree_object_string(const JTreeObject* object, const char* name) {
  return AsString(FindName(object, name));
}
double jtree_object_number(const JTreeObject* object, const char* name) {
  return AsNumber(FindName(object, name));
}
int jtree_object_boolean(const JTreeObject* object, const char* name) {
  return AsBoolean(FindName(object, name));
}
JTreeArray* jtree_object_array(const JTreeObject* object, const char* name) {
  return AsArray(FindName(object, name));
}

const char* jtree_path_string(const JTreeObject* object, const char* path) {
  return AsString(FindPath(object, path));
}
double jtree_path_number(const JTreeObject* object, const char* path) {
  return AsNumber(FindPath(object, path));
}
JTreeArray* jtree_path_array(const JTreeObject* object, const char* path) {
  return AsArray(FindPath(object, path));
}
int jtree_path_boolean(const JTreeObject* object, const char* path) {
  return AsBoolean(FindPath(object, path));
}

int jtree_object_has_kind(const JTreeObject* object, const char* name,
                          int kind) {
  const JTreeValue* member = FindName(object, name);
  return member && member->kind == kind ? 1 : 0;
}
int jtree_path_has_kind(const JTreeObject* object, const char* path,
                        int kind) {
  const JTreeValue* member = FindPath(object, path);
  return member && member->kind == kind ? 1 : 0;
}

size_t jtree_array_count(const JTreeArray* array) {
  return array ? array->count : 0;
}
JTreeValue* jtree_array_item(const JTreeArray* array, size_t index) {
  return array && index < array->count ? array->items[index] : nullptr;
}
const char* jtree_array_string(const JTreeArray* array, size_t index) {
  return AsString(jtree_array_item(array, index));
}
JTreeObject* jtree_array_object(const JTreeArray* array, size_t index) {
  return AsObject(jtree_array_item(array, index));
}

JTreeValue* jtree_new_object() {
  return jtree_internal::NewValue(kJTreeObject);
}
JTreeValue* jtree_new_array() {
  return jtree_internal::NewValue(kJTreeArray);
}

int jtree_object_set(JTreeObject* object, const char* name,
                     JTreeValue* value) {
  if (!object || !name || !value || value->parent ||
      IsSelfOrAncestor(value, object->wrapper))
    return -1;
  const size_t length = strlen(name);
  for (size_t i = 0; i < object->count; ++i) {
    if (strlen(object->names[i]) == length &&
        memcmp(object->names[i], name, length) == 0) {
      jtree_free(object->values[i]);
      object->values[i] = value;
      value->parent = object->wrapper;
      return 0;
    }
  }
  char* name_copy = static_cast<char*>(malloc(length + 1));
  if (!name_copy)
    return -1;
  memcpy(name_copy, name, length + 1);
  if (!jtree_internal::AppendMember(object, name_copy, value)) {
    free(name_copy);
    return -1;
  }
  return 0;
}

namespace {

int SetOrRelease(JTreeObject* object, const char* name, JTreeValue* value) {
  if (!value)
    return -1;
  if (jtree_object_set(object, name, value) != 0) {
    jtree_free(value);
    return -1;
  }
  return 0;
}

}  // namespace

int jtree_object_set_string(JTreeObject* object, const char* name,
                            const char* text) {
  if (!object || !name)
    return -1;
  return SetOrRelease(object, name, NewValidStringValue(text));
}

int jtree_object_set_number(JTreeObject* object, const char* name,
                            double number) {
  if (!object || !name)
    return -1;
  JTreeValue* value = jtree_internal::NewValue(kJTreeNumber);
  if (value)
    value->number = number;
  return SetOrRelease(object, name, value);
}

int jtree_object_set_boolean(JTreeObject* object, const char* name,
                             int boolean) {
  if (!object || !name)
    return -1;
  JTreeValue* value = jtree_internal::NewValue(kJTreeBoolean);
  if (value)
    value->boolean = boolean ? 1 : 0;
  return SetOrRelease(object, name, value);
}

int jtree_array_append(JTreeArray* array, JTreeValue* value) {
  if (!array || !value || value->parent ||
      IsSelfOrAncestor(value, array->wrapper))
    return -1;
  return jtree_internal::AppendItem(array, value) ? 0 : -1;
}

int jtree_array_append_string(JTreeArray* array, const char* text) {
  if (!array)
    return -1;
  JTreeValue* value = NewValidStringValue(text);
  if (!value)
    return -1;
  if (jtree_array_append(array, value) != 0) {
    jtree_free(value);
    return -1;
  }
  return 0;
}
