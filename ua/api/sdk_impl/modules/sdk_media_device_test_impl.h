#ifndef UA_API_SDK_IMPL_MODULES_SDK_MEDIA_DEVICE_TEST_IMPL_H_
#define UA_API_SDK_IMPL_MODULES_SDK_MEDIA_DEVICE_TEST_IMPL_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "ua/api/sdk_impl/modules/sdk_media_device_test_streams.h"
#include "ua/provider/modules/audio_device_test_observer.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class SdkAudioDeviceSelection;

// The application's observer of the device tests, called on the media
// threads of the test streams.
class MediaDeviceTestObserver {
 public:
  virtual void OnAudioDeviceRecordLevel(int level) = 0;
  // Also 0 when a round of the file ends.
  virtual void OnAudioDevicePlayoutLevel(int level) = 0;
  // The playout test played its last round.
  virtual void OnAudioDevicePlayoutEnd() = 0;

 protected:
  virtual ~MediaDeviceTestObserver() = default;
};

// The SDK core's audio device test: a record test on a chosen capture device
// and a playout test of a file on a chosen playout device, at once if asked.
// Each start selects its device through the SDK core's selections and
// remembers the device current before it; each stop restores that one (or
// the one set to restore meanwhile). Any thread: a lock of its own guards the
// remembered devices and indexes and is never held across a selection or a
// stream call.
class MediaDeviceTestImpl : private AudioDeviceTestObserver {
 public:
  // `observer` may be null; the selections are borrowed; `release` destroys
  // this object (the SDK core's DestroyMediaTest).
  MediaDeviceTestImpl(MediaDeviceTestObserver* observer,
                      std::unique_ptr<MediaDeviceTestStreams> streams,
                      SdkAudioDeviceSelection* capture, SdkAudioDeviceSelection* playout,
                      std::function<void()> release);
  ~MediaDeviceTestImpl();
  MediaDeviceTestImpl(const MediaDeviceTestImpl&) = delete;
  MediaDeviceTestImpl& operator=(const MediaDeviceTestImpl&) = delete;

  // The selection's code when it fails, else the record stream's start
  // result. An empty name or id tests the device current after the selection.
  int StartTestAudioRecord(const std::string& name, int32_t period_ms);
  int StartTestAudioRecordById(const std::string& id, int32_t period_ms);
  // The stream's stop result; the restore's result is not looked at.
  int StopTestAudioRecord();
  int SetTestRecordLevel(int32_t level);
  // Plays the file `rounds` times (-1 endlessly).
  int StartTestAudioPlayout(const std::string& name, int32_t period_ms, const std::string& file,
                            int32_t rounds);
  int StartTestAudioPlayoutById(const std::string& id, int32_t period_ms,
                                const std::string& file, int32_t rounds);
  int StopTestAudioPlayout();
  // 0.
  int SetCaptureDeviceToRestore(const std::string& name);
  int SetPlayoutDeviceToRestore(const std::string& name);
  int SetTestPlayoutLevel(int32_t level);
  // The file player's answers.
  int StartPlayingFileAsMicrophone(const std::string& path, bool loop, bool mix_with_microphone,
                                   int format);
  int StopPlayingFileAsMicrophone();
  int SetAudioVolume(int volume);
  // Destroys this object through the SDK core; nothing may use it afterwards.
  void Release();

 private:
  // The device remembered by a start and restored by the stop.
  struct Restore {
    std::string name;
    std::string id;
  };

  int StartRecord(bool by_id, const std::string& key, int32_t period_ms);
  int StartPlayout(bool by_id, const std::string& key, int32_t period_ms,
                   const std::string& file, int32_t rounds);
  // Takes (and empties) the capture or playout device to restore, then
  // selects it by name, or else by id.
  void RestoreDevice(bool capture);
  // The cache lookups with their log lines.
  int32_t CaptureIndex(bool by_id, const std::string& key);
  int32_t PlayoutIndex(bool by_id, const std::string& key);

  // AudioDeviceTestObserver: forwarded to the application's observer.
  void OnAudioDeviceRecordLevel(int32_t level) override;
  void OnAudioDevicePlayoutLevel(int32_t level) override;
  void OnAudioDevicePlayoutEnd() override;

  MediaDeviceTestObserver* const observer_;
  const std::unique_ptr<MediaDeviceTestStreams> streams_;
  SdkAudioDeviceSelection* const capture_;
  SdkAudioDeviceSelection* const playout_;
  const std::function<void()> release_;
  rtc::Mutex mutex_;
  int32_t playout_index_ RTC_GUARDED_BY(mutex_) = 0;
  Restore capture_restore_ RTC_GUARDED_BY(mutex_);
  Restore playout_restore_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_MODULES_SDK_MEDIA_DEVICE_TEST_IMPL_H_
