/*
 * Creates SDP offers and answers from the local codecs, header extensions and session options.
 * Both paths go content by content through a shared template that fills the description, picks or
 * checks its protocol and adds the transport, and both end by aligning transports and crypto lines
 * across the bundle. The current description, if there is one, is passed along throughout so that
 * payload types, extensions and SDES keys already agreed on carry over. Codec lists are read once
 * in the constructor, and any content that cannot be built makes the whole result null.
 */
#include "webrtc/pc/mediasessiondescriptionfactory.h"

#include "webrtc/modules/rtp_rtcp/source/audio_red_format.h"
#include "webrtc/pc/idallocator.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/mediasessioncodecs.h"
#include "webrtc/pc/mediasessioncrypto.h"
#include "webrtc/pc/mediasessionextensions.h"
#include "webrtc/pc/mediasessionstreams.h"
#include "webrtc/pc/mediasessiontransport.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

// These texts are only compared with a protocol that was offered; new offers never choose them.
// They can still appear in an answer, which repeats the offer's protocol.
const char kMediaProtocolDtlsSavpfTcp[] = "TCP/TLS/RTP/SAVPF";
const char kMediaProtocolDtlsSavp[] = "UDP/TLS/RTP/SAVP";
const char kMediaProtocolDtlsSavpTcp[] = "TCP/TLS/RTP/SAVP";
const char kMediaProtocolSavp[] = "RTP/SAVP";
const char kMediaProtocolAvp[] = "RTP/AVP";
const char kMediaProtocolUdpDtlsSctp[] = "UDP/DTLS/SCTP";
const char kMediaProtocolTcpDtlsSctp[] = "TCP/DTLS/SCTP";

// An exact comparison, case included.
bool IsOneOf(const std::string& protocol,
             std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    if (protocol == text) return true;
  }
  return false;
}

bool IsDtlsRtp(const std::string& protocol) {
  return IsOneOf(protocol, {kMediaProtocolDtlsSavpf, kMediaProtocolDtlsSavpfTcp,
                            kMediaProtocolDtlsSavp, kMediaProtocolDtlsSavpTcp});
}

// Means without DTLS in the name, not without encryption: the SAVP forms are here too, which is
// what an offer with SDES lines uses.
bool IsPlainRtp(const std::string& protocol) {
  return IsOneOf(protocol, {kMediaProtocolSavpf, kMediaProtocolAvpf,
                            kMediaProtocolSavp, kMediaProtocolAvp});
}

bool IsDtlsSctp(const std::string& protocol) {
  return IsOneOf(protocol, {kMediaProtocolDtlsSctp, kMediaProtocolUdpDtlsSctp,
                            kMediaProtocolTcpDtlsSctp});
}

bool HasDtlsFingerprint(const TransportDescription* description) {
  return description && description->identity_fingerprint;
}

// DTLS runs already for the content of this name in the current
// description: new SDES keys would be of no use.
bool IsDtlsActive(const std::string& content_name,
                  const SessionDescription* current_description) {
  // A transport info alone is not enough: the content itself must be in the current description.
  if (!current_description ||
      !current_description->GetContentByName(content_name))
    return false;
  const TransportInfo* info =
      current_description->GetTransportInfoByName(content_name);
  return info && HasDtlsFingerprint(&info->description);
}

// Any type other than audio and video is looked up as data.
const MediaContentDescription* FirstDescriptionOfType(
    const SessionDescription* sdesc, MediaType media_type) {
  switch (media_type) {
    case MEDIA_TYPE_AUDIO: return GetFirstAudioContentDescription(sdesc);
    case MEDIA_TYPE_VIDEO: return GetFirstVideoContentDescription(sdesc);
    default: return GetFirstDataContentDescription(sdesc);
  }
}

// Takes the lines of the first content of this type, by value; the list is empty when there is no
// such content.
std::vector<CryptoParams> CurrentCryptos(const SessionDescription* current,
                                         MediaType media_type) {
  const MediaContentDescription* description =
      FirstDescriptionOfType(current, media_type);
  return description ? description->cryptos() : std::vector<CryptoParams>();
}

// The part of an offer content that audio, video and data share.
template <class D>
bool FillOfferContent(const MediaSessionOptions& options,
                      const std::vector<typename D::CodecType>& codecs,
                      const std::vector<webrtc::RtpExtension>& extensions,
                      SecurePolicy sdes_policy,
                      const std::vector<std::string>& crypto_suites,
                      const SessionDescription* current_description,
                      StreamParamsVec* current_streams, bool add_legacy_stream,
                      D* description) {
  // The codecs come with their payload types settled by CollectOfferCodecs, so they are added as
  // they are.
  for (const auto& codec : codecs) description->AddCodec(codec);
  description->set_rtcp_mux(options.rtcp_mux);
  if (description->media_type() == MEDIA_TYPE_VIDEO)
    description->set_rtcp_reduced_size(true);
  description->set_multistream(options.multistream);
  description->set_rtp_header_extensions(extensions);
  AddContentStreams(description->media_type(), options, current_streams,
                    description, add_legacy_stream);
  if (sdes_policy != SEC_DISABLED) {
    // Lines of the current description come first and new ones only if there were none, so a new
    // offer repeats the running keys and does not change them.
    description->set_cryptos(
        CurrentCryptos(current_description, description->media_type()));
    if (description->cryptos().empty() &&
        !AddNewSdesCryptos(crypto_suites, description))
      return false;
  }
  // Catches the case the step above lets through: an empty suite list adds no line yet counts as
  // success, which must still fail when SDES is required.
  return sdes_policy != SEC_REQUIRED || !description->cryptos().empty();
}

// The part of an answer content that audio, video and data share.
template <class D>
bool FillAnswerContent(const D* offer, const MediaSessionOptions& options,
                       const std::vector<typename D::CodecType>& local_codecs,
                       const std::vector<webrtc::RtpExtension>& local_extensions,
                       bool prefer_encrypted_extensions,
                       SecurePolicy sdes_policy,
                       const SessionDescription* current_description,
                       StreamParamsVec* current_streams, bool add_legacy_stream,
                       bool bundle_enabled, D* answer) {
  for (const auto& codec : NegotiateCodecs(local_codecs, offer->codecs()))
    answer->AddCodec(codec);
  // Set before the streams and the direction are worked out, since the direction test below reads
  // the protocol back.
  answer->set_protocol(offer->protocol());
  answer->set_rtp_header_extensions(NegotiateAnswerHeaderExtensions(
      local_extensions, offer->rtp_header_extensions(),
      prefer_encrypted_extensions));
  // Needs both sides: an offer without rtcp-mux cannot be answered with it.
  answer->set_rtcp_mux(options.rtcp_mux && offer->rtcp_mux());
  if (answer->media_type() == MEDIA_TYPE_VIDEO)
    answer->set_rtcp_reduced_size(offer->rtcp_reduced_size());
  if (sdes_policy != SEC_DISABLED) {
    CryptoParams crypto;
    // No acceptable line is no failure yet: the answer simply gets none, and only SEC_REQUIRED
    // turns that into one below.
    if (SelectAnswerCrypto(offer, bundle_enabled, options.crypto_options,
                           &crypto)) {
      // A renegotiation keeps the key it agreed on before.
      for (const CryptoParams& current :
           CurrentCryptos(current_description, answer->media_type())) {
        // Tag and suite must both match. If tag 0 meant the 32-bit suite before and means the
        // 80-bit one now, the old key belongs to another suite and the new line stays.
        if (current.tag == crypto.tag &&
            current.cipher_suite == crypto.cipher_suite) {
          crypto = current;
          break;
        }
      }
      answer->AddCrypto(crypto);
    }
  }
  // Fails the whole answer, not just this content, because CreateAnswer gives up on the first
  // false.
  if (sdes_policy == SEC_REQUIRED && answer->cryptos().empty()) return false;
  AddContentStreams(answer->media_type(), options, current_streams, answer,
                    add_legacy_stream);
  // Directions are bit sets, so a sendrecv offer passes both tests and an inactive one passes
  // neither.
  const bool offer_sends = offer->direction() & MD_SENDONLY;
  const bool offer_receives = offer->direction() & MD_RECVONLY;
  // Data has no receive option and stays at true: it receives whenever the offer sends.
  bool wants_receive = true;
  if (answer->media_type() == MEDIA_TYPE_AUDIO)
    wants_receive = options.receive_audio;
  else if (answer->media_type() == MEDIA_TYPE_VIDEO)
    wants_receive = options.receive_video;
  // We send only if the offer receives and there is something to send. A sendrecv RTP offer
  // answered without streams becomes recvonly; a content that is not RTP, such as SCTP data, has
  // no streams to count and sends regardless.
  const bool sends = offer_receives && (!answer->streams().empty() ||
                                        !IsRtpProtocol(answer->protocol()));
  const bool receives = offer_sends && wants_receive;
  answer->set_direction(
      static_cast<MediaDirection>((sends ? MD_SENDONLY : 0) |
                                  (receives ? MD_RECVONLY : 0)));
  return true;
}

MediaDirection OfferDirection(bool has_streams, bool receive) {
  if (has_streams) return receive ? MD_SENDRECV : MD_SENDONLY;
  return receive ? MD_RECVONLY : MD_INACTIVE;
}

// Leaves the data codec of the other data channel kind out.
void FilterDataCodecs(std::vector<DataCodec>* codecs, bool sctp) {
  // With SCTP the RTP data codec goes, and the other way round. The list is changed in place.
  RemoveCodecsByName(sctp ? kGoogleRtpDataCodecName : kGoogleSctpDataCodecName,
                     codecs);
}

}  // namespace

// Tells whether a content with this protocol can be accepted; secure says whether its transport
// has a DTLS fingerprint. For audio and video a DTLS protocol needs secure, while the RTP forms
// without DTLS pass either way.
bool IsMediaProtocolAcceptable(MediaType media_type,
                               const std::string& protocol, bool secure) {
  // An offer that names no protocol is not turned down for it.
  if (protocol.empty()) return true;
  if (media_type == MEDIA_TYPE_DATA) {
    if (secure)
      return IsDtlsSctp(protocol) || IsDtlsRtp(protocol) ||
             IsPlainRtp(protocol);
    // Without DTLS only bare SCTP or RTP data is left. Bare SCTP is in turn missing from the
    // secure list above, so it is refused once a fingerprint is present.
    return protocol == kMediaProtocolSctp || IsPlainRtp(protocol);
  }
  return (secure && IsDtlsRtp(protocol)) || IsPlainRtp(protocol);
}

// Takes a snapshot of what the channel manager supports: codecs it gains later are not seen by
// this factory.
MediaSessionDescriptionFactory::MediaSessionDescriptionFactory(
    const ChannelManagerInterface* channel_manager,
    const TransportDescriptionFactory* transport_factory)
    : transport_factory_(transport_factory) {
  channel_manager->GetSupportedAudioSendCodecs(&audio_send_codecs_);
  channel_manager->GetSupportedAudioReceiveCodecs(&audio_recv_codecs_);
  channel_manager->GetSupportedAudioRtpHeaderExtensions(
      &audio_rtp_extensions_);
  channel_manager->GetSupportedVideoCodecs(&video_codecs_);
  channel_manager->GetSupportedVideoRtpHeaderExtensions(
      &video_rtp_extensions_);
  channel_manager->GetSupportedDataCodecs(&data_codecs_);
  // Derived from the two lists above, so it must come after both are read.
  audio_sendrecv_codecs_ =
      NegotiateCodecs(audio_recv_codecs_, audio_send_codecs_);
}

// Sets a wish rather than the final policy: SdesPolicy ignores it while the transport is secure.
void MediaSessionDescriptionFactory::set_secure(SecurePolicy policy) {
  secure_ = policy;
  if (policy != SEC_DISABLED) {
    RTC_LOG(LS_WARNING) << "SDES is on: the SRTP keys travel in the session "
                           "description; contents over DTLS-SRTP carry none.";
  }
}

// A missing transport factory counts as not secure.
bool MediaSessionDescriptionFactory::TransportIsSecure() const {
  return transport_factory_ && transport_factory_->secure() != SEC_DISABLED;
}

SecurePolicy MediaSessionDescriptionFactory::SdesPolicy() const {
  // Keys in the SDP are readable by every signalling hop: never beside
  // DTLS-SRTP, which keeps them off the wire.
  return TransportIsSecure() ? SEC_DISABLED : secure_;
}

// Equal flags mean both or neither. Neither also gets the sendrecv list, so an inactive content
// still lists codecs.
const std::vector<AudioCodec>& MediaSessionDescriptionFactory::AudioCodecsFor(
    bool send, bool receive) const {
  if (send == receive) return audio_sendrecv_codecs_;
  return send ? audio_send_codecs_ : audio_recv_codecs_;
}

// Settles the payload types of all three lists through one allocator, because bundled contents
// share one number space. Numbers of the current description are claimed first, and the local
// codecs then fill in around them.
void MediaSessionDescriptionFactory::CollectOfferCodecs(
    const SessionDescription* current_description,
    const std::vector<AudioCodec>& audio_codecs, OfferCodecs* codecs) const {
  *codecs = OfferCodecs();
  IdAllocator allocator(kMinDynamicPayloadTypeId, kMaxDynamicPayloadTypeId);
  auto adopt = [&allocator](const auto* description, auto* list) {
    if (!description) return;
    // A copy, since Claim works on the codec through a pointer and the current description must
    // stay as it is. A codec whose claim fails is left out of the list.
    for (auto codec : description->codecs()) {
      if (allocator.Claim(&codec)) list->push_back(codec);
    }
  };
  adopt(GetFirstAudioContentDescription(current_description), &codecs->audio);
  adopt(GetFirstVideoContentDescription(current_description), &codecs->video);
  adopt(GetFirstDataContentDescription(current_description), &codecs->data);
  AppendNewCodecs(audio_codecs, &codecs->audio, &allocator);
  // Our audio RED travels on its own payload type whatever the audio list
  // holds (the provider adds it to the audio section after the offer is
  // made): a video or data codec renumbered onto it would share it in one
  // bundle.
  allocator.Reserve(webrtc::audio_red::kRedPayloadType);
  // Video and data come after audio and after the reserved number, so it is they that have to give
  // way in a clash.
  AppendNewCodecs(video_codecs_, &codecs->video, &allocator);
  AppendNewCodecs(data_codecs_, &codecs->data, &allocator);
}

// Audio and video share one set of bindings, so that ids stay consistent across both. Extensions
// of the current description go in before the local ones and keep their ids.
void MediaSessionDescriptionFactory::CollectOfferHeaderExtensions(
    const SessionDescription* current_description,
    OfferExtensions* extensions) const {
  *extensions = OfferExtensions();
  HeaderExtensionBindings bindings;
  if (const auto* audio = GetFirstAudioContentDescription(current_description)) {
    extensions->audio = audio->rtp_header_extensions();
    AdoptCurrentHeaderExtensions(&extensions->audio, &bindings);
  }
  if (const auto* video = GetFirstVideoContentDescription(current_description)) {
    extensions->video = video->rtp_header_extensions();
    AdoptCurrentHeaderExtensions(&extensions->video, &bindings);
  }
  AppendNewHeaderExtensions(audio_rtp_extensions_, &extensions->audio,
                            &bindings);
  AppendNewHeaderExtensions(video_rtp_extensions_, &extensions->video,
                            &bindings);
  // Encrypted variants are added to a first offer only; later offers get them through the current
  // description, if it has them.
  if (!current_description && enable_encrypted_rtp_header_extensions_) {
    AppendEncryptedHeaderExtensions(&extensions->audio, &bindings);
    AppendEncryptedHeaderExtensions(&extensions->video, &bindings);
  }
}

// Contents of the current description come first and in their old order, since SDP matches media
// sections by position; types that are new follow as audio, video, data. Returns null if a
// content, its transport or the bundle step fails.
std::unique_ptr<SessionDescription> MediaSessionDescriptionFactory::CreateOffer(
    const MediaSessionOptions& options,
    const SessionDescription* current_description) const {
  auto offer = std::make_unique<SessionDescription>();
  StreamParamsVec current_streams;
  GetCurrentStreamParams(current_description, &current_streams);

  // Legacy streams make audio count as sending even when the options hold no audio stream, and
  // with that they change the codec list picked below.
  const bool send_audio =
      options.HasSendMediaStream(MEDIA_TYPE_AUDIO) || add_legacy_streams_;
  OfferCodecs codecs;
  CollectOfferCodecs(current_description,
                     AudioCodecsFor(send_audio, options.receive_audio),
                     &codecs);
  // Done after the payload types are assigned, so leaving comfort noise out does not shift the
  // numbers of other codecs.
  if (!options.voice_activity_detection)
    RemoveCodecsByName(kComfortNoiseCodecName, &codecs.audio);
  OfferExtensions extensions;
  CollectOfferHeaderExtensions(current_description, &extensions);

  BuildContext context{options, current_description, &current_streams};
  bool audio_added = false;
  bool video_added = false;
  bool data_added = false;
  if (current_description) {
    for (const SessionContent& content : current_description->contents()) {
      bool ok = true;
      if (IsMediaContentOfType(&content, MEDIA_TYPE_AUDIO)) {
        ok = AddAudioOfferContent(context, extensions, codecs.audio,
                                  offer.get());
        audio_added = true;
      } else if (IsMediaContentOfType(&content, MEDIA_TYPE_VIDEO)) {
        ok = AddVideoOfferContent(context, extensions, codecs.video,
                                  offer.get());
        video_added = true;
      } else if (IsMediaContentOfType(&content, MEDIA_TYPE_DATA)) {
        // Options are const, so the data channel kind is changed in a copy. A session that already
        // runs SCTP stays on it, whatever kind the options name now.
        MediaSessionOptions data_options = options;
        auto* data =
            static_cast<const MediaContentDescription*>(content.description.get());
        if (IsSctpProtocol(data->protocol()))
          data_options.data_channel_kind = DCT_SCTP;
        // The data list goes in by pointer, as AddDataOfferContent removes the codecs of the other
        // kind from it.
        ok = AddDataOfferContent(
            BuildContext{data_options, current_description, &current_streams},
            &codecs.data, offer.get());
        data_added = true;
      }
      if (!ok) return nullptr;
    }
  }
  // Reached by types the current description did not have, or by all of them in a first offer.
  // Contents from the loop above are kept even when the options no longer ask for them.
  if (!audio_added && options.has_audio() &&
      !AddAudioOfferContent(context, extensions, codecs.audio, offer.get()))
    return nullptr;
  if (!video_added && options.has_video() &&
      !AddVideoOfferContent(context, extensions, codecs.video, offer.get()))
    return nullptr;
  if (!data_added && options.has_data() &&
      !AddDataOfferContent(context, &codecs.data, offer.get()))
    return nullptr;

  if (options.bundle) {
    ContentGroup group(GROUP_TYPE_BUNDLE);
    // Runs once all contents exist, because the first name added becomes the one whose transport
    // and keys the others take.
    for (const SessionContent& content : offer->contents()) {
      if (!content.rejected) group.AddContentName(content.name);
    }
    offer->AddGroup(group);
    if (!UpdateTransportInfoForBundle(group, offer.get())) {
      RTC_LOG(LS_ERROR) << "CreateOffer failed to UpdateTransportInfoForBundle.";
      return nullptr;
    }
    if (!UpdateCryptoParamsForBundle(group, offer.get())) {
      RTC_LOG(LS_ERROR) << "CreateOffer failed to UpdateCryptoParamsForBundle.";
      return nullptr;
    }
  }
  return offer;
}

// The common end of the three offer methods: fills the description, names its protocol and
// direction, and adds first the content and then its transport. The offer may hold a partial
// result after false, which CreateOffer drops.
template <class D>
bool MediaSessionDescriptionFactory::AddOfferContent(
    const BuildContext& context, const std::string& name,
    const std::vector<typename D::CodecType>& codecs,
    const std::vector<webrtc::RtpExtension>& extensions,
    std::optional<bool> receive, SecurePolicy sdes_policy,
    const std::vector<std::string>& crypto_suites,
    std::unique_ptr<D> description, SessionDescription* offer) const {
  // Overrules even SEC_REQUIRED, so the fill below cannot fail for want of a crypto line here.
  if (IsDtlsActive(name, context.current_description))
    sdes_policy = SEC_DISABLED;
  if (!FillOfferContent(context.options, codecs, extensions, sdes_policy,
                        crypto_suites, context.current_description,
                        context.current_streams, add_legacy_streams_,
                        description.get()))
    return false;
  const bool sctp = IsSctpProtocol(description->protocol());
  if (!sctp) {
    // Follows what the fill produced, so it cannot move above it: with crypto lines RTP/SAVPF,
    // otherwise the DTLS form on a secure transport and RTP/AVPF on any other. SCTP contents had
    // their protocol set by the caller.
    description->set_protocol(!description->cryptos().empty()
                                  ? kMediaProtocolSavpf
                              : TransportIsSecure() ? kMediaProtocolDtlsSavpf
                                                    : kMediaProtocolAvpf);
  }
  // Audio and video pass their receive option; data passes nothing and keeps the default direction
  // of its description. The streams must be in by now: one stream with receive off gives sendonly.
  if (receive) {
    description->set_direction(
        OfferDirection(!description->streams().empty(), *receive));
  }
  offer->AddContent(name, sctp ? NS_JINGLE_DRAFT_SCTP : NS_JINGLE_RTP,
                    std::move(description));
  return AddTransportOffer(transport_factory_, name,
                           TransportOptionsFor(context.options, name),
                           context.current_description, offer);
}

bool MediaSessionDescriptionFactory::AddAudioOfferContent(
    const BuildContext& context, const OfferExtensions& extensions,
    const std::vector<AudioCodec>& codecs, SessionDescription* offer) const {
  // A renegotiated content keeps its name, as transports, options and the DTLS check are all
  // looked up by name.
  const SessionContent* current =
      GetFirstAudioContent(context.current_description);
  return AddOfferContent(
      context, current ? current->name : CN_AUDIO, codecs, extensions.audio,
      context.options.receive_audio, SdesPolicy(),
      CollectCryptoSuiteNames(
          AudioSdesCryptoSuites(context.options.crypto_options)),
      std::make_unique<AudioContentDescription>(), offer);
}

bool MediaSessionDescriptionFactory::AddVideoOfferContent(
    const BuildContext& context, const OfferExtensions& extensions,
    const std::vector<VideoCodec>& codecs, SessionDescription* offer) const {
  const SessionContent* current =
      GetFirstVideoContent(context.current_description);
  auto video = std::make_unique<VideoContentDescription>();
  // Set before the shared part, which takes over ownership of the description.
  video->set_bandwidth(context.options.video_bandwidth_bps);
  return AddOfferContent(
      context, current ? current->name : CN_VIDEO, codecs, extensions.video,
      context.options.receive_video, SdesPolicy(),
      CollectCryptoSuiteNames(
          VideoSdesCryptoSuites(context.options.crypto_options)),
      std::move(video), offer);
}

// Covers both kinds of data channel. RTP data borrows the suite list of video, which has no 32-bit
// tag, while SCTP gets no suites at all.
bool MediaSessionDescriptionFactory::AddDataOfferContent(
    const BuildContext& context, std::vector<DataCodec>* codecs,
    SessionDescription* offer) const {
  const bool sctp = context.options.data_channel_kind == DCT_SCTP;
  // Also shrinks the caller's list, which is not read again for audio or video.
  FilterDataCodecs(codecs, sctp);
  const SessionContent* current =
      GetFirstDataContent(context.current_description);
  auto data = std::make_unique<DataContentDescription>();
  SecurePolicy sdes_policy = SdesPolicy();
  std::vector<std::string> crypto_suites;
  if (sctp) {
    // Set before the fill: SCTP contents get no streams and no crypto.
    data->set_protocol(TransportIsSecure() ? kMediaProtocolDtlsSctp
                                           : kMediaProtocolSctp);
    sdes_policy = SEC_DISABLED;
  } else {
    crypto_suites = CollectCryptoSuiteNames(
        VideoSdesCryptoSuites(context.options.crypto_options));
    data->set_bandwidth(context.options.data_bandwidth_bps);
  }
  // Data offers no header extensions and, with nullopt, sets no direction.
  return AddOfferContent(context, current ? current->name : CN_DATA, *codecs,
                         {}, std::nullopt, sdes_policy, crypto_suites,
                         std::move(data), offer);
}

// Answers each offered content in the order of the offer, which SDP needs to pair the sections. A
// content that is merely unsupported is added as rejected; null is returned only for a missing
// offer or a real failure.
std::unique_ptr<SessionDescription>
MediaSessionDescriptionFactory::CreateAnswer(
    const SessionDescription* offer, const MediaSessionOptions& options,
    const SessionDescription* current_description) const {
  if (!offer) return nullptr;
  auto answer = std::make_unique<SessionDescription>();
  StreamParamsVec current_streams;
  GetCurrentStreamParams(current_description, &current_streams);

  BuildContext context{options, current_description, &current_streams};
  const ContentGroup* offer_bundle = offer->GetGroupByName(GROUP_TYPE_BUNDLE);
  ContentGroup answer_bundle(GROUP_TYPE_BUNDLE);
  // Empty until a bundled content has been accepted. So the first such content negotiates its
  // transport unbundled, and the ones after it are told of that transport.
  std::unique_ptr<TransportInfo> bundle_transport;
  for (const SessionContent& content : offer->contents()) {
    bool ok;
    if (IsMediaContentOfType(&content, MEDIA_TYPE_AUDIO)) {
      ok = AddAudioAnswerContent(context, offer, bundle_transport.get(),
                              answer.get());
    } else if (IsMediaContentOfType(&content, MEDIA_TYPE_VIDEO)) {
      ok = AddVideoAnswerContent(context, offer, bundle_transport.get(),
                              answer.get());
    } else {
      ok = AddDataAnswerContent(context, offer, bundle_transport.get(),
                              answer.get());
    }
    if (!ok) return nullptr;
    // Each successful add puts exactly one content at the end, rejected or not, so the last one is
    // the answer to this content.
    const SessionContent& added = answer->contents().back();
    // The group of an answer may only hold contents the offer had bundled too, and a rejected one
    // has no transport to share.
    if (!added.rejected && options.bundle && offer_bundle &&
        offer_bundle->HasContentName(added.name)) {
      answer_bundle.AddContentName(added.name);
      const TransportInfo* info = answer->GetTransportInfoByName(added.name);
      // A copy of its own, so it does not depend on where the answer stores its infos while
      // further contents are added.
      if (info) bundle_transport = std::make_unique<TransportInfo>(*info);
    }
  }

  // Both updates return false for a group without names, so an answer with nothing bundled skips
  // them and still succeeds.
  if (answer_bundle.FirstContentName()) {
    answer->AddGroup(answer_bundle);
    if (!UpdateTransportInfoForBundle(answer_bundle, answer.get())) {
      RTC_LOG(LS_ERROR)
          << "CreateAnswer failed to UpdateTransportInfoForBundle.";
      return nullptr;
    }
    if (!UpdateCryptoParamsForBundle(answer_bundle, answer.get())) {
      RTC_LOG(LS_ERROR)
          << "CreateAnswer failed to UpdateCryptoParamsForBundle.";
      return nullptr;
    }
  }
  return answer;
}

// The common part of the three answer methods. The transport is negotiated first, because its
// fingerprint decides whether SDES is used and whether the protocol can be accepted. On success a
// content has been added and the caller gets a pointer to its description; on false that pointer
// stays null.
template <class D>
bool MediaSessionDescriptionFactory::AddAnswerContent(
    const BuildContext& context, const SessionDescription* offer,
    const SessionContent* offer_content, const TransportInfo* bundle_transport,
    const std::vector<typename D::CodecType>& codecs,
    const std::vector<webrtc::RtpExtension>& extensions, bool has_media,
    const char* media_name, SessionDescription* answer, D** added) const {
  // An offer can go without this check, but an answer calls the factory directly.
  if (!transport_factory_) return false;
  const std::string& name = offer_content->name;
  const TransportInfo* offered = offer->GetTransportInfoByName(name);
  const TransportInfo* current =
      context.current_description
          ? context.current_description->GetTransportInfoByName(name)
          : nullptr;
  std::unique_ptr<TransportDescription> transport =
      transport_factory_->CreateAnswer(
          offered ? &offered->description : nullptr,
          TransportOptionsFor(context.options, name),
          bundle_transport != nullptr,
          current ? &current->description : nullptr);
  if (!transport) return false;

  auto* offer_description =
      static_cast<const D*>(offer_content->description.get());
  // Looks at the session as a whole, not at this content's place in the group: a bundle in the
  // offer with bundling on here rules out the 32-bit tag for audio.
  const bool bundle_enabled =
      offer->HasGroup(GROUP_TYPE_BUNDLE) && context.options.bundle;
  // Once DTLS is agreed for this content it supplies the keys, and the wish set by set_secure no
  // longer counts.
  const SecurePolicy sdes_policy =
      HasDtlsFingerprint(transport.get()) ? SEC_DISABLED : SdesPolicy();
  auto description = std::make_unique<D>();
  if (!FillAnswerContent(offer_description, context.options, codecs,
                         extensions, enable_encrypted_rtp_header_extensions_,
                         sdes_policy, context.current_description,
                         context.current_streams, add_legacy_streams_,
                         bundle_enabled, description.get()))
    return false;

  // A bundled content runs over the transport of the group, so the fingerprint that counts is the
  // one accepted there and not its own.
  const bool secure = bundle_transport
                          ? HasDtlsFingerprint(&bundle_transport->description)
                          : HasDtlsFingerprint(transport.get());
  // Any one reason is enough: the options lack this media, the offer had already rejected it, or
  // its protocol does not fit the transport.
  const bool rejected =
      !has_media || offer_content->rejected ||
      !IsMediaProtocolAcceptable(description->media_type(),
                                 description->protocol(), secure);
  // Rejected contents get no transport info but are still added below, so that the answer has a
  // section for each one offered.
  if (rejected) {
    RTC_LOG(LS_INFO) << media_name << " is not supported in the answer.";
  } else if (!AddTransportAnswer(name, *transport, answer)) {
    // A content without its transport cannot connect, audio included.
    return false;
  }
  *added = description.get();
  // The pointer handed out just before stays valid, because only ownership of the description
  // moves into the answer.
  answer->AddContent(name, offer_content->type, rejected,
                     std::move(description));
  return true;
}

// Differs from video in that the codec list depends on direction. Called only after CreateAnswer
// has found an audio content, so the first one exists.
bool MediaSessionDescriptionFactory::AddAudioAnswerContent(
    const BuildContext& context, const SessionDescription* offer,
    const TransportInfo* bundle_transport, SessionDescription* answer) const {
  const SessionContent* offer_content = GetFirstAudioContent(offer);
  auto* offer_audio = static_cast<const AudioContentDescription*>(
      offer_content->description.get());
  const bool wants_send =
      context.options.HasSendMediaStream(MEDIA_TYPE_AUDIO) ||
      add_legacy_streams_;
  const bool offer_sends = offer_audio->direction() & MD_SENDONLY;
  const bool offer_receives = offer_audio->direction() & MD_RECVONLY;
  // Worked out ahead of the fill, which settles the final direction, because the codecs have to be
  // chosen before it runs. A sendrecv offer with nothing to send on our side gives false and true,
  // hence the receive codecs.
  const bool sends = offer_receives && wants_send;
  const bool receives = offer_sends && context.options.receive_audio;
  // Both or neither: the list of what the offer does, seen from our side.
  std::vector<AudioCodec> codecs =
      sends == receives ? AudioCodecsFor(offer_receives, offer_sends)
                        : AudioCodecsFor(sends, receives);
  if (!context.options.voice_activity_detection)
    RemoveCodecsByName(kComfortNoiseCodecName, &codecs);
  AudioContentDescription* audio = nullptr;
  return AddAnswerContent(context, offer, offer_content, bundle_transport,
                          codecs, audio_rtp_extensions_,
                          context.options.has_audio(), "Audio", answer,
                          &audio);
}

// Uses the full video list for every direction; there are no separate send and receive lists as
// for audio.
bool MediaSessionDescriptionFactory::AddVideoAnswerContent(
    const BuildContext& context, const SessionDescription* offer,
    const TransportInfo* bundle_transport, SessionDescription* answer) const {
  VideoContentDescription* video = nullptr;
  if (!AddAnswerContent(context, offer, GetFirstVideoContent(offer),
                        bundle_transport, video_codecs_, video_rtp_extensions_,
                        context.options.has_video(),
                        "Video", answer, &video))
    return false;
  // A rejected section carries no media, so it states no bandwidth.
  if (!answer->contents().back().rejected)
    video->set_bandwidth(context.options.video_bandwidth_bps);
  return true;
}

bool MediaSessionDescriptionFactory::AddDataAnswerContent(
    const BuildContext& context, const SessionDescription* offer,
    const TransportInfo* bundle_transport, SessionDescription* answer) const {
  const SessionContent* offer_content = GetFirstDataContent(offer);
  if (!offer_content) {
    // Only offers not read from SDP hold other contents; there is nothing
    // to answer them from.
    RTC_LOG(LS_ERROR) << "CreateAnswer: offer content is not audio, video "
                         "or data.";
    return false;
  }
  std::vector<DataCodec> codecs = data_codecs_;
  // Filters by the kind in our own options. If the offer holds the other kind, its codec finds no
  // match in what is left.
  FilterDataCodecs(&codecs, context.options.data_channel_kind == DCT_SCTP);
  DataContentDescription* data = nullptr;
  if (!AddAnswerContent(context, offer, offer_content, bundle_transport,
                        codecs, {}, context.options.has_data(), "Data", answer,
                        &data))
    return false;
  // Repeats the form in which the offer wrote its SCTP attributes, so that the other side can read
  // the answer. This is done for a rejected content too.
  data->set_use_sctpmap(
      static_cast<const DataContentDescription*>(
          offer_content->description.get())
          ->use_sctpmap());
  if (!answer->contents().back().rejected)
    data->set_bandwidth(context.options.data_bandwidth_bps);
  return true;
}

}  // namespace cricket
