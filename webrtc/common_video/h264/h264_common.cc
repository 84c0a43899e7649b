#include "webrtc/common_video/h264/h264_common.h"

#include <string.h>

namespace webrtc {

namespace {
constexpr size_t kStartCodeSize = 3;  // 00 00 01
}  // namespace

std::vector<H264NaluIndex> H264FindNaluIndices(const uint8_t* buffer, size_t length) {
  std::vector<H264NaluIndex> units;
  H264FindNaluIndices(buffer, length, &units);
  return units;
}

void H264FindNaluIndices(const uint8_t* buffer, size_t length,
                         std::vector<H264NaluIndex>* found) {
  std::vector<H264NaluIndex>& units = *found;
  units.clear();
  if (length <= kStartCodeSize) return;
  // Every 01 byte is found with memchr and the two bytes before it tested.
  // The search ends before the last byte: a start code whose 01 ends the
  // buffer opens no unit.
  const uint8_t* const last = buffer + length - 1;
  for (const uint8_t* one = buffer + 2; one < last; ++one) {
    one = static_cast<const uint8_t*>(memchr(one, 1, last - one));
    if (one == nullptr) break;
    if (one[-1] != 0 || one[-2] != 0) continue;
    const size_t start = static_cast<size_t>(one - buffer) - 2;
    H264NaluIndex unit;
    unit.start_offset = (start > 0 && buffer[start - 1] == 0) ? start - 1 : start;
    unit.payload_start_offset = start + kStartCodeSize;
    // A leading zero is never the previous start code's 01, so this start
    // offset is never before the previous payload start.
    if (!units.empty()) {
      units.back().payload_size = unit.start_offset - units.back().payload_start_offset;
    }
    units.push_back(unit);
  }
  if (!units.empty()) units.back().payload_size = length - units.back().payload_start_offset;
}

std::vector<uint8_t> H264ParseRbsp(const uint8_t* data, size_t length) {
  std::vector<uint8_t> out;
  H264ParseRbsp(data, length, &out);
  return out;
}

void H264ParseRbsp(const uint8_t* data, size_t length, std::vector<uint8_t>* unescaped) {
  std::vector<uint8_t>& out = *unescaped;
  out.clear();
  out.reserve(length);
  // Bytes between emulation bytes are copied as runs.
  size_t run_start = 0;
  for (size_t i = 0; i + 2 < length;) {
    if (data[i + 2] != 0 && data[i + 2] != 3) {
      // No 00 00 03 can start at i, i + 1 or i + 2.
      i += 3;
    } else if (data[i + 2] == 3 && data[i + 1] == 0 && data[i] == 0) {
      out.insert(out.end(), data + run_start, data + i + 2);
      i += 3;
      run_start = i;
    } else {
      ++i;
    }
  }
  out.insert(out.end(), data + run_start, data + length);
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
