/*
 * Turns the outcome of creating a local SDP into the next signalling request or an application
 * callback. Each outcome carries an invoke id, which is looked up in the shared
 * InvokeContextManager; the SDP type and mostly the context's kind then choose the path, and an id
 * with no context is logged and dropped. Publish offers and subscribe answers pass through
 * BuildRfc2198Sdp before the SignalClient gets them, whereas live offers go to LiveSignaling
 * exactly as created.
 */
#include "ua/provider/modules/create_sdp_listener.h"

#include "ua/provider/modules/invoke_context_manager.h"
#include "ua/provider/modules/live_signaling.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "webrtc/rtc_base/sdplogmask.h"
#include "ua/provider/modules/signal_client.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

// The delimiter must not be empty, or start would never advance. The result always has at least
// one piece: "" gives {""}, and "a\r\n" split at "\r\n" gives {"a", ""}.
std::vector<std::string> SplitByDelimiter(const std::string& text,
                                          const std::string& delimiter) {
  std::vector<std::string> pieces;
  // The extra delimiter lets the loop below find the final piece like all the others, with no
  // special case after it.
  const std::string padded = text + delimiter;
  size_t start = 0;
  size_t found;
  while ((found = padded.find(delimiter, start)) != std::string::npos) {
    pieces.push_back(padded.substr(start, found - start));
    start = found + delimiter.size();
  }
  return pieces;
}

std::string BuildRfc2198Sdp(const std::string& sdp) {
  std::vector<std::string> pieces = SplitByDelimiter(sdp, "\r\n");
  std::string out;
  // Stops before the last piece, which is the text after the final CRLF. It is appended at the end
  // without a terminator, so an SDP ending in CRLF, whose last piece is empty, gets no extra line.
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    const std::string& piece = pieces[i];
    if (piece.find("m=audio") == std::string::npos) {
      out += piece + "\r\n";
      continue;
    }
    std::vector<std::string> tokens = SplitByDelimiter(piece, " ");
    // The first format is the fourth token, so a shorter line has none to put 127 in front of.
    if (tokens.size() < 4) {
      out += piece + "\r\n";
      continue;
    }
    for (size_t t = 0; t < tokens.size(); ++t) {
      if (t > 0)
        out += " ";
      // Tokens 0 to 2 are normally media, port and protocol, so index 3 is the first format:
      // "m=audio 9 RTP/AVP 0" becomes "m=audio 9 RTP/AVP 127 0". Coming first in the list makes
      // 127 the preferred format.
      if (t == 3)
        out += "127 ";
      out += tokens[t];
    }
    out += "\r\n";
    // Looks forward from the audio line for the nearest rtpmap and prepends the RED mapping to
    // that piece, so the outer loop writes both lines when it gets there. The vector keeps its
    // size, which leaves the outer index valid, and the break keeps it to one mapping per audio
    // line.
    for (size_t j = i; j + 1 < pieces.size(); ++j) {
      if (pieces[j].find("a=rtpmap:") != std::string::npos) {
        pieces[j] = "a=rtpmap:127 red/8000/1\r\n" + pieces[j];
        break;
      }
    }
  }
  out += pieces.back();
  return out;
}

// The listener is held as a raw pointer, not owned, and is called without a null test, so it must
// outlive this object. live_signaling may be null; it is tested before each use.
CreateSdpListener::CreateSdpListener(
    ProviderEventListener* listener,
    rtc::scoped_refptr<InvokeContextManager> invoke_contexts,
    rtc::scoped_refptr<SignalClient> signal_client,
    std::shared_ptr<LiveSignaling> live_signaling)
    : listener_(listener),
      invoke_contexts_(std::move(invoke_contexts)),
      signal_client_(std::move(signal_client)),
      live_signaling_(std::move(live_signaling)) {
  RTC_LOG(LS_INFO) << "CreateSdpListener::ctor with live signaling";
}

CreateSdpListener::~CreateSdpListener() {
  RTC_LOG(LS_INFO) << "CreateSdpListener::~dtor";
}

void CreateSdpListener::OnCreateSdpSuccess(const std::string& invoke_id,
                                           const std::string& type,
                                           const std::string& call_id,
                                           const std::string& sdp) {
  // Find leaves the context registered while the request is under way, because the same invoke_id
  // is handed on to the signal client.
  rtc::scoped_refptr<InvokeContext> context = invoke_contexts_->Find(invoke_id);
  if (!context) {
    RTC_LOG(LS_WARNING) << "it's not found invoke context, invoke_id:"
                        << invoke_id << ", call_id:" << call_id
                        << ", type:" << type;
    return;
  }
  if (type == "offer" && context->kind == InvokeContext::kPublish) {
    const std::string red_sdp = BuildRfc2198Sdp(sdp);
    RTC_LOG(LS_VERBOSE) << "create offer rfc2198_sdp:"
                        << rtc::MaskSdpForLog(red_sdp);
    // The kind tested above is what makes this cast valid; static_cast checks nothing itself.
    auto* publish = static_cast<PublishInvokeContext*>(context.get());
    // A republish offer ends here: it is rewritten and logged, but no publish request is sent.
    if (!publish->republish)
      signal_client_->Publish(red_sdp, publish->config, publish->call_id,
                              invoke_id);
  } else if (type == "answer" && context->kind == InvokeContext::kSubscribe) {
    RTC_LOG(LS_INFO) << "create answer sdp:" << rtc::MaskSdpForLog(sdp);
    auto* subscribe = static_cast<SubscribeInvokeContext*>(context.get());
    signal_client_->Answer(BuildRfc2198Sdp(sdp), call_id,
                           subscribe->remote_pub_call_id, invoke_id);
  } else {
    RTC_LOG(LS_WARNING) << "unexpected state, call_id:" << call_id
                        << ", sdp:" << rtc::MaskSdpForLog(sdp);
    invoke_contexts_->Take(invoke_id);
  }
}

void CreateSdpListener::OnCreateSdpFailure(const std::string& invoke_id,
                                           const std::string& type,
                                           const std::string& call_id,
                                           const std::string& error) {
  // Take removes the context along with finding it, so a second failure for the same id stops at
  // the warning below. The reports use context->invoke_id, the application's id, not the lookup
  // key passed in.
  rtc::scoped_refptr<InvokeContext> context = invoke_contexts_->Take(invoke_id);
  if (!context) {
    RTC_LOG(LS_WARNING) << "it's not found invoke context, invoke_id:"
                        << invoke_id << ", call_id:" << call_id
                        << ", type:" << type << ", error:" << error;
    return;
  }
  if (type == "offer") {
    // A failed offer is a failure even when the peer connection gave no
    // error text: reporting 0 would tell the application it published.
    if (context->report)
      listener_->OnPublishResult(context->invoke_id, kSdpParseFailed, call_id,
                                 std::string());
  } else if (type == "answer") {
    if (context->report) {
      RTC_LOG(LS_WARNING) << "create&set sdp failed, call_id:" << call_id
                          << ", error:" << error;
      listener_->OnSubscribeResult(context->invoke_id, kSdpParseFailed, call_id,
                                   std::string());
    }
    // Runs whether or not the failure was reported. The withdrawal needs a context and key of its
    // own, since the subscribe's context was taken above.
    std::string key = invoke_contexts_->Add(
        new rtc::RefCountedObject<InvokeContext>(InvokeContext::kPlain,
                                                 std::string(), false));
    signal_client_->Unsubscribe(call_id, key);
  } else {
    RTC_LOG(LS_WARNING) << "unexpected state, call_id:" << call_id;
  }
}

void CreateSdpListener::OnCreateLiveSdpSuccess(const std::string& invoke_id,
                                               const std::string& type,
                                               const std::string& call_id,
                                               const std::string& sdp) {
  rtc::scoped_refptr<InvokeContext> context = invoke_contexts_->Find(invoke_id);
  if (!context) {
    RTC_LOG(LS_WARNING) << "it's not found invoke context, invoke_id:"
                        << invoke_id << ", call_id:" << call_id
                        << ", type:" << type;
    return;
  }
  if (type == "offer" && context->kind == InvokeContext::kLiveStream) {
    auto* live = static_cast<LiveInvokeContext*>(context.get());
    if (live_signaling_)
      live_signaling_->SendOffer(invoke_id, sdp, live->pull_stream_url,
                                 live->mode);
  } else if (type == "answer") {
    // For a live pull, a finished answer completes the signalling, so success (0) goes straight to
    // the application and nothing more is sent.
    listener_->OnLiveStreamingSignalingResult(0, context->invoke_id);
  }
}

void CreateSdpListener::OnCreateLiveSdpFailure(const std::string& invoke_id,
                                               const std::string& type,
                                               const std::string& call_id,
                                               const std::string& error) {
  RTC_LOG(LS_INFO) << "OnCreateLiveSdpFailure call_id " << call_id
                   << ", error msg " << error << ", type " << type;
  // Unlike OnCreateSdpFailure, this only looks the context up, so it is still registered after the
  // failure is reported.
  rtc::scoped_refptr<InvokeContext> context = invoke_contexts_->Find(invoke_id);
  if (!context) {
    RTC_LOG(LS_WARNING) << "it's not found invoke context, invoke_id:"
                        << invoke_id << ", call_id:" << call_id
                        << ", type:" << type;
    return;
  }
  listener_->OnLiveStreamingSignalingResult(kLiveSdpFailed,
                                            context->invoke_id);
}

void CreateSdpListener::OnLiveStreamingTrackAdded(
    const std::string& call_id,
    const std::string& stream_label,
    const std::string& track_label) {
  RTC_LOG(LS_INFO) << "OnLiveStreamingTrackAdded call_id " << call_id
                   << ", stream_label " << stream_label << ", track_label "
                   << track_label;
  if (live_signaling_)
    live_signaling_->OnLiveStreamingTrackAdded(call_id, stream_label,
                                               track_label);
}
