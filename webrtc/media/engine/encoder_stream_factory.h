#ifndef WEBRTC_MEDIA_ENGINE_ENCODER_STREAM_FACTORY_H_
#define WEBRTC_MEDIA_ENGINE_ENCODER_STREAM_FACTORY_H_

#include <optional>
#include <string>
#include <vector>

#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"

namespace cricket {

// Turns a frame size into the streams a video send stream encodes: the
// simulcast layers when more than one is asked for, else one stream at a
// bitrate by pixel count (a camera VP9 stream with the temporal layers of
// the VP9 trial). The small camera stream is one stream of at most 160
// pixels on its long side at 10 frames per second.
class EncoderStreamFactory : public webrtc::VideoStreamFactoryInterface {
 public:
  struct Settings {
    std::string codec_name;
    int max_qp = 56;
    int max_framerate = 30;
    bool is_screencast = false;
    bool conference_mode = false;
    bool small_stream = false;
    // Positive: the stream's maximum bitrate; else by pixel count.
    int max_bitrate_bps = 0;
  };

  explicit EncoderStreamFactory(const Settings& settings) : settings_(settings) {}

  std::vector<webrtc::VideoStreamLayer> CreateEncoderStreams(int width, int height,
                                                             size_t number_of_streams) override;

  const Settings& settings() const { return settings_; }

 private:
  const Settings settings_;
};

// The default maximum bitrate of one stream of width x height pixels.
int DefaultMaxBitrateBps(int width, int height);

// VP9's layer counts under the "WebRTC-SupportVP9SVC" trial, read anew on
// each call: its value "EnabledByFlag_<s>SL<t>TL" with 1 or 2 spatial and 1
// to 3 temporal layers; none for any other value.
struct Vp9SvcLayers {
  int spatial;
  int temporal;
};
std::optional<Vp9SvcLayers> Vp9SvcLayersFromTrial();

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_ENCODER_STREAM_FACTORY_H_
