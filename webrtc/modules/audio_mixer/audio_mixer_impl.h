#ifndef WEBRTC_MODULES_AUDIO_MIXER_AUDIO_MIXER_IMPL_H_
#define WEBRTC_MODULES_AUDIO_MIXER_AUDIO_MIXER_IMPL_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "webrtc/modules/audio_mixer/audio_mixer.h"
#include "webrtc/modules/audio_mixer/frame_combiner.h"
#include "webrtc/modules/audio_mixer/output_rate_calculator.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The playout mixer of the process. Every 10 ms Mix pulls one frame from
// each source at a common rate, keeps at most three audible sources in full
// and up to three fading ones (fades of a tenth per mix), combines them and
// applies the playout volume. Mix runs on the playout thread; sources come
// and go from other threads, all under the mixer's lock.
class AudioMixerImpl : public AudioMixer {
 public:
  static constexpr int kMaximumAmountOfMixedAudioSources = 3;
  static constexpr int kRampSteps = 10;
  static constexpr int64_t kSummaryPeriodMs = 5000;
  static constexpr int64_t kRedStatsPeriodMs = 10000;

  enum class RampState { kRising = 0, kFalling = 1, kFull = 2, kSilent = 3 };

  struct SourceStatus {
    explicit SourceStatus(Source* source);
    Source* source;
    bool is_mixed = false;
    float gain = 0.f;
    int16_t ramp_step = 0;
    RampState ramp_state = RampState::kSilent;
    AudioFrame audio_frame;
  };

  // A mixer over the given limiter (none: sums are saturated).
  static rtc::scoped_refptr<AudioMixerImpl> CreateWithLimiter(std::unique_ptr<MixLimiter> limiter);

  bool AddSource(Source* audio_source) override;
  void RemoveSource(Source* audio_source) override;
  void Mix(size_t number_of_channels, AudioFrame* audio_frame_for_mixing) override;
  void SetMixVolume(int volume) override { mix_volume_ = volume; }

  // The rate of the last Mix, 0 before the first.
  int OutputFrequency() const;
  // The gain a source reached in the last mix (for tests).
  float GainOf(const Source* source) const;
  bool IsMixed(const Source* source) const;

 protected:
  explicit AudioMixerImpl(std::unique_ptr<FrameCombiner> combiner);
  ~AudioMixerImpl() override;

 private:
  struct SourceFrame {
    SourceStatus* status;
    bool muted;
    uint32_t energy;
    bool used;
    uint32_t ramp_energy;
  };
  struct MixStat {
    int16_t mix_count = 0;
    uint32_t max_energy = 0;
    uint64_t samples_per_channel = 1;
  };

  void CalculateOutputFrequency();
  void GetAudioFromSources() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void UpdateMixStat(const SourceFrame& frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void LogSourceListsIfDue() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void LogSummaryIfDue(size_t number_of_sources) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void ApplyMixVolume(AudioFrame* frame) const;
  const SourceStatus* FindStatus(const Source* source) const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  rtc::CriticalSection lock_;
  DefaultOutputRateCalculator output_rate_calculator_;
  int output_frequency_ RTC_GUARDED_BY(lock_) = 0;
  size_t sample_size_ RTC_GUARDED_BY(lock_) = 0;
  std::vector<std::unique_ptr<SourceStatus>> sources_ RTC_GUARDED_BY(lock_);
  const std::unique_ptr<FrameCombiner> frame_combiner_;
  int16_t mix_count_ RTC_GUARDED_BY(lock_) = 0;
  std::map<uint32_t, MixStat> mix_stats_ RTC_GUARDED_BY(lock_);
  Clock* const clock_;
  int64_t last_summary_ms_ RTC_GUARDED_BY(lock_);
  int64_t last_red_stats_ms_ RTC_GUARDED_BY(lock_);
  // Written by the API without the lock, read once per Mix.
  std::atomic<int> mix_volume_{-1};
  // Rebuilt in every mix; kept so that their room is reused.
  std::vector<SourceFrame> source_frames_ RTC_GUARDED_BY(lock_);
  std::vector<SourceFrame*> fading_ RTC_GUARDED_BY(lock_);
  std::vector<AudioFrame*> mix_list_ RTC_GUARDED_BY(lock_);
  std::vector<int> preferred_rates_ RTC_GUARDED_BY(lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_MIXER_AUDIO_MIXER_IMPL_H_
