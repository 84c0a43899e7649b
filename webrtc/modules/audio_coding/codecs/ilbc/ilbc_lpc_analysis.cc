/*
 * Turns a block of speech into quantised line spectral frequencies and picks the start block of a
 * residual. WebRtcIlbcfix_LpcAnalysis puts the block behind the encoder's buffered history, fits
 * one filter per set and has WebRtcIlbcfix_Lpc2Lsf convert it; WebRtcIlbcfix_LsfQuantise takes
 * LSFs in that layout and yields indices with their dequantised values. The history carries over
 * from call to call, so blocks have to arrive once each and in order. WebRtcIlbcfix_StartBlock
 * needs only the residual and the mode.
 */
#include <math.h>
#include <string.h>

#include <array>

#include "webrtc/common_audio/sig_proc_extremes.h"
#include "webrtc/common_audio/sig_proc_filters.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_encoder.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

constexpr size_t kGridPoints = 60;
constexpr int kBisections = 4;
// LSP values (Q15) used when the root search finds fewer than ten roots.
constexpr int16_t kFallbackLsp[kIlbcLpcOrder] = {31476, 29565, 25819, 18725, 10276,
                                                  1236,  -9049, -17600, -25884, -30618};

// The root search's grid: cos(pi i / 59), i = 0..59, Q15, from its definition.
const std::array<int16_t, kGridPoints>& CosineGrid() {
  static const std::array<int16_t, kGridPoints> grid = [] {
    std::array<int16_t, kGridPoints> g{};
    for (size_t i = 0; i < kGridPoints; ++i) {
      // cos(0) would round to 32768, one more than int16_t holds, hence the cap.
      g[i] = static_cast<int16_t>(lround(fmin(32767.0, 32768.0 * cos(M_PI * i / (kGridPoints - 1)))));
    }
    return g;
  }();
  return grid;
}

// The symmetric-half polynomial C(x) = 2 sum_k f[k] T_(5-k)(x) + f[5] at x (Q15).
int64_t Chebyshev(const int32_t* f, int32_t x) {
  int64_t t[6];
  t[0] = 1 << 15;
  t[1] = x;
  // T_n = 2x T_(n-1) - T_(n-2); the shift brings the Q30 product back to Q15.
  for (int n = 2; n < 6; ++n) t[n] = ((2 * x * t[n - 1]) >> 15) - t[n - 2];
  int64_t sum = static_cast<int64_t>(f[5]) * t[0];
  for (int k = 0; k < 5; ++k) sum += 2 * static_cast<int64_t>(f[k]) * t[5 - k];
  return sum;
}

// acos of a Q15 value as an LSF in Q13, by the cosine of WebRtcIlbcfix_CosQ13.
int16_t ArcCosQ13(int16_t x) {
  // Bisection towards the largest angle whose cosine still exceeds x: for x = 0 the first mid,
  // 12868 (pi / 2), becomes high and the result is 12867.
  int32_t low = 0, high = 25736;  // cos decreases from 0 to pi
  while (high - low > 1) {
    const int32_t mid = (low + high) / 2;
    if (WebRtcIlbcfix_CosQ13(static_cast<int16_t>(mid)) > x) low = mid; else high = mid;
  }
  return static_cast<int16_t>(low);
}

}  // namespace

void WebRtcIlbcfix_Lpc2Lsf(int16_t* lsf, const int16_t* lpc) {
  // P'(z) = (A(z) + z^-11 A(1/z)) / (1 + z^-1), Q'(z) = (A(z) - z^-11 A(1/z)) / (1 - z^-1).
  int32_t f[2][6];
  f[0][0] = f[1][0] = 4096;
  // Both quotients are palindromic, so six of their eleven coefficients suffice. A flat filter
  // (4096, then zeros) gives 4096, -4096, 4096, ... for P' and 4096 throughout for Q'.
  for (int k = 1; k <= 5; ++k) {
    f[0][k] = lpc[k] + lpc[11 - k] - f[0][k - 1];
    f[1][k] = lpc[k] - lpc[11 - k] + f[1][k - 1];
  }
  const auto& grid = CosineGrid();
  int16_t lsp[kIlbcLpcOrder];
  size_t found = 0;
  int poly = 0;
  int32_t x_high = grid[0];
  int64_t y_high = Chebyshev(f[poly], x_high);
  size_t j = 1;
  while (found < kIlbcLpcOrder && j < kGridPoints) {
    int32_t x_low = grid[j];
    int64_t y_low = Chebyshev(f[poly], x_low);
    if ((y_low <= 0 && y_high > 0) || (y_low >= 0 && y_high < 0)) {
      // Four halvings narrow the bracket before interpolation, for example between grid[29] = 872
      // and grid[30] = -872 from 1744 to 109.
      for (int b = 0; b < kBisections; ++b) {
        const int32_t x_mid = (x_low + x_high) / 2;
        const int64_t y_mid = Chebyshev(f[poly], x_mid);
        if ((y_mid <= 0) == (y_low <= 0)) {
          x_low = x_mid;
          y_low = y_mid;
        } else {
          x_high = x_mid;
          y_high = y_mid;
        }
      }
      // Linear interpolation between the bracketing points.
      const int64_t span = y_high - y_low;
      const int32_t root =
          span == 0 ? x_low : static_cast<int32_t>(x_low + (-y_low) * (x_high - x_low) / span);
      lsp[found++] = static_cast<int16_t>(root);
      // The roots of P' and Q' alternate, so the search goes on from this root with the other
      // polynomial. j stays put, because the next root may lie before the same grid point.
      poly = 1 - poly;
      x_high = root;
      y_high = Chebyshev(f[poly], x_high);
    } else {
      x_high = x_low;
      y_high = y_low;
      ++j;
    }
  }
  // A partial set is dropped whole. Both lists descend in cosine, so the LSFs come out ascending.
  const int16_t* use = found == kIlbcLpcOrder ? lsp : kFallbackLsp;
  for (size_t k = 0; k < kIlbcLpcOrder; ++k) lsf[k] = ArcCosQ13(use[k]);
}

void WebRtcIlbcfix_LpcAnalysis(int16_t* lsf, const int16_t* block, IlbcEncoder* encoder) {
  const size_t blockl = encoder->frame.blockl;
  int16_t* buffer = encoder->lpc_buffer;
  memcpy(buffer + kIlbcLpcBufferLength - blockl, block, blockl * sizeof(int16_t));
  for (int16_t set = 0; set < encoder->frame.lpc_n; ++set) {
    // Every set but the last: the symmetric window over the buffer's start;
    // the last: the asymmetric window over its end.
    const bool last = set == encoder->frame.lpc_n - 1;
    // A 20 ms frame has one set, which counts as the last and so takes the asymmetric window.
    const int16_t* window = last ? kIlbcLpcAsymWindow : kIlbcLpcWindow;
    const int16_t* in = buffer + (last ? kIlbcLpcLookBack : 0);
    int16_t windowed[kIlbcMaxBlockLength];
    for (size_t n = 0; n < kIlbcMaxBlockLength; ++n) {
      windowed[n] = static_cast<int16_t>((in[n] * window[n] + 16384) >> 15);
    }
    int32_t r[kIlbcLpcLength];
    int scale = 0;
    // scale goes unused: a common factor on all of r leaves the predictor coefficients unchanged.
    webrtc::SigProcAutoCorrelation(windowed, kIlbcMaxBlockLength, kIlbcLpcOrder, r, &scale);
    for (size_t k = 0; k < kIlbcLpcLength; ++k) {
      r[k] = webrtc::SigProcSat32((static_cast<int64_t>(r[k]) * kIlbcLagWindowQ30[k]) >> 30);
    }
    int16_t lpc[kIlbcLpcLength], reflection[kIlbcLpcOrder], expanded[kIlbcLpcLength];
    // Silence has no energy to fit, so it gets the flat filter, as does a recursion that does not
    // return 1.
    if (r[0] <= 0 || webrtc::SigProcLevinsonDurbin(r, lpc, reflection, kIlbcLpcOrder) != 1) {
      memset(lpc, 0, sizeof(lpc));
      lpc[0] = 4096;
    }
    // Expanding before the conversion puts the bandwidth expansion into the LSFs themselves.
    WebRtcIlbcfix_BwExpand(expanded, lpc, kIlbcChirpSynthesis);
    WebRtcIlbcfix_Lpc2Lsf(lsf + set * kIlbcLpcOrder, expanded);
  }
  const size_t keep = kIlbcLpcBufferLength - blockl;
  // Runs after all sets are analysed, since it overwrites the oldest samples; memmove because the
  // two ranges may overlap.
  memmove(buffer, buffer + blockl, keep * sizeof(int16_t));
}

void WebRtcIlbcfix_LsfQuantise(int16_t* lsf_q, int16_t* index, const int16_t* lsf, int16_t lpc_n) {
  for (int16_t set = 0; set < lpc_n; ++set) {
    const int16_t* in = lsf + set * kIlbcLpcOrder;
    auto nearest = [&](auto table, size_t rows, size_t dim, size_t first) {
      int16_t best = 0;
      int64_t best_error = INT64_MAX;
      for (size_t r = 0; r < rows; ++r) {
        int64_t error = 0;
        for (size_t k = 0; k < dim; ++k) {
          const int32_t d = table[r][k] - in[first + k];
          error += static_cast<int64_t>(d) * d;
        }
        // Strict comparison: on a tie the lowest row wins.
        if (error < best_error) {
          best_error = error;
          best = static_cast<int16_t>(r);
        }
      }
      return best;
    };
    index[3 * set] = nearest(kIlbcLsfCbSplit1, kIlbcLsfSplitSize[0], kIlbcLsfSplitDim[0], 0);
    index[3 * set + 1] = nearest(kIlbcLsfCbSplit2, kIlbcLsfSplitSize[1], kIlbcLsfSplitDim[1],
                                 kIlbcLsfSplitDim[0]);
    index[3 * set + 2] = nearest(kIlbcLsfCbSplit3, kIlbcLsfSplitSize[2], kIlbcLsfSplitDim[2],
                                 kIlbcLsfSplitDim[0] + kIlbcLsfSplitDim[1]);
  }
  // lsf_q is rebuilt from the indices alone, so it holds nothing that the transmitted values
  // cannot reproduce.
  WebRtcIlbcfix_SimpleLsfDeQ(lsf_q, index, lpc_n);
  WebRtcIlbcfix_LsfCheck(lsf_q, lpc_n);
}

int16_t WebRtcIlbcfix_StartBlock(const int16_t* residual, const IlbcFrameMode& mode) {
  // 76 samples of each pair of subframes, two in from each end.
  constexpr size_t kSkip = 2;
  constexpr size_t kLength = kIlbcStateLength - 2 * kSkip;
  const size_t pairs = mode.nsub - 1;
  // 20 ms has three pairs and uses weights 1 to 3; 30 ms has five and starts at weight 0.
  const int16_t* weights = kIlbcStartEnergyWeight + (mode.mode == 20 ? 1 : 0);
  const int shift = [&] {
    const int16_t max_abs = webrtc::SigProcMaxAbsValue16C(residual, mode.blockl);
    const int bits = webrtc::SigProcSizeInBits(static_cast<uint32_t>(max_abs));
    // A peak of 1000 takes 10 bits, giving a shift of 20 + 18 - 31 = 7; peaks below 64 need none.
    const int s = 2 * bits + 7 + 11 - 31;  // 76 products, then the Q11 weight
    return s > 0 ? s : 0;
  }();
  // Starting below zero lets an all-zero residual select block 1; equal energies keep the earlier
  // pair.
  int64_t best = -1;
  int16_t start = 1;
  for (size_t n = 0; n < pairs; ++n) {
    const int16_t* x = residual + n * kIlbcSubframeLength + kSkip;
    int64_t energy = 0;
    for (size_t i = 0; i < kLength; ++i) energy += (x[i] * x[i]) >> shift;
    const int64_t weighted = energy * weights[n];
    if (weighted > best) {
      best = weighted;
      start = static_cast<int16_t>(n + 1);
    }
  }
  return start;
}
