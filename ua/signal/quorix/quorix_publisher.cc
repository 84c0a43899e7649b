/*
 * Turns the publisher's requests into HTTP transactions. Each innerSend override picks a request
 * type, has body_codec_ build the JSON body (unpublish sends none) and goes through Send, which
 * adds the host, the address and the text from Query. The bool from the stack travels back to
 * QuorixPublisherCall, which reports a false to the session. Nothing here changes state; the
 * call's progress is kept in the base class.
 */
#include "ua/signal/quorix/quorix_publisher.h"

#include "ua/signal/quorix/quorix_log_mask.h"
#include "ua/signal/quorix/quorix_session_queries.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

QuorixPublisher::QuorixPublisher(const std::string& app_id, const std::string& session_id,
                                 const std::string& call_id, const std::string& token,
                                 const std::string& server_host, const std::string& server_address,
                                 QuorixTextListPtr servers, QuorixSignalSessionListener* callback,
                                 QuorixSignalStack* stack,
                                 std::shared_ptr<QuorixHttpBodyCodec> body_codec)
    : QuorixPublisherCall(call_id, callback),
      app_id_(app_id),
      session_id_(session_id),
      token_(token),
      server_host_(server_host),
      server_address_(server_address),
      servers_(std::move(servers)),
      stack_(stack),
      body_codec_(std::move(body_codec)) {}

// Built anew for each request from fields fixed at construction. With app id a, session s, token t
// and call id c1 it starts "appid=a&session=s&token=t&callid=c1". The server parameter follows
// with no separator added here.
std::string QuorixPublisher::Query() const {
  std::string query = "appid=" + app_id_ + "&session=" + session_id_ + "&token=" + token_ +
                      "&callid=" + QuorixUrlEncode(callId());
  return query + QuorixServerParam(servers_);
}

bool QuorixPublisher::Send(int32_t type, const std::string& body, const std::string& invoke_id) {
  return stack_->NewUacTransaction(callId(), type, server_host_, server_address_, Query(), body,
                                   invoke_id);
}

bool QuorixPublisher::innerSendOffer(const std::string& sdp,
                                     const std::vector<PublishStreamInfo>& streams,
                                     const std::string& invoke_id) {
  const std::string body = body_codec_->BuildPublishBody(streams, "offer", sdp);
  // The offer carries the ICE password: it is masked in the logged text.
  RTC_LOG(LS_VERBOSE) << "innerSendOffer::body=" << MaskQuorixSecrets(body);
  return Send(kQuorixUacPublish, body, invoke_id);
}

bool QuorixPublisher::innerSendRepublish(const std::vector<PublishStreamInfo>& streams,
                                         const std::string& invoke_id) {
  const std::string body = body_codec_->BuildRepublishBody(streams);
  RTC_LOG(LS_VERBOSE) << "innerSendRepublish::body=" << body;
  return Send(kQuorixUacRepublish, body, invoke_id);
}

// The body stays empty because the callid in the query already names the publication to end.
bool QuorixPublisher::innerSendUnpublish(const std::string& invoke_id) {
  return Send(kQuorixUacUnpublish, "", invoke_id);
}

bool QuorixPublisher::innerSendTrickle(bool completed, const std::string& candidate,
                                       const std::string& invoke_id) {
  return Send(kQuorixUacTrickle, body_codec_->BuildTrickleBody(completed, candidate), invoke_id);
}
