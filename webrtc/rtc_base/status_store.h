#ifndef WEBRTC_RTC_BASE_STATUS_STORE_H_
#define WEBRTC_RTC_BASE_STATUS_STORE_H_

#include <map>
#include <string>

#include "webrtc/rtc_base/mutex.h"

// The service's process-wide notice board of device and application states:
// writers store keyed texts, readers read them, neither knowing the other.
// Every operation takes a map selector: true for the first map (the one in
// use), false for the second. Each map has its own lock; no operation holds
// both. Boolean values are the texts "true" and "false".
class StatusStore {
 public:
  // Keys in use.
  static constexpr char kMicOpen[] = "mic.bOpen";
  static constexpr char kMicInterrupt[] = "mic.bInterrupt";
  static constexpr char kCamOpen[] = "cam.bOpen";
  static constexpr char kAudioEnable[] = "audio.bEnable";
  static constexpr char kVideoEnable[] = "video.bEnable";
  static constexpr char kAppBackground[] = "app.bBackground";

  struct DeviceState {
    bool mic_open;
    bool mic_interrupted;
    bool cam_open;
    bool audio_disabled;
    bool video_disabled;
    bool app_background;
  };

  // The store; it lives until the process exits.
  static StatusStore* Instance();

  StatusStore(const StatusStore&) = delete;
  StatusStore& operator=(const StatusStore&) = delete;

  // Stores "true" or "false"; returns 0.
  int SetBool(bool first_map, const std::string& key, bool value);
  // True unless the stored text (or the default's) is exactly "false".
  bool GetBool(bool first_map, const std::string& key, bool default_value);
  // The stored text read as a decimal integer, or the default when absent.
  int GetInt(bool first_map, const std::string& key, int default_value);
  std::string GetString(bool first_map, const std::string& key,
                        const std::string& default_value);
  // Empties both maps, one after the other.
  void Clear();
  // Reads the six device flags from the first map, each read on its own
  // (not one atomic snapshot).
  void ReadDeviceState(DeviceState* state);

 private:
  struct LockedMap {
    rtc::Mutex lock;
    std::map<std::string, std::string> values RTC_GUARDED_BY(lock);
  };

  StatusStore() = default;
  LockedMap& Select(bool first_map) { return first_map ? first_ : second_; }

  LockedMap first_;
  LockedMap second_;
};

#endif  // WEBRTC_RTC_BASE_STATUS_STORE_H_
