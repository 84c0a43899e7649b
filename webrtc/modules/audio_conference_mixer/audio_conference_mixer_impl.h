#ifndef WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_CONFERENCE_MIXER_IMPL_H_
#define WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_CONFERENCE_MIXER_IMPL_H_

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "webrtc/modules/audio_conference_mixer/audio_conference_mixer.h"
#include "webrtc/modules/audio_conference_mixer/audio_frame_pool.h"
#include "webrtc/modules/audio_conference_mixer/mix_limiter.h"
#include "webrtc/modules/audio_conference_mixer/mix_time_scheduler.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// One participant's frame in a cycle.
struct MixerFrame {
  AudioFrame* frame;
  bool muted;
  MixerParticipant* participant;
};

// Per-stream level statistics of the mix, logged every five seconds.
struct MixStreamStats {
  int16_t cycles = 0;
  int32_t max_level = 0;
  int32_t last_level = 0;
  int64_t samples_per_channel = 1;
  bool voiced = false;
};

// The conference mixer. Process runs on the playout thread; registration
// comes from API threads. The callback lock guards the participant lists and
// the receiver; the process lock guards the output format, the taps, the
// mute state and the statistics. The two are never held together.
class AudioConferenceMixerImpl : public AudioConferenceMixer {
 public:
  // Participants beyond three ramp out; the ramps are 80 samples.
  static constexpr size_t kMaxMixedParticipants = 3;
  static constexpr int kFramePoolSize = 50;
  static constexpr int64_t kProcessPeriodMs = 10;
  static constexpr int64_t kStatisticsLogPeriodMs = 5000;

  // The mixer over its own limiter (target 7 dBFS); see Init.
  AudioConferenceMixerImpl(int id, std::unique_ptr<MixLimiter> limiter);
  ~AudioConferenceMixerImpl() override;

  // False when there is no limiter.
  bool Init();

  int64_t TimeUntilNextProcess() override;
  void Process() override;

  int32_t RegisterMixedStreamReceiver(AudioMixerOutputReceiver* receiver) override;
  int32_t UnRegisterMixedStreamReceiver() override;
  int32_t SetMixable(MixerParticipant* participant, bool mixable) override;
  bool IsMixable(const MixerParticipant& participant) const override;
  int32_t SetAnonymous(MixerParticipant* participant, bool anonymous) override;
  bool IsAnonymous(const MixerParticipant& participant) const override;
  int32_t SetMinimumMixingFrequency(Frequency frequency) override;
  int32_t SetMixedAudioMute(bool mute) override;
  int32_t RegistDataOberver(int type, AudioDeviceDataObserver* observer) override;
  int32_t UnRegistDataOberver(int type) override;

  // For tests: the rate of the last cycle and the frames out of the pool.
  int output_frequency() const;
  const AudioFramePool& frame_pool() const { return frame_pool_; }

 private:
  using FrameList = std::vector<MixerFrame>;

  enum class PullResult { kPulled, kPoolEmpty, kParticipantFailed };

  // A pool frame filled by the participant at the frequency; on failure the
  // frame is back in the pool.
  PullResult PullFrame(MixerParticipant* participant, int frequency, AudioFrame** frame,
                       bool* muted);
  // The mixing rate in Hz for this cycle, 0 when it cannot be mixed.
  int NeededOutputFrequency() const RTC_EXCLUSIVE_LOCKS_REQUIRED(callback_lock_);
  void SetOutputFrequency(int frequency);
  void UpdateToMix(FrameList* mix_list, FrameList* ramp_out_list, size_t* budget)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(callback_lock_);
  void GetAdditionalAudio(FrameList* additional_list) RTC_EXCLUSIVE_LOCKS_REQUIRED(callback_lock_);
  void UpdateMixedStatus(const FrameList& mix_list) RTC_EXCLUSIVE_LOCKS_REQUIRED(callback_lock_);
  void MixFromList(AudioFrame* mixed, const FrameList& list)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(process_lock_);
  void MixAnonomouslyFromList(AudioFrame* mixed, const FrameList& list)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(process_lock_);
  void AddToMix(AudioFrame* frame, AudioFrame* mixed) RTC_EXCLUSIVE_LOCKS_REQUIRED(process_lock_);
  void UpdateStreamStats(const AudioFrame& mixed, const FrameList& mix_list)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(process_lock_);
  void CallTaps(const AudioFrame& mixed) RTC_EXCLUSIVE_LOCKS_REQUIRED(process_lock_);
  void LogStatisticsIfDue(size_t mix_list_size) RTC_EXCLUSIVE_LOCKS_REQUIRED(process_lock_);
  void ClearAudioFrameList(FrameList* list);
  void PushToPool(AudioFrame* frame);

  rtc::CriticalSection process_lock_;
  rtc::CriticalSection callback_lock_;
  const int id_;
  // Written from API threads without a lock, read once per cycle.
  std::atomic<int> minimum_mixing_frequency_{kLowestPossible};
  AudioMixerOutputReceiver* receiver_ RTC_GUARDED_BY(callback_lock_) = nullptr;
  int output_frequency_ RTC_GUARDED_BY(process_lock_) = kDefaultFrequency;
  size_t samples_per_10ms_ RTC_GUARDED_BY(process_lock_) = 0;
  AudioFramePool frame_pool_;
  std::vector<MixerParticipant*> participants_ RTC_GUARDED_BY(callback_lock_);
  std::vector<MixerParticipant*> anonymous_ RTC_GUARDED_BY(callback_lock_);
  size_t num_mixed_participants_ RTC_GUARDED_BY(process_lock_) = 0;
  bool use_limiter_ RTC_GUARDED_BY(process_lock_) = true;
  uint32_t timestamp_ RTC_GUARDED_BY(process_lock_) = 0;
  MixTimeScheduler time_scheduler_;
  int16_t process_calls_ RTC_GUARDED_BY(process_lock_) = 0;
  bool previous_cycle_muted_ RTC_GUARDED_BY(process_lock_) = false;
  bool mute_requested_ RTC_GUARDED_BY(process_lock_) = false;
  const std::unique_ptr<MixLimiter> limiter_;
  AudioDeviceDataObserver* playout_tap_ RTC_GUARDED_BY(process_lock_) = nullptr;
  AudioDeviceDataObserver* inner_playout_tap_ RTC_GUARDED_BY(process_lock_) = nullptr;
  AudioDeviceDataObserver* volume_tap_ RTC_GUARDED_BY(process_lock_) = nullptr;
  int16_t mix_counter_ RTC_GUARDED_BY(process_lock_) = 0;
  std::map<uint32_t, MixStreamStats> stream_stats_ RTC_GUARDED_BY(process_lock_);
  Clock* const clock_;
  int64_t last_statistics_log_ms_ RTC_GUARDED_BY(process_lock_);
  // Reused every cycle, so that a steady mix allocates nothing.
  FrameList mix_list_;
  FrameList ramp_out_list_;
  FrameList additional_list_;
  FrameList active_;
  FrameList passive_was_mixed_;
  FrameList passive_was_not_mixed_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CONFERENCE_MIXER_AUDIO_CONFERENCE_MIXER_IMPL_H_
