#ifndef WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_H264_DECODE_STEPS_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_H264_DECODE_STEPS_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

#include "webrtc/common_video/h264/h264_bitstream_parser.h"
#include "webrtc/modules/video_coding/codec_event_reporter.h"
#include "webrtc/modules/video_coding/include/video_decoder.h"

namespace webrtc {

// The checks both H.264 decoders make before decoding: 0 to go on, else
// the result to return, the error event reported. `ready`: initialised.
int32_t CheckH264DecodeCall(bool ready, const DecodeCompleteCallback* callback,
                            const EncodedVideoImage& input,
                            const CodecSpecificFrameInfo* codec_specific_info,
                            CodecEventReporter* events);

// The last slice QP of an access unit, when `parser` finds one.
std::optional<uint8_t> LastSliceQp(H264BitstreamParser* parser, const uint8_t* bytes,
                                   size_t length);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_H264_DECODE_STEPS_H_
