/*
 * Drives the offer/answer exchange of a session: it checks a description, stores it, creates or
 * removes channels to match, and pushes its transport and media parts down. SetLocalDescription
 * and SetRemoteDescription share one path: ValidateSessionDescription, then ApplyDescription,
 * which stores through DescriptionSlots and ends in UpdateSessionState. state_ decides which
 * description may come next, and while error_ is set validation refuses new ones. Initialize has
 * to run before CreateOffer or CreateAnswer, since it builds the factory they call. Descriptions
 * are set on the signaling thread, while Close clears call_ on the worker thread.
 */
#include "webrtc/pc/webrtcsession.h"

#include <array>
#include <utility>
#include <vector>

#include "webrtc/pc/channelmanager.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/webrtcsessiondescriptionfactory.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// Reasons for a refusal, worded to follow the prefix that FailDescription builds, such as "Failed
// to set local offer sdp: ".
const char kInvalidSdp[] = "Invalid session description.";
const char kSdpWithoutDtlsFingerprint[] =
    "Called with SDP without DTLS fingerprint.";
const char kSdpWithoutSdesCrypto[] = "Called with SDP without SDES crypto.";
const char kSdpWithoutIceUfragPwd[] =
    "Called with SDP without ice-ufrag and ice-pwd.";
const char kBundleWithoutRtcpMux[] =
    "RTCP-MUX must be enabled when BUNDLE is enabled.";
const char kMlineMismatch[] =
    "Offer and answer descriptions m-lines are not matching. Rejecting "
    "answer.";
const char kCreateChannelFailed[] = "Failed to create channels.";
const char kInvalidCandidates[] = "Description contains invalid candidates.";
// Has no space after the colon: UpdateSessionState adds one before the transport error.
// kWrongState ends in its own space and is joined directly to the state name.
const char kPushDownTDFailed[] = "Failed to push down transport description:";
const char kEnableBundleFailed[] = "Failed to enable BUNDLE.";
const char kWrongState[] = "Called in wrong state: ";

// The session id: 63 random bits, so that it fits a signed 64-bit number.
std::string MakeSessionId() {
  // The mask clears just the top bit: a draw of all ones gives 9223372036854775807, the largest
  // signed 64-bit value.
  return std::to_string(rtc::CreateRandomId64() & 0x7FFFFFFFFFFFFFFFULL);
}

// The states in which a description of |action| from |source| may come.
bool IsStateAllowed(WebRtcSession::State state, cricket::ContentAction action,
                    cricket::ContentSource source) {
  const bool local = source == cricket::CS_LOCAL;
  // An offer may open a negotiation, follow a finished one, or replace the same side's own
  // unanswered offer. A remote offer in STATE_SENTOFFER matches none of these and is refused.
  if (action == cricket::CA_OFFER) {
    return state == WebRtcSession::STATE_INIT ||
           state == WebRtcSession::STATE_INPROGRESS ||
           state == (local ? WebRtcSession::STATE_SENTOFFER
                           : WebRtcSession::STATE_RECEIVEDOFFER);
  }
  // An answer, provisional or final, needs the other side's offer or an earlier provisional answer
  // from its own side. For a remote answer that means STATE_SENTOFFER or STATE_RECEIVEDPRANSWER.
  // STATE_CLOSED is in neither rule, so a closed session refuses all descriptions.
  return state == (local ? WebRtcSession::STATE_RECEIVEDOFFER
                         : WebRtcSession::STATE_SENTOFFER) ||
         state == (local ? WebRtcSession::STATE_SENTPRANSWER
                         : WebRtcSession::STATE_RECEIVEDPRANSWER);
}

// The contents whose transport the checks look at: every content but the
// rejected ones and the BUNDLE members after the first, which ride on the
// first member's transport.
bool SkipsTransportChecks(const cricket::SessionDescription* desc,
                          const cricket::SessionContent& content) {
  if (content.rejected)
    return true;
  const cricket::ContentGroup* bundle =
      desc->GetGroupByName(cricket::GROUP_TYPE_BUNDLE);
  // Content outside the group has its own transport and is checked. With audio, video and data,
  // none rejected, and a group of audio and video, only video is skipped: audio is the first
  // member and data is no member.
  if (!bundle || !bundle->HasContentName(content.name))
    return false;
  const std::string* first = bundle->FirstContentName();
  return first && *first != content.name;
}

const char* SourceText(cricket::ContentSource source) {
  return source == cricket::CS_LOCAL ? "local" : "remote";
}

}  // namespace

// The four description slots while a description is applied. What the new
// description displaces is kept here, not deleted, until this object goes:
// the ICE restart check and the candidate copy still read the old remote
// description.
class WebRtcSession::DescriptionSlots {
 public:
  using Slot = std::unique_ptr<SessionDescriptionInterface>;

  // Store depends on this order: 0 and 1 are local current and pending, 2 and 3 remote current and
  // pending. The pointers refer to members of the session, so this object must not outlive it;
  // both setters keep it on the stack.
  explicit DescriptionSlots(WebRtcSession* session)
      : slots_{&session->current_local_description_,
               &session->pending_local_description_,
               &session->current_remote_description_,
               &session->pending_remote_description_} {}

  // An answer becomes its side's current description and promotes the
  // other side's pending one; an offer or provisional answer is pending.
  void Store(cricket::ContentSource source, cricket::ContentAction action,
             Slot desc) {
    // Index of each side's current slot; its pending slot is one further. For a remote answer own
    // is 2 and other is 0: slot 3 is emptied, slot 2 takes the answer, and a pending local offer
    // moves from slot 1 to slot 0.
    const size_t own = source == cricket::CS_LOCAL ? 0 : 2;
    const size_t other = 2 - own;
    if (action != cricket::CA_ANSWER) {
      // The side's current description is left alone, so an offer that is never answered does not
      // displace the last agreed one.
      Replace(slots_[own + 1], std::move(desc));
      return;
    }
    // Clears a provisional answer from the same side, which would otherwise stay pending beside
    // the final one.
    Replace(slots_[own + 1], nullptr);
    Replace(slots_[own], std::move(desc));
    // Without this test an empty pending slot would overwrite the other side's current description
    // with null. The move leaves the pending slot null.
    if (*slots_[other + 1])
      Replace(slots_[other], std::move(*slots_[other + 1]));
  }

 private:
  // Moves the old value aside first, because the assignment would delete it while a setter still
  // holds a raw pointer to it. Passing nullptr empties the slot.
  void Replace(Slot* slot, Slot value) {
    if (*slot)
      retired_.push_back(std::move(*slot));
    *slot = std::move(value);
  }

  std::array<Slot*, 4> slots_;
  // Freed when the setter that owns this object returns, on its failure paths too.
  std::vector<Slot> retired_;
};

// Takes ownership of the transport controller and the SCTP factory. The call, channel manager and
// threads come as raw pointers, are not owned, and must stay alive as long as the session uses
// them.
WebRtcSession::WebRtcSession(
    Call* call, cricket::ChannelManager* channel_manager,
    const cricket::MediaConfig& media_config, RtcEventLog* /*event_log*/,
    rtc::Thread* network_thread, rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread, cricket::PortAllocator* /*port_allocator*/,
    std::unique_ptr<cricket::TransportController> transport_controller,
    std::unique_ptr<cricket::SctpTransportInternalFactory> sctp_factory)
    : network_thread_(network_thread),
      worker_thread_(worker_thread),
      signaling_thread_(signaling_thread),
      sid_(MakeSessionId()),
      transport_controller_(std::move(transport_controller)),
      sctp_factory_(std::move(sctp_factory)),
      media_config_(media_config),
      call_(call),
      channel_manager_(channel_manager) {
  // A starting role; SetLocalDescription sets it again when the first offer is a local one.
  transport_controller_->SetIceRole(cricket::ICEROLE_CONTROLLING);
  // The handlers are connected before Initialize configures the controller, so they are in place
  // for whatever it signals from then on.
  transport_controller_->SignalConnectionState.connect(
      this, &WebRtcSession::OnTransportControllerConnectionState);
  transport_controller_->SignalReceiving.connect(
      this, &WebRtcSession::OnTransportControllerReceiving);
  transport_controller_->SignalGatheringState.connect(
      this, &WebRtcSession::OnTransportControllerGatheringState);
  transport_controller_->SignalCandidatesGathered.connect(
      this, &WebRtcSession::OnTransportControllerCandidatesGathered);
  transport_controller_->SignalCandidatesRemoved.connect(
      this, &WebRtcSession::OnTransportControllerCandidatesRemoved);
  transport_controller_->SignalDtlsHandshakeError.connect(
      this, &WebRtcSession::OnTransportControllerDtlsHandshakeError);
  transport_controller_->SignalZephrinRtcError.connect(
      this, &WebRtcSession::OnTransportControllerRtcError);
}

// Each block tests its pointer, so a channel that was never created or is already gone is passed
// over. The transport controller is a member and is destroyed after this body ends, which keeps it
// alive for all the calls below.
WebRtcSession::~WebRtcSession() {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  // Channels go before the transport controller, whose transports they use.
  if (video_channel_)
    DestroyVideoChannel();
  if (voice_channel_)
    DestroyVoiceChannel();
  if (rtp_data_channel_)
    DestroyDataChannel();
  if (sctp_transport_)
    DestroySctpTransport();
  RTC_LOG(LS_INFO) << "Session: " << id() << " is destroyed.";
}

// Settles things in order of dependency: DTLS first, then the data channel type, which depends on
// DTLS, then the description factory, which needs the DTLS choice and the certificate. Returns
// true on every path.
bool WebRtcSession::Initialize(
    const PeerConnectionFactoryInterface::Options& options,
    std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
    const RTCConfiguration& rtc_configuration) {
  bundle_policy_ = rtc_configuration.bundle_policy;
  rtcp_mux_policy_ = rtc_configuration.rtcp_mux_policy;
  transport_controller_->SetSslMaxProtocolVersion(options.ssl_max_version);

  rtc::scoped_refptr<rtc::RTCCertificate> certificate;
  // Only the first configured certificate is used; further ones are ignored.
  if (!rtc_configuration.certificates.empty())
    certificate = rtc_configuration.certificates[0];
  SetIceConfig(ParseIceConfig(rtc_configuration));

  // Three levels decide on DTLS. disable_encryption turns it off whatever else is set. Otherwise
  // an explicit enable_dtls_srtp wins in both directions: false switches DTLS off even with a
  // certificate at hand. With neither, DTLS is on if there is a generator or a certificate.
  if (options.disable_encryption) {
    dtls_enabled_ = false;
  } else {
    dtls_enabled_ = cert_generator || certificate;
    if (rtc_configuration.enable_dtls_srtp)
      dtls_enabled_ = *rtc_configuration.enable_dtls_srtp;
  }

  // RTP data channels win when asked for, with or without DTLS. SCTP needs DTLS, so dtls_enabled_
  // must be final by now. If neither branch is taken, data_channel_type_ keeps its earlier value.
  if (rtc_configuration.enable_rtp_data_channel)
    data_channel_type_ = DCT_RTP;
  else if (!options.disable_sctp_data_channels && dtls_enabled_)
    data_channel_type_ = DCT_SCTP;

  video_options_.screencast_min_bitrate_kbps =
      rtc_configuration.screencast_min_bitrate;
  audio_options_.combined_audio_video_bwe =
      rtc_configuration.combined_audio_video_bwe;
  audio_options_.audio_jitter_buffer_max_packets =
      rtc_configuration.audio_jitter_buffer_max_packets;
  audio_options_.audio_jitter_buffer_fast_accelerate =
      rtc_configuration.audio_jitter_buffer_fast_accelerate;

  // The factory gets at most one certificate source: none without DTLS, else the ready
  // certificate, else the generator. If a ready certificate and a generator are both given, the
  // generator is dropped unused.
  if (!dtls_enabled_) {
    webrtc_session_desc_factory_ =
        std::make_unique<WebRtcSessionDescriptionFactory>(
            signaling_thread_, channel_manager_, this, id(),
            std::unique_ptr<rtc::RTCCertificateGenerator>());
  } else if (certificate) {
    webrtc_session_desc_factory_ =
        std::make_unique<WebRtcSessionDescriptionFactory>(
            signaling_thread_, channel_manager_, this, id(), certificate);
  } else {
    // Empty when DTLS was switched on by the configuration alone.
    webrtc_session_desc_factory_ =
        std::make_unique<WebRtcSessionDescriptionFactory>(
            signaling_thread_, channel_manager_, this, id(),
            std::move(cert_generator));
  }
  webrtc_session_desc_factory_->SignalCertificateReady.connect(
      this, &WebRtcSession::OnCertificateReady);
  // dtls_enabled_ is false in this case too, so SrtpRequired returns false and descriptions need
  // neither a fingerprint nor SDES keys.
  if (options.disable_encryption)
    webrtc_session_desc_factory_->SetSdesPolicy(cricket::SEC_DISABLED);
  webrtc_session_desc_factory_->set_enable_encrypted_rtp_header_extensions(
      options.crypto_options.encrypt_header_extensions);
  return true;
}

// The state changes first, so listeners hear of the close before channel removal starts, and new
// descriptions are refused from then on. Invoke blocks until the worker thread has run the lambda,
// so call_ is null when this returns. A second Close signals no state change.
void WebRtcSession::Close() {
  SetState(STATE_CLOSED);
  RemoveUnusedChannels(nullptr);
  // The call is read on the worker thread (its statistics, sent packets):
  // it is let go there, between two of those reads.
  worker_thread_->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("Close"), [this] { call_ = nullptr; });
}

std::string WebRtcSession::GetStateString(State state) {
  // With no default label a compiler can warn about an enumerator missing here. The return after
  // the switch covers values outside the enumeration.
  switch (state) {
    case STATE_INIT:
      return "STATE_INIT";
    case STATE_SENTOFFER:
      return "STATE_SENTOFFER";
    case STATE_RECEIVEDOFFER:
      return "STATE_RECEIVEDOFFER";
    case STATE_SENTPRANSWER:
      return "STATE_SENTPRANSWER";
    case STATE_RECEIVEDPRANSWER:
      return "STATE_RECEIVEDPRANSWER";
    case STATE_INPROGRESS:
      return "STATE_INPROGRESS";
    case STATE_CLOSED:
      return "STATE_CLOSED";
  }
  return "";
}

std::string WebRtcSession::GetErrorString(Error error) {
  switch (error) {
    case ERROR_NONE:
      return "ERROR_NONE";
    case ERROR_CONTENT:
      return "ERROR_CONTENT";
    case ERROR_TRANSPORT:
      return "ERROR_TRANSPORT";
  }
  return "";
}

// Whatever is not one of the two answer types counts as an offer, an unknown string included.
// CA_UPDATE is never returned.
cricket::ContentAction WebRtcSession::GetAction(const std::string& type) {
  if (type == SessionDescriptionInterface::kPrAnswer)
    return cricket::CA_PRANSWER;
  if (type == SessionDescriptionInterface::kAnswer)
    return cricket::CA_ANSWER;
  return cricket::CA_OFFER;
}

void WebRtcSession::CreateOffer(
    CreateSessionDescriptionObserver* observer,
    const PeerConnectionInterface::RTCOfferAnswerOptions& options,
    const cricket::MediaSessionOptions& session_options) {
  webrtc_session_desc_factory_->CreateOffer(observer, options,
                                            session_options);
}

void WebRtcSession::CreateAnswer(
    CreateSessionDescriptionObserver* observer,
    const cricket::MediaSessionOptions& session_options) {
  webrtc_session_desc_factory_->CreateAnswer(observer, session_options);
}

bool WebRtcSession::SetLocalDescription(
    std::unique_ptr<SessionDescriptionInterface> desc, std::string* err_desc) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  if (!ValidateSessionDescription(desc.get(), cricket::CS_LOCAL, err_desc))
    return false;
  // Read before desc is moved into ApplyDescription and becomes null; the error path at the end
  // still needs the type.
  const std::string type = desc->type();
  const cricket::ContentAction action = GetAction(type);
  // Has to be tested before ApplyDescription, which moves state_ on to STATE_SENTOFFER and so
  // hides that this side opened the session.
  if (action == cricket::CA_OFFER && state_ == STATE_INIT) {
    initial_offerer_ = true;
    transport_controller_->SetIceRole(cricket::ICEROLE_CONTROLLING);
  }

  DescriptionSlots slots(this);
  if (!ApplyDescription(&slots, std::move(desc), cricket::CS_LOCAL, err_desc))
    return false;
  // A remote description set before any local one had its candidates left aside by
  // SetRemoteDescription. They are taken up here, now that a local description exists.
  if (remote_description())
    UseCandidatesInSessionDescription(remote_description());
  // Restarts noted by SetRemoteDescription last until a local description has been applied. If
  // ApplyDescription fails, the early return above keeps them.
  pending_ice_restarts_.clear();
  if (error_ != ERROR_NONE)
    return FailDescription(cricket::CS_LOCAL, type, GetSessionErrorMsg(),
                           err_desc);
  return true;
}

bool WebRtcSession::SetRemoteDescription(
    std::unique_ptr<SessionDescriptionInterface> desc, std::string* err_desc) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  if (!ValidateSessionDescription(desc.get(), cricket::CS_REMOTE, err_desc))
    return false;
  const std::string type = desc->type();
  const cricket::ContentAction action = GetAction(type);
  // What the new description displaces stays alive in |slots| until the
  // end, for the ICE restart check and the candidate copy below.
  const SessionDescriptionInterface* old_remote = remote_description();
  // Taken before the move; the pointer stays valid because a session slot then owns the same
  // object.
  SessionDescriptionInterface* new_remote = desc.get();
  DescriptionSlots slots(this);
  if (!ApplyDescription(&slots, std::move(desc), cricket::CS_REMOTE,
                        err_desc))
    return false;
  // Without a local description the candidates wait for SetLocalDescription. A failure here
  // returns before the restart check, so no restart is recorded and no old candidates are copied.
  if (local_description() && !UseCandidatesInSessionDescription(new_remote)) {
    return FailDescription(cricket::CS_REMOTE, type, kInvalidCandidates,
                           err_desc);
  }

  // Unchanged credentials mean the same ICE session goes on, so candidates known so far are
  // carried into the new description. After a restart they belong to the old credentials and are
  // left behind. Only an offer records a restart; an answer with new credentials neither records
  // nor copies.
  if (old_remote) {
    for (const cricket::SessionContent& content :
         old_remote->description()->contents()) {
      if (CheckForRemoteIceRestart(old_remote, new_remote, content.name)) {
        if (action == cricket::CA_OFFER)
          pending_ice_restarts_.insert(content.name);
      } else {
        WebRtcSessionDescriptionFactory::CopyCandidatesFromSessionDescription(
            old_remote, content.name, new_remote);
      }
    }
  }

  if (error_ != ERROR_NONE)
    return FailDescription(cricket::CS_REMOTE, type, GetSessionErrorMsg(),
                           err_desc);
  // With a remote answer, provisional or final, both sides' ICE parameters are known and checking
  // can start. The test for New keeps a later answer from setting a connected session back to
  // checking.
  if (type != SessionDescriptionInterface::kOffer &&
      ice_connection_state_ == PeerConnectionInterface::kIceConnectionNew) {
    SetIceConnectionState(PeerConnectionInterface::kIceConnectionChecking);
  }
  return true;
}

// The part both setters share, run after validation. The caller owns slots because displaced
// descriptions must outlive this call.
bool WebRtcSession::ApplyDescription(
    DescriptionSlots* slots, std::unique_ptr<SessionDescriptionInterface> new_desc,
    cricket::ContentSource source, std::string* err_desc) {
  const std::string type = new_desc->type();
  const cricket::ContentAction action = GetAction(type);
  slots->Store(source, action, std::move(new_desc));
  // Read back from the session, as new_desc is null after the move. This relies on the accessor
  // returning the description just stored.
  const cricket::SessionDescription* desc =
      (source == cricket::CS_LOCAL ? local_description()
                                   : remote_description())
          ->description();
  // Only an offer brings in new contents, so answers create no channels. The channels must exist
  // before UpdateSessionState pushes media parameters down.
  if (action == cricket::CA_OFFER && !CreateChannels(desc))
    return FailDescription(source, type, kCreateChannelFailed, err_desc);
  // Runs for answers too, since an answer may reject a content for which the offer had a channel
  // created.
  RemoveUnusedChannels(desc);
  // A refusal from here on leaves the description stored and any state
  // reached; nothing is taken back.
  return UpdateSessionState(action, source, err_desc);
}

// Stops at the first failed check and stores nothing, so a refused description leaves the session
// as it was. The later checks rely on the null test having passed.
bool WebRtcSession::ValidateSessionDescription(
    const SessionDescriptionInterface* desc, cricket::ContentSource source,
    std::string* err_desc) {
  // The type is passed as an empty string because desc has not been tested for null yet.
  if (error_ != ERROR_NONE)
    return FailDescription(source, "", GetSessionErrorMsg(), err_desc);
  if (!desc || !desc->description())
    return FailDescription(source, "", kInvalidSdp, err_desc);

  const std::string type = desc->type();
  const cricket::ContentAction action = GetAction(type);
  if (!IsStateAllowed(state_, action, source))
    return FailDescription(source, type, kWrongState + GetStateString(state_),
                           err_desc);

  const cricket::SessionDescription* sdesc = desc->description();
  std::string reason;
  if (SrtpRequired() && !ValidateDtlsAndSdes(sdesc, &reason))
    return FailDescription(source, type, reason, err_desc);
  if (!ValidateIceCredentials(sdesc))
    return FailDescription(source, type, kSdpWithoutIceUfragPwd, err_desc);
  if (!ValidateBundleSettings(sdesc))
    return FailDescription(source, type, kBundleWithoutRtcpMux, err_desc);
  if (action == cricket::CA_ANSWER && !MlinesMatchOffer(desc, source))
    return FailDescription(source, SessionDescriptionInterface::kAnswer,
                           kMlineMismatch, err_desc);
  return true;
}

// With DTLS on every checked content needs a fingerprint, whatever its
// profile: a description without one (an SDES-only one too) would leave
// the media unprotected, so it is refused.
bool WebRtcSession::ValidateDtlsAndSdes(const cricket::SessionDescription* desc,
                                        std::string* reason) const {
  for (const cricket::SessionContent& content : desc->contents()) {
    if (SkipsTransportChecks(desc, content))
      continue;
    // The cast is not checked at run time: it relies on each content holding a
    // MediaContentDescription. Null passes through it and is caught below.
    const auto* media =
        static_cast<const cricket::MediaContentDescription*>(
            content.description.get());
    const cricket::TransportInfo* tinfo =
        desc->GetTransportInfoByName(content.name);
    if (!media || !tinfo) {
      RTC_LOG(LS_ERROR) << kInvalidSdp;
      *reason = kInvalidSdp;
      return false;
    }
    // One kind of keying is demanded, not both: with DTLS on the cryptos are not looked at, with
    // DTLS off at least one SDES crypto must be present.
    if (dtls_enabled_) {
      if (!tinfo->description.identity_fingerprint) {
        RTC_LOG(LS_WARNING)
            << "Session description must have DTLS fingerprint if DTLS "
               "enabled.";
        *reason = kSdpWithoutDtlsFingerprint;
        return false;
      }
    } else if (media->cryptos().empty()) {
      RTC_LOG(LS_WARNING)
          << "Session description must have SDES when DTLS disabled.";
      *reason = kSdpWithoutSdesCrypto;
      return false;
    }
  }
  return true;
}

// Runs whether or not encryption is required. Missing transport info is logged as invalid SDP, but
// the caller reports either failure as missing ice-ufrag and ice-pwd.
bool WebRtcSession::ValidateIceCredentials(
    const cricket::SessionDescription* desc) const {
  for (const cricket::SessionContent& content : desc->contents()) {
    if (SkipsTransportChecks(desc, content))
      continue;
    const cricket::TransportInfo* tinfo =
        desc->GetTransportInfoByName(content.name);
    if (!tinfo) {
      RTC_LOG(LS_ERROR) << kInvalidSdp;
      return false;
    }
    if (tinfo->description.ice_ufrag.empty() ||
        tinfo->description.ice_pwd.empty()) {
      RTC_LOG(LS_ERROR) << "Session description must have ice ufrag and pwd.";
      return false;
    }
  }
  return true;
}

// Compares by position, so order counts: an offer of audio, video and an answer of video, audio
// fail at index 0. Rejected contents are compared as well, so an answer has to keep their m-lines.
bool WebRtcSession::MlinesMatchOffer(const SessionDescriptionInterface* answer,
                                     cricket::ContentSource source) const {
  // The offer is the description of the side opposite to the answer. A missing one counts as a
  // mismatch.
  const SessionDescriptionInterface* offer =
      source == cricket::CS_REMOTE ? local_description() : remote_description();
  if (!offer || !offer->description())
    return false;
  const auto& offer_contents = offer->description()->contents();
  const auto& answer_contents = answer->description()->contents();
  if (offer_contents.size() != answer_contents.size())
    return false;
  for (size_t i = 0; i < offer_contents.size(); ++i) {
    if (offer_contents[i].name != answer_contents[i].name)
      return false;
    const auto* offer_media =
        static_cast<const cricket::MediaContentDescription*>(
            offer_contents[i].description.get());
    const auto* answer_media =
        static_cast<const cricket::MediaContentDescription*>(
            answer_contents[i].description.get());
    if (!offer_media || !answer_media ||
        offer_media->media_type() != answer_media->media_type())
      return false;
  }
  return true;
}

// Each case pushes transport parameters, then changes the state, then pushes media. A transport
// failure thus leaves state_ as it was, while a media failure is reported after the new state has
// been signalled.
bool WebRtcSession::UpdateSessionState(cricket::ContentAction action,
                                       cricket::ContentSource source,
                                       std::string* err_desc) {
  const bool local = source == cricket::CS_LOCAL;
  std::string td_err;
  switch (action) {
    case cricket::CA_OFFER:
      if (!PushdownTransportDescription(source, cricket::CA_OFFER, &td_err))
        return FailDescription(source, SessionDescriptionInterface::kOffer,
                               std::string(kPushDownTDFailed) + " " + td_err,
                               err_desc);
      SetState(local ? STATE_SENTOFFER : STATE_RECEIVEDOFFER);
      return CheckMediaPushdown(action, source,
                                SessionDescriptionInterface::kOffer, err_desc);
    case cricket::CA_PRANSWER:
      if (!PushdownTransportDescription(source, cricket::CA_PRANSWER, &td_err))
        return FailDescription(source, SessionDescriptionInterface::kPrAnswer,
                               std::string(kPushDownTDFailed) + " " + td_err,
                               err_desc);
      // Enabled before SetState, so that state listeners run after the channels have been switched
      // on.
      EnableChannels();
      SetState(local ? STATE_SENTPRANSWER : STATE_RECEIVEDPRANSWER);
      return CheckMediaPushdown(
          action, source, SessionDescriptionInterface::kPrAnswer, err_desc);
    case cricket::CA_ANSWER: {
      // Neither description is null here: the answer has just been stored, and MlinesMatchOffer
      // refuses an answer that has no offer.
      const cricket::ContentGroup* local_bundle =
          local_description()->description()->GetGroupByName(
              cricket::GROUP_TYPE_BUNDLE);
      const cricket::ContentGroup* remote_bundle =
          remote_description()->description()->GetGroupByName(
              cricket::GROUP_TYPE_BUNDLE);
      // BUNDLE needs the group on both sides. The answering side's group is the one applied, as an
      // answer may keep fewer contents in it than the offer listed.
      if (local_bundle && remote_bundle &&
          !EnableBundle(local ? *local_bundle : *remote_bundle)) {
        RTC_LOG(LS_WARNING) << kEnableBundleFailed;
        return FailDescription(source, SessionDescriptionInterface::kAnswer,
                               kEnableBundleFailed, err_desc);
      }
      if (!PushdownTransportDescription(source, cricket::CA_ANSWER, &td_err))
        return FailDescription(source, SessionDescriptionInterface::kAnswer,
                               std::string(kPushDownTDFailed) + " " + td_err,
                               err_desc);
      EnableChannels();
      SetState(STATE_INPROGRESS);
      return CheckMediaPushdown(action, source,
                                SessionDescriptionInterface::kAnswer, err_desc);
    }
    // Not reached with an action from GetAction; it would succeed without doing anything.
    case cricket::CA_UPDATE:
      break;
  }
  return true;
}

// Turns a failed media push into a session error, which then blocks later descriptions in
// ValidateSessionDescription. Testing error_ instead of the push result also fails the call for an
// error set by an earlier step.
bool WebRtcSession::CheckMediaPushdown(cricket::ContentAction action,
                                       cricket::ContentSource source,
                                       const std::string& type,
                                       std::string* err_desc) {
  std::string media_err;
  if (!PushdownMediaDescription(action, source, &media_err))
    SetError(ERROR_CONTENT, media_err);
  if (error_ != ERROR_NONE)
    return FailDescription(source, type, GetSessionErrorMsg(), err_desc);
  return true;
}

// Returns false in all cases, so callers can return its result directly. A remote answer in
// STATE_INIT gives "Failed to set remote answer sdp: Called in wrong state: STATE_INIT". An empty
// type is left out of the text, and err_desc may be null.
bool WebRtcSession::FailDescription(cricket::ContentSource source,
                                    const std::string& type,
                                    const std::string& reason,
                                    std::string* err_desc) {
  std::string text = std::string("Failed to set ") + SourceText(source);
  if (!type.empty())
    text += " " + type;
  text += " sdp: " + reason;
  if (err_desc)
    *err_desc = text;
  RTC_LOG(LS_ERROR) << text;
  return false;
}

std::string WebRtcSession::GetSessionErrorMsg() const {
  return "Session error code: " + GetErrorString(error_) + ". " +
         "Session error description: " + error_desc_ + ".";
}

// Setting the current state again signals nothing. state_ is assigned before the signal, and
// listeners run inside this call, so they already read the new state.
void WebRtcSession::SetState(State state) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  if (state == state_)
    return;
  RTC_LOG(LS_INFO) << "Session:" << id() << " Old state:"
                   << GetStateString(state_)
                   << " New state:" << GetStateString(state);
  state_ = state;
  SignalStateChanged(this, state_);
}

// A repeated error of the same kind keeps the first text; a different kind replaces both code and
// text.
void WebRtcSession::SetError(Error error, const std::string& error_desc) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  if (error == error_)
    return;
  error_ = error;
  error_desc_ = error_desc;
}

// A changed ufrag or password is how a peer asks for an ICE restart. False also covers content
// that is missing or rejected in the new description, or has no transport info;
// SetRemoteDescription then takes its candidate copy branch.
bool WebRtcSession::CheckForRemoteIceRestart(
    const SessionDescriptionInterface* old_desc,
    const SessionDescriptionInterface* new_desc,
    const std::string& content_name) const {
  if (!old_desc)
    return false;
  const cricket::SessionContent* new_content =
      new_desc->description()->GetContentByName(content_name);
  if (!new_content || new_content->rejected)
    return false;
  const cricket::TransportInfo* old_info =
      old_desc->description()->GetTransportInfoByName(content_name);
  const cricket::TransportInfo* new_info =
      new_desc->description()->GetTransportInfoByName(content_name);
  if (!old_info || !new_info)
    return false;
  if (!cricket::IceCredentialsChanged(
          old_info->description.ice_ufrag, old_info->description.ice_pwd,
          new_info->description.ice_ufrag, new_info->description.ice_pwd))
    return false;
  RTC_LOG(LS_INFO) << "Remote peer requests ICE restart for " << content_name
                   << ".";
  return true;
}

// Answers from the set filled by remote offers, whereas NeedsIceRestart asks the transport
// controller.
bool WebRtcSession::IceRestartPending(const std::string& content_name) const {
  return pending_ice_restarts_.count(content_name) != 0;
}

bool WebRtcSession::NeedsIceRestart(const std::string& content_name) const {
  return transport_controller_->NeedsIceRestart(content_name);
}

void WebRtcSession::SetNeedsIceRestartFlag() {
  transport_controller_->SetNeedsIceRestartFlag();
}

// When a description is missing, role is left unwritten. The content name is mapped to a transport
// name first, because bundled contents share a transport.
bool WebRtcSession::GetSslRole(const std::string& content_name,
                               rtc::SSLRole* role) {
  if (!local_description() || !remote_description()) {
    RTC_LOG(LS_INFO) << "Local and Remote descriptions must be applied to get "
                        "the SSL Role of the session.";
    return false;
  }
  return transport_controller_->GetSslRole(GetTransportName(content_name),
                                           role);
}

bool WebRtcSession::GetSctpSslRole(rtc::SSLRole* role) {
  if (!local_description() || !remote_description()) {
    RTC_LOG(LS_INFO) << "Local and Remote descriptions must be applied to get "
                        "the SSL Role of the SCTP transport.";
    return false;
  }
  // Also guards the dereference of sctp_transport_name_ below, which relies on the name being set
  // whenever the transport exists.
  if (!sctp_transport_) {
    RTC_LOG(LS_INFO) << "Non-rejected SCTP m= section is needed to get the "
                        "SSL Role of the SCTP transport.";
    return false;
  }
  return transport_controller_->GetSslRole(*sctp_transport_name_, role);
}

void WebRtcSession::SetIceConfig(const cricket::IceConfig& config) {
  transport_controller_->SetIceConfig(config);
}

// Reads config and builds a new value without touching the session; SetIceConfig is what applies
// it.
cricket::IceConfig WebRtcSession::ParseIceConfig(
    const RTCConfiguration& config) const {
  cricket::IceConfig ice_config;
  ice_config.receiving_timeout = config.ice_connection_receiving_timeout;
  ice_config.backup_connection_ping_interval =
      config.ice_backup_candidate_pair_ping_interval;
  // Any policy other than GATHER_CONTINUALLY becomes GATHER_ONCE.
  ice_config.continual_gathering_policy =
      config.continual_gathering_policy == RTCConfiguration::GATHER_CONTINUALLY
          ? cricket::GATHER_CONTINUALLY
          : cricket::GATHER_ONCE;
  ice_config.prioritize_most_likely_candidate_pairs =
      config.prioritize_most_likely_ice_candidate_pairs;
  // Fixed here and not taken from config, like the nomination mode below.
  ice_config.stable_writable_connection_ping_interval = -1;
  ice_config.presume_writable_when_fully_relayed =
      config.presume_writable_when_fully_relayed;
  ice_config.default_nomination_mode = cricket::NominationMode::SEMI_AGGRESSIVE;
  ice_config.ice_check_min_interval = config.ice_check_min_interval;
  return ice_config;
}

void WebRtcSession::MaybeStartGathering() {
  transport_controller_->MaybeStartGathering();
}

bool WebRtcSession::SrtpRequired() const {
  // Before Initialize there is no factory and no policy: SDES is required,
  // as the factory would set it without DTLS.
  return dtls_enabled_ || !webrtc_session_desc_factory_ ||
         webrtc_session_desc_factory_->SdesPolicy() == cricket::SEC_REQUIRED;
}

// Connected to the factory's signal in Initialize; this is how the certificate reaches the
// transport controller.
void WebRtcSession::OnCertificateReady(
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) {
  transport_controller_->SetLocalCertificate(certificate);
}

}  // namespace webrtc
