/*
 * Connects one received audio stream to its voice engine channel. The constructor configures the
 * channel through channel_proxy_ and registers for packets of the remote SSRC last; the destructor
 * undoes this in a matching order. Packets enter through OnRtpPacket() and DeliverRtcp(), and
 * between Start() and Stop() the stream is a mixer source whose audio is fetched through
 * GetAudioFrameWithInfo(). GetStats() collects the channel's counters and also feeds the loss
 * filter, which Start() resets under the same lock.
 */
#include "webrtc/audio/audio_receive_stream.h"

#include <string>
#include <utility>

#include "webrtc/api/call_server_switches.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/audio/audio_send_stream.h"
#include "webrtc/audio/audio_state.h"
#include "webrtc/call/send_side/send_transport_controller.h"
#include "webrtc/media/base/mediachannel.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/audio_coding/acm2/module/voice_network_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/audio_chain_stats_impl.h"
#include "webrtc/modules/rtp_rtcp/source/audio_red_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/received_packet_tracker.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/voice_engine/channel_proxy.h"

namespace webrtc {
namespace internal {
namespace {

// One in Q14 fixed point: a rate of 4096 becomes 4096 / 16384 = 0.25.
constexpr float kQ14 = 16384.0f;

// Hands the channel's playout to a sink the caller keeps.
class BorrowedSink : public AudioSinkInterface {
 public:
  // The pointer is neither owned nor tested for null; SetSink() creates a wrapper only for a sink
  // that is not null.
  explicit BorrowedSink(AudioSinkInterface* sink) : sink_(sink) {}
  void OnData(const int16_t* samples, size_t samples_per_channel, int sample_rate,
              size_t channels, uint32_t timestamp) override {
    sink_->OnData(samples, samples_per_channel, sample_rate, channels, timestamp);
  }

 private:
  AudioSinkInterface* const sink_;
};

}  // namespace

AudioReceiveStream::AudioReceiveStream(const Config& config, AudioState* audio_state,
                                       std::unique_ptr<voe::ChannelProxy> channel_proxy,
                                       RtpReceiverController* receiver_controller,
                                       const CallStreamContext& context, const Clock* clock)
    : clock_(clock ? clock : Clock::GetRealTimeClock()),
      config_(config),
      audio_state_(audio_state),
      audio_state_reference_(audio_state),
      channel_proxy_(std::move(channel_proxy)),
      loss_level_filter_(kLossLevelWindowMs) {
  ResetLossLevelFilter();
  RTC_LOG(LS_INFO) << "AudioReceiveStream: " << config_.ToString();
  channel_proxy_->SetRtcEventLog(context.event_log);
  channel_proxy_->SetLocalSSRC(config_.rtp.local_ssrc);
  // A history of 0 turns NACK off. Otherwise the length in milliseconds is divided by 20 to get a
  // packet count, so 1000 ms gives 50.
  channel_proxy_->SetNACKStatus(config_.rtp.nack.rtp_history_ms != 0,
                                config_.rtp.nack.rtp_history_ms / 20);
  // This has to precede the comparison below, which would accept a null factory if the channel's
  // were null too.
  RTC_CHECK(config.decoder_factory);
  // The channel decodes with its own factory; a stream configured with
  // another would list codecs the channel cannot make.
  // The factories print as pointers: RTC_CHECK_EQ over their raw pointers,
  // reported under the factories' own names.
  if (std::string* mismatch = rtc::CheckEQImpl(
          config.decoder_factory.get(), channel_proxy_->GetAudioDecoderFactory().get(),
          "config.decoder_factory == channel_proxy_->GetAudioDecoderFactory()"))
    rtc::FatalMessage(__FILE__, __LINE__, mismatch).stream();
  channel_proxy_->RegisterExternalTransport(config_.rtcp_send_transport);
  channel_proxy_->SetReceiveCodecs(config_.decoder_map);
  // Extensions with a URI not handled here are skipped without an error.
  for (const RtpExtension& extension : config_.rtp.extensions) {
    if (extension.uri == RtpExtension::kAudioLevelUri) {
      channel_proxy_->SetReceiveAudioLevelIndicationStatus(true, extension.id);
    } else if (extension.uri == RtpExtension::kAudioRankingLevelUri) {
      channel_proxy_->SetReceiveAudioRankingLevelStatus(true, extension.id);
    } else if (extension.uri == RtpExtension::kTransportSequenceNumberUri) {
      channel_proxy_->EnableReceiveTransportSequenceNumber(extension.id);
    }
  }
  // Unlike the extensions above, this one does not depend on the configured list: a global switch
  // enables it, under a fixed default id.
  channel_proxy_->SetReceiveMediaExtensionDataStatus(
      KivGlobalConfig::IsAudioMediaExtensionEnabled(), RtpExtension::kMediaExtensionDataDefaultId);
  // A context without transport is allowed; the channel is then given a null router.
  channel_proxy_->RegisterReceiverCongestionControlObjects(
      context.transport ? context.transport->Router() : nullptr);
  // Registration comes last because packets may arrive as soon as it is done, and by then the
  // channel has its codecs, extensions and transport.
  rtp_stream_receiver_ = receiver_controller->CreateReceiver(config_.rtp.remote_ssrc, this);
}

AudioReceiveStream::~AudioReceiveStream() {
  RTC_LOG(LS_INFO) << "~AudioReceiveStream: " << config_.ToString();
  // Takes the stream out of the mixer while channel_proxy_ still exists, since the mixer fetches
  // audio through it. It does nothing if the stream is not playing.
  Stop();
  // No packet reaches the channel once the stream is going.
  rtp_stream_receiver_.reset();
  // From here on the channel lets go of the objects the constructor or AssociateSendStream() gave
  // it, so that it does not keep using them after the stream is gone.
  channel_proxy_->DisassociateSendChannel();
  channel_proxy_->DeRegisterExternalTransport();
  channel_proxy_->ResetReceiverCongestionControlObjects();
  channel_proxy_->SetRtcEventLog(nullptr);
}

void AudioReceiveStream::ResetLossLevelFilter() {
  // GetStats() updates the same filter, so both take this lock.
  rtc::MutexLock lock(&loss_level_lock_);
  loss_level_filter_.Reset(0, clock_->TimeInMilliseconds());
}

void AudioReceiveStream::Start() {
  // A second Start() must not add the stream to the mixer again.
  if (playing_) return;
  const int error = audio_state_->voe_base()->StartPlayout(config_.voe_channel_id);
  if (error != 0) {
    RTC_LOG(LS_ERROR) << "AudioReceiveStream::Start failed with error: " << error;
    return;
  }
  if (!audio_state_->GetMixer()->AddSource(this)) {
    RTC_LOG(LS_ERROR) << "Failed to add source to mixer.";
    // Undoes the StartPlayout() above. As playing_ is still false, Stop() would not do it, and a
    // later Start() can try again from the beginning.
    audio_state_->voe_base()->StopPlayout(config_.voe_channel_id);
    return;
  }
  // Drops loss samples from before this start, so that audio_loss_level describes the current
  // playout.
  ResetLossLevelFilter();
  playing_ = true;
}

void AudioReceiveStream::Stop() {
  if (!playing_) return;
  playing_ = false;
  // Reverses the order of Start(): the mixer lets go of the source before its channel stops
  // playing.
  audio_state_->GetMixer()->RemoveSource(this);
  audio_state_->voe_base()->StopPlayout(config_.voe_channel_id);
}

void AudioReceiveStream::SetGain(float volume) {
  channel_proxy_->SetChannelOutputVolumeScaling(volume);
}

int AudioReceiveStream::GetOutputLevel() const { return channel_proxy_->GetSpeechOutputLevel(); }

void AudioReceiveStream::SetSink(AudioSinkInterface* sink) {
  // The channel owns the wrapper, not the caller's sink, so the sink must stay alive until it is
  // replaced or cleared. Passing null clears it.
  channel_proxy_->SetSink(sink ? std::make_unique<BorrowedSink>(sink) : nullptr);
}

std::vector<RtpSource> AudioReceiveStream::GetSources() const {
  return channel_proxy_->GetSources();
}

// Sorts a percentage into levels 0 to 4. Each bound belongs to the higher level: 10 gives 0, 11
// gives 1, 35 gives 2, 50 gives 3 and 51 gives 4.
int AudioReceiveStream::LossLevel(int expand_percent) {
  if (expand_percent < 11) return 0;
  if (expand_percent < 21) return 1;
  if (expand_percent < 36) return 2;
  if (expand_percent < 51) return 3;
  return 4;
}

// Although const, this changes state: a call that gets past the codec check adds a sample to the
// loss filter, so the polling rate affects what the filter sees.
webrtc::AudioReceiveStream::Stats AudioReceiveStream::GetStats() const {
  Stats stats;
  stats.remote_ssrc = config_.rtp.remote_ssrc;
  const CallStatistics call_stats = channel_proxy_->GetRTCPStatistics();
  CodecInst codec = {};
  // Until the channel knows a receive codec, the result holds the remote SSRC and otherwise
  // default values.
  if (!channel_proxy_->GetRecCodec(&codec)) return stats;

  PacketTrackerSummary packets;
  // If the channel has no packet summary, these fields keep their defaults while the rest is still
  // filled.
  if (channel_proxy_->GetReceivedPacketStatistics(&packets)) {
    stats.base_rate = packets.kind_fraction[0];
    stats.retrans_rate = packets.kind_fraction[1];
    stats.fec_rate = packets.kind_fraction[2];
    stats.recover_rate = packets.kind_fraction[3];
    stats.base_loss = packets.without_kind1;
    stats.after_retrans_loss = packets.without_kind1_or_2;
    stats.all_loss = packets.without_kind1_2_or_4;
    stats.base_max_interval_ms = packets.longest_kind1_interval_ms;
    stats.base_min_interval_ms = packets.shortest_kind1_interval_ms;
    stats.statis_total_count = packets.span;
  }
  stats.bytes_rcvd = static_cast<int64_t>(call_stats.bytesReceived);
  stats.packets_rcvd = static_cast<uint32_t>(call_stats.packetsReceived);
  stats.packets_lost = call_stats.cumulativeLost;
  // RTCP reports the lost fraction in 256ths: 64 becomes 0.25.
  stats.fraction_lost = static_cast<float>(call_stats.fractionLost) / 256.0f;
  stats.ext_seqnum = call_stats.extendedMax;
  stats.capture_start_ntp_time_ms = call_stats.capture_start_ntp_time_ms_;
  // A payload type of -1 marks a codec without one; name and type are then left at their defaults.
  if (codec.pltype != -1) {
    stats.codec_name = codec.plname;
    stats.codec_payload_type = codec.pltype;
  }
  // Jitter is counted in RTP clock ticks. At 8000 Hz there are 8 per millisecond, so 160 becomes
  // 20 ms. Below 1000 Hz the integer divisor would be 0, hence the condition.
  if (codec.plfreq >= 1000)
    stats.jitter_ms = call_stats.jitterSamples / static_cast<uint32_t>(codec.plfreq / 1000);

  stats.delay_estimate_ms = channel_proxy_->GetDelayEstimate();
  stats.audio_level = channel_proxy_->GetSpeechOutputLevelFullRange();

  const VoiceNetworkStatistics network = channel_proxy_->GetNetworkStatistics();
  stats.jitter_buffer_ms = network.current_buffer_size_ms;
  stats.jitter_buffer_preferred_ms = network.preferred_buffer_size_ms;
  const float expand_rate = static_cast<float>(network.expand_rate) / kQ14;
  stats.rates[0] = expand_rate;
  stats.rates[1] = static_cast<float>(network.speech_expand_rate) / kQ14;
  stats.rates[2] = static_cast<float>(network.secondary_decoded_rate) / kQ14;
  stats.rates[3] = static_cast<float>(network.packet_discard_rate) / kQ14;
  stats.rates[4] = static_cast<float>(network.accelerate_rate) / kQ14;
  stats.rates[5] = static_cast<float>(network.preemptive_rate) / kQ14;
  stats.rates[6] = static_cast<float>(network.packet_loss_rate) / kQ14;

  const AudioDecodingCallStats decoding = channel_proxy_->GetDecodingCallStatistics();
  stats.decoding_calls_to_silence_generator = decoding.calls_to_silence_generator;
  stats.decoding_calls_to_neteq = decoding.calls_to_neteq;
  stats.decoding_normal = decoding.decoded_normal;
  stats.decoding_plc = decoding.decoded_plc;
  stats.decoding_cng = decoding.decoded_cng;
  stats.decoding_plc_cng = decoding.decoded_plc_cng;
  stats.decoding_muted_output = decoding.decoded_muted_output;

  int32_t downlink_max_ms = 0, downlink_min_ms = 0, downlink_average_ms = 0;
  // The call reports three values, of which only the average is used. They start at zero, so the
  // sum below is just the channel's own delay if nothing is written to them.
  AudioChainStatsImpl::Global()->GetDownlinkSummary(stats.remote_ssrc, &downlink_max_ms,
                                                    &downlink_min_ms, &downlink_average_ms);
  stats.downlink_total_delay_ms =
      static_cast<int32_t>(stats.delay_estimate_ms) + downlink_average_ms;

  rtc::MutexLock lock(&loss_level_lock_);
  // The filter takes whole percents: an expand_rate of 0.25 goes in as 25, which LossLevel() would
  // rate 2. The level reported comes from the filter's GetBest() over its window, not directly
  // from this sample.
  loss_level_filter_.Update(static_cast<int>(expand_rate * 100), clock_->TimeInMilliseconds());
  stats.audio_loss_level = LossLevel(loss_level_filter_.GetBest());
  return stats;
}

bool AudioReceiveStream::DeliverRtcp(const uint8_t* packet, size_t length) {
  return channel_proxy_->ReceivedRTCPPacket(packet, length);
}

void AudioReceiveStream::AssociateSendStream(webrtc::AudioSendStream* send_stream) {
  // Null means that the send stream is going away or was never set, and breaks the link between
  // the channels.
  if (!send_stream) {
    channel_proxy_->DisassociateSendChannel();
    return;
  }
  // This proxy is needed just for the call below and is destroyed on return; the link is made
  // between the channels.
  std::unique_ptr<voe::ChannelProxy> send_channel_proxy =
      audio_state_->GetChannelProxy(send_stream->GetConfig().voe_channel_id);
  channel_proxy_->AssociateSendChannel(*send_channel_proxy);
}

AudioMixer::Source::AudioFrameInfo AudioReceiveStream::GetAudioFrameWithInfo(
    int sample_rate_hz, AudioFrame* audio_frame) {
  switch (channel_proxy_->GetAudioFrameWithInfo(sample_rate_hz, audio_frame)) {
    case MixerParticipant::kNormal:
      return AudioFrameInfo::kNormal;
    case MixerParticipant::kMuted:
      return AudioFrameInfo::kMuted;
    // Any result other than normal or muted is reported to the mixer as an error.
    default:
      return AudioFrameInfo::kError;
  }
}

bool AudioReceiveStream::GetRedStats(AudioRedStats* stats, uint32_t ssrc) {
  AudioRedReceiveSummary summary;
  // On failure *stats is left untouched, so the caller has to look at the return value before
  // reading it.
  if (!channel_proxy_->GetRedReceiveStatistics(&summary, static_cast<int>(ssrc))) return false;
  stats->ssrc = ssrc;
  stats->first_sequence_number = summary.first_sequence_number;
  stats->last_sequence_number = summary.last_sequence_number;
  stats->time_span = summary.timestamp_span;
  stats->average_value = summary.average_payload_length;
  stats->flagged_count = summary.primary_blocks;
  stats->record_count = summary.records;
  stats->loss_ratio = summary.loss_fraction;
  return true;
}

int AudioReceiveStream::PreferredSampleRate() const { return channel_proxy_->NeededFrequency(); }

// Returns nothing unless the channel has both RTP objects and the receiver knows the timestamp and
// arrival time of a latest packet.
std::optional<SyncableStream::Info> AudioReceiveStream::GetSyncInfo() const {
  RtpRtcpModule* rtp_rtcp = nullptr;
  RtpReceiverImpl* rtp_receiver = nullptr;
  channel_proxy_->GetRtpRtcp(&rtp_rtcp, &rtp_receiver);
  if (!rtp_rtcp || !rtp_receiver) return std::nullopt;
  Info info;
  if (!rtp_receiver->Timestamp(&info.latest_received_capture_timestamp) ||
      !rtp_receiver->LastReceivedTimeMs(&info.latest_receive_time_ms))
    return std::nullopt;
  // RemoteNTP() returns nonzero on failure. That normally ends the query, but with
  // enable_avsync_opt on the info is returned anyway, so its NTP fields may not hold a sender's
  // time.
  if (rtp_rtcp->RemoteNTP(&info.capture_time_ntp_secs, &info.capture_time_ntp_frac, nullptr,
                          nullptr, &info.capture_time_source_clock) != 0 &&
      !GetCallServerSwitches().enable_avsync_opt.load(std::memory_order_relaxed))
    return std::nullopt;
  info.current_delay_ms = static_cast<int32_t>(channel_proxy_->GetDelayEstimate());
  return info;
}

uint32_t AudioReceiveStream::PlayoutTimestamp() const {
  return channel_proxy_->GetPlayoutTimestamp();
}

void AudioReceiveStream::SetMinimumPlayoutDelay(int delay_ms) {
  channel_proxy_->SetMinimumPlayoutDelay(delay_ms);
}

void AudioReceiveStream::SetSyncDesiredDelay(int delay_ms) {
  channel_proxy_->SetSyncDesiredDelay(delay_ms);
}

// Called for packets of the remote SSRC registered in the constructor, from that registration
// until the destructor resets rtp_stream_receiver_; it does not depend on playing_.
void AudioReceiveStream::OnRtpPacket(const rtp::ReceivedPacket& packet) {
  channel_proxy_->OnRtpPacket(packet);
}

}  // namespace internal
}  // namespace webrtc
