#include "ua/api/linux_api/linux_client_api/json_member_reader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace {

// JsonCpp's asInt64 and asUInt64 accept these; isConvertibleTo has no 64-bit
// types to ask.
bool ConvertibleToInt64(const Json::Value& value) {
  if (value.isNull() || value.isBool() || value.isInt64()) return true;
  if (!value.isDouble()) return false;
  double real = value.asDouble();
  return real >= -9223372036854775808.0 && real < 9223372036854775808.0;
}

bool ConvertibleToUInt64(const Json::Value& value) {
  if (value.isNull() || value.isBool() || value.isUInt64()) return true;
  if (!value.isDouble()) return false;
  double real = value.asDouble();
  return real >= 0.0 && real < 18446744073709551616.0;
}

// A list element as text; false for the element types that end the list.
bool ElementText(const Json::Value& element, std::string* text) {
  if (element.isString()) {
    *text = element.asString();
  } else if (element.isBool()) {
    *text = element.asBool() ? "true" : "false";
  } else if (element.isInt()) {
    *text = std::to_string(element.asInt());
  } else if (element.isUInt()) {
    *text = std::to_string(element.asUInt());
  } else if (element.isNumeric()) {
    std::ostringstream stream;  // default notation: six significant digits
    stream << element.asDouble();
    *text = stream.str();
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool ParseJsonObject(const char* payload, uint32_t length, Json::Value* object) {
  if (!payload || length == 0) return false;
  const char* end = static_cast<const char*>(memchr(payload, '\0', length));
  size_t text_length = end ? static_cast<size_t>(end - payload) : length;
  Json::Reader reader;
  Json::Value value;
  try {
    if (!reader.parse(payload, payload + text_length, value, false)) return false;
  } catch (const std::exception&) {
    return false;  // nesting deeper than the reader's stack limit
  }
  if (!value.isObject()) return false;
  *object = std::move(value);
  return true;
}

const Json::Value* JsonMemberReader::Find(const char* name) const {
  if (!object_.isObject()) return nullptr;  // find() asserts on other types
  return object_.find(name, name + strlen(name));
}

void JsonMemberReader::Fail(const char* name) {
  if (failed_member_.empty()) failed_member_ = name;
}

void JsonMemberReader::Read(const char* name, int32_t* out) {
  const Json::Value* value = Find(name);
  if (!value) return;
  if (value->isConvertibleTo(Json::intValue))
    *out = value->asInt();
  else
    Fail(name);
}

void JsonMemberReader::Read(const char* name, uint32_t* out) {
  const Json::Value* value = Find(name);
  if (!value) return;
  if (value->isConvertibleTo(Json::uintValue))
    *out = value->asUInt();
  else
    Fail(name);
}

void JsonMemberReader::Read(const char* name, int64_t* out) {
  const Json::Value* value = Find(name);
  if (!value) return;
  if (ConvertibleToInt64(*value))
    *out = value->asInt64();
  else
    Fail(name);
}

void JsonMemberReader::Read(const char* name, uint64_t* out) {
  const Json::Value* value = Find(name);
  if (!value) return;
  if (ConvertibleToUInt64(*value))
    *out = value->asUInt64();
  else
    Fail(name);
}

void JsonMemberReader::Read(const char* name, float* out) {
  const Json::Value* value = Find(name);
  if (!value) return;
  // A double beyond the float range has no float value to convert to.
  if (value->isConvertibleTo(Json::realValue) &&
      std::fabs(value->asDouble()) <= std::numeric_limits<float>::max())
    *out = value->asFloat();
  else
    Fail(name);
}

void JsonMemberReader::Read(const char* name, bool* out) {
  const Json::Value* value = Find(name);
  if (!value) return;
  if (value->isConvertibleTo(Json::booleanValue))
    *out = value->asBool();
  else
    Fail(name);
}

void JsonMemberReader::Read(const char* name, std::string* out) {
  const Json::Value* value = Find(name);
  if (!value) return;
  if (value->isConvertibleTo(Json::stringValue))
    *out = value->asString();
  else
    Fail(name);
}

void JsonMemberReader::ReadStringList(const char* name, std::vector<std::string>* out) {
  const Json::Value* value = Find(name);
  if (!value) return;
  out->clear();
  if (!value->isArray()) return;
  for (const Json::Value& element : *value) {
    std::string text;
    if (!ElementText(element, &text)) break;
    out->push_back(std::move(text));
  }
}

const Json::Value* JsonMemberReader::Object(const char* name) {
  const Json::Value* value = Find(name);
  if (!value) return nullptr;
  if (value->isObject()) return value;
  Fail(name);
  return nullptr;
}
