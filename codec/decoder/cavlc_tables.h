#ifndef CODEC_DECODER_CAVLC_TABLES_H_
#define CODEC_DECODER_CAVLC_TABLES_H_

// Lookup tables of the CAVLC codes (coeff_token, total_zeros, run_before),
// each indexed by the next iBits bits of the stream, built once from the
// standard's code lists.

#include <stdint.h>

namespace wels {

struct SVlcEntry {
  uint8_t uiSymbol;
  uint8_t uiLength;  // 0: no code starts with these bits
};

struct SVlcTable {
  const SVlcEntry* pEntries;
  int32_t iBits;
};

struct SCavlcTables {
  // coeff_token by nC class: 0 (nC < 2), 1 (< 4), 2 (< 8), 3 (8 and more,
  // the 6-bit codes), 4 (chroma DC). Symbol: TrailingOnes << 5 | TotalCoeff.
  SVlcTable sCoeffToken[5];
  SVlcTable sTotalZeros4x4[16];      // by TotalCoeff 1..15
  SVlcTable sTotalZerosChromaDc[4];  // by TotalCoeff 1..3
  SVlcTable sRunBefore[8];           // by zerosLeft 1..6, 7 for more
};

// The tables, built on first use.
const SCavlcTables* CavlcTables();

}  // namespace wels

#endif  // CODEC_DECODER_CAVLC_TABLES_H_
