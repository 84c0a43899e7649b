#ifndef UA_API_NTP_IMPL_SERVER_NTP_TIME_IMPL_H_
#define UA_API_NTP_IMPL_SERVER_NTP_TIME_IMPL_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Where the server time comes from: time server host names (at most the first
// three are tried) and the SNTP port.
struct ServerTimeSettings {
  std::vector<std::string> servers;
  uint16_t port = 123;
};
// Settings for the process-wide instance; set before its first use.
void SetServerTimeSettings(const ServerTimeSettings& settings);

// Wall clock corrected to a time server: one SNTP query at start-up fixes the
// offset between the local wall clock and the server; later answers apply it.
// Without an answer every operation falls back to the local clock.
class ServerNtpTimeImpl {
 public:
  static ServerNtpTimeImpl* Instance();

  explicit ServerNtpTimeImpl(const ServerTimeSettings& settings);
  virtual ~ServerNtpTimeImpl();
  ServerNtpTimeImpl(const ServerNtpTimeImpl&) = delete;
  ServerNtpTimeImpl& operator=(const ServerNtpTimeImpl&) = delete;

  // Starts the initial query on its own thread; later calls do nothing.
  virtual void StartInit();
  virtual int64_t GetServerTimeSeconds();
  // Local wall-clock time minus the offset; runs the query first when it has not ended.
  virtual int64_t GetServerTimeMs();
  // The server time as UTC text "YYYY-MM-DDTHH:MM:SSZ".
  virtual std::string GetServerTimeText();
  // 1 when the initial query obtained a server time; never starts a query.
  virtual int32_t IsServerTimeValid();
  // Server time minus local time in whole seconds; never starts a query.
  virtual int32_t GetOffsetSeconds();
  // Re-anchors the offset so that the server time does not jump with the local clock.
  virtual void OnLocalTimeChanged();

 private:
  // Runs the query once, with no lock held; callers that arrive while it
  // runs wait for its answer.
  void Init() RTC_LOCKS_EXCLUDED(time_mutex_);
  // Seconds since 1970 from `host`'s SNTP answer, or -1.
  int64_t QueryServer(const std::string& host);

  const ServerTimeSettings settings_;
  rtc::Mutex time_mutex_;
  // Signalled when the query has ended.
  std::condition_variable_any answered_;
  bool query_started_ RTC_GUARDED_BY(time_mutex_) = false;
  int64_t server_time_ms_ RTC_GUARDED_BY(time_mutex_) = 0;
  std::atomic<int64_t> offset_ms_{0};
  std::atomic<int32_t> valid_{0};
  std::atomic<bool> initialised_{false};
  rtc::Mutex start_mutex_;
  bool started_ RTC_GUARDED_BY(start_mutex_) = false;
  bool process_wide_ = false;  // set once by Instance()
  std::atomic<bool> stop_{false};
  std::thread query_thread_ RTC_GUARDED_BY(start_mutex_);
};

#endif  // UA_API_NTP_IMPL_SERVER_NTP_TIME_IMPL_H_
