#ifndef UA_API_STATS_IMPL_RECORDING_LOG_MANAGER_H_
#define UA_API_STATS_IMPL_RECORDING_LOG_MANAGER_H_

// Test doubles of the statistics tests: a log manager that records what it
// is given, and a server time whose synchronisation the test decides.

#include <string>
#include <utility>
#include <vector>

#include "ua/api/log_impl/log_component/log_manager_imp.h"
#include "ua/api/ntp_impl/server_ntp_time_impl.h"

namespace kiv_test {

// Records every call the transport makes on its log manager.
class RecordingLogManager : public LogManagerImp {
 public:
  struct Log {
    std::vector<std::pair<std::string, std::string>> pairs;
    bool flush_now;
  };
  void SetProjectLogstore(const std::string& project, const std::string& logstore) override {
    calls.push_back("project " + project + "/" + logstore);
  }
  void SetAppId(const std::string& app_id) override { calls.push_back("app " + app_id); }
  void SetSessionId(const std::string& session_id) override {
    calls.push_back("session " + session_id);
  }
  void SetNtpTimeOffset(int32_t offset) override {
    offsets_at_log.push_back(static_cast<int>(logs.size()));
    calls.push_back("offset " + std::to_string(offset));
  }
  void ResetAccessToken(const std::string& id, const std::string& secret,
                        const std::string& token) override {
    calls.push_back("token " + id + "," + secret + "," + token);
  }
  int AddLog(const char* const* keys, const char* const* values, int count,
             bool flush_now) override {
    Log log{{}, flush_now};
    for (int i = 0; i < count; ++i) log.pairs.emplace_back(keys[i], values[i]);
    logs.push_back(log);
    return add_result;
  }
  void Release() override { calls.push_back("release"); }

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
