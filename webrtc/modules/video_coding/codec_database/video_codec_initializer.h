#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_VIDEO_CODEC_INITIALIZER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_VIDEO_CODEC_INITIALIZER_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codec_database/video_encoder_config.h"

namespace webrtc {

// Builds a send codec's settings from the stream's encoder configuration
// and the layers its stream factory made.
class VideoCodecInitializer {
 public:
  // False, leaving `codec` untouched, when `streams` is empty: the first
  // stream supplies the minimum bitrate, the screen target and the frame
  // rate.
  static bool SetupCodec(const VideoEncoderSettings& config, const std::string& payload_name,
                         int payload_type, const std::vector<VideoStreamLayer>& streams,
                         bool nack_enabled, VideoCodecSettings* codec);

  // `streams` holds at least one layer; beyond the fourth they are not
  // described.
  static VideoCodecSettings VideoEncoderConfigToVideoCodec(
      const VideoEncoderSettings& config, const std::vector<VideoStreamLayer>& streams,
      const std::string& payload_name, int payload_type, bool nack_enabled);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_VIDEO_CODEC_INITIALIZER_H_
