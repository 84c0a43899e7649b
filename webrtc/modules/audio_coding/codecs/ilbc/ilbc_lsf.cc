#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_lsf.h"

#include <math.h>

#include <array>
#include <cstdint>

#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

constexpr int kCosSteps = 256;
constexpr int32_t kPiQ13 = 25736;  // round(pi * 8192)
// Lowest and highest LSF, smallest gap left alone and the step that widens a
// closer pair, Q13.
constexpr int16_t kLsfMin = 82;
constexpr int16_t kLsfMax = 25723;
constexpr int16_t kLsfMinGap = 318;
constexpr int16_t kLsfStep = 160;

// cos(pi i / 256), Q15, i = 0..256: built once from its definition.
const std::array<int16_t, kCosSteps + 1>& CosTable() {
  static const std::array<int16_t, kCosSteps + 1> table = [] {
    std::array<int16_t, kCosSteps + 1> t{};
    for (int i = 0; i <= kCosSteps; ++i) {
      t[i] = static_cast<int16_t>(lround(fmin(32767.0, 32768.0 * cos(M_PI * i / kCosSteps))));
    }
    return t;
  }();
  return table;
}

// One polynomial of the LSP form: the product of (1 - 2 cos(w) z^-1 + z^-2)
// over every second LSF starting at `first`; 11 coefficients in Q20 (each at
// most 2^10 in magnitude, so they fit).
void HalfPolynomial(const int16_t* lsf, size_t first, int32_t* f) {
  f[0] = 1 << 20;
  for (size_t k = 1; k < kIlbcLpcLength; ++k) f[k] = 0;
  for (size_t i = 0; i < kIlbcLpcOrder / 2; ++i) {
    const int64_t two_cos = 2 * static_cast<int64_t>(WebRtcIlbcfix_CosQ13(lsf[first + 2 * i]));
    for (size_t k = 2 * (i + 1); k >= 1; --k) {
      const int64_t grown = f[k] - ((two_cos * f[k - 1]) >> 15) + (k >= 2 ? f[k - 2] : 0);
      f[k] = static_cast<int32_t>(grown);
    }
  }
}

}  // namespace

int16_t WebRtcIlbcfix_CosQ13(int16_t angle) {
  int32_t a = angle < 0 ? 0 : (angle > kPiQ13 ? kPiQ13 : angle);
  const int32_t pos = a * kCosSteps;  // Q13 steps
  const int32_t i = pos / kPiQ13;
  const int32_t frac = pos - i * kPiQ13;
  const auto& t = CosTable();
  if (i >= kCosSteps) return t[kCosSteps];
  return static_cast<int16_t>(t[i] + ((t[i + 1] - t[i]) * frac + kPiQ13 / 2) / kPiQ13);
}

void WebRtcIlbcfix_SimpleLsfDeQ(int16_t* lsf, const int16_t* index, int16_t lpc_n) {
  for (int16_t set = 0; set < lpc_n; ++set) {
    int16_t* out = lsf + set * kIlbcLpcOrder;
    const int16_t* idx = index + 3 * set;
    for (int k = 0; k < kIlbcLsfSplitDim[0]; ++k) *out++ = kIlbcLsfCbSplit1[idx[0]][k];
    for (int k = 0; k < kIlbcLsfSplitDim[1]; ++k) *out++ = kIlbcLsfCbSplit2[idx[1]][k];
    for (int k = 0; k < kIlbcLsfSplitDim[2]; ++k) *out++ = kIlbcLsfCbSplit3[idx[2]][k];
  }
}

void WebRtcIlbcfix_LsfCheck(int16_t* lsf, int16_t lpc_n) {
  for (int16_t set = 0; set < lpc_n; ++set) {
    int16_t* l = lsf + set * kIlbcLpcOrder;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t n = 0; n + 1 < kIlbcLpcOrder; ++n) {
        if (l[n + 1] - l[n] <= kLsfMinGap) {
          if (l[n + 1] < l[n]) {
            l[n + 1] = static_cast<int16_t>(l[n] + kLsfStep);
          } else {
            l[n] = static_cast<int16_t>(l[n] - kLsfStep);
            l[n + 1] = static_cast<int16_t>(l[n + 1] + kLsfStep);
          }
        }
        if (l[n] < kLsfMin) l[n] = kLsfMin;
        if (l[n] > kLsfMax) l[n] = kLsfMax;
      }
    }
  }
}

void WebRtcIlbcfix_Lsf2Lpc(int16_t* lpc, const int16_t* lsf) {
  int32_t p[kIlbcLpcLength], q[kIlbcLpcLength];
  HalfPolynomial(lsf, 0, p);
  HalfPolynomial(lsf, 1, q);
  lpc[0] = 4096;
  for (size_t k = 1; k <= 5; ++k) {
    // (1 + z^-1) P'(z) and (1 - z^-1) Q'(z), halved: Q20 -> Q12 is >> 8, plus one.
    const int32_t pk = p[k] + p[k - 1];
    const int32_t qk = q[k] - q[k - 1];
    lpc[k] = webrtc::SigProcSat16((pk + qk + (1 << 8)) >> 9);
    lpc[kIlbcLpcLength - k] = webrtc::SigProcSat16((pk - qk + (1 << 8)) >> 9);
  }
}

void WebRtcIlbcfix_BwExpand(int16_t* out, const int16_t* lpc, const int16_t* chirp) {
  out[0] = lpc[0];
  for (size_t k = 1; k < kIlbcLpcLength; ++k) {
    out[k] = static_cast<int16_t>((lpc[k] * chirp[k] + 16384) >> 15);
  }
}

void WebRtcIlbcfix_InterpolateFilters(int16_t* filters, const int16_t* lsf_old,
                                      const int16_t* lsf, const IlbcFrameMode& mode) {
  const int16_t* weights = mode.mode == 20 ? kIlbcLsfWeight20Ms : kIlbcLsfWeight30Ms;
  for (size_t sub = 0; sub < mode.nsub; ++sub) {
    // 20 ms: every subframe between the old and the new set; 30 ms: the first
    // between the old and the first set, the rest between the two sets.
    const int16_t* from = lsf_old;
    const int16_t* to = lsf;
    if (mode.lpc_n == 2 && sub > 0) {
      from = lsf;
      to = lsf + kIlbcLpcOrder;
    }
    int16_t mixed[kIlbcLpcOrder];
    const int32_t w = weights[sub];
    for (size_t k = 0; k < kIlbcLpcOrder; ++k) {
      mixed[k] = static_cast<int16_t>((w * from[k] + (16384 - w) * to[k] + 8192) >> 14);
    }
    WebRtcIlbcfix_Lsf2Lpc(filters + sub * kIlbcLpcLength, mixed);
  }
}
