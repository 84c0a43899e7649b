#include "codec/test_support/decoded_pictures.h"

#include "codec/decoder/test_frame_md5.h"
#include "codec/decoder/wels_decoder.h"

namespace wels_test {

DecodedPictures DecodeWithOurDecoder(const std::vector<uint8_t>& stream) {
  wels::CWelsDecoder decoder;
  wels::SDecodingParam param = {};
  param.uiTargetDqLayer = 255;
  DecodedPictures out;
  if (decoder.Initialize(&param) != 0) return out;
  for (const auto& range : AccessUnitRanges(stream)) {
    unsigned char* planes[3] = {nullptr, nullptr, nullptr};
    wels::SWelsDecBufferInfo info = {};
    out.states.push_back(decoder.DecodeFrameNoDelay(stream.data() + range.first,
                                                    static_cast<int>(range.second - range.first), planes, &info));
    if (info.iBufferStatus == 1) ++out.pictures;
  }
  return out;
}

}  // namespace wels_test
