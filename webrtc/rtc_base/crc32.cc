/*
 * Computes a 32-bit checksum bytewise from a compile-time table, inverting the running value on
 * entry and on exit.
 */
#include "webrtc/rtc_base/crc32.h"

#include <array>

namespace rtc {
namespace {

constexpr uint32_t kCrc32Polynomial = 0xEDB88320;

// Entry i is the effect of byte i after eight shifts: 0x80 becomes 1 after seven, so its entry is
// the polynomial itself.
constexpr std::array<uint32_t, 256> MakeCrc32Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit)
      c = (c & 1) ? (kCrc32Polynomial ^ (c >> 1)) : (c >> 1);
    table[i] = c;
  }
  return table;
}

// Built at compile time, so no thread ever sees it half-filled.
constexpr std::array<uint32_t, 256> kCrc32Table = MakeCrc32Table();

}  // namespace

uint32_t UpdateCrc32(uint32_t initial, const void* buf, size_t len) {
  // Undoes the final inversion of a previous call, so a returned value can be passed back in to
  // continue over more data.
  uint32_t c = initial ^ 0xFFFFFFFF;
  const uint8_t* u = static_cast<const uint8_t*>(buf);
  for (size_t i = 0; i < len; ++i)
    c = kCrc32Table[(c ^ u[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFF;
}

}  // namespace rtc
