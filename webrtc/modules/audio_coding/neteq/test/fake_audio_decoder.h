#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_FAKE_AUDIO_DECODER_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_FAKE_AUDIO_DECODER_H_

#include <atomic>
#include <memory>
#include <vector>

#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/api/audio_codecs/encoded_audio_frame.h"

namespace webrtc {
namespace test {

// A decoder of a chosen rate that decodes nothing; counts its destruction.
class FakeAudioDecoder : public AudioDecoder {
 public:
  explicit FakeAudioDecoder(int sample_rate_hz, std::atomic<int>* destroyed = nullptr)
      : sample_rate_hz_(sample_rate_hz), destroyed_(destroyed) {}
  ~FakeAudioDecoder() override {
    if (destroyed_) ++*destroyed_;
  }
  std::vector<EncodedAudioFrameResult> ParsePayload(rtc::Buffer&&, uint32_t) override {
    return {};
  }
  void Reset() override {}
  int SampleRateHz() const override { return sample_rate_hz_; }
  size_t Channels() const override { return 1; }

 protected:
  int DecodeInternal(const uint8_t*, size_t, int, int16_t*, SpeechType*) override { return 0; }

 private:
  const int sample_rate_hz_;
  std::atomic<int>* const destroyed_;
};

// A frame of a fixed duration, for packets that have been parsed.
class FakeEncodedFrame : public EncodedAudioFrame {
 public:
  explicit FakeEncodedFrame(size_t duration) : duration_(duration) {}
  size_t Duration() const override { return duration_; }
  std::optional<DecodeResult> Decode(int16_t*) const override { return std::nullopt; }

 private:
  const size_t duration_;
};

// Makes fake decoders at each format's clock rate and counts what it made
// and what was destroyed.
class CountingDecoderFactory : public AudioDecoderFactory {
 public:
  std::vector<AudioCodecSpec> GetSupportedDecoders() override { return {}; }
  bool IsSupportedDecoder(const AudioSdpFormat&) override { return true; }
  std::unique_ptr<AudioDecoder> MakeAudioDecoder(const AudioSdpFormat& format) override {
    ++made;
    return std::make_unique<FakeAudioDecoder>(format.clockrate_hz, &destroyed);
  }
  std::atomic<int> made{0};
  std::atomic<int> destroyed{0};
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_FAKE_AUDIO_DECODER_H_
