#include "webrtc/common_video/h264/h264_common.h"

namespace webrtc {

namespace {
constexpr size_t kStartCodeSize = 3;  // 00 00 01
}  // namespace

std::vector<H264NaluIndex> H264FindNaluIndices(const uint8_t* buffer, size_t length) {
  std::vector<H264NaluIndex> units;
  if (length <= kStartCodeSize) return units;
  // i stays below length - 3, so i + 2 is never the last byte: a start code
  // whose 01 ends the buffer opens no unit.
  const size_t end = length - kStartCodeSize;
  for (size_t i = 0; i < end;) {
    if (buffer[i + 2] > 1) {
      // No start code can end at i, i + 1 or i + 2.
      i += 3;
    } else if (buffer[i + 2] == 1 && buffer[i + 1] == 0 && buffer[i] == 0) {
      H264NaluIndex unit;
      unit.start_offset = (i > 0 && buffer[i - 1] == 0) ? i - 1 : i;
      unit.payload_start_offset = i + kStartCodeSize;
      // A leading zero is never the previous start code's 01, so this start
      // offset is never before the previous payload start.
      if (!units.empty()) {
        units.back().payload_size = unit.start_offset - units.back().payload_start_offset;
      }
      units.push_back(unit);
      i += 3;
    } else {
      ++i;
    }
  }
  if (!units.empty()) units.back().payload_size = length - units.back().payload_start_offset;
  return units;
}

std::vector<uint8_t> H264ParseRbsp(const uint8_t* data, size_t length) {
  std::vector<uint8_t> out;
  out.reserve(length);
  for (size_t i = 0; i < length;) {
    if (length - i >= 3 && data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 3) {
      out.push_back(0);
      out.push_back(0);
      i += 3;
    } else {
      out.push_back(data[i]);
      ++i;
    }
  }
  return out;
}

void H264WriteRbsp(const uint8_t* data, size_t length, std::vector<uint8_t>* destination) {
  destination->reserve(destination->size() + length);
  int zeros_written = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = data[i];
    if (zeros_written >= 2 && byte <= 3) {
      destination->push_back(3);
      zeros_written = 0;
    }
    destination->push_back(byte);
    zeros_written = byte == 0 ? zeros_written + 1 : 0;
  }
}

}  // namespace webrtc
