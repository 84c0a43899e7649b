#ifndef WEBRTC_MODULES_VIDEO_CODING_UTILITY_VIDEO_QUALITY_MODE_FLAG_H_
#define WEBRTC_MODULES_VIDEO_CODING_UTILITY_VIDEO_QUALITY_MODE_FLAG_H_

namespace webrtc {

// The send side's copy of the SDK core's video quality mode switch (on when
// "enable_video_quality_mode" is 1 or above, unless the encoder strategy
// turns it off again). While it is set the frame dropper banks credit, trusts
// the measured encoded bitrate and the quality scaler runs its bandwidth
// check. Read at every use; written by whoever owns the switch, or a test.
bool VideoQualityModeFlag();
void SetVideoQualityModeFlag(bool on);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_UTILITY_VIDEO_QUALITY_MODE_FLAG_H_
