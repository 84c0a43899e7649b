/*
 * Pins down the mask generator with exact rows for small blocks, with properties checked over
 * every block size each mask type accepts, and with the row order under unequal protection. The
 * first two tests call GetFecPacketMasks directly. The last one builds its expected bytes from two
 * such calls and compares them with what GeneratePacketMasks writes.
 */
#include "webrtc/modules/rtp_rtcp/source/fec_packet_mask.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Steps through the masks two bytes at a time, so n must not exceed 16; larger blocks have 6-byte
// rows. The bytes 0xc0 and 0x00 join to 0xc000, which puts packet 0 in the top bit.
std::vector<uint16_t> ShortRows(FecMaskType type, size_t n, size_t m) {
  uint8_t masks[kFecMaxMaskPackets * kFecPacketMaskMaxSize];
  GetFecPacketMasks(type, n, m, masks);
  std::vector<uint16_t> rows;
  for (size_t r = 0; r < m; ++r) rows.push_back(static_cast<uint16_t>(masks[2 * r] << 8 | masks[2 * r + 1]));
  return rows;
}

TEST(FecPacketMaskTest, SmallEntriesAreTheSystemsRows) {
  struct Case {
    size_t n;
    size_t m;
    std::vector<uint16_t> random;
    std::vector<uint16_t> bursty;
  };
  // Bursty (2,2) has no fixed entry and comes from the rule for m == n: row 0 holds packet 0
  // (0x8000) and row 1 packets 0 and 1 (0xc000).
  const Case cases[] = {
      {1, 1, {0x8000}, {0x8000}},
      {2, 1, {0xc000}, {0xc000}},
      {2, 2, {0xc000, 0x8000}, {0x8000, 0xc000}},
      {3, 2, {0xc000, 0xa000}, {0xc000, 0xa000}},
      {3, 3, {0xc000, 0xa000, 0x6000}, {0x8000, 0xc000, 0x6000}},
      {4, 3, {0xc000, 0xb000, 0x6000}, {0xc000, 0x6000, 0x9000}},
      {4, 4, {0xc000, 0xa000, 0x3000, 0x5000}, {0x8000, 0xc000, 0x6000, 0x3000}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.random, ShortRows(kFecMaskRandom, c.n, c.m)) << c.n << "," << c.m;
    EXPECT_EQ(c.bursty, ShortRows(kFecMaskBursty, c.n, c.m)) << c.n << "," << c.m;
  }
}

// The shape every entry keeps: the row size of its block, one FEC packet
// with all packets, every packet in some row, no empty row, no bit past
// the block.
TEST(FecPacketMaskTest, EveryEntryCoversItsWholeBlock) {
  for (FecMaskType type : {kFecMaskRandom, kFecMaskBursty}) {
    // GetFecPacketMasks check-fails on a bursty block of more than 12 packets, so the loop has to
    // stop there.
    const size_t max_n = type == kFecMaskRandom ? kFecMaxMaskPackets : kFecBurstyMaxMediaPackets;
    for (size_t n = 1; n <= max_n; ++n) {
      const size_t size = PacketMaskSize(n);
      EXPECT_EQ(n <= 16 ? 2u : 6u, size);
      for (size_t m = 1; m <= n; ++m) {
        uint8_t masks[kFecMaxMaskPackets * kFecPacketMaskMaxSize];
        GetFecPacketMasks(type, n, m, masks);
        std::vector<bool> covered(n, false);
        for (size_t r = 0; r < m; ++r) {
          size_t bits = 0;
          // Runs over the padding bits too, so that a bit set past packet n - 1 is caught. The
          // ASSERT comes before covered[i], which has only n elements.
          for (size_t i = 0; i < size * 8; ++i) {
            const bool set = (masks[r * size + i / 8] & (0x80 >> (i % 8))) != 0;
            if (!set) continue;
            ASSERT_LT(i, n) << type << " " << n << "," << m;
            covered[i] = true;
            ++bits;
          }
          EXPECT_GT(bits, 0u) << type << " " << n << "," << m << " row " << r;
          if (m == 1) {
            EXPECT_EQ(n, bits) << "k leading ones";
          }
        }
        for (size_t i = 0; i < n; ++i) EXPECT_TRUE(covered[i]) << type << " " << n << "," << m << " packet " << i;
      }
    }
  }
}

TEST(FecPacketMaskTest, UnequalProtectionPutsTheImportantRowsFirst) {
  uint8_t masks[kFecMaxMaskPackets * kFecPacketMaskMaxSize];
  // 10 packets, 4 FEC packets, 3 important: min(3, 2) rows from entry
  // (3, 2), then entry (10, 2).
  GeneratePacketMasks(10, 4, 3, true, kFecMaskRandom, masks);
  uint8_t expected[kFecMaxMaskPackets * kFecPacketMaskMaxSize];
  GetFecPacketMasks(kFecMaskRandom, 3, 2, expected);
  // Blocks of 3 and of 10 packets both use 2-byte rows, so the two important rows fill bytes 0-3
  // and the rest start at byte 4.
  GetFecPacketMasks(kFecMaskRandom, 10, 2, expected + 4);
  EXPECT_EQ(std::vector<uint8_t>(expected, expected + 8), std::vector<uint8_t>(masks, masks + 8));
  // One FEC packet and few important ones: the whole block.
  GeneratePacketMasks(10, 1, 2, true, kFecMaskRandom, masks);
  // 10 > 2 * 2 leaves no important rows; the single row has ten leading ones, 0xff 0xc0.
  EXPECT_EQ(0xff, masks[0]);
  EXPECT_EQ(0xc0, masks[1]);
}

}  // namespace
}  // namespace webrtc
