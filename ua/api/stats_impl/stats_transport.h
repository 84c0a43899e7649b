#ifndef UA_API_STATS_IMPL_STATS_TRANSPORT_H_
#define UA_API_STATS_IMPL_STATS_TRANSPORT_H_

#include <functional>
#include <string>

#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/ntp_impl/server_ntp_time_impl.h"
#include "ua/api/stats_impl/stats_msg.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Carries the audio/video statistics events into a log manager of the log
// component, one log per event. Events handed in before Initialize or after
// Release are dropped; the stats report queues its own until it initialises
// the transport. Every operation takes the transport's lock; any thread.
class StatsTransport {
 public:
  using CreateLogManager = std::function<LogManagerImp*(
      const std::string& key_id, const std::string& key_secret, const std::string& security_token,
      const std::string& endpoint_url)>;
  // At most this many pairs go into one log; larger events are dropped.
  static constexpr int kMaxEventPairs = 127;

  // A manager of the process-wide log component.
  static LogManagerImp* ComponentLogManager(const std::string& key_id, const std::string& key_secret,
                                            const std::string& security_token,
                                            const std::string& endpoint_url);

  // The log manager comes from create, the server time offset from ntp.
  explicit StatsTransport(CreateLogManager create = &StatsTransport::ComponentLogManager,
                          ServerNtpTimeImpl* ntp = ServerNtpTimeImpl::Instance());
  StatsTransport(const StatsTransport&) = delete;
  StatsTransport& operator=(const StatsTransport&) = delete;

  // Creates and configures the log manager for "http://" + endpoint; the
  // transport stays uninitialised when the log component gives none.
  void Initialize(const std::string& key_id, const std::string& key_secret,
                  const std::string& security_token, const std::string& endpoint,
                  const std::string& project, const std::string& logstore,
                  const std::string& app_id, const std::string& session_id);
  // True once a log manager exists, also after Release.
  bool IsInitialized();
  void ResetAccessToken(const std::string& key_id, const std::string& key_secret,
                        const std::string& security_token);
  void ResetSession(const std::string& app_id, const std::string& session_id);
  // Hands one event to the log manager as one log, its pairs in key order.
  void SendEvent(const StatsEvent& event);
  // The next event that reaches the log manager is flushed at once.
  void RequestFlush();
  // The next event hands the server time offset over again.
  void ClearTimeOffsetFlag();
  // Hands the log manager back; later events are dropped.
  void Release();

 private:
  // Hands the server time offset over once it is known.
  void HandOverTimeOffset() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  const CreateLogManager create_;
  ServerNtpTimeImpl* const ntp_;
  rtc::Mutex mutex_;
  LogManagerImp* manager_ RTC_GUARDED_BY(mutex_) = nullptr;
  // Set by Release: the manager belongs to the log component again.
  bool released_ RTC_GUARDED_BY(mutex_) = false;
  bool flush_now_ RTC_GUARDED_BY(mutex_) = true;
  bool time_offset_set_ RTC_GUARDED_BY(mutex_) = false;
  // The pairs of the event being added, and pointers into them; reused.
  std::string keys_[kMaxEventPairs + 1] RTC_GUARDED_BY(mutex_);
  std::string values_[kMaxEventPairs + 1] RTC_GUARDED_BY(mutex_);
  const char* key_pointers_[kMaxEventPairs + 1] RTC_GUARDED_BY(mutex_) = {};
  const char* value_pointers_[kMaxEventPairs + 1] RTC_GUARDED_BY(mutex_) = {};
};

#endif  // UA_API_STATS_IMPL_STATS_TRANSPORT_H_
