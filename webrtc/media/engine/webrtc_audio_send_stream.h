#ifndef WEBRTC_MEDIA_ENGINE_WEBRTC_AUDIO_SEND_STREAM_H_
#define WEBRTC_MEDIA_ENGINE_WEBRTC_AUDIO_SEND_STREAM_H_

#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_codec_caps.h"
#include "webrtc/api/audio_codecs/audio_encoder_factory.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/call/audio_send_stream.h"
#include "webrtc/call/call.h"
#include "webrtc/media/base/audiosource.h"
#include "webrtc/media/engine/stream_stats_memory.h"
#include "webrtc/rtc_base/race_checker.h"

namespace webrtc {
class AudioTransport;
}

namespace cricket {

// One local audio SSRC of a voice media channel: its voice engine channel,
// its call-level send stream and the bitrate the negotiated codec and the
// limits allow. Worker thread, apart from OnData (capture thread).
class WebRtcAudioSendStream : public AudioSource::Sink {
 public:
  // The bitrate a codec sends at under |max_send_bitrate_bps| and the
  // encoding's maximum; none (with a line) below the codec's minimum.
  static std::optional<int> ComputeSendBitrate(int max_send_bitrate_bps,
                                               std::optional<int> rtp_max_bitrate_bps,
                                               const webrtc::AudioCodecSpec& spec);

  WebRtcAudioSendStream(int channel, webrtc::AudioTransport* voe_audio_transport, uint32_t ssrc,
                        const std::string& c_name,
                        const std::optional<webrtc::AudioSendStream::Config::SendCodecSpec>& spec,
                        const std::vector<webrtc::RtpExtension>& extensions,
                        int max_send_bitrate_bps,
                        const std::optional<std::string>& audio_network_adaptor_config,
                        webrtc::Call* call, webrtc::Transport* send_transport,
                        webrtc::AudioEncoderFactory* encoder_factory);
  ~WebRtcAudioSendStream() override;
  WebRtcAudioSendStream(const WebRtcAudioSendStream&) = delete;
  WebRtcAudioSendStream& operator=(const WebRtcAudioSendStream&) = delete;

  void SetSendCodecSpec(const webrtc::AudioSendStream::Config::SendCodecSpec& spec);
  void SetRtpExtensions(const std::vector<webrtc::RtpExtension>& extensions);
  void SetAudioNetworkAdaptorConfig(const std::optional<std::string>& config);
  // False, keeping the stored limit, when the codec cannot send that low.
  bool SetMaxSendBitrate(int bps);
  // One encoding with the stream's SSRC; false (with a line) otherwise.
  bool SetRtpParameters(const webrtc::RtpParameters& parameters);
  const webrtc::RtpParameters& rtp_parameters() const { return rtp_parameters_; }
  void SetSend(bool send);
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  // The first source stays until ClearSource or its OnClose.
  void SetSource(AudioSource* source);
  void ClearSource();
  bool SendTelephoneEvent(int payload_type, int payload_frequency, int event, int duration_ms);
  webrtc::AudioSendStream::Stats GetStats() const;
  int channel() const { return config_.voe_channel_id; }
  const webrtc::AudioSendStream::Config& config() const { return config_; }
  StreamStatsMemory& stats_memory() { return stats_memory_; }

  // AudioSource::Sink.
  void OnData(const void* audio_data, int bits_per_sample, int sample_rate,
              size_t number_of_channels, size_t number_of_frames) override;
  void OnClose() override;

 private:
  void UpdateSendState();
  void UpdateAllowedBitrateRange();
  void ReconfigureStream();
  std::optional<int> EncodingMaxBitrate() const {
    return rtp_parameters_.encodings[0].max_bitrate_bps;
  }

  rtc::RaceChecker audio_capture_race_checker_;
  webrtc::AudioTransport* const voe_audio_transport_;
  webrtc::Call* const call_;
  webrtc::AudioEncoderFactory* const encoder_factory_;
  webrtc::AudioSendStream::Config config_;
  const bool send_side_bwe_with_overhead_;
  webrtc::AudioSendStream* stream_ = nullptr;
  AudioSource* source_ = nullptr;
  bool send_ = false;
  bool muted_ = false;
  int max_send_bitrate_bps_;
  webrtc::RtpParameters rtp_parameters_;
  std::optional<webrtc::AudioCodecSpec> audio_codec_spec_;
  StreamStatsMemory stats_memory_;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_WEBRTC_AUDIO_SEND_STREAM_H_
