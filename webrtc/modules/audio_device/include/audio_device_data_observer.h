#ifndef WEBRTC_MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_DEVICE_DATA_OBSERVER_H_
#define WEBRTC_MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_DEVICE_DATA_OBSERVER_H_

#include <stddef.h>
#include <stdint.h>

// The taps of the audio device buffer, by the kind of audio they receive.
enum AudioObserverType {
  PUB_OBSERVER = 0,                   // the processed capture frame that is published
  SUB_OBSERVER = 1,                   // every playout block (mixed remote audio)
  RAW_DATA_OBSERVER = 2,              // the capture block as the device stored it
  VOLUME_DATA_OBSERVER = 3,           // peak level, SSRC and speech flag of the published frame
  CAPTURE_DATA_OBSERVER_INNER = 256,  // the capture frame, silenced while local audio is muted
  RENDER_DATA_OBSERVER_INNER = 257,   // every playout block
};

// The audio device buffer's tap interface. The buffer calls OnRenderData
// every 10 ms for the data taps (bytes per sample = 2 x channels) and
// OnVolumeData every 10 ms of capture for the volume tap (the largest
// absolute sample of the processed capture frame, its SSRC, voice activity);
// it never calls OnCaptureData.
class AudioDeviceDataObserver {
 public:
  virtual void OnCaptureData(const int16_t* samples, size_t samples_per_channel,
                             size_t bytes_per_sample, size_t channels, uint32_t sample_rate) = 0;
  virtual void OnRenderData(const int16_t* samples, size_t samples_per_channel,
                            size_t bytes_per_sample, size_t channels, uint32_t sample_rate) = 0;
  virtual void OnVolumeData(int level, uint32_t id, bool speech) = 0;
  virtual ~AudioDeviceDataObserver() = default;
};

#endif  // WEBRTC_MODULES_AUDIO_DEVICE_INCLUDE_AUDIO_DEVICE_DATA_OBSERVER_H_
