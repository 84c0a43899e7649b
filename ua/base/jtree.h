#ifndef UA_BASE_JTREE_H_
#define UA_BASE_JTREE_H_

#include <stddef.h>

// A compact JSON library with a plain function interface. A parsed or built
// tree is owned by its root value and freed with jtree_free; serialised texts
// are freed with jtree_free_text. Every operation reports failure by its
// absent result (null, 0 or -1) and accepts null arguments.
//
// Limits: containers nest at most 19 levels below the root, objects hold at
// most 960 members, arrays at most 122880 items; duplicate member names make
// a parse fail.

enum JTreeKind : int {
  kJTreeNull = 1,
  kJTreeString = 2,
  kJTreeNumber = 3,
  kJTreeObject = 4,
  kJTreeArray = 5,
  kJTreeBoolean = 6,
};

struct JTreeObject;
struct JTreeArray;

struct JTreeValue {
  JTreeValue* parent;  // The container's wrapping value; null for a root.
  int kind;            // A JTreeKind.
  union {
    char* text;           // kJTreeString: owned, null-terminated.
    double number;        // kJTreeNumber.
    JTreeObject* object;  // kJTreeObject: owned.
    JTreeArray* array;    // kJTreeArray: owned.
    int boolean;          // kJTreeBoolean: 1 true, 0 false.
  };
};

// Members keep insertion order; names and values are parallel arrays.
struct JTreeObject {
  JTreeValue* wrapper;  // The kJTreeObject value that owns this object.
  char** names;
  JTreeValue** values;
  size_t count;
  size_t capacity;
};

struct JTreeArray {
  JTreeValue* wrapper;  // The kJTreeArray value that owns this array.
  JTreeValue** items;
  size_t count;
  size_t capacity;
};

// Parsing and freeing. A leading UTF-8 byte-order mark is skipped; whatever
// follows the first complete value is ignored.
JTreeValue* jtree_parse(const char* text);
void jtree_free(JTreeValue* value);

// Reading. A dotted path ("a.b.c") names members of nested objects.
JTreeObject* jtree_value_object(const JTreeValue* value);
JTreeArray* jtree_value_array(const JTreeValue* value);
const char* jtree_object_string(const JTreeObject* object, const char* name);
double jtree_object_number(const JTreeObject* object, const char* name);
int jtree_object_boolean(const JTreeObject* object, const char* name);
JTreeArray* jtree_object_array(const JTreeObject* object, const char* name);
const char* jtree_path_string(const JTreeObject* object, const char* path);
double jtree_path_number(const JTreeObject* object, const char* path);
JTreeArray* jtree_path_array(const JTreeObject* object, const char* path);
int jtree_path_boolean(const JTreeObject* object, const char* path);
int jtree_object_has_kind(const JTreeObject* object, const char* name,
                          int kind);
int jtree_path_has_kind(const JTreeObject* object, const char* path, int kind);
size_t jtree_array_count(const JTreeArray* array);
JTreeValue* jtree_array_item(const JTreeArray* array, size_t index);
const char* jtree_array_string(const JTreeArray* array, size_t index);
JTreeObject* jtree_array_object(const JTreeArray* array, size_t index);

// Building. Inserted values become owned by the container; a value that
// already has a parent cannot be inserted again. The *_string, *_number and
// *_boolean forms release the value they made when the insertion fails;
// strings must be valid UTF-8.
JTreeValue* jtree_new_object();
JTreeValue* jtree_new_array();
int jtree_object_set(JTreeObject* object, const char* name, JTreeValue* value);
int jtree_object_set_string(JTreeObject* object, const char* name,
                            const char* text);
int jtree_object_set_number(JTreeObject* object, const char* name,
                            double number);
int jtree_object_set_boolean(JTreeObject* object, const char* name,
                             int boolean);
int jtree_array_append(JTreeArray* array, JTreeValue* value);
int jtree_array_append_string(JTreeArray* array, const char* text);

// Serialising into a new text, compact or indented by four spaces a level.
char* jtree_write(const JTreeValue* value);
char* jtree_write_indented(const JTreeValue* value);
void jtree_free_text(char* text);

#endif  // UA_BASE_JTREE_H_
