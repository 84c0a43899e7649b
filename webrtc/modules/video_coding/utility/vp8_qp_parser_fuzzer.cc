// The VP8 QP parser over the fuzzer's bytes as a frame: a reported QP is a
// 7-bit quantiser index.

#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/video_coding/utility/vp8_header_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int qp = -1;
  if (webrtc::vp8::GetQp(data, size, &qp) && (qp < 0 || qp > 127)) abort();
  return 0;
}
