// Event records of a log manager and its event producer.
#include <string.h>

#include <vector>

#include "ua/api/log_impl/log_component/component_log.h"
#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/log_impl/log_component/log_util.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_client.h"
#include "ua/api/log_impl/log_component/nimbra_log_c_sdk/log_producer_config.h"
#include "ua/api/log_impl/log_component/web_tracking.h"
#include "ua/api/log_impl/log_component_files.h"

namespace {

// Goes out as the message of a send error whenever the producer client refuses a record, whatever
// the result code; the code itself travels beside it.
constexpr char kDropMessage[] =
    "buffer or queue is full, return drop data error";

}  // namespace

// The order of the checks decides the answer: shutdown wins over a null message, and a refused
// call returns before ensureProducer, so it never creates a producer.
int LogManagerImp::addMessage(int level, const char* message) {
  if (LogComponentExiting()) return kExiting;
  if (!message || releasing_.load()) return kRefused;
  if (ensureProducer(nullptr) != 0) return kNoProducer;
  return addRecord(level, {{"log", message}}, 0);
}

int LogManagerImp::addPair(int level, const char* key, const char* value) {
  if (LogComponentExiting()) return kExiting;
  if (!key || !value || releasing_.load()) return kRefused;
  if (ensureProducer(nullptr) != 0) return kNoProducer;
  return addRecord(level, {{key, value}}, 0);
}

int LogManagerImp::addLevel1Log(const char* message) {
  return addMessage(1, message);
}
int LogManagerImp::addLevel1Pair(const char* key, const char* value) {
  return addPair(1, key, value);
}
int LogManagerImp::addLevel2Log(const char* message) {
  return addMessage(2, message);
}
// Tests releasing_ after ensureProducer, where addPair tests it before. A releasing manager that
// can make no producer therefore answers kNoProducer here and kRefused there.
int LogManagerImp::addLevel2Pair(const char* key, const char* value) {
  if (LogComponentExiting()) return kExiting;
  if (!key || !value) return kRefused;
  if (ensureProducer(nullptr) != 0) return kNoProducer;
  if (releasing_.load()) return kRefused;
  return addRecord(2, {{key, value}}, 0);
}
int LogManagerImp::addLevel3Log(const char* message) {
  return addMessage(3, message);
}
int LogManagerImp::addLevel3Pair(const char* key, const char* value) {
  return addPair(3, key, value);
}
int LogManagerImp::addLevel0Log(const char* message) {
  return addMessage(0, message);
}
int LogManagerImp::addLevel0Pair(const char* key, const char* value) {
  return addPair(0, key, value);
}

// Sends the pairs as one level 1 record. The count is looked at only once a producer exists, so a
// zero count gives kNoProducer when none can be made and kRefused otherwise.
int LogManagerImp::addLogArrays(const char** keys, const char** values,
                                uint64_t count, int flush) {
  if (LogComponentExiting()) return kExiting;
  if (!keys || !values) return kRefused;
  bool created = false;
  if (ensureProducer(&created) != 0) return kNoProducer;
  if (count == 0) return kRefused;
  Record record;
  for (uint64_t i = 0; i < count; ++i) {
    // A pair with a null key or value is skipped without failing the call, and a repeated key
    // keeps its last value. Keys k1, k2, k3 with values v1, null, v3 give k1=v1 and k3=v3.
    if (keys[i] && values[i]) record[keys[i]] = values[i];
  }
  // Only the call that made the producer sees created set, so the version goes out at most once
  // per producer.
  if (created) record["log_component_version"] = kComponentVersion;
  return addRecord(1, std::move(record), flush);
}

// Hands the bytes straight to the client without addRecord, so the mode, the upload level, the
// enabled flag and the session and uuid pairs have no effect on them.
int LogManagerImp::addRawLogBuffer(size_t raw_length, size_t packed_length,
                                   const unsigned char* bytes) {
  if (LogComponentExiting()) return kExiting;
  if (raw_length == 0 || packed_length == 0 || !bytes) return kRefused;
  if (ensureProducer(nullptr) != 0) return kNoProducer;
  return log_producer_client_send_raw(producer_client_.load(), raw_length,
                                      packed_length, bytes);
}

// Makes the producer on the first add and returns 0 once a client is there. The first load keeps
// later adds off the lock. A failed try leaves producer_client_ null, so the next add starts again
// with a new config.
int LogManagerImp::ensureProducer(bool* created) {
  if (created) *created = false;
  if (producer_client_.load()) return 0;
  // Under the lock, so racing first adds make one producer.
  rtc::MutexLock lock(&producer_lock_);
  // Another thread may have finished the producer while this one waited for the lock; without this
  // second look its config would be freed while in use.
  if (producer_client_.load()) return 0;
  free_log_producer_config(producer_config_);  // a failed earlier try
  producer_config_ = new_log_producer_config();
  if (!producer_config_) {
    componentLog(kComponentLogTag, 3, "create log config failed!");
    return kNoProducer;
  }
  const Texts t = texts();
  int offset;
  {
    // text_lock_ is taken while producer_lock_ is held. Code that needs both must keep this order,
    // or two threads can deadlock.
    rtc::MutexLock text_lock(&text_lock_);
    offset = ntp_time_offset_;
  }
  log_producer_config* config = producer_config_;
  if (!t.key_id.empty()) {
    // The three credentials are set together only when all are present; with the secret or the
    // token missing, the id and any secret are set one by one and the token is left out.
    if (!t.key_secret.empty() && !t.token.empty()) {
      log_producer_config_reset_security_token(
          config, t.key_id.c_str(), t.key_secret.c_str(), t.token.c_str());
    } else {
      log_producer_config_set_access_id(config, t.key_id.c_str());
      if (!t.key_secret.empty()) {
        log_producer_config_set_access_key(config, t.key_secret.c_str());
      }
    }
  } else if (!t.key_secret.empty()) {
    log_producer_config_set_access_key(config, t.key_secret.c_str());
  }
  log_producer_config_set_topic(config, "Event Track");
  log_producer_config_set_ntp_time_offset(config, offset);
  if (!t.endpoint.empty()) {
    log_producer_config_set_endpoint(config, t.endpoint.c_str());
  }
  if (!t.project.empty()) {
    log_producer_config_set_project(config, t.project.c_str());
  }
  if (!t.logstore.empty()) {
    log_producer_config_set_logstore(config, t.logstore.c_str());
  }
  log_producer_config_set_packet_timeout(config, 1000);
  // The producer keeps this manager's address as user data and gives it back to onSendDone, which
  // uses it as a lookup key and not as a pointer to follow.
  producer_ = create_log_producer(config, &LogManagerImp::onSendDone, this);
  if (!producer_) {
    componentLog(kComponentLogTag, 3, "create log producer by config failed!");
    return kNoProducer;
  }
  log_producer_client* client = get_log_producer_client(producer_);
  if (!client) {
    componentLog(kComponentLogTag, 3, "create log producer client failed!");
    return kNoProducer;
  }
  // Stored last, after the config and producer are complete, because other threads use the client
  // without the lock as soon as they see it non-null.
  producer_client_.store(client);
  if (created) *created = true;
  return 0;
}

// Copies the settings under text_lock_ and lets go of it before calling the producer, so a slow
// send does not block the setters. One record thus sees one consistent set of settings, even if
// they change meanwhile.
int LogManagerImp::addRecord(int level, Record record, int flush) {
  int mode, upload_level;
  bool enabled;
  Texts t;
  {
    rtc::MutexLock lock(&text_lock_);
    mode = mode_;
    upload_level = upload_level_;
    enabled = enabled_;
    t = texts_;
  }
  log_producer_client* const client = producer_client_.load();
  if (!client || !enabled) return kRefused;
  // Written after the caller's pairs, so the manager's own ids win: a caller's sessionId of x goes
  // out as S when the session is S.
  if (!t.session_id.empty()) record["sessionId"] = t.session_id;
  if (!t.uuid.empty()) record["uuid"] = t.uuid;
  // Mode 1 and any level below the upload level discard the record: records
  // are never echoed locally.
  if ((mode != 0 && mode != 2) || level < upload_level) return 0;
  std::vector<const char*> keys, values;
  std::vector<size_t> key_lengths, value_lengths;
  for (const auto& pair : record) {
    // A text ends at its first NUL.
    keys.push_back(pair.first.c_str());
    key_lengths.push_back(strlen(pair.first.c_str()));
    values.push_back(pair.second.c_str());
    value_lengths.push_back(strlen(pair.second.c_str()));
  }
  const int result = log_producer_client_add_log_arrays(
      client, static_cast<int>(keys.size()), keys.data(),
      key_lengths.data(), values.data(), value_lengths.data(), flush);
  if (result != LOG_PRODUCER_OK) {
    reportSendError(result, "", kDropMessage, t.session_id, t.key_id);
  }
  return result;
}

// Expects a single header line ending in CR LF. In "x-log-requestid: 5F3A\r\n" the colon is at 15
// and the size is 23, so 23 - 15 - 4 = 4 characters are taken from position 17, giving 5F3A.
std::string LogManagerImp::RequestIdOfHeaderLines(const char* lines) {
  const std::string text = lines ? lines : "";
  const size_t colon = text.find(':');
  // Without room for the blank, a value and the line end there is no id; the test also keeps the
  // unsigned length below from wrapping to a huge number.
  if (colon == std::string::npos || colon + 4 >= text.size()) return "";
  return text.substr(colon + 2, text.size() - colon - 4);
}

void LogManagerImp::onSendDone(const char* /*logstore*/, int result,
                               size_t /*raw_length*/, size_t /*packed_length*/,
                               const char* header_lines, const char* message,
                               const unsigned char* /*bytes*/,
                               void* user_data) {
  if (LogComponentExiting() || result == LOG_PRODUCER_OK) return;
  const std::string request_id = RequestIdOfHeaderLines(header_lines);
  std::string session_id, key_id;
  // The manager may be gone: it is reached only through the registry.
  if (!LogUtilImp::instance().findManagerContext(user_data, &session_id,
                                                 &key_id)) {
    return;
  }
  reportSendError(result, request_id, message ? message : "", session_id,
                  key_id);
}
