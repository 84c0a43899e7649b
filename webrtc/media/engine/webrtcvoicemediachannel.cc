/*
 * Turns negotiated codecs, header extensions and options into one stream per SSRC, each bound to a
 * core channel that is created and deleted along with it. Settings are kept in members and pushed
 * to the existing streams when they change, so a stream added later starts from the same values.
 * Incoming packets go to the call's receiver; one with an unknown SSRC may open an unsignaled
 * stream and is then delivered a second time. Outgoing packets pass through SendRtp and SendRtcp,
 * which share a lock with SetInterface. The engine and the call must outlive the channel, whose
 * destructor still works with both.
 */
#include "webrtc/media/engine/webrtcvoicemediachannel.h"

#include <algorithm>
#include <sstream>

#include "webrtc/media/base/rtputils.h"
#include "webrtc/media/base/streamparams.h"
#include "webrtc/media/engine/webrtcmediaengine.h"
#include "webrtc/media/engine/webrtcvoiceengine.h"
#include "webrtc/modules/rtp_rtcp/source/audio_chain_stats_impl.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/rtc_base/trace_event.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace cricket {
namespace {

// Capacity reserved for the copy of each outgoing packet. A 200-byte packet leaves 1848 bytes of
// room, so later layers can append to it without a new allocation.
constexpr int kMaxPacketBytes = 2048;
constexpr int kNetworkUp = 0;
constexpr int kNetworkDown = 1;


// The comparison ignores case, so "CN" and "cn" below select the same codec.
bool IsCodec(const AudioCodec& codec, const char* name) { return CodecNamesEq(codec.name, name); }

webrtc::AudioSdpFormat FormatOf(const AudioCodec& codec) {
  return webrtc::AudioSdpFormat(codec.name, codec.clockrate, codec.channels, codec.params);
}

std::string FormatText(const webrtc::AudioSdpFormat& format) {
  std::ostringstream os;
  webrtc::AudioSdpFormat::Print(os, format);
  return os.str();
}

// Passed to FilterRtpExtensions as the predicate: a negotiated extension with any other URI is
// dropped in both directions.
bool IsAudioExtension(const std::string& uri) {
  return uri == webrtc::RtpExtension::kAudioLevelUri ||
         uri == webrtc::RtpExtension::kAudioRankingLevelUri ||
         uri == webrtc::RtpExtension::kTransportSequenceNumberUri;
}

// Forwards the newest unsignaled stream's audio to the channel's default sink.
class ForwardingAudioSink : public webrtc::AudioSinkInterface {
 public:
  // Holds a plain pointer and owns nothing; the channel's default_sink_ owns the target.
  explicit ForwardingAudioSink(webrtc::AudioSinkInterface* sink) : sink_(sink) {}
  void OnData(const int16_t* samples, size_t samples_per_channel, int sample_rate,
              size_t channels, uint32_t timestamp) override {
    sink_->OnData(samples, samples_per_channel, sample_rate, channels, timestamp);
  }

 private:
  webrtc::AudioSinkInterface* const sink_;
};

}  // namespace

// Receive streams take their transport-cc setting from recv_transport_cc_enabled_, which starts
// from the engine's switch and follows the send codec once SetSendCodecs has accepted one.
WebRtcVoiceMediaChannel::WebRtcVoiceMediaChannel(WebRtcVoiceEngine* engine,
                                                 const MediaConfig& config,
                                                 const AudioOptions& options, webrtc::Call* call)
    : engine_(engine),
      call_(call),
      enable_dscp_(config.enable_dscp),
      recv_transport_cc_enabled_(engine->AudioBandwidthAdaptation()) {
  RTC_LOG(LS_VERBOSE) << "WebRtcVoiceMediaChannel::WebRtcVoiceMediaChannel";
  engine_->RegisterChannel(this);
  // Reaches the engine's shared state at once, before the channel has any stream.
  SetOptions(options);
}

// The streams are taken down through the Remove methods, not left to the maps, because these also
// delete each stream's core channel. Each pass starts from begin() again since the removal erases
// that entry.
WebRtcVoiceMediaChannel::~WebRtcVoiceMediaChannel() {
  RTC_LOG(LS_VERBOSE) << "WebRtcVoiceMediaChannel::~WebRtcVoiceMediaChannel";
  while (!send_streams_.empty()) RemoveSendStream(send_streams_.begin()->first);
  while (!recv_streams_.empty()) RemoveRecvStream(recv_streams_.begin()->first);
  // Comes last because the removals above still use the engine's core.
  engine_->UnregisterChannel(this);
}

// A null interface detaches the channel, after which SendRtp and SendRtcp return false. With DSCP
// disabled the option is still set, to 0, so that a value set on the socket earlier does not stay.
void WebRtcVoiceMediaChannel::SetInterface(NetworkInterface* iface) {
  rtc::MutexLock lock(&network_interface_lock_);
  network_interface_ = iface;
  if (iface)
    iface->SetOption(NetworkInterface::ST_RTP, rtc::Socket::OPT_DSCP,
                     enable_dscp_ ? PreferredDscp() : 0);
}

bool WebRtcVoiceMediaChannel::SendRtp(const uint8_t* data, size_t len,
                                      const webrtc::PacketOptions& options) {
  rtc::CopyOnWriteBuffer packet(data, len, kMaxPacketBytes);
  rtc::PacketOptions packet_options;
  // Only the packet id is carried over; the other options keep their defaults.
  packet_options.packet_id = options.packet_id;
  // Held through SendPacket, so SetInterface can't swap the interface in the middle of a send.
  rtc::MutexLock lock(&network_interface_lock_);
  return network_interface_ && network_interface_->SendPacket(&packet, packet_options);
}

bool WebRtcVoiceMediaChannel::SendRtcp(const uint8_t* data, size_t len) {
  rtc::CopyOnWriteBuffer packet(data, len, kMaxPacketBytes);
  rtc::MutexLock lock(&network_interface_lock_);
  return network_interface_ && network_interface_->SendRtcp(&packet, rtc::PacketOptions());
}

// Merges rather than replaces: fields set in the argument overwrite the stored ones and unset
// fields keep their value. An update that only names noise suppression therefore leaves an earlier
// echo setting in force. The engine is handed the merged set, and the result is true in every
// case.
bool WebRtcVoiceMediaChannel::SetOptions(const AudioOptions& options) {
  RTC_LOG(LS_INFO) << "Setting voice channel options: " << options.ToString();
  options_.SetAll(options);
  engine_->ApplyOptions(options_);
  const std::optional<std::string> adaptor_config = AudioNetworkAdaptorConfig();
  for (auto& stream : send_streams_) stream.second->SetAudioNetworkAdaptorConfig(adaptor_config);
  RTC_LOG(LS_INFO) << "Set voice channel options. Current options: " << options_.ToString();
  return true;
}

// Gives a configuration only when the adaptor is switched on and a configuration is present;
// otherwise nullopt, which is also what the send streams are given.
std::optional<std::string> WebRtcVoiceMediaChannel::AudioNetworkAdaptorConfig() const {
  if (options_.audio_network_adaptor.value_or(false) && options_.audio_network_adaptor_config)
    return options_.audio_network_adaptor_config;
  return std::nullopt;
}

// The steps take effect one after the other and nothing is rolled back: when the extensions fail
// validation, the new codecs are already in force. The options come last and are reached only if
// every earlier step succeeded.
bool WebRtcVoiceMediaChannel::SetSendParameters(const AudioSendParameters& params) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "WebRtcVoiceMediaChannel::SetSendParameters");
  RTC_LOG(LS_INFO) << "WebRtcVoiceMediaChannel::SetSendParameters: " << params.ToString();
  if (!SetSendCodecs(params.codecs)) return false;
  if (!ValidateRtpExtensions(params.extensions)) return false;
  std::vector<webrtc::RtpExtension> filtered =
      FilterRtpExtensions(params.extensions, IsAudioExtension, true);
  // Streams are touched only on a real change. After the swap the new list is in the member, where
  // AddSendStream also reads it.
  if (send_rtp_extensions_ != filtered) {
    send_rtp_extensions_.swap(filtered);
    for (auto& stream : send_streams_) stream.second->SetRtpExtensions(send_rtp_extensions_);
  }
  if (!SetMaxSendBitrate(params.max_bandwidth_bps)) return false;
  return SetOptions(params.options);
}

// Works like its send counterpart, except that changed extensions rebuild every receive stream
// instead of being set on the running one.
bool WebRtcVoiceMediaChannel::SetRecvParameters(const AudioRecvParameters& params) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "WebRtcVoiceMediaChannel::SetRecvParameters");
  RTC_LOG(LS_INFO) << "WebRtcVoiceMediaChannel::SetRecvParameters: " << params.ToString();
  if (!SetRecvCodecs(params.codecs)) return false;
  if (!ValidateRtpExtensions(params.extensions)) return false;
  std::vector<webrtc::RtpExtension> filtered =
      FilterRtpExtensions(params.extensions, IsAudioExtension, false);
  if (recv_rtp_extensions_ != filtered) {
    recv_rtp_extensions_.swap(filtered);
    for (auto& stream : recv_streams_) stream.second->RecreateAudioReceiveStream(recv_rtp_extensions_);
  }
  return true;
}

// The list is in order of preference: the first codec the encoder factory knows becomes the send
// codec, and unknown ones are skipped with a warning. CN, telephone-event and red are helpers that
// are attached to it and can't be chosen themselves. If no codec fits, the result is false and the
// previous send codec spec stays.
bool WebRtcVoiceMediaChannel::SetSendCodecs(const std::vector<AudioCodec>& codecs) {
  // Forgets the earlier telephone event, so InsertDtmf returns false if the new list has none.
  dtmf_payload_type_.reset();
  dtmf_payload_freq_ = -1;
  // A pass of its own, so that one payload type out of range rejects the list before a codec is
  // chosen from it.
  for (const AudioCodec& codec : codecs) {
    if (!IsValidRtpPayloadType(codec.id)) {
      RTC_LOG(LS_WARNING) << "Codec payload type out of range: " << codec.ToString();
      return false;
    }
  }
  // The lowest-rate telephone event, until the send codec's rate picks one.
  std::vector<const AudioCodec*> dtmf_codecs;
  for (const AudioCodec& codec : codecs) {
    if (!IsCodec(codec, "telephone-event")) continue;
    dtmf_codecs.push_back(&codec);
    // Keeps the lowest rate seen so far: with events at 48000 and 8000 in the list, 8000 is held
    // after the loop, whichever came first.
    if (!dtmf_payload_type_ || codec.clockrate < dtmf_payload_freq_) {
      dtmf_payload_type_ = codec.id;
      dtmf_payload_freq_ = codec.clockrate;
    }
  }

  std::optional<webrtc::AudioSendStream::Config::SendCodecSpec> spec;
  std::optional<webrtc::AudioCodecCaps> voice_info;
  webrtc::Call::Config::BitrateConfig bitrate_config;
  for (const AudioCodec& codec : codecs) {
    if (IsCodec(codec, "CN") || IsCodec(codec, "telephone-event") || IsCodec(codec, "red"))
      continue;
    const webrtc::AudioSdpFormat format = FormatOf(codec);
    voice_info = engine_->encoder_factory()->QueryAudioEncoder(format);
    if (!voice_info) {
      RTC_LOG(LS_WARNING) << "Unknown codec " << codec.ToString();
      continue;
    }
    spec.emplace(codec.id, format);
    // A rate of 0 or below leaves codec_bitrate_bps unset.
    if (codec.bitrate > 0) spec->codec_bitrate_bps = codec.bitrate;
    spec->nack_enabled = HasNack(codec);
    spec->transport_cc_enabled = HasTransportCc(codec);
    bitrate_config = GetBitrateConfigForCodec(codec);
    // -1 means the codec names no start rate, so a newly chosen codec begins at 300000 bps.
    if (bitrate_config.start_bitrate_bps == -1) bitrate_config.start_bitrate_bps = 300000;
    break;
  }
  // From here on voice_info is set as well, because the two are filled together for the accepted
  // codec.
  if (!spec) return false;
  // The answer accepted RED when it lists a RED payload type.
  for (const AudioCodec& codec : codecs) {
    if (IsCodec(codec, "red")) {
      // The first RED entry wins; without one the spec carries no RED payload type.
      spec->red_payload_type = codec.id;
      break;
    }
  }

  if (voice_info->allow_comfort_noise) {
    for (const AudioCodec& codec : codecs) {
      // Comfort noise has to run at the clock rate of the send codec. For a codec at 16000,
      // CN/8000 is passed over and CN/16000 is used; a match at a rate other than 8000, 16000 or
      // 32000 is only logged.
      if (!IsCodec(codec, "CN") || codec.clockrate != spec->format.clockrate_hz) continue;
      if (codec.clockrate == 8000 || codec.clockrate == 16000 || codec.clockrate == 32000)
        spec->cng_payload_type = codec.id;
      else
        RTC_LOG(LS_WARNING) << "CN frequency " << codec.clockrate << " not supported.";
      break;
    }
    for (const AudioCodec* codec : dtmf_codecs) {
      // Replaces the lowest-rate event by one at the send codec's rate. This happens only for
      // codecs that allow comfort noise; for the others, and when no rate matches, the lowest one
      // stays.
      if (codec->clockrate != spec->format.clockrate_hz) continue;
      dtmf_payload_type_ = codec->id;
      dtmf_payload_freq_ = codec->clockrate;
      break;
    }
  }

  // Streams are given the spec only when it differs from the current one, so renegotiating the
  // same codec does not disturb them.
  if (send_codec_spec_ != spec) {
    send_codec_spec_ = spec;
    for (auto& stream : send_streams_) stream.second->SetSendCodecSpec(*send_codec_spec_);
  } else {
    // -1 leaves the call's present estimate alone. Sending the start rate again for an unchanged
    // codec would throw the estimate back to it in the middle of a call.
    bitrate_config.start_bitrate_bps = -1;
  }
  call_->SetBitrateConfig(bitrate_config);

  // NACK and transport-cc are negotiated with the send codec but apply to both directions, so a
  // change in either one rebuilds the receive streams. The members are updated first, as
  // AddRecvStream reads them too.
  if (send_codec_spec_->transport_cc_enabled != recv_transport_cc_enabled_ ||
      send_codec_spec_->nack_enabled != recv_nack_enabled_) {
    RTC_LOG(LS_INFO) << "Recreate all the receive streams because the send codec has changed.";
    recv_transport_cc_enabled_ = send_codec_spec_->transport_cc_enabled;
    recv_nack_enabled_ = send_codec_spec_->nack_enabled;
    for (auto& stream : recv_streams_)
      stream.second->RecreateAudioReceiveStream(recv_transport_cc_enabled_, recv_nack_enabled_);
  }
  send_codecs_ = codecs;
  return true;
}

bool WebRtcVoiceMediaChannel::SetMaxSendBitrate(int bps) {
  RTC_LOG(LS_INFO) << "WebRtcVoiceMediaChannel::SetMaxSendBitrate.";
  // Stored before the streams are asked, so a stream added later gets the limit as well.
  max_send_bitrate_bps_ = bps;
  bool all_set = true;
  // The call stands left of && on purpose: turned round, the first refusal would keep the
  // remaining streams from getting the new limit.
  for (auto& stream : send_streams_) all_set = stream.second->SetMaxSendBitrate(bps) && all_set;
  return all_set;
}

// Builds the complete new payload type map before it changes any stream, so a list that is refused
// leaves the present decoders running.
bool WebRtcVoiceMediaChannel::SetRecvCodecs(const std::vector<AudioCodec>& codecs) {
  RTC_LOG(LS_INFO) << "Setting receive voice codecs.";
  for (size_t i = 0; i < codecs.size(); ++i) {
    for (size_t j = i + 1; j < codecs.size(); ++j) {
      // Two codecs on one payload type could not be told apart on arrival, so a list with, say,
      // two entries on 96 is refused.
      if (codecs[i].id == codecs[j].id) {
        RTC_LOG(LS_ERROR) << "Codec payload types overlap.";
        return false;
      }
    }
  }
  WebRtcAudioReceiveStream::DecoderMap decoder_map;
  for (const AudioCodec& codec : codecs) {
    for (const AudioCodec& old : recv_codecs_) {
      // A second payload type for a codec is allowed and only logged.
      if (old.Matches(codec) && old.id != codec.id)
        RTC_LOG(LS_WARNING) << codec.name << " mapped to a second payload type (" << codec.id
                            << ", was already mapped to " << old.id << ")";
    }
    const webrtc::AudioSdpFormat format = FormatOf(codec);
    // CN and telephone-event are exempt from the decoder check; every other codec must be known to
    // the factory.
    if (!IsCodec(codec, "cn") && !IsCodec(codec, "telephone-event") &&
        !engine_->decoder_factory()->IsSupportedDecoder(format)) {
      RTC_LOG(LS_ERROR) << "Unsupported codec: " << FormatText(format);
      return false;
    }
    auto existing = decoder_map_.find(codec.id);
    // A payload type keeps its meaning once used: if 111 is Opus now, a list that puts PCMU on 111
    // fails. Only name, rate and channel count are compared, so the same codec may come back with
    // other parameters.
    if (existing != decoder_map_.end() &&
        !webrtc::CodecNameRateChannelsMatch(format.name, format.clockrate_hz, format.num_channels,
                                           existing->second)) {
      RTC_LOG(LS_ERROR) << "Attempting to use payload type " << codec.id << " for "
                        << codec.name << ", but it is already used for " << existing->second.name;
      return false;
    }
    decoder_map.emplace(codec.id, format);
  }
  // An unchanged map ends here, without a break in playout.
  if (decoder_map == decoder_map_) return true;
  // Uses ChangePlayout rather than SetPlayout, so desired_playout_ still holds what the caller
  // wants while the decoders are being replaced.
  if (playout_) ChangePlayout(false);
  decoder_map_ = decoder_map;
  for (auto& stream : recv_streams_) stream.second->RecreateAudioReceiveStream(decoder_map_);
  recv_codecs_ = codecs;
  // Playout resumes only if it was asked for; a channel that was silent before stays silent.
  if (desired_playout_ && !playout_) ChangePlayout(desired_playout_);
  return true;
}

// Records the caller's wish in desired_playout_, while playout_ tells what the streams are doing
// now. The two differ only during a change of receive codecs.
void WebRtcVoiceMediaChannel::SetPlayout(bool playout) {
  desired_playout_ = playout;
  ChangePlayout(playout);
}

void WebRtcVoiceMediaChannel::ChangePlayout(bool playout) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "WebRtcVoiceMediaChannel::ChangePlayout");
  // A repeated request does not reach the streams.
  if (playout_ == playout) return;
  for (auto& stream : recv_streams_) stream.second->SetPlayout(playout);
  playout_ = playout;
}

void WebRtcVoiceMediaChannel::SetSend(bool send) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "WebRtcVoiceMediaChannel::SetSend");
  if (send_ == send) return;
  if (send) {
    // The engine's processing settings are shared, so the channel applies its own options again
    // when it starts to send.
    engine_->ApplyOptions(options_);
    webrtc::AudioDeviceModuleImpl* adm = engine_->adm();
    // The device is initialised ahead of the first stream, and left alone if it is already
    // initialised or recording.
    if (adm && !adm->RecordingIsInitialized() && !adm->Recording()) {
      const int64_t start_ms = rtc::TimeMillis();
      const int result = adm->InitRecording() == 0 ? 0 : -1;
      // A failed start is logged and reported with its duration, but the streams are still told to
      // send.
      if (result != 0) RTC_LOG(LS_WARNING) << "Failed to initialize recording";
      adm->ReportAudioDevicePeriod(1, result, rtc::TimeMillis() - start_ms);
    }
  }
  for (auto& stream : send_streams_) stream.second->SetSend(send);
  send_ = send;
}

// Returns -1 when the core gives no channel; callers must check for it before they build a stream.
int WebRtcVoiceMediaChannel::CreateVoEChannel() {
  const int channel = engine_->voe()->CreateChannel(engine_->channel_config());
  if (channel == -1)
    RTC_LOG(LS_WARNING) << "CreateVoEChannel" << "() failed, err=" << engine_->voe()->LastError();
  return channel;
}

bool WebRtcVoiceMediaChannel::DeleteVoEChannel(int channel) {
  if (engine_->voe()->DeleteChannel(channel) == -1) {
    RTC_LOG(LS_WARNING) << "DeleteChannel" << "(" << channel
                        << ") failed, err=" << engine_->voe()->LastError();
    return false;
  }
  return true;
}

// The SSRC must not be in use among the send streams. A core channel is made first, and if that
// fails nothing else has changed.
bool WebRtcVoiceMediaChannel::AddSendStream(const StreamParams& sp) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "WebRtcVoiceMediaChannel::AddSendStream");
  RTC_LOG(LS_INFO) << "AddSendStream: " << sp.ToString();
  const uint32_t ssrc = sp.first_ssrc();
  if (send_streams_.count(ssrc)) {
    RTC_LOG(LS_ERROR) << "Stream already exists with ssrc " << ssrc;
    return false;
  }
  const int channel = CreateVoEChannel();
  if (channel == -1) return false;
  webrtc::AudioChainStatsImpl::Global()->ResetUplink();
  // The stream starts from whatever has been negotiated so far. It also gets this channel as its
  // transport, which is how packets come back to SendRtp.
  std::unique_ptr<WebRtcAudioSendStream> stream(new WebRtcAudioSendStream(
      channel, engine_->voe()->audio_transport(), ssrc, sp.cname, send_codec_spec_,
      send_rtp_extensions_, max_send_bitrate_bps_, AudioNetworkAdaptorConfig(), call_, this,
      engine_->encoder_factory()));
  // Taken before the move below empties the unique pointer.
  WebRtcAudioSendStream* added = stream.get();
  send_streams_.emplace(ssrc, std::move(stream));
  // Receiver reports need a sender SSRC of their own, and the first send stream lends its one.
  // Existing receive streams are rebuilt with it, and later ones read it from the member.
  if (send_streams_.size() == 1) {
    receiver_reports_ssrc_ = ssrc;
    for (auto& recv : recv_streams_) recv.second->RecreateAudioReceiveStream(ssrc);
  }
  // Brings the new stream in line with the channel, which may already be sending.
  added->SetSend(send_);
  return true;
}

bool WebRtcVoiceMediaChannel::RemoveSendStream(uint32_t ssrc) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "WebRtcVoiceMediaChannel::RemoveSendStream");
  RTC_LOG(LS_INFO) << "RemoveSendStream: " << ssrc;
  auto it = send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    RTC_LOG(LS_WARNING) << "Try to remove stream with ssrc " << ssrc << " which doesn't exist.";
    return false;
  }
  it->second->SetSend(false);
  // Read before the erase destroys the stream. The stream goes before its core channel, since it
  // was built on that channel.
  const int channel = it->second->channel();
  RTC_LOG(LS_INFO) << "Removing audio send stream " << ssrc << " with VoiceEngine channel #"
                   << channel << ".";
  send_streams_.erase(it);
  const bool deleted = DeleteVoEChannel(channel);
  // Once the last stream has gone the channel falls back to not sending, so a stream added later
  // stays quiet until SetSend(true) is called again.
  if (send_streams_.empty()) SetSend(false);
  return deleted;
}

// Takes exactly one SSRC that is not 0. An SSRC that already has an unsignaled stream is adopted
// instead of being refused as a duplicate.
bool WebRtcVoiceMediaChannel::AddRecvStream(const StreamParams& sp) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "WebRtcVoiceMediaChannel::AddRecvStream");
  RTC_LOG(LS_INFO) << "AddRecvStream: " << sp.ToString();
  if (sp.ssrcs.empty()) {
    RTC_LOG(LS_ERROR) << "No SSRCs in stream parameters: " << sp.ToString();
    return false;
  }
  if (sp.ssrcs.size() > 1) {
    RTC_LOG(LS_ERROR) << "Multiple SSRCs in stream parameters: " << sp.ToString();
    return false;
  }
  const uint32_t ssrc = sp.first_ssrc();
  // 0 is kept as a special value: SetOutputVolume and SetRawAudioSink use it to address the
  // unsignaled streams.
  if (ssrc == 0) {
    RTC_LOG(LS_WARNING) << "AddRecvStream with ssrc==0 is not supported.";
    return false;
  }
  auto unsignaled = std::find(unsignaled_recv_ssrcs_.begin(), unsignaled_recv_ssrcs_.end(), ssrc);
  if (unsignaled != unsignaled_recv_ssrcs_.end()) {
    // Signaling has caught up with a stream that a packet opened. It keeps running with its core
    // channel, gains the sync label, and can no longer be evicted because it leaves the unsignaled
    // list.
    unsignaled_recv_ssrcs_.erase(unsignaled);
    recv_streams_[ssrc]->MaybeRecreateAudioReceiveStream(sp.sync_label);
    return true;
  }
  if (recv_streams_.count(ssrc)) {
    RTC_LOG(LS_ERROR) << "Stream already exists with ssrc " << ssrc;
    return false;
  }
  const int channel = CreateVoEChannel();
  if (channel == -1) return false;
  // Transport-cc is on if either the engine's switch or the send codec asks for it.
  std::unique_ptr<WebRtcAudioReceiveStream> stream(new WebRtcAudioReceiveStream(
      channel, ssrc, receiver_reports_ssrc_,
      engine_->AudioBandwidthAdaptation() || recv_transport_cc_enabled_, recv_nack_enabled_,
      sp.sync_label, recv_rtp_extensions_, call_, this, engine_->decoder_factory(),
      decoder_map_));
  stream->SetPlayout(playout_);
  recv_streams_.emplace(ssrc, std::move(stream));
  return true;
}

bool WebRtcVoiceMediaChannel::RemoveRecvStream(uint32_t ssrc) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(),
                                       "WebRtcVoiceMediaChannel::RemoveRecvStream");
  RTC_LOG(LS_INFO) << "RemoveRecvStream: " << ssrc;
  auto it = recv_streams_.find(ssrc);
  if (it == recv_streams_.end()) {
    RTC_LOG(LS_WARNING) << "Try to remove stream with ssrc " << ssrc << " which doesn't exist.";
    return false;
  }
  // Each SSRC in this list must have an entry in recv_streams_, because other methods look it up
  // with operator[], which would insert a null stream for a missing key.
  unsignaled_recv_ssrcs_.erase(
      std::remove(unsignaled_recv_ssrcs_.begin(), unsignaled_recv_ssrcs_.end(), ssrc),
      unsignaled_recv_ssrcs_.end());
  const int channel = it->second->channel();
  RTC_LOG(LS_INFO) << "Removing audio receive stream " << ssrc << " with VoiceEngine channel #"
                   << channel << ".";
  // The stream lets go of its sink first; the sink itself is destroyed with its raw_audio_sinks_
  // entry below.
  it->second->SetRawAudioSink(nullptr);
  recv_streams_.erase(it);
  raw_audio_sinks_.erase(ssrc);
  const bool deleted = DeleteVoEChannel(channel);
  webrtc::AudioChainStatsImpl::Global()->RemoveDownlink(ssrc);
  return deleted;
}

// Only an unknown SSRC leads any further; a packet that was delivered or failed for another reason
// is finished here. The replay flag is passed along unchanged.
void WebRtcVoiceMediaChannel::OnPacketReceived(rtc::CopyOnWriteBuffer* packet,
                                               const rtc::PacketTime& packet_time, bool replay) {
  webrtc::MediaPacketReceiver* receiver = call_->GetPacketReceiver();
  if (!receiver) return;
  const webrtc::MediaPacketReceiver::DeliveryStatus status = receiver->DeliverPacket(
      webrtc::CallMediaType::kAudio, packet->cdata(), packet->size(), packet_time.timestamp,
      replay);
  if (status != webrtc::MediaPacketReceiver::kDeliveryUnknownSsrc) return;
  OnUnsignaledPacket(packet, packet_time.timestamp, replay);
}

// Opens a receive stream for a sender that signaling has not announced, then delivers the packet
// that revealed it. The newest such stream has the default sink, and the oldest one is removed
// when there are too many.
void WebRtcVoiceMediaChannel::OnUnsignaledPacket(rtc::CopyOnWriteBuffer* packet,
                                                 int64_t packet_time_us, bool replay) {
  // A packet that failed the replay check is no evidence of a sender: it
  // opens no stream (nor evicts one).
  if (replay) return;
  uint32_t ssrc = 0;
  // Without a readable SSRC there is nothing to open a stream for.
  if (!GetRtpSsrc(packet->cdata(), packet->size(), &ssrc)) return;
  const int64_t now_ms = rtc::TimeMillis();
  // At most one attempt per interval, so a burst of packets with changing SSRCs can't make a
  // stream for each. The packets turned away are dropped, and the log line about them is itself
  // held back, with a count of those it passed over.
  if (last_unsignaled_stream_ms_ && now_ms - *last_unsignaled_stream_ms_ < kUnsignaledStreamIntervalMs) {
    uint64_t passed_over = 0;
    if (unsignaled_dropped_.Due(&passed_over))
      RTC_LOG(LS_WARNING) << "Dropped a packet of unsignaled SSRC=" << ssrc
                          << ": an unsignaled receive stream opened less than "
                          << kUnsignaledStreamIntervalMs << " ms ago (" << passed_over
                          << " more since the last line)";
    return;
  }
  // Set before the stream is made, so a failed attempt uses up the interval too.
  last_unsignaled_stream_ms_ = now_ms;
  RTC_LOG(LS_INFO) << "Creating unsignaled receive stream for SSRC=" << ssrc;
  StreamParams sp;
  sp.ssrcs.push_back(ssrc);
  if (!AddRecvStream(sp)) {
    RTC_LOG(LS_WARNING) << "Could not create unsignaled receive stream.";
    return;
  }
  // New entries go to the back, so the front is the oldest and the back the newest; eviction and
  // SetRawAudioSink both rely on that.
  unsignaled_recv_ssrcs_.push_back(ssrc);
  RTC_HISTOGRAM_COUNTS("WebRTC.Audio.NumOfUnsignaledStreams",
                       static_cast<int>(unsignaled_recv_ssrcs_.size()), 1, 100, 101);
  if (unsignaled_recv_ssrcs_.size() > kMaxUnsignaledRecvStreams) {
    const uint32_t oldest = unsignaled_recv_ssrcs_.front();
    RTC_LOG(LS_INFO) << "Removing unsignaled receive stream with SSRC=" << oldest;
    // Also takes the SSRC out of the list, which brings it back to the limit.
    RemoveRecvStream(oldest);
  }
  // A volume set earlier for SSRC 0 is applied now that there is a stream to take it.
  SetOutputVolume(ssrc, default_recv_volume_);
  if (default_sink_) {
    // All streams drop the old proxy before the reset below destroys it; afterwards only the new
    // stream is given the fresh one.
    for (uint32_t drop_ssrc : unsignaled_recv_ssrcs_) recv_streams_[drop_ssrc]->SetRawAudioSink(nullptr);
    default_sink_proxy_.reset(new ForwardingAudioSink(default_sink_.get()));
    recv_streams_[ssrc]->SetRawAudioSink(default_sink_proxy_.get());
  }
  // The first delivery failed for want of a stream, so the packet is sent in again. The receiver
  // was already found not to be null in OnPacketReceived.
  webrtc::MediaPacketReceiver* receiver = call_->GetPacketReceiver();
  receiver->DeliverPacket(webrtc::CallMediaType::kAudio, packet->cdata(), packet->size(),
                          packet_time_us, replay);
}

// The delivery status is ignored: unlike an RTP packet, RTCP never opens a stream here.
void WebRtcVoiceMediaChannel::OnRtcpReceived(rtc::CopyOnWriteBuffer* packet,
                                             const rtc::PacketTime& packet_time) {
  if (webrtc::MediaPacketReceiver* receiver = call_->GetPacketReceiver())
    receiver->DeliverPacket(webrtc::CallMediaType::kAudio, packet->cdata(), packet->size(),
                            packet_time.timestamp, false);
}

void WebRtcVoiceMediaChannel::OnReadyToSend(bool ready) {
  RTC_LOG(LS_VERBOSE) << "OnReadyToSend: " << (ready ? "Ready." : "Not ready.");
  call_->SetMediaNetworkState(webrtc::CallMediaType::kAudio, ready ? kNetworkUp : kNetworkDown);
}

void WebRtcVoiceMediaChannel::OnNetworkRouteChanged(const std::string& transport_name,
                                                    const rtc::NetworkRoute& route) {
  call_->OnRouteChange(transport_name, route);
}

void WebRtcVoiceMediaChannel::OnTransportOverheadChanged(int overhead) {
  call_->OnTransportOverhead(webrtc::CallMediaType::kAudio, overhead);
}

// Sets the source, then the mute state, then the options, and stops at the first failure. Options
// are taken over only when enabling. For an SSRC without a stream the result is false even when
// disabling with no source, because MuteStream needs the stream.
bool WebRtcVoiceMediaChannel::SetAudioSend(uint32_t ssrc, bool enable,
                                           const AudioOptions* options, AudioSource* source) {
  if (!SetLocalSource(ssrc, source)) return false;
  if (!MuteStream(ssrc, !enable)) return false;
  if (enable && options) return SetOptions(*options);
  return true;
}

bool WebRtcVoiceMediaChannel::SetLocalSource(uint32_t ssrc, AudioSource* source) {
  auto it = send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    // Clearing the source of a stream that doesn't exist has nothing to do and succeeds; setting
    // one is an error.
    if (source) {
      RTC_LOG(LS_ERROR) << "SetLocalSource failed with ssrc " << ssrc;
      return false;
    }
    return true;
  }
  if (source)
    it->second->SetSource(source);
  else
    it->second->ClearSource();
  return true;
}

bool WebRtcVoiceMediaChannel::MuteStream(uint32_t ssrc, bool muted) {
  auto it = send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    RTC_LOG(LS_WARNING) << "The specified ssrc " << ssrc << " is not in use.";
    return false;
  }
  it->second->SetMuted(muted);
  bool all_muted = muted;
  // The processing module serves all streams, so it is told that its output is muted only if every
  // one of them is. With SSRC 11 muted and 12 not, the value passed is false.
  for (const auto& stream : send_streams_) all_muted = all_muted && stream.second->muted();
  engine_->apm()->set_output_will_be_muted(all_muted);
  return true;
}

// Needs a telephone event from the last SetSendCodecs and an existing send stream. SSRC 0 picks
// the first stream in the map, which is end() and so refused when there is none.
bool WebRtcVoiceMediaChannel::InsertDtmf(uint32_t ssrc, int event, int duration_ms) {
  RTC_LOG(LS_INFO) << "WebRtcVoiceMediaChannel::InsertDtmf";
  if (!dtmf_payload_type_) return false;
  auto it = ssrc == 0 ? send_streams_.begin() : send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    RTC_LOG(LS_WARNING) << "The specified ssrc " << ssrc << " is not in use.";
    return false;
  }
  // The event code travels in a single byte, hence 0 to 255. The duration is passed on unchecked.
  if (event < 0 || event > 255) {
    RTC_LOG(LS_WARNING) << "DTMF event code " << event << " out of range.";
    return false;
  }
  return it->second->SendTelephoneEvent(*dtmf_payload_type_, dtmf_payload_freq_, event,
                                        duration_ms);
}

bool WebRtcVoiceMediaChannel::SetOutputVolume(uint32_t ssrc, double volume) {
  std::vector<uint32_t> ssrcs(1, ssrc);
  // SSRC 0 sets the volume for unsignaled streams, both those open now and those still to come.
  // With none open the loop below does nothing and the result is true.
  if (ssrc == 0) {
    default_recv_volume_ = volume;
    ssrcs = unsignaled_recv_ssrcs_;
  }
  for (uint32_t target : ssrcs) {
    auto it = recv_streams_.find(target);
    if (it == recv_streams_.end()) {
      RTC_LOG(LS_WARNING) << "SetOutputVolume: no recv stream " << target;
      return false;
    }
    it->second->SetOutputVolume(volume);
    RTC_LOG(LS_INFO) << "SetOutputVolume() to " << volume << " for recv stream with ssrc "
                     << target;
  }
  return true;
}

// With an SSRC the sink goes to that stream; with 0 it becomes the default sink for the newest
// unsignaled stream. A null sink removes the current one.
void WebRtcVoiceMediaChannel::SetRawAudioSink(uint32_t ssrc,
                                              std::unique_ptr<webrtc::AudioSinkInterface> sink) {
  RTC_LOG(LS_VERBOSE) << "WebRtcVoiceMediaChannel::SetRawAudioSink: ssrc:" << ssrc << " "
                      << (sink ? "(ptr)" : "NULL");
  if (ssrc != 0) {
    auto it = recv_streams_.find(ssrc);
    if (it == recv_streams_.end()) {
      RTC_LOG(LS_WARNING) << "SetRawAudioSink: no recv stream " << ssrc;
      return;
    }
    // The stream is switched to the new sink before the map assignment destroys the one it
    // replaces.
    it->second->SetRawAudioSink(sink.get());
    raw_audio_sinks_[ssrc] = std::move(sink);
    return;
  }
  default_sink_ = std::move(sink);
  // With no unsignaled stream yet the sink just waits; OnUnsignaledPacket attaches it when one
  // opens.
  if (unsignaled_recv_ssrcs_.empty()) return;
  WebRtcAudioReceiveStream* newest = recv_streams_[unsignaled_recv_ssrcs_.back()].get();
  newest->SetRawAudioSink(nullptr);
  default_sink_proxy_.reset(default_sink_ ? new ForwardingAudioSink(default_sink_.get()) : nullptr);
  newest->SetRawAudioSink(default_sink_proxy_.get());
}

// Changes this one stream only. The channel's own limit is not updated, so the next
// SetMaxSendBitrate overrides the value.
void WebRtcVoiceMediaChannel::SetAudioSendBitrate(uint32_t ssrc, int bps) {
  auto it = send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    RTC_LOG(LS_WARNING) << "Try to set audio send stream bps with ssrc " << ssrc
                        << " which doesn't exist.";
    return;
  }
  it->second->SetMaxSendBitrate(bps);
}

// Streams at level 0 are left out, so an empty result means that nothing is audible at the moment.
void WebRtcVoiceMediaChannel::GetActiveStreams(std::vector<std::pair<uint32_t, int>>* actives) {
  actives->clear();
  for (const auto& stream : recv_streams_) {
    const int level = stream.second->GetOutputLevel();
    if (level > 0) actives->emplace_back(stream.first, level);
  }
}

// The loudest stream decides; without receive streams the level is 0.
int WebRtcVoiceMediaChannel::GetOutputLevel() {
  int highest = 0;
  for (const auto& stream : recv_streams_) highest = std::max(highest, stream.second->GetOutputLevel());
  return highest;
}

// An unknown SSRC gives an empty list rather than an error.
std::vector<RtpSource> WebRtcVoiceMediaChannel::GetSources(uint32_t ssrc) const {
  auto it = recv_streams_.find(ssrc);
  return it == recv_streams_.end() ? std::vector<RtpSource>() : it->second->GetSources();
}

}  // namespace cricket
