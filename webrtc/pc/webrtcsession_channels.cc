// Channels of a session: made from the contents of offers, moved by BUNDLE,
// removed with their contents, and given the transport and media parts of
// every applied description.

#include "webrtc/pc/webrtcsession.h"

#include "webrtc/pc/channelmanager.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/rtpdatachannel.h"
#include "webrtc/pc/videochannel.h"
#include "webrtc/pc/voicechannel.h"
#include "webrtc/pc/webrtcsessiondescriptionfactory.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

// ICE component numbers: 1 carries RTP and 2 carries RTCP. With RTCP mux, RTCP shares component 1
// and the second transport is not needed.
constexpr int kComponentRtp = 1;
constexpr int kComponentRtcp = 2;

// A missing content and a rejected one count the same, so CreateChannels builds nothing for either
// and RemoveUnusedChannels tears down what exists.
bool IsUsable(const cricket::SessionContent* content) {
  return content && !content->rejected;
}

}  // namespace

// Creates only what is missing, so it can run for each new description without disturbing existing
// channels. It stops at the first failure, and channels made before that point stay in their
// members.
bool WebRtcSession::CreateChannels(const cricket::SessionDescription* desc) {
  const cricket::ContentGroup* bundle = nullptr;
  // Only max-bundle puts a channel on the shared transport from the start, and so it needs the
  // group now. Under other policies bundle stays null, each channel starts on a transport named
  // after its own content, and EnableBundle may move it later.
  if (bundle_policy_ == RTCConfiguration::kBundlePolicyMaxBundle) {
    bundle = desc->GetGroupByName(cricket::GROUP_TYPE_BUNDLE);
    if (!bundle) {
      RTC_LOG(LS_WARNING) << "max-bundle specified without BUNDLE specified";
      return false;
    }
  }

  const cricket::SessionContent* voice = cricket::GetFirstAudioContent(desc);
  // The creation call stands last in the condition, so it runs only when the content is usable and
  // no channel exists yet.
  if (IsUsable(voice) && !voice_channel_ &&
      !CreateVoiceChannel(voice, GetBundleTransportName(voice, bundle))) {
    RTC_LOG(LS_ERROR) << "Failed to create voice channel.";
    return false;
  }
  const cricket::SessionContent* video = cricket::GetFirstVideoContent(desc);
  if (IsUsable(video) && !video_channel_ &&
      !CreateVideoChannel(video, GetBundleTransportName(video, bundle))) {
    RTC_LOG(LS_ERROR) << "Failed to create video channel.";
    return false;
  }
  const cricket::SessionContent* data = cricket::GetFirstDataContent(desc);
  // Data can run over an RTP data channel or an SCTP transport, so both must be absent before
  // either is made.
  if (data_channel_type_ != DCT_NONE && IsUsable(data) && !rtp_data_channel_ &&
      !sctp_transport_ &&
      !CreateDataChannel(data, GetBundleTransportName(data, bundle))) {
    RTC_LOG(LS_ERROR) << "Failed to create data channel.";
    return false;
  }
  return true;
}

// Returns the name of the transport to share, or null when the content should use one named after
// itself. For a group of audio and video, both get "audio", the first name in the group.
const std::string* WebRtcSession::GetBundleTransportName(
    const cricket::SessionContent* content,
    const cricket::ContentGroup* bundle) {
  if (!bundle)
    return nullptr;
  const std::string* first = bundle->FirstContentName();
  if (!first) {
    RTC_LOG(LS_WARNING) << "Tried to BUNDLE with no contents.";
    return nullptr;
  }
  // A content outside the group is no error; it gets its own transport like an unbundled one.
  if (!bundle->HasContentName(content->name)) {
    RTC_LOG(LS_WARNING) << content->name
                        << " is not part of any bundle group";
    return nullptr;
  }
  RTC_LOG(LS_INFO) << "Bundling " << content->name << " on " << *first;
  return first;
}

// On success the caller holds an RTP transport and, unless RTCP mux is required, an RTCP one. On
// failure it holds nothing and has nothing to release.
bool WebRtcSession::CreateChannelTransports(
    const std::string& transport_name, cricket::DtlsTransportInternal** rtp,
    cricket::DtlsTransportInternal** rtcp) {
  *rtp = transport_controller_->CreateDtlsTransport(transport_name,
                                                    kComponentRtp);
  *rtcp = nullptr;
  if (!*rtp)
    return false;
  // When mux is required there will never be separate RTCP, so *rtcp stays null. Later code reads
  // that null as "no RTCP transport to release".
  if (rtcp_mux_policy_ == RTCConfiguration::kRtcpMuxPolicyRequire)
    return true;
  *rtcp = transport_controller_->CreateDtlsTransport(transport_name,
                                                     kComponentRtcp);
  if (*rtcp)
    return true;
  // Undoes the RTP creation above. Each CreateDtlsTransport needs one matching destroy, and the
  // caller makes none when it gets false.
  transport_controller_->DestroyDtlsTransport(transport_name, kComponentRtp);
  return false;
}

// The counterpart of CreateChannelTransports. The caller must pass had_rtcp as it was while the
// channel still used these transports, because by now the channel may be gone or moved.
void WebRtcSession::ReleaseChannelTransports(const std::string& transport_name,
                                             bool had_rtcp) {
  transport_controller_->DestroyDtlsTransport(transport_name, kComponentRtp);
  if (had_rtcp)
    transport_controller_->DestroyDtlsTransport(transport_name,
                                                kComponentRtcp);
}

// Holds the steps shared by voice, video and RTP data; make supplies the one call that differs.
// Callers can static_cast the result because their own lambda decided its type, and a null result
// stays null through the cast.
cricket::BaseChannel* WebRtcSession::CreateChannel(
    const cricket::SessionContent* content,
    const std::string* bundle_transport, const MakeChannel& make) {
  const std::string transport_name =
      bundle_transport ? *bundle_transport : content->name;
  cricket::DtlsTransportInternal* rtp = nullptr;
  cricket::DtlsTransportInternal* rtcp = nullptr;
  if (!CreateChannelTransports(transport_name, &rtp, &rtcp))
    return nullptr;
  cricket::BaseChannel* channel = make(rtp, rtcp);
  if (!channel) {
    // The transports were created for this channel alone, so a failed make has to give them back.
    ReleaseChannelTransports(transport_name, rtcp != nullptr);
    return nullptr;
  }
  // The handlers run on different threads: the one for RTCP mux checks that it is on the network
  // thread, the one for sent packets that it is on the worker thread.
  channel->SignalRtcpMuxFullyActive.connect(
      this, &WebRtcSession::DestroyRtcpTransport_n);
  channel->SignalDtlsSrtpSetupFailure.connect(
      this, &WebRtcSession::OnDtlsSrtpSetupFailure);
  channel->SignalSentPacket.connect(this, &WebRtcSession::OnSentPacket_w);
  return channel;
}

// The created signal fires only after voice_channel_ is set, so a listener can already reach the
// channel. On failure the member is null and no signal is sent. CreateVideoChannel follows the
// same order.
bool WebRtcSession::CreateVoiceChannel(const cricket::SessionContent* content,
                                       const std::string* bundle_transport) {
  voice_channel_ = static_cast<cricket::VoiceChannel*>(CreateChannel(
      content, bundle_transport,
      [this, content](cricket::DtlsTransportInternal* rtp,
                      cricket::DtlsTransportInternal* rtcp) {
        return channel_manager_->CreateVoiceChannel(
            call_, media_config_, rtp, rtcp,
            transport_controller_->signaling_thread(), content->name,
            SrtpRequired(), audio_options_);
      }));
  if (!voice_channel_)
    return false;
  SignalVoiceChannelCreated();
  return true;
}

bool WebRtcSession::CreateVideoChannel(const cricket::SessionContent* content,
                                       const std::string* bundle_transport) {
  video_channel_ = static_cast<cricket::VideoChannel*>(CreateChannel(
      content, bundle_transport,
      [this, content](cricket::DtlsTransportInternal* rtp,
                      cricket::DtlsTransportInternal* rtcp) {
        return channel_manager_->CreateVideoChannel(
            call_, media_config_, rtp, rtcp,
            transport_controller_->signaling_thread(), content->name,
            SrtpRequired(), video_options_);
      }));
  if (!video_channel_)
    return false;
  SignalVideoChannelCreated();
  return true;
}

bool WebRtcSession::CreateDataChannel(const cricket::SessionContent* content,
                                      const std::string* bundle_transport) {
  // SCTP is not a BaseChannel and skips CreateChannel. It keeps its content name and transport
  // name apart, since under BUNDLE they differ: content "data" may run on transport "audio".
  if (data_channel_type_ == DCT_SCTP) {
    if (!sctp_factory_) {
      RTC_LOG(LS_ERROR) << "Trying to create SCTP transport, but didn't "
                           "compile with SCTP support (HAVE_SCTP)";
      return false;
    }
    const std::string transport_name =
        bundle_transport ? *bundle_transport : content->name;
    // Invoke blocks until the lambda is done, which is what makes it valid to capture the local
    // names by reference.
    if (!network_thread_->Invoke<bool>(
            RTC_FROM_HERE_WITH_FUNCTION("CreateDataChannel"), [&] {
              return CreateSctpTransport_n(content->name, transport_name);
            })) {
      return false;
    }
  } else {
    rtp_data_channel_ = static_cast<cricket::RtpDataChannel*>(CreateChannel(
        content, bundle_transport,
        [this, content](cricket::DtlsTransportInternal* rtp,
                        cricket::DtlsTransportInternal* rtcp) {
          return channel_manager_->CreateRtpDataChannel(
              media_config_, rtp, rtcp,
              transport_controller_->signaling_thread(), content->name,
              SrtpRequired());
        }));
    if (!rtp_data_channel_)
      return false;
  }
  // The same signal serves RTP and SCTP data, so listeners need not know which kind was made.
  SignalDataChannelCreated();
  return true;
}

// Run with a description whose contents may have been dropped or rejected. Each teardown clears
// its member, so a later offer that brings the content back makes CreateChannels build a new
// channel.
void WebRtcSession::RemoveUnusedChannels(
    const cricket::SessionDescription* desc) {
  if (!IsUsable(cricket::GetFirstVideoContent(desc)) && video_channel_)
    DestroyVideoChannel();
  if (!IsUsable(cricket::GetFirstAudioContent(desc)) && voice_channel_)
    DestroyVoiceChannel();
  if (!IsUsable(cricket::GetFirstDataContent(desc))) {
    if (rtp_data_channel_)
      DestroyDataChannel();
    if (sctp_transport_)
      DestroySctpTransport();
  }
}

// The order matters. Listeners are told while the channel still exists, the transport name and
// RTCP flag are copied before the channel is destroyed, and the transports go last because the
// channel uses them until then. Voice and RTP data are torn down the same way.
void WebRtcSession::DestroyVideoChannel() {
  SignalVideoChannelDestroyed();
  const std::string transport_name = video_channel_->transport_name();
  const bool had_rtcp = video_channel_->rtcp_dtls_transport() != nullptr;
  cricket::VideoChannel* channel = video_channel_;
  // Cleared before the destroy call, so GetChannel and other code that tests the member can't find
  // a channel that is being destroyed.
  video_channel_ = nullptr;
  channel_manager_->DestroyVideoChannel(channel);
  ReleaseChannelTransports(transport_name, had_rtcp);
}

void WebRtcSession::DestroyVoiceChannel() {
  SignalVoiceChannelDestroyed();
  const std::string transport_name = voice_channel_->transport_name();
  const bool had_rtcp = voice_channel_->rtcp_dtls_transport() != nullptr;
  cricket::VoiceChannel* channel = voice_channel_;
  voice_channel_ = nullptr;
  channel_manager_->DestroyVoiceChannel(channel);
  ReleaseChannelTransports(transport_name, had_rtcp);
}

void WebRtcSession::DestroyDataChannel() {
  SignalDataChannelDestroyed();
  const std::string transport_name = rtp_data_channel_->transport_name();
  const bool had_rtcp = rtp_data_channel_->rtcp_dtls_transport() != nullptr;
  cricket::RtpDataChannel* channel = rtp_data_channel_;
  rtp_data_channel_ = nullptr;
  channel_manager_->DestroyRtpDataChannel(channel);
  ReleaseChannelTransports(transport_name, had_rtcp);
}

void WebRtcSession::DestroySctpTransport() {
  SignalDataChannelDestroyed();
  // The teardown runs on the network thread, and the blocking call means it is finished when this
  // method returns.
  network_thread_->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("RemoveUnusedChannels"),
      [this] { DestroySctpTransport_n(); });
}

// Hands the transport part of the applied description to the controller, one content at a time.
// The first refusal ends the loop; contents before it have already been passed on. With no
// description it returns false and leaves error_desc as it was.
bool WebRtcSession::PushdownTransportDescription(cricket::ContentSource source,
                                                 cricket::ContentAction action,
                                                 std::string* error_desc) {
  const bool local = source == cricket::CS_LOCAL;
  const SessionDescriptionInterface* desc =
      local ? local_description() : remote_description();
  if (!desc || !desc->description())
    return false;
  for (const cricket::TransportInfo& tinfo :
       desc->description()->transport_infos()) {
    const bool accepted =
        local ? transport_controller_->SetLocalTransportDescription(
                    tinfo.content_name, tinfo.description, action, error_desc)
              : transport_controller_->SetRemoteTransportDescription(
                    tinfo.content_name, tinfo.description, action, error_desc);
    if (!accepted)
      return false;
  }
  return true;
}

// Gives the applied description to each existing channel, then to SCTP. Note that action comes
// before source here, the reverse of PushdownTransportDescription.
bool WebRtcSession::PushdownMediaDescription(cricket::ContentAction action,
                                             cricket::ContentSource source,
                                             std::string* err) {
  const bool local = source == cricket::CS_LOCAL;
  const SessionDescriptionInterface* desc =
      local ? local_description() : remote_description();
  const cricket::SessionDescription* sdesc =
      desc ? desc->description() : nullptr;
  bool ret = true;
  // The three members have different types, and a braced list in a range-for needs one common
  // type, hence the casts. A member may be null, which the loop skips.
  for (cricket::BaseChannel* channel :
       {static_cast<cricket::BaseChannel*>(voice_channel_),
        static_cast<cricket::BaseChannel*>(video_channel_),
        static_cast<cricket::BaseChannel*>(rtp_data_channel_)}) {
    if (!channel)
      continue;
    ret = local ? channel->PushdownLocalDescription(sdesc, action, err)
                : channel->PushdownRemoteDescription(sdesc, action, err);
    if (!ret)
      break;
  }
  // SCTP parameters need both sides, so nothing is pushed after the offer alone; the step happens
  // once the local and the remote description both have a data content.
  if (sctp_transport_ && local_description() && remote_description() &&
      cricket::GetFirstDataContent(local_description()->description()) &&
      cricket::GetFirstDataContent(remote_description()->description())) {
    // With &= the SCTP step still runs after a channel has failed, but its success can't turn the
    // result back to true.
    ret &= network_thread_->Invoke<bool>(
        RTC_FROM_HERE_WITH_FUNCTION("PushdownMediaDescription"),
        [this, source] { return PushdownSctpParameters_n(source); });
  }
  return ret;
}

void WebRtcSession::EnableChannels() {
  for (cricket::BaseChannel* channel :
       {static_cast<cricket::BaseChannel*>(voice_channel_),
        static_cast<cricket::BaseChannel*>(video_channel_),
        static_cast<cricket::BaseChannel*>(rtp_data_channel_)}) {
    // Channels already enabled are left alone, and nothing is disabled here, so calling this
    // repeatedly does no harm.
    if (channel && !channel->enabled())
      channel->Enable(true);
  }
}

// Moves each channel in the group to the transport named by the group's first content. With group
// audio and video, the audio channel is already on "audio" and is skipped, while video goes from
// "video" to "audio". Channels outside the group stay where they are.
bool WebRtcSession::EnableBundle(const cricket::ContentGroup& bundle) {
  const std::string* first = bundle.FirstContentName();
  if (!first) {
    RTC_LOG(LS_WARNING) << "Tried to BUNDLE with no contents.";
    return false;
  }
  const std::string transport_name = *first;
  for (cricket::BaseChannel* channel :
       {static_cast<cricket::BaseChannel*>(voice_channel_),
        static_cast<cricket::BaseChannel*>(video_channel_),
        static_cast<cricket::BaseChannel*>(rtp_data_channel_)}) {
    if (!channel || !bundle.HasContentName(channel->content_name()))
      continue;
    const std::string old_name = channel->transport_name();
    if (old_name == transport_name) {
      RTC_LOG(LS_INFO) << "BUNDLE already enabled for "
                       << channel->content_name() << " on " << transport_name
                       << ".";
      continue;
    }
    // Read before SetTransports, which replaces the channel's transports. The new set mirrors the
    // old one: an RTCP transport is made on the bundle only if the channel had one.
    const bool had_rtcp = channel->rtcp_dtls_transport() != nullptr;
    cricket::DtlsTransportInternal* rtp =
        transport_controller_->CreateDtlsTransport(transport_name,
                                                   kComponentRtp);
    cricket::DtlsTransportInternal* rtcp =
        had_rtcp ? transport_controller_->CreateDtlsTransport(transport_name,
                                                              kComponentRtcp)
                 : nullptr;
    channel->SetTransports(rtp, rtcp);
    RTC_LOG(LS_INFO) << "Enabled BUNDLE for " << channel->content_name()
                     << " on " << transport_name << ".";
    // The old transports are released only after the channel has switched, since it uses them
    // until SetTransports returns.
    ReleaseChannelTransports(old_name, had_rtcp);
  }
  // SCTP is not in the loop above, so it is moved separately. The names are dereferenced only
  // after sctp_transport_ is known to be set.
  if (sctp_transport_ && *sctp_transport_name_ != transport_name &&
      bundle.HasContentName(*sctp_content_name_)) {
    network_thread_->Invoke<void>(
        RTC_FROM_HERE_WITH_FUNCTION("EnableBundle"),
        [this, &transport_name] { ChangeSctpTransport_n(transport_name); });
  }
  return true;
}

// Accepts a description without a BUNDLE group. With one, every RTP content in the group that is
// not rejected must use RTCP mux, because bundled contents share one transport. For example, audio
// with mux and video without it is refused, unless video is rejected or outside the group.
bool WebRtcSession::ValidateBundleSettings(
    const cricket::SessionDescription* desc) const {
  const cricket::ContentGroup* bundle =
      desc->GetGroupByName(cricket::GROUP_TYPE_BUNDLE);
  if (!bundle)
    return true;
  for (const cricket::SessionContent& content : desc->contents()) {
    // Contents of another type, such as SCTP data, have no RTCP and are passed over.
    if (!bundle->HasContentName(content.name) || content.rejected ||
        content.type != cricket::NS_JINGLE_RTP)
      continue;
    const auto* media = static_cast<const cricket::MediaContentDescription*>(
        content.description.get());
    if (!media || !media->rtcp_mux())
      return false;
  }
  return true;
}

// Finds a channel by content name, not transport name; under BUNDLE several channels share one
// transport. An SCTP transport is never returned, as it is not a BaseChannel.
cricket::BaseChannel* WebRtcSession::GetChannel(
    const std::string& content_name) {
  for (cricket::BaseChannel* channel :
       {static_cast<cricket::BaseChannel*>(voice_channel_),
        static_cast<cricket::BaseChannel*>(video_channel_),
        static_cast<cricket::BaseChannel*>(rtp_data_channel_)}) {
    if (channel && channel->content_name() == content_name)
      return channel;
  }
  return nullptr;
}

// Maps a content to the transport that carries it now, so after bundling "video" may give "audio".
// An empty string means nothing carries the content, and ReadyToUseRemoteCandidate then holds the
// candidate back.
std::string WebRtcSession::GetTransportName(const std::string& content_name) {
  if (cricket::BaseChannel* channel = GetChannel(content_name))
    return channel->transport_name();
  if (sctp_transport_ && sctp_content_name_ &&
      *sctp_content_name_ == content_name)
    return *sctp_transport_name_;
  return "";
}

// Without a voice channel the request is dropped, and it is not remembered for a channel made
// later.
void WebRtcSession::SetAudioTargetBps(uint32_t ssrc, int target_bps) {
  if (voice_channel_)
    voice_channel_->SetAudioTargetBps(ssrc, target_bps);
}

// Runs when a channel reports that RTCP mux is fully active. RTCP then travels with RTP, so only
// component 2 is given up and the RTP transport stays.
void WebRtcSession::DestroyRtcpTransport_n(const std::string& transport_name) {
  RTC_DCHECK(network_thread_->IsCurrent());
  transport_controller_->DestroyDtlsTransport(transport_name, kComponentRtcp);
}

// A failure on either transport becomes a transport error of the session; the flag only picks the
// text, and the channel itself is not used.
void WebRtcSession::OnDtlsSrtpSetupFailure(cricket::BaseChannel* /*channel*/,
                                           bool rtcp) {
  SetError(ERROR_TRANSPORT, rtcp ? "Couldn't set up DTLS-SRTP on RTCP channel."
                                 : "Couldn't set up DTLS-SRTP on RTP channel.");
}

// Called on the worker thread for packets sent by channels. A session can exist without a call, in
// which case the report is dropped.
void WebRtcSession::OnSentPacket_w(const rtc::SentPacket& sent_packet) {
  RTC_DCHECK(worker_thread_->IsCurrent());
  if (call_)
    call_->OnSentPacket(sent_packet);
}

}  // namespace webrtc
