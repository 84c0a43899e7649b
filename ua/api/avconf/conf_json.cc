#include "ua/api/avconf/conf_json.h"

#include <memory>

bool ParseConfJson(const std::string& text, Json::Value* root) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), root, &errors);
}

bool ParseConfObject(const std::string& text, Json::Value* root) {
  return ParseConfJson(text, root) && root->isObject();
}

std::string CompactConfJson(const Json::Value& value) {
  Json::FastWriter writer;
  return writer.write(value);
}
