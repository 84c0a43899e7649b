#include "ua/signal/quorix_ws/quorix_ws_publisher.h"

#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix_ws/quorix_ws_signal_stack.h"
#include "webrtc/rtc_base/logging.h"


const char* QuorixWsPublisher::StateName(int32_t state) {
  static const char* const kNames[] = {"init", "offer senting", "offer sent", "answer recv",
                                       "unpublish sent"};
  return state >= 0 && state <= kPublisherUnpublishSent ? kNames[state] : "";
}

QuorixWsPublisher::QuorixWsPublisher(const std::string& call_id,
                                     QuorixSignalSessionListener* callback,
                                     QuorixWsSignalStack* stack)
    : _callId(call_id), _callback(callback), _stack(stack) {
  RTC_LOG(LS_VERBOSE) << "reset publisher" << _callId << StateName(_state);
}

void QuorixWsPublisher::LogState() {
  RTC_LOG(LS_VERBOSE) << "publisher state: " << StateName(_state);
}

bool QuorixWsPublisher::innerSendOffer(const std::string& sdp,
                                       const std::vector<PublishStreamInfo>& streams,
                                       const std::string& invoke_id) {
  QuorixWsRequest request;
  request.callId = _callId;
  request.publishStreams = streams;
  request.jsepType = "offer";
  request.sdp = sdp;
  return _stack->Send(kQuorixUacPublish, request, invoke_id, false);
}

bool QuorixWsPublisher::innerSendRepublish(const std::vector<PublishStreamInfo>& streams,
                                           const std::string& invoke_id) {
  QuorixWsRequest request;
  request.callId = _callId;
  request.publishStreams = streams;
  return _stack->Send(kQuorixUacRepublish, request, invoke_id, false);
}

void QuorixWsPublisher::sendOffer(const std::string& sdp,
                                  const std::vector<PublishStreamInfo>& streams,
                                  const std::string& invoke_id) {
  if (_state != kPublisherInit && _state != kPublisherAnswerRecv) {
    RTC_LOG(LS_ERROR) << "can't sendOffer in state: " << StateName(_state);
    _callback->onPublishResult(kQuorixPublishRefused, "", invoke_id, "");
    return;
  }
  RTC_LOG(LS_INFO) << "publisher send offer";
  if (!innerSendOffer(sdp, streams, invoke_id)) {
    _callback->onPublishResult(kQuorixPublishNotSent, "", invoke_id, "");
    return;
  }
  _prevState = _state;
  _state = kPublisherOfferSenting;
  LogState();
}

void QuorixWsPublisher::sendRepublish(const std::vector<PublishStreamInfo>& streams,
                                      const std::string& invoke_id) {
  if (_state != kPublisherAnswerRecv) {
    RTC_LOG(LS_ERROR) << "can't sendRepublish in state: " << StateName(_state);
    _callback->onRepublishResult(kQuorixRepublishRefused, invoke_id, "");
    return;
  }
  RTC_LOG(LS_INFO) << "publisher send republish";
  if (!innerSendRepublish(streams, invoke_id)) {
    _callback->onRepublishResult(kQuorixRepublishNotSent, invoke_id, "");
    return;
  }
  LogState();
}

void QuorixWsPublisher::sendUnpublish(const std::string& invoke_id) {
  if (_state < kPublisherOfferSenting || _state > kPublisherAnswerRecv) {
    RTC_LOG(LS_ERROR) << "can't sendUnpublish in state: " << StateName(_state);
    _callback->onUnpublishResult(kQuorixUnpublishRefused, invoke_id, "");
    return;
  }
  QuorixWsRequest request;
  request.callId = _callId;
  if (!_stack->Send(kQuorixUacUnpublish, request, invoke_id, false)) {
    _callback->onUnpublishResult(kQuorixUnpublishNotSent, invoke_id, "");
    return;
  }
  _prevState = _state;
  _state = kPublisherUnpublishSent;
  LogState();
}

void QuorixWsPublisher::sendTrickle(bool completed, const std::string& candidate,
                                    const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "publisher send trickle " << invoke_id;
  QuorixWsRequest request;
  request.callId = _callId;
  request.candidate = candidate;
  request.completed = completed;
  if (!_stack->Send(kQuorixUacTrickle, request, invoke_id, false)) {
    _callback->onTrickleResult(kQuorixTrickleNotSent, _callId, invoke_id, "");
  }
}

void QuorixWsPublisher::onAnswerSdp(int32_t result, bool acknowledged, const std::string& sdp,
                                    const std::string& invoke_id,
                                    const std::string& transaction_id) {
  if (_state != kPublisherOfferSenting && _state != kPublisherOfferSent) {
    RTC_LOG(LS_WARNING) << "ignore recv answerSdp in state: " << StateName(_state);
    return;
  }
  if (result != 0) {
    _state = _prevState;
    LogState();
    _callback->onPublishResult(result, "", invoke_id, transaction_id);
  } else if (acknowledged) {
    _state = kPublisherOfferSent;
    LogState();
  } else {
    _state = kPublisherAnswerRecv;
    LogState();
    _callback->onPublishResult(0, sdp, invoke_id, transaction_id);
  }
}

void QuorixWsPublisher::onRepublishResponse(int32_t result, const std::string& invoke_id,
                                            const std::string& transaction_id) {
  if (_state != kPublisherAnswerRecv) {
    RTC_LOG(LS_WARNING) << "ignore recv republish result in state: " << StateName(_state);
    return;
  }
  _callback->onRepublishResult(result, invoke_id, transaction_id);
  LogState();
}

void QuorixWsPublisher::onUnpublishResponse(int32_t result, const std::string& invoke_id,
                                            const std::string& transaction_id) {
  if (_state != kPublisherUnpublishSent) {
    RTC_LOG(LS_WARNING) << "ignore recv unpublish response in state: " << StateName(_state);
    return;
  }
  _state = result != 0 ? _prevState : kPublisherInit;
  LogState();
  _callback->onUnpublishResult(result, invoke_id, transaction_id);
}

void QuorixWsPublisher::onTrickleResponse(int32_t result, const std::string& invoke_id,
                                          const std::string& transaction_id) {
  RTC_LOG(LS_VERBOSE) << "trickle " << invoke_id << " recv response";
  _callback->onTrickleResult(result, _callId, invoke_id, transaction_id);
}

void QuorixWsPublisher::onTimeout(int32_t type, const std::string& invoke_id,
                                  const std::string& transaction_id) {
  const bool offering = _state == kPublisherOfferSenting || _state == kPublisherOfferSent;
  if (type == kQuorixUacPublish && offering) {
    _state = _prevState;
    RTC_LOG(LS_VERBOSE) << "publish timeout, state: " << StateName(_state);
    _callback->onPublishResult(kQuorixPublishTimeout, "", invoke_id, transaction_id);
  } else if (type == kQuorixUacRepublish && _state == kPublisherAnswerRecv) {
    RTC_LOG(LS_VERBOSE) << "publish timeout, state: " << StateName(_state);
    _callback->onRepublishResult(kQuorixRepublishTimeout, invoke_id, transaction_id);
  } else if (type == kQuorixUacUnpublish && _state == kPublisherUnpublishSent) {
    _state = _prevState;
    RTC_LOG(LS_VERBOSE) << "unpublish timeout, state: " << StateName(_state);
    _callback->onUnpublishResult(kQuorixUnpublishTimeout, invoke_id, transaction_id);
  } else if (type == kQuorixUacTrickle && _state >= kPublisherOfferSenting &&
             _state <= kPublisherAnswerRecv) {
    RTC_LOG(LS_VERBOSE) << "publisher trickle timeout " << invoke_id;
    _callback->onTrickleResult(kQuorixTrickleTimeout, _callId, invoke_id, transaction_id);
  } else {
    RTC_LOG(LS_WARNING) << "ignore timeout in state: " << StateName(_state);
  }
}
