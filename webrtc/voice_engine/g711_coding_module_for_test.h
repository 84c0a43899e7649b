#ifndef WEBRTC_VOICE_ENGINE_G711_CODING_MODULE_FOR_TEST_H_
#define WEBRTC_VOICE_ENGINE_G711_CODING_MODULE_FOR_TEST_H_

#include <strings.h>

#include <deque>
#include <vector>

#include "webrtc/common_audio/resampler/fixed_ratio_resampler.h"
#include "webrtc/modules/audio_coding/codecs/g711/g711.h"
#include "webrtc/voice_engine/file_coding_module.h"

namespace webrtc {
namespace test {

// A scripted stand-in for the audio coding module: G.711 at 8 kHz mono in
// packets of the codec's size, decoded output resampled to the asked rate.
// It counts what the file coder asks of it.
class G711CodingModule : public FileCodingModule {
 public:
  int RegisterEncoder(const CodecInst& codec) override {
    if (!IsG711(codec)) return -1;
    encoder_ = codec;
    return 0;
  }
  int RegisterTransportCallback(AudioPacketizationCallback* transport) override {
    transport_ = transport;
    return 0;
  }
  int Add10MsData(const AudioFrame& frame) override {
    ++frames_added;
    if (frame.sample_rate_hz_ != 8000 || frame.num_channels_ != 1) return -1;
    pending_.insert(pending_.end(), frame.data(), frame.data() + frame.samples_per_channel_);
    if (pending_.size() < static_cast<size_t>(encoder_.pacsize)) return 0;
    std::vector<uint8_t> payload(pending_.size());
    const bool mu_law = strcasecmp(encoder_.plname, "PCMU") == 0;
    (mu_law ? WebRtcG711_EncodeU : WebRtcG711_EncodeA)(pending_.data(), pending_.size(),
                                                       payload.data());
    pending_.clear();
    return transport_->SendData(static_cast<uint8_t>(encoder_.pltype), frame.timestamp_,
                                payload.data(), payload.size());
  }
  bool RegisterReceiveCodec(int /*payload_type*/, const AudioSdpFormat& format) override {
    if (format.clockrate_hz != 8000 || (strcasecmp(format.name.c_str(), "PCMU") != 0 &&
                                        strcasecmp(format.name.c_str(), "PCMA") != 0)) {
      return false;
    }
    decoder_ = format;
    return true;
  }
  int IncomingPayload(const uint8_t* payload, size_t length, uint8_t /*payload_type*/,
                      uint32_t /*timestamp*/) override {
    ++payloads_inserted;
    std::vector<int16_t> decoded(length);
    int16_t speech_type;
    const bool mu_law = strcasecmp(decoder_.name.c_str(), "PCMU") == 0;
    (mu_law ? WebRtcG711_DecodeU : WebRtcG711_DecodeA)(payload, length, decoded.data(),
                                                       &speech_type);
    decoded_.insert(decoded_.end(), decoded.begin(), decoded.end());
    return 0;
  }
  int PlayoutData10Ms(int desired_freq_hz, AudioFrame* frame) override {
    int16_t block[80] = {0};
    for (int16_t& sample : block) {
      if (decoded_.empty()) break;
      sample = decoded_.front();
      decoded_.pop_front();
    }
    if (resampler_.ResetIfNeeded(8000, desired_freq_hz, 1) == -1) return -1;
    int16_t out[480];
    size_t out_length = 0;
    if (resampler_.Push(block, 80, out, 480, &out_length) == -1) return -1;
    frame->UpdateFrame(0, out, out_length, desired_freq_hz, AudioFrame::kNormalSpeech,
                       AudioFrame::kVadUnknown, 1);
    return 0;
  }

  int frames_added = 0;
  int payloads_inserted = 0;

 private:
  static bool IsG711(const CodecInst& codec) {
    return codec.plfreq == 8000 &&
           (strcasecmp(codec.plname, "PCMU") == 0 || strcasecmp(codec.plname, "PCMA") == 0);
  }
  CodecInst encoder_ = {};
  AudioSdpFormat decoder_{"", 0, 0};
  AudioPacketizationCallback* transport_ = nullptr;
  std::vector<int16_t> pending_;
  std::deque<int16_t> decoded_;
  FixedRatioResampler resampler_;
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_G711_CODING_MODULE_FOR_TEST_H_
