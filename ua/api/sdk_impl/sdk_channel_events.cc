// The provider's bye, errors and periodic status check.
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/sdk_status.h"
#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/stats_impl/stats_report.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/signal_client_disconnect.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/helpers.h"

using webrtc::KivGlobalConfig;

// Leaving, lost and destroyed answer false without looking at the disconnect flag. Joining answers
// true, again without the flag; in the remaining states, such as joined, the flag decides.
bool KivSDKInterfaceImpl::SignallingLostNow() const {
  const uint32_t state = this->state();
  if (state == SDK_STATE_LEAVING || state == SDK_STATE_CONNECTION_LOST ||
      state == SDK_STATE_DESTROYED) {
    return false;
  }
  return state == SDK_STATE_JOINING || GetSignalClientDisconnect();
}

void KivSDKInterfaceImpl::OnByeMessage(int code) {
  Post("KivSDKInterfaceImpl::OnByeMessage", [this, code] {
    // LeaveChannel(0) has returned before the bye is passed on.
    LeaveChannel(0);
    proxy->OnBye(code);
  });
}

void KivSDKInterfaceImpl::OnError(int code, int64_t data) {
  Post("KivSDKInterfaceImpl::OnError", [this, code, data] { ErrorTask(code, data); });
}

void KivSDKInterfaceImpl::ErrorTask(int code, int64_t data) {
  const bool lost = code == kQuorixHeartbeatTimeout || code == SDK_RESULT_CONNECTION_LOST;
  // Every state change of an error runs here on the looper, as the join and
  // leave tasks do; no lock is held while the join is made again.
  const uint32_t state = this->state();
  // The comparison relies on the numeric order of the states: it covers joining and the states
  // numbered below it. There the error moves the join to HTTPS and is not reported; in a later
  // state the same code goes on as an ordinary error.
  if (code == kQuorixServerClosed1011 && state <= SDK_STATE_JOINING) {
    SDK_LOG(LS_INFO) << "SwitchToHttps reason ws server error";
    join_leave_->SwitchToHttps(21);
    return;
  }
  // Errors that arrive while leaving or after a loss end here, without a report.
  if (state == SDK_STATE_LEAVING || state == SDK_STATE_CONNECTION_LOST) return;
  if (lost) {
    join_leave_->EnterConnectionLost();
    stats_report_->EnableStatsTransport(false);
  }
  proxy->OnError(code, data);
  // Other errors are only reported. A loss also closes the peer connections, then reports the
  // connection status and uploads the session log.
  if (!lost) return;
  if (media_provider_) media_provider_->ClosePeerConnections();
  proxy->OnConnStatusChange(5, 2);
  LogUpLoader::Instance()->UploadCurrentSessionLog();
}

// ---- The periodic status check ----

void KivSDKInterfaceImpl::OnCheckStatus() {
  Post("KivSDKInterfaceImpl::OnCheckStatus", [this] { CheckStatusTask(); });
}

void KivSDKInterfaceImpl::CheckStatusTask() {
  // Tests a single bit of the mode: 2 and 3 stop the check, 1 does not.
  if ((KivGlobalConfig::GetLowPerformanceMode() & 2) != 0 ||
      state() != SDK_STATE_JOINED || !network_quality_) {
    return;
  }
  const std::vector<NetworkQualityInfo> quality = network_quality_->GetAllNetworkStatus();
  {
    // The lock covers only the map update and is released before the proxy is called.
    rtc::MutexLock hold(&stream_states_mutex_);
    for (const NetworkQualityInfo& entry : quality) {
      // Only changes are logged. A user going 5, 6, 3 over three checks is added and logged at 5,
      // passes silently at 6, and is erased and logged at 3. A user missing from the list keeps
      // the entry it has.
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
  // The quality report above still goes out for this profile and role; only the sending of the
  // local status is skipped.
  if (channel_profile() == 1 && client_role() == 1) return;
  if (!sdk_status_ || !sdk_status_->CheckLocalStatusChange(network_quality_->GetLocalNetworkStatus())) {
    return;
  }
  PeerStatusInfo status;
  status.status = sdk_status_->GetLocalStatusString();
  status.userid = sdk_status_->GetLocalUserid();
  if (media_provider_) media_provider_->UpdateStatus(rtc::CreateRandomString(16), status);
}
