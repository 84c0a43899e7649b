#ifndef WEBRTC_MODULES_AUDIO_DEVICE_NEXO_AUDIO_DEVICE_NEXO_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_NEXO_AUDIO_DEVICE_NEXO_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>

#include "webrtc/modules/audio_device/audio_device_generic.h"
#include "webrtc/modules/audio_device/nexo/audio_pump_clock.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/platform_thread.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// The clock-driven virtual device: no sound card, two realtime pump
// threads. Every 10 ms the capture pump stores a block of silence (48 kHz
// mono) in the audio device buffer and has it delivered to the voice engine;
// the playout pump pulls one block of mixed remote audio (16 kHz mono),
// which goes nowhere but to the buffer's taps. Both catch up after a late
// pass (AudioPumpClock).
//
// Threads: the module's thread calls the operations; each pump holds lock_
// for its pass, except that the capture pump delivers with lock_ released,
// since delivery drives the whole capture path.
class AudioDeviceNEXO : public AudioDeviceGeneric {
 public:
  static constexpr int kPlayoutSampleRate = 16000;
  static constexpr int kRecordingSampleRate = 48000;
  static constexpr size_t kPlayoutFramesPer10ms = 160;
  static constexpr size_t kRecordingFramesPer10ms = 480;

  explicit AudioDeviceNEXO(int32_t id);
  AudioDeviceNEXO(const AudioDeviceNEXO&) = delete;
  AudioDeviceNEXO& operator=(const AudioDeviceNEXO&) = delete;
  // Joins any pump still running.
  ~AudioDeviceNEXO() override;

  int32_t ActiveAudioLayer(int* audio_layer) const override;
  int32_t Init() override { return 0; }
  int32_t Terminate() override { return 0; }
  bool Initialized() const override { return true; }

  int16_t PlayoutDevices() override { return 1; }
  int16_t RecordingDevices() override { return 1; }
  // Index 0 only: "nexo_device" and "nexo_device_unique_id" in zero-filled buffers.
  int32_t PlayoutDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                            char guid[kAdmMaxGuidSize]) override;
  int32_t RecordingDeviceName(uint16_t index, char name[kAdmMaxDeviceNameSize],
                              char guid[kAdmMaxGuidSize]) override;
  int32_t SetPlayoutDevice(uint16_t index) override;
  int32_t SetPlayoutDevice(WindowsDeviceType) override { return -1; }
  int32_t SetRecordingDevice(uint16_t index) override;
  int32_t SetRecordingDevice(WindowsDeviceType) override { return -1; }

  int32_t PlayoutIsAvailable(bool& available) override;
  // Sets the buffer's playout format; without a buffer nothing is initialised.
  int32_t InitPlayout() override;
  bool PlayoutIsInitialized() const override { return playout_initialized_; }
  int32_t RecordingIsAvailable(bool& available) override;
  // -1 while recording.
  int32_t InitRecording() override;
  bool RecordingIsInitialized() const override;
  int32_t StartPlayout() override;
  int32_t StopPlayout() override;
  bool Playing() const override { return playing_; }
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  bool Recording() const override { return recording_; }

  int32_t SetAGC(bool) override { return -1; }
  bool AGC() const override { return false; }
  int32_t SetWaveOutVolume(uint16_t, uint16_t) override { return -1; }
  int32_t WaveOutVolume(uint16_t&, uint16_t&) const override { return -1; }
  int32_t InitSpeaker() override { return -1; }
  bool SpeakerIsInitialized() const override { return false; }
  int32_t InitMicrophone() override { return 0; }
  bool MicrophoneIsInitialized() const override { return true; }

  int32_t SpeakerVolumeIsAvailable(bool&) override { return -1; }
  int32_t SetSpeakerVolume(uint32_t) override { return -1; }
  int32_t SpeakerVolume(uint32_t&) const override { return -1; }
  int32_t MaxSpeakerVolume(uint32_t&) const override { return -1; }
  int32_t MinSpeakerVolume(uint32_t&) const override { return -1; }
  int32_t SpeakerVolumeStepSize(uint16_t&) const override { return -1; }
  int32_t MicrophoneVolumeIsAvailable(bool&) override { return -1; }
  int32_t SetMicrophoneVolume(uint32_t) override { return -1; }
  int32_t MicrophoneVolume(uint32_t&) const override { return -1; }
  int32_t MaxMicrophoneVolume(uint32_t&) const override { return -1; }
  int32_t MinMicrophoneVolume(uint32_t&) const override { return -1; }
  int32_t MicrophoneVolumeStepSize(uint16_t&) const override { return -1; }
  int32_t SpeakerMuteIsAvailable(bool&) override { return -1; }
  int32_t SetSpeakerMute(bool) override { return -1; }
  int32_t SpeakerMute(bool&) const override { return -1; }
  int32_t MicrophoneMuteIsAvailable(bool&) override { return -1; }
  int32_t SetMicrophoneMute(bool) override { return -1; }
  int32_t MicrophoneMute(bool&) const override { return -1; }
  int32_t MicrophoneBoostIsAvailable(bool&) override { return -1; }
  int32_t SetMicrophoneBoost(bool) override { return -1; }
  int32_t MicrophoneBoost(bool&) const override { return -1; }

  // Stereo is reported available and on; the setters are accepted and ignored.
  int32_t StereoPlayoutIsAvailable(bool& available) override;
  int32_t SetStereoPlayout(bool) override { return 0; }
  int32_t StereoPlayout(bool& enabled) const override;
  int32_t StereoRecordingIsAvailable(bool& available) override;
  int32_t SetStereoRecording(bool) override { return 0; }
  int32_t StereoRecording(bool& enabled) const override;

  int32_t SetPlayoutBuffer(BufferType, uint16_t) override { return 0; }
  // A fixed buffer of 0 ms: nothing here buffers playout.
  int32_t PlayoutBuffer(BufferType& type, uint16_t& size_ms) const override;
  // 0, the delay left as the caller set it.
  int32_t PlayoutDelay(uint16_t&) const override { return 0; }
  int32_t RecordingDelay(uint16_t&) const override { return -1; }
  int32_t CPULoad(uint16_t&) const override { return -1; }

  bool PlayoutWarning() const override { return false; }
  bool PlayoutError() const override { return false; }
  bool RecordingWarning() const override { return false; }
  bool RecordingError() const override { return false; }
  void ClearPlayoutWarning() override {}
  void ClearPlayoutError() override {}
  void ClearRecordingWarning() override {}
  void ClearRecordingError() override {}

  void AttachAudioBuffer(AudioDeviceBuffer* audio_buffer) override;

 private:
  static bool PlayThreadFunc(void* device);
  static bool RecThreadFunc(void* device);
  // One pump pass each; false ends the pump.
  bool PlayThreadProcess();
  bool RecThreadProcess();
  // Sleeps out the rest of the 10 ms a pass started at started_ms.
  static void SleepRestOfPass(int64_t started_ms);
  static int32_t WriteDeviceName(uint16_t index, char* name, char* guid);

  rtc::CriticalSection lock_;
  AudioDeviceBuffer* audio_buffer_ RTC_GUARDED_BY(lock_) = nullptr;

  std::unique_ptr<int16_t[]> capture_block_ RTC_GUARDED_BY(lock_);
  size_t capture_block_bytes_ = 0;
  std::atomic<size_t> capture_frames_per_10ms_{0};
  size_t playout_frames_per_10ms_ = 0;

  std::unique_ptr<rtc::PlatformThread> capture_thread_;
  std::unique_ptr<rtc::PlatformThread> playout_thread_;

  std::atomic<bool> playout_initialized_{false};
  std::atomic<bool> playing_{false};
  std::atomic<bool> recording_{false};

  // Each touched only by its pump, and by the start operations before the
  // pump runs.
  AudioPumpClock playout_clock_{"PlayThreadProcess"};
  AudioPumpClock capture_clock_{"RecThreadProcess"};

  int selected_playout_index_ = 0;
  int selected_recording_index_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_NEXO_AUDIO_DEVICE_NEXO_H_
