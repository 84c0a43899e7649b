// The SSSE3 multi-candidate SADs (three-candidate forms copy the third SAD
// into the fourth entry) and their line-aware forms, which rebuild a
// candidate row crossing a 64-byte line from the two aligned 16-byte blocks
// holding it (PALIGNR by the row's offset in its block).
#include <tmmintrin.h>

#include "codec/common/block_metrics.h"
#include "codec/common/sad_body.h"

namespace wels {
namespace {

// The base argument is the 16-byte block in which the first candidate row starts, not the row
// itself; the offset inside that block is fixed by which function is picked.
typedef int32_t (*PSplitSad)(const uint8_t* src, intptr_t src_pitch, const uint8_t* base, intptr_t pitch);

// K is a template argument because PALIGNR takes its shift as an immediate, so a run-time offset
// has to select among ready-made functions. Both base and pitch must be multiples of 16 for the
// aligned loads.
template <int H, int K>
int32_t SadRealigned(const uint8_t* src, intptr_t src_pitch, const uint8_t* base, intptr_t pitch) {
  // PSADBW leaves one partial sum in each 64-bit half. A half grows by at most 8 * 255 = 2040 a
  // row, so 16 rows reach 32640 and the 32-bit additions cannot overflow.
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < H; ++y) {
    // With K in 1..15 the row really has bytes in both blocks, so neither load touches a block
    // that holds none of the candidate. For K = 5 the result is bytes 5..15 of lo followed by
    // bytes 0..4 of hi.
    const uint8_t* block = base + pitch * y;
    const __m128i lo = AlignedRows::Load16(block);
    const __m128i hi = AlignedRows::Load16(block + 16);
    sum = _mm_add_epi32(sum, _mm_sad_epu8(AlignedRows::Load16(src + src_pitch * y), _mm_alignr_epi8(hi, lo, K)));
  }
  // The total is spread over the two 64-bit halves, so both have to be combined.
  return SumHalves(sum);
}

// One realignment per offset in the 16-byte block; 0 and 8 never split.
template <int H>
struct SplitSads {
  // Indexed by the candidate address modulo 16. The null entries are never called because
  // SplitsLine16 demands a non-zero address modulo 8; letting offset 56 through that test would
  // jump through the null at index 8.
  static constexpr PSplitSad kByOffset[16] = {nullptr,
                                              SadRealigned<H, 1>,
                                              SadRealigned<H, 2>,
                                              SadRealigned<H, 3>,
                                              SadRealigned<H, 4>,
                                              SadRealigned<H, 5>,
                                              SadRealigned<H, 6>,
                                              SadRealigned<H, 7>,
                                              nullptr,
                                              SadRealigned<H, 9>,
                                              SadRealigned<H, 10>,
                                              SadRealigned<H, 11>,
                                              SadRealigned<H, 12>,
                                              SadRealigned<H, 13>,
                                              SadRealigned<H, 14>,
                                              SadRealigned<H, 15>};
};
// Indexing with a run-time value needs the array to exist in memory, and before C++17 a static
// constexpr member gets its storage from this definition.
template <int H>
constexpr PSplitSad SplitSads<H>::kByOffset[16];

// The aligned source against one candidate: the aligned loads of the split
// path need a candidate pitch that is a multiple of 16.
template <int H>
int32_t SadCache64(const uint8_t* src, intptr_t src_pitch, const uint8_t* candidate, intptr_t pitch) {
  // The path is chosen once, from the first row. With a pitch that is not a multiple of 64 later
  // rows may lie differently in their lines, but both paths compute the same sum, so the choice
  // affects speed and not the result.
  if (!SplitsLine16(candidate))
    return BlockSad<16, H, AlignedRows>(src, src_pitch, candidate, pitch);
  // Every row must keep the first row's offset in its 16-byte block. A pitch of 24 would put the
  // second row's block at 8 modulo 16, where an aligned load faults and K would no longer fit.
  assert(pitch % 16 == 0);
  // For a candidate at offset 61 of its line, 61 & 0x37 is 0x35, above 0x30, so it counts as
  // split. The offset here is 13, the base moves back to 48, and entry 13 joins bytes 48..63 of
  // this line with the first 16 of the next.
  const uintptr_t offset = reinterpret_cast<uintptr_t>(candidate) & 15;
  return SplitSads<H>::kByOffset[offset](src, src_pitch, candidate - offset, pitch);
}

}  // namespace

// In the Cache64 multi-candidate forms one split candidate is enough to leave the SSE2 batch; each
// candidate then goes through SadCache64 alone, where those that do not split still take the plain
// load. The 16 passed there is the source pitch, so src is a packed block of 16-byte rows. The
// quad _ssse3 form wants results 16-byte aligned. The split path needs a candidate stride that is
// a multiple of 16.
#define WELS_SSSE3_FORM(W, H)                                                                                          \
  void WelsSampleSadTriple##W##x##H##_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1,                  \
                                            const uint8_t* c2, intptr_t candidate_stride, int32_t* results) {          \
    TripleSad<W, H, true, AlignedRows>(src, c0, c1, c2, candidate_stride, results);                                    \
  }                                                                                                                    \
  void WelsSampleSadQuad##W##x##H##_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1, const uint8_t* c2, \
                                          const uint8_t* c3, intptr_t candidate_stride, int32_t* results) {            \
    assert(Aligned16(results));                                                                                        \
    QuadSad<W, H, AlignedRows>(src, c0, c1, c2, c3, candidate_stride, results);                                        \
  }                                                                                                                    \
  int32_t WelsSampleSad##W##x##H##Cache64_ssse3(const uint8_t* a, int32_t stride_a, const uint8_t* b,                  \
                                                int32_t stride_b) {                                                    \
    return SadCache64<H>(a, stride_a, b, stride_b);                                                                    \
  }                                                                                                                    \
  void WelsSampleSadTriple##W##x##H##Cache64_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1,           \
                                                   const uint8_t* c2, intptr_t candidate_stride, int32_t* results) {   \
    if (!SplitsLine16(c0) && !SplitsLine16(c1) && !SplitsLine16(c2))                                                   \
      return WelsSampleSadTriple##W##x##H##_sse2(src, c0, c1, c2, candidate_stride, results);                          \
    results[0] = SadCache64<H>(src, 16, c0, candidate_stride);                                                         \
    results[1] = SadCache64<H>(src, 16, c1, candidate_stride);                                                         \
    results[2] = SadCache64<H>(src, 16, c2, candidate_stride);                                                         \
  }                                                                                                                    \
  void WelsSampleSadQuad##W##x##H##Cache64_ssse3(const uint8_t* src, const uint8_t* c0, const uint8_t* c1,             \
                                                 const uint8_t* c2, const uint8_t* c3, intptr_t candidate_stride,      \
                                                 int32_t* results) {                                                   \
    if (!SplitsLine16(c0) && !SplitsLine16(c1) && !SplitsLine16(c2) && !SplitsLine16(c3))                              \
      return WelsSampleSadQuad##W##x##H##_sse2(src, c0, c1, c2, c3, candidate_stride, results);                        \
    results[0] = SadCache64<H>(src, 16, c0, candidate_stride);                                                         \
    results[1] = SadCache64<H>(src, 16, c1, candidate_stride);                                                         \
    results[2] = SadCache64<H>(src, 16, c2, candidate_stride);                                                         \
    results[3] = SadCache64<H>(src, 16, c3, candidate_stride);                                                         \
  }
// Each line defines five functions. The width stays 16 because SadCache64 is written for 16-byte
// rows, and only the height is passed on to it.
WELS_SSSE3_FORM(16, 16)
WELS_SSSE3_FORM(16, 8)
#undef WELS_SSSE3_FORM

}  // namespace wels
