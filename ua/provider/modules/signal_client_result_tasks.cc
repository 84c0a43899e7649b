// The SignalingThread tasks of the session-level answers: allocation,
// credential refresh, join, leave, status, role, uplink message and trickle.

#include <inttypes.h>
#include <stdio.h>

#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "ua/provider/modules/provider_message_listener.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/signal_client.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "webrtc/rtc_base/logging.h"

bool SignalClient::DroppedWhileLeaving() const {
  if (!HasState(kSignalLeaving))
    return false;
  RTC_LOG(LS_INFO) << "operator()"
                   << ", we are stopping or leaving, return directly";
  return true;
}

rtc::scoped_refptr<InvokeContext> SignalClient::TakeContext(
    const std::string& sys_invoke_id) {
  rtc::scoped_refptr<InvokeContext> context =
      invoke_context_manager_->Take(sys_invoke_id);
  if (!context)
    RTC_LOG(LS_WARNING) << "it's not found invoke context, invoke_id:"
                        << sys_invoke_id;
  return context;
}

int32_t SignalClient::InstallJoinInfo(const std::string& user_id,
                                      const std::string& appid,
                                      const std::string& session,
                                      const std::string& channel,
                                      const std::string& nonce,
                                      uint64_t timestamp,
                                      const std::string& token,
                                      bool session_generated,
                                      const QuorixServerList& servers) {
  auto info = std::make_shared<TurnServerInfo>();
  char stamp[24];
  snprintf(stamp, sizeof(stamp), "%" PRIu64, timestamp);
  info->username = user_id + "?appid=" + appid + "&session=" + session +
                   "&channel=" + channel + "&nonce=" + nonce +
                   "&timestamp=" + stamp;
  if (session_generated)
    info->username += "&tokensid=false";
  info->password = token;
  // An answer without servers is reported as a reply lacking its data.
  int32_t code = kQuorixBadReply;
  if (servers && !servers->empty()) {
    info->servers = *servers;
    code = 0;
  }
  // Older holders keep the record they have.
  join_info_ = std::move(info);
  return code;
}

void SignalClient::GslbTask(int32_t code,
                            const std::string& sys_invoke_id,
                            const QuorixServerList& servers,
                            const std::vector<std::string>* pull_streams) {
  auto report = [&](const std::string& invoke_id, int32_t result) {
    if (pull_streams)
      listener_->OnGslbResult(invoke_id, result, *pull_streams);
    else
      listener_->OnGslbResult(invoke_id, result);
  };
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  if (!context || context->kind != InvokeContext::kGslb) {
    report(std::string(), kStaleAnswer);
    return;
  }
  const AuthInfo& auth =
      static_cast<GslbInvokeContext*>(context.get())->auth;
  if (code == 0) {
    code = InstallJoinInfo(auth.user_id, auth.appid, auth.session,
                           auth.channel, auth.nonce, auth.timestamp,
                           auth.token, auth.generate_session, servers);
  }
  report(context->invoke_id, code);
}

void SignalClient::StsUpdateTask(int32_t code,
                                 const std::string& sys_invoke_id,
                                 const std::shared_ptr<VeskStsInfo>& vesk,
                                 const std::shared_ptr<BrixStsInfo>& brix) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  if (!context) {
    listener_->OnStsUpdateResult(std::string(), kStaleAnswer, VeskStsInfo(),
                                 BrixStsInfo());
    return;
  }
  if (context->report)
    listener_->OnStsUpdateResult(context->invoke_id, code,
                                 vesk ? *vesk : VeskStsInfo(),
                                 brix ? *brix : BrixStsInfo());
}

void SignalClient::JoinTask(int32_t code,
                            const std::string& sys_invoke_id,
                            const std::string& transaction_id) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  if (!context) {
    listener_->OnJoinRoomResult(std::string(), kStaleAnswer, std::string());
    return;
  }
  role_ = code == 0 ? kRoleJoined : kRoleNone;
  if (context->report)
    listener_->OnJoinRoomResult(context->invoke_id, code, transaction_id);
}

void SignalClient::JoinDirectTask(int32_t code,
                                  const std::string& sys_invoke_id,
                                  const std::string& transaction_id,
                                  const QuorixServerList& servers) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  if (!context || context->kind != InvokeContext::kJoinDirect) {
    listener_->OnJoinRoomResult(std::string(), kStaleAnswer, std::string());
    return;
  }
  if (code == 0) {
    const JoinDirectInfo& info =
        static_cast<JoinDirectInvokeContext*>(context.get())->info;
    // tokenSid says the session came with the request, so the session was
    // generated exactly when it is clear.
    code = InstallJoinInfo(info.userid, info.appid, info.session, info.room,
                           info.nonce, info.timestamp, info.token,
                           !info.tokenSid, servers);
  }
  role_ = code == 0 ? kRoleJoined : kRoleNone;
  if (context->report)
    listener_->OnJoinRoomResult(context->invoke_id, code, transaction_id);
}

void SignalClient::LeaveTask(int32_t code,
                             const std::string& sys_invoke_id,
                             const std::string& transaction_id) {
  if (!HasState(kSignalLeaving)) {
    RTC_LOG(LS_WARNING) << "it's not leaving now, so return directly, code:"
                        << code << ", sys_invoke_id:" << sys_invoke_id;
    return;
  }
  ClearState(kSignalLeaving);
  if (code == 0)
    role_ = kRoleNone;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  // Whatever was pending when the leave went out can no longer be answered
  // (its answers were dropped while leaving): release it now instead of
  // keeping it for the life of the process.
  invoke_context_manager_->Clear();
  pending_subscribes_.clear();
  if (!context) {
    listener_->OnLeaveChannelResult(std::string(), kStaleAnswer,
                                    std::string());
    return;
  }
  const LeaveInvokeContext* leave =
      context->kind == InvokeContext::kLeave
          ? static_cast<LeaveInvokeContext*>(context.get())
          : nullptr;
  if (leave && leave->completion)
    leave->completion(code);
  else if (context->report)
    listener_->OnLeaveChannelResult(context->invoke_id, code, transaction_id);
  if (code == 0)
    SetState(kSignalReady);
}

void SignalClient::StatusOrRoleTask(bool role,
                                    int32_t code,
                                    const std::string& sys_invoke_id) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  const std::string invoke_id = context ? context->invoke_id : std::string();
  if (!context)
    code = kStaleAnswer;
  if (role)
    listener_->onUpdateRoleResult(invoke_id, code);
  else
    listener_->OnUpdateStatusResult(invoke_id, code);
}

void SignalClient::UplinkMessageTask(int32_t code,
                                     const std::string& content_type,
                                     const std::string& content,
                                     const std::string& sys_invoke_id) {
  if (DroppedWhileLeaving())
    return;
  if (message_listener_)
    message_listener_->OnUplinkChannelMessage(sys_invoke_id, code,
                                              content_type, content);
}

void SignalClient::TrickleResultTask(int32_t code,
                                     const std::string& sys_invoke_id) {
  if (DroppedWhileLeaving())
    return;
  rtc::scoped_refptr<InvokeContext> context = TakeContext(sys_invoke_id);
  if (!context)
    return;
  const std::string candidate =
      context->kind == InvokeContext::kTrickle
          ? static_cast<TrickleInvokeContext*>(context.get())->candidate
          : std::string();
  RTC_LOG(LS_INFO) << "trickle result:" << code << ", sdp:" << candidate;
}
