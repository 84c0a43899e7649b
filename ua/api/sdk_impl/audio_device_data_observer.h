#ifndef UA_API_SDK_IMPL_AUDIO_DEVICE_DATA_OBSERVER_H_
#define UA_API_SDK_IMPL_AUDIO_DEVICE_DATA_OBSERVER_H_

#include <stddef.h>
#include <stdint.h>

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

#endif  // UA_API_SDK_IMPL_AUDIO_DEVICE_DATA_OBSERVER_H_
