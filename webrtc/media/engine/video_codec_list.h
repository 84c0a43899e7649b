#ifndef WEBRTC_MEDIA_ENGINE_VIDEO_CODEC_LIST_H_
#define WEBRTC_MEDIA_ENGINE_VIDEO_CODEC_LIST_H_

#include <string>
#include <vector>

#include "webrtc/media/base/codec.h"

namespace cricket {

// Appends `input` to `unified` in order: each codec takes the lowest
// payload type of 96..127 that `unified` leaves free, media codecs get the
// default RTCP feedback, a codec matching one already listed is skipped,
// and H264, VP8, VP9 and red are followed by their rtx. When no payload
// type is left, that codec and every later one are dropped.
void AppendVideoCodecs(const std::vector<VideoCodec>& input, std::vector<VideoCodec>* unified);

// "{" the codecs' text forms separated by ", " "}".
std::string CodecVectorToString(const std::vector<VideoCodec>& codecs);

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_VIDEO_CODEC_LIST_H_
