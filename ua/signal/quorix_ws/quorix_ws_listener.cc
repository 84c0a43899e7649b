#include "ua/signal/quorix_ws/quorix_ws_listener.h"

#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix_ws/quorix_ws_signal_stack.h"


const char* QuorixWsListener::StateName(int32_t state) {
  static const char* const kNames[] = {"init",      "listen sent",   "offer recv", "answer sent",
                                       "answer ok", "unlisten sent", "unlistened"};
  return state >= 0 && state <= kListenerUnlistened ? kNames[state] : "";
}

QuorixWsListener::QuorixWsListener(const std::string& call_id, const std::string& callee,
                                   QuorixSignalSessionListener* callback,
                                   QuorixWsSignalStack* stack)
    : _callId(call_id), _callee(callee), _callback(callback), _stack(stack) {
  RTC_LOG(LS_VERBOSE) << "reset listener" << _callId << StateName(_state);
}

void QuorixWsListener::Log(rtc::LoggingSeverity severity, const std::string& text) const {
  RTC_LOG_V(severity) << text << ", callId:[" << _callId << "]" << ", state: "
                      << StateName(_state);
}

QuorixWsRequest QuorixWsListener::Request() const {
  QuorixWsRequest request;
  request.callId = _callId;
  request.callee = _callee;
  return request;
}

void QuorixWsListener::listen(const std::vector<SubscribeStreamInfo>& streams,
                              const std::string& invoke_id) {
  if (_state != kListenerInit && _state != kListenerAnswerOk) {
    Log(rtc::LS_WARNING, "can't listen");
    _callback->onSubscribeResult(kQuorixSubscribeRefused, _callId, invoke_id, "");
    return;
  }
  _prevState = _state;
  _state = kListenerListenSent;
  RTC_LOG(LS_VERBOSE) << "listener" << ", callId:[" << _callId << "]" << ", state: "
                      << StateName(_state) << ", send listen";
  QuorixWsRequest request = Request();
  request.subscribeStreams = streams;
  if (!_stack->Send(kQuorixUacListen, request, invoke_id, false)) {
    _callback->onSubscribeResult(kQuorixSubscribeNotSent, _callId, invoke_id, "");
  }
}

void QuorixWsListener::relisten(const std::vector<SubscribeStreamInfo>& streams,
                                const std::string& invoke_id) {
  if (_state != kListenerAnswerOk) {
    Log(rtc::LS_WARNING, "can't listen");
    _callback->onResubscribeResult(kQuorixResubscribeRefused, _callId, invoke_id, "");
    return;
  }
  RTC_LOG(LS_VERBOSE) << "listen::relistin" << ", callId:[" << _callId << "]" << ", state: "
                      << StateName(_state) << ", send listen";
  QuorixWsRequest request = Request();
  request.subscribeStreams = streams;
  if (!_stack->Send(kQuorixUacRelisten, request, invoke_id, false)) {
    _callback->onResubscribeResult(kQuorixResubscribeNotSent, _callId, invoke_id, "");
  }
}

void QuorixWsListener::unlisten(const std::string& invoke_id) {
  if (_state < kListenerListenSent || _state > kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "can't unlisten" << ", callId:[" << _callId << "]" << " state: "
                        << StateName(_state);
    _callback->onUnsubscribeResult(kQuorixUnsubscribeRefused, _callId, invoke_id, "");
    return;
  }
  _prevState = _state;
  _state = kListenerUnlistenSent;
  RTC_LOG(LS_VERBOSE) << "listener" << ", callId:[" << _callId << "]" << " state: "
                      << StateName(_state) << ", send unlisten";
  if (!_stack->Send(kQuorixUacUnlisten, Request(), invoke_id, false)) {
    _callback->onUnsubscribeResult(kQuorixUnsubscribeNotSent, _callId, invoke_id, "");
  }
}

void QuorixWsListener::sendAnswer(const std::string& sdp, const std::string& callee,
                                  const std::string& invoke_id) {
  if (_state != kListenerOfferRecv || callee != _callee) {
    RTC_LOG(LS_WARNING) << "can't answer" << ", callId:[" << _callId << "]" << ", callee:["
                        << callee << "]" << ", state: " << StateName(_state);
    _callback->onAnswerResult(kQuorixAnswerRefused, _callId, invoke_id, "");
    return;
  }
  _state = kListenerAnswerSent;
  RTC_LOG(LS_VERBOSE) << "listener::sendAnswer" << ", callId:[" << _callId << "]" << ", state: "
                      << StateName(_state) << ", send answer";
  QuorixWsRequest request = Request();
  request.jsepType = "answer";
  request.sdp = sdp;
  if (!_stack->Send(kQuorixUacAnswer, request, invoke_id, false)) {
    _callback->onAnswerResult(kQuorixAnswerNotSent, _callId, invoke_id, "");
  }
}

void QuorixWsListener::sendTrickle(bool completed, const std::string& candidate,
                                   const std::string& callee, const std::string& invoke_id) {
  if (_state < kListenerOfferRecv || _state > kListenerAnswerOk || callee != _callee) {
    RTC_LOG(LS_WARNING) << "can't trickle" << ", callId:[" << _callId << "]" << ", callee:["
                        << callee << "]" << ", state: " << StateName(_state);
    _callback->onTrickleResult(kQuorixTrickleRefused, _callId, invoke_id, "");
    return;
  }
  RTC_LOG(LS_INFO) << "listener send trickle " << invoke_id;
  QuorixWsRequest request = Request();
  request.candidate = candidate;
  request.completed = completed;
  if (!_stack->Send(kQuorixUacTrickle, request, invoke_id, false)) {
    _callback->onTrickleResult(kQuorixTrickleNotSent, _callId, invoke_id, "");
  }
}

void QuorixWsListener::onListenResponse(int32_t result, const std::string& invoke_id,
                                        const std::string& transaction_id) {
  if (_state < kListenerListenSent || _state > kListenerAnswerSent) {
    Log(rtc::LS_WARNING, "ignore recv listen response");
    return;
  }
  if (result != 0) {
    _state = _prevState;
  } else {
    Log(rtc::LS_VERBOSE, "listener");
  }
  _callback->onSubscribeResult(result, _callId, invoke_id, transaction_id);
}

void QuorixWsListener::onRelistenResponse(int32_t result, const std::string& invoke_id,
                                          const std::string& transaction_id) {
  if (_state != kListenerAnswerOk) {
    Log(rtc::LS_WARNING, "ignore recv relisten response");
    return;
  }
  Log(rtc::LS_VERBOSE, "listener");
  _callback->onResubscribeResult(result, _callId, invoke_id, transaction_id);
}

void QuorixWsListener::onRecvOffer(const std::string& tid, const std::string& sdp) {
  if (_state != kListenerListenSent && _state != kListenerAnswerOk) {
    RTC_LOG(LS_WARNING) << "ignore recv offer" << ", callId:[" << _callId << "]" << ", callee:["
                        << _callee << "]" << ", state: " << StateName(_state);
    return;
  }
  _state = kListenerOfferRecv;
  Log(rtc::LS_VERBOSE, "listener");
  _callback->onOffer(tid, _callId, sdp);
}

void QuorixWsListener::onAnswerResponse(int32_t result, const std::string& invoke_id,
                                        const std::string& transaction_id) {
  if (_state != kListenerAnswerSent) {
    Log(rtc::LS_WARNING, "ignore recv answer result");
    return;
  }
  if (result == 0) {
    _state = kListenerAnswerOk;
    Log(rtc::LS_VERBOSE, "listener");
  }
  _callback->onAnswerResult(result, _callId, invoke_id, transaction_id);
}

void QuorixWsListener::onTrickleResponse(int32_t result, const std::string& invoke_id,
                                         const std::string& transaction_id) {
  if (_state < kListenerOfferRecv || _state > kListenerAnswerOk) {
    Log(rtc::LS_WARNING, "ignore trickle response");
    return;
  }
  RTC_LOG(LS_VERBOSE) << "trickle " << invoke_id << " recv response";
  _callback->onTrickleResult(result, _callId, invoke_id, transaction_id);
}

void QuorixWsListener::onUnlistenResponse(int32_t result, const std::string& invoke_id,
                                          const std::string& transaction_id) {
  if (_state != kListenerUnlistenSent) {
    Log(rtc::LS_WARNING, "ignore recv unlisten result");
    return;
  }
  if (result != 0) {
    _state = _prevState;
    RTC_LOG(LS_VERBOSE) << "listener state: " << StateName(_state);
  } else {
    _state = kListenerUnlistened;
    Log(rtc::LS_VERBOSE, "listener");
  }
  _callback->onUnsubscribeResult(result, _callId, invoke_id, transaction_id);
}

void QuorixWsListener::onTimeout(int32_t type, const std::string& invoke_id,
                                 const std::string& transaction_id) {
  Log(rtc::LS_VERBOSE, "listener timeout");
  if (type == kQuorixUacListen && _state == kListenerListenSent) {
    _state = _prevState;
    _callback->onSubscribeResult(kQuorixSubscribeTimeout, _callId, invoke_id, transaction_id);
  } else if (type == kQuorixUacAnswer && _state == kListenerAnswerSent) {
    _callback->onAnswerResult(kQuorixAnswerTimeout, _callId, invoke_id, transaction_id);
  } else if (type == kQuorixUacTrickle && _state >= kListenerOfferRecv &&
             _state <= kListenerAnswerOk) {
    RTC_LOG(LS_VERBOSE) << "listener trickle timeout " << invoke_id;
    _callback->onTrickleResult(kQuorixTrickleTimeout, _callId, invoke_id, transaction_id);
  } else if (type == kQuorixUacUnlisten && _state == kListenerUnlistenSent) {
    _state = _prevState;
    _callback->onUnsubscribeResult(kQuorixUnsubscribeTimeout, _callId, invoke_id, transaction_id);
  } else if (type == kQuorixUacRelisten && _state == kListenerAnswerOk) {
    _callback->onResubscribeResult(kQuorixResubscribeTimeout, _callId, invoke_id, transaction_id);
  } else {
    Log(rtc::LS_WARNING, "ignore timeout");
  }
}
