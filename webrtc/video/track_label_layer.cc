/*
 * Matches the label exactly against four names. Screen share and an unknown label both give 0, so
 * just the error line tells them apart.
 */
#include "webrtc/video/track_label_layer.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

int TrackLabelToLayer(const std::string& track_label) {
  if (track_label == "quorix_video_camera_large") return 2;
  if (track_label == "quorix_video_camera_small") return 1;
  if (track_label == "quorix_video_screen_share") return 0;
  if (track_label == "quorix_video_camera_super") return 3;
  RTC_LOG(LS_ERROR) << "Wrong TrackId!";
  return 0;
}

}  // namespace webrtc
