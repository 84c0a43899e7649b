// Connection monitoring: the ICE state of every call and its time-outs, the
// aggregated media reconnection state, the provisional signalling loss, and
// the provider's bye, errors and periodic status check.
#include <algorithm>

#include "ua/api/log_impl/log_uploader.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/sdk_status.h"
#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/sdk_impl/sdk_log.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "webrtc/rtc_base/helpers.h"
#include "ua/signal/quorix/signal_client_disconnect.h"
#include "webrtc/media/base/kiv_global_config.h"

using webrtc::KivGlobalConfig;

namespace {

constexpr int kIceChecking = 1;
constexpr int kIceConnected = 2;
constexpr int kIceFailed = 4;
constexpr int kIceDisconnected = 5;
constexpr uint32_t kConnectedTimeoutMs = 10000;
constexpr uint32_t kFailedTimeoutMs = 30000;
constexpr uint32_t kConnectionLostCheckMs = 10000;


constexpr int kReconnectionInterrupted = 1;
constexpr int kReconnectionRestored = 2;
constexpr int kReconnectionFailed = 3;

}  // namespace

const char* IceConnectionStateToString(int state) {
  static const char* const kNames[] = {"new",    "checking",     "connected", "completed",
                                       "failed", "disconnected", "closed"};
  return state >= 0 && state <= 6 ? kNames[state] : "unkown";
}

// ---- ICE states of the calls ----

void KivSDKInterfaceImpl::ChangeConnectionState(const std::string& call_id, int state) {
  Post("KivSDKInterfaceImpl::ChangeConnectionState",
       [this, call_id, state] { IceStateTask(call_id, state); });
  if (state == kIceChecking) {
    const int64_t id = Looper::NextTaskId(looper_handle());
    Post("KivSDKInterfaceImpl::rem_checking_id",
         [this, call_id, id] {
           RTC_DCHECK_RUN_ON(&looper_checker_);
           ice_timeouts_.emplace(call_id, id);
         });
    auto timeout = Looper::ClosureTask::Make(
        "KivSDKInterfaceImpl::CheckTimeoutOfMediaConnected",
        [this, call_id, id] { ConnectedTimeoutTask(call_id, id); });
    timeout->id = id;
    Looper::PostDelayed(looper_handle(), timeout, kConnectedTimeoutMs);
  } else if (state == kIceFailed) {
    if (KivGlobalConfig::IsZephrinStandardRtc()) {
      Post("KivSdkInterfaceImpl::network_interrupted", [this, call_id] {
        SDK_LOG(LS_VERBOSE) << " callid " << call_id << " OnConnectionChange---network interrupted";
        proxy->OnError(SDK_RESULT_NETWORK_INTERRUPTED, 0);
      });
    } else {
      const int64_t id = Looper::NextTaskId(looper_handle());
      Post("KivSDKInterfaceImpl::rem_failed_id",
           [this, call_id, id] {
           RTC_DCHECK_RUN_ON(&looper_checker_);
           ice_timeouts_.emplace(call_id, id);
         });
      auto timeout = Looper::ClosureTask::Make(
          "KivSDKInterfaceImpl::CheckTimeoutOfMediaFailed",
          [this, call_id, id] { FailedTimeoutTask(call_id, id); });
      timeout->id = id;
      Looper::PostDelayed(looper_handle(), timeout, kFailedTimeoutMs);
    }
  }
  Post("KivSDKInterfaceImpl::OnConnectionChange",
       [this, call_id, state] { IceStatisticsTask(call_id, state); });
}

void KivSDKInterfaceImpl::IceStateTask(const std::string& call_id, int state) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  auto found = ice_states_.find(call_id);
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

bool KivSDKInterfaceImpl::IsMonitoredCall(const std::string& call_id) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  if (!stream_manager_) return false;
  return stream_manager_->FindSubscribeStreamByLocalCallId(call_id) != nullptr ||
         stream_manager_->FindPublishStreamByCallId(call_id) != nullptr;
}

void KivSDKInterfaceImpl::ConnectedTimeoutTask(const std::string& call_id, int64_t id) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  auto state = ice_states_.find(call_id);
  if (IsMonitoredCall(call_id) && state != ice_states_.end() && state->second == kIceChecking) {
    SDK_LOG(LS_ERROR) << " callid " << call_id << " OnConnectionChange---ice connected timeout ";
    proxy->OnError(SDK_RESULT_ICE_CONNECTED_TIMEOUT, 0);
  }
  ForgetIceTimeout(call_id, id, false);
}

void KivSDKInterfaceImpl::FailedTimeoutTask(const std::string& call_id, int64_t id) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  auto state = ice_states_.find(call_id);
  // "completed" counts as not connected here, as the failed time-out always did.
  if (IsMonitoredCall(call_id) && state != ice_states_.end() && state->second != kIceConnected) {
    SDK_LOG(LS_VERBOSE) << " callid " << call_id << "  OnConnectionChange---ice failed timeout ";
    proxy->OnError(SDK_RESULT_ICE_FAILED_TIMEOUT, 0);
    auto monitor = reconnection_monitors_.find(call_id);
    if (monitor != reconnection_monitors_.end() && monitor->second != kReconnectionRestored) {
      monitor->second = kReconnectionFailed;
    }
    ReportMediaReConnectionChange(0);
  }
  ForgetIceTimeout(call_id, id, true);
}

void KivSDKInterfaceImpl::ForgetIceTimeout(const std::string& call_id, int64_t id, bool failed) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  auto range = ice_timeouts_.equal_range(call_id);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second != id) continue;
    Looper::RemoveById(looper_handle(), id);
    ice_timeouts_.erase(it);
    if (failed) {
      SDK_LOG(LS_VERBOSE) << " callid " << call_id << " OnConnectionChange2--- remove msgid " << id;
    } else {
      SDK_LOG(LS_ERROR) << " callid " << call_id << " OnConnectionChange--- remove msgid " << id;
    }
    return;
  }
}

void KivSDKInterfaceImpl::IceStatisticsTask(const std::string& call_id, int state) {
  const std::string remote_call_id =
      stream_manager_ ? stream_manager_->GetRemoteCallIdByLocalCallId(call_id) : std::string();
  stats_report_->CollectIceState(call_id, state, remote_call_id);
}

void KivSDKInterfaceImpl::ReportMediaReConnectionChange(int reason) {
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
  proxy->OnConnectionChange(aggregate);
  media_reconnection_state_ = aggregate;
}

void KivSDKInterfaceImpl::ForgetIceState(const std::string& call_id, const char* log_text) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  if (ice_states_.erase(call_id) != 0) SDK_LOG(LS_ERROR) << " callid " << call_id << log_text;
  auto range = ice_timeouts_.equal_range(call_id);
  for (auto it = range.first; it != range.second; ++it) Looper::RemoveById(looper_handle(), it->second);
  ice_timeouts_.erase(range.first, range.second);
}

void KivSDKInterfaceImpl::RemoveConnectionMonitor(const std::string& call_id,
                                                  const char* ice_log_text,
                                                  const char* reconnection_log_text) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  ForgetIceState(call_id, ice_log_text);
  if (reconnection_monitors_.erase(call_id) == 0) return;
  SDK_LOG(LS_ERROR) << " callid " << call_id << reconnection_log_text;
  ReportMediaReConnectionChange(1);
}

void KivSDKInterfaceImpl::ResetConnectionMonitors() {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  // The pending time-outs go too: they would find nothing to report.
  for (const auto& timeout : ice_timeouts_) Looper::RemoveById(looper_handle(), timeout.second);
  ice_states_.clear();
  ice_timeouts_.clear();
  reconnection_monitors_.clear();
  media_reconnection_state_ = 0;
}

// ---- The signalling connection ----

void KivSDKInterfaceImpl::CheckConnectionLost() {
  // At most one check pending: the first status change of a burst arms it.
  // The check runs only while the id it was armed with is still current, so
  // a leave that cancels between the arming and the posting wins.
  if (connection_check_timer_id_.load() != -1) return;
  const int64_t id = Looper::NextTaskId(looper_handle());
  int64_t idle = -1;
  if (id == -1 || !connection_check_timer_id_.compare_exchange_strong(idle, id)) return;
  auto check = Looper::ClosureTask::Make("CheckConnectionLost",
                                         [this, id] { ProvisionalConnectionLost(id); });
  check->id = id;
  Looper::PostDelayed(looper_handle(), check, kConnectionLostCheckMs);
}

void KivSDKInterfaceImpl::ProvisionalConnectionLost(int64_t id) {
  int64_t armed = id;
  if (!connection_check_timer_id_.compare_exchange_strong(armed, -1)) return;
  const uint32_t state = mState.load();
  if (state == SDK_STATE_LEAVING || state == SDK_STATE_CONNECTION_LOST ||
      state == SDK_STATE_DESTROYED) {
    return;
  }
  if (state != SDK_STATE_JOINING && !GetSignalClientDisconnect()) return;
  RTC_LOG(LS_VERBOSE) << "ProvisionalConnectionLost";
  proxy->OnConnectionChange(3);
}

void KivSDKInterfaceImpl::OnByeMessage(int code) {
  Post("KivSDKInterfaceImpl::OnByeMessage", [this, code] {
    LeaveChannel(0);
    proxy->OnBye(code);
  });
}

void KivSDKInterfaceImpl::OnError(int code, int64_t data) {
  Post("KivSDKInterfaceImpl::OnError", [this, code, data] { ErrorTask(code, data); });
}

void KivSDKInterfaceImpl::ErrorTask(int code, int64_t data) {
  const bool lost = code == kQuorixHeartbeatTimeout || code == SDK_RESULT_CONNECTION_LOST;
  bool switch_to_http = false;
  JoinRequestInfo request;
  std::string display_name;
  {
    rtc::MutexLock hold(&api_mutex_);
    const uint32_t state = mState.load();
    if (code == kQuorixServerClosed1011 && state <= SDK_STATE_JOINING) {
      SDK_LOG(LS_INFO) << "SwitchToHttps reason ws server error";
      mState = SDK_STATE_IDLE;
      mThisJoinSignalMode = 1;
      KivGlobalConfig::signal_mode_report_value = 21;
      request = join_request_;
      display_name = join_display_name_;
      switch_to_http = true;
    } else if (state == SDK_STATE_LEAVING || state == SDK_STATE_CONNECTION_LOST) {
      return;
    } else if (lost) {
      mState = SDK_STATE_CONNECTION_LOST;
      EnableStatsTransport(false);
    }
  }
  if (switch_to_http) {
    JoinRoom(request, display_name);
    return;
  }
  proxy->OnError(code, data);
  if (!lost) return;
  if (media_provider_) media_provider_->ClosePeerConnections();
  proxy->OnConnStatusChange(5, 2);
  UploadCurrentSessionLog();
}

// ---- The periodic status check ----

void KivSDKInterfaceImpl::OnCheckStatus() {
  Post("KivSDKInterfaceImpl::OnCheckStatus", [this] { CheckStatusTask(); });
}

void KivSDKInterfaceImpl::CheckStatusTask() {
  if ((KivGlobalConfig::GetLowPerformanceMode() & 2) != 0 ||
      mState.load() != SDK_STATE_JOINED || !network_quality_) {
    return;
  }
  const std::vector<NetworkQualityInfo> quality = network_quality_->GetAllNetworkStatus();
  {
    rtc::MutexLock hold(&stream_states_mutex_);
    for (const NetworkQualityInfo& entry : quality) {
      const bool down = entry.downQuality == 5 || entry.downQuality == 6;
      auto known = stream_states_.find(entry.user_id);
      if (down && known == stream_states_.end()) {
        stream_states_.emplace(entry.user_id, entry);
        SDK_LOG(LS_INFO) << "[audio]::" << entry.user_id << " is disconnect.";
      } else if (!down && known != stream_states_.end()) {
        stream_states_.erase(known);
        SDK_LOG(LS_INFO) << "[audio]::" << entry.user_id << " is connect again.";
      }
    }
  }
  if (!quality.empty()) proxy->onNetworkQualityChanged(quality);
  if (channel_profile_ == 1 && client_role_ == 1) return;
  if (!sdk_status_ || !sdk_status_->CheckLocalStatusChange(network_quality_->GetLocalNetworkStatus())) {
    return;
  }
  PeerStatusInfo status;
  status.status = sdk_status_->GetLocalStatusString();
  status.userid = sdk_status_->GetLocalUserid();
  if (media_provider_) media_provider_->UpdateStatus(rtc::CreateRandomString(16), status);
}
