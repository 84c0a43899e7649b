#include "ua/signal/quorix/quorix_listener_call.h"

#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

const char* QuorixListenerStateName(int32_t state) {
  static const char* const kNames[] = {"init",      "listen sent",   "offer recv", "answer sent",
                                       "answer ok", "unlisten sent", "unlistened"};
  return state >= 0 && state <= kListenerUnlistened ? kNames[state] : "";
}

QuorixListenerCall::QuorixListenerCall(const std::string& call_id, const std::string& callee,
                                       QuorixSignalSessionListener* callback)
    : call_id_(call_id), callee_(callee), callback_(callback) {
  RTC_LOG(LS_VERBOSE) << "reset listener " << call_id_ << " " << QuorixListenerStateName(state_);
}

std::string QuorixListenerCall::Describe(bool comma) const {
  return ", callId:[" + call_id_ + "]" + (comma ? ", state: " : " state: ") +
         QuorixListenerStateName(state_);
}

void QuorixListenerCall::listen(const std::vector<SubscribeStreamInfo>& streams,
                                const std::string& invoke_id) {
  if (state_ != kListenerInit && state_ != kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "can't listen" << Describe();
    callback_->onSubscribeResult(kQuorixSubscribeRefused, call_id_, invoke_id, "");
    return;
  }
  // The new state stands before the request goes out, also when it is not
  // taken (a subscribe that was not taken can still be unsubscribed).
  prev_state_ = state_;
  state_ = kListenerListenSent;
  if (!innerListen(streams, invoke_id)) {
    callback_->onSubscribeResult(kQuorixSubscribeNotSent, call_id_, invoke_id, "");
  }
}

void QuorixListenerCall::relisten(const std::vector<SubscribeStreamInfo>& streams,
                                  const std::string& invoke_id) {
  if (state_ != kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "can't listen" << Describe();
    callback_->onResubscribeResult(kQuorixResubscribeRefused, call_id_, invoke_id, "");
    return;
  }
  if (!innerRelisten(streams, invoke_id)) {
    callback_->onResubscribeResult(kQuorixResubscribeNotSent, call_id_, invoke_id, "");
  }
}

void QuorixListenerCall::unlisten(const std::string& invoke_id) {
  if (state_ == kListenerInit || state_ >= kListenerUnlistenSent) {
    RTC_LOG(LS_WARNING) << "can't unlisten" << Describe(false);
    callback_->onUnsubscribeResult(kQuorixUnsubscribeRefused, call_id_, invoke_id, "");
    return;
  }
  prev_state_ = state_;
  state_ = kListenerUnlistenSent;
  RTC_LOG(LS_VERBOSE) << "listener" << Describe(false) << ", send unlisten";
  if (!innerUnlisten(invoke_id)) {
    callback_->onUnsubscribeResult(kQuorixUnsubscribeNotSent, call_id_, invoke_id, "");
  }
}

void QuorixListenerCall::sendAnswer(const std::string& sdp, const std::string& callee,
                                    const std::string& invoke_id) {
  if (state_ != kListenerOfferRecv || callee != callee_) {
    RTC_LOG(LS_WARNING) << "can't answer, callId:[" << call_id_ << "], callee:[" << callee
                        << "], state: " << QuorixListenerStateName(state_);
    callback_->onAnswerResult(kQuorixAnswerRefused, call_id_, invoke_id, "");
    return;
  }
  state_ = kListenerAnswerSent;
  if (!innerSendAnswer(sdp, invoke_id)) {
    callback_->onAnswerResult(kQuorixAnswerNotSent, call_id_, invoke_id, "");
  }
}

void QuorixListenerCall::sendTrickle(bool completed, const std::string& candidate,
                                     const std::string& callee, const std::string& invoke_id) {
  const bool negotiating = state_ >= kListenerOfferRecv && state_ <= kListenerAnswerOk;
  if (!negotiating || callee != callee_) {
    RTC_LOG(LS_WARNING) << "can't trickle, callId:[" << call_id_ << "], callee:[" << callee
                        << "], state: " << QuorixListenerStateName(state_);
    callback_->onTrickleResult(kQuorixTrickleRefused, call_id_, invoke_id, "");
    return;
  }
  RTC_LOG(LS_INFO) << "listener send trickle " << invoke_id;
  if (!innerSendTrickle(completed, candidate, invoke_id)) {
    callback_->onTrickleResult(kQuorixTrickleNotSent, call_id_, invoke_id, "");
  }
}

void QuorixListenerCall::onListenResponse(int32_t code, const std::string& invoke_id,
                                          const std::string& transaction_id) {
  if (state_ < kListenerListenSent || state_ > kListenerAnswerSent) {
    RTC_LOG(LS_WARNING) << "ignore recv listen response" << Describe();
    return;
  }
  if (code != 0) {
    state_ = prev_state_;
  } else {
    RTC_LOG(LS_VERBOSE) << "listener" << Describe();
  }
  callback_->onSubscribeResult(code, call_id_, invoke_id, transaction_id);
}

void QuorixListenerCall::onRelistenResponse(int32_t code, const std::string& invoke_id,
                                            const std::string& transaction_id) {
  if (state_ != kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "ignore recv relisten response" << Describe();
    return;
  }
  RTC_LOG(LS_VERBOSE) << "listener" << Describe();
  callback_->onResubscribeResult(code, call_id_, invoke_id, transaction_id);
}

void QuorixListenerCall::onRecvOffer(const std::string& tid, const std::string& sdp) {
  if (state_ != kListenerListenSent && state_ != kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "ignore recv offer, callId:[" << call_id_ << "], callee:[" << callee_
                        << "], state: " << QuorixListenerStateName(state_);
    return;
  }
  state_ = kListenerOfferRecv;
  RTC_LOG(LS_VERBOSE) << "listener" << Describe();
  callback_->onOffer(tid, call_id_, sdp);
}

void QuorixListenerCall::onAnswerResponse(int32_t code, const std::string& invoke_id,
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

void QuorixListenerCall::onTrickleResponse(int32_t code, const std::string& invoke_id,
                                           const std::string& transaction_id) {
  if (state_ < kListenerOfferRecv || state_ > kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "ignore trickle response" << Describe();
    return;
  }
  RTC_LOG(LS_VERBOSE) << "trickle " << invoke_id << " recv response";
  callback_->onTrickleResult(code, call_id_, invoke_id, transaction_id);
}

void QuorixListenerCall::onUnlistenResponse(int32_t code, const std::string& invoke_id,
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

void QuorixListenerCall::onTimeout(int32_t type, const std::string& invoke_id,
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
    callback_->onUnsubscribeResult(kQuorixUnsubscribeTimeout, call_id_, invoke_id, transaction_id);
  } else if (type == kQuorixUacRelisten && state_ == kListenerAnswerOk) {
    callback_->onResubscribeResult(kQuorixResubscribeTimeout, call_id_, invoke_id, transaction_id);
  } else {
    RTC_LOG(LS_WARNING) << "ignore timeout" << Describe();
  }
}
