// The VP9 QP parser over the fuzzer's bytes as a frame: a reported QP is an
// 8-bit base_q_idx.

#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/video_coding/utility/vp9_uncompressed_header_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int qp = -1;
  if (webrtc::vp9::GetQp(data, size, &qp) && (qp < 0 || qp > 255)) abort();
  return 0;
}
