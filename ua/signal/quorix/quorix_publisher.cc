#include "ua/signal/quorix/quorix_publisher.h"

#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_session_queries.h"
#include "ua/signal/quorix/quorix_log_mask.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

const char* QuorixPublisherStateName(int32_t state) {
  static const char* const kNames[] = {"init", "offer senting", "offer sent", "answer recv",
                                       "unpublish sent"};
  return state >= 0 && state <= kPublisherUnpublishSent ? kNames[state] : "";
}

QuorixPublisher::QuorixPublisher(const std::string& app_id, const std::string& session_id,
                                 const std::string& call_id, const std::string& token,
                                 const std::string& server_host,
                                 const std::string& server_address, QuorixTextListPtr servers,
                                 QuorixSignalSessionListener* callback, QuorixSignalStack* stack,
                                 std::shared_ptr<QuorixHttpBodyCodec> body_codec)
    : app_id_(app_id),
      session_id_(session_id),
      call_id_(call_id),
      token_(token),
      server_host_(server_host),
      server_address_(server_address),
      servers_(std::move(servers)),
      callback_(callback),
      stack_(stack),
      body_codec_(std::move(body_codec)) {
  RTC_LOG(LS_VERBOSE) << "reset publisher " << call_id_ << " " << QuorixPublisherStateName(state_);
}

std::string QuorixPublisher::Query() const {
  std::string query = "appid=" + app_id_ + "&session=" + session_id_ + "&token=" + token_ +
                      "&callid=" + QuorixUrlEncode(call_id_);
  return query + QuorixServerParam(servers_);
}

bool QuorixPublisher::Send(int32_t type, const std::string& body, const std::string& invoke_id) {
  return stack_->NewUacTransaction(call_id_, type, server_host_, server_address_, Query(), body,
                                   invoke_id);
}

void QuorixPublisher::LogState() const {
  RTC_LOG(LS_VERBOSE) << "publisher state: " << QuorixPublisherStateName(state_);
}

void QuorixPublisher::sendOffer(const std::string& sdp,
                                const std::vector<PublishStreamInfo>& streams,
                                const std::string& invoke_id) {
  if (state_ != kPublisherInit && state_ != kPublisherAnswerRecv) {
    RTC_LOG(LS_ERROR) << "can't sendOffer in state: " << QuorixPublisherStateName(state_);
    callback_->onPublishResult(kQuorixPublishRefused, "", invoke_id, "");
    return;
  }
  RTC_LOG(LS_INFO) << "publisher send offer";
  const std::string body = body_codec_->BuildPublishBody(streams, "offer", sdp);
  // The offer carries the ICE password: it is masked in the logged text.
  RTC_LOG(LS_VERBOSE) << "innerSendOffer::body=" << MaskQuorixSecrets(body);
  if (!Send(kQuorixUacPublish, body, invoke_id)) {
    callback_->onPublishResult(kQuorixPublishNotSent, "", invoke_id, "");
    return;
  }
  prev_state_ = state_;
  state_ = kPublisherOfferSenting;
  LogState();
}

void QuorixPublisher::sendRepublish(const std::vector<PublishStreamInfo>& streams,
                                    const std::string& invoke_id) {
  if (state_ != kPublisherAnswerRecv) {
    RTC_LOG(LS_ERROR) << "can't sendRepublish in state: " << QuorixPublisherStateName(state_);
    callback_->onRepublishResult(kQuorixRepublishRefused, invoke_id, "");
    return;
  }
  RTC_LOG(LS_INFO) << "publisher send republish";
  const std::string body = body_codec_->BuildRepublishBody(streams);
  RTC_LOG(LS_VERBOSE) << "innerSendRepublish::body=" << body;
  if (!Send(kQuorixUacRepublish, body, invoke_id)) {
    callback_->onRepublishResult(kQuorixRepublishNotSent, invoke_id, "");
    return;
  }
  LogState();
}

void QuorixPublisher::sendUnpublish(const std::string& invoke_id) {
  if (state_ == kPublisherInit || state_ == kPublisherUnpublishSent) {
    RTC_LOG(LS_ERROR) << "can't sendUnpublish in state: " << QuorixPublisherStateName(state_);
    callback_->onUnpublishResult(kQuorixUnpublishRefused, invoke_id, "");
    return;
  }
  if (!Send(kQuorixUacUnpublish, "", invoke_id)) {
    callback_->onUnpublishResult(kQuorixUnpublishNotSent, invoke_id, "");
    return;
  }
  prev_state_ = state_;
  state_ = kPublisherUnpublishSent;
  LogState();
}

void QuorixPublisher::sendTrickle(bool completed, const std::string& candidate,
                                  const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "publisher send trickle " << invoke_id;
  if (!Send(kQuorixUacTrickle, body_codec_->BuildTrickleBody(completed, candidate), invoke_id)) {
    callback_->onTrickleResult(kQuorixTrickleNotSent, call_id_, invoke_id, "");
  }
}

void QuorixPublisher::onAnswerSdp(int32_t code, bool is_ack, const std::string& sdp,
                                  const std::string& invoke_id,
                                  const std::string& transaction_id) {
  if (state_ != kPublisherOfferSenting && state_ != kPublisherOfferSent) {
    RTC_LOG(LS_WARNING) << "ignore recv answerSdp in state: " << QuorixPublisherStateName(state_);
    return;
  }
  if (code != 0) {
    state_ = prev_state_;
    LogState();
    callback_->onPublishResult(code, "", invoke_id, transaction_id);
  } else if (is_ack) {
    state_ = kPublisherOfferSent;
    LogState();
  } else {
    state_ = kPublisherAnswerRecv;
    LogState();
    callback_->onPublishResult(0, sdp, invoke_id, transaction_id);
  }
}

void QuorixPublisher::onRepublishResponse(int32_t code, const std::string& invoke_id,
                                          const std::string& transaction_id) {
  if (state_ != kPublisherAnswerRecv) {
    RTC_LOG(LS_WARNING) << "ignore recv republish result in state: "
                        << QuorixPublisherStateName(state_);
    return;
  }
  LogState();
  callback_->onRepublishResult(code, invoke_id, transaction_id);
}

void QuorixPublisher::onUnpublishResponse(int32_t code, const std::string& invoke_id,
                                          const std::string& transaction_id) {
  if (state_ != kPublisherUnpublishSent) {
    RTC_LOG(LS_WARNING) << "ignore recv unpublish response in state: "
                        << QuorixPublisherStateName(state_);
    return;
  }
  state_ = code != 0 ? prev_state_ : kPublisherInit;
  LogState();
  callback_->onUnpublishResult(code, invoke_id, transaction_id);
}

void QuorixPublisher::onTrickleResponse(int32_t code, const std::string& invoke_id,
                                        const std::string& transaction_id) {
  RTC_LOG(LS_VERBOSE) << "trickle " << invoke_id << " recv response";
  callback_->onTrickleResult(code, call_id_, invoke_id, transaction_id);
}

void QuorixPublisher::onTimeout(int32_t type, const std::string& invoke_id,
                                const std::string& transaction_id) {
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
