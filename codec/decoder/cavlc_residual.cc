#include "codec/decoder/cavlc_residual.h"

#include <stdint.h>
#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/dequant.h"
#include "codec/decoder/mb_layer_common.h"
#include "codec/decoder/mb_neighbours.h"

namespace wels {

namespace {

// Bits the block may read past the slice data before it fails.
constexpr int32_t kResidualOverrun = 16;

// The 64 bits from the byte holding the reader's position, kept while the
// position stays within their first 32: a block's codes are read from one
// or two loads instead of one per code. Bytes past the data read as zeros.
// The position is the window's own until it ends (the level stores could
// alias a position behind the pointer, which would be reloaded every code).
class BitWindow {
 public:
  explicit BitWindow(SCavlcBits* b) : b_(b), pos_(b->iPos) { Reload(); }
  ~BitWindow() { b_->iPos = pos_; }
  BitWindow(const BitWindow&) = delete;
  BitWindow& operator=(const BitWindow&) = delete;

  const SCavlcBits* bits() const { return b_; }
  int32_t position() const { return pos_; }
  void Skip(int32_t n) { pos_ += n; }
  // The 32 bits from the position on.
  uint32_t Peek32() {
    if (static_cast<uint32_t>(pos_ - base_) > 32) Reload();
    return static_cast<uint32_t>((window_ << (pos_ - base_)) >> 32);
  }
  uint32_t Read(int32_t n) {
    const uint32_t v = Peek32() >> (32 - n);
    pos_ += n;
    return v;
  }
  // A coeff_token or total_zeros code.
  const SVlcEntry& Lookup(const SVlcTable& table) { return VlcLookup<kVlcFirstBits>(table, Peek32()); }

 private:
  void Reload() {
    const int32_t byte = pos_ >> 3;
    uint64_t v = 0;
    if (byte + 8 <= b_->iBytes) {
      memcpy(&v, b_->pStart + byte, 8);
      v = __builtin_bswap64(v);
    } else {
      for (int32_t k = 0; k < 8; ++k) v = (v << 8) | (byte + k < b_->iBytes ? b_->pStart[byte + k] : 0u);
    }
    window_ = v;
    base_ = 8 * byte;
  }

  SCavlcBits* const b_;
  int32_t pos_;
  uint64_t window_ = 0;
  int32_t base_ = 0;
};

// suffixLength after a level: 1 at least (0 becomes 1), and one more where
// the level's magnitude is above kSuffixLengthRaise of suffixLength before
// it; none raises it past 6.
constexpr int32_t kSuffixLengthRaise[7] = {3, 3, 6, 12, 24, 48, INT32_MAX};

// One level read at suffix_length (0 only for the first level, kFirst, whose
// code alone is raised by first_offset). The sign is arithmetic, not a
// branch: it follows the data. False for a prefix past max_prefix.
template <bool kFirst>
__attribute__((always_inline)) inline bool CavlcReadLevel(BitWindow& w, int32_t suffix_length, int32_t first_offset,
                                                          int32_t max_prefix, int32_t* level, int32_t* magnitude) {
  const uint32_t ahead = w.Peek32();
  // All zeros count as a prefix of 31, which is refused as 32 would be.
  const int32_t prefix = __builtin_clz(ahead | 1);
  int32_t code = 0;
  if (__builtin_expect(prefix < 14, 1)) {
    // The suffix of suffix_length bits lies within the same 32 bits: the
    // prefix's 1 and the suffix read as one number are 2^suffix_length
    // above the suffix, and (prefix - 1) << suffix_length makes up for it.
    const int32_t length = prefix + 1 + suffix_length;
    const uint32_t one_and_suffix = ahead >> (32 - length);
    code = static_cast<int32_t>((static_cast<uint32_t>(prefix - 1) << suffix_length) + one_and_suffix);
    w.Skip(length);
  } else {
    if (prefix > max_prefix) return false;
    w.Skip(prefix + 1);
    code = (prefix < 15 ? prefix : 15) << suffix_length;
    int32_t suffix_size = suffix_length;
    if (kFirst && prefix == 14 && suffix_length == 0) suffix_size = 4;
    if (prefix >= 15) suffix_size = prefix - 3;
    if (suffix_size > 0) code += static_cast<int32_t>(w.Read(suffix_size));
    if (kFirst && prefix >= 15 && suffix_length == 0) code += 15;
    if (prefix >= 16) code += (1 << (prefix - 3)) - 4096;
  }
  if (kFirst) code += first_offset;
  // Even codes are positive levels, odd ones negative, both of magnitude
  // (code + 2) / 2.
  *magnitude = (code + 2) >> 1;
  const int32_t negative = -(code & 1);
  *level = (*magnitude ^ negative) - negative;
  return true;
}

// The levels of clause 9.2.2.1, highest frequency first. The first level
// after the trailing ones is read apart: it alone may have a suffixLength of
// 0 or an offset, and after it suffixLength is 1 at least.
__attribute__((always_inline)) inline int32_t CavlcReadLevels(int32_t* levels, BitWindow& w, int32_t total,
                                                              int32_t trailing_ones) {
  const int32_t max_prefix = w.bits()->iMaxLevelPrefix;
  if (trailing_ones > 0) {
    const uint32_t signs = w.Read(trailing_ones);
    for (int32_t i = 0; i < trailing_ones; ++i) {
      levels[i] = 1 - 2 * static_cast<int32_t>((signs >> (trailing_ones - 1 - i)) & 1);
    }
  }
  if (trailing_ones == total) return 0;
  int32_t magnitude = 0;
  // The first level after fewer than three trailing ones is at least 2.
  if (!CavlcReadLevel<true>(w, total > 10 && trailing_ones < 3 ? 1 : 0, trailing_ones < 3 ? 2 : 0, max_prefix,
                            &levels[trailing_ones], &magnitude)) {
    return ERR_CAVLC_LEVEL_PREFIX;
  }
  int32_t suffix_length = 1 + (magnitude > kSuffixLengthRaise[0]);
  for (int32_t i = trailing_ones + 1; i < total; ++i) {
    if (!CavlcReadLevel<false>(w, suffix_length, 0, max_prefix, &levels[i], &magnitude)) return ERR_CAVLC_LEVEL_PREFIX;
    suffix_length += magnitude > kSuffixLengthRaise[suffix_length];
  }
  return 0;
}

// The scan positions of the coefficients, highest first, from their runs
// (clause 9.2.3): the first lies past all the zeros, each next one past its
// run below it, the last one at the zeros left. Each level goes to
// place(position, level) as its position is known.
template <typename Place>
__attribute__((always_inline)) inline int32_t CavlcPlaceLevels(const int32_t* levels, BitWindow& w, int32_t total,
                                                               const SCavlcTables* tables, int32_t zeros,
                                                               Place place) {
  int32_t position = total + zeros - 1;
  for (int32_t i = 0; i < total - 1; ++i) {
    place(position, levels[i]);
    if (zeros == 0) {
      --position;
      continue;
    }
    const uint32_t ahead = w.Peek32();
    // Every 3 bits start a code of the tables of zerosLeft 1..6, whose runs
    // are at most zerosLeft; the table of more may find no code or too long
    // a run.
    const SVlcEntry& e = zeros <= 6 ? tables->sRunBeforeShort[zeros][ahead >> (32 - kRunBeforeShortBits)]
                                    : VlcLookup(tables->sRunBefore[7], ahead);
    if (zeros > 6 && (e.uiLength == 0 || e.uiSymbol > zeros)) return ERR_CAVLC_RUN_BEFORE;
    w.Skip(e.uiLength);
    position -= e.uiSymbol + 1;
    zeros -= e.uiSymbol;
  }
  place(position, levels[total - 1]);
  return 0;
}

// Levels and runs of one block from the window, each level handed to
// place(scan position relative to the block's first index, level). Inline
// in its callers, as are its readers: the window then stays in registers,
// the levels in the caller's frame.
template <typename Place>
__attribute__((always_inline)) inline int32_t CavlcReadBlock(const SCavlcTables* tables, BitWindow& w, int32_t nc,
                                                             int32_t max_coeff, Place place, int32_t* count) {
  // The coeff_token table of nC -1 (chroma DC) to 7; 8 and more take 3.
  static constexpr int8_t kTokenClass[9] = {4, 0, 0, 1, 1, 2, 2, 2, 2};
  const int32_t cls = nc >= 8 ? 3 : kTokenClass[nc + 1];
  const SVlcEntry& token = w.Lookup(tables->sCoeffToken[cls]);
  if (token.uiLength == 0) return ERR_CAVLC_COEFF_TOKEN;
  w.Skip(token.uiLength);
  const int32_t total = token.uiSymbol & 31;
  const int32_t trailing_ones = token.uiSymbol >> 5;
  *count = total;
  if (total == 0) return 0;
  if (trailing_ones > 3 || total > 16 || total > max_coeff) return ERR_CAVLC_COEFF_TOKEN;
  int32_t levels[16];
  int32_t ret = CavlcReadLevels(levels, w, total, trailing_ones);
  if (ret != 0) return ret;
  int32_t zeros = 0;
  if (total < max_coeff) {
    const SVlcEntry& tz = w.Lookup(nc < 0 ? tables->sTotalZerosChromaDc[total] : tables->sTotalZeros4x4[total]);
    if (tz.uiLength == 0) return ERR_CAVLC_TOTAL_ZEROS;
    w.Skip(tz.uiLength);
    zeros = tz.uiSymbol;
    if (total + zeros > max_coeff) return ERR_CAVLC_TOTAL_ZEROS;
  }
  ret = CavlcPlaceLevels(levels, w, total, tables, zeros, place);
  if (ret != 0) return ret;
  return w.position() > w.bits()->iLimit + kResidualOverrun ? ERR_INFO_READ_OVERFLOW : 0;
}

int32_t ListOfKind(int32_t kind) {
  switch (kind) {
    case kBlockCbDcIntra:
    case kBlockCbAcIntra:
      return kListIntraCb;
    case kBlockCrDcIntra:
    case kBlockCrAcIntra:
      return kListIntraCr;
    case kBlockLumaInter:
      return kListInterY;
    case kBlockCbDcInter:
    case kBlockCbAcInter:
      return kListInterCb;
    case kBlockCrDcInter:
    case kBlockCrAcInter:
      return kListInterCr;
    default:
      return kListIntraY;
  }
}

}  // namespace

void BsSaveBitPosition(const SBitStringAux* bs, SCavlcBits* bits) {
  bits->pStart = bs->pStartBuf;
  bits->iBytes = static_cast<int32_t>(bs->pEndBuf - bs->pStartBuf);
  bits->iPos = BsGetConsumedBits(bs);
  bits->iLimit = bs->iBits;
  bits->iMaxLevelPrefix = 15;
}

int32_t BsLoadBitPosition(PBitStringAux bs, const SCavlcBits* bits) {
  if (bits->iPos > bits->iLimit + kResidualOverrun) return ERR_INFO_READ_OVERFLOW;
  const uint8_t* p = bs->pStartBuf + (bits->iPos >> 3);
  uint32_t cache = 0;
  if (bs->pEndBuf - p >= 4) {
    memcpy(&cache, p, 4);
    cache = __builtin_bswap32(cache);
  } else {
    for (int32_t k = 0; k < 4; ++k) cache = (cache << 8) | (p + k < bs->pEndBuf ? p[k] : 0u);
  }
  bs->uiCurBits = cache << (bits->iPos & 7);
  bs->pCurBuf = p + 4;
  bs->iLeftBits = (bits->iPos & 7) - 16;
  return 0;
}

namespace {

// A DC block from the window: scan position i to coef[scan[i]], then
// through the kind's transform and scaling at `qp`.
__attribute__((always_inline)) inline int32_t ReadDcBlock(const SCavlcTables* tables, BitWindow& w, int32_t nc,
                                                          int32_t max_coeff, const uint8_t* scan, int32_t kind,
                                                          int16_t* coef, int32_t qp, SDecoderContext* ctx) {
  const auto place = [coef, scan](int32_t position, int32_t level) {
    coef[scan[position]] = static_cast<int16_t>(level);
  };
  int32_t count = 0;
  const int32_t ret = CavlcReadBlock(tables, w, nc, max_coeff, place, &count);
  if (ret != 0 || count == 0) return ret;
  if (kind == kBlockI16Dc) {
    WelsLumaDcDequantHadamard(coef, qp, ctx);
    return 0;
  }
  WelsChromaDcDequantHadamard(coef, qp, ListOfKind(kind), ctx);
  return 0;
}

}  // namespace

int32_t CavlcResidualLumaDcBlock(const SCavlcTables* tables, SCavlcBits* bits, int32_t nc, int16_t* coef, int32_t qp,
                                 SDecoderContext* ctx) {
  BitWindow w(bits);
  return ReadDcBlock(tables, w, nc, 16, kScans.uiLumaDc, kBlockI16Dc, coef, qp, ctx);
}

int32_t CavlcResidualChromaDcBlocks(const SCavlcTables* tables, SCavlcBits* bits, bool intra, int16_t* coef,
                                    const int8_t* qps, SDecoderContext* ctx) {
  BitWindow w(bits);
  for (int32_t c = 0; c < 2; ++c) {
    const int32_t kind = c == 0 ? (intra ? kBlockCbDcIntra : kBlockCbDcInter) : (intra ? kBlockCrDcIntra : kBlockCrDcInter);
    const int32_t ret = ReadDcBlock(tables, w, -1, 4, kChromaDcScan, kind, coef + 64 * c, qps[c], ctx);
    if (ret != 0) return ret;
  }
  return 0;
}

int32_t CavlcResidualBlocks(const SCavlcTables* tables, int8_t* nzc_cache, SCavlcBits* bits, int32_t first,
                            int32_t count, uint32_t coded, int32_t max_coeff, int32_t first_index,
                            const uint8_t* scan, int32_t kind, int16_t* coef, int32_t qp, SDecoderContext* ctx) {
  const uint8_t* const block_scan = scan + first_index;
  const bool scaled = ctx->bScalingMatrixInUse;
  const uint32_t* const scaled_multipliers = ctx->sScaledDequant4x4[ListOfKind(kind)][qp];
  const uint16_t* const flat_multipliers = g_kuiDequantCoeff[qp];
  // One window for all the blocks.
  BitWindow w(bits);
  // Every count 0 first, then the coded blocks alone, in decoding order. No
  // block's nC reads a later block's count.
  ClearBlockCounts(nzc_cache, first, count);
  for (uint32_t left = coded & ((1u << count) - 1); left != 0; left &= left - 1) {
    const int32_t i = __builtin_ctz(left);
    int8_t* const entry = nzc_cache + g_kuiCache48CountScan4Idx[first + i];
    const int32_t nc = CavlcPredictedCount(nzc_cache, g_kuiCache48CountScan4Idx[first + i]);
    int16_t* const block_coef = coef + 16 * i;
    int32_t levels = 0;
    int32_t ret = 0;
    if (scaled) {
      const auto place = [block_coef, block_scan, scaled_multipliers](int32_t position, int32_t level) {
        const int32_t r = block_scan[position];
        const int64_t v = static_cast<int64_t>(level) * scaled_multipliers[r] + 8;
        block_coef[r] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(v >> 4)));
      };
      ret = CavlcReadBlock(tables, w, nc, max_coeff, place, &levels);
    } else {
      const auto place = [block_coef, block_scan, flat_multipliers](int32_t position, int32_t level) {
        const int32_t r = block_scan[position];
        block_coef[r] = ScaleLevel(level, flat_multipliers[r & 7]);
      };
      ret = CavlcReadBlock(tables, w, nc, max_coeff, place, &levels);
    }
    if (ret != 0) return ret;
    *entry = static_cast<int8_t>(levels);
  }
  return 0;
}

int32_t CavlcResidualBlock8x8(const SCavlcTables* tables, int8_t* nzc_cache, SCavlcBits* bits, int32_t quadrant,
                              int32_t k, int32_t kind, int16_t* coef, int32_t qp, SDecoderContext* ctx) {
  const int32_t pos = g_kuiCache48CountScan4Idx[4 * quadrant + k];
  const int32_t shift = qp / 6;
  const int32_t list = kind == kBlock8x8Inter ? 1 : 0;
  const bool scaled = ctx->bScalingMatrixInUse;
  const uint16_t* multipliers = scaled ? ctx->sScaledDequant8x8[list][qp] : g_kuiDequantCoeff8x8[qp % 6];
  const auto place = [coef, k, multipliers, shift](int32_t position, int32_t level) {
    const int32_t r = g_kuiZigzagScan8x8[4 * position + k][0];
    const int64_t v = level * static_cast<int64_t>(multipliers[r]);
    const int64_t d = shift >= 6 ? v * (int64_t{1} << (shift - 6)) : (v + (int64_t{1} << (5 - shift))) >> (6 - shift);
    coef[r] = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(d)));
  };
  int32_t count = 0;
  BitWindow w(bits);
  const int32_t ret = CavlcReadBlock(tables, w, CavlcPredictedCount(nzc_cache, pos), 16, place, &count);
  if (ret != 0) return ret;
  nzc_cache[pos] = static_cast<int8_t>(count);
  return 0;
}

}  // namespace wels
