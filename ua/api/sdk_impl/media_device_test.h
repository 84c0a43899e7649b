#ifndef UA_API_SDK_IMPL_MEDIA_DEVICE_TEST_H_
#define UA_API_SDK_IMPL_MEDIA_DEVICE_TEST_H_

#include <memory>
#include <string>

class KivSDKInterfaceImpl;

// A capture device as the audio device lists it.
struct AudioCaptureDevice {
  std::string name;
  std::string id;
};

// Receives the levels a device test measures.
class MediaDeviceLevelObserver {
 public:
  virtual void OnAudioDeviceRecordLevel(int level) = 0;
  virtual void OnAudioDevicePlayoutLevel(int level) = 0;
  virtual void OnAudioDevicePlayoutEnd() = 0;

 protected:
  virtual ~MediaDeviceLevelObserver() = default;
};

// The audio device test of the SDK core: a capture-side test stream on a
// chosen capture device (ear-back uses it to monitor the captured audio).
// The test streams come with the audio device module; until then Create
// makes none.
class MediaDeviceTestImpl {
 public:
  using Factory = std::unique_ptr<MediaDeviceTestImpl> (*)(MediaDeviceLevelObserver* observer,
                                                           KivSDKInterfaceImpl* sdk);

  // The device test of `sdk` reporting to `observer`; null (logged) where the
  // platform has none yet.
  static std::unique_ptr<MediaDeviceTestImpl> Create(MediaDeviceLevelObserver* observer,
                                                     KivSDKInterfaceImpl* sdk);
  // Tests: Create uses `factory` until it is reset with null.
  static void SetFactoryForTesting(Factory factory);

  virtual ~MediaDeviceTestImpl() = default;

  // Selects the capture device by name (remembering the previous one) and
  // starts the test stream, which reports the capture level every
  // `period_ms` (200 when not positive); -1 while a test runs.
  virtual int StartTestAudioRecord(const std::string& device_name, int period_ms) = 0;
  // Stops the test stream and restores the previous capture device.
  virtual int StopTestAudioRecord() = 0;
  virtual int SetTestAudioRecordLevel(int level) = 0;
};

#endif  // UA_API_SDK_IMPL_MEDIA_DEVICE_TEST_H_
