#ifndef UA_API_STATS_IMPL_RECORDING_LOG_MANAGER_H_
#define UA_API_STATS_IMPL_RECORDING_LOG_MANAGER_H_

// Test doubles of the statistics tests: a log manager that records what it
// is given, and a server time whose synchronisation the test decides.

#include <string>
#include <utility>
#include <vector>

#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/ntp_impl/server_ntp_time_impl.h"

namespace kiv_test {

// Records every call the transport makes on its log manager.
class RecordingLogManager : public LogManagerImp {
 public:
  RecordingLogManager() : LogManagerImp(0, "", "", "", "") {}
  struct Log {
    std::vector<std::pair<std::string, std::string>> pairs;
    bool flush_now;
  };
  void setProjectAndLogstore(const char* project, const char* logstore) override {
    calls.push_back(std::string("project ") + project + "/" + logstore);
  }
  void setAppId(const char* app_id) override { calls.push_back(std::string("app ") + app_id); }
  void setSessionId(const char* session_id) override {
    calls.push_back(std::string("session ") + session_id);
  }
  void setNtpTimeOffset(int offset) override {
    offsets_at_log.push_back(static_cast<int>(logs.size()));
    calls.push_back("offset " + std::to_string(offset));
  }
  void resetAccessToken(const char* id, const char* secret, const char* token) override {
    calls.push_back(std::string("token ") + id + "," + secret + "," + token);
  }
  int addLogArrays(const char** keys, const char** values, uint64_t count, int flush) override {
    Log log{{}, flush != 0};
    for (uint64_t i = 0; i < count; ++i) log.pairs.emplace_back(keys[i], values[i]);
    logs.push_back(log);
    return add_result;
  }
  void release() override { calls.push_back("release"); }

  std::vector<std::string> calls;
  std::vector<Log> logs;
  std::vector<int> offsets_at_log;  // how many logs came before each offset
  int add_result = 0;
};

// A server time whose synchronisation the test decides.
class ScriptedServerTime : public ServerNtpTimeImpl {
 public:
  ScriptedServerTime() : ServerNtpTimeImpl(ServerTimeSettings()) {}
  int32_t IsServerTimeValid() override { return synced; }
  int32_t GetOffsetSeconds() override { return -7; }
  int32_t synced = 0;
};

}  // namespace kiv_test

#endif  // UA_API_STATS_IMPL_RECORDING_LOG_MANAGER_H_
