/*
 * Picks the camera capability to capture at for a requested size, by two separate strategies that
 * share the helpers below. Each makes one pass over the list, stops at an exact match in either
 * orientation and otherwise keeps the index of the best covering entry so far. They differ when
 * nothing covers the request: scale mode answers -1, closer mode falls back to the largest entry.
 */
#include "ua/device_manager/videoCapturer/camera_capture_profile.h"

#include <cmath>

#include "webrtc/rtc_base/logging.h"

#define SCALE_MODE_LOG(sev) \
  RTC_LOG_TAG(sev, "PAAS_DM", "VideoCapturerSourceProxy AdaptResolutionByScaleMode")
#define CLOSER_MODE_LOG(sev) \
  RTC_LOG_TAG(sev, "PAAS_DM", "VideoCapturerSourceProxy AdaptResolutionByCloserMode")

namespace {

// Aspect ratios are quotients in floating point, so they are compared within a tolerance instead
// of for equality.
constexpr double kAspectTolerance = 0.000001;

bool Matches(const CaptureCapability& entry, int32_t width, int32_t height) {
  return (entry.width == width && entry.height == height) ||
         (entry.width == height && entry.height == width);
}

// Both sides must fit in one orientation: 1280x720 covers 720x1280 but not 1000x1000.
bool Covers(const CaptureCapability& entry, int32_t width, int32_t height) {
  return (entry.width >= width && entry.height >= height) ||
         (entry.width >= height && entry.height >= width);
}

// Areas in 64 bits: capability lists come from device layers.
int64_t Area(int32_t width, int32_t height) { return static_cast<int64_t>(width) * height; }

}  // namespace

int AdaptResolutionByScaleMode(const CaptureCapability* list, int n, int32_t width,
                               int32_t height, bool high_def_preview) {
  // Also keeps the division below from a zero height.
  if (width == 0 || height == 0 || n <= 0 || !list) return -1;
  const double ratio = static_cast<double>(width) / height;
  int taken = -1;
  for (int i = 0; i < n; ++i) {
    const CaptureCapability& entry = list[i];
    if (Matches(entry, width, height)) {
      taken = i;
      break;
    }
    // Both sides of the entry serve as divisors below.
    if (!Covers(entry, width, height) || entry.width == 0 || entry.height == 0) continue;
    if (high_def_preview) {
      const double wide = static_cast<double>(entry.width) / entry.height;
      const double tall = static_cast<double>(entry.height) / entry.width;
      // Either orientation may match: for 720x1280 (0.5625), a 1280x720 entry has wide 1.778 but
      // tall 0.5625 and stays in.
      if (std::fabs(wide - ratio) > kAspectTolerance && std::fabs(tall - ratio) > kAspectTolerance)
        continue;
      if (taken < 0 || Area(entry.width, entry.height) <= Area(list[taken].width, list[taken].height))
        taken = i;
      SCALE_MODE_LOG(LS_INFO) << "config.highDefPreview is true," << "current_width = " << entry.width
                              << "current_height =" << entry.height;
    } else {
      // Both sides must shrink, so list order matters: for 640x480, 1280x720 followed by 960x720
      // stays at 1280x720, as the heights are equal.
      if (taken < 0 || (entry.width < list[taken].width && entry.height < list[taken].height))
        taken = i;
      SCALE_MODE_LOG(LS_INFO) << "config.highDefPreview is false," << "current_width = " << entry.width
                              << "current_height =" << entry.height;
    }
  }
  if (taken >= 0) {
    SCALE_MODE_LOG(LS_INFO) << " find best resoultion: " << "width = " << list[taken].width
                            << " height =" << list[taken].height;
  }
  return taken;
}

int AdaptResolutionByCloserMode(const CaptureCapability* list, int n, int32_t width,
                                int32_t height) {
  if (width == 0 || height == 0 || n <= 0 || !list) return -1;
  int largest = -1;
  int taken = -1;
  int found = -1;
  for (int i = 0; i < n; ++i) {
    const CaptureCapability& entry = list[i];
    const int64_t area = Area(entry.width, entry.height);
    // Runs before the covering test so that entries too small for the request still count for the
    // fallback; of equal areas the first stays.
    if (area > 0 && (largest < 0 || area > Area(list[largest].width, list[largest].height)))
      largest = i;
    if (Matches(entry, width, height)) {
      found = i;
      break;
    }
    if (!Covers(entry, width, height)) continue;
    if (taken < 0) {
      taken = i;
      continue;
    }
    const int64_t taken_area = Area(list[taken].width, list[taken].height);
    // For 720x1280, 1920x1080 followed by 1080x1920 ties on area and moves to the portrait entry;
    // in the reverse order the portrait entry stays. A square request or entry matches no
    // orientation.
    const bool same_orientation = (entry.width > entry.height && width > height) ||
                                  (entry.width < entry.height && width < height);
    if (area < taken_area || (area == taken_area && same_orientation)) taken = i;
  }
  if (found < 0) found = taken;
  if (found < 0) {
    // For 3840x2160 with 640x480 and 1280x720 this gives index 1. It is still -1 if no entry has a
    // positive area.
    found = largest;
    if (found >= 0) {
      CLOSER_MODE_LOG(LS_INFO) << "not find closer profile, use current max profie index: " << found
                               << " width = " << list[found].width
                               << "height =" << list[found].height;
    } else {
      CLOSER_MODE_LOG(LS_INFO) << "not find closer profile, use current max profie index: " << found;
    }
  }
  CLOSER_MODE_LOG(LS_INFO) << "find closer profile index: " << found;
  return found;
}
