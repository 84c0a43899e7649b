#ifndef UA_RECORDER_AUDIO_TAP_RECORDER_H_
#define UA_RECORDER_AUDIO_TAP_RECORDER_H_

#include <stdint.h>

#include <atomic>
#include <memory>

#include "ua/api/sdk_impl/audio_data_observer.h"
#include "ua/provider/modules/ring_buffer.h"

class AudioDeviceCtl;

// One inner tap of the audio device buffer for a recording: an
// AudioDataObserver of its kind, registered with the device, whose blocks
// are appended to a byte ring while recording. The audio thread only copies
// into the ring (bounded: a block that does not fit is dropped).
class AudioTapRecorder : public AudioObserver {
 public:
  // kind 256 (capture, `device_switch` is the device's external-PCM-recording
  // switch) or 257 (render). Registers with `device` when it is not null.
  AudioTapRecorder(int kind, const char* name, AudioDeviceCtl* device, bool device_switch);
  // Unregisters from its observer and the device.
  virtual ~AudioTapRecorder();
  AudioTapRecorder(const AudioTapRecorder&) = delete;
  AudioTapRecorder& operator=(const AudioTapRecorder&) = delete;

  // The observer's SetAudioConfig result for {rate, 1 channel, 16 bits}.
  int Configure(int32_t sample_rate);
  void UpdateRecordingStatus(bool on);
  RingBuffer& ring() { return ring_; }
  // What the device calls (for feeding in tests).
  AudioDataObserver& observer() { return observer_; }

  // AudioObserver.
  void OnAudioData(int type, const int16_t* samples, int64_t samples_per_channel,
                   int64_t bytes_per_sample, int64_t channels, int64_t sample_rate,
                   int32_t extra) override;

 private:
  static constexpr int kLogEveryFrames = 600;
  // 20 ms of 48 kHz stereo 16-bit samples.
  static constexpr int64_t kMaxBlockBytes = 3840;

  const int kind_;
  const char* const name_;
  AudioDeviceCtl* const device_;
  AudioDataObserver observer_;
  RingBuffer ring_;
  std::atomic<bool> recording_{false};
  // Touched by the one audio thread of the tap.
  int frame_count_ = 0;
};

#endif  // UA_RECORDER_AUDIO_TAP_RECORDER_H_
