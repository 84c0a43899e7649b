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

SVlcTable BuildVlc(const std::vector<SVlcCode>& codes, std::vector<SVlcEntry>* storage) {
  int32_t bits = 1;
  for (const SVlcCode& c : codes) bits = c.iLength > bits ? c.iLength : bits;
  storage->assign(static_cast<size_t>(1) << bits, SVlcEntry{0, 0});
  for (const SVlcCode& c : codes) {
    const int32_t free_bits = bits - c.iLength;
    const uint32_t first = c.uiValue << free_bits;
    for (uint32_t s = 0; s < (1u << free_bits); ++s) {
      (*storage)[first | s] = SVlcEntry{c.uiSymbol, static_cast<uint8_t>(c.iLength)};
    }
  }
  return SVlcTable{storage->data(), bits};
}

struct SCavlcStore {
  SCavlcTables sTables;
  std::vector<SVlcEntry> vCoeffToken[5];
  std::vector<SVlcEntry> vTotalZeros4x4[16];
  std::vector<SVlcEntry> vTotalZerosChromaDc[4];
  std::vector<SVlcEntry> vRunBefore[8];

  SCavlcStore() {
    for (int32_t cls = 0; cls < 5; ++cls) {
      static const int16_t kLowNc[5] = {0, 2, 4, 8, -1};
      std::vector<SVlcCode> codes;
      for (const auto& row : g_kiCavlcCoeffToken) {
        if (row[2] != kLowNc[cls]) continue;
        codes.push_back(SVlcCode{static_cast<uint32_t>(row[0]), row[1], static_cast<uint8_t>(row[4] << 5 | row[5])});
      }
      sTables.sCoeffToken[cls] = BuildVlc(codes, &vCoeffToken[cls]);
    }
    for (int32_t tc = 1; tc < 16; ++tc) {
      std::vector<SVlcCode> codes;
      for (const auto& row : g_kuiCavlcTotalZeros4x4) {
        if (row[2] == tc) codes.push_back(SVlcCode{row[0], row[1], row[3]});
      }
      sTables.sTotalZeros4x4[tc] = BuildVlc(codes, &vTotalZeros4x4[tc]);
    }
    for (int32_t tc = 1; tc < 4; ++tc) {
      std::vector<SVlcCode> codes;
      for (const auto& row : g_kuiCavlcTotalZerosChromaDc) {
        if (row[2] == 1 && row[3] == tc) codes.push_back(SVlcCode{row[0], row[1], row[4]});
      }
      sTables.sTotalZerosChromaDc[tc] = BuildVlc(codes, &vTotalZerosChromaDc[tc]);
    }
    for (int32_t zl = 1; zl < 8; ++zl) {
      std::vector<SVlcCode> codes;
      for (const auto& row : g_kuiCavlcRunBefore) {
        if (row[2] == zl) codes.push_back(SVlcCode{row[0], row[1], static_cast<uint8_t>(row[3])});
      }
      sTables.sRunBefore[zl] = BuildVlc(codes, &vRunBefore[zl]);
    }
  }
};

}  // namespace

const SCavlcTables* CavlcTables() {
  static const SCavlcStore store;
  return &store.sTables;
}

}  // namespace wels
