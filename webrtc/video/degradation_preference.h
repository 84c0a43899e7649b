#ifndef WEBRTC_VIDEO_DEGRADATION_PREFERENCE_H_
#define WEBRTC_VIDEO_DEGRADATION_PREFERENCE_H_

namespace webrtc {

// What a send stream gives up first under load; the values are the stream
// configuration's. (The RTP parameters' enum of the API has no "disabled".)
enum class VideoDegradationPreference : int {
  kDisabled = 0,
  kMaintainResolution = 1,
  kMaintainFramerate = 2,
  kBalanced = 3,
};

// Resolution scaling is allowed for maintain frame rate and balanced.
inline bool IsResolutionScalingEnabled(VideoDegradationPreference preference) {
  return preference == VideoDegradationPreference::kMaintainFramerate ||
         preference == VideoDegradationPreference::kBalanced;
}

// Frame-rate scaling is allowed for maintain resolution and balanced.
inline bool IsFramerateScalingEnabled(VideoDegradationPreference preference) {
  return preference == VideoDegradationPreference::kMaintainResolution ||
         preference == VideoDegradationPreference::kBalanced;
}

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_DEGRADATION_PREFERENCE_H_
