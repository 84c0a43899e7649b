#include "webrtc/modules/rtp_rtcp/source/fec_packet_mask.h"

#include <string.h>

#include <algorithm>

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

namespace {

// The rows of the smallest blocks as the system's tables have always held
// them (hex, one 16-bit row per FEC packet); every other entry follows the
// rules below, which receivers need not know: they read each FEC packet's
// own mask.
struct FixedEntry {
  size_t num_media;
  size_t num_fec;
  uint16_t rows[4];
};
constexpr FixedEntry kRandomFixed[] = {
    {2, 2, {0xc000, 0x8000}},
    {3, 2, {0xc000, 0xa000}},
    {3, 3, {0xc000, 0xa000, 0x6000}},
    {4, 3, {0xc000, 0xb000, 0x6000}},
    {4, 4, {0xc000, 0xa000, 0x3000, 0x5000}},
};
constexpr FixedEntry kBurstyFixed[] = {
    {3, 2, {0xc000, 0xa000}},
    {4, 3, {0xc000, 0x6000, 0x9000}},
};

void SetBit(uint8_t* row, size_t bit) {
  row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | (0x80 >> (bit % 8)));
}

bool CopyFixed(const FixedEntry* entries, size_t count, size_t n, size_t m, size_t row_size,
               uint8_t* masks) {
  for (size_t e = 0; e < count; ++e) {
    if (entries[e].num_media != n || entries[e].num_fec != m) continue;
    for (size_t r = 0; r < m; ++r) {
      masks[r * row_size] = static_cast<uint8_t>(entries[e].rows[r] >> 8);
      masks[r * row_size + 1] = static_cast<uint8_t>(entries[e].rows[r] & 0xff);
    }
    return true;
  }
  return false;
}

// Random losses: packet i sits in row i mod m (any one loss per row is
// rebuilt) and again in row (i + i / m) mod m, a diagonal that separates
// two losses sharing a row.
void RandomRule(size_t n, size_t m, size_t row_size, uint8_t* masks) {
  for (size_t i = 0; i < n; ++i) {
    SetBit(masks + (i % m) * row_size, i);
    SetBit(masks + ((i + i / m) % m) * row_size, i);
  }
}

// Bursts: with as many FEC packets as media packets, row 0 holds packet 0
// and row r the pair r - 1, r; with fewer, packet i sits in row i mod m
// and, from 3 rows on, in row (i + 1) mod m, so that any run of lost
// packets shorter than m has one packet alone in some row.
void BurstyRule(size_t n, size_t m, size_t row_size, uint8_t* masks) {
  if (m == n) {
    SetBit(masks, 0);
    for (size_t r = 1; r < m; ++r) {
      SetBit(masks + r * row_size, r - 1);
      SetBit(masks + r * row_size, r);
    }
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    SetBit(masks + (i % m) * row_size, i);
    if (m >= 3) SetBit(masks + ((i + 1) % m) * row_size, i);
  }
}

}  // namespace

void GetFecPacketMasks(FecMaskType mask_type, size_t num_media_packets, size_t num_fec_packets,
                       uint8_t* masks) {
  const size_t n = num_media_packets;
  const size_t m = num_fec_packets;
  RTC_CHECK(m >= 1 && m <= n && n <= kFecMaxMaskPackets);
  const size_t row_size = PacketMaskSize(n);
  memset(masks, 0, m * row_size);
  if (m == 1) {
    for (size_t i = 0; i < n; ++i) SetBit(masks, i);
    return;
  }
  if (mask_type == kFecMaskBursty) {
    RTC_CHECK_LE(n, kFecBurstyMaxMediaPackets);
    if (!CopyFixed(kBurstyFixed, sizeof(kBurstyFixed) / sizeof(kBurstyFixed[0]), n, m, row_size,
                   masks))
      BurstyRule(n, m, row_size, masks);
    return;
  }
  if (!CopyFixed(kRandomFixed, sizeof(kRandomFixed) / sizeof(kRandomFixed[0]), n, m, row_size,
                 masks))
    RandomRule(n, m, row_size, masks);
}

void GeneratePacketMasks(size_t num_media_packets, size_t num_fec_packets,
                         size_t num_important_packets, bool use_unequal_protection,
                         FecMaskType mask_type, uint8_t* packet_masks) {
  const size_t n = num_media_packets;
  const size_t m = num_fec_packets;
  const size_t row_size = PacketMaskSize(n);
  if (!use_unequal_protection || num_important_packets == 0) {
    GetFecPacketMasks(mask_type, n, m, packet_masks);
    return;
  }
  const size_t important = std::min(num_important_packets, n);
  size_t important_rows =
      (m == 1 && n > 2 * important) ? 0 : std::min(important, static_cast<size_t>(0.5 * m));
  memset(packet_masks, 0, m * row_size);
  if (important_rows > 0) {
    uint8_t rows[kFecMaxMaskPackets * kFecPacketMaskMaxSize];
    GetFecPacketMasks(mask_type, important, important_rows, rows);
    const size_t important_row_size = PacketMaskSize(important);
    for (size_t r = 0; r < important_rows; ++r)
      memcpy(packet_masks + r * row_size, rows + r * important_row_size,
             std::min(important_row_size, row_size));
  }
  if (m > important_rows)
    GetFecPacketMasks(mask_type, n, m - important_rows, packet_masks + important_rows * row_size);
}

}  // namespace webrtc
