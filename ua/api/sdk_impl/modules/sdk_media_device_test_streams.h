#ifndef UA_API_SDK_IMPL_MODULES_SDK_MEDIA_DEVICE_TEST_STREAMS_H_
#define UA_API_SDK_IMPL_MODULES_SDK_MEDIA_DEVICE_TEST_STREAMS_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "ua/provider/modules/audio_device_test_observer.h"

// What the device test drives: the provider's record test stream, its
// playout test stream and its file player, with their own answers.
class MediaDeviceTestStreams {
 public:
  virtual ~MediaDeviceTestStreams() = default;

  virtual int StartRecordTest(int32_t playout_device, int32_t capture_device,
                              AudioDeviceTestObserver* observer, int32_t period_ms) = 0;
  virtual int StopRecordTest() = 0;
  virtual int SetRecordTestLevel(int32_t level) = 0;
  // Replays after the first playing of the next playout test: -1 endless.
  virtual void SetPlayoutTestRepeats(int32_t replays) = 0;
  virtual int StartPlayoutTest(int32_t playout_device, const std::string& path,
                               AudioDeviceTestObserver* observer, int32_t period_ms) = 0;
  virtual int StopPlayoutTest() = 0;
  virtual int SetPlayoutTestLevel(int32_t level) = 0;
  virtual int StartPlayingFileAsMicrophone(const std::string& path, bool loop,
                                           bool mix_with_microphone, int format) = 0;
  virtual int StopPlayingFileAsMicrophone() = 0;
  virtual int SetFileVolume(int volume) = 0;
};

// The provider's streams over its worker thread and voice engine; null (with
// an error line) while the provider has no media engine.
std::unique_ptr<MediaDeviceTestStreams> CreateDeviceTestStreams();

// Tests: CreateDeviceTestStreams uses `factory` until it is reset with null.
using DeviceTestStreamsFactory = std::unique_ptr<MediaDeviceTestStreams> (*)();
void SetDeviceTestStreamsFactoryForTesting(DeviceTestStreamsFactory factory);

#endif  // UA_API_SDK_IMPL_MODULES_SDK_MEDIA_DEVICE_TEST_STREAMS_H_
