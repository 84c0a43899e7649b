#ifndef UA_SIGNAL_QUORIX_QUORIX_JSON_H_
#define UA_SIGNAL_QUORIX_QUORIX_JSON_H_

// Small helpers between the shared signalling records and the compact JSON
// tree of the runtime base. Setters leave a key out when the member is absent
// or its text cannot be a JSON string (not valid UTF-8).

#include <memory>
#include <string>

#include "ua/base/jtree.h"
#include "ua/signal/quorix/quorix_message_records.h"

struct JTreeFree {
  void operator()(JTreeValue* value) const { jtree_free(value); }
};
using JTreePtr = std::unique_ptr<JTreeValue, JTreeFree>;

inline JTreePtr NewJsonObject() { return JTreePtr(jtree_new_object()); }
inline JTreePtr NewJsonArray() { return JTreePtr(jtree_new_array()); }

void SetJsonText(JTreeObject* object, const char* key, const QuorixText& value);
void SetJsonFlag(JTreeObject* object, const char* key, const QuorixFlag& value);
void SetJsonInt32(JTreeObject* object, const char* key,
                  const QuorixInt32& value);
void SetJsonUint64(JTreeObject* object, const char* key,
                   const QuorixUint64& value);
// Hands `child` to `object` under `key`, replacing a member of that name in
// place. False, releasing `child`, when it is null or cannot be inserted.
bool SetJsonChild(JTreeObject* object, const char* key, JTreePtr child);
// Appends `child`; false, releasing it, when it cannot be appended.
bool AppendJsonChild(JTreeArray* array, JTreePtr child);

// The tree's text, compact or indented; the empty text when it cannot be made.
std::string WriteJson(const JTreeValue* value, bool pretty);

#endif  // UA_SIGNAL_QUORIX_QUORIX_JSON_H_
