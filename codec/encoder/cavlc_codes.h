#ifndef CODEC_ENCODER_CAVLC_CODES_H_
#define CODEC_ENCODER_CAVLC_CODES_H_

// The CAVLC code tables of the writer, indexed the way it looks codes up,
// built once from the standard's tables (h264_tables.h).

#include <stdint.h>

#include "codec/common/h264_tables.h"

namespace wels {
namespace cavlc {

struct Code {
  uint16_t value;
  uint8_t length;
};

// coeff_token classes: nC 0..1, 2..3, 4..7, 8 and above, chroma DC 4:2:0.
constexpr int32_t kChromaDcClass = 4;
constexpr int32_t TokenClass(int32_t nc) { return nc < 0 ? kChromaDcClass : nc < 2 ? 0 : nc < 4 ? 1 : nc < 8 ? 2 : 3; }

struct Tables {
  Code coeff_token[5][4][17];  // [class][TrailingOnes][TotalCoeff]
  Code total_zeros[16][16];    // [TotalCoeff][total_zeros], 4x4 and AC blocks
  Code total_zeros_chroma_dc[4][4];
  Code run_before[8][15];     // [min(zerosLeft, 7)][run_before]
  uint8_t cbp_code_intra[48];  // codeNum of each coded_block_pattern
  uint8_t cbp_code_inter[48];

  Tables() : coeff_token(), total_zeros(), total_zeros_chroma_dc(), run_before(), cbp_code_intra(), cbp_code_inter() {
    for (const auto& row : g_kiCavlcCoeffToken) {
      if (row[2] == -2) continue;  // 4:2:2 chroma DC
      const int32_t cls = row[2] == -1 ? kChromaDcClass : TokenClass(row[2]);
      coeff_token[cls][row[4]][row[5]] = {static_cast<uint16_t>(row[0]), static_cast<uint8_t>(row[1])};
    }
    for (const auto& row : g_kuiCavlcTotalZeros4x4)
      total_zeros[row[2]][row[3]] = {row[0], row[1]};
    for (const auto& row : g_kuiCavlcTotalZerosChromaDc) {
      if (row[2] == 1) total_zeros_chroma_dc[row[3]][row[4]] = {row[0], row[1]};
    }
    for (const auto& row : g_kuiCavlcRunBefore)
      run_before[row[2]][row[3]] = {row[0], static_cast<uint8_t>(row[1])};
    for (int32_t code = 0; code < 48; ++code) {
      cbp_code_intra[g_kiCavlcCodedBlockPattern[code][0]] = static_cast<uint8_t>(code);
      cbp_code_inter[g_kiCavlcCodedBlockPattern[code][1]] = static_cast<uint8_t>(code);
    }
  }
};

// Built at the first call, then only read.
inline const Tables& CodeTables() {
  static const Tables kTables;
  return kTables;
}

}  // namespace cavlc
}  // namespace wels

#endif  // CODEC_ENCODER_CAVLC_CODES_H_
