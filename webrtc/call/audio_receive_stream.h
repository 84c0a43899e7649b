#ifndef WEBRTC_CALL_AUDIO_RECEIVE_STREAM_H_
#define WEBRTC_CALL_AUDIO_RECEIVE_STREAM_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/api/rtpparameters.h"
#include "webrtc/api/rtpsource.h"
#include "webrtc/api/rtp_config.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace webrtc {

class AudioSendStream;
class AudioSinkInterface;
class Transport;

// The call-level audio receive stream of one remote SSRC; its RTP comes
// through the call's audio receiver controller.
class AudioReceiveStream {
 public:
  struct Stats {
    uint32_t remote_ssrc = 0;
    int64_t bytes_rcvd = 0;
    uint32_t packets_rcvd = 0;
    uint32_t packets_lost = 0;
    float fraction_lost = 0.0f;
    std::string codec_name;
    int codec_payload_type = -1;
    uint32_t ext_seqnum = 0;
    uint32_t jitter_ms = 0;
    uint32_t jitter_buffer_ms = 0;
    uint32_t jitter_buffer_preferred_ms = 0;
    uint32_t delay_estimate_ms = 0;
    int32_t audio_level = -1;
    double total_output_energy = 0.0;
    double total_output_duration = 0.0;
    uint64_t total_samples_received = 0;
    uint64_t concealed_samples = 0;
    uint64_t concealment_events = 0;
    // Expand, speech expand, secondary decoded, secondary discarded,
    // accelerate, preemptive expand and decoding-error rates as fractions.
    float rates[7] = {0, 0, 0, 0, 0, 0, 0};
    int32_t decoding_calls_to_silence_generator = 0;
    int32_t decoding_calls_to_neteq = 0;
    int32_t decoding_normal = 0;
    int32_t decoding_plc = 0;
    int32_t decoding_cng = 0;
    int32_t decoding_plc_cng = 0;
    int32_t decoding_muted_output = 0;
    int64_t capture_start_ntp_time_ms = 0;
    // The channel's received-packet summary of the sequence numbers matured
    // since the previous read (read and reset; all 0 when none matured):
    // shares received plainly, by a second path, as protection and
    // recovered; shares missing plainly, by both paths, and after recovery;
    // the longest and shortest gap between plain arrivals; the span.
    float base_rate = 0;
    float retrans_rate = 0;
    float fec_rate = 0;
    float recover_rate = 0;
    float base_loss = 0;
    float after_retrans_loss = 0;
    float all_loss = 0;
    int32_t base_max_interval_ms = 0;
    int32_t base_min_interval_ms = 0;
    int statis_total_count = 0;
    // Jitter buffer delay plus the audio chain's downlink delay (ms).
    int32_t downlink_total_delay_ms = 0;
    // 0 (no concealment) to 4 (more than half concealed) over about 5 s.
    int audio_loss_level = 0;
  };

  struct Config {
    struct Rtp {
      uint32_t remote_ssrc = 0;
      uint32_t local_ssrc = 0;
      // Transport-wide congestion control feedback is sent for this stream.
      bool transport_cc = false;
      NackSettings nack;
      std::vector<RtpExtension> extensions;
    };

    // "{rtp: {remote_ssrc: N, local_ssrc: N, transport_cc: on|off, nack: {..},
    // extensions: [..]}, rtcp_send_transport: (Transport)|null,
    // voe_channel_id: N[, sync_group: ..]}".
    std::string ToString() const;

    Rtp rtp;
    Transport* rtcp_send_transport = nullptr;  // Borrowed.
    int voe_channel_id = -1;
    // Streams of one group are lip-synchronised.
    std::string sync_group;
    std::map<int, AudioSdpFormat> decoder_map;
    rtc::scoped_refptr<AudioDecoderFactory> decoder_factory;
  };

  virtual ~AudioReceiveStream() = default;

  virtual const Config& GetConfig() const = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual void SetGain(float volume) = 0;
  virtual int GetOutputLevel() const = 0;
  // Borrowed until replaced; null removes it.
  virtual void SetSink(AudioSinkInterface* sink) = 0;
  virtual std::vector<RtpSource> GetSources() const = 0;
  virtual Stats GetStats() const = 0;
  // True when the stream used the packet.
  virtual bool DeliverRtcp(const uint8_t* packet, size_t length) = 0;
  // The send stream whose SSRC is this stream's local SSRC, or null.
  virtual void AssociateSendStream(AudioSendStream* send_stream) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_AUDIO_RECEIVE_STREAM_H_
