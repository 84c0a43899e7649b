// Finds the NAL units of the fuzzer's bytes and round-trips them through the
// escaping pair: the units are those a look at every position finds, each
// lies inside the buffer and begins where the one before it ends, and
// escaping the bytes then parsing them gives them back.

#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "webrtc/common_video/h264/h264_common.h"

namespace {

// The start of every 00 00 01 whose 01 is not the last byte.
std::vector<size_t> StartCodesAtEveryPosition(const uint8_t* data, size_t size) {
  std::vector<size_t> starts;
  for (size_t i = 0; i + 3 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) starts.push_back(i);
  }
  return starts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<webrtc::H264NaluIndex> units = webrtc::H264FindNaluIndices(data, size);
  const std::vector<size_t> starts = StartCodesAtEveryPosition(data, size);
  if (units.size() != starts.size()) abort();
  size_t previous_end = 0;
  for (size_t n = 0; n < units.size(); ++n) {
    const webrtc::H264NaluIndex& unit = units[n];
    if (unit.payload_start_offset != starts[n] + 3 || (n > 0 && unit.start_offset != previous_end) ||
        unit.payload_start_offset + unit.payload_size > size) {
      abort();
    }
    previous_end = unit.payload_start_offset + unit.payload_size;
  }
  if (!units.empty() && previous_end != size) abort();
  std::vector<uint8_t> escaped;
  webrtc::H264WriteRbsp(data, size, &escaped);
  if (webrtc::H264ParseRbsp(escaped.data(), escaped.size()) != std::vector<uint8_t>(data, data + size)) {
    abort();
  }
  return 0;
}
