#ifndef UA_API_SDK_IMPL_SDK_CONNECTION_MONITOR_H_
#define UA_API_SDK_IMPL_SDK_CONNECTION_MONITOR_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>

#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/thread_checker.h"

class SDKEventListener;
class SdkStreamManager;
class StatsReport;
struct LooperHandle;

// The connections of a participation: the ICE state of every call with its
// connected (10 s) and failed (30 s) time-outs, the media reconnection state
// aggregated over the calls, and the provisional signalling loss checked
// 10 s after a status change. Its state lives on "KivRTCSDKLooper".
class SdkConnectionMonitor {
 public:
  // Every pointer is borrowed and outlives the monitor; `signalling_lost`
  // says, when a provisional check fires, whether the loss is reported.
  SdkConnectionMonitor(const LooperHandle* looper, SDKEventListener* events,
                       SdkStreamManager* streams, StatsReport* report,
                       std::function<bool()> signalling_lost);
  SdkConnectionMonitor(const SdkConnectionMonitor&) = delete;
  SdkConnectionMonitor& operator=(const SdkConnectionMonitor&) = delete;

  // A call's ICE state (provider's thread): posts its tasks and arms the
  // time-out of checking and failed states.
  void ChangeConnectionState(const std::string& call_id, int state);
  // A removed call: its ICE state, pending time-outs and reconnection status
  // go (each logged with its text), and the aggregate is reported again when
  // the call had a reconnection status. Looper only.
  void RemoveConnectionMonitor(const std::string& call_id, const char* ice_log_text,
                               const char* reconnection_log_text);
  // The ICE state and pending time-outs of a call only. Looper only.
  void ForgetIceState(const std::string& call_id, const char* ice_log_text);
  // A leave: every call's monitors go, the aggregate back to 0. Looper only.
  void ResetConnectionMonitors();

  // Arms the provisional connection-loss check once; any thread.
  void CheckConnectionLost();
  // Drops an armed check; any thread.
  void CancelConnectionLostCheck();

 private:
  bool IsMonitoredCall(const std::string& call_id);
  void IceStateTask(const std::string& call_id, int state);
  void ConnectedTimeoutTask(const std::string& call_id, int64_t id);
  void FailedTimeoutTask(const std::string& call_id, int64_t id);
  void ForgetIceTimeout(const std::string& call_id, int64_t id, bool failed);
  void IceStatisticsTask(const std::string& call_id, int state);
  void ReportMediaReConnectionChange(int reason);
  void ProvisionalConnectionLost(int64_t id);
  void Post(const char* name, std::function<void()> body);

  const LooperHandle* const looper_;
  SDKEventListener* const events_;
  SdkStreamManager* const streams_;
  StatsReport* const report_;
  const std::function<bool()> signalling_lost_;
  // The task id of the armed provisional check, -1 when none.
  std::atomic<int64_t> connection_check_timer_id_{-1};

  rtc::ThreadChecker looper_checker_;
  std::map<std::string, int> ice_states_ RTC_GUARDED_BY(looper_checker_);
  std::multimap<std::string, int64_t> ice_timeouts_ RTC_GUARDED_BY(looper_checker_);
  std::map<std::string, int> reconnection_monitors_ RTC_GUARDED_BY(looper_checker_);
  int media_reconnection_state_ RTC_GUARDED_BY(looper_checker_) = 0;
};

#endif  // UA_API_SDK_IMPL_SDK_CONNECTION_MONITOR_H_
