// Offers, answers and the descriptions: the caller's constraints or options
// become session options, the session does the work, and what a applied
// description carries is brought into the streams, senders, receivers and
// data channels.

#include <array>
#include <memory>
#include <string>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/mediaconstraints/mediaconstraintsinterface.h"
#include "webrtc/pc/answerconstraints.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/tracescope.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

// Turns requests for offers and answers into session options, passes those and the descriptions to
// the session, and carries what an applied description says into the connection's own state. Both
// CreateOffer overloads end in one path, while the two for CreateAnswer share only the closing
// steps of building options. SetLocalDescription and SetRemoteDescription go through
// ApplyDescription first and then read the description back from the session, which owns it by
// then. Outcomes decided here reach the observer as messages posted to the signaling thread, and
// the two handlers at the end unpack them.
const char kInvalidOfferOptions[] = "CreateOffer called with invalid options.";
const char kInvalidAnswerConstraints[] = "CreateAnswer called with invalid constraints.";
const char kInvalidAnswerOptions[] = "CreateAnswer called with invalid options.";
const char kNullDescription[] = "SessionDescription is NULL.";

// The options every offer and answer starts from.
cricket::MediaSessionOptions DefaultSessionOptions() {
  cricket::MediaSessionOptions options;
  // The receive flags are only a starting point: both answer builders clear them, and the offer
  // builder sets them from its options.
  options.receive_audio = true;
  options.receive_video = false;
  options.voice_activity_detection = false;
  options.rtcp_mux = true;
  options.bundle = true;
  return options;
}

// Undefined lies inside the accepted range; what it means is settled by the caller. An offer then
// looks at the existing tracks, an answer simply receives.
bool IsValidReceiveValue(int value) {
  return value >= PeerConnectionInterface::RTCOfferAnswerOptions::kUndefined &&
         value <= PeerConnectionInterface::RTCOfferAnswerOptions::kMaxOfferToReceiveMedia;
}

// The direction is that of the side which wrote the description, so true for a remote description
// means that the peer sends.
bool HasSend(cricket::MediaDirection direction) {
  return direction == cricket::MD_SENDONLY || direction == cricket::MD_SENDRECV;
}

// Every content of |desc| prefers the passive DTLS role in the standard
// connect mode; renomination and ICE restart are decided later.
void SetTransportOptionsOfContents(const SessionDescriptionInterface* desc,
                                   cricket::MediaSessionOptions* session_options) {
  // Without a description no transport entries are added, so the ICE restart loop of an offer
  // finds none from here.
  if (!desc || !desc->description())
    return;
  for (const cricket::SessionContent& content : desc->description()->contents()) {
    cricket::TransportOptions options;
    options.prefer_passive_role = KivGlobalConfig::IsStandardRtc();
    // Replaces an entry already stored under the name, so per-content settings such as ice_restart
    // have to be written after this has run.
    session_options->transport_options[content.name] = options;
  }
}

// Decides whether bundling is kept. Both option builders ask only after the send streams and the
// data channel kind are filled in, so that the answer covers the complete set.
bool HasAnyMedia(const cricket::MediaSessionOptions& options) {
  return options.has_audio() || options.has_video() || options.has_data();
}

// Tells RTP data channels from SCTP ones. Null gives false, so a lookup result can be passed
// directly, and after true the caller may use MediaOf without another null check.
bool IsRtpDataContent(const cricket::SessionContent* content) {
  if (!content || !content->description)
    return false;
  const auto* data = static_cast<const cricket::MediaContentDescription*>(
      content->description.get());
  // Only the first four characters count: RTP/SAVPF matches, DTLS/SCTP does not. A protocol
  // shorter than that compares unequal and raises no error.
  return data->protocol().compare(0, 4, "RTP/") == 0;
}

// The first content of the type with its media description; both null
// when there is none.
const cricket::MediaContentDescription* MediaOf(const cricket::SessionContent* content) {
  // The cast has no run-time check, so pass only contents that came from the first audio, video or
  // data lookups.
  return content ? static_cast<const cricket::MediaContentDescription*>(
                       content->description.get())
                 : nullptr;
}

// The first audio and the first video content, each with its media
// description; null for a kind the description lacks.
struct MediaSection {
  // Borrowed from the description, like media below; the pair is usable only as long as that
  // description lives.
  const cricket::SessionContent* content;
  const cricket::MediaContentDescription* media;
  // Set even when the two pointers are null, so test content before acting on the type.
  cricket::MediaType type;
};

// The result has two entries whatever the description holds, audio first. With video alone the
// audio entry has null pointers. Loops over it therefore handle audio before video, and further
// contents of the same kind are not looked at.
std::array<MediaSection, 2> FirstMediaSections(const cricket::SessionDescription* desc) {
  const cricket::SessionContent* audio = cricket::GetFirstAudioContent(desc);
  const cricket::SessionContent* video = cricket::GetFirstVideoContent(desc);
  return {{{audio, MediaOf(audio), cricket::MEDIA_TYPE_AUDIO},
           {video, MediaOf(video), cricket::MEDIA_TYPE_VIDEO}}};
}

// Payload for both outcomes of a set call; a success carries an empty error. It is allocated on
// posting and freed by OnSetDescriptionMessage.
class SetDescriptionMessage : public rtc::MessageData {
 public:
  SetDescriptionMessage(SetSessionDescriptionObserver* observer, const std::string& error)
      : observer(observer), error(error) {}
  // A counted reference, because the caller may let go of its observer before the message is
  // dispatched.
  rtc::scoped_refptr<SetSessionDescriptionObserver> observer;
  std::string error;
};

// Carries failures found before the session is asked. Once a request is handed to the session, the
// observer goes with it.
class CreateDescriptionMessage : public rtc::MessageData {
 public:
  CreateDescriptionMessage(CreateSessionDescriptionObserver* observer, const std::string& error)
      : observer(observer), error(error) {}
  rtc::scoped_refptr<CreateSessionDescriptionObserver> observer;
  std::string error;
};

}  // namespace

// This getter and the ones after it keep no copy but ask the session, so a newly applied
// description shows at once. The pointer is borrowed, not handed over.
const SessionDescriptionInterface* PeerConnection::local_description() const {
  return session_->local_description();
}
const SessionDescriptionInterface* PeerConnection::remote_description() const {
  return session_->remote_description();
}
const SessionDescriptionInterface* PeerConnection::current_local_description() const {
  return session_->current_local_description();
}
const SessionDescriptionInterface* PeerConnection::current_remote_description() const {
  return session_->current_remote_description();
}
const SessionDescriptionInterface* PeerConnection::pending_local_description() const {
  return session_->pending_local_description();
}
const SessionDescriptionInterface* PeerConnection::pending_remote_description() const {
  return session_->pending_remote_description();
}

// Translates the constraints and continues in the overload below, so that the range check and the
// failure report exist once. An absent constraint keeps the default of the options struct, which
// is not the same as false: false is written as 0 for the receive options.
void PeerConnection::CreateOffer(CreateSessionDescriptionObserver* observer,
                                 const MediaConstraintsInterface* constraints) {
  PC_TRACE_SCOPE("PeerConnection::CreateOffer");
  // Nobody could be told of the failure, so the log is the only trace. The other methods here that
  // take an observer do the same.
  if (!observer) {
    RTC_LOG(LS_ERROR) << "CreateOffer - observer is NULL.";
    return;
  }
  RTCOfferAnswerOptions options;
  // Shared by all lookups below. It is read only after a lookup has returned true, so a value left
  // by an earlier one is not mistaken for a setting.
  bool value = false;
  // Unknown mandatory constraints do not stop an offer.
  if (FindConstraint(constraints, MediaConstraintsInterface::kOfferToReceiveAudio, &value,
                     nullptr)) {
    options.offer_to_receive_audio = value ? RTCOfferAnswerOptions::kOfferToReceiveMediaTrue : 0;
  }
  if (FindConstraint(constraints, MediaConstraintsInterface::kOfferToReceiveVideo, &value,
                     nullptr)) {
    options.offer_to_receive_video = value ? RTCOfferAnswerOptions::kOfferToReceiveMediaTrue : 0;
  }
  if (FindConstraint(constraints, MediaConstraintsInterface::kVoiceActivityDetection, &value,
                     nullptr)) {
    options.voice_activity_detection = value;
  }
  if (FindConstraint(constraints, MediaConstraintsInterface::kIceRestart, &value, nullptr))
    options.ice_restart = value;
  if (FindConstraint(constraints, MediaConstraintsInterface::kUseRtpMux, &value, nullptr))
    options.use_rtp_mux = value;
  CreateOffer(observer, options);
}

void PeerConnection::CreateOffer(CreateSessionDescriptionObserver* observer,
                                 const RTCOfferAnswerOptions& options) {
  PC_TRACE_SCOPE("PeerConnection::CreateOffer");
  if (!observer) {
    RTC_LOG(LS_ERROR) << "CreateOffer - observer is NULL.";
    return;
  }
  cricket::MediaSessionOptions session_options = DefaultSessionOptions();
  if (!GetOptionsForOffer(options, &session_options)) {
    RTC_LOG(LS_ERROR) << kInvalidOfferOptions;
    // Posted, so that the observer does not run inside the caller's CreateOffer.
    PostCreateSessionDescriptionFailure(observer, kInvalidOfferOptions);
    return;
  }
  // The observer is now the session's to answer, and nothing more is posted from here. The session
  // gets the caller's options as well as those derived from them.
  session_->CreateOffer(observer, options, session_options);
}

// Parses the constraints straight into session options instead of going through
// RTCOfferAnswerOptions, and unlike an offer the request can be refused because of them.
void PeerConnection::CreateAnswer(CreateSessionDescriptionObserver* observer,
                                  const MediaConstraintsInterface* constraints) {
  PC_TRACE_SCOPE("PeerConnection::CreateAnswer");
  if (!observer) {
    RTC_LOG(LS_ERROR) << "CreateAnswer - observer is NULL.";
    return;
  }
  cricket::MediaSessionOptions session_options = DefaultSessionOptions();
  if (!GetOptionsForAnswer(constraints, &session_options)) {
    RTC_LOG(LS_ERROR) << kInvalidAnswerConstraints;
    PostCreateSessionDescriptionFailure(observer, kInvalidAnswerConstraints);
    return;
  }
  session_->CreateAnswer(observer, session_options);
}

// Fails only for a receive value out of range; the session is not asked in that case.
void PeerConnection::CreateAnswer(CreateSessionDescriptionObserver* observer,
                                  const RTCOfferAnswerOptions& options) {
  PC_TRACE_SCOPE("PeerConnection::CreateAnswer");
  if (!observer) {
    RTC_LOG(LS_ERROR) << "CreateAnswer - observer is NULL.";
    return;
  }
  cricket::MediaSessionOptions session_options = DefaultSessionOptions();
  if (!GetOptionsForAnswer(options, &session_options)) {
    RTC_LOG(LS_ERROR) << kInvalidAnswerOptions;
    PostCreateSessionDescriptionFailure(observer, kInvalidAnswerOptions);
    return;
  }
  session_->CreateAnswer(observer, session_options);
}

// Common first half of both set methods. True means the session took the description and type is
// filled in. False means the caller must stop: the failure has been posted or, without an
// observer, logged. Success is not posted here, since the callers first have to update tracks and
// channels. The description is owned from the start and so is freed on the early returns too.
bool PeerConnection::ApplyDescription(SetSessionDescriptionObserver* observer,
                                      std::unique_ptr<SessionDescriptionInterface> desc,
                                      cricket::ContentSource source, std::string* type) {
  const bool local = source == cricket::CS_LOCAL;
  if (!observer) {
    RTC_LOG(LS_ERROR) << (local ? "SetLocalDescription" : "SetRemoteDescription")
                      << " - observer is NULL.";
    return false;
  }
  // A closed connection hands the description on as well: the session
  // refuses it in its closed state and the caller hears why, rather than
  // waiting for an answer that never comes.
  if (!desc) {
    PostSetSessionDescriptionFailure(observer, kNullDescription);
    return false;
  }
  *type = desc->type();
  std::string error;
  // The move leaves desc empty, which is why the type was read first; the callers still need it to
  // recognise an answer.
  bool applied = local ? session_->SetLocalDescription(std::move(desc), &error)
                       : session_->SetRemoteDescription(std::move(desc), &error);
  if (!applied) {
    PostSetSessionDescriptionFailure(observer, error);
    return false;
  }
  // Applying a description can settle the DTLS role, on which the choice of SCTP ids depends, so
  // channels still waiting with id -1 are served now.
  AllocateSctpSidsWhenRoleKnown();
  return true;
}

void PeerConnection::SetLocalDescription(SetSessionDescriptionObserver* observer,
                                         SessionDescriptionInterface* desc) {
  PC_TRACE_SCOPE("PeerConnection::SetLocalDescription");
  std::string type;
  if (!ApplyDescription(observer, std::unique_ptr<SessionDescriptionInterface>(desc),
                        cricket::CS_LOCAL, &type)) {
    return;
  }
  // Read back from the session, because ownership of desc has passed on.
  const cricket::SessionDescription* applied = session_->local_description()->description();
  for (const MediaSection& section : FirstMediaSections(applied)) {
    if (!section.content)
      continue;
    // A rejected section carries nothing either way, so RemoveTracks clears the local and the
    // remote tracks of the kind.
    if (section.content->rejected)
      RemoveTracks(section.type);
    else
      UpdateLocalTracks(section.media->streams(), section.type);
  }
  const cricket::SessionContent* data = cricket::GetFirstDataContent(applied);
  // SCTP channels do not appear as streams of the content, so only RTP data channels have SSRCs to
  // bring up to date.
  if (IsRtpDataContent(data))
    UpdateLocalRtpDataChannels(MediaOf(data)->streams());

  // Posted after the senders and channels are updated, so an observer that inspects them in
  // OnSuccess sees the new state.
  PostSetSessionDescriptionSuccess(observer, RTC_FROM_HERE_WITH_FUNCTION("SetLocalDescription"));
  // Gathering starts only now, so that the observer hears of the success
  // before any candidate.
  factory_->network_thread()->Invoke<void>(RTC_FROM_HERE_WITH_FUNCTION("SetLocalDescription"),
                                            [this] { port_allocator_->FreezeCandidatePool(); });
  // The Invoke above blocks, so the pool is already frozen when gathering begins.
  session_->MaybeStartGathering();
  // Only a final answer ends the exchange. After an offer or a provisional answer the pooled
  // candidates may still be needed.
  if (type == SessionDescriptionInterface::kAnswer)
    DiscardCandidatePool(RTC_FROM_HERE_WITH_FUNCTION("SetLocalDescription"));
}

// Calls the application back directly while it works: OnAddTrack and OnDataChannel as sections are
// handled, then OnAddStream for new streams, then OnRemoveStream for emptied ones. The result for
// the observer is posted after all of these.
void PeerConnection::SetRemoteDescription(SetSessionDescriptionObserver* observer,
                                          SessionDescriptionInterface* desc) {
  PC_TRACE_SCOPE("PeerConnection::SetRemoteDescription");
  std::string type;
  if (!ApplyDescription(observer, std::unique_ptr<SessionDescriptionInterface>(desc),
                        cricket::CS_REMOTE, &type)) {
    return;
  }
  const cricket::SessionDescription* applied = session_->remote_description()->description();
  const std::array<MediaSection, 2> sections = FirstMediaSections(applied);
  // Once a description shows streams, the peer is taken to announce them.
  remote_peer_supports_msid_ |= applied->msid_supported();
  // Both sections are examined before either is applied, so streams in the video section alone
  // already prevent a default audio track. A later description without streams does not clear the
  // flag.
  for (const MediaSection& section : sections)
    remote_peer_supports_msid_ |= section.media && !section.media->streams().empty();

  // Gathers the streams this description creates, so that OnAddStream waits until their tracks are
  // in. Audio and video under one new label give a single call with both tracks present.
  rtc::scoped_refptr<StreamCollection> new_streams(StreamCollection::Create());
  const cricket::StreamParamsVec no_streams;
  for (const MediaSection& section : sections) {
    if (!section.content)
      continue;
    if (section.content->rejected) {
      RemoveTracks(section.type);
      continue;
    }
    bool sends = HasSend(section.media->direction());
    // A section that does not send is treated as having no streams, which removes its tracks. A
    // sending section without streams, from a peer not known to announce them, passes an empty
    // list and true and so gets the default track.
    UpdateRemoteStreamsList(sends ? section.media->streams() : no_streams,
                            sends && !remote_peer_supports_msid_, section.type,
                            new_streams.get());
  }
  const cricket::SessionContent* data = cricket::GetFirstDataContent(applied);
  if (IsRtpDataContent(data)) {
    const cricket::MediaContentDescription* data_desc = MediaOf(data);
    UpdateRemoteRtpDataChannels(HasSend(data_desc->direction()) ? data_desc->streams()
                                                                 : no_streams);
  }

  for (size_t i = 0; i < new_streams->count(); ++i) {
    MediaStreamInterface* stream = new_streams->at(i);
    // Done before the callback, so that statistics requested from within OnAddStream already know
    // the stream.
    AddStreamToStats(stream);
    observer_->OnAddStream(stream);
  }
  // Runs after both sections, since a stream may lose one track and gain another in the same
  // description; only those empty at the end count as removed.
  UpdateEndedRemoteMediaStreams();

  PostSetSessionDescriptionSuccess(observer, RTC_FROM_HERE_WITH_FUNCTION("SetRemoteDescription"));
  if (type == SessionDescriptionInterface::kAnswer)
    DiscardCandidatePool(RTC_FROM_HERE_WITH_FUNCTION("SetRemoteDescription"));
}

bool PeerConnection::AddIceCandidate(const IceCandidateInterface* candidate) {
  PC_TRACE_SCOPE("PeerConnection::AddIceCandidate");
  if (IsClosed())
    return false;
  return session_->ProcessIceMessage(candidate);
}

bool PeerConnection::RemoveIceCandidates(const std::vector<cricket::Candidate>& candidates) {
  PC_TRACE_SCOPE("PeerConnection::RemoveIceCandidates");
  return session_->RemoveRemoteIceCandidates(candidates);
}

// The order counts: transport entries, then ICE restart on them, then the send streams, and only
// then the undefined receive values, which depend on those streams. On false the options are left
// half filled and the caller must drop them.
bool PeerConnection::GetOptionsForOffer(const RTCOfferAnswerOptions& options,
                                        cricket::MediaSessionOptions* session_options) {
  SetTransportOptionsOfContents(session_->local_description(), session_options);
  session_options->ice_renomination = configuration_.enable_ice_renomination;
  if (!IsValidReceiveValue(options.offer_to_receive_audio) ||
      !IsValidReceiveValue(options.offer_to_receive_video)) {
    return false;
  }
  session_options->receive_audio =
      options.offer_to_receive_audio != 0;  // 1 or undefined, decided below
  session_options->receive_video = options.offer_to_receive_video > 0;
  session_options->voice_activity_detection = options.voice_activity_detection;
  session_options->bundle = options.use_rtp_mux;
  // Only contents of the existing local description have entries, so a first offer has nothing to
  // restart.
  for (auto& entry : session_options->transport_options)
    entry.second.ice_restart = options.ice_restart;

  AddSendStreams(session_options);
  // Undefined means to receive whatever kind is sent or already received. With one audio sender
  // and no tracks otherwise, audio becomes true and video false; a remote video track from an
  // earlier round keeps video true without a video sender.
  if (options.offer_to_receive_audio == RTCOfferAnswerOptions::kUndefined) {
    session_options->receive_audio =
        session_options->HasSendMediaStream(cricket::MEDIA_TYPE_AUDIO) ||
        !remote_audio_tracks_.empty();
  }
  if (options.offer_to_receive_video == RTCOfferAnswerOptions::kUndefined) {
    session_options->receive_video =
        session_options->HasSendMediaStream(cricket::MEDIA_TYPE_VIDEO) ||
        !remote_video_tracks_.empty();
  }
  // Offered only when a channel exists. RTP channels have already entered as send streams in
  // AddSendStreams.
  if (HasDataChannels() && DataChannelKind() != cricket::DCT_RTP)
    session_options->data_channel_kind = DataChannelKind();
  session_options->bundle = session_options->bundle && HasAnyMedia(*session_options);
  session_options->rtcp_cname = rtcp_cname_;
  session_options->crypto_options = factory_->options().crypto_options;
  return true;
}

bool PeerConnection::GetOptionsForAnswer(const MediaConstraintsInterface* constraints,
                                         cricket::MediaSessionOptions* session_options) {
  // Clears the audio default set by DefaultSessionOptions before the constraints are parsed.
  session_options->receive_audio = false;
  session_options->receive_video = false;
  session_options->ice_renomination = configuration_.enable_ice_renomination;
  if (!ParseAnswerConstraints(constraints, session_options))
    return false;
  session_options->rtcp_cname = rtcp_cname_;
  FinishOptionsForAnswer(session_options);
  return true;
}

bool PeerConnection::GetOptionsForAnswer(const RTCOfferAnswerOptions& options,
                                         cricket::MediaSessionOptions* session_options) {
  session_options->receive_audio = false;
  session_options->receive_video = false;
  session_options->ice_renomination = configuration_.enable_ice_renomination;
  if (!IsValidReceiveValue(options.offer_to_receive_audio) ||
      !IsValidReceiveValue(options.offer_to_receive_video)) {
    return false;
  }
  // An answer receives unless told not to; ICE restart has no say here.
  session_options->receive_audio = options.offer_to_receive_audio != 0;
  // Undefined counts as yes without a look at the tracks: audio 0 with video undefined gives an
  // answer that receives video only.
  session_options->receive_video = options.offer_to_receive_video != 0;
  session_options->voice_activity_detection = options.voice_activity_detection;
  session_options->bundle = options.use_rtp_mux;
  session_options->rtcp_cname = rtcp_cname_;
  FinishOptionsForAnswer(session_options);
  return true;
}

// Last part of both answer builders, to be run once the receive flags are final, because
// HasAnyMedia depends on them. Transport entries follow the remote description, whose contents the
// answer responds to; an offer uses the local one.
void PeerConnection::FinishOptionsForAnswer(cricket::MediaSessionOptions* session_options) {
  SetTransportOptionsOfContents(session_->remote_description(), session_options);
  AddSendStreams(session_options);
  // Unlike for an offer, no channel has to exist here, as the peer may be the one asking for data.
  if (DataChannelKind() != cricket::DCT_RTP)
    session_options->data_channel_kind = DataChannelKind();
  session_options->bundle = session_options->bundle && HasAnyMedia(*session_options);
  session_options->crypto_options = factory_->options().crypto_options;
}

// Lists what this side wants to send. Each sender is included, even one from CreateSender that has
// no track yet.
void PeerConnection::AddSendStreams(cricket::MediaSessionOptions* session_options) const {
  for (const auto& sender : senders_) {
    session_options->AddSendStream(sender->media_type(), sender->id(),
                                   sender->internal()->stream_id());
  }
  for (const auto& entry : rtp_data_channels_) {
    const DataChannel* channel = entry.second.get();
    // Closing and closed channels are left out of the next description, whereupon
    // UpdateLocalRtpDataChannels sets their send SSRC to 0.
    if (channel->state() == DataChannelInterface::kConnecting ||
        channel->state() == DataChannelInterface::kOpen) {
      // The label serves as id and as stream label, and by the latter UpdateLocalRtpDataChannels
      // finds the channel again.
      session_options->AddSendStream(cricket::MEDIA_TYPE_DATA, channel->label(),
                                     channel->label());
    }
  }
}

// Runs the work on the network thread and blocks until it is done, so the pool is gone when this
// returns.
void PeerConnection::DiscardCandidatePool(const rtc::Location& location) {
  factory_->network_thread()->Invoke<void>(location,
                                            [this] { port_allocator_->DiscardCandidatePool(); });
}

void PeerConnection::PostSetSessionDescriptionSuccess(SetSessionDescriptionObserver* observer,
                                                      const rtc::Location& location) {
  factory_->signaling_thread()->Post(location, this, kMsgSetSessionDescriptionSuccess,
                                     new SetDescriptionMessage(observer, std::string()));
}

void PeerConnection::PostSetSessionDescriptionFailure(SetSessionDescriptionObserver* observer,
                                                      const std::string& error) {
  factory_->signaling_thread()->Post(
      RTC_FROM_HERE_WITH_FUNCTION("PostSetSessionDescriptionFailure"), this,
      kMsgSetSessionDescriptionFailed, new SetDescriptionMessage(observer, error));
}

void PeerConnection::PostCreateSessionDescriptionFailure(
    CreateSessionDescriptionObserver* observer, const std::string& error) {
  factory_->signaling_thread()->Post(
      RTC_FROM_HERE_WITH_FUNCTION("PostCreateSessionDescriptionFailure"), this,
      kMsgCreateSessionDescriptionFailed, new CreateDescriptionMessage(observer, error));
}

// Serves both outcomes of a set call. Every id other than the success one is taken as a failure,
// so route only those two messages here.
void PeerConnection::OnSetDescriptionMessage(rtc::Message* message) {
  // Takes over the payload, which frees it on return and keeps the observer alive during the
  // callback.
  std::unique_ptr<SetDescriptionMessage> record(
      static_cast<SetDescriptionMessage*>(message->data));
  if (message->message_id == kMsgSetSessionDescriptionSuccess)
    record->observer->OnSuccess();
  else
    record->observer->OnFailure(record->error);
}

void PeerConnection::OnCreateDescriptionFailureMessage(rtc::Message* message) {
  std::unique_ptr<CreateDescriptionMessage> record(
      static_cast<CreateDescriptionMessage*>(message->data));
  record->observer->OnFailure(record->error);
}

}  // namespace webrtc
