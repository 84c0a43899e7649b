#include "ua/signal/quorix/quorix_json.h"

void SetJsonText(JTreeObject* object, const char* key, const QuorixText& value) {
  if (value)
    jtree_object_set_string(object, key, value->c_str());
}

void SetJsonFlag(JTreeObject* object, const char* key, const QuorixFlag& value) {
  if (value)
    jtree_object_set_boolean(object, key, *value ? 1 : 0);
}

void SetJsonInt32(JTreeObject* object, const char* key,
                  const QuorixInt32& value) {
  if (value)
    jtree_object_set_number(object, key, *value);
}

void SetJsonUint64(JTreeObject* object, const char* key,
                   const QuorixUint64& value) {
  // Passes through a double: exact up to 2^53.
  if (value)
    jtree_object_set_number(object, key, static_cast<double>(*value));
}

bool SetJsonChild(JTreeObject* object, const char* key, JTreePtr child) {
  if (!child || jtree_object_set(object, key, child.get()) != 0)
    return false;
  child.release();
  return true;
}

bool AppendJsonChild(JTreeArray* array, JTreePtr child) {
  if (!child || jtree_array_append(array, child.get()) != 0)
    return false;
  child.release();
  return true;
}

std::string WriteJson(const JTreeValue* value, bool pretty) {
  char* text = pretty ? jtree_write_indented(value) : jtree_write(value);
  if (!text)
    return std::string();
  std::string result(text);
  jtree_free_text(text);
  return result;
}
