/*
 * Provides a fake encoder whose output sizes come from a queue and whose calls are recorded in a
 * Log supplied by the test. Since the Log lives outside the encoder, a test can still read it
 * after handing the encoder to a wrapper. Script may be called repeatedly, as new sizes join the
 * end of the queue and each encode takes one from the front.
 */
#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_TEST_SCRIPTED_AUDIO_ENCODER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_TEST_SCRIPTED_AUDIO_ENCODER_H_

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <vector>

#include "webrtc/api/audio_codecs/audio_encoder.h"

namespace webrtc {

// A speech encoder for wrapper tests: each Encode appends the next scripted
// number of bytes (0 when the script is empty), each byte the call's number,
// and records the timestamps it was given.
class ScriptedAudioEncoder : public AudioEncoder {
 public:
  // Filled by the encoder through a raw pointer, so it must outlive the calls made on the encoder.
  struct Log {
    std::vector<uint32_t> timestamps;
    int resets = 0;
    std::vector<int> bandwidths;
  };

  ScriptedAudioEncoder(int sample_rate_hz, size_t num_channels, size_t frames_per_packet,
                       Log* log)
      : sample_rate_hz_(sample_rate_hz),
        num_channels_(num_channels),
        frames_per_packet_(frames_per_packet),
        log_(log) {}

  // Queues the byte counts of the next calls.
  void Script(std::vector<size_t> bytes) { script_.insert(script_.end(), bytes.begin(), bytes.end()); }

  int SampleRateHz() const override { return sample_rate_hz_; }
  size_t NumChannels() const override { return num_channels_; }
  size_t Num10MsFramesInNextPacket() const override { return frames_per_packet_; }
  size_t Max10MsFramesInAPacket() const override { return frames_per_packet_; }
  // A fixed, recognizable value for tests that check forwarding.
  int GetTargetBitrate() const override { return 12345; }
  void Reset() override { ++log_->resets; }
  void OnReceivedUplinkBandwidth(int target_audio_bitrate_bps,
                                 std::optional<int64_t>) override {
    log_->bandwidths.push_back(target_audio_bitrate_bps);
  }

 protected:
  AudioEncodedInfo EncodeImpl(uint32_t rtp_timestamp, const int16_t*, size_t,
                              rtc::Buffer* encoded) override {
    // Incremented before use, so the first call writes 1s. With a script of {3, 2}, the calls
    // append 1 1 1, then 2 2, then nothing.
    ++calls_;
    log_->timestamps.push_back(rtp_timestamp);
    AudioEncodedInfo info;
    if (!script_.empty()) {
      info.encoded_bytes = script_.front();
      script_.pop_front();
    }
    for (size_t i = 0; i < info.encoded_bytes; ++i) {
      // Narrowed to 8 bits, so the call number wraps to 0 at call 256.
      const uint8_t byte = static_cast<uint8_t>(calls_);
      encoded->AppendData(&byte, 1);
    }
    // Set for empty payloads too, so a wrapper gets a timestamp and types even when there are no
    // bytes.
    info.encoded_timestamp = rtp_timestamp;
    info.payload_type = 96;
    info.encoder_type = 1;
    return info;
  }

 private:
  const int sample_rate_hz_;
  const size_t num_channels_;
  const size_t frames_per_packet_;
  Log* const log_;
  std::deque<size_t> script_;
  int calls_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_TEST_SCRIPTED_AUDIO_ENCODER_H_
