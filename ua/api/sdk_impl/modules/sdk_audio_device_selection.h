#ifndef UA_API_SDK_IMPL_MODULES_SDK_AUDIO_DEVICE_SELECTION_H_
#define UA_API_SDK_IMPL_MODULES_SDK_AUDIO_DEVICE_SELECTION_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class AudioDeviceCtl;

struct AudioDeviceEntry {
  std::string name;
  std::string id;
};

// Lists and selects the capture or the playout device through the device
// control, keeping the last listing and the current name and id. A selection
// stops the running side first and starts it again on the new device when it
// ran, was forced or is needed (`in_use`: a publish for capture, a
// subscription for playout). One lock over every operation, the current-name
// queries' listing and reading included.
class SdkAudioDeviceSelection {
 public:
  enum Side { kCapture, kPlayout };
  // The log texts and device calls of one side (in the source file).
  struct Texts;

  SdkAudioDeviceSelection(Side side, std::function<AudioDeviceCtl*()> control,
                          std::function<bool()> in_use);

  std::vector<AudioDeviceEntry> Enumerate();
  // 0, or 0x01030705 (stop), 0x01030703 (select), 0x01030702 (initialise),
  // 0x01030704 (start); an unknown name or id selects the default device.
  int32_t SetByName(const std::string& name, bool force);
  int32_t SetById(const std::string& id);
  // The current device when still listed, else the first listed one.
  std::string CurrentName();
  std::string CurrentId();
  // The current device's index in the listing (the one Enumerate gives), 0
  // when it is no longer listed; -1 when nothing is listed.
  int32_t CurrentIndex();
  // The lowest cached index whose name (or id) is `key`; 65535 when none
  // is, or for an empty key.
  int32_t CachedIndex(bool by_id, const std::string& key);

 private:
  std::vector<AudioDeviceEntry> EnumerateLocked(AudioDeviceCtl* control)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // The first cached entry (in index order) whose name or id is `key`.
  std::map<int32_t, AudioDeviceEntry>::const_iterator FindLocked(bool by_id,
                                                                const std::string& key) const
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  int32_t Select(bool by_id, const std::string& key, bool force);
  std::string Current(bool id);

  const Side side_;
  const Texts& texts_;
  const std::function<AudioDeviceCtl*()> control_;
  const std::function<bool()> in_use_;
  rtc::Mutex mutex_;
  std::map<int32_t, AudioDeviceEntry> cache_ RTC_GUARDED_BY(mutex_);
  AudioDeviceEntry current_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_API_SDK_IMPL_MODULES_SDK_AUDIO_DEVICE_SELECTION_H_
