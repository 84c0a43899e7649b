#ifndef WEBRTC_VIDEO_TRACK_LABEL_LAYER_H_
#define WEBRTC_VIDEO_TRACK_LABEL_LAYER_H_

#include <string>

namespace webrtc {

// The layer index a send stream's track label stands for: large 2, small 1,
// screen share 0, super 3; any other label is 0, with an error line.
int TrackLabelToLayer(const std::string& track_label);

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_TRACK_LABEL_LAYER_H_
