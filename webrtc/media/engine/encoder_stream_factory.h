#ifndef WEBRTC_MEDIA_ENGINE_ENCODER_STREAM_FACTORY_H_
#define WEBRTC_MEDIA_ENGINE_ENCODER_STREAM_FACTORY_H_

#include <string>
#include <vector>

#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"

namespace cricket {

// Turns a frame size into the streams a video send stream encodes: the
// simulcast layers when more than one is asked for, else one stream at a
// bitrate by pixel count. The small camera stream is one stream of at most
// 160 pixels on its long side at 10 frames per second.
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

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_ENCODER_STREAM_FACTORY_H_
