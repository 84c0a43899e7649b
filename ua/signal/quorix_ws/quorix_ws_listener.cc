#include "ua/signal/quorix_ws/quorix_ws_listener.h"

#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix_ws/quorix_ws_signal_stack.h"
#include "webrtc/rtc_base/logging.h"

QuorixWsListener::QuorixWsListener(const std::string& call_id, const std::string& callee,
                                   QuorixSignalSessionListener* callback,
                                   QuorixWsSignalStack* stack)
    : QuorixListenerCall(call_id, callee, callback), stack_(stack) {}

QuorixWsRequest QuorixWsListener::Request() const {
  QuorixWsRequest request;
  request.callId = callId();
  request.callee = callee();
  return request;
}

bool QuorixWsListener::innerListen(const std::vector<SubscribeStreamInfo>& streams,
                                   const std::string& invoke_id) {
  RTC_LOG(LS_VERBOSE) << "listener" << Describe() << ", send listen";
  QuorixWsRequest request = Request();
  request.subscribeStreams = streams;
  return stack_->Send(kQuorixUacListen, request, invoke_id, false);
}

bool QuorixWsListener::innerRelisten(const std::vector<SubscribeStreamInfo>& streams,
                                     const std::string& invoke_id) {
  RTC_LOG(LS_VERBOSE) << "listen::relistin" << Describe() << ", send listen";
  QuorixWsRequest request = Request();
  request.subscribeStreams = streams;
  return stack_->Send(kQuorixUacRelisten, request, invoke_id, false);
}

bool QuorixWsListener::innerUnlisten(const std::string& invoke_id) {
  return stack_->Send(kQuorixUacUnlisten, Request(), invoke_id, false);
}

bool QuorixWsListener::innerSendAnswer(const std::string& sdp, const std::string& invoke_id) {
  RTC_LOG(LS_VERBOSE) << "listener::sendAnswer" << Describe() << ", send answer";
  QuorixWsRequest request = Request();
  request.jsepType = "answer";
  request.sdp = sdp;
  return stack_->Send(kQuorixUacAnswer, request, invoke_id, false);
}

bool QuorixWsListener::innerSendTrickle(bool completed, const std::string& candidate,
                                        const std::string& invoke_id) {
  QuorixWsRequest request = Request();
  request.candidate = candidate;
  request.completed = completed;
  return stack_->Send(kQuorixUacTrickle, request, invoke_id, false);
}
