#include "webrtc/modules/video_coding/codec_database/generic_decoder.h"

namespace webrtc {

VCMGenericDecoder::VCMGenericDecoder(VideoDecoder* decoder, bool is_external)
    : decoder_(decoder), owned_decoder_(is_external ? nullptr : decoder) {}

VCMGenericDecoder::~VCMGenericDecoder() = default;

}  // namespace webrtc
