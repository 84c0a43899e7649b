#ifndef UA_PROVIDER_MODULES_AUDIO_DEVICE_TEST_OBSERVER_H_
#define UA_PROVIDER_MODULES_AUDIO_DEVICE_TEST_OBSERVER_H_

#include <stdint.h>

// Told by the device test streams what they measure, from the private voice
// engine's threads (its capture path for the capture test, its playout path
// for the playout test).
class AudioDeviceTestObserver {
 public:
  // Levels 0..9 of the level meter.
  virtual void OnAudioDeviceRecordLevel(int32_t level) = 0;
  virtual void OnAudioDevicePlayoutLevel(int32_t level) = 0;
  // The playout test's file ended for good.
  virtual void OnAudioDevicePlayoutEnd() = 0;

 protected:
  ~AudioDeviceTestObserver() = default;
};

#endif  // UA_PROVIDER_MODULES_AUDIO_DEVICE_TEST_OBSERVER_H_
