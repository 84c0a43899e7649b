/*
 * Computes a 16-bit checksum one byte at a time, using a 256-entry table that the compiler builds,
 * so nothing has to be initialised at run time.
 */
#include "webrtc/rtc_base/crc16.h"

#include <array>

namespace {

constexpr uint16_t kCrc16Polynomial = 0xA001;

constexpr std::array<uint16_t, 256> MakeCrc16Table() {
  std::array<uint16_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint16_t c = static_cast<uint16_t>(i);
    // Eight steps, one per bit, lowest bit first. For i = 1 the first step gives 0xA001, the
    // second 0xF001, and the eighth 0xC0C1.
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) ? static_cast<uint16_t>(kCrc16Polynomial ^ (c >> 1))
                  : static_cast<uint16_t>(c >> 1);
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrc16Table = MakeCrc16Table();
// A wrong table stops the build.
static_assert(kCrc16Table[1] == 0xC0C1 && kCrc16Table[2] == 0xC181 &&
                  kCrc16Table[3] == 0x0140,
              "CRC-16/ARC table");

}  // namespace

// A `len` of 0 returns `crc` unchanged.
uint16_t UpdateCrc16(uint16_t crc, const void* buf, size_t len) {
  const uint8_t* u = static_cast<const uint8_t*>(buf);
  for (size_t i = 0; i < len; ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ kCrc16Table[(crc ^ u[i]) & 0xFF]);
  return crc;
}
