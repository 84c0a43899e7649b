/*
 * Scans forward once while counting consecutive zeros, so a 0x01 after two or more ends a start
 * code of whatever length.
 */
#include "codec/decoder/nal_unit.h"

namespace wels {

const uint8_t* FindNalStart(const uint8_t* buf, int32_t len, int32_t* offset) {
  int32_t zeros = 0;
  for (int32_t i = 0; i < len; ++i) {
    if (buf[i] == 0) {
      ++zeros;
      continue;
    }
    if (buf[i] == 1 && zeros >= 2) {
      *offset = i + 1;
      return buf + i + 1;
    }
    zeros = 0;
  }
  return nullptr;
}

}  // namespace wels
