/*
 * Predicts intra blocks in place: pred points into the picture, the row above is at pred - stride
 * and the left column at pred - 1. The NxN functions first copy the neighbours into an SEdge, 8x8
 * blocks with smoothing, then compute a DC or run PredictNxN; the 16x16 and chroma functions read
 * the picture directly. InitPredTables fills the context's tables, where the position of a
 * function is the mode index. The functions do not test whether most neighbours exist, so the
 * index must already suit the block's position.
 */
#include "codec/decoder/intra_pred.h"

#include <string.h>

#include "codec/common/cpu_features.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/dequant.h"

namespace wels {

namespace {

// Needed by the plane mode, which extrapolates; the other modes average samples and stay in range.
uint8_t ClipPixel(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The reference samples of an N x N block: top[-1..2N-1] (top[-1] is the
// top-left sample), left[-1..N-1] (left[-1] the same).
template <int N>
struct SEdge {
  // Stored one place further on, so that index -1 is valid. The top-left sample has a place in
  // both arrays, and both must be set for the modes that cross the corner.
  int32_t top_[2 * N + 1];
  int32_t left_[N + 1];
  int32_t& Top(int32_t x) { return top_[x + 1]; }
  int32_t& Left(int32_t y) { return left_[y + 1]; }
};

// The order is the table index: 0 to 8 are the coded modes, 9 to 11 the DC variants for a missing
// side.
enum { kV, kH, kDc, kDdl, kDdr, kVr, kHd, kVl, kHu, kDcLeft, kDcTop, kDc128 };

// One of the standard's N x N modes from the edge.
template <int N>
void PredictNxN(uint8_t* pred, int32_t stride, int32_t mode, SEdge<N>& e) {
  auto top = [&](int32_t x) { return e.Top(x); };
  auto left = [&](int32_t y) { return e.Left(y); };
  for (int32_t y = 0; y < N; ++y) {
    for (int32_t x = 0; x < N; ++x) {
      int32_t v = 0;
      switch (mode) {
        case kV:
          v = top(x);
          break;
        case kH:
          v = left(y);
          break;
        case kDdl:
          // The last sample would need top(2N), one past the edge, so the final sample takes its
          // weight as well: for N = 4, top(6) + 3 * top(7).
          v = x == N - 1 && y == N - 1 ? (top(2 * N - 2) + 3 * top(2 * N - 1) + 2) >> 2
                                       : (top(x + y) + 2 * top(x + y + 1) + top(x + y + 2) + 2) >> 2;
          break;
        case kDdr:
          // Samples with equal x - y share a value. Above the diagonal it comes from the top row,
          // below it from the left column, and on it from around the corner.
          if (x > y) {
            v = (top(x - y - 2) + 2 * top(x - y - 1) + top(x - y) + 2) >> 2;
          } else if (x < y) {
            v = (left(y - x - 2) + 2 * left(y - x - 1) + left(y - x) + 2) >> 2;
          } else {
            v = (top(0) + 2 * top(-1) + left(0) + 2) >> 2;
          }
          break;
        case kVr: {
          // Even z averages two samples and odd z filters three; -1 straddles the corner, and
          // lower values run down the left column. For x = 0, y = 2, z is -2 and the samples are
          // left(1), left(0) and left(-1).
          const int32_t z = 2 * x - y;
          if (z >= 0 && (z & 1) == 0) {
            v = (top(x - (y >> 1) - 1) + top(x - (y >> 1)) + 1) >> 1;
          } else if (z >= 0) {
            v = (top(x - (y >> 1) - 2) + 2 * top(x - (y >> 1) - 1) + top(x - (y >> 1)) + 2) >> 2;
          } else if (z == -1) {
            v = (left(0) + 2 * left(-1) + top(0) + 2) >> 2;
          } else {
            v = (left(y - 2 * x - 1) + 2 * left(y - 2 * x - 2) + left(y - 2 * x - 3) + 2) >> 2;
          }
          break;
        }
        case kHd: {
          // The vertical-right case with rows and columns, top and left, exchanged.
          const int32_t z = 2 * y - x;
          if (z >= 0 && (z & 1) == 0) {
            v = (left(y - (x >> 1) - 1) + left(y - (x >> 1)) + 1) >> 1;
          } else if (z >= 0) {
            v = (left(y - (x >> 1) - 2) + 2 * left(y - (x >> 1) - 1) + left(y - (x >> 1)) + 2) >> 2;
          } else if (z == -1) {
            v = (left(0) + 2 * left(-1) + top(0) + 2) >> 2;
          } else {
            v = (top(x - 2 * y - 1) + 2 * top(x - 2 * y - 2) + top(x - 2 * y - 3) + 2) >> 2;
          }
          break;
        }
        case kVl:
          // Every second row moves one sample further right; even rows average two samples and odd
          // rows filter three.
          v = (y & 1) == 0 ? (top(x + (y >> 1)) + top(x + (y >> 1) + 1) + 1) >> 1
                           : (top(x + (y >> 1)) + 2 * top(x + (y >> 1) + 1) + top(x + (y >> 1) + 2) + 2) >> 2;
          break;
        case kHu: {
          const int32_t z = x + 2 * y;
          // The left column ends at N - 1, so positions beyond it repeat its last sample. For N =
          // 4 the blend falls on z = 5, such as x = 1, y = 2, and z of 6 or more is left(3).
          if (z > 2 * N - 3) {
            v = left(N - 1);
          } else if (z == 2 * N - 3) {
            v = (left(N - 2) + 3 * left(N - 1) + 2) >> 2;
          } else if ((z & 1) == 0) {
            v = (left(y + (x >> 1)) + left(y + (x >> 1) + 1) + 1) >> 1;
          } else {
            v = (left(y + (x >> 1)) + 2 * left(y + (x >> 1) + 1) + left(y + (x >> 1) + 2) + 2) >> 2;
          }
          break;
        }
        default:
          break;
      }
      pred[y * stride + x] = static_cast<uint8_t>(v);
    }
  }
}

template <int N>
void FillDc(uint8_t* pred, int32_t stride, int32_t value) {
  for (int32_t y = 0; y < N; ++y) memset(pred + y * stride, value, N);
}

template <int N>
int32_t DcOf(SEdge<N>& e, int32_t mode) {
  int32_t top = 0, left = 0;
  for (int32_t i = 0; i < N; ++i) {
    if (mode == kDc || mode == kDcTop) top += e.Top(i);
    if (mode == kDc || mode == kDcLeft) left += e.Left(i);
  }
  const int32_t log2n = N == 4 ? 2 : 3;
  // With both sides, 4x4 sums 8 samples, adds 4 and shifts by 3; with one side it sums 4, adds 2
  // and shifts by 2.
  if (mode == kDc) return (top + left + N) >> (log2n + 1);
  return ((mode == kDcTop ? top : left) + N / 2) >> log2n;
}

// What a mode reads: the top row, the left column, the top-left sample.
bool ReadsTop(int32_t mode) { return mode != kH && mode != kHu && mode != kDcLeft && mode != kDc128; }
bool ReadsLeft(int32_t mode) {
  return mode != kV && mode != kDdl && mode != kVl && mode != kDcTop && mode != kDc128;
}
// These three cross the corner, so they also need both the row and the column.
bool ReadsTopLeft(int32_t mode) { return mode == kDdr || mode == kVr || mode == kHd; }

// Index 12/13 map to the modes they substitute for.
constexpr int32_t BaseMode(int32_t index) { return index == 12 ? kDdl : index == 13 ? kVl : index; }

template <int kIndex>
void Pred4x4(uint8_t* pred, int32_t stride) {
  constexpr int32_t mode = BaseMode(kIndex);
  // Returns before any neighbour is touched, so it works where neither side exists.
  if (mode == kDc128) {
    FillDc<4>(pred, stride, 128);
    return;
  }
  SEdge<4> e{};
  const uint8_t* top = pred - stride;
  if (ReadsTop(mode)) {
    const bool top_right = mode == kDdl || mode == kVl;
    for (int32_t x = 0; x < 4; ++x) e.Top(x) = top[x];
    // Just indexes 3 and 7 read the four samples above right. The substitutes 12 and 13 repeat
    // top[3] instead, so that memory is not touched when it is unavailable.
    for (int32_t x = 4; x < 8; ++x) e.Top(x) = top_right && kIndex < 12 ? top[x] : top[3];
  }
  if (ReadsLeft(mode)) {
    for (int32_t y = 0; y < 4; ++y) e.Left(y) = pred[y * stride - 1];
  }
  if (ReadsTopLeft(mode)) e.Top(-1) = e.Left(-1) = top[-1];
  if (mode == kDc || mode == kDcLeft || mode == kDcTop) {
    FillDc<4>(pred, stride, DcOf<4>(e, mode));
    return;
  }
  PredictNxN<4>(pred, stride, mode, e);
}

// The reference samples filtered as clause 8.3.2.2.1 says for what the mode
// reads, then the prediction.
template <int kIndex>
void Pred8x8(uint8_t* pred, int32_t stride, bool top_left, bool top_right) {
  constexpr int32_t mode = BaseMode(kIndex);
  if (mode == kDc128) {
    FillDc<8>(pred, stride, 128);
    return;
  }
  const uint8_t* t = pred - stride;
  const bool has_top = ReadsTop(mode);
  const bool has_left = ReadsLeft(mode) || mode == kDdr || mode == kVr || mode == kHd;
  // The modes that cross the corner take it as present whatever the flag says. For the others the
  // flag decides how the first edge sample is filtered.
  const bool tl = ReadsTopLeft(mode) || top_left;
  // Diagonal down-left and vertical-left read the whole top-right run;
  // their substitutes and every other mode read it only when it exists.
  const bool tr = (kIndex == kDdl || kIndex == kVl) ? true : kIndex >= 12 ? false : top_right;
  int32_t p_top[17], p_left[9];  // index 0: the top-left sample
  if (has_top) {
    // The samples beyond 7 matter even to modes that stay above the block, because filtering
    // sample 7 reads sample 8. If they are unavailable, t[7] stands in.
    for (int32_t x = 0; x < 16; ++x) p_top[x + 1] = x < 8 || tr ? t[x] : t[7];
  }
  if (has_left) {
    for (int32_t y = 0; y < 8; ++y) p_left[y + 1] = pred[y * stride - 1];
  }
  if (tl) p_top[0] = p_left[0] = t[-1];
  SEdge<8> e{};
  if (has_top) {
    // Without a corner the first sample takes its weight. For samples 10 and 20 that gives (30 +
    // 20 + 2) >> 2 = 13; a corner of 50 would make it (50 + 20 + 20 + 2) >> 2 = 23.
    e.Top(0) = tl ? (p_top[0] + 2 * p_top[1] + p_top[2] + 2) >> 2 : (3 * p_top[1] + p_top[2] + 2) >> 2;
    for (int32_t x = 1; x < 15; ++x) e.Top(x) = (p_top[x] + 2 * p_top[x + 1] + p_top[x + 2] + 2) >> 2;
    // The run ends here, so the last sample counts three times.
    e.Top(15) = (p_top[15] + 3 * p_top[16] + 2) >> 2;
  }
  if (has_left) {
    e.Left(0) = tl ? (p_left[0] + 2 * p_left[1] + p_left[2] + 2) >> 2 : (3 * p_left[1] + p_left[2] + 2) >> 2;
    for (int32_t y = 1; y < 7; ++y) e.Left(y) = (p_left[y] + 2 * p_left[y + 1] + p_left[y + 2] + 2) >> 2;
    e.Left(7) = (p_left[7] + 3 * p_left[8] + 2) >> 2;
  }
  // The corner is filtered from its unfiltered neighbours on both sides, hence the separate p_
  // arrays.
  if (tl && ReadsTopLeft(mode)) {
    e.Top(-1) = e.Left(-1) = (p_top[1] + 2 * p_top[0] + p_left[1] + 2) >> 2;
  }
  if (mode == kDc || mode == kDcLeft || mode == kDcTop) {
    FillDc<8>(pred, stride, DcOf<8>(e, mode));
    return;
  }
  PredictNxN<8>(pred, stride, mode, e);
}

// The plane mode of an n x n block (16 luma, 8 chroma) with its gradient factor.
void PredPlane(uint8_t* pred, int32_t stride, int32_t n, int32_t factor) {
  const uint8_t* t = pred - stride;
  const int32_t half = n / 2;
  int32_t h = 0, v = 0;
  for (int32_t i = 0; i < half; ++i) {
    // At the last step half - 2 - i is -1, so both sums take in the top-left sample. Plane
    // prediction therefore needs the row, the column and the corner.
    h += (i + 1) * (t[half + i] - t[half - 2 - i]);
    v += (i + 1) * (pred[(half + i) * stride - 1] - pred[(half - 2 - i) * stride - 1]);
  }
  const int32_t a = 16 * (pred[(n - 1) * stride - 1] + t[n - 1]);
  // The factor evens out the block sizes. A ramp rising by 1 per sample gives h = 408 for n = 16
  // and 60 for n = 8; 5 * 408 and 34 * 60 are both 2040, so b is 32, which the final shift by 5
  // turns back into 1 per sample.
  const int32_t b = (factor * h + 32) >> 6;
  const int32_t c = (factor * v + 32) >> 6;
  for (int32_t y = 0; y < n; ++y) {
    for (int32_t x = 0; x < n; ++x) {
      // The gradient can run past either end of the 8-bit range, so the result is clipped.
      pred[y * stride + x] = ClipPixel((a + b * (x - half + 1) + c * (y - half + 1) + 16) >> 5);
    }
  }
}

void Pred16x16(uint8_t* pred, int32_t stride, int32_t mode) {
  const uint8_t* t = pred - stride;
  if (mode == 0) {
    for (int32_t y = 0; y < 16; ++y) memcpy(pred + y * stride, t, 16);
  } else if (mode == 1) {
    for (int32_t y = 0; y < 16; ++y) memset(pred + y * stride, pred[y * stride - 1], 16);
  } else if (mode == 3) {
    PredPlane(pred, stride, 16, 5);
  } else {
    int32_t sum = 0;
    // Mode 2 uses both sides, 5 the top and 4 the left; mode 6 sums nothing and so touches no
    // neighbour.
    if (mode == 2 || mode == 5) {
      for (int32_t x = 0; x < 16; ++x) sum += t[x];
    }
    if (mode == 2 || mode == 4) {
      for (int32_t y = 0; y < 16; ++y) sum += pred[y * stride - 1];
    }
    // Both sides are 32 samples, hence a shift by 5; one side is 16, hence 4. The added half of
    // the divisor rounds.
    const int32_t dc = mode == 6 ? 128 : mode == 2 ? (sum + 16) >> 5 : (sum + 8) >> 4;
    for (int32_t y = 0; y < 16; ++y) memset(pred + y * stride, dc, 16);
  }
}

void PredChroma(uint8_t* pred, int32_t stride, int32_t mode) {
  const uint8_t* t = pred - stride;
  // The numbering differs from luma: here 2 is vertical and 0 is DC.
  if (mode == 2) {
    for (int32_t y = 0; y < 8; ++y) memcpy(pred + y * stride, t, 8);
  } else if (mode == 1) {
    for (int32_t y = 0; y < 8; ++y) memset(pred + y * stride, pred[y * stride - 1], 8);
  } else if (mode == 3) {
    PredPlane(pred, stride, 8, 34);
  } else if (mode == 6) {
    for (int32_t y = 0; y < 8; ++y) memset(pred + y * stride, 128, 8);
  } else {
    // Sums of the four top and four left samples of each half.
    int32_t st[2] = {0, 0}, sl[2] = {0, 0};
    // Mode 4 has no row above and mode 5 no left column, so the missing side is not read.
    if (mode != 4) {
      for (int32_t x = 0; x < 8; ++x) st[x >> 2] += t[x];
    }
    if (mode != 5) {
      for (int32_t y = 0; y < 8; ++y) sl[y >> 2] += pred[y * stride - 1];
    }
    int32_t dc[4];
    if (mode == 0) {
      // Each 4x4 quarter has its own DC. The top right one uses the top alone and the bottom left
      // one the left alone, even with both sides present. Top sums 40 and 80 with left sums 80 and
      // 120 give 15, 20, 30 and 25.
      dc[0] = (st[0] + sl[0] + 4) >> 3;
      dc[1] = (st[1] + 2) >> 2;
      dc[2] = (sl[1] + 2) >> 2;
      dc[3] = (st[1] + sl[1] + 4) >> 3;
    } else if (mode == 4) {
      dc[0] = dc[1] = (sl[0] + 2) >> 2;
      dc[2] = dc[3] = (sl[1] + 2) >> 2;
    } else {
      dc[0] = dc[2] = (st[0] + 2) >> 2;
      dc[1] = dc[3] = (st[1] + 2) >> 2;
    }
    for (int32_t y = 0; y < 8; ++y) {
      // Rows 0 to 3 take dc[0] and dc[1], rows 4 to 7 dc[2] and dc[3].
      memset(pred + y * stride, dc[(y >> 2) * 2], 4);
      memset(pred + y * stride + 4, dc[(y >> 2) * 2 + 1], 4);
    }
  }
}

// Fixes the mode at compile time, so that the function fits a table entry that takes just a
// pointer and a stride.
template <int kMode>
void Pred16x16Mode(uint8_t* pred, int32_t stride) {
  Pred16x16(pred, stride, kMode);
}

template <int kMode>
void PredChromaMode(uint8_t* pred, int32_t stride) {
  PredChroma(pred, stride, kMode);
}

}  // namespace

// The portable functions are installed first and then replaced where SSE2 is present; in the
// opposite order they would overwrite the faster ones.
void InitPredTables(SDecoderContext* ctx, uint32_t cpu_features) {
  static const PGetIntraPredFunc k4x4[14] = {Pred4x4<0>, Pred4x4<1>,  Pred4x4<2>,  Pred4x4<3>,  Pred4x4<4>,
                                             Pred4x4<5>, Pred4x4<6>,  Pred4x4<7>,  Pred4x4<8>,  Pred4x4<9>,
                                             Pred4x4<10>, Pred4x4<11>, Pred4x4<12>, Pred4x4<13>};
  static const PGetIntraPred8x8Func k8x8[14] = {Pred8x8<0>, Pred8x8<1>,  Pred8x8<2>,  Pred8x8<3>,  Pred8x8<4>,
                                                Pred8x8<5>, Pred8x8<6>,  Pred8x8<7>,  Pred8x8<8>,  Pred8x8<9>,
                                                Pred8x8<10>, Pred8x8<11>, Pred8x8<12>, Pred8x8<13>};
  static const PGetIntraPredFunc k16x16[7] = {Pred16x16Mode<0>, Pred16x16Mode<1>, Pred16x16Mode<2>, Pred16x16Mode<3>,
                                              Pred16x16Mode<4>, Pred16x16Mode<5>, Pred16x16Mode<6>};
  static const PGetIntraPredFunc kChroma[7] = {PredChromaMode<0>, PredChromaMode<1>, PredChromaMode<2>,
                                               PredChromaMode<3>, PredChromaMode<4>, PredChromaMode<5>,
                                               PredChromaMode<6>};
  memcpy(ctx->pGetI4x4LumaPredFunc, k4x4, sizeof(k4x4));
  memcpy(ctx->pGetI8x8LumaPredFunc, k8x8, sizeof(k8x8));
  memcpy(ctx->pGetI16x16LumaPredFunc, k16x16, sizeof(k16x16));
  memcpy(ctx->pGetIChromaPredFunc, kChroma, sizeof(kChroma));
  if (cpu_features & CPU_FEATURE_SSE2) {
    // Six entries against seven in the portable table: the copy below is sized by this array, so
    // index 6, the flat 128, keeps its portable function. The chroma table works the same way.
    static const PGetIntraPredFunc k16x16Sse2[6] = {WelsI16x16PredV_sse2,     WelsI16x16PredH_sse2,
                                                    WelsI16x16PredDc_sse2,    WelsI16x16PredPlane_sse2,
                                                    WelsI16x16PredDcLeft_sse2, WelsI16x16PredDcTop_sse2};
    static const PGetIntraPredFunc kChromaSse2[6] = {WelsIChromaPredDc_sse2,     WelsIChromaPredH_sse2,
                                                     WelsIChromaPredV_sse2,      WelsIChromaPredPlane_sse2,
                                                     WelsIChromaPredDcLeft_sse2, WelsIChromaPredDcTop_sse2};
    // This array replaces all 14 entries, so the modes that stay portable, 0, 1 and 11, have to be
    // listed again.
    static const PGetIntraPredFunc k4x4Sse2[14] = {
        Pred4x4<0>,          Pred4x4<1>,           WelsI4x4PredDc_sse2,
        WelsI4x4PredDdl_sse2, WelsI4x4PredDdr_sse2, WelsI4x4PredVr_sse2,
        WelsI4x4PredHd_sse2, WelsI4x4PredVl_sse2,  WelsI4x4PredHu_sse2,
        WelsI4x4PredDcLeft_sse2, WelsI4x4PredDcTop_sse2, Pred4x4<11>,
        WelsI4x4PredDdlNoTopRight_sse2, WelsI4x4PredVlNoTopRight_sse2};
    static const PGetIntraPred8x8Func k8x8Sse2[14] = {
        WelsI8x8PredV_sse2,  WelsI8x8PredH_sse2,   WelsI8x8PredDc_sse2,
        WelsI8x8PredDdl_sse2, WelsI8x8PredDdr_sse2, WelsI8x8PredVr_sse2,
        WelsI8x8PredHd_sse2, WelsI8x8PredVl_sse2,  WelsI8x8PredHu_sse2,
        WelsI8x8PredDcLeft_sse2, WelsI8x8PredDcTop_sse2, Pred8x8<11>,
        WelsI8x8PredDdlNoTopRight_sse2, WelsI8x8PredVlNoTopRight_sse2};
    memcpy(ctx->pGetI4x4LumaPredFunc, k4x4Sse2, sizeof(k4x4Sse2));
    memcpy(ctx->pGetI8x8LumaPredFunc, k8x8Sse2, sizeof(k8x8Sse2));
    memcpy(ctx->pGetI16x16LumaPredFunc, k16x16Sse2, sizeof(k16x16Sse2));
    memcpy(ctx->pGetIChromaPredFunc, kChromaSse2, sizeof(kChromaSse2));
  }
  WelsInitIdctAddFuncs(&ctx->sIdctAdd, cpu_features);
  // These two are set whatever cpu_features holds, unlike the calls around them, which are passed
  // the flags.
  ctx->pIdctResAddPredFunc8x8 = WelsIdct8x8Add_c;
  ctx->pBypassAddFunc4x4 = WelsBypassAdd4x4_c;
  WelsInitMcFuncs(&ctx->sMcFunc, cpu_features);
}

}  // namespace wels
