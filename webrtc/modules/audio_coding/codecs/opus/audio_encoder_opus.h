/*
 * Turns 10 ms blocks of 16-bit audio into Opus packets, with settings that can change while it
 * runs. The static functions make a config from an SDP format or a codec record, and a constructor
 * starts the encoder from it. After that, setters and network reports change the state between
 * calls to encode. Once an adaptor is enabled, reports go to it and its decisions are written back
 * into the same settings.
 */
#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_ENCODER_OPUS_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_ENCODER_OPUS_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_codec_caps.h"
#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/common_audio/filters/exp_smoothing_filter.h"
#include "webrtc/common_audio/filters/smoothing_filter.h"
#include "webrtc/modules/audio_coding/acm2/codec_inst.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/audio_network_adaptor.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus_config.h"
#include "webrtc/modules/audio_coding/codecs/opus/opus_interface.h"

namespace webrtc {

// The Opus encoder: buffers 10 ms blocks into packets and owns the Opus
// policy: SDP and legacy records to settings, announced capabilities, and how
// bitrate, complexity, loss expectation, FEC, DTX, channels and frame length
// follow the network or an audio network adaptor.
class AudioEncoderOpus final : public AudioEncoder {
 public:
  using AudioNetworkAdaptorCreator =
      std::function<std::unique_ptr<AudioNetworkAdaptor>(const std::string&, RtcEventLog*)>;

  // Empty for another codec name, a rate such as 44100 or three channels. The global engine mode
  // decides the channel count: mode 1 gives one channel even for a two-channel format with
  // stereo=1.
  static std::optional<AudioEncoderOpusConfig> SdpToConfig(const AudioSdpFormat& format);
  static std::optional<AudioCodecCaps> QueryAudioEncoder(const AudioSdpFormat& format);
  // Does not refuse a bad packet size, so check IsOk() on the result. 320 samples at 16000 Hz give
  // 320 / 16 = 20 ms.
  static AudioEncoderOpusConfig CreateConfig(const CodecInst& codec_inst);
  // The default bitrate for the playback rate and channels, or the text's
  // value clamped to 6000..510000 (both logged when they replace it).
  static int CalculateBitrate(int max_playback_rate_hz, size_t num_channels,
                              const std::optional<std::string>& bitrate_param);
  // 20 and 60 when within [min_ms, max_ms].
  static void FindSupportedFrameLengths(int min_frame_length_ms, int max_frame_length_ms,
                                        std::vector<int>* out);
  // The loss rate given to Opus: steps of 0, 1, 5, 10 and 20 % with hysteresis.
  static float OptimizePacketLossRate(float new_loss_rate, float old_loss_rate);

  AudioEncoderOpus(const AudioEncoderOpusConfig& config, int payload_type,
                   AudioNetworkAdaptorCreator audio_network_adaptor_creator = nullptr,
                   std::unique_ptr<SmoothingFilter> bitrate_smoother = nullptr);
  explicit AudioEncoderOpus(const CodecInst& codec_inst);
  AudioEncoderOpus(int payload_type, const AudioSdpFormat& format);
  ~AudioEncoderOpus() override;
  // inst_ is a raw pointer to the encoder instance, which two copies would share.
  AudioEncoderOpus(const AudioEncoderOpus&) = delete;
  AudioEncoderOpus& operator=(const AudioEncoderOpus&) = delete;

  int SampleRateHz() const override;
  size_t NumChannels() const override;
  // A new length from the adaptor does not count for the packet about to be filled: this stays at
  // 2 until that packet is out, then gives 6 for 60 ms.
  size_t Num10MsFramesInNextPacket() const override;
  size_t Max10MsFramesInAPacket() const override;
  int GetTargetBitrate() const override;
  void Reset() override;
  bool SetFec(bool enable) override;
  bool SetDtx(bool enable) override;
  bool GetDtx() const override;
  bool SetApplication(Application application) override;
  void SetMaxPlaybackRate(int frequency_hz) override;
  // Clamps to 6000..510000. The complexity follows: low_rate_complexity below the window,
  // complexity above it, unchanged inside.
  void SetTargetBitrate(int target_bps) override;
  bool EnableAudioNetworkAdaptor(const std::string& config_string, RtcEventLog* event_log) override;
  void DisableAudioNetworkAdaptor() override;
  void OnReceivedUplinkPacketLossFraction(float uplink_packet_loss_fraction) override;
  void OnReceivedUplinkRecoverablePacketLossFraction(
      float uplink_recoverable_packet_loss_fraction) override;
  void OnReceivedUplinkBandwidth(int target_audio_bitrate_bps,
                                 std::optional<int64_t> bwe_period_ms) override;
  void OnReceivedRtt(int rtt_ms) override;
  // Counts under the overhead trial: 10 bytes on 50 packets a second take 10 x 8 x 50 = 4000 bps
  // off the target.
  void OnReceivedOverhead(size_t overhead_bytes_per_packet) override;
  void SetReceiverFrameLengthRange(int min_frame_length_ms, int max_frame_length_ms) override;

  // For tests: the settings in force and the loss rate given to Opus.
  const AudioEncoderOpusConfig& config() const { return config_; }
  float packet_loss_rate() const { return packet_loss_rate_; }
  int complexity() const { return complexity_; }
  size_t num_channels_to_encode() const { return num_channels_to_encode_; }

 protected:
  // Reports zero bytes until the buffered blocks fill a packet, which then carries the first
  // block's timestamp.
  AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t* audio, size_t audio_samples,
                              rtc::Buffer* encoded) override;

 private:
  // Incomplete here, so the destructor must be defined where this type is complete, or unique_ptr
  // cannot delete it.
  class PacketLossFractionSmoother;

  size_t Num10msFramesPerPacket() const;
  size_t SamplesPer10msFrame() const;
  bool RecreateEncoderInstance(const AudioEncoderOpusConfig& config);
  void SetProjectedPacketLossRate(float fraction);
  void ApplyAudioNetworkAdaptor();
  std::unique_ptr<AudioNetworkAdaptor> DefaultAudioNetworkAdaptorCreator(
      const std::string& config_string, RtcEventLog* event_log) const;
  void MaybeUpdateUplinkBandwidth();

  AudioEncoderOpusConfig config_;
  const int payload_type_;
  const bool send_side_bwe_with_overhead_;
  float packet_loss_rate_ = 0.0f;
  std::vector<int16_t> input_buffer_;
  OpusEncInst* inst_ = nullptr;
  uint32_t first_timestamp_in_buffer_ = 0;
  // Can be lower than config_.num_channels: the adaptor may ask for mono while the input stays
  // stereo.
  size_t num_channels_to_encode_ = 0;
  // Kept apart from config_.frame_size_ms so that a change cannot alter a packet already being
  // filled.
  int next_frame_length_ms_ = 0;
  int complexity_ = 0;
  std::unique_ptr<PacketLossFractionSmoother> packet_loss_fraction_smoother_;
  const AudioNetworkAdaptorCreator audio_network_adaptor_creator_;
  std::unique_ptr<AudioNetworkAdaptor> audio_network_adaptor_;
  // While this is empty, the overhead trial makes target bitrates be ignored.
  std::optional<size_t> overhead_bytes_per_packet_;
  const std::unique_ptr<SmoothingFilter> bitrate_smoother_;
  std::optional<int64_t> bitrate_smoother_last_update_time_;
  int consecutive_dtx_frames_ = 0;
  // Reset() leaves this set, so the log line appears once per encoder.
  bool first_frame_logged_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_OPUS_AUDIO_ENCODER_OPUS_H_
