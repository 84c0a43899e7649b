#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_JSON_MEMBER_READER_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_JSON_MEMBER_READER_H_

#include <json/json.h>

#include <cstdint>
#include <string>
#include <vector>

// Parses a request payload: the text up to its first NUL (or its end), read
// with JsonCpp's default reader. True only when the top value is an object;
// false too for nesting past the reader's limit, which JsonCpp throws on.
bool ParseJsonObject(const char* payload, uint32_t length, Json::Value* object);

// Reads the members of one JSON object with JsonCpp's conversions (numbers
// to bool, numbers and bools to text, null to 0, false or ""). An absent
// member leaves its output unchanged. A member whose value the conversion
// cannot take (a text where a number is read, a negative number where an
// unsigned one is, a value out of range, an array or object where a scalar
// is) also leaves its output unchanged and marks the reader failed: the
// bodies come from another process, and JsonCpp's as*() would throw.
class JsonMemberReader {
 public:
  explicit JsonMemberReader(const Json::Value& object) : object_(object) {}

  bool Has(const char* name) const { return Find(name) != nullptr; }

  void Read(const char* name, int32_t* out);
  void Read(const char* name, uint32_t* out);
  void Read(const char* name, int64_t* out);
  void Read(const char* name, uint64_t* out);
  void Read(const char* name, float* out);
  void Read(const char* name, bool* out);
  void Read(const char* name, std::string* out);
  // Empties `out`; for a non-empty array appends each element as text (texts
  // as they are, bools as "true"/"false", numbers in decimal) and stops at the
  // first null, array or object. Any other value leaves the list empty.
  void ReadStringList(const char* name, std::vector<std::string>* out);
  // The member as an object, or null when it is absent; a member that is not
  // an object marks the reader failed and gives null as well.
  const Json::Value* Object(const char* name);

  // Whether a present member had a type its conversion cannot take.
  bool failed() const { return !failed_member_.empty(); }
  // The first such member, for log lines.
  const std::string& failed_member() const { return failed_member_; }

 private:
  // The member's value when present; null when absent.
  const Json::Value* Find(const char* name) const;
  void Fail(const char* name);

  const Json::Value& object_;
  std::string failed_member_;
};

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_JSON_MEMBER_READER_H_
