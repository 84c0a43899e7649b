#include "ua/signal/quorix/quorix_listener.h"

#include "ua/signal/quorix/quorix_session_queries.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

QuorixListener::QuorixListener(const std::string& app_id, const std::string& session_id,
                               const std::string& call_id, const std::string& callee,
                               const std::string& token, const std::string& server_host,
                               const std::string& server_address, QuorixTextListPtr servers,
                               QuorixSignalSessionListener* callback, QuorixSignalStack* stack,
                               std::shared_ptr<QuorixHttpBodyCodec> body_codec)
    : QuorixListenerCall(call_id, callee, callback),
      app_id_(app_id),
      session_id_(session_id),
      token_(token),
      server_host_(server_host),
      server_address_(server_address),
      servers_(std::move(servers)),
      stack_(stack),
      body_codec_(std::move(body_codec)) {}

std::string QuorixListener::Query(bool with_callee) const {
  std::string query = "appid=" + app_id_ + "&session=" + session_id_ + "&token=" + token_ +
                      "&callid=" + QuorixUrlEncode(callId());
  if (with_callee) query += "&callee=" + QuorixUrlEncode(callee());
  return query + QuorixServerParam(servers_);
}

bool QuorixListener::Send(int32_t type, bool with_callee, const std::string& body,
                          const std::string& invoke_id) {
  return stack_->NewUacTransaction(callId(), type, server_host_, server_address_,
                                   Query(with_callee), body, invoke_id);
}

bool QuorixListener::innerListen(const std::vector<SubscribeStreamInfo>& streams,
                                 const std::string& invoke_id) {
  const std::string body = body_codec_->BuildSubscribeBody(streams);
  RTC_LOG(LS_VERBOSE) << "listen::body=" << body;
  RTC_LOG(LS_VERBOSE) << "listener" << Describe() << ", send listen";
  return Send(kQuorixUacListen, true, body, invoke_id);
}

bool QuorixListener::innerRelisten(const std::vector<SubscribeStreamInfo>& streams,
                                   const std::string& invoke_id) {
  const std::string body = body_codec_->BuildSubscribeBody(streams);
  RTC_LOG(LS_VERBOSE) << "listen::relisten=" << body;
  RTC_LOG(LS_VERBOSE) << "listener" << Describe() << ", send listen";
  return Send(kQuorixUacRelisten, true, body, invoke_id);
}

bool QuorixListener::innerUnlisten(const std::string& invoke_id) {
  return Send(kQuorixUacUnlisten, false, "", invoke_id);
}

bool QuorixListener::innerSendAnswer(const std::string& sdp, const std::string& invoke_id) {
  const std::string body = body_codec_->BuildAnswerBody("answer", sdp);
  RTC_LOG(LS_VERBOSE) << "listener" << Describe() << ", send answer";
  return Send(kQuorixUacAnswer, true, body, invoke_id);
}

bool QuorixListener::innerSendTrickle(bool completed, const std::string& candidate,
                                      const std::string& invoke_id) {
  return Send(kQuorixUacTrickle, true, body_codec_->BuildTrickleBody(completed, candidate),
              invoke_id);
}
