// The width kernels of the MMX extensions and of SSE2, all on XMM registers.
#include <emmintrin.h>
#include <string.h>

#include "codec/common/planes_width.h"
#include "codec/common/sse2_helpers.h"

namespace wels {
namespace {

// The load and store helpers here accept any address; only AlignedLoad8 below cares about
// alignment.
__m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void Store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
void Store8(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); }

// One row of `kWidth` averages (4, 8, 12, 16, 20 or 32 bytes).
template <int kWidth>
void AverageRow(uint8_t* d, const uint8_t* a, const uint8_t* b) {
  // kWidth is a template constant, so each instantiation keeps a single branch.
  if (kWidth == 4) {
    Store4Bytes(d, _mm_avg_epu8(Load4Bytes(a), Load8Bytes(b)));
  } else if (kWidth == 8) {
    Store8(d, _mm_avg_epu8(Load8Bytes(a), Load8Bytes(b)));
  } else if (kWidth == 12) {
    Store8(d, _mm_avg_epu8(Load8Bytes(a), Load8Bytes(b)));
    // The load at a + 8 takes 8 bytes and so reads the first source up to byte 15, 4 past the
    // block. The second source is read for its 12 bytes only, and the store writes just the 4 that
    // belong to the row.
    Store4Bytes(d + 8, _mm_avg_epu8(Load8Bytes(a + 8), Load4Bytes(b + 8)));
  } else {
    // Whole 16-byte steps: width 20 takes one (x = 0, since 16 + 16 exceeds 20) and width 32 takes
    // two.
    for (int x = 0; x + 16 <= kWidth; x += 16)
      Store16(d + x, _mm_avg_epu8(Load16(a + x), Load16(b + x)));
    // True for width 20 only among the widths that get here; its last 4 bytes start at 16. The
    // first source is read up to byte 23.
    if (kWidth % 16 == 4)
      Store4Bytes(d + kWidth - 4, _mm_avg_epu8(Load8Bytes(a + kWidth - 4), Load4Bytes(b + kWidth - 4)));
  }
}

// Rows in pairs while the remaining height, less 2 a pair, stays above 0:
// an odd height gets one row more.
template <int kWidth>
void AveragePairs(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                  const uint8_t* second, int32_t height) {
  // Height 5 passes at 5, 3 and 1 and writes 6 rows; height 4 passes at 4 and 2 and writes 4. A
  // height of 0 or less writes nothing.
  for (; height > 0; height -= 2) {
    AverageRow<kWidth>(dst, first, second);
    AverageRow<kWidth>(dst + dst_stride, first + src_stride, second + src_stride);
    dst += 2 * dst_stride;
    first += 2 * src_stride;
    second += 2 * src_stride;
  }
}

// The 8 bytes at `p` from the aligned words at and after it, without a load
// that straddles a cache line: (low >> 8s) | (high << (64 - 8s)), a shift of
// 64 giving 0.
__m128i AlignedLoad8(const uint8_t* p) {
  // Distance past the previous 8-byte boundary, 0 to 7; both loads below then start on such a
  // boundary, and none can straddle a 64-byte line.
  const uintptr_t offset = reinterpret_cast<uintptr_t>(p) & 7;
  const uint8_t* base = p - offset;
  const __m128i low = Load8Bytes(base);
  // Read even when the offset is 0 and nothing of it is used, so the source must be readable for
  // 16 bytes from `base`.
  const __m128i high = Load8Bytes(base + 8);
  // With offset 3, low >> 24 leaves its bytes 3..7 in places 0..4, and high << 40 puts its bytes
  // 0..2 in places 5..7. The vector shifts take their count from a register and define a count of
  // 64, which a plain C++ shift of a 64-bit integer does not.
  return _mm_or_si128(_mm_srl_epi64(low, _mm_cvtsi32_si128(static_cast<int>(8 * offset))),
                      _mm_sll_epi64(high, _mm_cvtsi32_si128(static_cast<int>(64 - 8 * offset))));
}

// Or-ing the addresses leaves the low three bits clear only if both have them clear, so one test
// covers both pointers.
bool BothAligned8(const uint8_t* a, const uint8_t* b) {
  return ((reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(b)) & 7) == 0;
}

uintptr_t LineOffset(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p) & 63; }

// kRows is the number of bytes copied from each row; the number of rows is `height`. Source and
// destination rows must not overlap, as memcpy requires.
template <int kRows>
void CopyRows(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride, int32_t height) {
  for (int32_t y = 0; y < height; ++y)
    memcpy(dst + y * dst_stride, src + y * src_stride, kRows);
}

}  // namespace

// This kernel serves width 4 in all four tables; the variants for cache lines and wider registers
// begin at larger widths.
void WelsPlanesAverageW4_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                const uint8_t* second, int32_t height) {
  AveragePairs<4>(dst, dst_stride, first, src_stride, second, height);
}

void WelsPlanesAverageW8_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                const uint8_t* second, int32_t height) {
  AveragePairs<8>(dst, dst_stride, first, src_stride, second, height);
}

// Writes exactly 12 bytes a row, unlike the 16-wide kernels that stand in for width 12 in the
// other tables.
void WelsPlanesAverageW12_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                 const uint8_t* second, int32_t height) {
  AveragePairs<12>(dst, dst_stride, first, src_stride, second, height);
}

void WelsPlanesAverageW16_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                 const uint8_t* second, int32_t height) {
  AveragePairs<16>(dst, dst_stride, first, src_stride, second, height);
}

void WelsPlanesAverageW20_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                 const uint8_t* second, int32_t height) {
  AveragePairs<20>(dst, dst_stride, first, src_stride, second, height);
}

// Same instantiation as the MMX-named 16-wide kernel, so the two give identical results and touch
// the same bytes.
void WelsPlanesAverageW16_sse2(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                               const uint8_t* second, int32_t height) {
  AveragePairs<16>(dst, dst_stride, first, src_stride, second, height);
}

void WelsPlanesAverageW20_sse2(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                               const uint8_t* second, int32_t height) {
  AveragePairs<20>(dst, dst_stride, first, src_stride, second, height);
}

// Unaligned loads are taken only where the first source's row stays inside
// its 64-byte line; otherwise each row is built from aligned words.
void WelsPlanesAverageW8Line64_mmxext(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                      const uint8_t* second, int32_t height) {
  // Decided once per call from the first row's addresses. The second source's place in its line is
  // not looked at, only its 8-byte alignment. An offset of 56 with a misaligned second source goes
  // to the aligned words, while with both aligned it goes to the paired kernel.
  if (LineOffset(first) < 56 || BothAligned8(first, second)) {
    WelsPlanesAverageW8_mmxext(dst, dst_stride, first, src_stride, second, height);
    return;
  }
  // One row per pass, so an odd height writes no extra row here, unlike on the path above.
  for (int32_t y = 0; y < height; ++y)
    Store8(dst + y * dst_stride, _mm_avg_epu8(AlignedLoad8(first + y * src_stride),
                                              AlignedLoad8(second + y * src_stride)));
}

void WelsPlanesAverageW20Line64_sse2(uint8_t* dst, intptr_t dst_stride, const uint8_t* first, intptr_t src_stride,
                                     const uint8_t* second, int32_t height) {
  // The paired kernel reads 24 bytes of each first-source row (16, then 8 for the last 4), so 40
  // is the last offset at which that read ends within the 64-byte line: 40 + 24 = 64.
  if (LineOffset(first) <= 40 || BothAligned8(first, second)) {
    WelsPlanesAverageW20_sse2(dst, dst_stride, first, src_stride, second, height);
    return;
  }
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* a = first + y * src_stride;
    const uint8_t* b = second + y * src_stride;
    uint8_t* d = dst + y * dst_stride;
    Store8(d, _mm_avg_epu8(AlignedLoad8(a), AlignedLoad8(b)));
    Store8(d + 8, _mm_avg_epu8(AlignedLoad8(a + 8), AlignedLoad8(b + 8)));
    // Averages 8 bytes but stores 4, keeping the write to the block's 20 bytes.
    Store4Bytes(d + 16, _mm_avg_epu8(AlignedLoad8(a + 16), AlignedLoad8(b + 16)));
  }
}

// Exactly `height` rows (the original 4-wide copy wrote 8 rows for any
// height but 4).
void WelsPlanesCopyW4_mmx(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride,
                          int32_t height) {
  CopyRows<4>(dst, dst_stride, src, src_stride, height);
}

void WelsPlanesCopyW8_mmx(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride,
                          int32_t height) {
  CopyRows<8>(dst, dst_stride, src, src_stride, height);
}

void WelsPlanesCopyW12_mmx(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride,
                           int32_t height) {
  CopyRows<12>(dst, dst_stride, src, src_stride, height);
}

void WelsPlanesCopyW16_mmx(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride,
                           int32_t height) {
  CopyRows<16>(dst, dst_stride, src, src_stride, height);
}

void WelsPlanesCopyW20_mmx(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride,
                           int32_t height) {
  CopyRows<20>(dst, dst_stride, src, src_stride, height);
}

void WelsPlanesCopyW16_sse2(uint8_t* dst, intptr_t dst_stride, const uint8_t* src, intptr_t src_stride,
                            int32_t height) {
  // Moves each row with one unaligned 16-byte load and store, giving the same bytes as the 16-wide
  // memcpy form.
  for (int32_t y = 0; y < height; ++y)
    Store16(dst + y * dst_stride, Load16(src + y * src_stride));
}

// The only average table whose kernels all write just their own width. A caller indexes with width
// / 4 and must not call index 0, which is null.
const PPlanesAverageFunc g_kpfPlanesAverageMmxext[kPlanesAverageWidths] = {
    nullptr,
    WelsPlanesAverageW4_mmxext,
    WelsPlanesAverageW8_mmxext,
    WelsPlanesAverageW12_mmxext,
    WelsPlanesAverageW16_mmxext,
    WelsPlanesAverageW20_mmxext,
};
// Width 12 uses the 16-wide kernel, so the destination needs room for 4 more bytes on every row.
const PPlanesAverageFunc g_kpfPlanesAverageSse2[kPlanesAverageWidths] = {
    nullptr,
    WelsPlanesAverageW4_mmxext,
    WelsPlanesAverageW8_mmxext,
    WelsPlanesAverageW16_sse2,
    WelsPlanesAverageW16_sse2,
    WelsPlanesAverageW20_sse2,
};
// Widths 12 and 16 go to a kernel that asserts the second source lies 0 or 1 bytes past the first
// modulo 16; the other entries take any relative alignment. Those same two entries make the table
// depend on SSSE3.
const PPlanesAverageFunc g_kpfPlanesAverageLine64[kPlanesAverageWidths] = {
    nullptr,
    WelsPlanesAverageW4_mmxext,
    WelsPlanesAverageW8Line64_mmxext,
    WelsPlanesAverageW16Line64_ssse3,
    WelsPlanesAverageW16Line64_ssse3,
    WelsPlanesAverageW20Line64_sse2,
};
// Matches the SSE2 table up to width 16; only width 20 changes, to a kernel that writes 32 bytes a
// row and so needs 12 spare ones.
const PPlanesAverageFunc g_kpfPlanesAverageAvx2[kPlanesAverageWidths] = {
    nullptr,
    WelsPlanesAverageW4_mmxext,
    WelsPlanesAverageW8_mmxext,
    WelsPlanesAverageW16_sse2,
    WelsPlanesAverageW16_sse2,
    WelsPlanesAverageW32_avx2,
};
// Widths 12 and 20, which the search's widened blocks reach, copy their width.
const PPlanesCopyFunc g_kpfPlanesCopyMmx[kPlanesCopyWidths] = {
    nullptr, WelsPlanesCopyW4_mmx, WelsPlanesCopyW8_mmx, WelsPlanesCopyW12_mmx, WelsPlanesCopyW16_mmx,
    WelsPlanesCopyW20_mmx,
};
// Differs from the MMX table only at width 16.
const PPlanesCopyFunc g_kpfPlanesCopySse2[kPlanesCopyWidths] = {
    nullptr, WelsPlanesCopyW4_mmx, WelsPlanesCopyW8_mmx, WelsPlanesCopyW12_mmx, WelsPlanesCopyW16_sse2,
    WelsPlanesCopyW20_mmx,
};

}  // namespace wels
