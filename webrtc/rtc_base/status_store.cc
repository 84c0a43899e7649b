/*
 * Keeps keyed texts in two separately locked maps behind one process-wide object. Each accessor
 * picks a map, takes its lock and converts between the text and the caller's type before letting
 * go. The device snapshot is built from those same accessors, so it takes the lock anew for each
 * flag.
 */
#include "webrtc/rtc_base/status_store.h"

#include <sstream>

namespace {

const char kTrue[] = "true";
const char kFalse[] = "false";

}  // namespace

StatusStore* StatusStore::Instance() {
  // Never destroyed, so that threads still running at exit find it intact.
  static StatusStore* const store = new StatusStore();
  return store;
}

int StatusStore::SetBool(bool first_map, const std::string& key, bool value) {
  LockedMap& map = Select(first_map);
  rtc::MutexLock guard(&map.lock);
  map.values[key] = value ? kTrue : kFalse;
  return 0;
}

bool StatusStore::GetBool(bool first_map, const std::string& key,
                          bool default_value) {
  LockedMap& map = Select(first_map);
  rtc::MutexLock guard(&map.lock);
  auto it = map.values.find(key);
  // The conditional yields a temporary string in either case, and binding it to the reference
  // keeps it alive to the end of the function.
  const std::string& text =
      it != map.values.end() ? it->second
                             : std::string(default_value ? kTrue : kFalse);
  return text != kFalse;
}

int StatusStore::GetInt(bool first_map, const std::string& key,
                        int default_value) {
  LockedMap& map = Select(first_map);
  rtc::MutexLock guard(&map.lock);
  auto it = map.values.find(key);
  if (it == map.values.end())
    return default_value;
  // Stream extraction gives 0 for no number and saturates out of range.
  std::istringstream stream(it->second);
  int value = 0;
  stream >> value;
  return value;
}

std::string StatusStore::GetString(bool first_map, const std::string& key,
                                   const std::string& default_value) {
  LockedMap& map = Select(first_map);
  rtc::MutexLock guard(&map.lock);
  auto it = map.values.find(key);
  return it != map.values.end() ? it->second : default_value;
}

void StatusStore::Clear() {
  for (bool first_map : {true, false}) {
    LockedMap& map = Select(first_map);
    rtc::MutexLock guard(&map.lock);
    map.values.clear();
  }
}

void StatusStore::ReadDeviceState(DeviceState* state) {
  *state = DeviceState();
  state->mic_open = GetBool(true, kMicOpen, false);
  state->mic_interrupted = GetBool(true, kMicInterrupt, false);
  state->cam_open = GetBool(true, kCamOpen, false);
  // The keys hold "enabled" while the fields hold "disabled", hence the negation. The default of
  // true makes an absent key mean not disabled.
  state->audio_disabled = !GetBool(true, kAudioEnable, true);
  state->video_disabled = !GetBool(true, kVideoEnable, true);
  state->app_background = GetBool(true, kAppBackground, false);
}
