// The voice media channel's statistics and its RTP parameters.

#include "webrtc/media/engine/rtp_parameters_equality.h"
#include "webrtc/media/engine/stream_stats_memory.h"
#include "webrtc/media/engine/webrtcvoicemediachannel.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

// A send rate needs 1 ms between calls, a receive rate 501 ms.
constexpr int64_t kMinSendIntervalMs = 1;

// Merges two sources: one snapshot of the stream's own counters, copied across, and a rate sample
// that the stream's stats_memory() works out from those counters and now_ms. The memory belongs to
// the stream, so everyone who reads the channel's statistics shares it.
VoiceSenderInfo SenderInfoOf(WebRtcAudioSendStream* stream, bool sending, int64_t now_ms) {
  const webrtc::AudioSendStream::Stats stats = stream->GetStats();
  VoiceSenderInfo info;
  info.add_ssrc(stats.local_ssrc);
  info.bytes_sent = stats.bytes_sent;
  // Fed from the same snapshot as the fields around it, so the rates and the totals in one report
  // describe the same moment. A second GetStats() call here could return newer counters.
  const StreamStatsMemory::Sample sample = stream->stats_memory().Take(
      stats.bytes_sent, stats.packets_sent, stats.packets_lost, now_ms, kMinSendIntervalMs);
  // A negative sample is reported as 0, so a sample of -1 gives 0 while 64000 passes unchanged.
  info.bitrate_sent = sample.bitrate_bps < 0 ? 0 : sample.bitrate_bps;
  info.media_bitrate_sent = stats.media_bitrate_bps;
  info.padding_bitrate_sent = stats.padding_bitrate_bps;
  info.packets_sent = stats.packets_sent;
  info.packets_lost = stats.packets_lost;
  info.fraction_lost = stats.fraction_lost;
  info.packets_sent_per_second = sample.packets_delta;
  info.packets_lost_per_second = sample.lost_delta;
  info.rtt_ms = stats.rtt_ms;
  info.codec_name = stats.codec_name;
  info.codec_payload_type = stats.codec_payload_type;
  info.jitter_ms = stats.jitter_ms;
  info.audio_level = stats.audio_level;
  info.aec_quality_min = stats.aec_quality_min;
  info.echo_delay_median_ms = stats.echo_delay_median_ms;
  info.echo_delay_std_ms = stats.echo_delay_std_ms;
  info.echo_return_loss = stats.echo_return_loss;
  info.echo_return_loss_enhancement = stats.echo_return_loss_enhancement;
  info.residual_echo_likelihood = stats.residual_echo_likelihood;
  info.residual_echo_likelihood_recent_max = stats.residual_echo_likelihood_recent_max;
  // The flag is masked while the channel is not sending, so a detection still held in the stream's
  // stats is not reported after sending stops.
  info.typing_noise_detected = sending && stats.typing_noise_detected;
  info.max_audio_delay = stats.uplink_delay_max_ms;
  info.min_audio_delay = stats.uplink_delay_min_ms;
  info.avg_audio_delay = stats.uplink_delay_average_ms;
  info.all_audio_uplink_delay = stats.uplink_delay_total_ms;
  return info;
}

// The receiving counterpart of SenderInfoOf, with its own minimum interval for the rate sample.
// The explicit casts bring the stream's counters and delays to the int type used here.
VoiceReceiverInfo ReceiverInfoOf(WebRtcAudioReceiveStream* stream, int64_t now_ms) {
  const webrtc::AudioReceiveStream::Stats stats = stream->GetStats();
  VoiceReceiverInfo info;
  info.add_ssrc(stats.remote_ssrc);
  info.bytes_rcvd = stats.bytes_rcvd;
  const StreamStatsMemory::Sample sample =
      stream->stats_memory().Take(stats.bytes_rcvd, static_cast<int>(stats.packets_rcvd),
                                  static_cast<int>(stats.packets_lost), now_ms,
                                  StreamStatsMemory::kMinReceiveIntervalMs);
  // Passed on as sampled, without the floor at 0 that SenderInfoOf applies, so a reader has to
  // expect a negative value here.
  info.bitrate_rcvd = sample.bitrate_bps;
  info.packets_rcvd = static_cast<int>(stats.packets_rcvd);
  info.packets_lost = static_cast<int>(stats.packets_lost);
  info.fraction_lost = stats.fraction_lost;
  info.packets_rcvd_per_second = sample.packets_delta;
  info.packets_lost_per_second = sample.lost_delta;
  info.codec_name = stats.codec_name;
  info.codec_payload_type = stats.codec_payload_type;
  info.jitter_ms = static_cast<int>(stats.jitter_ms);
  info.jitter_buffer_ms = static_cast<int>(stats.jitter_buffer_ms);
  info.jitter_buffer_preferred_ms = static_cast<int>(stats.jitter_buffer_preferred_ms);
  info.delay_estimate_ms = static_cast<int>(stats.delay_estimate_ms);
  info.audio_level = stats.audio_level;
  // The rates are picked by position: slots 0, 1, 2, 4 and 5 are reported and slot 3 is left out.
  // Reordering them where the stats are filled would put values under the wrong names without a
  // compile error.
  info.expand_rate = SharePercent(stats.rates[0]);
  info.speech_expand_rate = SharePercent(stats.rates[1]);
  info.secondary_decoded_rate = SharePercent(stats.rates[2]);
  info.accelerate_rate = SharePercent(stats.rates[4]);
  info.preemptive_expand_rate = SharePercent(stats.rates[5]);
  info.decoding_calls_to_silence_generator = stats.decoding_calls_to_silence_generator;
  info.decoding_calls_to_neteq = stats.decoding_calls_to_neteq;
  info.decoding_normal = stats.decoding_normal;
  info.decoding_plc = stats.decoding_plc;
  info.decoding_cng = stats.decoding_cng;
  info.decoding_plc_cng = stats.decoding_plc_cng;
  info.decoding_muted_output = stats.decoding_muted_output;
  info.capture_start_ntp_time_ms = stats.capture_start_ntp_time_ms;
  info.base_rate = SharePercent(stats.base_rate);
  info.retrans_rate = SharePercent(stats.retrans_rate);
  info.fec_rate = SharePercent(stats.fec_rate);
  info.recover_rate = SharePercent(stats.recover_rate);
  info.base_loss = SharePercent(stats.base_loss);
  info.after_retrans_loss = SharePercent(stats.after_retrans_loss);
  info.all_loss = SharePercent(stats.all_loss);
  info.base_max_interval_ms = stats.base_max_interval_ms;
  info.base_min_interval_ms = stats.base_min_interval_ms;
  info.statis_total_count = stats.statis_total_count;
  info.all_audio_downlink_delay = stats.downlink_total_delay_ms;
  info.audio_receive_quality = stats.audio_loss_level;
  return info;
}

}  // namespace

// Appends to info and does not clear it first, so passing an object that already holds a report
// leaves the old entries in place. It returns true even with no streams, when only the codec lists
// are filled.
bool WebRtcVoiceMediaChannel::GetStats(VoiceMediaInfo* info) {
  // Read once for the whole report, so the rate samples of all streams end at the same instant.
  const int64_t now_ms = rtc::TimeMillis();
  // send_ is a single flag for the channel, so every sender in the report gets the same sending
  // state.
  for (auto& stream : send_streams_)
    info->senders.push_back(SenderInfoOf(stream.second.get(), send_, now_ms));
  for (auto& stream : recv_streams_)
    info->receivers.push_back(ReceiverInfoOf(stream.second.get(), now_ms));
  // Keyed by payload type. If two codecs in the list share an id, emplace keeps the first one.
  for (const AudioCodec& codec : send_codecs_)
    info->send_codecs.emplace(codec.id, codec.ToCodecParameters());
  for (const AudioCodec& codec : recv_codecs_)
    info->receive_codecs.emplace(codec.id, codec.ToCodecParameters());
  return true;
}

// Joins the stream's own parameters with the codec list, which is held per channel. An unknown
// SSRC yields default-constructed parameters, and only the log tells the reason.
webrtc::RtpParameters WebRtcVoiceMediaChannel::GetRtpSendParameters(uint32_t ssrc) const {
  auto it = send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    RTC_LOG(LS_WARNING) << "Attempting to get RTP send parameters for stream "
                        << "with ssrc " << ssrc << " which doesn't exist.";
    return webrtc::RtpParameters();
  }
  webrtc::RtpParameters parameters = it->second->rtp_parameters();
  // Works on a local copy, so the stream's parameters stay untouched. Without the clear, any
  // codecs already in the copy would be listed ahead of the channel's.
  parameters.codecs.clear();
  for (const AudioCodec& codec : send_codecs_) parameters.codecs.push_back(codec.ToCodecParameters());
  return parameters;
}

// Meant for a read, modify, write cycle: take the result of GetRtpSendParameters, change something
// other than the codecs and pass it back. The stream then decides whether the rest is acceptable.
bool WebRtcVoiceMediaChannel::SetRtpSendParameters(uint32_t ssrc,
                                                   const webrtc::RtpParameters& parameters) {
  auto it = send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    RTC_LOG(LS_WARNING) << "Attempting to set RTP send parameters for stream "
                        << "with ssrc " << ssrc << " which doesn't exist.";
    return false;
  }
  // The codecs must match the current list in order as well as content: with payload types 111, 0
  // in use, passing 0, 111 is refused. Parameters read before send_codecs_ changed are refused
  // too.
  if (!(GetRtpSendParameters(ssrc).codecs == parameters.codecs)) {
    RTC_LOG(LS_ERROR) << "Using SetParameters to change the set of codecs "
                      << "is not currently supported.";
    return false;
  }
  return it->second->SetRtpParameters(parameters);
}

// SSRC 0 stands for the default unsignaled stream. Success gives exactly one encoding, while both
// failure paths return none, which lets a caller tell them apart.
webrtc::RtpParameters WebRtcVoiceMediaChannel::GetRtpReceiveParameters(uint32_t ssrc) const {
  webrtc::RtpParameters parameters;
  if (ssrc == 0) {
    // The test is for a default sink, not for an existing unsignaled stream, so this succeeds even
    // before the first such packet arrives.
    if (!default_sink_) {
      RTC_LOG(LS_WARNING) << "Attempting to get RTP parameters for the default, unsignaled "
                             "audio receive stream, but not yet configured to receive such a "
                             "stream.";
      return parameters;
    }
    // The encoding is left without an SSRC, since this entry describes whichever stream turns up
    // unannounced.
    parameters.encodings.emplace_back();
  } else {
    if (!recv_streams_.count(ssrc)) {
      RTC_LOG(LS_WARNING) << "Attempting to get RTP receive parameters for stream "
                          << "with ssrc " << ssrc << " which doesn't exist.";
      return parameters;
    }
    parameters.encodings.emplace_back();
    parameters.encodings[0].ssrc = ssrc;
  }
  for (const AudioCodec& codec : recv_codecs_) parameters.codecs.push_back(codec.ToCodecParameters());
  return parameters;
}

// Applies nothing: it returns true only if the given parameters equal the current ones.
bool WebRtcVoiceMediaChannel::SetRtpReceiveParameters(uint32_t ssrc,
                                                      const webrtc::RtpParameters& parameters) {
  // These lookups must come before the comparison. For an unknown stream GetRtpReceiveParameters
  // returns empty parameters, so a caller passing empty ones would otherwise match and be told the
  // call succeeded.
  if (ssrc == 0) {
    if (!default_sink_) {
      RTC_LOG(LS_WARNING) << "Attempting to set RTP parameters for the default, unsignaled "
                             "audio receive stream, but not yet configured to receive such a "
                             "stream.";
      return false;
    }
  } else if (!recv_streams_.count(ssrc)) {
    RTC_LOG(LS_WARNING) << "Attempting to set RTP receive parameters for stream "
                        << "with ssrc " << ssrc << " which doesn't exist.";
    return false;
  }
  if (!(GetRtpReceiveParameters(ssrc) == parameters)) {
    RTC_LOG(LS_ERROR) << "Changing the RTP receive parameters is currently "
                      << "unsupported.";
    return false;
  }
  return true;
}

}  // namespace cricket
