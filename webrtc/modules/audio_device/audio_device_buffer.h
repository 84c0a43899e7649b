#ifndef WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_BUFFER_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_BUFFER_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>

#include "webrtc/modules/audio_device/audio_device_anomaly_detector.h"
#include "webrtc/modules/audio_device/include/audio_device_data_observer.h"
#include "webrtc/modules/audio_device/include/audio_transport.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// Moves 10 ms blocks between the device's pumps and the voice engine's
// AudioTransport, and hands every block to the observer taps: the capture
// taps after each delivery, the playout taps after each pull. It applies the
// process-wide local and remote mute settings to the taps, keeps call
// statistics (logged every 5 s while a direction runs) and feeds the anomaly
// detector.
//
// Threads: setup runs on the module's thread; StoreCapturedAudio and
// DeliverCapturedAudio on the capture pump, PullPlayoutAudio on the playout
// pump. Capture taps are called under lock_, playout taps under
// playout_tap_lock_, so that removing a tap waits for a call in progress and
// the observer may be freed once UnRegistDataOberver returns.
class AudioDeviceBuffer {
 public:
  AudioDeviceBuffer();
  AudioDeviceBuffer(const AudioDeviceBuffer&) = delete;
  AudioDeviceBuffer& operator=(const AudioDeviceBuffer&) = delete;
  ~AudioDeviceBuffer();

  // 0; -1 while media runs.
  int32_t RegisterAudioCallback(AudioTransport* audio_callback);

  int32_t SetRecordingSampleRate(uint32_t sample_rate_hz);
  int32_t SetPlayoutSampleRate(uint32_t sample_rate_hz);
  int32_t SetRecordingChannels(size_t channels);
  int32_t SetPlayoutChannels(size_t channels);
  uint32_t RecordingSampleRate() const { return rec_sample_rate_; }
  uint32_t PlayoutSampleRate() const { return play_sample_rate_; }
  size_t RecordingChannels() const { return rec_channels_; }
  size_t PlayoutChannels() const { return play_channels_; }
  // Not implemented: -1.
  int32_t SetRecordingChannel(int channel);
  int32_t RecordingChannel(int* channel) const;
  // Not implemented: 0.
  int32_t StartInputFileRecording(const char* file_name);
  int32_t StopInputFileRecording();
  int32_t StartOutputFileRecording(const char* file_name);
  int32_t StopOutputFileRecording();
  void SetCaptureDelays(int play_delay_ms, int rec_delay_ms, int clock_drift);

  // Each returns at once when the direction is already in that state.
  void StartPlayout();
  void StartRecording();
  void StopPlayout();
  void StopRecording();

  // Sets the tap of a type (observer must not be null); 0.
  int32_t RegistDataOberver(int type, AudioDeviceDataObserver* observer, bool enable);
  // Clears the tap of a type, after any call of it in progress; 0.
  int32_t UnRegistDataOberver(int type);

  // Capture pump: keeps one block; 0.
  int32_t StoreCapturedAudio(const int16_t* audio_buffer, size_t samples_per_channel);
  // Capture pump: hands the kept block to the transport, then to the capture
  // taps; 0, or -1 while the recording format is unset.
  int32_t DeliverCapturedAudio();
  // Playout pump: asks the transport for one block and hands it to the
  // playout taps; the samples the transport wrote.
  int32_t PullPlayoutAudio(size_t samples_per_channel);
  // Copies the last playout block; its samples per channel.
  int32_t CopyPlayoutAudio(int16_t* audio_buffer);

  void ConnectAudioDeviceAnomalySlot(AudioDeviceAnomalyListener* listener);
  void DisconnectAudioDeviceAnomalySlot(AudioDeviceAnomalyListener* listener);
  void ConfigAudioDeviceAnomalyThreshold(const AudioDeviceAnomalyThresholds& thresholds);
  void ReportAudioDevicePeriod(int period_kind, int result, int64_t time_cost_ms);

  // Returns once every statistics task due so far has run (for tests).
  void WaitForStatisticsTasks();

 private:
  struct Stats {
    uint64_t rec_callbacks = 0;
    uint64_t play_callbacks = 0;
    uint64_t rec_samples = 0;
    uint64_t play_samples = 0;
    int16_t max_rec_level = 0;
    int16_t max_play_level = 0;

    void ClearRecording() {
      rec_callbacks = 0;
      rec_samples = 0;
      max_rec_level = 0;
    }
    void ClearPlayout() {
      play_callbacks = 0;
      play_samples = 0;
      max_play_level = 0;
    }
  };
  enum LogState { kLogStart = 0, kLogStop = 1, kLogActive = 2 };

  // A growable sample array; it reallocates only when a block outgrows it.
  struct SampleArray {
    std::unique_ptr<int16_t[]> samples;
    size_t size = 0;
    size_t capacity = 0;
    // Makes room for count samples, by half again at least.
    void Reserve(size_t count, bool keep_content);
  };

  // A tap member with its log name; playout taps change under playout_tap_lock_.
  struct TapSlot {
    AudioDeviceDataObserver** member;  // null for an unknown type
    const char* name;
    bool playout;
  };
  TapSlot SlotOf(int type) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void SetTap(const TapSlot& slot, AudioDeviceDataObserver* observer)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  void ServeCaptureTaps(size_t samples_per_channel) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void ServeInnerCaptureTap() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void ServeVolumeTap() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Statistics task, on task_queue_.
  void LogStats(LogState state);
  void PostLogStats(LogState state, uint32_t delay_ms);
  void LogDirection(const char* prefix, int64_t elapsed_ms, uint32_t nominal_rate,
                    uint64_t callbacks, uint64_t samples, int16_t level) const;

  rtc::CriticalSection lock_;
  rtc::CriticalSection playout_tap_lock_;

  std::atomic<AudioTransport*> audio_transport_{nullptr};
  std::atomic<uint32_t> rec_sample_rate_{0};
  std::atomic<uint32_t> play_sample_rate_{0};
  std::atomic<size_t> rec_channels_{0};
  std::atomic<size_t> play_channels_{0};
  std::atomic<bool> playing_{false};
  std::atomic<bool> recording_{false};

  // Owned by the pump that fills it.
  SampleArray play_buffer_;
  SampleArray rec_buffer_;

  uint32_t current_mic_level_ = 0;
  uint32_t new_mic_level_ = 0;
  bool typing_status_ = false;
  int play_delay_ms_ = 0;
  int rec_delay_ms_ = 0;
  int clock_drift_ = 0;

  // Statistics task state, touched only on task_queue_.
  uint64_t num_stat_reports_ = 0;
  int64_t last_timer_task_time_ = 0;
  bool log_stats_ = false;
  Stats last_stats_;

  std::atomic<int64_t> play_start_time_{0};
  std::atomic<int64_t> rec_start_time_{0};
  Stats stats_ RTC_GUARDED_BY(lock_);

  std::shared_ptr<AudioDeviceAnomalyDetector> anomaly_detector_;
  // Written by the capture pump, read when recording stops.
  std::atomic<bool> only_silence_recorded_{true};
  bool enable_external_pcm_recording_ RTC_GUARDED_BY(lock_) = false;

  AudioDeviceDataObserver* audio_rawdata_observer_ RTC_GUARDED_BY(lock_) = nullptr;
  AudioDeviceDataObserver* audio_pub_observer_ RTC_GUARDED_BY(lock_) = nullptr;
  AudioDeviceDataObserver* audio_sub_observer_ RTC_GUARDED_BY(playout_tap_lock_) = nullptr;
  AudioDeviceDataObserver* capture_observer_inner_ RTC_GUARDED_BY(lock_) = nullptr;
  AudioDeviceDataObserver* render_observer_inner_ RTC_GUARDED_BY(playout_tap_lock_) = nullptr;
  AudioDeviceDataObserver* audio_volume_observer_ RTC_GUARDED_BY(lock_) = nullptr;
  bool first_inner_capture_logged_ RTC_GUARDED_BY(lock_) = false;
  int muted_frame_count_ RTC_GUARDED_BY(lock_) = 0;

  // Last: destroyed first, so that no statistics task outlives the members.
  std::unique_ptr<rtc::TaskQueue> task_queue_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_AUDIO_DEVICE_BUFFER_H_
