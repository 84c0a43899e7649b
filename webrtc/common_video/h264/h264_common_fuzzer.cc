// Finds the NAL units of the fuzzer's bytes and round-trips them through the
// escaping pair: every unit lies inside the buffer, and escaping a payload
// then parsing it gives the payload back.

#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "webrtc/common_video/h264/h264_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t previous_end = 0;
  for (const webrtc::H264NaluIndex& unit : webrtc::H264FindNaluIndices(data, size)) {
    if (unit.start_offset < previous_end || unit.payload_start_offset < unit.start_offset + 3 ||
        unit.payload_start_offset + unit.payload_size > size) {
      abort();
    }
    previous_end = unit.payload_start_offset + unit.payload_size;
  }
  std::vector<uint8_t> escaped;
  webrtc::H264WriteRbsp(data, size, &escaped);
  if (webrtc::H264ParseRbsp(escaped.data(), escaped.size()) != std::vector<uint8_t>(data, data + size)) {
    abort();
  }
  return 0;
}
