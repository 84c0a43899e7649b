/*
 * Collects 10 ms blocks into packets, encodes them with Opus and adapts the settings to network
 * feedback. Feedback takes one of two paths: with an audio network adaptor it goes there and the
 * resulting runtime config is applied; without one, loss and bandwidth act on the encoder
 * directly. Before each block EncodeImpl may also take a bitrate from the process-wide controller.
 * The settings live in config_, from which RecreateEncoderInstance rebuilds the library encoder
 * whenever a change cannot be made on the running one.
 */
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"

#include <strings.h>

#include <algorithm>
#include <limits>

#include "webrtc/api/audio_codecs/opus_speech_activity.h"
#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/audio_network_adaptor_impl.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/controller_manager_factory.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_dynamic_control.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/string_to_number.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace webrtc {

namespace {

// Bounds of every bitrate passed through ClampBitrate, and the range reported in the codec
// capabilities.
constexpr int kMinBitrateBps = 6000;
constexpr int kMaxBitrateBps = 510000;
// Opus resends a background-noise frame after this many DTX frames.
constexpr int kDtxRefreshFrames = 20;
// The engine mode that makes the encoder stereo, whatever channel count the SDP names.
constexpr int kStereoEngineMode = 17;

// Codec names in SDP are case-insensitive.
bool IsOpus(const AudioSdpFormat& format) {
  return strcasecmp(format.name.c_str(), "opus") == 0;
}

std::optional<std::string> GetParam(const AudioSdpFormat& format, const std::string& name) {
  const auto it = format.parameters.find(name);
  if (it == format.parameters.end())
    return std::nullopt;
  return it->second;
}

// An absent parameter, text that is no number and a value outside int all give nothing, so callers
// need only one default.
std::optional<int> GetIntParam(const AudioSdpFormat& format, const std::string& name) {
  const auto text = GetParam(format, name);
  if (!text)
    return std::nullopt;
  const auto value = rtc::ParseSignedNumber(*text, 10);
  if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<int>(*value);
}

// Rounds ptime up to the next frame size: 30 gives 40, and anything above 40 gives 60. Zero and
// negative values give 10, a missing one 20.
int FrameSizeMs(const AudioSdpFormat& format) {
  const auto ptime = GetIntParam(format, "ptime");
  if (!ptime)
    return 20;
  for (int size : {10, 20, 40})
    if (*ptime <= size)
      return size;
  return 60;
}

int MaxPlaybackRateHz(const AudioSdpFormat& format) {
  const auto rate = GetIntParam(format, "maxplaybackrate");
  // A rate out of range is replaced, not clamped: 4000 gives 48000, not 8000.
  return rate && *rate >= 8000 && *rate <= 48000 ? *rate : 48000;
}

size_t EngineChannels() {
  return KivGlobalConfig::GetEngineMode() == kStereoEngineMode ? 2 : 1;
}

int ClampBitrate(int bps) {
  return std::max(kMinBitrateBps, std::min(bps, kMaxBitrateBps));
}

}  // namespace

// Smooths the reported loss by elapsed time instead of by number of reports, so irregular feedback
// does not skew the average.
class AudioEncoderOpus::PacketLossFractionSmoother {
 public:
  // The base applies per millisecond: after one second about 90 percent of the old value remains
  // (0.9999^1000 is roughly 0.905).
  PacketLossFractionSmoother() : last_sample_time_ms_(rtc::TimeMillis()), smoother_(0.9999f) {}

  // The smoothed fraction; 0 until a sample was added.
  float GetAverage() const {
    const float value = smoother_.filtered();
    return value == ExpSmoothingFilter::kValueUndefined ? 0.0f : value;
  }

  void AddSample(float sample) {
    const int64_t now_ms = rtc::TimeMillis();
    // The time since the previous sample is the exponent of the base, so a late report weighs more
    // than one that follows closely.
    smoother_.Apply(static_cast<float>(now_ms - last_sample_time_ms_), sample);
    last_sample_time_ms_ = now_ms;
  }

 private:
  int64_t last_sample_time_ms_;
  ExpSmoothingFilter smoother_;
};

int AudioEncoderOpus::CalculateBitrate(int max_playback_rate_hz, size_t num_channels,
                                       const std::optional<std::string>& bitrate_param) {
  // Default per channel by playback bandwidth: stereo at 48000 Hz gives 64000 bps, mono at 16000
  // Hz gives 20000.
  const int per_channel =
      max_playback_rate_hz <= 8000 ? 12000 : max_playback_rate_hz <= 16000 ? 20000 : 32000;
  const int default_bitrate = static_cast<int>(num_channels) * per_channel;
  if (!bitrate_param)
    return default_bitrate;
  const auto value = rtc::ParseSignedNumber(*bitrate_param, 10);
  // The range is checked before the cast to int, so a huge number falls through to the default
  // instead of being truncated.
  if (value && *value >= std::numeric_limits<int32_t>::min() &&
      *value <= std::numeric_limits<int32_t>::max()) {
    // A readable value is kept within the limits, not dropped: 1000 becomes 6000.
    const int bitrate = ClampBitrate(static_cast<int>(*value));
    if (bitrate != *value)
      RTC_LOG(LS_WARNING) << "Invalid maxaveragebitrate " << *value << " clamped to " << bitrate;
    return bitrate;
  }
  RTC_LOG(LS_WARNING) << "Invalid maxaveragebitrate \"" << *bitrate_param
                      << "\" replaced by default bitrate " << default_bitrate;
  return default_bitrate;
}

void AudioEncoderOpus::FindSupportedFrameLengths(int min_frame_length_ms, int max_frame_length_ms,
                                                 std::vector<int>* out) {
  out->clear();
  // Just these two lengths are candidates: a range of 20 to 60 gives both, while 30 to 50 leaves
  // the list empty.
  for (int length : {20, 60})
    if (min_frame_length_ms <= length && length <= max_frame_length_ms)
      out->push_back(length);
}

std::optional<AudioEncoderOpusConfig> AudioEncoderOpus::SdpToConfig(const AudioSdpFormat& format) {
  // A format is refused for its name, clock rate or channel count; unusable optional parameters
  // only fall back to defaults.
  if (!IsOpus(format) ||
      (format.clockrate_hz != 8000 && format.clockrate_hz != 16000 && format.clockrate_hz != 48000) ||
      (format.num_channels != 1 && format.num_channels != 2))
    return std::nullopt;
  AudioEncoderOpusConfig config;
  // The engine mode decides the channels; the SDP's count and "stereo" not.
  config.num_channels = EngineChannels();
  config.frame_size_ms = FrameSizeMs(format);
  config.max_playback_rate_hz = MaxPlaybackRateHz(format);
  // FEC starts off; SetFec can turn it on later, for example when the network adaptor asks for it.
  config.fec_enabled = false;
  // Uses the playback rate and channel count set above, so it has to come after them.
  config.bitrate_bps = CalculateBitrate(config.max_playback_rate_hz, config.num_channels,
                                        GetParam(format, "maxaveragebitrate"));
  const int scene = KivGlobalConfig::GetSceneMode();
  // kVoip needs both mono and a scene mode other than these two.
  config.application = scene == 768 || scene == 512 || config.num_channels != 1
                           ? AudioEncoderOpusConfig::ApplicationMode::kAudio
                           : AudioEncoderOpusConfig::ApplicationMode::kVoip;
  config.sample_freq = format.clockrate_hz;
  config.cbr_enabled = true;
  config.dtx_enabled = KivGlobalConfig::IsAudioDtxEnabled();
  // With neither limit given, both 20 and 60 ms are supported.
  FindSupportedFrameLengths(GetIntParam(format, "minptime").value_or(20),
                            GetIntParam(format, "maxptime").value_or(60),
                            &config.supported_frame_lengths_ms);
  return config;
}

// Reports what the encoder would offer for a format without creating one. Some engine modes fix
// the default bitrate, and maxaveragebitrate then has no effect.
std::optional<AudioCodecCaps> AudioEncoderOpus::QueryAudioEncoder(const AudioSdpFormat& format) {
  if (!IsOpus(format))
    return std::nullopt;
  const int engine_mode = KivGlobalConfig::GetEngineMode();
  const bool mono_or_stereo = format.num_channels == 1 || format.num_channels == 2;
  const auto calculated = [&](size_t channels) {
    return CalculateBitrate(MaxPlaybackRateHz(format), channels,
                            GetParam(format, "maxaveragebitrate"));
  };
  std::optional<AudioCodecCaps> caps;
  if (format.clockrate_hz == 8000 && mono_or_stereo) {
    const size_t channels = EngineChannels();
    // Engine mode 0 has its own bitrate here; other modes use the SDP parameter or the default for
    // the bandwidth.
    caps.emplace(8000, channels, engine_mode == 0 ? 12288 : calculated(channels), kMinBitrateBps,
                 kMaxBitrateBps);
  } else if (format.clockrate_hz == 48000 && mono_or_stereo) {
    const size_t channels = EngineChannels();
    const int bitrate = engine_mode == 16                  ? 48000
                        : engine_mode == kStereoEngineMode ? 64000
                                                           : calculated(channels);
    caps.emplace(48000, channels, bitrate, kMinBitrateBps, kMaxBitrateBps);
  } else if (format.clockrate_hz == 16000 && format.num_channels == 1) {
    // Here the channel count and bitrate are fixed, independent of engine mode and SDP parameters.
    caps.emplace(16000, 1, 24567, kMinBitrateBps, kMaxBitrateBps);
  } else {
    return std::nullopt;
  }
  caps->allow_comfort_noise = false;
  caps->supports_network_adaption = true;
  return caps;
}

AudioEncoderOpusConfig AudioEncoderOpus::CreateConfig(const CodecInst& codec_inst) {
  AudioEncoderOpusConfig config;
  // A packet size of no whole milliseconds gives a frame size IsOk refuses.
  const int64_t ms_times_rate = static_cast<int64_t>(codec_inst.pacsize) * 1000;
  // 960 samples at 48000 Hz give 960000 / 48000 = 20 ms; 500 samples do not divide evenly and give
  // 0. The rate is tested first, so a zero rate cannot divide.
  config.frame_size_ms = codec_inst.plfreq > 0 && ms_times_rate % codec_inst.plfreq == 0
                             ? static_cast<int>(ms_times_rate / codec_inst.plfreq)
                             : 0;
  config.num_channels = codec_inst.channels;
  config.bitrate_bps = codec_inst.rate;
  config.application = config.num_channels == 1 ? AudioEncoderOpusConfig::ApplicationMode::kVoip
                                                : AudioEncoderOpusConfig::ApplicationMode::kAudio;
  // The packet's own length is the single supported one, so an adaptor created from this config
  // has no other length to choose.
  config.supported_frame_lengths_ms.push_back(config.frame_size_ms);
  config.sample_freq = codec_inst.plfreq;
  return config;
}

// Maps a measured loss to one of a few fixed rates, with hysteresis so that a value hovering near
// a level does not keep reconfiguring the encoder.
float AudioEncoderOpus::OptimizePacketLossRate(float new_loss_rate, float old_loss_rate) {
  struct Level {
    float rate;
    float up;
    float down;
  };
  // Levels run from high to low, and the first one reached wins.
  static constexpr Level kLevels[] = {{0.20f, 0.22f, 0.18f}, {0.10f, 0.11f, 0.09f},
                                      {0.05f, 0.06f, 0.04f}};
  for (const Level& level : kLevels) {
    // Going up to a level takes more loss than staying at it. From 0, a loss of 0.21 misses 0.22
    // and gives 0.10; from 0.20, a loss of 0.19 is still above 0.18 and keeps 0.20.
    const float threshold = level.rate - old_loss_rate > 0 ? level.up : level.down;
    if (new_loss_rate >= threshold)
      return level.rate;
  }
  // The lowest level has a single threshold and no hysteresis.
  return new_loss_rate >= 0.01f ? 0.01f : 0.0f;
}

namespace {

// The complexity for the config's bitrate; none inside the hysteresis window.
std::optional<int> NewComplexity(const AudioEncoderOpusConfig& config) {
  // The bitrate must be set in the config by now.
  const int bitrate = *config.bitrate_bps;
  const int low = config.complexity_threshold_bps - config.complexity_threshold_window_bps;
  const int high = config.complexity_threshold_bps + config.complexity_threshold_window_bps;
  // Both ends belong to the window, where the caller decides what to keep.
  if (bitrate >= low && bitrate <= high)
    return std::nullopt;
  return bitrate > config.complexity_threshold_bps ? config.complexity : config.low_rate_complexity;
}

}  // namespace

AudioEncoderOpus::AudioEncoderOpus(const AudioEncoderOpusConfig& config, int payload_type,
                                   AudioNetworkAdaptorCreator audio_network_adaptor_creator,
                                   std::unique_ptr<SmoothingFilter> bitrate_smoother)
    : payload_type_(payload_type),
      send_side_bwe_with_overhead_(
          field_trial::FindFullName("WebRTC-SendSideBwe-WithOverhead").rfind("Enabled", 0) == 0),
      packet_loss_fraction_smoother_(std::make_unique<PacketLossFractionSmoother>()),
      audio_network_adaptor_creator_(
          audio_network_adaptor_creator
              ? std::move(audio_network_adaptor_creator)
              : [this](const std::string& config_string, RtcEventLog* event_log) {
                  // Runs when the adaptor is enabled, not at construction, so it sees the settings
                  // of that moment.
                  return DefaultAudioNetworkAdaptorCreator(config_string, event_log);
                }),
      bitrate_smoother_(bitrate_smoother ? std::move(bitrate_smoother)
                                         : std::make_unique<SmoothingFilter>(5000)) {
  // A payload type of -1 in the config means unset; otherwise the two must agree.
  RTC_CHECK(config.payload_type == -1 || config.payload_type == payload_type);
  // An invalid config aborts here, so a constructed encoder has a working instance.
  RTC_CHECK(RecreateEncoderInstance(config));
}

AudioEncoderOpus::AudioEncoderOpus(const CodecInst& codec_inst)
    : AudioEncoderOpus(CreateConfig(codec_inst), codec_inst.pltype) {}

AudioEncoderOpus::AudioEncoderOpus(int payload_type, const AudioSdpFormat& format)
    : AudioEncoderOpus(*SdpToConfig(format), payload_type) {}

AudioEncoderOpus::~AudioEncoderOpus() {
  RTC_CHECK_EQ(0, WebRtcOpus_EncoderFree(inst_));
}

int AudioEncoderOpus::SampleRateHz() const {
  return config_.sample_freq;
}

size_t AudioEncoderOpus::NumChannels() const {
  return config_.num_channels;
}

// Follows the current frame size. A length requested by the adaptor shows up only once the packet
// being filled is finished.
size_t AudioEncoderOpus::Num10MsFramesInNextPacket() const {
  return Num10msFramesPerPacket();
}

size_t AudioEncoderOpus::Max10MsFramesInAPacket() const {
  return Num10msFramesPerPacket();
}

int AudioEncoderOpus::GetTargetBitrate() const {
  return *config_.bitrate_bps;
}

void AudioEncoderOpus::Reset() {
  // Drops buffered audio and a pending frame length. Settings kept in config_ and the projected
  // loss rate are applied to the new instance.
  RTC_CHECK(RecreateEncoderInstance(config_));
}

bool AudioEncoderOpus::SetFec(bool enable) {
  // The library is switched first, then config_ records it, so a later recreation restores the
  // same state.
  RTC_CHECK_EQ(0, enable ? WebRtcOpus_EnableFec(inst_) : WebRtcOpus_DisableFec(inst_));
  config_.fec_enabled = enable;
  return true;
}

bool AudioEncoderOpus::SetDtx(bool enable) {
  RTC_CHECK_EQ(0, enable ? WebRtcOpus_EnableDtx(inst_) : WebRtcOpus_DisableDtx(inst_));
  config_.dtx_enabled = enable;
  return true;
}

bool AudioEncoderOpus::GetDtx() const {
  return config_.dtx_enabled;
}

bool AudioEncoderOpus::SetApplication(Application application) {
  // Works on a copy, so config_ and the running encoder stay as they are if the new config is
  // refused.
  AudioEncoderOpusConfig conf = config_;
  if (application == Application::kSpeech)
    conf.application = AudioEncoderOpusConfig::ApplicationMode::kVoip;
  else if (application == Application::kAudio)
    conf.application = AudioEncoderOpusConfig::ApplicationMode::kAudio;
  // The application is an argument of encoder creation, so changing it means a new instance and
  // the loss of any buffered audio.
  return RecreateEncoderInstance(conf);
}

void AudioEncoderOpus::SetMaxPlaybackRate(int frequency_hz) {
  AudioEncoderOpusConfig conf = config_;
  conf.max_playback_rate_hz = frequency_hz;
  // Also goes through a new instance; a rate that makes the config invalid aborts.
  RTC_CHECK(RecreateEncoderInstance(conf));
}

void AudioEncoderOpus::SetTargetBitrate(int target_bps) {
  // Stored clamped, so GetTargetBitrate returns what the library was given.
  config_.bitrate_bps = ClampBitrate(target_bps);
  RTC_CHECK_EQ(0, WebRtcOpus_SetBitRate(inst_, *config_.bitrate_bps));
  // Must follow the update of bitrate_bps, which it reads. Inside the window it returns nothing
  // and the current complexity stays, which prevents flapping around the threshold.
  const auto complexity = NewComplexity(config_);
  if (complexity && *complexity != complexity_) {
    complexity_ = *complexity;
    RTC_CHECK_EQ(0, WebRtcOpus_SetComplexity(inst_, complexity_));
  }
}

bool AudioEncoderOpus::EnableAudioNetworkAdaptor(const std::string& config_string,
                                                 RtcEventLog* event_log) {
  // Replaces any earlier adaptor. If the creator returns null, the earlier one is gone too and
  // feedback takes the direct path.
  audio_network_adaptor_ = audio_network_adaptor_creator_(config_string, event_log);
  return audio_network_adaptor_ != nullptr;
}

void AudioEncoderOpus::DisableAudioNetworkAdaptor() {
  // From here on, loss and bandwidth reports act on the encoder directly again.
  audio_network_adaptor_.reset();
}

void AudioEncoderOpus::OnReceivedUplinkPacketLossFraction(float uplink_packet_loss_fraction) {
  // The adaptor gets the raw fraction; the smoothing below serves only the direct path.
  if (audio_network_adaptor_) {
    audio_network_adaptor_->SetUplinkPacketLossFraction(uplink_packet_loss_fraction);
    ApplyAudioNetworkAdaptor();
    return;
  }
  packet_loss_fraction_smoother_->AddSample(uplink_packet_loss_fraction);
  // The average is further reduced to fixed levels, so most small changes never reach the library.
  SetProjectedPacketLossRate(packet_loss_fraction_smoother_->GetAverage());
}

void AudioEncoderOpus::OnReceivedUplinkRecoverablePacketLossFraction(
    float uplink_recoverable_packet_loss_fraction) {
  // Without an adaptor, recoverable loss has no effect.
  if (!audio_network_adaptor_)
    return;
  audio_network_adaptor_->SetUplinkRecoverablePacketLossFraction(
      uplink_recoverable_packet_loss_fraction);
  ApplyAudioNetworkAdaptor();
}

void AudioEncoderOpus::OnReceivedUplinkBandwidth(int target_audio_bitrate_bps,
                                                 std::optional<int64_t> bwe_period_ms) {
  if (audio_network_adaptor_) {
    audio_network_adaptor_->SetTargetAudioBitrate(target_audio_bitrate_bps);
    // The smoothing time follows the estimator's period: 500 ms gives a time constant of 2000 ms.
    if (bwe_period_ms)
      bitrate_smoother_->SetTimeConstantMs(static_cast<int>(*bwe_period_ms * 4));
    // The smoothed value reaches the adaptor later, through MaybeUpdateUplinkBandwidth; the raw
    // target was passed on above.
    bitrate_smoother_->AddSample(static_cast<float>(target_audio_bitrate_bps));
    ApplyAudioNetworkAdaptor();
    return;
  }
  // Without the trial, the target is taken as payload bitrate and packet overhead is not
  // subtracted.
  if (!send_side_bwe_with_overhead_) {
    SetTargetBitrate(target_audio_bitrate_bps);
    return;
  }
  // Ignored until OnReceivedOverhead has supplied a size, because the payload share cannot be
  // computed before that.
  if (!overhead_bytes_per_packet_) {
    RTC_LOG(LS_INFO) << "AudioEncoderOpus: Overhead unknown, target audio bitrate "
                     << target_audio_bitrate_bps << " bps is ignored.";
    return;
  }
  // 100 / frames is the number of packets per second: 50 bytes on 20 ms packets cost 50 * 8 * 100
  // / 2 = 20000 bps.
  const int overhead_bps =
      static_cast<int>(*overhead_bytes_per_packet_ * 8 * 100 / Num10msFramesPerPacket());
  // When the overhead exceeds the target, the negative difference is raised to the minimum
  // bitrate.
  SetTargetBitrate(ClampBitrate(target_audio_bitrate_bps - overhead_bps));
}

void AudioEncoderOpus::OnReceivedRtt(int rtt_ms) {
  if (!audio_network_adaptor_)
    return;
  audio_network_adaptor_->SetRtt(rtt_ms);
  ApplyAudioNetworkAdaptor();
}

void AudioEncoderOpus::OnReceivedOverhead(size_t overhead_bytes_per_packet) {
  if (audio_network_adaptor_) {
    audio_network_adaptor_->SetOverhead(overhead_bytes_per_packet);
    ApplyAudioNetworkAdaptor();
    return;
  }
  // Kept just for the direct path; it takes effect with the next bandwidth report.
  overhead_bytes_per_packet_ = overhead_bytes_per_packet;
}

void AudioEncoderOpus::SetReceiverFrameLengthRange(int min_frame_length_ms,
                                                   int max_frame_length_ms) {
  // Only the list in config_ changes. The default creator reads it, so an adaptor already running
  // keeps the lengths it was made with.
  FindSupportedFrameLengths(min_frame_length_ms, max_frame_length_ms,
                            &config_.supported_frame_lengths_ms);
}

// Buffers one block and, once a packet is full, appends its encoding to the output. Until then it
// returns an info without encoded bytes.
AudioEncodedInfo AudioEncoderOpus::EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio,
                                              size_t audio_samples, rtc::Buffer* encoded) {
  // Comes before the block is buffered, so the adaptor is kept up to date even by calls that
  // produce no packet.
  MaybeUpdateUplinkBandwidth();
  // The shared controller applies when the H5 flag is off, or when the QoS switch overrides it.
  if (!GetH5CompatibleFlag() || QosOptimizeH5Global.load(std::memory_order_relaxed)) {
    // -1 means the controller has computed no bitrate yet: clamping it to
    // 6000 bps would starve the first half second of every call.
    const AudioDynamicControl* control = AudioDynamicControlGlobal.load();
    // Without a controller this is -1 too, and the encoder keeps its own bitrate.
    const int bitrate = control ? control->GetAudioBitrate() : -1;
    if (bitrate != -1)
      SetTargetBitrate(bitrate);
  }
  // The packet carries the timestamp of its first block, not of the block that completes it.
  if (input_buffer_.empty())
    first_timestamp_in_buffer_ = rtp_timestamp;
  input_buffer_.insert(input_buffer_.end(), audio, audio + audio_samples);
  // Counts the values of all channels: 20 ms of 48 kHz stereo are 2 * 960 = 1920.
  const size_t packet_samples = Num10msFramesPerPacket() * SamplesPer10msFrame();
  AudioEncodedInfo info;
  if (input_buffer_.size() < packet_samples) {
    info.celt_only = WebRtcOpus_LastFrameCeltOnly(inst_);
    return info;
  }
  // Blocks must add up to exactly one packet; an overshoot aborts.
  RTC_CHECK_EQ(input_buffer_.size(), packet_samples);
  RTC_CHECK_EQ(input_buffer_.size() % config_.num_channels, 0u);

  // Generous output room: at 32000 bps and 20 ms this is (4 + 1) * 2 * 20 = 200 bytes, where the
  // bitrate alone needs 80. The + 1 makes up for the rounded-down division.
  const size_t max_bytes = static_cast<size_t>(*config_.bitrate_bps / 8000 + 1) *
                           Num10msFramesPerPacket() * 20;
  float pitch_activity[2] = {0.0f, 0.0f};
  // Earlier contents of the buffer are kept; the packet goes behind them.
  const size_t old_size = encoded->size();
  encoded->SetSize(old_size + max_bytes);
  // The library takes samples per channel, hence the division, and the room passed is capped at
  // the largest int16_t.
  const int status = WebRtcOpus_Encode(inst_, input_buffer_.data(),
                                       input_buffer_.size() / config_.num_channels,
                                       std::min<size_t>(max_bytes, 32767),
                                       encoded->data() + old_size, pitch_activity);
  if (!first_frame_logged_) {
    first_frame_logged_ = true;
    RTC_LOG(LS_INFO) << "AudioEncoderOpus: first frame encoded! input buffer size: "
                     << input_buffer_.size() << ", encoded size: " << status
                     << ", channels: " << config_.num_channels << ", fs: " << config_.sample_freq
                     << ", inbandfec: " << (config_.fec_enabled ? 1 : 0);
  }
  // Checked after the log line, so a failing first frame still leaves its status in the log.
  RTC_CHECK_GE(status, 0);
  // Cuts the generous room back to the bytes really written.
  encoded->SetSize(old_size + static_cast<size_t>(status));
  input_buffer_.clear();
  // A new frame length starts here, while the buffer is empty. Going from 60 to 20 ms with 40 ms
  // buffered would overshoot the packet size checked above.
  config_.frame_size_ms = next_frame_length_ms_;
  // One value for the whole process: with several encoders, the last to finish a packet sets it.
  OpusSpeechActivityGlobal.store(pitch_activity[0], std::memory_order_relaxed);

  info.encoded_bytes = static_cast<size_t>(status);
  info.encoded_timestamp = first_timestamp_in_buffer_;
  info.payload_type = payload_type_;
  info.pitch_activity = pitch_activity[0];
  info.pitch_activity_second = pitch_activity[1];
  info.send_even_if_empty = true;
  // The refresh frame Opus sends after 20 DTX frames carries noise, not speech.
  info.speech = info.encoded_bytes >= 3 && consecutive_dtx_frames_ != kDtxRefreshFrames;
  info.celt_only = WebRtcOpus_LastFrameCeltOnly(inst_);
  info.encoder_type = 1;
  // Packets of up to 2 bytes count as DTX; a larger one restarts the count.
  consecutive_dtx_frames_ = info.encoded_bytes > 2 ? 0 : consecutive_dtx_frames_ + 1;
  return info;
}

size_t AudioEncoderOpus::Num10msFramesPerPacket() const {
  // A frame size of no whole 10 ms blocks could never be filled exactly.
  RTC_CHECK_EQ(config_.frame_size_ms % 10, 0);
  return static_cast<size_t>(config_.frame_size_ms / 10);
}

size_t AudioEncoderOpus::SamplesPer10msFrame() const {
  // Rates such as 22050 Hz, with no whole number of samples in 10 ms, abort here.
  RTC_CHECK_EQ(config_.sample_freq % 100, 0);
  return static_cast<size_t>(config_.sample_freq / 100) * config_.num_channels;
}

// Builds a new library encoder from a config and applies each setting to it, since a fresh
// instance knows none of them.
bool AudioEncoderOpus::RecreateEncoderInstance(const AudioEncoderOpusConfig& config) {
  // Tested before anything is touched: on false the old encoder, config and buffered audio are all
  // still in place.
  if (!config.IsOk())
    return false;
  config_ = config;
  if (inst_)
    RTC_CHECK_EQ(0, WebRtcOpus_EncoderFree(inst_));
  inst_ = nullptr;
  // Buffered audio may not fit the new channel count or frame size, so it is discarded.
  input_buffer_.clear();
  input_buffer_.reserve(Num10msFramesPerPacket() * SamplesPer10msFrame());
  const int application =
      config.application == AudioEncoderOpusConfig::ApplicationMode::kVoip ? 0 : 1;
  RTC_CHECK_EQ(0, WebRtcOpus_EncoderCreate(&inst_, config.num_channels, application,
                                           config_.sample_freq));
  RTC_CHECK_EQ(0, WebRtcOpus_SetBitRate(inst_, *config.bitrate_bps));
  RTC_CHECK_EQ(0, config.fec_enabled ? WebRtcOpus_EnableFec(inst_) : WebRtcOpus_DisableFec(inst_));
  RTC_CHECK_EQ(0, WebRtcOpus_SetMaxPlaybackRate(inst_, config.max_playback_rate_hz));
  // Inside the hysteresis window there is no earlier choice to keep, so the regular complexity is
  // used.
  complexity_ = NewComplexity(config).value_or(config.complexity);
  RTC_CHECK_EQ(0, WebRtcOpus_SetComplexity(inst_, complexity_));
  RTC_CHECK_EQ(0, config.dtx_enabled ? WebRtcOpus_EnableDtx(inst_) : WebRtcOpus_DisableDtx(inst_));
  // The loss rate is not part of the config and would otherwise be lost here. It is rounded to
  // whole percent: 0.05 gives 5.
  RTC_CHECK_EQ(0, WebRtcOpus_SetPacketLossRate(
                      inst_, static_cast<int32_t>(packet_loss_rate_ * 100 + .5)));
  RTC_CHECK_EQ(0, config.cbr_enabled ? WebRtcOpus_EnableCbr(inst_) : WebRtcOpus_DisableCbr(inst_));
  // A new instance has no forced channel count, and a frame length still pending from the adaptor
  // is dropped.
  num_channels_to_encode_ = config.num_channels;
  next_frame_length_ms_ = config.frame_size_ms;
  return true;
}

void AudioEncoderOpus::SetProjectedPacketLossRate(float fraction) {
  const float rate = OptimizePacketLossRate(fraction, packet_loss_rate_);
  // Exact comparison works because the rates come from a fixed set of constants.
  if (rate == packet_loss_rate_)
    return;
  packet_loss_rate_ = rate;
  RTC_CHECK_EQ(0, WebRtcOpus_SetPacketLossRate(
                      inst_, static_cast<int32_t>(static_cast<float>(rate * 100) + .5)));
}

// Applies the adaptor's current decision. Fields left unset keep the present setting.
void AudioEncoderOpus::ApplyAudioNetworkAdaptor() {
  const EncoderRuntimeConfig config = audio_network_adaptor_->GetEncoderRuntimeConfig();
  if (config.bitrate_bps)
    SetTargetBitrate(*config.bitrate_bps);
  // Only noted here; EncodeImpl switches over when the current packet is done.
  if (config.frame_length_ms)
    next_frame_length_ms_ = *config.frame_length_ms;
  if (config.enable_fec)
    SetFec(*config.enable_fec);
  if (config.uplink_packet_loss_fraction)
    SetProjectedPacketLossRate(*config.uplink_packet_loss_fraction);
  if (config.enable_dtx)
    SetDtx(*config.enable_dtx);
  if (config.num_channels && *config.num_channels != num_channels_to_encode_) {
    // Changes the channels coded in the stream; the input still arrives with config_.num_channels.
    RTC_CHECK_EQ(0, WebRtcOpus_SetForceChannels(inst_, *config.num_channels));
    num_channels_to_encode_ = *config.num_channels;
  }
}

std::unique_ptr<AudioNetworkAdaptor> AudioEncoderOpus::DefaultAudioNetworkAdaptorCreator(
    const std::string& config_string, RtcEventLog* event_log) const {
  // The controllers start from the encoder's present values, so enabling the adaptor does not
  // begin from outdated settings.
  std::unique_ptr<ControllerManager> controller_manager = ControllerManagerFactory::Create(
      config_string, config_.num_channels, config_.supported_frame_lengths_ms, kMinBitrateBps,
      num_channels_to_encode_, next_frame_length_ms_, GetTargetBitrate(), config_.fec_enabled,
      config_.dtx_enabled);
  // The adaptor needs a controller manager, and this system's factory makes
  // none: no adaptor, rather than one that would call through a null manager.
  if (!controller_manager) {
    RTC_LOG(LS_WARNING) << "AudioEncoderOpus: no controller manager, audio network adaptor not "
                           "available";
    return nullptr;
  }
  AudioNetworkAdaptorImpl::Config adaptor_config;
  adaptor_config.event_log = event_log;
  return std::make_unique<AudioNetworkAdaptorImpl>(adaptor_config, std::move(controller_manager));
}

void AudioEncoderOpus::MaybeUpdateUplinkBandwidth() {
  if (!audio_network_adaptor_)
    return;
  const int64_t now_ms = rtc::TimeMillis();
  // Limits updates to one per interval; the first call goes through because no time has been
  // recorded yet.
  if (bitrate_smoother_last_update_time_ &&
      now_ms - *bitrate_smoother_last_update_time_ < config_.uplink_bandwidth_update_interval_ms)
    return;
  if (const auto average = bitrate_smoother_->GetAverage())
    audio_network_adaptor_->SetUplinkBandwidth(static_cast<int>(*average));
  // Recorded even when there was no average to pass on, so the next attempt waits a full interval
  // as well.
  bitrate_smoother_last_update_time_ = now_ms;
}

}  // namespace webrtc
