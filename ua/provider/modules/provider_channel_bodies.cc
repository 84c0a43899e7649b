// The provider bodies that concern the channel as a whole: allocation,
// credential refresh, join, leave and the role update. SignalingThread.

#include <sstream>

#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/provider_flag.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/routine_thread_holder.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/modules/signal_client.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// The allocation request's log line. The token and the nonce are secrets of
// the participation (the nonce is part of the TURN credential): both stay out.
std::string AuthForLog(const char* prefix, const AuthInfo& auth) {
  std::ostringstream line;
  line << prefix << "{appid=" << auth.appid << ", channel=" << auth.channel << ", timestamp=" << auth.timestamp
       << ", user_id=" << auth.user_id << ", gslb={";
  // Every server is followed by a comma, the last one too: servers a and b are written as
  // "gslb={a,b,}}".
  for (const std::string& server : auth.gslb)
    line << server << ",";
  line << "}}";
  return line.str();
}

}  // namespace

// The context keeps the request's auth info together with the invoke id, and its key travels with
// the request. The 0 returned says that the request was handed to the signal client, not that it
// succeeded.
int MediaProviderImpl::GslbBody(const AuthInfo& auth,
                                const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << AuthForLog("Gslb, auth_info:", auth);
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<GslbInvokeContext>(invoke_id, auth));
  signal_client_->Gslb(auth, key);
  return 0;
}

void MediaProviderImpl::StsUpdateBody(const AuthInfo& auth,
                                      const std::string& invoke_id,
                                      const StsUpdateFlags& flags) {
  rtc::GuardedThread* thread = shared_data_->GetSignalingThread();
  // The null check has to come first, since OwnerDestroyed is called on the thread. Leaving before
  // Add means that no context is registered for a request that is never sent. The method returns
  // nothing, so the caller learns of this only from the log.
  if (!thread || thread->OwnerDestroyed()) {
    RTC_LOG(LS_INFO) << "update sts token: provider state error ";
    return;
  }
  RTC_LOG(LS_INFO) << "update sts ";
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<InvokeContext>(InvokeContext::kPlain,
                                               invoke_id));
  RTC_LOG(LS_INFO) << AuthForLog("StsUpdate, auth_info:", auth);
  signal_client_->StsUpdate(auth, key, flags);
}

int MediaProviderImpl::JoinChannelBody(const std::string& invoke_id,
                                       const JoinConfig& config) {
  RTC_LOG(LS_INFO) << "join channel";
  // Any role other than kRoleNone counts as being in the channel. The refusal is the return value
  // alone: it happens before a context exists for this invoke id.
  if (signal_client_->role() != kRoleNone) {
    RTC_LOG(LS_WARNING) << "join channel failed, role:"
                        << signal_client_->role();
    return kAlreadyInChannel;
  }
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<InvokeContext>(InvokeContext::kJoin,
                                               invoke_id));
  signal_client_->Join(config, key);
  return 0;
}

int MediaProviderImpl::JoinChannelDirectBody(const std::string& invoke_id,
                                             const JoinDirectInfo& info) {
  RTC_LOG(LS_INFO) << "join channel direct";
  // The same gate as in JoinChannelBody, so neither way of joining can follow the other while a
  // role is held.
  if (signal_client_->role() != kRoleNone) {
    RTC_LOG(LS_WARNING) << "join channel direct failed, role:"
                        << signal_client_->role();
    return kAlreadyInChannel;
  }
  // Unlike the plain join, this context also holds the join info that is sent.
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<JoinDirectInvokeContext>(invoke_id, info));
  signal_client_->JoinDirect(info, key);
  return 0;
}

int MediaProviderImpl::LeaveChannelBody(const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "leave channel";
  // A second leave is refused while the first is under way, so no second context or request is
  // made. The role is not looked at: a leave without a role still goes out.
  if (signal_client_->HasState(kSignalLeaving)) {
    RTC_LOG(LS_INFO) << "leaving and return now";
    return kLeaveInProgress;
  }
  // The null argument is the place of the completion function; this form of leave is identified by
  // its invoke id instead.
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<LeaveInvokeContext>(invoke_id, nullptr));
  signal_client_->Leave(key);
  return 0;
}

int MediaProviderImpl::LeaveChannelWithTimeoutBody(const std::string& invoke_id,
                                                   int64_t timeout_ms) {
  RTC_LOG(LS_INFO) << "leave channel with timeout ms";
  // A refused leave returns its code at once and starts no timer.
  const int result = LeaveChannelBody(invoke_id);
  if (result != 0)
    return result;
  // The task captures timeout_ms by value and not this, so it does not depend on the provider
  // object when it runs. It only writes a log line, reading the provider flag while it holds the
  // flag's lock; it neither ends the leave nor calls back.
  shared_data_->GetRoutineThread()->PostDelayedTask(
      rtc::Location("operator()", "ua/provider/modules/provider_impl"),
      [timeout_ms] {
        ProviderFlagLock lock;
        RTC_LOG(LS_INFO) << "the leave result did not return at the specified "
                            "time, timeout_ms:"
                         << timeout_ms
                         << ", provider_flag_static=" << (lock.flag() ? 1 : 0);
      },
      static_cast<uint32_t>(timeout_ms));
  return 0;
}

// Here the result goes to a completion function held by the context, so the invoke id stays empty.
// When kLeaveInProgress is returned, the completion has been neither stored nor called, and a
// caller must not wait for it.
int MediaProviderImpl::LeaveChannelSyncBody(
    std::function<void(int32_t)> completion) {
  RTC_LOG(LS_INFO) << "leave channel sync";
  if (signal_client_->HasState(kSignalLeaving)) {
    RTC_LOG(LS_INFO) << "leaving and return now";
    return kLeaveInProgress;
  }
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<LeaveInvokeContext>(std::string(),
                                                    std::move(completion)));
  signal_client_->Leave(key);
  return 0;
}

int MediaProviderImpl::UpdateRoleBody(const std::string& invoke_id,
                                      int client_role) {
  // The reverse of the join gate: a role has to be held already. The requested client_role is not
  // checked here and goes to the signal client as given.
  if (signal_client_->role() == kRoleNone) {
    RTC_LOG(LS_INFO) << "you are not in the channel";
    return kNotInChannel;
  }
  RTC_LOG(LS_INFO) << "UpdateRole, invoke_id:" << invoke_id;
  std::string key = invoke_context_manager_->Add(
      new rtc::RefCountedObject<InvokeContext>(InvokeContext::kPlain,
                                               invoke_id));
  signal_client_->UpdateRole(client_role, key);
  return 0;
}
