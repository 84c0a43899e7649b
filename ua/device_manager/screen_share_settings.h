#ifndef UA_DEVICE_MANAGER_SCREEN_SHARE_SETTINGS_H_
#define UA_DEVICE_MANAGER_SCREEN_SHARE_SETTINGS_H_

#include <stdint.h>

#include <string>

// The screen-share capture settings of a publish request, handed whole to
// the screen capture. The region members describe a part of the screen entry
// to share; they count only when `use_region` is set.
struct ScreenShareSettings {
  uint64_t source_kind = 0;
  // The screen entry to capture: its id and its title.
  uint64_t source_id = 0;
  std::string source_title;
  bool use_region = false;
  float region_x = -1.0f;
  float region_y = -1.0f;
  float region_width = 0.0f;
  float region_height = 0.0f;
  // The capture frame rate; the device preparation sets it from the screen profile.
  int32_t fps = 5;
};

#endif  // UA_DEVICE_MANAGER_SCREEN_SHARE_SETTINGS_H_
