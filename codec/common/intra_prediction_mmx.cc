// The 4x4 directional predictors, chroma horizontal and chroma DC forms,
// written on XMM registers (every x86-64 processor has SSE2): no MMX state
// is left in use. The directional modes filter the whole neighbour edge at
// once (two- and three-tap) and take each predicted sample from the
// filtered edges by a table of the mode.
#include <emmintrin.h>
#include <string.h>

#include "codec/common/sse2_helpers.h"
#include "codec/common/intra_prediction.h"

namespace wels {
namespace {

// The neighbour edge E: l3 l3 l2 l1 l0 q t0 .. t7 t7 (15 samples). Modes
// without the top-right read only t0..t3 (E[10..13] are then t3).
constexpr int kEdgeQ = 5;
constexpr int EdgeL(int y) { return kEdgeQ - 1 - y; }
constexpr int EdgeT(int x) { return kEdgeQ + 1 + x; }

// The neighbours a mode reads. A mode reads no others: they may be
// unavailable, in a slice that another thread is coding.
enum class EdgeSamples { kLeft, kLeftCornerTop, kTopAndTopRight };

// The edge is put together in two general registers: a vector load of a
// buffer just written byte by byte would wait for the stores to retire.
// Samples a mode does not read stay 0.
__m128i LoadEdge(const uint8_t* ref, int32_t stride, EdgeSamples samples) {
  uint64_t low = 0, high = 0;
  if (samples != EdgeSamples::kTopAndTopRight) {
    auto left = [&](int y) { return uint64_t{ref[y * stride - 1]}; };
    low = left(3) | left(3) << 8 | left(2) << 16 | left(1) << 24 | left(0) << 32;
  }
  if (samples != EdgeSamples::kLeft) {
    uint64_t t = 0;  // t0 .. t7
    if (samples == EdgeSamples::kTopAndTopRight) {
      memcpy(&t, ref - stride, 8);
    } else {
      uint32_t t0_t3;
      memcpy(&t0_t3, ref - stride, 4);
      t = t0_t3 | uint64_t{0x01010101} * (t0_t3 >> 24) << 32;
      low |= uint64_t{ref[-stride - 1]} << 40;
    }
    low |= t << 48;
    high = t >> 16 | (t >> 56) << 48;
  }
  return _mm_unpacklo_epi64(_mm_cvtsi64_si128(static_cast<int64_t>(low)), _mm_cvtsi64_si128(static_cast<int64_t>(high)));
}

// F2[i] = (E[i] + E[i + 1] + 1) >> 1 in bytes 0..15 and F3[i] =
// (E[i - 1] + 2 E[i] + E[i + 1] + 2) >> 2 in bytes 16..31.
void FilterEdge(__m128i edge, uint8_t out[32]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i next = _mm_srli_si128(edge, 1), previous = _mm_slli_si128(edge, 1);
  __m128i f2[2], f3[2];
  for (int half = 0; half < 2; ++half) {
    auto widen = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
    const __m128i e = widen(edge), n = widen(next), p = widen(previous);
    f2[half] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(e, n), _mm_set1_epi16(1)), 1);
    f3[half] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(p, n), _mm_add_epi16(_mm_slli_epi16(e, 1), _mm_set1_epi16(2))), 2);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(f2[0], f2[1]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_packus_epi16(f3[0], f3[1]));
}

// Where each predicted sample comes from: F2[i] is i, F3[i] is 16 + i.
struct ModeTable {
  uint8_t source[16];
};
constexpr uint8_t F2(int i) { return static_cast<uint8_t>(i); }
constexpr uint8_t F3(int i) { return static_cast<uint8_t>(16 + i); }

template <typename Rule>
constexpr ModeTable MakeTable(Rule rule) {
  ModeTable t{};
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      t.source[4 * y + x] = rule(y, x);
  return t;
}

// The last sample of the diagonal down-left mode, (t6 + 3 t7 + 2) >> 2, is
// F3 at t7 with t8 = t7.
constexpr ModeTable kDiagonalDownLeft = MakeTable([](int y, int x) { return F3(EdgeT(x + y + 1)); });
constexpr ModeTable kDiagonalDownRight = MakeTable([](int y, int x) { return F3(kEdgeQ + x - y); });
constexpr ModeTable kVerticalRight = MakeTable([](int y, int x) {
  const int z = 2 * x - y, i = x - (y >> 1);
  return z >= 0 && z % 2 == 0 ? F2(EdgeT(i - 1)) : z > 0 ? F3(EdgeT(i - 1)) : z == -1 ? F3(kEdgeQ) : F3(EdgeL(y - 2));
});
constexpr ModeTable kHorizontalDown = MakeTable([](int y, int x) {
  const int z = 2 * y - x, i = y - (x >> 1);
  return z >= 0 && z % 2 == 0 ? F2(EdgeL(i)) : z > 0 ? F3(EdgeL(i - 1)) : z == -1 ? F3(kEdgeQ) : F3(EdgeT(x - 2));
});
constexpr ModeTable kVerticalLeft = MakeTable([](int y, int x) {
  const int i = x + (y >> 1);
  return y % 2 == 0 ? F2(EdgeT(i)) : F3(EdgeT(i + 1));
});
// Past the last left sample: F2 of l3 with itself, and F3 of l2, l3, l3.
constexpr ModeTable kHorizontalUp = MakeTable([](int y, int x) {
  const int z = x + 2 * y, i = y + (x >> 1);
  return z > 5 ? F2(0) : z == 5 ? F3(EdgeL(3)) : z % 2 == 0 ? F2(EdgeL(i + 1)) : F3(EdgeL(i + 1));
});

void Predict(uint8_t* pred, const uint8_t* ref, int32_t stride, const ModeTable& table, EdgeSamples samples) {
  alignas(16) uint8_t filtered[32];
  FilterEdge(LoadEdge(ref, stride, samples), filtered);
  for (int i = 0; i < 16; ++i)
    pred[i] = filtered[table.source[i]];
}

}  // namespace

void WelsPredIntra4x4DDL_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Predict(pred, ref, stride, kDiagonalDownLeft, EdgeSamples::kTopAndTopRight);
}
void WelsPredIntra4x4DDR_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Predict(pred, ref, stride, kDiagonalDownRight, EdgeSamples::kLeftCornerTop);
}
void WelsPredIntra4x4VR_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Predict(pred, ref, stride, kVerticalRight, EdgeSamples::kLeftCornerTop);
}
void WelsPredIntra4x4HD_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Predict(pred, ref, stride, kHorizontalDown, EdgeSamples::kLeftCornerTop);
}
void WelsPredIntra4x4VL_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Predict(pred, ref, stride, kVerticalLeft, EdgeSamples::kTopAndTopRight);
}
void WelsPredIntra4x4HU_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  Predict(pred, ref, stride, kHorizontalUp, EdgeSamples::kLeft);
}

void WelsPredIntraChromaH_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  for (int y = 0; y < 8; ++y)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pred + 8 * y), _mm_set1_epi8(static_cast<char>(ref[y * stride - 1])));
}

// The two top quarter sums from one sum of absolute differences against
// zero over the top row.
void WelsPredIntraChromaDc_mmx(uint8_t* pred, const uint8_t* ref, int32_t stride) {
  // The left column is summed in general registers (a vector load of a
  // buffer written byte by byte would wait for the stores).
  int l0 = 0, l1 = 0;
  for (int y = 0; y < 4; ++y) {
    l0 += ref[y * stride - 1];
    l1 += ref[(y + 4) * stride - 1];
  }
  const __m128i zero = _mm_setzero_si128();
  // Bytes 0..3 and 8..11 hold the two halves of the top row.
  const __m128i top = _mm_unpacklo_epi32(Load4Bytes(ref - stride), zero);
  const __m128i top_halves = _mm_unpacklo_epi64(top, _mm_unpacklo_epi32(Load4Bytes(ref - stride + 4), zero));
  const __m128i t = _mm_sad_epu8(top_halves, zero);
  const int t0 = _mm_cvtsi128_si32(t), t1 = _mm_extract_epi16(t, 4);
  const __m128i upper = _mm_unpacklo_epi32(_mm_set1_epi8(static_cast<char>((t0 + l0 + 4) >> 3)),
                                           _mm_set1_epi8(static_cast<char>((t1 + 2) >> 2)));
  const __m128i lower = _mm_unpacklo_epi32(_mm_set1_epi8(static_cast<char>((l1 + 2) >> 2)),
                                           _mm_set1_epi8(static_cast<char>((t1 + l1 + 4) >> 3)));
  for (int y = 0; y < 4; ++y) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pred + 8 * y), upper);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pred + 8 * (y + 4)), lower);
  }
}

}  // namespace wels
