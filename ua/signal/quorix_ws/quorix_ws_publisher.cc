/*
 * Fills a QuorixWsRequest for each send step of the publisher base class and passes it to the
 * stack under the matching request type. The invoke id goes through unchanged, and the result of
 * Send is returned to the base class as it is.
 */
#include "ua/signal/quorix_ws/quorix_ws_publisher.h"

#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix_ws/quorix_ws_signal_stack.h"

// The stack is borrowed: it must outlive the publisher, which neither owns nor checks the pointer.
QuorixWsPublisher::QuorixWsPublisher(const std::string& call_id,
                                     QuorixSignalSessionListener* callback,
                                     QuorixWsSignalStack* stack)
    : QuorixPublisherCall(call_id, callback), stack_(stack) {}

bool QuorixWsPublisher::innerSendOffer(const std::string& sdp,
                                       const std::vector<PublishStreamInfo>& streams,
                                       const std::string& invoke_id) {
  QuorixWsRequest request;
  request.callId = callId();
  request.publishStreams = streams;
  request.jsepType = "offer";
  request.sdp = sdp;
  return stack_->Send(kQuorixUacPublish, request, invoke_id, false);
}

// Unlike the offer, this carries the stream list alone, with no SDP and no jsepType.
bool QuorixWsPublisher::innerSendRepublish(const std::vector<PublishStreamInfo>& streams,
                                           const std::string& invoke_id) {
  QuorixWsRequest request;
  request.callId = callId();
  request.publishStreams = streams;
  return stack_->Send(kQuorixUacRepublish, request, invoke_id, false);
}

bool QuorixWsPublisher::innerSendUnpublish(const std::string& invoke_id) {
  QuorixWsRequest request;
  request.callId = callId();
  return stack_->Send(kQuorixUacUnpublish, request, invoke_id, false);
}

// The candidate and the completed flag travel in the same request, so both are set whichever of
// them matters.
bool QuorixWsPublisher::innerSendTrickle(bool completed, const std::string& candidate,
                                         const std::string& invoke_id) {
  QuorixWsRequest request;
  request.callId = callId();
  request.candidate = candidate;
  request.completed = completed;
  return stack_->Send(kQuorixUacTrickle, request, invoke_id, false);
}
