/*
 * Controls one call-level audio send stream. Captured audio does not pass through that stream's
 * interface here: the source calls OnData, which pushes it to the voice engine transport under the
 * channel's id. Settings collect in config_ and reach the stream as a whole through Reconfigure,
 * and UpdateSendState starts it only when sending is on, a source is attached and the encoding is
 * active. The target bitrate is worked out from the channel's limit, the encoding's maximum and
 * the codec's own range. Without a stream the setters still update the stored state.
 */
#include "webrtc/media/engine/webrtc_audio_send_stream.h"

#include <algorithm>

#include "webrtc/media/base/codec.h"
#include "webrtc/modules/audio_device/include/audio_transport.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

constexpr int kNackHistoryMs = 5000;
// Opus under send-side estimation: 6 kbps up to the encoding's maximum or
// 32 kbps, with 50 bytes of IPv4, UDP, SRTP and RTP headers a 60 ms packet
// (6666 bps) on top when the overhead counts.
constexpr int kOpusMinBitrateBps = 6000;
constexpr int kOpusDefaultMaxBitrateBps = 32000;
// 50 bytes are 400 bits, and 400 bits every 0.060 s make 6666 bps, the fraction dropped.
constexpr int kOverheadBps = 6666;

}  // namespace

std::optional<int> WebRtcAudioSendStream::ComputeSendBitrate(
    int max_send_bitrate_bps, std::optional<int> rtp_max_bitrate_bps,
    const webrtc::AudioCodecSpec& spec) {
  // A limit of zero or less counts as no limit. A channel limit of 64000 with an encoding maximum
  // of 40000 gives 40000; 0 with 40000 also gives 40000; 64000 with 0 stays 64000. If neither is
  // positive, bps ends at zero or below and the codec's default is returned.
  int bps = max_send_bitrate_bps;
  if (rtp_max_bitrate_bps) {
    if (*rtp_max_bitrate_bps > 0 && max_send_bitrate_bps > 0)
      bps = std::min(*rtp_max_bitrate_bps, max_send_bitrate_bps);
    else if (*rtp_max_bitrate_bps > 0 || max_send_bitrate_bps <= 0)
      bps = *rtp_max_bitrate_bps;
  }
  if (bps <= 0) return spec.info.default_bitrate_bps;
  // Raising the rate to the codec's minimum would break the limit, so the request is refused
  // instead.
  if (bps < spec.info.min_bitrate_bps) {
    RTC_LOG(LS_ERROR) << "Failed to set codec " << spec.format.name << " to bitrate " << bps
                      << " bps" << ", requires at least " << spec.info.min_bitrate_bps << " bps.";
    return std::nullopt;
  }
  // A codec with a single rate cannot use a higher limit, so any limit it can meet gives its
  // default.
  if (spec.info.min_bitrate_bps == spec.info.max_bitrate_bps) return spec.info.default_bitrate_bps;
  return std::min(bps, spec.info.max_bitrate_bps);
}

WebRtcAudioSendStream::WebRtcAudioSendStream(
    int channel, webrtc::AudioTransport* voe_audio_transport, uint32_t ssrc,
    const std::string& c_name,
    const std::optional<webrtc::AudioSendStream::Config::SendCodecSpec>& spec,
    const std::vector<webrtc::RtpExtension>& extensions, int max_send_bitrate_bps,
    const std::optional<std::string>& audio_network_adaptor_config, webrtc::Call* call,
    webrtc::Transport* send_transport, webrtc::AudioEncoderFactory* encoder_factory)
    : voe_audio_transport_(voe_audio_transport),
      call_(call),
      encoder_factory_(encoder_factory),
      send_side_bwe_with_overhead_(
          webrtc::field_trial::IsEnabled("WebRTC-SendSideBwe-WithOverhead")),
      max_send_bitrate_bps_(max_send_bitrate_bps) {
  config_.rtp.ssrc = ssrc;
  config_.rtp.c_name = c_name;
  config_.rtp.extensions = extensions;
  config_.audio_network_adaptor_config = audio_network_adaptor_config;
  config_.voe_channel_id = channel;
  config_.send_transport = send_transport;
  // The stream makes its encoder from the negotiated format with this factory.
  config_.encoder_factory = encoder_factory;
  // EncodingMaxBitrate and UpdateSendState read encodings[0] without a check, so this entry must
  // exist before SetSendCodecSpec runs.
  rtp_parameters_.encodings.emplace_back();
  rtp_parameters_.encodings[0].ssrc = ssrc;
  // stream_ is still null, so the reconfiguration inside does nothing; the codec settings reach
  // the stream through the config_ passed at creation.
  if (spec) SetSendCodecSpec(*spec);
  stream_ = call_->CreateAudioSendStream(config_);
}

WebRtcAudioSendStream::~WebRtcAudioSendStream() {
  // Detaches from the source first, so that it no longer holds this object as its sink, and stops
  // the stream before it is destroyed.
  ClearSource();
  if (stream_) call_->DestroyAudioSendStream(stream_);
}

void WebRtcAudioSendStream::SetSendCodecSpec(
    const webrtc::AudioSendStream::Config::SendCodecSpec& spec) {
  config_.rtp.nack.rtp_history_ms = spec.nack_enabled ? kNackHistoryMs : 0;
  config_.send_codec_spec = spec;
  std::optional<webrtc::AudioCodecCaps> info = encoder_factory_->QueryAudioEncoder(spec.format);
  if (!info) {
    // The factory does not know the format, so there is no range to work with: SetMaxSendBitrate
    // and SetRtpParameters skip their bitrate checks until a known codec is set.
    audio_codec_spec_.reset();
    return;
  }
  // A bitrate given with the codec replaces the default in this local copy, clamped to the codec's
  // range: with a range of 6000 to 128000, a request of 4000 becomes 6000. ComputeSendBitrate
  // returns this default when no limit applies.
  if (spec.codec_bitrate_bps)
    info->default_bitrate_bps =
        std::max(info->min_bitrate_bps, std::min(*spec.codec_bitrate_bps, info->max_bitrate_bps));
  audio_codec_spec_ = webrtc::AudioCodecSpec{spec.format, *info};
  // Needs the adjusted default from above. The result is empty when the limits lie below the
  // codec's minimum.
  config_.send_codec_spec->codec_bitrate_bps =
      ComputeSendBitrate(max_send_bitrate_bps_, EncodingMaxBitrate(), *audio_codec_spec_);
  UpdateAllowedBitrateRange();
  ReconfigureStream();
}

void WebRtcAudioSendStream::SetRtpExtensions(const std::vector<webrtc::RtpExtension>& extensions) {
  config_.rtp.extensions = extensions;
  ReconfigureStream();
}

void WebRtcAudioSendStream::SetAudioNetworkAdaptorConfig(
    const std::optional<std::string>& config) {
  if (config_.audio_network_adaptor_config == config) return;
  config_.audio_network_adaptor_config = config;
  UpdateAllowedBitrateRange();
  ReconfigureStream();
}

// Without a send codec there is no range to check against: the limit is
// stored for the codec to come and the target stays as it is.
bool WebRtcAudioSendStream::SetMaxSendBitrate(int bps) {
  if (!audio_codec_spec_) {
    max_send_bitrate_bps_ = bps;
    return true;
  }
  std::optional<int> send_rate = ComputeSendBitrate(bps, EncodingMaxBitrate(), *audio_codec_spec_);
  if (!send_rate) return false;
  max_send_bitrate_bps_ = bps;
  // A new limit need not move the rate, as with a single-rate codec, and then the stream is left
  // alone. audio_codec_spec_ is filled only after config_.send_codec_spec, so the latter holds a
  // value here.
  if (config_.send_codec_spec->codec_bitrate_bps != send_rate) {
    config_.send_codec_spec->codec_bitrate_bps = send_rate;
    ReconfigureStream();
  }
  return true;
}

bool WebRtcAudioSendStream::SetRtpParameters(const webrtc::RtpParameters& parameters) {
  if (parameters.encodings.size() != 1) {
    RTC_LOG(LS_ERROR) << "Attempted to set RtpParameters without exactly one encoding";
    return false;
  }
  if (parameters.encodings[0].ssrc != rtp_parameters_.encodings[0].ssrc) {
    RTC_LOG(LS_ERROR) << "Attempted to set RtpParameters with modified SSRC";
    return false;
  }
  // The rate is worked out before anything is stored, so a refused call leaves the previous
  // parameters in force.
  std::optional<int> send_rate;
  if (audio_codec_spec_) {
    send_rate = ComputeSendBitrate(max_send_bitrate_bps_, parameters.encodings[0].max_bitrate_bps,
                                   *audio_codec_spec_);
    if (!send_rate) return false;
  }
  // Has to be compared before the assignment below, because EncodingMaxBitrate reads
  // rtp_parameters_.
  const bool max_changed = parameters.encodings[0].max_bitrate_bps != EncodingMaxBitrate();
  rtp_parameters_ = parameters;
  if (max_changed) {
    if (send_rate && config_.send_codec_spec) config_.send_codec_spec->codec_bitrate_bps = send_rate;
    UpdateAllowedBitrateRange();
    ReconfigureStream();
  } else {
    // Applies a change of the encoding's active flag, which needs no new configuration.
    UpdateSendState();
  }
  return true;
}

void WebRtcAudioSendStream::SetSend(bool send) {
  send_ = send;
  UpdateSendState();
}

void WebRtcAudioSendStream::SetMuted(bool muted) {
  if (stream_) stream_->SetMuted(muted);
  muted_ = muted;
}

void WebRtcAudioSendStream::SetSource(AudioSource* source) {
  // A second source is ignored without a word. The source must not be null, as it is dereferenced
  // at once.
  if (source_) return;
  source->SetSink(this);
  source_ = source;
  UpdateSendState();
}

void WebRtcAudioSendStream::ClearSource() {
  if (source_) source_->SetSink(nullptr);
  source_ = nullptr;
  UpdateSendState();
}

bool WebRtcAudioSendStream::SendTelephoneEvent(int payload_type, int payload_frequency, int event,
                                               int duration_ms) {
  return stream_ && stream_->SendTelephoneEvent(payload_type, payload_frequency, event, duration_ms);
}

webrtc::AudioSendStream::Stats WebRtcAudioSendStream::GetStats() const {
  return stream_ ? stream_->GetStats() : webrtc::AudioSendStream::Stats();
}

void WebRtcAudioSendStream::OnData(const void* audio_data, int bits_per_sample, int sample_rate,
                                   size_t number_of_channels, size_t number_of_frames) {
  // Checks that deliveries do not overlap. The channel id read below is set once in the
  // constructor, so the capture thread can read it while the worker thread changes other settings.
  RTC_CHECK_RUNS_SERIALIZED(&audio_capture_race_checker_);
  voe_audio_transport_->PushCaptureData(config_.voe_channel_id, audio_data, bits_per_sample,
                                        sample_rate, number_of_channels, number_of_frames);
}

void WebRtcAudioSendStream::OnClose() {
  // The source itself is closing, so unlike ClearSource this makes no call back into it.
  source_ = nullptr;
  UpdateSendState();
}

void WebRtcAudioSendStream::UpdateSendState() {
  if (!stream_) return;
  if (send_ && source_ && rtp_parameters_.encodings[0].active)
    stream_->Start();
  else
    stream_->Stop();
}

void WebRtcAudioSendStream::UpdateAllowedBitrateRange() {
  // For other codecs, or with the trial off, the range in config_ is left untouched.
  if (!config_.send_codec_spec || !CodecNamesEq(config_.send_codec_spec->format.name, "opus") ||
      !webrtc::field_trial::IsEnabled("WebRTC-Audio-SendSideBwe"))
    return;
  config_.min_bitrate_bps = kOpusMinBitrateBps;
  config_.max_bitrate_bps = EncodingMaxBitrate().value_or(kOpusDefaultMaxBitrateBps);
  // Both ends move by the same amount: an encoding maximum of 24000 gives 12666 to 30666, and no
  // maximum gives 12666 to 38666.
  if (send_side_bwe_with_overhead_) {
    config_.min_bitrate_bps += kOverheadBps;
    config_.max_bitrate_bps += kOverheadBps;
  }
}

void WebRtcAudioSendStream::ReconfigureStream() {
  if (stream_) stream_->Reconfigure(config_);
}

}  // namespace cricket
