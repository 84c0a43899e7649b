#ifndef WEBRTC_MODULES_VIDEO_CODING_UTILITY_VIDEO_QUALITY_MODE_FLAG_H_
#define WEBRTC_MODULES_VIDEO_CODING_UTILITY_VIDEO_QUALITY_MODE_FLAG_H_

namespace webrtc {

// The send side's copy of the server switch "enable_video_quality_mode"
// (set at 1 or above, whatever the encoder strategy says). While it is set the frame dropper banks credit, trusts
// the measured encoded bitrate and the quality scaler runs its bandwidth
// check. Read at every use; written by whoever owns the switch, or a test.
bool VideoQualityModeFlag();
void SetVideoQualityModeFlag(bool on);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_UTILITY_VIDEO_QUALITY_MODE_FLAG_H_
