#ifndef UA_PROVIDER_MODULES_SCREEN_RESOLUTION_RULE_H_
#define UA_PROVIDER_MODULES_SCREEN_RESOLUTION_RULE_H_

#include <stdint.h>

struct ScreenSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The size a screen frame of `frame` is published at, given the configured
// size (0 x 0: none): large screens come down to 1920, 2880 or 3840 on
// their long side, a configured size is kept below the frame's area and
// 3840 x 2160 limits both. Sides come out even, the scaled one a multiple
// of 16.
ScreenSize ScreenResolution(ScreenSize frame, ScreenSize configured);

#endif  // UA_PROVIDER_MODULES_SCREEN_RESOLUTION_RULE_H_
