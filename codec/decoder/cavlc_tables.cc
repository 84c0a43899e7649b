/*
 * Turns the lists of CAVLC codes into lookup tables indexed by the next bits of the stream. For
 * each table the store's constructor picks the matching rows of a list, and BuildVlc spreads their
 * codes over a first level and, for codes wider than that, a second. The vectors in the store own
 * the entries and the tables only point at them, so both live together in one static object that
 * CavlcTables hands out.
 */
#include "codec/decoder/cavlc_tables.h"

#include <vector>

#include "codec/common/h264_tables.h"

namespace wels {

namespace {

// Codes of one table: (value, length, symbol).
struct SVlcCode {
  uint32_t uiValue;
  int32_t iLength;
  uint8_t uiSymbol;
};

// Fills the entries a code of `length` bits (its bits `value`) indexes in a
// table of 2^bits entries.
void FillCode(std::vector<SVlcEntry>* table, size_t at, int32_t bits, uint32_t value, int32_t length,
              SVlcEntry entry) {
  // With bits 8, length 3 and value 5, free_bits is 5 and entries 160 to 191 are filled, one for
  // each way the 5 bits after the code can read.
  const int32_t free_bits = bits - length;
  const uint32_t first = value << free_bits;
  for (uint32_t s = 0; s < (1u << free_bits); ++s) (*table)[at + (first | s)] = entry;
}

// The first level is at least min_bits wide.
SVlcTable BuildVlc(const std::vector<SVlcCode>& codes, std::vector<SVlcEntry>* first, std::vector<SVlcEntry>* longer,
                   int32_t min_bits = 1) {
  int32_t bits = min_bits;
  for (const SVlcCode& c : codes) bits = c.iLength > bits ? c.iLength : bits;
  const int32_t first_bits = bits < kVlcFirstBits ? bits : kVlcFirstBits;
  // Set by the longest code, so all second-level tables of one table have the same size and a
  // shift finds each.
  const int32_t longer_bits = bits - first_bits;
  // Length 0 stays wherever no code reaches, which is how a lookup reports bits that start no
  // code.
  first->assign(static_cast<size_t>(1) << first_bits, SVlcEntry{0, 0});
  longer->clear();
  for (const SVlcCode& c : codes) {
    const SVlcEntry entry{c.uiSymbol, static_cast<uint8_t>(c.iLength)};
    if (c.iLength <= first_bits) {
      FillCode(first, 0, first_bits, c.uiValue, c.iLength, entry);
      continue;
    }
    const int32_t rest = c.iLength - first_bits;
    SVlcEntry& head = (*first)[c.uiValue >> rest];
    // The first long code with this prefix appends a second-level table and stores its number;
    // later ones share it. At most 8 prefix bits mean numbers up to 255, which fit uiSymbol.
    if (head.uiLength != kVlcLonger) {
      head = SVlcEntry{static_cast<uint8_t>(longer->size() >> longer_bits), kVlcLonger};
      longer->resize(longer->size() + (static_cast<size_t>(1) << longer_bits), SVlcEntry{0, 0});
    }
    // If the longest code has 16 bits, a 10-bit code has rest 2: its low 2 bits fill 64 of the 256
    // entries.
    FillCode(longer, static_cast<size_t>(head.uiSymbol) << longer_bits, longer_bits, c.uiValue & ((1u << rest) - 1),
             rest, entry);
  }
  // Taken last, since resizing `longer` may move its entries; neither vector may change size
  // afterwards.
  return SVlcTable{first->data(), first_bits, longer->empty() ? nullptr : longer->data(), longer_bits};
}

struct SCavlcStore {
  SCavlcTables sTables;
  // Each table's first and second level.
  std::vector<SVlcEntry> vCoeffToken[5][2];
  std::vector<SVlcEntry> vTotalZeros4x4[16][2];
  std::vector<SVlcEntry> vTotalZerosChromaDc[4][2];
  std::vector<SVlcEntry> vRunBefore[8][2];

  SCavlcStore() {
    for (int32_t cls = 0; cls < 5; ++cls) {
      static const int16_t kLowNc[5] = {0, 2, 4, 8, -1};
      std::vector<SVlcCode> codes;
      for (const auto& row : g_kiCavlcCoeffToken) {
        if (row[2] != kLowNc[cls]) continue;
        // TotalCoeff is at most 16 and so fits the low 5 bits.
        codes.push_back(SVlcCode{static_cast<uint32_t>(row[0]), row[1], static_cast<uint8_t>(row[4] << 5 | row[5])});
      }
      sTables.sCoeffToken[cls] = BuildVlc(codes, &vCoeffToken[cls][0], &vCoeffToken[cls][1], kVlcFirstBits);
    }
    for (int32_t tc = 1; tc < 16; ++tc) {
      std::vector<SVlcCode> codes;
      for (const auto& row : g_kuiCavlcTotalZeros4x4) {
        if (row[2] == tc) codes.push_back(SVlcCode{row[0], row[1], row[3]});
      }
      sTables.sTotalZeros4x4[tc] = BuildVlc(codes, &vTotalZeros4x4[tc][0], &vTotalZeros4x4[tc][1], kVlcFirstBits);
    }
    for (int32_t tc = 1; tc < 4; ++tc) {
      std::vector<SVlcCode> codes;
      for (const auto& row : g_kuiCavlcTotalZerosChromaDc) {
        if (row[2] == 1 && row[3] == tc) codes.push_back(SVlcCode{row[0], row[1], row[4]});
      }
      sTables.sTotalZerosChromaDc[tc] =
          BuildVlc(codes, &vTotalZerosChromaDc[tc][0], &vTotalZerosChromaDc[tc][1], kVlcFirstBits);
    }
    for (int32_t zl = 1; zl < 8; ++zl) {
      std::vector<SVlcCode> codes;
      for (const auto& row : g_kuiCavlcRunBefore) {
        if (row[2] == zl) codes.push_back(SVlcCode{row[0], row[1], static_cast<uint8_t>(row[3])});
      }
      sTables.sRunBefore[zl] = BuildVlc(codes, &vRunBefore[zl][0], &vRunBefore[zl][1], kRunBeforeShortBits);
      if (zl <= 6) {
        for (int32_t bits = 0; bits < (1 << kRunBeforeShortBits); ++bits) {
          sTables.sRunBeforeShort[zl][bits] = vRunBefore[zl][0][bits];
        }
        // This points into the store itself, so a copied store would still refer to the first
        // one's entries.
        sTables.sRunBefore[zl].pEntries = sTables.sRunBeforeShort[zl];
      }
    }
  }
};

}  // namespace

const SCavlcTables* CavlcTables() {
  // Initialised once even when several threads make the first call.
  static const SCavlcStore store;
  return &store.sTables;
}

}  // namespace wels
