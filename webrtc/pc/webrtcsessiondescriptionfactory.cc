/*
 * Turns requests for offers and answers into session descriptions and hands each outcome to its
 * observer by way of the signalling thread's queue. CreateOffer and CreateAnswer refuse a bad
 * request at once and pass a good one to Enqueue, which runs it or holds it while the certificate
 * is awaited. SetCertificate runs the held requests in order, and OnCertificateRequestFailed fails
 * them. Each description that is built goes through PostNewDescription, and each outcome becomes a
 * message that owns its data until OnMessage delivers it. The destructor empties both the request
 * queue and the message queue before the members go away.
 */
#include "webrtc/pc/webrtcsessiondescriptionfactory.h"

#include <utility>

#include "webrtc/pc/jsepsessiondescription.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {
namespace {

// Both texts begin with a space because they are appended to the request's name, giving
// "CreateOffer failed because DTLS identity request failed".
const char kFailedDueToIdentityFailed[] = " failed because DTLS identity request failed";
const char kFailedDueToSessionShutdown[] = " failed because the session was shut down";

// The id fixes the concrete type of the message's data, which OnMessage casts without a check: the
// first two go with CreateSessionDescriptionMsg, the last with CertificateMsg.
enum {
  MSG_CREATE_SESSIONDESCRIPTION_SUCCESS = 0,
  MSG_CREATE_SESSIONDESCRIPTION_FAILED = 1,
  MSG_USE_CONSTRUCTOR_CERTIFICATE = 2,
};

// The result of one request on its way to the observer.
struct CreateSessionDescriptionMsg : public rtc::MessageData {
  explicit CreateSessionDescriptionMsg(CreateSessionDescriptionObserver* observer)
      : observer(observer) {}

  // This reference keeps the observer alive while the message waits, even after the request it
  // came from has been destroyed.
  rtc::scoped_refptr<CreateSessionDescriptionObserver> observer;
  // Filled for a failure only; a success fills the description instead.
  std::string error;
  std::unique_ptr<SessionDescriptionInterface> description;
};

// Holds a reference to the constructor's certificate until the posted message is handled or
// dropped.
struct CertificateMsg : public rtc::MessageData {
  explicit CertificateMsg(const rtc::scoped_refptr<rtc::RTCCertificate>& certificate)
      : certificate(certificate) {}

  rtc::scoped_refptr<rtc::RTCCertificate> certificate;
};

// Two send streams with one track id cannot be told apart in the SDP.
bool ValidStreams(const cricket::MediaSessionOptions& options) {
  for (size_t i = 0; i < options.send_streams.size(); ++i) {
    // Starting at i + 1 compares each pair once and no stream with itself. Track ids a, b, a fail
    // at i = 0, j = 2; an empty list or a single stream passes.
    for (size_t j = i + 1; j < options.send_streams.size(); ++j) {
      if (options.send_streams[i].track_id == options.send_streams[j].track_id)
        return false;
    }
  }
  return true;
}

// Gives held requests the same prefix that CreateOffer and CreateAnswer put before their own
// refusals.
const char* RequestName(CreateSessionDescriptionRequest::Type type) {
  return type == CreateSessionDescriptionRequest::kOffer ? "CreateOffer" : "CreateAnswer";
}

}  // namespace

void WebRtcCertificateGeneratorCallback::OnSuccess(
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) {
  SignalCertificateReady(certificate);
}

void WebRtcCertificateGeneratorCallback::OnFailure() {
  SignalRequestFailed();
}

WebRtcSessionDescriptionFactory::WebRtcSessionDescriptionFactory(
    rtc::Thread* signaling_thread,
    const cricket::ChannelManagerInterface* channel_manager,
    DescriptionFactorySession* session,
    const std::string& session_id,
    std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator)
    : WebRtcSessionDescriptionFactory(signaling_thread, channel_manager, session, session_id,
                                      std::move(cert_generator), nullptr) {}

WebRtcSessionDescriptionFactory::WebRtcSessionDescriptionFactory(
    rtc::Thread* signaling_thread,
    const cricket::ChannelManagerInterface* channel_manager,
    DescriptionFactorySession* session,
    const std::string& session_id,
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate)
    : WebRtcSessionDescriptionFactory(signaling_thread, channel_manager, session, session_id,
                                      nullptr, certificate) {
  // The shared constructor infers DTLS from a non-null argument, so a null certificate here would
  // have selected SDES.
  RTC_DCHECK(certificate);
}

// At most one of the generator and the certificate is set, since each public constructor passes
// null for the other. The media factory keeps a pointer to transport_desc_factory_, so that member
// must stay declared before it, to be built first and destroyed last.
WebRtcSessionDescriptionFactory::WebRtcSessionDescriptionFactory(
    rtc::Thread* signaling_thread,
    const cricket::ChannelManagerInterface* channel_manager,
    DescriptionFactorySession* session,
    const std::string& session_id,
    std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate)
    : signaling_thread_(signaling_thread),
      session_desc_factory_(channel_manager, &transport_desc_factory_),
      cert_generator_(std::move(cert_generator)),
      session_(session),
      session_id_(session_id) {
  session_desc_factory_.set_add_legacy_streams(false);
  // Tests the member, because the parameter of the same purpose has already been moved from. SDES
  // keys are turned off under DTLS and required without it, so one keying method is in force at a
  // time.
  const bool dtls_enabled = cert_generator_ || certificate;
  SetSdesPolicy(dtls_enabled ? cricket::SEC_DISABLED : cricket::SEC_REQUIRED);
  if (!dtls_enabled) {
    RTC_LOG(LS_VERBOSE) << "DTLS-SRTP disabled.";
    // The state stays CERTIFICATE_NOT_NEEDED, so Enqueue runs requests straight away.
    return;
  }

  // Set before the certificate is posted or requested, so that a create call made in the meantime
  // is held rather than run without a certificate.
  certificate_request_state_ = CERTIFICATE_WAITING;
  if (certificate) {
    // Applied from the queue, once the session has connected to
    // SignalCertificateReady.
    RTC_LOG(LS_VERBOSE) << "DTLS-SRTP enabled; has certificate parameter.";
    // The queue owns the CertificateMsg from here. Posting with this factory as the handler is
    // what lets the destructor find the message again.
    signaling_thread_->Post(RTC_FROM_HERE_WITH_FUNCTION("WebRtcSessionDescriptionFactory"), this,
                            MSG_USE_CONSTRUCTOR_CERTIFICATE, new CertificateMsg(certificate));
    return;
  }

  rtc::scoped_refptr<WebRtcCertificateGeneratorCallback> callback(
      new rtc::RefCountedObject<WebRtcCertificateGeneratorCallback>());
  // Both signals are connected before generation starts, so no report can be missed. sigslot cuts
  // the connections when this factory is destroyed, so a later report does not reach it.
  callback->SignalRequestFailed.connect(
      this, &WebRtcSessionDescriptionFactory::OnCertificateRequestFailed);
  callback->SignalCertificateReady.connect(this, &WebRtcSessionDescriptionFactory::SetCertificate);
  rtc::KeyParams key_params = rtc::KeyParams::ECDSA(rtc::EC_NIST_P256);
  RTC_LOG(LS_VERBOSE) << "DTLS-SRTP enabled; sending DTLS identity request (key "
                      << "type: " << static_cast<int>(key_params.type()) << ").";
  cert_generator_->GenerateCertificateAsync(key_params, std::nullopt, callback);
}

WebRtcSessionDescriptionFactory::~WebRtcSessionDescriptionFactory() {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  // The order matters: the flag makes requests from observer callbacks fail, FailPendingRequests
  // only posts its failures, and DeliverQueuedResults then picks those up along with earlier
  // results.
  shutting_down_ = true;
  FailPendingRequests(kFailedDueToSessionShutdown);
  DeliverQueuedResults();
}

void WebRtcSessionDescriptionFactory::DeliverQueuedResults() {
  // An observer called back here may ask for another description; that
  // request is refused with a posted failure, which the next round
  // delivers, so nothing reaches this factory after it is gone.
  for (;;) {
    rtc::MessageList list;
    // Given a list, Clear moves the messages into it instead of deleting their data, so this loop
    // must free or deliver each one. If an observer asks once more from its callback, the first
    // round delivers its result, the second the refusal, and the third finds nothing and ends.
    signaling_thread_->Clear(this, rtc::MQID_ANY, &list);
    if (list.empty())
      return;
    for (rtc::Message& msg : list) {
      // A certificate not yet applied is dropped: the held requests have already been failed, and
      // applying it would emit SignalCertificateReady in the middle of destruction.
      if (msg.message_id == MSG_USE_CONSTRUCTOR_CERTIFICATE) {
        delete msg.data;
        continue;
      }
      OnMessage(&msg);
    }
  }
}

// Reaches the media descriptions only; the transport factory has its own security setting, which
// SetCertificate changes.
void WebRtcSessionDescriptionFactory::SetSdesPolicy(cricket::SecurePolicy secure_policy) {
  session_desc_factory_.set_secure(secure_policy);
}

cricket::SecurePolicy WebRtcSessionDescriptionFactory::SdesPolicy() const {
  return session_desc_factory_.secure();
}

void WebRtcSessionDescriptionFactory::set_enable_encrypted_rtp_header_extensions(bool enable) {
  session_desc_factory_.set_enable_encrypted_rtp_header_extensions(enable);
}

const SessionDescriptionInterface* WebRtcSessionDescriptionFactory::local_description() const {
  // A pending description belongs to the negotiation in progress and so takes precedence over the
  // last settled one. The result is null before any has been set.
  const SessionDescriptionInterface* pending = session_->pending_local_description();
  return pending ? pending : session_->current_local_description();
}

const SessionDescriptionInterface* WebRtcSessionDescriptionFactory::remote_description() const {
  const SessionDescriptionInterface* pending = session_->pending_remote_description();
  return pending ? pending : session_->current_remote_description();
}

void WebRtcSessionDescriptionFactory::CreateOffer(
    CreateSessionDescriptionObserver* observer,
    const PeerConnectionInterface::RTCOfferAnswerOptions& /* options */,
    const cricket::MediaSessionOptions& session_options) {
  std::string error = "CreateOffer";
  // The first matching test decides the text the observer gets, so shutdown is reported ahead of a
  // failed certificate, and that ahead of bad streams.
  if (shutting_down_) {
    error += kFailedDueToSessionShutdown;
  } else if (certificate_request_state_ == CERTIFICATE_FAILED) {
    error += kFailedDueToIdentityFailed;
  } else if (!ValidStreams(session_options)) {
    error += " called with invalid media streams.";
  } else {
    Enqueue(CreateSessionDescriptionRequest(CreateSessionDescriptionRequest::kOffer, observer,
                                            session_options));
    return;
  }
  RTC_LOG(LS_ERROR) << error;
  PostCreateSessionDescriptionFailed(observer, error);
}

void WebRtcSessionDescriptionFactory::CreateAnswer(
    CreateSessionDescriptionObserver* observer,
    const cricket::MediaSessionOptions& session_options) {
  std::string error = "CreateAnswer";
  // During shutdown the session is not asked for its descriptions; the null is never reported as a
  // missing offer because the shutdown test comes first.
  const SessionDescriptionInterface* remote = shutting_down_ ? nullptr : remote_description();
  if (shutting_down_) {
    error += kFailedDueToSessionShutdown;
  } else if (certificate_request_state_ == CERTIFICATE_FAILED) {
    error += kFailedDueToIdentityFailed;
  } else if (!remote) {
    error += " can't be called before SetRemoteDescription.";
  } else if (remote->type() != SessionDescriptionInterface::kOffer) {
    error += " failed because remote_description is not an offer.";
  } else if (!ValidStreams(session_options)) {
    error += " called with invalid media streams.";
  } else {
    Enqueue(CreateSessionDescriptionRequest(CreateSessionDescriptionRequest::kAnswer, observer,
                                            session_options));
    return;
  }
  RTC_LOG(LS_ERROR) << error;
  PostCreateSessionDescriptionFailed(observer, error);
}

void WebRtcSessionDescriptionFactory::Enqueue(CreateSessionDescriptionRequest request) {
  // Callers have already refused CERTIFICATE_FAILED, so the other branches mean that no
  // certificate is needed or that it has arrived. The description is then built before the create
  // call returns, though its result is still posted.
  if (certificate_request_state_ == CERTIFICATE_WAITING) {
    create_session_description_requests_.push(std::move(request));
  } else if (request.type == CreateSessionDescriptionRequest::kOffer) {
    InternalCreateOffer(std::move(request));
  } else {
    InternalCreateAnswer(std::move(request));
  }
}

void WebRtcSessionDescriptionFactory::OnMessage(rtc::Message* msg) {
  switch (msg->message_id) {
    case MSG_CREATE_SESSIONDESCRIPTION_SUCCESS: {
      // Taking ownership before the callback frees the message, and its observer reference, when
      // the block ends.
      std::unique_ptr<CreateSessionDescriptionMsg> param(
          static_cast<CreateSessionDescriptionMsg*>(msg->data));
      // The observer receives a raw pointer and becomes the owner of the description.
      param->observer->OnSuccess(param->description.release());
      break;
    }
    case MSG_CREATE_SESSIONDESCRIPTION_FAILED: {
      std::unique_ptr<CreateSessionDescriptionMsg> param(
          static_cast<CreateSessionDescriptionMsg*>(msg->data));
      param->observer->OnFailure(param->error);
      break;
    }
    case MSG_USE_CONSTRUCTOR_CERTIFICATE: {
      std::unique_ptr<CertificateMsg> param(static_cast<CertificateMsg*>(msg->data));
      RTC_LOG(LS_INFO) << "Using certificate supplied to the constructor.";
      SetCertificate(param->certificate);
      break;
    }
    default:
      break;
  }
}

void WebRtcSessionDescriptionFactory::InternalCreateOffer(CreateSessionDescriptionRequest request) {
  const SessionDescriptionInterface* local = local_description();
  // A first offer has no local description and thus nothing to restart. Otherwise the flag is only
  // ever raised here: if just "video" needs a restart, "audio" keeps whatever the caller chose.
  if (local) {
    for (const cricket::TransportInfo& info : local->description()->transport_infos()) {
      if (session_->NeedsIceRestart(info.content_name))
        request.options.transport_options[info.content_name].ice_restart = true;
    }
  }

  std::unique_ptr<cricket::SessionDescription> desc = session_desc_factory_.CreateOffer(
      request.options, local ? local->description() : nullptr);
  PostNewDescription(request, SessionDescriptionInterface::kOffer, std::move(desc),
                     "Failed to initialize the offer.");
}

void WebRtcSessionDescriptionFactory::InternalCreateAnswer(
    CreateSessionDescriptionRequest request) {
  // Read again rather than passed on from CreateAnswer, because a held request may run after the
  // session's descriptions have changed.
  const SessionDescriptionInterface* remote = remote_description();
  if (remote) {
    for (const cricket::SessionContent& content : remote->description()->contents()) {
      cricket::TransportOptions& transport = request.options.transport_options[content.name];
      // Unlike in an offer, this overwrites the caller's value: an answer restarts ICE exactly
      // where the session reports a pending restart.
      transport.ice_restart = session_->IceRestartPending(content.name);
      rtc::SSLRole role;
      // The role is written only when the call returns true, so it must not be read otherwise. A
      // known server role maps to passive, which keeps the established DTLS roles in a later
      // answer; when none is known the caller's preference stands.
      if (session_->GetSslRole(content.name, &role))
        transport.prefer_passive_role = (role == rtc::SSL_SERVER);
    }
  }

  const SessionDescriptionInterface* local = local_description();
  std::unique_ptr<cricket::SessionDescription> desc = session_desc_factory_.CreateAnswer(
      remote ? remote->description() : nullptr, request.options,
      local ? local->description() : nullptr);
  PostNewDescription(request, SessionDescriptionInterface::kAnswer, std::move(desc),
                     "Failed to initialize the answer.");
}

void WebRtcSessionDescriptionFactory::PostNewDescription(
    CreateSessionDescriptionRequest& request,
    const std::string& type,
    std::unique_ptr<cricket::SessionDescription> desc,
    const std::string& failure_text) {
  std::unique_ptr<JsepSessionDescription> jsep_desc(new JsepSessionDescription(type));
  // A failed initialisation still uses its version up.
  const std::string version = std::to_string(session_version_++);
  // The first description is stamped "2"; should it fail here, the next gets "3".
  if (!jsep_desc->Initialize(std::move(desc), session_id_, version)) {
    PostCreateSessionDescriptionFailed(request.observer.get(), failure_text);
    return;
  }
  const SessionDescriptionInterface* local = local_description();
  if (local) {
    for (const cricket::SessionContent& content : local->description()->contents()) {
      // A restart brings new ICE credentials, to which the old candidates do not belong. The
      // lookup inserts a default entry for a content the options do not name, which is why the
      // request is not const.
      if (!request.options.transport_options[content.name].ice_restart)
        CopyCandidatesFromSessionDescription(local, content.name, jsep_desc.get());
    }
  }
  PostCreateSessionDescriptionSucceeded(request.observer.get(), std::move(jsep_desc));
}

void WebRtcSessionDescriptionFactory::CopyCandidatesFromSessionDescription(
    const SessionDescriptionInterface* source,
    const std::string& content_name,
    SessionDescriptionInterface* dest) {
  if (!source)
    return;
  const std::vector<cricket::SessionContent>& contents = source->description()->contents();
  // Finds the position of the media section by name: with contents "audio" and "video", "video"
  // gives 1. An unknown name ends at the size and copies nothing.
  size_t index = 0;
  while (index < contents.size() && contents[index].name != content_name)
    ++index;
  if (index == contents.size())
    return;
  const IceCandidateCollection* source_candidates = source->CandidatesOf(index);
  // Uses the source's position in the destination too, so it relies on both listing their media
  // sections in the same order.
  const IceCandidateCollection* dest_candidates = dest->CandidatesOf(index);
  if (!source_candidates || !dest_candidates)
    return;
  for (size_t i = 0; i < source_candidates->count(); ++i) {
    const IceCandidateInterface* candidate = source_candidates->at(i);
    if (!dest_candidates->HasCandidate(candidate))
      dest->AddCandidate(candidate);
  }
}

void WebRtcSessionDescriptionFactory::FailPendingRequests(const std::string& reason) {
  while (!create_session_description_requests_.empty()) {
    const CreateSessionDescriptionRequest& request = create_session_description_requests_.front();
    // Posted before the pop, which destroys the request and its observer reference; the message
    // has taken its own by then.
    PostCreateSessionDescriptionFailed(request.observer.get(),
                                       std::string(RequestName(request.type)) + reason);
    create_session_description_requests_.pop();
  }
}

void WebRtcSessionDescriptionFactory::PostCreateSessionDescriptionFailed(
    CreateSessionDescriptionObserver* observer,
    const std::string& error) {
  CreateSessionDescriptionMsg* msg = new CreateSessionDescriptionMsg(observer);
  msg->error = error;
  // The message goes to this factory rather than the observer, so that the destructor can collect
  // it if it is still queued.
  signaling_thread_->Post(RTC_FROM_HERE_WITH_FUNCTION("PostCreateSessionDescriptionFailed"), this,
                          MSG_CREATE_SESSIONDESCRIPTION_FAILED, msg);
  RTC_LOG(LS_ERROR) << "Create SDP failed: " << error;
}

void WebRtcSessionDescriptionFactory::PostCreateSessionDescriptionSucceeded(
    CreateSessionDescriptionObserver* observer,
    std::unique_ptr<SessionDescriptionInterface> desc) {
  CreateSessionDescriptionMsg* msg = new CreateSessionDescriptionMsg(observer);
  // The message now owns the description, so one that is discarded undelivered takes the
  // description with it.
  msg->description = std::move(desc);
  signaling_thread_->Post(RTC_FROM_HERE_WITH_FUNCTION("PostCreateSessionDescriptionSucceeded"),
                          this, MSG_CREATE_SESSIONDESCRIPTION_SUCCESS, msg);
}

void WebRtcSessionDescriptionFactory::OnCertificateRequestFailed() {
  RTC_LOG(LS_ERROR) << "Asynchronous certificate generation request failed.";
  // Later create calls see this state and are refused at once instead of joining a queue that
  // nothing would empty.
  certificate_request_state_ = CERTIFICATE_FAILED;
  FailPendingRequests(kFailedDueToIdentityFailed);
}

void WebRtcSessionDescriptionFactory::SetCertificate(
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) {
  RTC_LOG(LS_VERBOSE) << "Setting new certificate.";
  certificate_request_state_ = CERTIFICATE_SUCCEEDED;
  SignalCertificateReady(certificate);
  // Both settings must be in place before the held requests run, since the transport descriptions
  // take their DTLS fingerprint from this certificate.
  transport_desc_factory_.set_certificate(certificate);
  transport_desc_factory_.set_secure(cricket::SEC_ENABLED);
  while (!create_session_description_requests_.empty()) {
    // Moved out and popped before it runs, so the queue never holds a request already used.
    // Running them in arrival order also orders the versions: a held offer, answer and offer get
    // 2, 3 and 4.
    CreateSessionDescriptionRequest request = std::move(create_session_description_requests_.front());
    create_session_description_requests_.pop();
    if (request.type == CreateSessionDescriptionRequest::kOffer)
      InternalCreateOffer(std::move(request));
    else
      InternalCreateAnswer(std::move(request));
  }
}

}  // namespace webrtc
