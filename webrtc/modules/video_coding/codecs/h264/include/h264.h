#ifndef WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_H_

#include <map>
#include <memory>
#include <string>

#include "webrtc/modules/video_coding/include/video_decoder.h"
#include "webrtc/modules/video_coding/include/video_encoder.h"

namespace webrtc {

// The one place that makes H.264 encoders and decoders. Any thread; the
// functions keep no state.
bool IsH264CodecSupported();

// An encoder for the codec description `codec_name` (must be "H264", any
// case) with its SDP parameters; "packetization-mode" "1" selects
// non-interleaved packetization, anything else single NAL units.
std::unique_ptr<VideoEncoder> CreateH264Encoder(const std::string& codec_name,
                                                const std::map<std::string, std::string>& params);

// The pass-through decoder while KivGlobalConfig::IsFake264DecoderEnabled,
// else the real one; the switch is read at each call.
std::unique_ptr<VideoDecoder> CreateH264Decoder();

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_INCLUDE_H264_H_
