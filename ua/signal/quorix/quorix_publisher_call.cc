/*
 * Tracks one local publication from offer to unpublish. The send methods pass a request to the
 * innerSend overrides and report a refused or unsent one to the listener at once; later outcomes
 * arrive through the response methods and onTimeout. state_ decides which requests and responses
 * are accepted, except for trickle sends and responses, which are not checked. prev_state_
 * remembers where the call stood before the latest offer or unpublish, so that an error or a
 * timeout can return to it.
 */
#include "ua/signal/quorix/quorix_publisher_call.h"

#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

const char* QuorixPublisherStateName(int32_t state) {
  // Indexed by the enum value, so the order must follow QuorixPublisherState. A state added after
  // kPublisherUnpublishSent needs a name here and a new bound below; -1 or 5 gives an empty name.
  static const char* const kNames[] = {"init", "offer senting", "offer sent", "answer recv",
                                       "unpublish sent"};
  return state >= 0 && state <= kPublisherUnpublishSent ? kNames[state] : "";
}

QuorixPublisherCall::QuorixPublisherCall(const std::string& call_id,
                                         QuorixSignalSessionListener* callback)
    : call_id_(call_id), callback_(callback) {
  RTC_LOG(LS_VERBOSE) << "reset publisher " << call_id_ << " " << QuorixPublisherStateName(state_);
}

void QuorixPublisherCall::LogState() const {
  RTC_LOG(LS_VERBOSE) << "publisher state: " << QuorixPublisherStateName(state_);
}

void QuorixPublisherCall::sendOffer(const std::string& sdp,
                                    const std::vector<PublishStreamInfo>& streams,
                                    const std::string& invoke_id) {
  // An answered call may offer again, to renegotiate. A second offer while one is pending is
  // refused, which also keeps prev_state_ from being overwritten with a pending state here.
  if (state_ != kPublisherInit && state_ != kPublisherAnswerRecv) {
    RTC_LOG(LS_ERROR) << "can't sendOffer in state: " << QuorixPublisherStateName(state_);
    callback_->onPublishResult(kQuorixPublishRefused, "", invoke_id, "");
    return;
  }
  RTC_LOG(LS_INFO) << "publisher send offer";
  if (!innerSendOffer(sdp, streams, invoke_id)) {
    callback_->onPublishResult(kQuorixPublishNotSent, "", invoke_id, "");
    return;
  }
  // Reached only when the stack took the request, so an unsent offer leaves both states as they
  // were. If an offer made in answer recv later fails, the call returns to answer recv, not to
  // init.
  prev_state_ = state_;
  state_ = kPublisherOfferSenting;
  LogState();
}

void QuorixPublisherCall::sendRepublish(const std::vector<PublishStreamInfo>& streams,
                                        const std::string& invoke_id) {
  // Republishing needs an answered offer and leaves the state alone, so a second republish can go
  // out before the first is answered; invoke_id tells their results apart.
  if (state_ != kPublisherAnswerRecv) {
    RTC_LOG(LS_ERROR) << "can't sendRepublish in state: " << QuorixPublisherStateName(state_);
    callback_->onRepublishResult(kQuorixRepublishRefused, invoke_id, "");
    return;
  }
  RTC_LOG(LS_INFO) << "publisher send republish";
  if (!innerSendRepublish(streams, invoke_id)) {
    callback_->onRepublishResult(kQuorixRepublishNotSent, invoke_id, "");
    return;
  }
  LogState();
}

void QuorixPublisherCall::sendUnpublish(const std::string& invoke_id) {
  // An unpublish may overtake a pending offer: the state becomes unpublish sent, and an answer
  // that arrives then is ignored by onAnswerSdp.
  if (state_ == kPublisherInit || state_ == kPublisherUnpublishSent) {
    RTC_LOG(LS_ERROR) << "can't sendUnpublish in state: " << QuorixPublisherStateName(state_);
    callback_->onUnpublishResult(kQuorixUnpublishRefused, invoke_id, "");
    return;
  }
  if (!innerSendUnpublish(invoke_id)) {
    callback_->onUnpublishResult(kQuorixUnpublishNotSent, invoke_id, "");
    return;
  }
  prev_state_ = state_;
  state_ = kPublisherUnpublishSent;
  LogState();
}

// Candidates can be sent in any state. Only a failed send is reported here; otherwise the result
// comes through onTrickleResponse or onTimeout.
void QuorixPublisherCall::sendTrickle(bool completed, const std::string& candidate,
                                      const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "publisher send trickle " << invoke_id;
  if (!innerSendTrickle(completed, candidate, invoke_id)) {
    callback_->onTrickleResult(kQuorixTrickleNotSent, call_id_, invoke_id, "");
  }
}

void QuorixPublisherCall::onAnswerSdp(int32_t code, bool is_ack, const std::string& sdp,
                                      const std::string& invoke_id,
                                      const std::string& transaction_id) {
  // Both offer states are accepted because one offer can bring an ack and then the answer, or the
  // answer with no ack before it.
  if (state_ != kPublisherOfferSenting && state_ != kPublisherOfferSent) {
    RTC_LOG(LS_WARNING) << "ignore recv answerSdp in state: " << QuorixPublisherStateName(state_);
    return;
  }
  // Checked before is_ack, so an ack with an error code ends the offer too. The state is restored
  // before the callback, so a listener that calls sendOffer from inside it is judged by the
  // restored state.
  if (code != 0) {
    state_ = prev_state_;
    LogState();
    callback_->onPublishResult(code, "", invoke_id, transaction_id);
  } else if (is_ack) {
    // An ack only moves the call to offer sent; its sdp is dropped and the listener hears nothing
    // until the answer, an error or a timeout.
    state_ = kPublisherOfferSent;
    LogState();
  } else {
    state_ = kPublisherAnswerRecv;
    LogState();
    callback_->onPublishResult(0, sdp, invoke_id, transaction_id);
  }
}

void QuorixPublisherCall::onRepublishResponse(int32_t code, const std::string& invoke_id,
                                              const std::string& transaction_id) {
  if (state_ != kPublisherAnswerRecv) {
    RTC_LOG(LS_WARNING) << "ignore recv republish result in state: "
                        << QuorixPublisherStateName(state_);
    return;
  }
  callback_->onRepublishResult(code, invoke_id, transaction_id);
  LogState();
}

void QuorixPublisherCall::onUnpublishResponse(int32_t code, const std::string& invoke_id,
                                              const std::string& transaction_id) {
  if (state_ != kPublisherUnpublishSent) {
    RTC_LOG(LS_WARNING) << "ignore recv unpublish response in state: "
                        << QuorixPublisherStateName(state_);
    return;
  }
  // An unpublish sent in answer recv goes to init on code 0, from where a new offer is allowed,
  // and back to answer recv on any other code.
  state_ = code != 0 ? prev_state_ : kPublisherInit;
  LogState();
  callback_->onUnpublishResult(code, invoke_id, transaction_id);
}

void QuorixPublisherCall::onTrickleResponse(int32_t code, const std::string& invoke_id,
                                            const std::string& transaction_id) {
  RTC_LOG(LS_VERBOSE) << "trickle " << invoke_id << " recv response";
  callback_->onTrickleResult(code, call_id_, invoke_id, transaction_id);
}

void QuorixPublisherCall::onTimeout(int32_t type, const std::string& invoke_id,
                                    const std::string& transaction_id) {
  // Read once, before a branch below changes state_. Type and state must both fit, so a publish
  // timeout that comes after the answer, in answer recv, falls through to the warning and is not
  // reported.
  const bool offering = state_ == kPublisherOfferSenting || state_ == kPublisherOfferSent;
  if (type == kQuorixUacPublish && offering) {
    state_ = prev_state_;
    RTC_LOG(LS_VERBOSE) << "publish timeout, state: " << QuorixPublisherStateName(state_);
    callback_->onPublishResult(kQuorixPublishTimeout, "", invoke_id, transaction_id);
  } else if (type == kQuorixUacRepublish && state_ == kPublisherAnswerRecv) {
    RTC_LOG(LS_VERBOSE) << "publish timeout, state: " << QuorixPublisherStateName(state_);
    callback_->onRepublishResult(kQuorixRepublishTimeout, invoke_id, transaction_id);
  } else if (type == kQuorixUacUnpublish && state_ == kPublisherUnpublishSent) {
    state_ = prev_state_;
    RTC_LOG(LS_VERBOSE) << "unpublish timeout, state: " << QuorixPublisherStateName(state_);
    callback_->onUnpublishResult(kQuorixUnpublishTimeout, invoke_id, transaction_id);
  } else if (type == kQuorixUacTrickle && (offering || state_ == kPublisherAnswerRecv)) {
    RTC_LOG(LS_VERBOSE) << "publisher trickle timeout " << invoke_id;
    callback_->onTrickleResult(kQuorixTrickleTimeout, call_id_, invoke_id, transaction_id);
  } else {
    RTC_LOG(LS_WARNING) << "ignore timeout in state: " << QuorixPublisherStateName(state_);
  }
}
