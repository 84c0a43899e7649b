/*
 * Codes one block of quantised levels as CAVLC bits: the run extractor reduces the scan to its
 * non-zero levels and the zero run of each, and these drive every later syntax element. Bits go
 * straight to the bit writer, so the order of the steps is the order of the bitstream. The tables
 * come from CodeTables, with the coeff_token class picked by nc.
 */
#include "codec/encoder/cavlc_residual.h"

#include "codec/encoder/cavlc_codes.h"
#include "codec/encoder/encoder_results.h"

namespace wels {
namespace {

void WriteCode(SBsWriter* bs, cavlc::Code code) { BsWriteBits(bs, code.length, code.value); }

// level_prefix: that many zeros, then a one.
void WritePrefix(SBsWriter* bs, int32_t prefix) { BsWriteBits(bs, prefix + 1, 1); }

}  // namespace

int32_t WelsWriteBlockResidualCavlc(PCavlcParamCalFunc run_extractor, const int16_t* levels, int32_t max_coeffs,
                                    int32_t nc, SBsWriter* bs) {
  const cavlc::Tables& t = cavlc::CodeTables();
  const int32_t token_class = cavlc::TokenClass(nc);
  // Room for the SIMD extractor, which stores past the count.
  int16_t level[19];
  uint8_t run[16];
  int32_t total_coeff = 0;
  const int32_t total_zeros = run_extractor(levels, run, level, &total_coeff, max_coeffs == 16 ? 15 : max_coeffs - 1);
  if (total_coeff == 0) {
    WriteCode(bs, t.coeff_token[token_class][0][0]);
    return ENC_RETURN_SUCCESS;
  }

  // Stops at three: a fourth level of 1 or -1 is coded as an ordinary level below.
  int32_t trailing_ones = 0;
  while (trailing_ones < total_coeff && trailing_ones < 3 && (level[trailing_ones] == 1 || level[trailing_ones] == -1))
    ++trailing_ones;
  WriteCode(bs, t.coeff_token[token_class][trailing_ones][total_coeff]);
  for (int32_t i = 0; i < trailing_ones; ++i) BsWriteOneBit(bs, level[i] < 0);

  int32_t suffix_length = total_coeff > 10 && trailing_ones < 3 ? 1 : 0;
  for (int32_t i = trailing_ones; i < total_coeff; ++i) {
    const int32_t value = level[i];
    // Folds the sign into the low bit: 1, -1, 2, -2 become 0, 1, 2, 3.
    int32_t level_code = value > 0 ? 2 * value - 2 : -2 * value - 1;
    // With fewer than three trailing ones this level cannot be 1 or -1, so the codes start at 2:
    // level 2 gets code 0.
    if (i == trailing_ones && trailing_ones < 3) level_code -= 2;
    if (suffix_length == 0 && level_code >= 14 && level_code < 30) {
      WritePrefix(bs, 14);
      BsWriteBits(bs, 4, static_cast<uint32_t>(level_code - 14));
    } else if ((level_code >> suffix_length) >= 15) {
      const int32_t escape = level_code - (15 << suffix_length);
      if (escape >= 2048) return ENC_RETURN_VLCOVERFLOWFOUND;
      WritePrefix(bs, 15);
      // Without a suffix, codes 15 to 29 already went to prefix 14, so the escape counts from 30.
      BsWriteBits(bs, 12, static_cast<uint32_t>(suffix_length == 0 ? escape - 15 : escape));
    } else {
      WritePrefix(bs, level_code >> suffix_length);
      if (suffix_length > 0)
        BsWriteBits(bs, suffix_length, static_cast<uint32_t>(level_code) & ((1u << suffix_length) - 1));
    }
    if (suffix_length == 0) suffix_length = 1;
    const int32_t magnitude = value < 0 ? -value : value;
    // The threshold doubles with the length: 3, 6, 12, 24, 48. A first level of 4 moves the length
    // from 0 through 1 to 2.
    if (magnitude > (3 << (suffix_length - 1)) && suffix_length < 6) ++suffix_length;
  }

  // A full block has no zeros, so the count is implied.
  if (total_coeff < max_coeffs) {
    WriteCode(bs, max_coeffs == 4 ? t.total_zeros_chroma_dc[total_coeff][total_zeros]
                                  : t.total_zeros[total_coeff][total_zeros]);
  }
  int32_t zeros_left = total_zeros;
  // The last level's run is not written: it is whatever remains in zeros_left.
  for (int32_t i = 0; i + 1 < total_coeff && zeros_left > 0; ++i) {
    WriteCode(bs, t.run_before[zeros_left < 7 ? zeros_left : 7][run[i]]);
    zeros_left -= run[i];
  }
  return ENC_RETURN_SUCCESS;
}

}  // namespace wels
