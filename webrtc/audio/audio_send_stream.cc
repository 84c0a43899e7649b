/*
 * Drives one outgoing audio channel from a Config. The constructor and Reconfigure both go through
 * Configure, which compares the new values with config_ to decide what to pass on: codec, RTCP and
 * transport settings to the channel proxy, the bitrate range to the allocator on the worker queue.
 * In the other direction, OnBitrateUpdated turns the allocator's share into the channel's bitrate,
 * and packet feedback runs through a loss tracker, guarded by loss_lock_, into loss rates for the
 * channel. Start joins the allocator before sending begins. Stop leaves it again, so it comes
 * before destruction.
 */
#include "webrtc/audio/audio_send_stream.h"

#include <string>
#include <utility>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/audio/audio_state.h"
#include "webrtc/call/send_side/bitrate_allocator.h"
#include "webrtc/call/send_side/send_transport_controller.h"
#include "webrtc/modules/audio_coding/codecs/cng/audio_encoder_cng.h"
#include "webrtc/modules/bitrate_controller/bitrate_controller_impl.h"
#include "webrtc/modules/rtp_rtcp/source/audio_chain_stats_impl.h"
#include "webrtc/modules/rtp_rtcp/source/audio_red_format.h"
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/audio_dynamic_control_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/voice_engine/channel_proxy.h"
#include "webrtc/voice_engine/transmit_mixer.h"

namespace webrtc {
namespace internal {
namespace {

constexpr char kAudioTrackLabel[] = "quorix_audio";

// The id of the last extension with `uri`, 0 when there is none.
int FindExtensionId(const std::vector<RtpExtension>& extensions, const char* uri) {
  // Zero can stand for "absent" because RTP header extension ids start at 1. Configure relies on
  // this when it turns an id into an on/off flag with `id != 0`.
  int id = 0;
  for (const RtpExtension& extension : extensions) {
    if (extension.uri == uri) id = extension.id;
  }
  return id;
}

// Takes over the speech encoder, which must not be null, and returns a comfort noise encoder that
// owns it.
std::unique_ptr<AudioEncoder> WrapInComfortNoise(std::unique_ptr<AudioEncoder> speech_encoder,
                                                 int cng_payload_type) {
  AudioEncoderCng::Config cng_config;
  // Has to be read before the move two lines down, after which speech_encoder is null.
  cng_config.num_channels = speech_encoder->NumChannels();
  cng_config.payload_type = cng_payload_type;
  cng_config.speech_encoder = std::move(speech_encoder);
  cng_config.vad_mode = Vad::kVadNormal;
  return std::make_unique<AudioEncoderCng>(std::move(cng_config));
}

}  // namespace

// A null `clock` selects the real-time clock. The suspended state is copied, so the caller's
// record need not outlive this call. The worker queue, transport and allocator of the context are
// required, since later calls use them without a check.
AudioSendStream::AudioSendStream(const Config& config, AudioState* audio_state,
                                 std::unique_ptr<voe::ChannelProxy> channel_proxy,
                                 const CallStreamContext& context,
                                 const RtpStateRecord* suspended_state, const Clock* clock)
    : clock_(clock ? clock : Clock::GetRealTimeClock()),
      audio_state_(audio_state),
      audio_state_reference_(audio_state),
      channel_proxy_(std::move(channel_proxy)),
      context_(context),
      suspended_rtp_state_(suspended_state ? std::optional<RtpStateRecord>(*suspended_state)
                                           : std::nullopt),
      loss_tracker_(kLossWindowMs, kLossMinAckedPackets, kLossMinAckedPairs) {
  RTC_LOG(LS_INFO) << "AudioSendStream: " << config.ToString();
  RTC_DCHECK(context_.worker_queue);
  RTC_DCHECK(context_.transport);
  RTC_DCHECK(context_.bitrate_allocator);
  channel_proxy_->SetRtcEventLog(context_.event_log);
  channel_proxy_->SetRtcpRttStats(context_.rtt_stats);
  channel_proxy_->SetRTCPStatus(true);
  // Fetched before Configure, which uses the module to restore the suspended RTP state and to
  // register the comfort noise payload type. Each use in this class allows for a null module.
  channel_proxy_->GetRtpRtcp(&rtp_rtcp_, nullptr);
  Configure(config, true);
}

// Takes back what the channel was lent: the transport, the congestion control objects, the event
// log and the RTT statistics. The channel does not own them, so it must not keep pointers to them
// past this stream.
AudioSendStream::~AudioSendStream() {
  RTC_LOG(LS_INFO) << "~AudioSendStream: " << config_.ToString();
  channel_proxy_->DeRegisterExternalTransport();
  DetachCongestionControl();
  channel_proxy_->SetRtcEventLog(nullptr);
  channel_proxy_->SetRtcpRttStats(nullptr);
}

void AudioSendStream::Reconfigure(const Config& config) { Configure(config, false); }

// Applies the differences between config_ and `new_config`; `first_time` pushes the settings even
// where they equal the defaults. config_ keeps the old values until the encoder is updated,
// because UpdateSendEncoder and its helpers read the old codec and adaptor settings from it.
void AudioSendStream::Configure(const Config& new_config, bool first_time) {
  RTC_LOG(LS_INFO) << "AudioSendStream::Configuring: " << new_config.ToString();
  // A reference, not a copy: once config_ is assigned below it shows the new values, so every
  // comparison has to come before that.
  const Config& old_config = config_;

  if (first_time || old_config.rtp.ssrc != new_config.rtp.ssrc) {
    channel_proxy_->SetLocalSSRC(new_config.rtp.ssrc);
    // The suspended state is kept after use, so it is applied again whenever the SSRC changes.
    if (suspended_rtp_state_ && rtp_rtcp_) rtp_rtcp_->SetRtpState(*suspended_rtp_state_);
  }
  if (first_time || old_config.rtp.c_name != new_config.rtp.c_name)
    channel_proxy_->SetRTCP_CNAME(new_config.rtp.c_name);
  if (first_time || old_config.rtp.nack.rtp_history_ms != new_config.rtp.nack.rtp_history_ms) {
    // A history of 0 ms turns NACK off. Otherwise the length passed is the history divided by 20,
    // so 5000 ms gives 250.
    channel_proxy_->SetNACKStatus(new_config.rtp.nack.rtp_history_ms != 0,
                                  new_config.rtp.nack.rtp_history_ms / 20);
  }

  if (first_time || old_config.send_transport != new_config.send_transport) {
    // The old transport is taken off before the new one is registered, and only if there was one.
    if (!first_time && old_config.send_transport) channel_proxy_->DeRegisterExternalTransport();
    channel_proxy_->RegisterExternalTransport(new_config.send_transport);
  }

  const std::vector<RtpExtension>& old_extensions = old_config.rtp.extensions;
  const std::vector<RtpExtension>& new_extensions = new_config.rtp.extensions;
  const int audio_level_id = FindExtensionId(new_extensions, RtpExtension::kAudioLevelUri);
  // An id that moves from 1 to 3 is sent as (true, 3), an extension that was dropped as (false,
  // 0), and an unchanged id causes no call. The ranking level below works the same way.
  if (first_time || FindExtensionId(old_extensions, RtpExtension::kAudioLevelUri) != audio_level_id)
    channel_proxy_->SetSendAudioLevelIndicationStatus(audio_level_id != 0, audio_level_id);
  const int ranking_id = FindExtensionId(new_extensions, RtpExtension::kAudioRankingLevelUri);
  if (first_time || FindExtensionId(old_extensions, RtpExtension::kAudioRankingLevelUri) != ranking_id)
    channel_proxy_->SetSendAudioRankingLevelStatus(ranking_id != 0, ranking_id);
  const int transport_seq_id =
      FindExtensionId(new_extensions, RtpExtension::kTransportSequenceNumberUri);
  if (first_time ||
      FindExtensionId(old_extensions, RtpExtension::kTransportSequenceNumberUri) != transport_seq_id)
    ConfigureCongestionControl(transport_seq_id, first_time);
  // Follows a global setting and not the configuration, so there is no old value to compare with
  // and it is sent on each pass.
  channel_proxy_->SetSendMediaExtensionDataStatus(KivGlobalConfig::IsAudioMediaExtensionEnabled(),
                                                  RtpExtension::kMediaExtensionDataDefaultId);

  // A codec failure is logged and does not stop the call: the bitrate limits below still apply and
  // the new configuration still becomes current.
  if (!UpdateSendEncoder(new_config)) RTC_LOG(LS_ERROR) << "Failed to set up send codec state.";
  // Our RED sender writes only its own payload type: an answer that lists
  // RED under another, or none, gets plain frames.
  if (new_config.send_codec_spec) {
    channel_proxy_->SetRedAccepted(new_config.send_codec_spec->red_payload_type ==
                                   static_cast<int>(audio_red::kRedPayloadType));
  }

  // Computed here because old_config refers to config_, which is about to be overwritten;
  // afterwards the two sides would be equal.
  const bool limits_changed = old_config.min_bitrate_bps != new_config.min_bitrate_bps ||
                              old_config.max_bitrate_bps != new_config.max_bitrate_bps;
  // The new configuration is current before the allocator can call back.
  const int min_bitrate_bps = new_config.min_bitrate_bps;
  const int max_bitrate_bps = new_config.max_bitrate_bps;
  config_ = new_config;
  if (limits_changed) {
    // -1 stands for a limit that is not set. Both limits are needed to join the allocator; with
    // either one missing the stream is taken off it.
    if (min_bitrate_bps != -1 && max_bitrate_bps != -1)
      ConfigureBitrateObserver(min_bitrate_bps, max_bitrate_bps);
    else
      RemoveBitrateObserver();
  }
}

// Connects the channel to the call's pacing and feedback. Only a stream with a transport sequence
// number extension (non-zero id) gets a bandwidth observer and subscribes to packet feedback,
// since that feedback is keyed by those numbers.
void AudioSendStream::ConfigureCongestionControl(int transport_sequence_number_id,
                                                 bool first_time) {
  // A reconfiguration first drops the earlier registration, so this stream is not registered twice
  // as feedback observer and no old bandwidth observer stays in use.
  if (!first_time) DetachCongestionControl();
  SendTransportController* transport = context_.transport;
  if (transport_sequence_number_id != 0) {
    channel_proxy_->EnableSendTransportSequenceNumber(transport_sequence_number_id);
    SendSideCongestionController* controller = transport->SendSideController();
    controller->SetPeriodicAlrProbing(true);
    // With BBR the controller owns the observer and it is only borrowed. Otherwise one is created
    // and owned here. bandwidth_observer_ points to whichever applies, so the registration below
    // need not care.
    if (transport->UsesBbr()) {
      bandwidth_observer_ = controller->GetBandwidthObserver();
    } else if (BitrateControllerImpl* bitrate_controller = controller->GetBitrateController()) {
      owned_bandwidth_observer_ = bitrate_controller->CreateRtcpBandwidthObserver();
      bandwidth_observer_ = owned_bandwidth_observer_.get();
    }
    // Remembered so that DetachCongestionControl deregisters from the same controller, and does so
    // only if there was a registration.
    feedback_controller_ = controller;
    feedback_controller_->RegisterPacketFeedbackObserver(this);
  }
  // Runs without the extension too: packets still need the pacer and router, and the channel then
  // gets no bandwidth observer after a detach.
  channel_proxy_->RegisterSenderCongestionControlObjects(
      transport->PacketSender(), transport->FeedbackObserver(), transport->Router(),
      transport->Router(), bandwidth_observer_);
}

// The channel goes first because it holds a plain pointer to the bandwidth observer, which may be
// the one destroyed on the last line. A second call finds feedback_controller_ null and does not
// deregister again.
void AudioSendStream::DetachCongestionControl() {
  channel_proxy_->ResetSenderCongestionControlObjects();
  if (feedback_controller_) {
    feedback_controller_->DeRegisterPacketFeedbackObserver(this);
    feedback_controller_ = nullptr;
  }
  bandwidth_observer_ = nullptr;
  owned_bandwidth_observer_.reset();
}

// Chooses between a new encoder and a change to the running one. A different format or payload
// type needs a new encoder; a different bitrate, adaptor configuration or comfort noise type is
// applied in place, which keeps the encoder's state. Returns false if no encoder could be made or
// the new configuration names no codec.
bool AudioSendStream::UpdateSendEncoder(const Config& new_config) {
  const std::optional<Config::SendCodecSpec>& old_spec = config_.send_codec_spec;
  const std::optional<Config::SendCodecSpec>& new_spec = new_config.send_codec_spec;
  if (old_spec == new_spec) return true;
  // With no old codec the new one must be set, as two empty values would have compared equal
  // above. ConfigureSendEncoder relies on that when it dereferences it.
  if (!old_spec || (new_spec && (old_spec->format != new_spec->format ||
                                 old_spec->payload_type != new_spec->payload_type))) {
    return ConfigureSendEncoder(new_config);
  }
  // A renegotiation without a codec keeps the current encoder: failing
  // here lets the rest of the configuration apply instead of aborting.
  if (!new_spec) return false;

  // A new configuration that no longer gives a bitrate leaves the encoder at its last target.
  if (new_spec->codec_bitrate_bps && new_spec->codec_bitrate_bps != old_spec->codec_bitrate_bps) {
    const int target_bps = *new_spec->codec_bitrate_bps;
    channel_proxy_->ModifyEncoder([target_bps](std::unique_ptr<AudioEncoder>* encoder) {
      // The channel may have no encoder, for example after an earlier failure to create one, so
      // each modifier checks for null.
      if (*encoder) (*encoder)->OnReceivedTargetAudioBitrate(target_bps);
    });
  }
  ApplyNetworkAdaptorConfig(new_config);
  if (old_spec->cng_payload_type != new_spec->cng_payload_type) UpdateComfortNoise(new_config);
  return true;
}

// Builds a complete encoder before the channel sees it. If the factory is missing or cannot make
// the format, nothing has been touched and the channel keeps the encoder it had. Requires a codec
// in `new_config`.
bool AudioSendStream::ConfigureSendEncoder(const Config& new_config) {
  const Config::SendCodecSpec& spec = *new_config.send_codec_spec;
  std::unique_ptr<AudioEncoder> encoder =
      new_config.encoder_factory
          ? new_config.encoder_factory->MakeAudioEncoder(spec.payload_type, spec.format)
          : nullptr;
  if (!encoder) {
    RTC_LOG(LS_ERROR) << "Unable to create encoder for " << spec.format;
    return false;
  }
  if (spec.codec_bitrate_bps) encoder->OnReceivedTargetAudioBitrate(*spec.codec_bitrate_bps);
  // Failure to enable the adaptor is not an error: the encoder is used without it and only the log
  // line is missing.
  if (new_config.audio_network_adaptor_config &&
      encoder->EnableAudioNetworkAdaptor(*new_config.audio_network_adaptor_config,
                                         context_.event_log)) {
    RTC_LOG(LS_INFO) << "Audio network adaptor enabled on SSRC " << new_config.rtp.ssrc;
  }
  // Wrapping comes last, so the bitrate and adaptor calls above went straight to the speech
  // encoder. The payload type is registered before the encoder that can produce it is installed.
  if (spec.cng_payload_type) {
    encoder = WrapInComfortNoise(std::move(encoder), *spec.cng_payload_type);
    RegisterCngPayloadType(*spec.cng_payload_type, spec.format.clockrate_hz);
  }
  channel_proxy_->SetEncoder(spec.payload_type, std::move(encoder));
  return true;
}

// Compares with config_, which still holds the old configuration at this point. An absent
// configuration switches the adaptor off, a different one enables it with the new string.
void AudioSendStream::ApplyNetworkAdaptorConfig(const Config& new_config) {
  const std::optional<std::string>& old_adaptor = config_.audio_network_adaptor_config;
  const std::optional<std::string>& new_adaptor = new_config.audio_network_adaptor_config;
  if (old_adaptor == new_adaptor) return;
  const uint32_t ssrc = new_config.rtp.ssrc;
  if (!new_adaptor) {
    channel_proxy_->ModifyEncoder([](std::unique_ptr<AudioEncoder>* encoder) {
      if (*encoder) (*encoder)->DisableAudioNetworkAdaptor();
    });
    RTC_LOG(LS_INFO) << "Audio network adaptor disabled on SSRC " << ssrc;
    return;
  }
  RtcEventLog* event_log = context_.event_log;
  const std::string& adaptor_config = *new_adaptor;
  // Captures locals by reference, so this is valid only while ModifyEncoder runs the callback
  // before it returns.
  channel_proxy_->ModifyEncoder([&](std::unique_ptr<AudioEncoder>* encoder) {
    if (*encoder && (*encoder)->EnableAudioNetworkAdaptor(adaptor_config, event_log))
      RTC_LOG(LS_INFO) << "Audio network adaptor enabled on SSRC " << ssrc;
  });
}

// Changes comfort noise around the running speech encoder. Going from type 13 to 105 unwraps and
// wraps again, from 13 to none only unwraps, and from none to 13 only wraps.
void AudioSendStream::UpdateComfortNoise(const Config& new_config) {
  const Config::SendCodecSpec& spec = *new_config.send_codec_spec;
  if (spec.cng_payload_type) RegisterCngPayloadType(*spec.cng_payload_type, spec.format.clockrate_hz);
  const std::optional<int> cng_payload_type = spec.cng_payload_type;
  channel_proxy_->ModifyEncoder([cng_payload_type](std::unique_ptr<AudioEncoder>* encoder) {
    if (!*encoder) return;
    std::vector<std::unique_ptr<AudioEncoder>*> contained = (*encoder)->ReclaimContainedEncoders();
    // An encoder that contains nothing is the speech encoder itself and stays as it is. Otherwise
    // the inner encoder is moved to a local first, because the assignment to *encoder destroys the
    // wrapper that held it.
    if (!contained.empty()) {
      std::unique_ptr<AudioEncoder> speech_encoder = std::move(*contained[0]);
      *encoder = std::move(speech_encoder);
    }
    if (cng_payload_type) *encoder = WrapInComfortNoise(std::move(*encoder), *cng_payload_type);
  });
}

// Registers the comfort noise payload type with the RTP module, where 0 means success. Payload
// types have 7 bits, so they fit an int8_t.
void AudioSendStream::RegisterCngPayloadType(int payload_type, int clock_rate_hz) {
  if (!rtp_rtcp_) return;
  const int8_t type = static_cast<int8_t>(payload_type);
  rtp_rtcp_->SetRtpClockRate(type, clock_rate_hz);
  if (rtp_rtcp_->RegisterSendPayload("CN", type, clock_rate_hz, 1, 0) == 0) return;
  // The number may still be taken by an earlier registration, so it is freed and tried once more.
  // A second failure is only logged.
  rtp_rtcp_->DeRegisterSendPayload(type);
  if (rtp_rtcp_->RegisterSendPayload("CN", type, clock_rate_hz, 1, 0) != 0)
    RTC_LOG(LS_ERROR) << "RegisterCngPayloadType() failed to register CN to RTP/RTCP module";
}

// Runs `task` on the worker queue and returns when it is done. The caller blocks without a time
// limit, so it must not hold anything the queue needs to get to this task.
void AudioSendStream::RunOnWorkerQueue(std::function<void()> task) {
  rtc::TaskQueue* queue = context_.worker_queue;
  // Posting from the queue itself and then waiting would deadlock, as the queue could not reach
  // the task.
  if (queue->IsCurrent()) {
    task();
    return;
  }
  rtc::Event done(false, false);
  // Capturing the locals by reference is sound because the Wait below keeps this frame alive until
  // the task has run.
  queue->PostTask([&task, &done] {
    task();
    done.Set();
  });
  done.Wait(rtc::Event::kForever);
}

void AudioSendStream::ConfigureBitrateObserver(int min_bitrate_bps, int max_bitrate_bps) {
  RunOnWorkerQueue([this, min_bitrate_bps, max_bitrate_bps] {
    // The limits are stored before the stream joins, because the allocator may call
    // OnBitrateUpdated from then on and that method reads them.
    min_bitrate_bps_ = min_bitrate_bps;
    max_bitrate_bps_ = max_bitrate_bps;
    context_.bitrate_allocator->AddObserver(this, static_cast<uint32_t>(min_bitrate_bps),
                                            static_cast<uint32_t>(max_bitrate_bps), 0, true,
                                            kAudioTrackLabel);
  });
}

// Also called when the stream never joined, for instance by Stop on a stream without limits.
void AudioSendStream::RemoveBitrateObserver() {
  RunOnWorkerQueue([this] { context_.bitrate_allocator->RemoveObserver(this); });
}

// Joins the allocator first, so a bitrate can be set before the first packet is sent. A failed
// start is logged and leaves the stream in the allocator until Stop.
void AudioSendStream::Start() {
  if (config_.min_bitrate_bps != -1 && config_.max_bitrate_bps != -1)
    ConfigureBitrateObserver(config_.min_bitrate_bps, config_.max_bitrate_bps);
  const int error = audio_state_->voe_base()->StartSend(config_.voe_channel_id);
  if (error != 0) RTC_LOG(LS_ERROR) << "AudioSendStream::Start failed with error: " << error;
}

// The reverse of Start: once RemoveBitrateObserver returns, the removal has been carried out on
// the worker queue, and only then does sending end.
void AudioSendStream::Stop() {
  RemoveBitrateObserver();
  const int error = audio_state_->voe_base()->StopSend(config_.voe_channel_id);
  if (error != 0) RTC_LOG(LS_ERROR) << "AudioSendStream::Stop failed with error: " << error;
  if (AudioDynamicControlImpl* control = audio_state_->audio_dynamic_control()) control->Reset();
}

void AudioSendStream::SetMuted(bool muted) { channel_proxy_->SetInputMute(muted); }

// The payload type has to be accepted first; if it is not, && skips the event and the result is
// false.
bool AudioSendStream::SendTelephoneEvent(int payload_type, int payload_frequency, int event,
                                         int duration_ms) {
  return channel_proxy_->SetSendTelephoneEventPayloadType(payload_type, payload_frequency) &&
         channel_proxy_->SendTelephoneEventOutband(event, duration_ms);
}

// Gathers a snapshot from the channel, the transmit mixer and audio processing. It is const but
// not free of side effects: the byte counters are remembered, so the bitrates cover the time since
// the previous call, whoever made it.
webrtc::AudioSendStream::Stats AudioSendStream::GetStats() const {
  Stats stats;
  stats.local_ssrc = config_.rtp.ssrc;
  const CallStatistics call_stats = channel_proxy_->GetRTCPStatistics();
  stats.bytes_sent = static_cast<int64_t>(call_stats.bytesSent);
  stats.packets_sent = call_stats.packetsSent;
  // A round-trip time of 0 is no measurement, so the default of the field stays.
  if (call_stats.rttMs > 0) stats.rtt_ms = call_stats.rttMs;

  const voe::ChannelProxy::SendByteCounts counts = channel_proxy_->GetSendByteCounts();
  const uint64_t media_bytes = counts.media_bytes;
  const uint64_t padding_bytes = counts.padding_bytes;
  stats.media_bytes_sent = static_cast<int64_t>(media_bytes);
  stats.padding_bytes_sent = static_cast<int64_t>(padding_bytes);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // The first call has no earlier reading. Setting its time to now makes the test below fail, so
  // no bitrate is computed over the whole span since the clock's zero.
  if (previous_counters_.time_ms == 0) previous_counters_.time_ms = now_ms;
  if (previous_counters_.time_ms < now_ms) {
    const uint64_t elapsed_ms = static_cast<uint64_t>(now_ms - previous_counters_.time_ms);
    // Bytes times 8 bits times 1000 ms per second: 1000 bytes in 200 ms are 1000 * 8000 / 200 =
    // 40000 bps. The strict comparison above also keeps the divisor from being 0.
    stats.media_bitrate_bps = static_cast<uint32_t>(
        (media_bytes - previous_counters_.media_bytes) * 8000 / elapsed_ms);
    stats.padding_bitrate_bps = static_cast<uint32_t>(
        (padding_bytes - previous_counters_.padding_bytes) * 8000 / elapsed_ms);
  }
  previous_counters_ = {now_ms, media_bytes, padding_bytes};
  RTC_LOG(LS_VERBOSE) << "[debug][media] stats.media_bps_sent:" << stats.media_bitrate_bps
                      << ", call_stats.mediaBytesSent:" << media_bytes;
  RTC_LOG(LS_VERBOSE) << "[debug][padding] stats.padding_bps_sent:" << stats.padding_bitrate_bps
                      << ", call_stats.paddingBytesSent:" << padding_bytes;

  uint32_t uplink_ssrc = 0;
  AudioChainStatsImpl::Global()->GetUplinkSummary(&stats.uplink_delay_min_ms,
                                                  &stats.uplink_delay_average_ms,
                                                  &stats.uplink_delay_max_ms, &uplink_ssrc);
  // The average uplink delay plus the delay of the recording side.
  stats.uplink_delay_total_ms = stats.uplink_delay_average_ms + channel_proxy_->GetRecordingDelayMs();

  if (config_.send_codec_spec) {
    const Config::SendCodecSpec& spec = *config_.send_codec_spec;
    stats.codec_name = spec.format.name;
    stats.codec_payload_type = spec.payload_type;
    // The remote end may report on several SSRCs; only the first block about this stream counts.
    // Without a codec none of these fields is filled, as the jitter needs the codec's clock rate.
    for (const ReportBlock& block : channel_proxy_->GetRemoteRTCPReportBlocks()) {
      if (block.source_SSRC != stats.local_ssrc) continue;
      stats.packets_lost = block.cumulative_num_packets_lost;
      // RTCP carries the lost fraction in 1/256 units, so 64 becomes 0.25.
      stats.fraction_lost = static_cast<float>(block.fraction_lost) / 256.0f;
      stats.ext_seqnum = static_cast<int32_t>(block.extended_highest_sequence_number);
      // Jitter arrives in RTP timestamp units: 960 at 48000 Hz is 960 / 48 = 20 ms. A rate below
      // 1000 would make the divisor 0.
      if (spec.format.clockrate_hz >= 1000)
        stats.jitter_ms = static_cast<int32_t>(block.interarrival_jitter /
                                               static_cast<uint32_t>(spec.format.clockrate_hz / 1000));
      break;
    }
  }

  if (TransmitMixer* transmit_mixer = audio_state_->voe_base()->transmit_mixer())
    stats.audio_level = transmit_mixer->AudioLevelFullRange();
  // Audio processing is optional; without it the echo fields keep their defaults.
  if (AudioProcessing* audio_processing = audio_state_->audio_processing()) {
    const ApmStatistics apm = audio_processing->GetStatistics();
    stats.echo_delay_median_ms = apm.delay_median;
    stats.echo_delay_std_ms = apm.delay_standard_deviation;
    stats.echo_return_loss = static_cast<int32_t>(apm.echo_return_loss.instant);
    stats.echo_return_loss_enhancement =
        static_cast<int32_t>(apm.echo_return_loss_enhancement.instant);
    stats.residual_echo_likelihood = apm.residual_echo_likelihood;
    stats.residual_echo_likelihood_recent_max = apm.residual_echo_likelihood_recent_max;
  }
  stats.typing_noise_detected = audio_state_->typing_noise_detected();
  return stats;
}

// The result can be passed as `suspended_state` to a later stream, which then continues from it.
// Without an RTP module it is a default record.
RtpStateRecord AudioSendStream::GetRtpState() const {
  return rtp_rtcp_ ? rtp_rtcp_->GetRtpState() : RtpStateRecord();
}

bool AudioSendStream::DeliverRtcp(const uint8_t* packet, size_t length) {
  return channel_proxy_->ReceivedRTCPPacket(packet, length);
}

// Both sides need the per-packet overhead: the call's congestion controller and this channel. The
// value must not be negative, as it is cast to size_t.
void AudioSendStream::SetTransportOverhead(int transport_overhead_per_packet) {
  context_.transport->SendSideController()->SetTransportOverhead(
      static_cast<size_t>(transport_overhead_per_packet));
  channel_proxy_->SetTransportOverhead(transport_overhead_per_packet);
}

// Called by the allocator with this stream's share. With a range of 16000 to 32000 bps, 0 becomes
// 16000 and 40000 becomes 32000, while 12000 passes unchanged because only 0 is raised to the
// minimum.
uint32_t AudioSendStream::OnBitrateUpdated(uint32_t bitrate_bps, uint8_t, uint8_t, uint8_t,
                                           int64_t, int64_t probing_interval_ms) {
  if (bitrate_bps == 0) bitrate_bps = static_cast<uint32_t>(min_bitrate_bps_.load());
  const uint32_t max_bitrate_bps = static_cast<uint32_t>(max_bitrate_bps_.load());
  if (bitrate_bps > max_bitrate_bps) bitrate_bps = max_bitrate_bps;
  channel_proxy_->SetBitrate(static_cast<int>(bitrate_bps), probing_interval_ms);
  return 0;
}

// The feedback observer is told of packets by SSRC, so those of other streams are dropped before
// the lock is taken.
void AudioSendStream::OnPacketAdded(uint32_t ssrc, uint16_t sequence_number) {
  if (ssrc != config_.rtp.ssrc) return;
  rtc::MutexLock lock(&loss_lock_);
  loss_tracker_.OnPacketAdded(sequence_number, clock_->TimeInMilliseconds());
}

// Both rates are copied out under the lock and sent on after it is released, so the channel's work
// does not hold up OnPacketAdded.
void AudioSendStream::OnFeedbackRecords(const std::vector<SentPacketFeedback>& records) {
  std::optional<float> loss_rate;
  std::optional<float> recoverable_loss_rate;
  {
    rtc::MutexLock lock(&loss_lock_);
    loss_tracker_.OnFeedbackRecords(records);
    loss_rate = loss_tracker_.WindowLossRate();
    recoverable_loss_rate = loss_tracker_.RecoverableLossRate();
  }
  // A rate the tracker cannot give yet is not sent, and the two rates are independent: one may go
  // out without the other.
  if (loss_rate) channel_proxy_->OnTwccBasedUplinkPacketLossRate(*loss_rate);
  if (recoverable_loss_rate) channel_proxy_->OnRecoverableUplinkPacketLossRate(*recoverable_loss_rate);
}

}  // namespace internal
}  // namespace webrtc
