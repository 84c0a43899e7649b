#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_NOISE_SUPPRESSION_IMPL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_NOISE_SUPPRESSION_IMPL_H_

#include <memory>
#include <vector>

#include "webrtc/modules/audio_processing/noise_suppression.h"
#include "webrtc/modules/audio_processing/ns/ans_core.h"
#include "webrtc/rtc_base/criticalsection.h"

namespace webrtc {

// Noise suppression over one core per capture channel, guarded by the
// module's capture lock. In extended mode two 10 ms frames make one 20 ms
// block; the processed block comes back half by half, one frame late.
class NoiseSuppressionImpl final : public NoiseSuppression {
 public:
  explicit NoiseSuppressionImpl(rtc::CriticalSection* capture_lock);
  // Clears the engine's intelligent-denoise readiness flag.
  ~NoiseSuppressionImpl() override;
  NoiseSuppressionImpl(const NoiseSuppressionImpl&) = delete;
  NoiseSuppressionImpl& operator=(const NoiseSuppressionImpl&) = delete;

  int Enable(bool enable) override;
  bool is_enabled() const override;
  int SetLevel(int level) override;
  int SetExtended(bool extended) override;
  int Level() const override;
  // The analysis window less the 10 ms frame (6 ms), and in extended mode
  // the 20 ms block one frame late as well (22 ms).
  int delay_ms() const override;
  float SpeechProbability() const override;
  std::vector<float> NoiseEstimate() override;

  // Builds fresh cores when enabled (none otherwise).
  void Initialize(size_t num_channels, int sample_rate_hz) override;
  void AnalyzeCaptureAudio(AudioBuffer* audio) override;
  void ProcessCaptureAudio(AudioBuffer* audio) override;

  // The core of a channel (null past the last), for inspection.
  const AnsCore* channel_core(size_t channel) const;

 private:
  static constexpr size_t kMaxBands = 3;
  static constexpr size_t kPairLength = 320;  // two frames of the largest band

  // Two consecutive frames of one channel's bands. Each channel has its own:
  // one shared pair would mix channel 1 into channel 0's block.
  struct FramePairBuffer {
    float input[kMaxBands][kPairLength] = {};
    float output[kMaxBands][kPairLength] = {};
    bool half_filled = false;
  };

  // One core with its create and free log lines.
  class ChannelSuppressor {
   public:
    explicit ChannelSuppressor(int sample_rate_hz);
    ~ChannelSuppressor();
    ChannelSuppressor(const ChannelSuppressor&) = delete;
    ChannelSuppressor& operator=(const ChannelSuppressor&) = delete;
    AnsCore* core() const { return state_; }

    FramePairBuffer process_pair;
    FramePairBuffer analysis_pair;

   private:
    AnsCore* state_;
  };

  void ProcessExtended(AudioBuffer* audio, size_t channel);

  rtc::CriticalSection* const lock_;
  bool enabled_ = false;
  int level_ = 1;
  size_t channels_ = 0;
  int sample_rate_hz_ = 0;
  bool extended_ = false;
  std::vector<std::unique_ptr<ChannelSuppressor>> suppressors_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_NOISE_SUPPRESSION_IMPL_H_
