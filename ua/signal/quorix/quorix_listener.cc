#include "ua/signal/quorix/quorix_listener.h"

#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_session_queries.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

const char* QuorixListenerStateName(int32_t state) {
  static const char* const kNames[] = {"init",      "listen sent",   "offer recv", "answer sent",
                                       "answer ok", "unlisten sent", "unlistened"};
  return state >= 0 && state <= kListenerUnlistened ? kNames[state] : "";
}

QuorixListener::QuorixListener(const std::string& app_id, const std::string& session_id,
                               const std::string& call_id, const std::string& callee,
                               const std::string& token, const std::string& server_host,
                               const std::string& server_address, QuorixTextListPtr servers,
                               QuorixSignalSessionListener* callback, QuorixSignalStack* stack,
                               std::shared_ptr<QuorixHttpBodyCodec> body_codec)
    : app_id_(app_id),
      session_id_(session_id),
      call_id_(call_id),
      callee_(callee),
      token_(token),
      server_host_(server_host),
      server_address_(server_address),
      servers_(std::move(servers)),
      callback_(callback),
      stack_(stack),
      body_codec_(std::move(body_codec)) {
  RTC_LOG(LS_VERBOSE) << "reset listener " << call_id_ << " " << QuorixListenerStateName(state_);
}

std::string QuorixListener::Describe(bool comma) const {
  return ", callId:[" + call_id_ + "]" + (comma ? ", state: " : " state: ") +
         QuorixListenerStateName(state_);
}

std::string QuorixListener::Query(bool with_callee) const {
  std::string query = "appid=" + app_id_ + "&session=" + session_id_ + "&token=" + token_ +
                      "&callid=" + QuorixUrlEncode(call_id_);
  if (with_callee) query += "&callee=" + QuorixUrlEncode(callee_);
  return query + QuorixServerParam(servers_);
}

bool QuorixListener::Send(int32_t type, bool with_callee, const std::string& body,
                          const std::string& invoke_id) {
  return stack_->NewUacTransaction(call_id_, type, server_host_, server_address_,
                                   Query(with_callee), body, invoke_id);
}

void QuorixListener::listen(const std::vector<SubscribeStreamInfo>& streams,
                            const std::string& invoke_id) {
  if (state_ != kListenerInit && state_ != kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "can't listen" << Describe();
    callback_->onSubscribeResult(kQuorixSubscribeRefused, call_id_, invoke_id, "");
    return;
  }
  const std::string body = body_codec_->BuildSubscribeBody(streams);
  RTC_LOG(LS_VERBOSE) << "listen::body=" << body;
  // The new state stands before the request goes out, also when it is not
  // taken (a subscribe that was not taken can still be unsubscribed).
  prev_state_ = state_;
  state_ = kListenerListenSent;
  RTC_LOG(LS_VERBOSE) << "listener" << Describe() << ", send listen";
  if (!Send(kQuorixUacListen, true, body, invoke_id)) {
    callback_->onSubscribeResult(kQuorixSubscribeNotSent, call_id_, invoke_id, "");
  }
}

void QuorixListener::relisten(const std::vector<SubscribeStreamInfo>& streams,
                              const std::string& invoke_id) {
  if (state_ != kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "can't listen" << Describe();
    callback_->onResubscribeResult(kQuorixResubscribeRefused, call_id_, invoke_id, "");
    return;
  }
  const std::string body = body_codec_->BuildSubscribeBody(streams);
  RTC_LOG(LS_VERBOSE) << "listen::relisten=" << body;
  RTC_LOG(LS_VERBOSE) << "listener" << Describe() << ", send listen";
  if (!Send(kQuorixUacRelisten, true, body, invoke_id)) {
    callback_->onResubscribeResult(kQuorixResubscribeNotSent, call_id_, invoke_id, "");
  }
}

void QuorixListener::unlisten(const std::string& invoke_id) {
  if (state_ == kListenerInit || state_ >= kListenerUnlistenSent) {
    RTC_LOG(LS_WARNING) << "can't unlisten" << Describe(false);
    callback_->onUnsubscribeResult(kQuorixUnsubscribeRefused, call_id_, invoke_id, "");
    return;
  }
  prev_state_ = state_;
  state_ = kListenerUnlistenSent;
  RTC_LOG(LS_VERBOSE) << "listener" << Describe(false) << ", send unlisten";
  if (!Send(kQuorixUacUnlisten, false, "", invoke_id)) {
    callback_->onUnsubscribeResult(kQuorixUnsubscribeNotSent, call_id_, invoke_id, "");
  }
}

void QuorixListener::sendAnswer(const std::string& sdp, const std::string& callee,
                                const std::string& invoke_id) {
  if (state_ != kListenerOfferRecv || callee != callee_) {
    RTC_LOG(LS_WARNING) << "can't answer, callId:[" << call_id_ << "], callee:[" << callee
                        << "], state: " << QuorixListenerStateName(state_);
    callback_->onAnswerResult(kQuorixAnswerRefused, call_id_, invoke_id, "");
    return;
  }
  const std::string body = body_codec_->BuildAnswerBody("answer", sdp);
  state_ = kListenerAnswerSent;
  RTC_LOG(LS_VERBOSE) << "listener" << Describe() << ", send answer";
  if (!Send(kQuorixUacAnswer, true, body, invoke_id)) {
    callback_->onAnswerResult(kQuorixAnswerNotSent, call_id_, invoke_id, "");
  }
}

void QuorixListener::sendTrickle(bool completed, const std::string& candidate,
                                 const std::string& callee, const std::string& invoke_id) {
  const bool negotiating = state_ >= kListenerOfferRecv && state_ <= kListenerAnswerOk;
  if (!negotiating || callee != callee_) {
    RTC_LOG(LS_WARNING) << "can't trickle, callId:[" << call_id_ << "], callee:[" << callee
                        << "], state: " << QuorixListenerStateName(state_);
    callback_->onTrickleResult(kQuorixTrickleRefused, call_id_, invoke_id, "");
    return;
  }
  RTC_LOG(LS_INFO) << "listener send trickle " << invoke_id;
  if (!Send(kQuorixUacTrickle, true, body_codec_->BuildTrickleBody(completed, candidate),
            invoke_id)) {
    callback_->onTrickleResult(kQuorixTrickleNotSent, call_id_, invoke_id, "");
  }
}

void QuorixListener::onListenResponse(int32_t code, const std::string& invoke_id,
                                      const std::string& transaction_id) {
  if (state_ < kListenerListenSent || state_ > kListenerAnswerSent) {
    RTC_LOG(LS_WARNING) << "ignore recv listen response" << Describe();
    return;
  }
  if (code != 0) state_ = prev_state_;
  RTC_LOG(LS_VERBOSE) << "listener" << Describe();
  callback_->onSubscribeResult(code, call_id_, invoke_id, transaction_id);
}

void QuorixListener::onRelistenResponse(int32_t code, const std::string& invoke_id,
                                        const std::string& transaction_id) {
  if (state_ != kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "ignore recv relisten response" << Describe();
    return;
  }
  RTC_LOG(LS_VERBOSE) << "listener" << Describe();
  callback_->onResubscribeResult(code, call_id_, invoke_id, transaction_id);
}

void QuorixListener::onRecvOffer(const std::string& tid, const std::string& sdp) {
  if (state_ != kListenerListenSent && state_ != kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "ignore recv offer, callId:[" << call_id_ << "], callee:[" << callee_
                        << "], state: " << QuorixListenerStateName(state_);
    return;
  }
  state_ = kListenerOfferRecv;
  RTC_LOG(LS_VERBOSE) << "listener" << Describe();
  callback_->onOffer(tid, call_id_, sdp);
}

void QuorixListener::onAnswerResponse(int32_t code, const std::string& invoke_id,
                                      const std::string& transaction_id) {
  if (state_ != kListenerAnswerSent) {
    RTC_LOG(LS_WARNING) << "ignore recv answer result" << Describe();
    return;
  }
  if (code == 0) {
    state_ = kListenerAnswerOk;
    RTC_LOG(LS_VERBOSE) << "listener" << Describe();
  }
  callback_->onAnswerResult(code, call_id_, invoke_id, transaction_id);
}

void QuorixListener::onTrickleResponse(int32_t code, const std::string& invoke_id,
                                       const std::string& transaction_id) {
  if (state_ < kListenerOfferRecv || state_ > kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "ignore trickle response" << Describe();
    return;
  }
  RTC_LOG(LS_VERBOSE) << "trickle " << invoke_id << " recv response";
  callback_->onTrickleResult(code, call_id_, invoke_id, transaction_id);
}

void QuorixListener::onUnlistenResponse(int32_t code, const std::string& invoke_id,
                                        const std::string& transaction_id) {
  if (state_ != kListenerUnlistenSent) {
    RTC_LOG(LS_WARNING) << "ignore recv unlisten result" << Describe();
    return;
  }
  if (code != 0) {
    state_ = prev_state_;
    RTC_LOG(LS_VERBOSE) << "listener state: " << QuorixListenerStateName(state_);
  } else {
    state_ = kListenerUnlistened;
    RTC_LOG(LS_VERBOSE) << "listener" << Describe();
  }
  callback_->onUnsubscribeResult(code, call_id_, invoke_id, transaction_id);
}

void QuorixListener::onTimeout(int32_t type, const std::string& invoke_id,
                               const std::string& transaction_id) {
  RTC_LOG(LS_VERBOSE) << "listener timeout" << Describe();
  if (type == kQuorixUacListen && state_ == kListenerListenSent) {
    state_ = prev_state_;
    callback_->onSubscribeResult(kQuorixSubscribeTimeout, call_id_, invoke_id, transaction_id);
  } else if (type == kQuorixUacAnswer && state_ == kListenerAnswerSent) {
    callback_->onAnswerResult(kQuorixAnswerTimeout, call_id_, invoke_id, transaction_id);
  } else if (type == kQuorixUacTrickle && state_ >= kListenerOfferRecv &&
             state_ <= kListenerAnswerOk) {
    RTC_LOG(LS_VERBOSE) << "listener trickle timeout " << invoke_id;
    callback_->onTrickleResult(kQuorixTrickleTimeout, call_id_, invoke_id, transaction_id);
  } else if (type == kQuorixUacUnlisten && state_ == kListenerUnlistenSent) {
    state_ = prev_state_;
    callback_->onUnsubscribeResult(kQuorixUnsubscribeTimeout, call_id_, invoke_id,
                                   transaction_id);
  } else if (type == kQuorixUacRelisten && state_ == kListenerAnswerOk) {
    callback_->onResubscribeResult(kQuorixResubscribeTimeout, call_id_, invoke_id,
                                   transaction_id);
  } else {
    RTC_LOG(LS_WARNING) << "ignore timeout" << Describe();
  }
}
