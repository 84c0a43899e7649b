#ifndef WEBRTC_MEDIA_ENGINE_SIMULCAST_H_
#define WEBRTC_MEDIA_ENGINE_SIMULCAST_H_

#include <vector>

#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"

namespace cricket {

// The layers of a simulcast send, lowest resolution first, from the fixed
// table of sizes and bitrates; the top layer's maximum takes what
// `max_bitrate_bps` leaves above the lower layers' targets. Screen sharing
// keeps the input size in every layer, with a 5 fps base layer at the
// screen-share rates when "WebRTC-SimulcastScreenshare" asks for two
// layers. Empty when no layout fits `max_streams`.
std::vector<webrtc::VideoStreamLayer> GetSimulcastConfig(int max_streams, int width, int height,
                                                         int max_bitrate_bps, int max_qp,
                                                         int max_framerate, bool is_screencast);

// Whether "WebRTC-SimulcastScreenshare" is enabled.
bool UseSimulcastScreenshare();

// Moves the size to the largest table size at most as many pixels that
// carries exactly `layers` layers; false (with a line, the size left
// alone) when there is none.
bool SlotSimulcastMaxResolution(int layers, int* width, int* height);

// The screen-share temporal layer rates, from "WebRTC-ScreenshareLayerRates"
// ("<base>-<upper>" in kbps, each 50..6000, base not above upper); the
// defaults 200 and 1000 when it is unset or invalid (with a warning).
struct ScreenshareLayerRates {
  int base_layer_kbps = 200;
  int upper_layer_kbps = 1000;
};
ScreenshareLayerRates GetScreenshareLayerRates();

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_SIMULCAST_H_
