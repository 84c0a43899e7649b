/*
 * Keeps the channel profile and the client role and sets the global RTC variant from them. A role
 * change takes one of two routes: an idle core stores it at once, while a joined one registers it
 * under a random id and asks the provider. The server's answer comes back with that id, is posted
 * to the looper, and only then replaces the stored role. Until that happens GetClientRole still
 * answers the old role.
 */
#include "ua/api/sdk_impl/sdk_channel_role.h"

#include <memory>

#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/sdk_invoke_contexts.h"
#include "ua/api/sdk_impl/sdk_join_leave.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_media_provider.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"

using webrtc::KivGlobalConfig;

SdkChannelRole::SdkChannelRole(const Collaborators& collaborators)
    : looper_(collaborators.looper),
      events_(collaborators.events),
      provider_(collaborators.provider),
      invoke_contexts_(collaborators.invoke_contexts),
      participation_(collaborators.participation),
      streams_(collaborators.streams) {}

// The variant is a static setting, not a member of this object. Choosing Zephrin also resets the
// signal mode to 0; going back to the standard variant leaves the signal mode as it is.
void SdkChannelRole::SelectRtcVariant(bool zephrin, const char* log_text) {
  if (!zephrin) {
    KivGlobalConfig::connect_to_which_rtc_ = KivGlobalConfig::kStandardRtc;
    return;
  }
  KivGlobalConfig::connect_to_which_rtc_ = KivGlobalConfig::kZephrinStandardRtc;
  participation_->set_signal_mode(0);
  RTC_LOG(LS_INFO) << log_text << participation_->signal_mode();
}

int SdkChannelRole::SetChannelProfile(int profile) {
  RTC_LOG(LS_INFO) << "SetChannelProfile::channel_profile=" << profile;
  const bool idle = participation_->state() == SDK_STATE_IDLE;
  rtc::MutexLock hold(&mutex_);
  channel_profile_ = profile;
  // Zephrin needs all three: profile 2, an idle core and role 1. Profile 2 set while joined is
  // still stored, but selects the standard variant.
  SelectRtcVariant(profile == 2 && idle && client_role_ == 1,
                   "webrtc::KivGlobalConfig::connect_to_which_rtc_ is ZEPHRIN_STANDARD_RTC, and "
                   "mThisJoinSignalMode ");
  return 0;
}

int SdkChannelRole::SetClientRole(int role) {
  RTC_LOG(LS_INFO) << "SetClientRole::client_role=" << role;
  const uint32_t state = participation_->state();
  // Publishing matters only for a change to role 1; for another role it is passed as false and
  // cannot cause a refusal.
  const bool publishing = role == 1 && Publishing();
  {
    rtc::MutexLock hold(&mutex_);
    int answer = 0;
    if (!RoleChangeGoesToServer(role, state, publishing, &answer)) return answer;
  }
  const std::string invoke_id = rtc::CreateRandomString(16);
  auto context = std::make_shared<SdkInvokeContexts::Context>();
  context->role = role;
  // Registered before the request goes out, because the answer may arrive on another thread before
  // UpdateRole returns and is matched by this id.
  invoke_contexts_->Add(invoke_id, context);
  const int code =
      provider_ ? provider_->UpdateRole(invoke_id, role) : SDK_RESULT_WRONG_STATE_ERROR;
  SelectRtcVariant(false, "");
  return code;
}

// The order of the checks decides the outcome. With profile 0 an idle core still takes the role,
// because the idle case returns before the profile is looked at; the same call while joined is
// refused.
bool SdkChannelRole::RoleChangeGoesToServer(int role, uint32_t state, bool publishing,
                                            int* answer) {
  if (state == SDK_STATE_IDLE) {
    client_role_ = role;
    SelectRtcVariant(channel_profile_ == 2 && role == 1,
                     "connect_to_which_rtc_ is ZEPHRIN_STANDARD_RTC, and mThisJoinSignalMode ");
    *answer = 0;
    return false;
  }
  // A core that is neither idle nor joined, for example still joining, refuses the change and also
  // falls back to the standard variant.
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
  if (publishing) {
    RTC_LOG(LS_ERROR) << "SetClientRole::publishing---client_role=" << role;
    *answer = SDK_RESULT_ROLE_REFUSED;
    return false;
  }
  return true;
}

// Without a stream manager nothing counts as published.
bool SdkChannelRole::Publishing() const {
  return streams_ && !streams_->GetPublishStream()->GetLocalCallID().empty();
}

int SdkChannelRole::GetClientRole() {
  RTC_LOG(LS_INFO) << " GetClientRole---channel_profile_=" << channel_profile_.load()
                   << ",client_role_=" << client_role_.load();
  return client_role_;
}

void SdkChannelRole::onUpdateRoleResult(const std::string& invoke_id, int result) {
  PostNamedTask(looper_, "KivSDKInterfaceImpl::onUpdateRoleResult",
                [this, invoke_id, result] { UpdateRoleResultTask(invoke_id, result); });
}

void SdkChannelRole::UpdateRoleResultTask(const std::string& invoke_id, int result) {
  if (result != 0) {
    RTC_LOG(LS_ERROR) << " onUpdateRoleResult---result=" << result;
    return;
  }
  // The answer carries only the id and a result, so the requested role has to come from the stored
  // context. An id without a context is logged and changes nothing.
  std::shared_ptr<SdkInvokeContexts::Context> context = invoke_contexts_->Take(invoke_id);
  if (!context) {
    RTC_LOG(LS_ERROR) << " onUpdateRoleResult::invoke_id=" << invoke_id << ",result=" << result;
    return;
  }
  const int new_role = context->role;
  // The exchange stores the new role and returns the one it replaced in a single atomic step, so
  // the listener is told the pair that really changed.
  const int old_role = client_role_.exchange(new_role);
  RTC_LOG(LS_INFO) << " onUpdateRoleResult::old=" << old_role << ",new=" << new_role;
  events_->onUpdateRoleNotify(old_role, new_role);
}
