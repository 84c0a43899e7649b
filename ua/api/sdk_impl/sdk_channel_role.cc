// Channel profile and client role, and the RTC variant they select.
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/sdk_impl/sdk_log.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/media/base/kiv_global_config.h"

using webrtc::KivGlobalConfig;

void KivSDKInterfaceImpl::SelectRtcVariant(bool zephrin, const char* log_text) {
  if (!zephrin) {
    KivGlobalConfig::connect_to_which_rtc_ = KivGlobalConfig::kStandardRtc;
    return;
  }
  KivGlobalConfig::connect_to_which_rtc_ = KivGlobalConfig::kZephrinStandardRtc;
  mThisJoinSignalMode = 0;
  RTC_LOG(LS_INFO) << log_text << mThisJoinSignalMode.load();
}

int KivSDKInterfaceImpl::SetChannelProfile(int profile) {
  RTC_LOG(LS_INFO) << "SetChannelProfile::channel_profile=" << profile;
  rtc::MutexLock hold(&api_mutex_);
  channel_profile_ = profile;
  SelectRtcVariant(profile == 2 && mState.load() == SDK_STATE_IDLE && client_role_ == 1,
                   "webrtc::KivGlobalConfig::connect_to_which_rtc_ is ZEPHRIN_STANDARD_RTC, and "
                   "mThisJoinSignalMode ");
  return 0;
}

int KivSDKInterfaceImpl::SetClientRole(int role) {
  RTC_LOG(LS_INFO) << "SetClientRole::client_role=" << role;
  {
    // The checks and the choice of variant are one step against a
    // concurrent SetChannelProfile; the request goes out after it.
    rtc::MutexLock hold(&api_mutex_);
    int answer = 0;
    if (!RoleChangeGoesToServer(role, &answer)) return answer;
  }
  const std::string invoke_id = rtc::CreateRandomString(16);
  auto context = std::make_shared<InvokeContext>();
  context->role = role;
  invoke_contexts_.Add(invoke_id, context);
  const int code = media_provider_ ? media_provider_->UpdateRole(invoke_id, role)
                                   : SDK_RESULT_WRONG_STATE_ERROR;
  SelectRtcVariant(false, "");
  return code;
}

bool KivSDKInterfaceImpl::RoleChangeGoesToServer(int role, int* answer) {
  const uint32_t state = mState.load();
  if (state == SDK_STATE_IDLE) {
    client_role_ = role;
    SelectRtcVariant(channel_profile_ == 2 && role == 1,
                     "connect_to_which_rtc_ is ZEPHRIN_STANDARD_RTC, and mThisJoinSignalMode ");
    *answer = 0;
    return false;
  }
  if (state != SDK_STATE_JOINED) {
    SelectRtcVariant(false, "");
    *answer = SDK_RESULT_ROLE_REFUSED;
    return false;
  }
  if (channel_profile_ == 0) {
    RTC_LOG(LS_ERROR) << "SetClientRole failed. channel_profile_=" << channel_profile_.load();
    *answer = SDK_RESULT_ROLE_REFUSED;
    return false;
  }
  if (role == 1 && !PublishStreamLocalCallId().empty()) {
    RTC_LOG(LS_ERROR) << "SetClientRole::publishing---client_role=" << role;
    *answer = SDK_RESULT_ROLE_REFUSED;
    return false;
  }
  return true;
}

int KivSDKInterfaceImpl::GetClientRole() {
  RTC_LOG(LS_INFO) << " GetClientRole---channel_profile_=" << channel_profile_.load()
                   << ",client_role_=" << client_role_.load();
  return client_role_;
}

void KivSDKInterfaceImpl::onUpdateRoleResult(const std::string& invoke_id, int result) {
  Post("KivSDKInterfaceImpl::onUpdateRoleResult",
       [this, invoke_id, result] { UpdateRoleResultTask(invoke_id, result); });
}

void KivSDKInterfaceImpl::UpdateRoleResultTask(const std::string& invoke_id, int result) {
  if (result != 0) {
    RTC_LOG(LS_ERROR) << " onUpdateRoleResult---result=" << result;
    return;
  }
  std::shared_ptr<InvokeContext> context = invoke_contexts_.Take(invoke_id);
  if (!context) {
    RTC_LOG(LS_ERROR) << " onUpdateRoleResult::invoke_id=" << invoke_id << ",result=" << result;
    return;
  }
  const int new_role = context->role;
  const int old_role = client_role_.exchange(new_role);
  RTC_LOG(LS_INFO) << " onUpdateRoleResult::old=" << old_role << ",new=" << new_role;
  proxy->onUpdateRoleNotify(old_role, new_role);
}
