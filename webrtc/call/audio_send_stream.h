#ifndef WEBRTC_CALL_AUDIO_SEND_STREAM_H_
#define WEBRTC_CALL_AUDIO_SEND_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_encoder_factory.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/api/rtp_config.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_state_record.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

class Transport;

// The call-level audio send stream of one voice channel.
class AudioSendStream {
 public:
  struct Stats {
    uint32_t local_ssrc = 0;
    int64_t bytes_sent = 0;
    int64_t media_bytes_sent = 0;
    int64_t padding_bytes_sent = 0;
    uint32_t media_bitrate_bps = 0;
    uint32_t padding_bitrate_bps = 0;
    int32_t packets_sent = 0;
    int32_t packets_lost = -1;
    float fraction_lost = -1.0f;
    std::string codec_name;
    std::optional<int> codec_payload_type;
    int32_t ext_seqnum = -1;
    int32_t jitter_ms = -1;
    int64_t rtt_ms = -1;
    int32_t audio_level = -1;
    float aec_quality_min = -1.0f;
    int32_t echo_delay_median_ms = -1;
    int32_t echo_delay_std_ms = -1;
    int32_t echo_return_loss = -100;
    int32_t echo_return_loss_enhancement = -100;
    float residual_echo_likelihood = -1.0f;
    float residual_echo_likelihood_recent_max = -1.0f;
    bool typing_noise_detected = false;
    // The audio chain's uplink delays (ms); the total adds the device's
    // recording delay to the average.
    int32_t uplink_delay_max_ms = 0;
    int32_t uplink_delay_min_ms = 0;
    int32_t uplink_delay_average_ms = 0;
    int32_t uplink_delay_total_ms = 0;
  };

  struct Config {
    // The codec the stream sends, as negotiated.
    struct SendCodecSpec {
      SendCodecSpec(int payload_type, const AudioSdpFormat& format)
          : payload_type(payload_type), format(format) {}
      bool operator==(const SendCodecSpec& other) const;
      bool operator!=(const SendCodecSpec& other) const { return !(*this == other); }
      // "{nack_enabled: .., transport_cc_enabled: .., cng_payload_type: N|<unset>,
      // payload_type: N, format: {..}}" (the RED payload type is not told).
      std::string ToString() const;

      int payload_type;
      AudioSdpFormat format;
      bool nack_enabled = false;
      bool transport_cc_enabled = false;
      std::optional<int> cng_payload_type;
      // The answer's RED payload type, when it accepted RED.
      std::optional<int> red_payload_type;
      // Set from the codec's bitrate when that is positive.
      std::optional<int> codec_bitrate_bps;
    };

    struct Rtp {
      // "{ssrc: N, extensions: [..], nack: {..}, c_name: ..}".
      std::string ToString() const;

      uint32_t ssrc = 0;
      std::vector<RtpExtension> extensions;
      NackSettings nack;
      std::string c_name;
    };

    // "{rtp: .., send_transport: (Transport)|null, voe_channel_id: N,
    // min_bitrate_bps: N, max_bitrate_bps: N, send_codec_spec: {..}|<unset>}".
    std::string ToString() const;

    Rtp rtp;
    Transport* send_transport = nullptr;  // Borrowed.
    int voe_channel_id = -1;
    int min_bitrate_bps = -1;
    int max_bitrate_bps = -1;
    std::optional<SendCodecSpec> send_codec_spec;
    std::optional<std::string> audio_network_adaptor_config;
    rtc::scoped_refptr<AudioEncoderFactory> encoder_factory;
  };

  virtual ~AudioSendStream() = default;

  virtual const Config& GetConfig() const = 0;
  virtual void Reconfigure(const Config& config) = 0;
  // Registers with the bitrate allocator as "quorix_audio" and sends.
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void SetMuted(bool muted) = 0;
  // False when the event could not be queued.
  virtual bool SendTelephoneEvent(int payload_type, int payload_frequency, int event,
                                  int duration_ms) = 0;
  virtual Stats GetStats() const = 0;
  // Where sequence numbers and timestamps stand, for a successor stream.
  virtual RtpStateRecord GetRtpState() const = 0;
  // True when the stream used the packet.
  virtual bool DeliverRtcp(const uint8_t* packet, size_t length) = 0;
  virtual void SetTransportOverhead(int transport_overhead_per_packet) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_AUDIO_SEND_STREAM_H_
