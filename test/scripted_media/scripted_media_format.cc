#include "test/scripted_media/scripted_media_format.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "ua/base/jtree.h"

namespace kiv_test {
namespace {

constexpr int kMaxRate = 1000;
constexpr int kMaxCount = 1000000;

std::string ReadWholeFile(const std::string& path, bool* found) {
  std::ifstream in(path, std::ios::binary);
  *found = static_cast<bool>(in);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

// The member |name| as an integer in [low, high] into |value|; absent keeps
// |value| unless |required|. False with the reason in |error|.
bool ReadInteger(const JTreeObject* object,
                 const char* name,
                 int low,
                 int high,
                 bool required,
                 int* value,
                 std::string* error) {
  if (!jtree_object_has_kind(object, name, kJTreeNumber)) {
    if (jtree_object_has_kind(object, name, kJTreeString) ||
        jtree_object_has_kind(object, name, kJTreeBoolean) ||
        jtree_object_has_kind(object, name, kJTreeObject) ||
        jtree_object_has_kind(object, name, kJTreeArray) ||
        jtree_object_has_kind(object, name, kJTreeNull)) {
      *error = std::string(name) + " is not a number";
      return false;
    }
    if (required) {
      *error = std::string(name) + " is missing";
      return false;
    }
    return true;
  }
  const double number = jtree_object_number(object, name);
  if (number != static_cast<double>(static_cast<int64_t>(number)) ||
      number < low || number > high) {
    *error = std::string(name) + " is not an integer from " +
             std::to_string(low) + " to " + std::to_string(high);
    return false;
  }
  *value = static_cast<int>(number);
  return true;
}

bool IsSendablePayloadType(int payload_type) {
  return payload_type == 111 || payload_type == 127 || payload_type == 0 ||
         payload_type == 8;
}

int64_t NumberOr(const JTreeObject* object, const char* name, int64_t fallback) {
  return jtree_object_has_kind(object, name, kJTreeNumber)
             ? static_cast<int64_t>(jtree_object_number(object, name))
             : fallback;
}

std::string StringOr(const JTreeObject* object, const char* name) {
  const char* text = jtree_object_string(object, name);
  return text ? text : "";
}

}  // namespace

bool ParseScriptedMediaScript(const std::string& text,
                              ScriptedMediaScript* script,
                              std::string* error) {
  JTreeValue* root = jtree_parse(text.c_str());
  const JTreeObject* object = jtree_value_object(root);
  ScriptedMediaScript parsed;
  bool ok = object != nullptr;
  if (!ok)
    *error = "not a JSON object";
  ok = ok && ReadInteger(object, "rate", 1, kMaxRate, false, &parsed.rate, error);
  ok = ok && ReadInteger(object, "count", 1, kMaxCount, true, &parsed.count, error);
  ok = ok && ReadInteger(object, "payload_type", 0, 127, false,
                         &parsed.payload_type, error);
  if (ok && !IsSendablePayloadType(parsed.payload_type)) {
    *error = "payload_type " + std::to_string(parsed.payload_type) +
             " is not one of 111, 127, 0, 8";
    ok = false;
  }
  jtree_free(root);
  if (ok)
    *script = parsed;
  return ok;
}

bool ReadScriptedMediaScript(const std::string& dir,
                             ScriptedMediaScript* script,
                             std::string* error) {
  bool found = false;
  const std::string text =
      ReadWholeFile(dir + "/" + kScriptedMediaScriptFile, &found);
  if (!found) {
    *error = "no script file";
    return false;
  }
  return ParseScriptedMediaScript(text, script, error);
}

bool WriteScriptedMediaScript(const std::string& dir,
                              const ScriptedMediaScript& script) {
  // Written aside and renamed, so a channel never reads half a script.
  const std::string path = dir + "/" + kScriptedMediaScriptFile;
  {
    std::ofstream out(path + ".tmp", std::ios::binary | std::ios::trunc);
    out << "{\"rate\": " << script.rate << ", \"count\": " << script.count
        << ", \"payload_type\": " << script.payload_type << "}\n";
    if (!out)
      return false;
  }
  return std::rename((path + ".tmp").c_str(), path.c_str()) == 0;
}

std::string FormatScriptedMediaRecord(const ScriptedMediaRecord& record) {
  // Event and kind are the engine's own words: nothing to escape.
  std::ostringstream line;
  line << "{\"event\":\"" << record.event << "\",\"kind\":\"" << record.kind
       << "\",\"channel\":" << record.channel;
  const std::string& event = record.event;
  if (event == "script_refused") {
    line << "}";
    return line.str();
  }
  line << ",\"ssrc\":" << record.ssrc;
  if (event == "sending") {
    line << ",\"rate\":" << record.rate << ",\"count\":" << record.count
         << ",\"payload_type\":" << record.payload_type;
  }
  if (event == "rtp_sent" || event == "rtp_send_failed" ||
      event == "rtp_received") {
    line << ",\"seq\":" << record.seq;
  }
  if (event == "rtp_sent" || event == "rtp_send_failed" ||
      event == "rtp_received" || event == "rtcp_received") {
    line << ",\"payload_type\":" << record.payload_type
         << ",\"size\":" << record.size;
  }
  if (event == "rtp_sent" || event == "rtp_send_failed" ||
      event == "send_done") {
    line << ",\"packets_sent\":" << record.packets_sent
         << ",\"bytes_sent\":" << record.bytes_sent
         << ",\"send_failures\":" << record.send_failures;
  }
  line << "}";
  return line.str();
}

std::vector<ScriptedMediaRecord> ReadScriptedMediaRecords(
    const std::string& dir) {
  bool found = false;
  const std::string text =
      ReadWholeFile(dir + "/" + kScriptedMediaRecordsFile, &found);
  std::vector<ScriptedMediaRecord> records;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos;
       start = end + 1, end = text.find('\n', start)) {
    JTreeValue* root = jtree_parse(text.substr(start, end - start).c_str());
    const JTreeObject* object = jtree_value_object(root);
    if (object && jtree_object_has_kind(object, "event", kJTreeString)) {
      ScriptedMediaRecord record;
      record.event = StringOr(object, "event");
      record.kind = StringOr(object, "kind");
      record.channel = static_cast<int>(NumberOr(object, "channel", 0));
      record.ssrc = static_cast<uint32_t>(NumberOr(object, "ssrc", 0));
      record.seq = static_cast<int>(NumberOr(object, "seq", -1));
      record.payload_type = static_cast<int>(NumberOr(object, "payload_type", -1));
      record.size = static_cast<int>(NumberOr(object, "size", 0));
      record.rate = static_cast<int>(NumberOr(object, "rate", 0));
      record.count = static_cast<int>(NumberOr(object, "count", 0));
      record.packets_sent = NumberOr(object, "packets_sent", 0);
      record.bytes_sent = NumberOr(object, "bytes_sent", 0);
      record.send_failures = NumberOr(object, "send_failures", 0);
      records.push_back(record);
    }
    jtree_free(root);
  }
  return records;
}

}  // namespace kiv_test
