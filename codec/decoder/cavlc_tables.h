#ifndef CODEC_DECODER_CAVLC_TABLES_H_
#define CODEC_DECODER_CAVLC_TABLES_H_

// Lookup tables of the CAVLC codes (coeff_token, total_zeros, run_before),
// built once from the standard's code lists. A table is indexed by the next
// iBits bits of the stream; codes longer than that go on in a second level
// indexed by the bits after them. One table of 2^16 entries (the longest
// coeff_token) would spread its lookups over 128 KB, since the bits after a
// short code are part of the index: a cache miss each.

#include <stdint.h>

namespace wels {

// uiLength of a first-level entry whose codes go on in the second level.
constexpr uint8_t kVlcLonger = 0xFF;

struct SVlcEntry {
  uint8_t uiSymbol;  // with kVlcLonger: the second-level table
  uint8_t uiLength;  // 0: no code starts with these bits
};

struct SVlcTable {
  const SVlcEntry* pEntries;
  int32_t iBits;
  const SVlcEntry* pLonger;  // tables of 2^iLongerBits entries, none when no code is longer than iBits
  int32_t iLongerBits;
};

// The run_before tables of zerosLeft 1..6 are this wide, whatever their
// longest code, and have no second level: their lookup is by the next 3
// bits alone.
constexpr int32_t kRunBeforeShortBits = 3;

struct SCavlcTables {
  // coeff_token by nC class: 0 (nC < 2), 1 (< 4), 2 (< 8), 3 (8 and more,
  // the 6-bit codes), 4 (chroma DC). Symbol: TrailingOnes << 5 | TotalCoeff.
  SVlcTable sCoeffToken[5];
  SVlcTable sTotalZeros4x4[16];      // by TotalCoeff 1..15
  SVlcTable sTotalZerosChromaDc[4];  // by TotalCoeff 1..3
  SVlcTable sRunBefore[8];           // by zerosLeft 1..6, 7 for more
  // The entries of sRunBefore[1..6] (their one level) held in place, where
  // those tables point: the residual reader finds them without a pointer.
  SVlcEntry sRunBeforeShort[7][1 << kRunBeforeShortBits];
};

// The tables, built on first use.
const SCavlcTables* CavlcTables();

// The first level's width at most, and that of every coeff_token and
// total_zeros table whatever its longest code (a short code fills more
// entries): the residual reader indexes them by a constant shift.
constexpr int32_t kVlcFirstBits = 8;

// The entry of the code that starts `bits`, the next 32 bits of the stream;
// kFirstBits, when not 0, the table's iBits as the caller knows it.
template <int32_t kFirstBits = 0>
inline const SVlcEntry& VlcLookup(const SVlcTable& table, uint32_t bits) {
  const int32_t first_bits = kFirstBits != 0 ? kFirstBits : table.iBits;
  const SVlcEntry& entry = table.pEntries[bits >> (32 - first_bits)];
  if (entry.uiLength != kVlcLonger) return entry;
  const uint32_t after = (bits << first_bits) >> (32 - table.iLongerBits);
  return table.pLonger[(static_cast<uint32_t>(entry.uiSymbol) << table.iLongerBits) | after];
}

}  // namespace wels

#endif  // CODEC_DECODER_CAVLC_TABLES_H_
