#ifndef UA_API_SDK_IMPL_AUDIO_DATA_OBSERVER_H_
#define UA_API_SDK_IMPL_AUDIO_DATA_OBSERVER_H_

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "ua/api/sdk_impl/sdk_media_io.h"
#include "ua/base/drop_burst.h"
#include "ua/base/listener_slot.h"
#include "webrtc/common_audio/resampler/channel_push_resampler.h"
#include "webrtc/modules/audio_device/include/audio_device_data_observer.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// The adapter between one audio tap of the audio device buffer and the
// application's observers. A data tap converts each 10 ms block to the
// requested rate and channel count before handing it on; the volume tap keeps
// a smoothed volume and a speech counter per source and reports the list from
// its own thread every interval. The application's observers are called with
// no lock held, so they may call back into this instance; unregistering waits
// for a data call running on another thread, and unregistering the volume
// observer joins its thread (so it is not done from the volume callback).
class AudioDataObserver : public AudioDeviceDataObserver {
 public:
  // Tap types: 0 publish, 1 subscribe, 2 raw capture, 3 volume, 256 capture
  // inner, 257 render inner.
  explicit AudioDataObserver(int type);
  AudioDataObserver(const AudioDataObserver&) = delete;
  AudioDataObserver& operator=(const AudioDataObserver&) = delete;
  // Unregisters both observers (joining the volume thread).
  ~AudioDataObserver() override;

  // 0; -1 when channels is not 1 or 2; -2 for a rate other than 8000, 11025,
  // 16000, 22050, 32000, 44100 or 48000. Nothing changes on refusal.
  int SetAudioConfig(const AudioDataConfig& config);
  // 0; -1 for null; -2 (the first kept) when one is registered.
  int RegistAudioObserver(AudioObserver* observer);
  // 0.
  int UnRegistAudioObserver();
  // 0 (the volume thread starts); -1 for null; -2 when one is registered.
  int RegistVolumeObserver(AudioObserver* observer);
  // 0 (the volume thread is joined); -1 when it does not run.
  int UnRegistAudioVolumeObserver();
  // An interval below 10 ms becomes 10; applies from the thread's next wait.
  void SetVolumeCallbackIntervalMs(int interval_ms, int smooth, int report_vad);

  // AudioDeviceDataObserver. OnCaptureData hands a non-empty block on as
  // type 1, unconverted.
  void OnCaptureData(const int16_t* samples, size_t samples_per_channel, size_t bytes_per_sample,
                     size_t channels, uint32_t sample_rate) override;
  void OnRenderData(const int16_t* samples, size_t samples_per_channel, size_t bytes_per_sample,
                    size_t channels, uint32_t sample_rate) override;
  void OnVolumeData(int level, uint32_t id, bool speech) override;

  int type() const { return type_; }

  // Where the verifier step reports an ended tone mark (frequency, time of
  // its block); by default a task posted to the provider's signalling thread.
  using ToneMarkReport = std::function<void(int32_t frequency, int64_t time_ms)>;
  void SetToneMarkReportForTesting(ToneMarkReport report);

  // The mapped level (0..255) of a 16-bit level.
  static int MapLevel(int level);

 private:
  // 10 ms of 48 kHz stereo, or 20 ms of 48 kHz mono.
  static constexpr size_t kBufferSamples = 1920;

  void VolumeThreadMain();
  // The A/V sync verifier's step for the played-out mix: tracks each block's
  // base frequency and reports a tone mark when the frequency changes.
  void TrackToneMark(const int16_t* samples, size_t samples_per_channel, size_t channels,
                     uint32_t sample_rate);
  // Converts one block into output_buffer_; the frames written, 0 or less
  // for none.
  int ConvertLocked(const int16_t* samples, size_t samples_per_channel, size_t channels,
                    uint32_t sample_rate) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // The report list of one volume report.
  std::vector<AudioVolumeInfo> TakeVolumeReport() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  const int type_;
  rtc::Mutex mutex_;
  std::condition_variable_any wakeup_;
  // Set while an application observer is registered; the slot calls it.
  bool data_registered_ RTC_GUARDED_BY(mutex_) = false;
  ListenerSlot<AudioObserver> data_observer_;
  // Stays valid while the volume thread runs: unregistering joins it first.
  AudioObserver* volume_observer_ RTC_GUARDED_BY(mutex_) = nullptr;
  AudioDataConfig output_ RTC_GUARDED_BY(mutex_);
  webrtc::ChannelPushResampler resampler_ RTC_GUARDED_BY(mutex_);
  std::vector<int16_t> downmix_ RTC_GUARDED_BY(mutex_);
  DropBurst dropped_blocks_ RTC_GUARDED_BY(mutex_);
  // Written under mutex_ and read by the observer call that follows on the
  // same audio thread, the only one that delivers this tap's blocks.
  std::vector<int16_t> output_buffer_;
  std::map<uint32_t, AudioVolumeInfo> volumes_ RTC_GUARDED_BY(mutex_);
  int last_mapped_level_ RTC_GUARDED_BY(mutex_) = 0;
  // The verifier step's state, touched only by the one audio thread that
  // delivers this tap's blocks.
  std::vector<int16_t> tone_samples_;
  int32_t last_frequency_ = -1;
  int64_t last_frequency_ms_ = 0;
  ToneMarkReport tone_mark_report_;
  std::thread volume_thread_;
  bool volume_running_ RTC_GUARDED_BY(mutex_) = false;
  int interval_ms_ RTC_GUARDED_BY(mutex_) = 150;
  int smooth_ RTC_GUARDED_BY(mutex_) = 3;
  int report_vad_ RTC_GUARDED_BY(mutex_) = 0;
};

#endif  // UA_API_SDK_IMPL_AUDIO_DATA_OBSERVER_H_
