#include "codec/decoder/cavlc_tables.h"

#include <stdint.h>

#include <random>
#include <vector>

#include "codec/common/h264_tables.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

struct Code {
  uint32_t value;
  int length;
  int symbol;
};

// Every code found whatever bits follow it, and any 32 bits decoded as the
// one code that starts them, or as no code: the lookup against a search of
// the code list.
void ExpectLookupFindsTheCodes(const SVlcTable& table, const std::vector<Code>& codes, const char* name) {
  std::mt19937 rng(7);
  for (const Code& c : codes) {
    for (int trial = 0; trial < 64; ++trial) {
      const uint32_t after = c.length == 32 ? 0 : static_cast<uint32_t>(rng()) >> c.length;
      const SVlcEntry& e = VlcLookup(table, (c.value << (32 - c.length)) | after);
      ASSERT_EQ(c.length, static_cast<int>(e.uiLength)) << name << " code " << c.value << "/" << c.length;
      ASSERT_EQ(c.symbol, static_cast<int>(e.uiSymbol)) << name << " code " << c.value << "/" << c.length;
    }
  }
  for (int trial = 0; trial < 20000; ++trial) {
    // Mostly leading zeros, where the long codes and the gaps are.
    const uint32_t bits = static_cast<uint32_t>(rng()) >> (rng() % 20);
    int expected_length = 0, expected_symbol = 0;
    for (const Code& c : codes) {
      if ((bits >> (32 - c.length)) == c.value) {
        expected_length = c.length;
        expected_symbol = c.symbol;
      }
    }
    const SVlcEntry& e = VlcLookup(table, bits);
    ASSERT_EQ(expected_length, static_cast<int>(e.uiLength)) << name << " bits " << bits;
    if (expected_length != 0) {
      ASSERT_EQ(expected_symbol, static_cast<int>(e.uiSymbol)) << name << " bits " << bits;
    }
  }
}

TEST(CavlcTables, EveryTableDecodesItsCodesAndNothingElse) {
  const SCavlcTables* tables = CavlcTables();
  static const int kLowNc[5] = {0, 2, 4, 8, -1};
  for (int cls = 0; cls < 5; ++cls) {
    std::vector<Code> codes;
    for (const auto& row : g_kiCavlcCoeffToken) {
      if (row[2] == kLowNc[cls]) codes.push_back({static_cast<uint32_t>(row[0]), row[1], row[4] << 5 | row[5]});
    }
    ExpectLookupFindsTheCodes(tables->sCoeffToken[cls], codes, "coeff_token");
    // The residual reader indexes these by a constant shift.
    EXPECT_EQ(kVlcFirstBits, tables->sCoeffToken[cls].iBits) << cls;
  }
  for (int total = 1; total < 16; ++total) {
    std::vector<Code> codes;
    for (const auto& row : g_kuiCavlcTotalZeros4x4) {
      if (row[2] == total) codes.push_back({row[0], row[1], row[3]});
    }
    ExpectLookupFindsTheCodes(tables->sTotalZeros4x4[total], codes, "total_zeros");
    EXPECT_EQ(kVlcFirstBits, tables->sTotalZeros4x4[total].iBits) << total;
  }
  for (int total = 1; total < 4; ++total) {
    std::vector<Code> codes;
    for (const auto& row : g_kuiCavlcTotalZerosChromaDc) {
      if (row[2] == 1 && row[3] == total) codes.push_back({row[0], row[1], row[4]});
    }
    ExpectLookupFindsTheCodes(tables->sTotalZerosChromaDc[total], codes, "chroma DC total_zeros");
    EXPECT_EQ(kVlcFirstBits, tables->sTotalZerosChromaDc[total].iBits) << total;
  }
  for (int zeros = 1; zeros < 8; ++zeros) {
    std::vector<Code> codes;
    for (const auto& row : g_kuiCavlcRunBefore) {
      if (row[2] == zeros) codes.push_back({row[0], row[1], row[3]});
    }
    ExpectLookupFindsTheCodes(tables->sRunBefore[zeros], codes, "run_before");
    if (zeros <= 6) {
      // The residual reader indexes these by the next 3 bits alone and
      // takes any entry as a code whose run is at most zerosLeft.
      EXPECT_EQ(kRunBeforeShortBits, tables->sRunBefore[zeros].iBits) << zeros;
      EXPECT_EQ(nullptr, tables->sRunBefore[zeros].pLonger) << zeros;
      // The reader's entries are those the lookup above found the codes in.
      EXPECT_EQ(tables->sRunBeforeShort[zeros], tables->sRunBefore[zeros].pEntries) << zeros;
      for (int bits = 0; bits < (1 << kRunBeforeShortBits); ++bits) {
        const SVlcEntry& e = tables->sRunBefore[zeros].pEntries[bits];
        EXPECT_NE(0, e.uiLength) << zeros << " " << bits;
        EXPECT_LE(e.uiSymbol, zeros) << zeros << " " << bits;
      }
    }
  }
}

}  // namespace
}  // namespace wels
