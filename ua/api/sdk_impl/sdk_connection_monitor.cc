/*
 * Turns ICE state reports into listener errors and one reconnection state over the calls, and
 * reports a signalling loss that still holds after a delay. ChangeConnectionState posts the state
 * change, then the record of the time-out's id, then the delayed time-out, and last the
 * statistics; a time-out judges the state stored by the time it runs. The per-call maps are used
 * on the looper alone and so need no lock, while the signalling check shares one atomic id between
 * threads. An id kept here names a looper task, so dropping a call removes the task before its id
 * is lost.
 */
#include "ua/api/sdk_impl/sdk_connection_monitor.h"

#include <utility>

#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "webrtc/api/kiv_global_config.h"

using webrtc::KivGlobalConfig;

namespace {

// The values are positions in the name table of IceConnectionStateToString, so 4 reads "failed"
// and 5 "disconnected"; both must change together.
constexpr int kIceChecking = 1;
constexpr int kIceConnected = 2;
constexpr int kIceFailed = 4;
constexpr int kIceDisconnected = 5;
constexpr uint32_t kConnectedTimeoutMs = 10000;
constexpr uint32_t kFailedTimeoutMs = 30000;
constexpr uint32_t kConnectionLostCheckMs = 10000;


// Kept per call and passed unchanged to OnConnectionChange as the aggregate; 0 means that none of
// these applies yet.
constexpr int kReconnectionInterrupted = 1;
constexpr int kReconnectionRestored = 2;
constexpr int kReconnectionFailed = 3;

}  // namespace

// Any number outside 0 to 6, negative ones included, gets the fallback text instead of an index
// beyond the table.
const char* IceConnectionStateToString(int state) {
  static const char* const kNames[] = {"new",    "checking",     "connected", "completed",
                                       "failed", "disconnected", "closed"};
  return state >= 0 && state <= 6 ? kNames[state] : "unkown";
}

SdkConnectionMonitor::SdkConnectionMonitor(const LooperHandle* looper, SDKEventListener* events,
                                           SdkStreamManager* streams, StatsReport* report,
                                           std::function<bool()> signalling_lost)
    : looper_(looper),
      events_(events),
      streams_(streams),
      report_(report),
      signalling_lost_(std::move(signalling_lost)) {}

void SdkConnectionMonitor::Post(const char* name, std::function<void()> body) {
  PostNamedTask(looper_, name, std::move(body));
}

// ---- ICE states of the calls ----

void SdkConnectionMonitor::ChangeConnectionState(const std::string& call_id, int state) {
  // Goes first, so that the time-out armed below is judged against the state of this report or a
  // later one.
  Post("KivSDKInterfaceImpl::ChangeConnectionState",
       [this, call_id, state] { IceStateTask(call_id, state); });
  if (state == kIceChecking) {
    // The id is drawn before either task exists because both need the same one: the record lets a
    // removal find the delayed task, and the delayed task erases only its own record. Two checking
    // reports draw two ids, so two time-outs can report.
    const int64_t id = Looper::NextTaskId(looper_);
    Post("KivSDKInterfaceImpl::rem_checking_id",
         [this, call_id, id] {
           RTC_DCHECK_RUN_ON(&looper_checker_);
           ice_timeouts_.emplace(call_id, id);
         });
    auto timeout = Looper::ClosureTask::Make(
        "KivSDKInterfaceImpl::CheckTimeoutOfMediaConnected",
        [this, call_id, id] { ConnectedTimeoutTask(call_id, id); });
    timeout->id = id;
    Looper::PostDelayed(looper_, timeout, kConnectedTimeoutMs);
  } else if (state == kIceFailed) {
    // In this mode a failure is reported at once with no time-out, and IceStateTask starts no
    // monitor for the call.
    if (KivGlobalConfig::IsZephrinStandardRtc()) {
      Post("KivSdkInterfaceImpl::network_interrupted", [this, call_id] {
        SDK_LOG(LS_VERBOSE) << " callid " << call_id << " OnConnectionChange---network interrupted";
        events_->OnError(SDK_RESULT_NETWORK_INTERRUPTED, 0);
      });
    } else {
      const int64_t id = Looper::NextTaskId(looper_);
      Post("KivSDKInterfaceImpl::rem_failed_id",
           [this, call_id, id] {
           RTC_DCHECK_RUN_ON(&looper_checker_);
           ice_timeouts_.emplace(call_id, id);
         });
      auto timeout = Looper::ClosureTask::Make(
          "KivSDKInterfaceImpl::CheckTimeoutOfMediaFailed",
          [this, call_id, id] { FailedTimeoutTask(call_id, id); });
      timeout->id = id;
      Looper::PostDelayed(looper_, timeout, kFailedTimeoutMs);
    }
  }
  // Sent for every report, including a repeated state that IceStateTask drops.
  Post("KivSDKInterfaceImpl::OnConnectionChange",
       [this, call_id, state] { IceStatisticsTask(call_id, state); });
}

void SdkConnectionMonitor::IceStateTask(const std::string& call_id, int state) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  auto found = ice_states_.find(call_id);
  // The first report only sets the starting point: a call that begins as failed gets status 0 and
  // no event, and only the failed time-out turns it into 3.
  if (found == ice_states_.end()) {
    if (KivGlobalConfig::IsZephrinStandardRtc()) return;
    ice_states_[call_id] = state;
    reconnection_monitors_[call_id] = 0;
    return;
  }
  const int old_state = found->second;
  if (old_state == state) return;
  auto monitor = reconnection_monitors_.find(call_id);
  if (monitor != reconnection_monitors_.end()) {
    // Other states leave the status alone. The reports 2, 5, 2 give interrupted and then restored,
    // while completed after failed stays interrupted until the time-out decides.
    if (state == kIceFailed || state == kIceDisconnected) {
      monitor->second = kReconnectionInterrupted;
    } else if (state == kIceConnected &&
               (old_state == kIceFailed || old_state == kIceDisconnected)) {
      monitor->second = kReconnectionRestored;
    }
  }
  ReportMediaReConnectionChange(0);
  found->second = state;
}

// Looked up when a time-out runs, so a stream that has gone by then reports nothing. Without a
// stream manager no call counts.
bool SdkConnectionMonitor::IsMonitoredCall(const std::string& call_id) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  if (!streams_) return false;
  return streams_->FindSubscribeStreamByLocalCallId(call_id) != nullptr ||
         streams_->FindPublishStreamByCallId(call_id) != nullptr;
}

// Reports only a call that is still checking: 1 followed by 2 at 5 s passes silently. The record
// is dropped in both cases.
void SdkConnectionMonitor::ConnectedTimeoutTask(const std::string& call_id, int64_t id) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  auto state = ice_states_.find(call_id);
  if (IsMonitoredCall(call_id) && state != ice_states_.end() && state->second == kIceChecking) {
    SDK_LOG(LS_ERROR) << " callid " << call_id << " OnConnectionChange---ice connected timeout ";
    events_->OnError(SDK_RESULT_ICE_CONNECTED_TIMEOUT, 0);
  }
  ForgetIceTimeout(call_id, id, false);
}

void SdkConnectionMonitor::FailedTimeoutTask(const std::string& call_id, int64_t id) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  auto state = ice_states_.find(call_id);
  // "completed" counts as not connected here, as the failed time-out always did.
  if (IsMonitoredCall(call_id) && state != ice_states_.end() && state->second != kIceConnected) {
    SDK_LOG(LS_VERBOSE) << " callid " << call_id << "  OnConnectionChange---ice failed timeout ";
    events_->OnError(SDK_RESULT_ICE_FAILED_TIMEOUT, 0);
    auto monitor = reconnection_monitors_.find(call_id);
    // A call already marked restored keeps that status; 0 and interrupted become failed.
    if (monitor != reconnection_monitors_.end() && monitor->second != kReconnectionRestored) {
      monitor->second = kReconnectionFailed;
    }
    ReportMediaReConnectionChange(0);
  }
  ForgetIceTimeout(call_id, id, true);
}

// Drops only the record with this id, since the call may have other time-outs pending. `failed`
// merely selects the log level and text, and a record already gone is ignored.
void SdkConnectionMonitor::ForgetIceTimeout(const std::string& call_id, int64_t id, bool failed) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  auto range = ice_timeouts_.equal_range(call_id);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second != id) continue;
    Looper::RemoveById(looper_, id);
    ice_timeouts_.erase(it);
    if (failed) {
      SDK_LOG(LS_VERBOSE) << " callid " << call_id << " OnConnectionChange2--- remove msgid " << id;
    } else {
      SDK_LOG(LS_ERROR) << " callid " << call_id << " OnConnectionChange--- remove msgid " << id;
    }
    // The erase has invalidated the iterator, so the loop must not advance it.
    return;
  }
}

void SdkConnectionMonitor::IceStatisticsTask(const std::string& call_id, int state) {
  const std::string remote_call_id =
      streams_ ? streams_->GetRemoteCallIdByLocalCallId(call_id) : std::string();
  report_->CollectIceState(call_id, state, remote_call_id);
}

// Folds the calls into one status, interrupted before failed before restored. Statuses 1 and 3
// give 1; once the first call turns to 2 the result is 3. No calls give 0. The reason is only
// logged.
void SdkConnectionMonitor::ReportMediaReConnectionChange(int reason) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  SDK_LOG(LS_INFO) << " ReportMediaReConnectionChange for reason: " << reason;
  bool interrupted = false, failed = false, restored = false;
  for (const auto& monitor : reconnection_monitors_) {
    interrupted |= monitor.second == kReconnectionInterrupted;
    failed |= monitor.second == kReconnectionFailed;
    restored |= monitor.second == kReconnectionRestored;
  }
  const int aggregate = interrupted ? kReconnectionInterrupted
                        : failed    ? kReconnectionFailed
                        : restored  ? kReconnectionRestored
                                    : 0;
  if (aggregate == media_reconnection_state_) return;
  SDK_LOG(LS_INFO) << " ReportMediaReConnectionChange: "
                   << " from " << media_reconnection_state_ << " to " << aggregate;
  events_->OnConnectionChange(aggregate);
  media_reconnection_state_ = aggregate;
}

// Leaves the reconnection status in place, so the aggregate does not move; RemoveConnectionMonitor
// drops that as well.
void SdkConnectionMonitor::ForgetIceState(const std::string& call_id, const char* log_text) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  if (ice_states_.erase(call_id) != 0) SDK_LOG(LS_ERROR) << " callid " << call_id << log_text;
  auto range = ice_timeouts_.equal_range(call_id);
  for (auto it = range.first; it != range.second; ++it) Looper::RemoveById(looper_, it->second);
  ice_timeouts_.erase(range.first, range.second);
}

void SdkConnectionMonitor::RemoveConnectionMonitor(const std::string& call_id,
                                                  const char* ice_log_text,
                                                  const char* reconnection_log_text) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  ForgetIceState(call_id, ice_log_text);
  // A call without a status had no part in the aggregate, so there is nothing to report again.
  if (reconnection_monitors_.erase(call_id) == 0) return;
  SDK_LOG(LS_ERROR) << " callid " << call_id << reconnection_log_text;
  ReportMediaReConnectionChange(1);
}

// Tells the listener nothing, unlike a removal. Setting the aggregate to 0 makes the next
// interruption count as a change again.
void SdkConnectionMonitor::ResetConnectionMonitors() {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  // The pending time-outs go too: they would find nothing to report.
  for (const auto& timeout : ice_timeouts_) Looper::RemoveById(looper_, timeout.second);
  ice_states_.clear();
  ice_timeouts_.clear();
  reconnection_monitors_.clear();
  media_reconnection_state_ = 0;
}

// ---- The signalling connection ----

void SdkConnectionMonitor::CheckConnectionLost() {
  // At most one check pending: the first status change of a burst arms it.
  // The check runs only while the id it was armed with is still current, so
  // a leave that cancels between the arming and the posting wins.
  if (connection_check_timer_id_.load() != -1) return;
  const int64_t id = Looper::NextTaskId(looper_);
  int64_t idle = -1;
  // Two threads can both see -1 above; the exchange lets one arm the check and the other give up
  // its id. An id of -1 is refused because it would read as idle.
  if (id == -1 || !connection_check_timer_id_.compare_exchange_strong(idle, id)) return;
  auto check = Looper::ClosureTask::Make("CheckConnectionLost",
                                         [this, id] { ProvisionalConnectionLost(id); });
  check->id = id;
  Looper::PostDelayed(looper_, check, kConnectionLostCheckMs);
}

// The exchange hands the id to one caller, so concurrent cancels remove the task once.
void SdkConnectionMonitor::CancelConnectionLostCheck() {
  const int64_t timer = connection_check_timer_id_.exchange(-1);
  if (timer == -1) return;
  SDK_LOG(LS_INFO) << "CancelProvisionalConnectionLostCheckTimer";
  Looper::RemoveById(looper_, timer);
}

// Goes back to idle before asking about the loss, so a later status change can arm the next check.
// A cancelled id no longer matches and ends here.
void SdkConnectionMonitor::ProvisionalConnectionLost(int64_t id) {
  int64_t armed = id;
  if (!connection_check_timer_id_.compare_exchange_strong(armed, -1)) return;
  if (!signalling_lost_()) return;
  RTC_LOG(LS_VERBOSE) << "ProvisionalConnectionLost";
  // Passes by the media aggregate, which stays unchanged although 3 is also its failed value.
  events_->OnConnectionChange(3);
}
