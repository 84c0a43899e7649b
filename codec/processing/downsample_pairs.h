#ifndef CODEC_PROCESSING_DOWNSAMPLE_PAIRS_H_
#define CODEC_PROCESSING_DOWNSAMPLE_PAIRS_H_

// The fixed-ratio average of the SSSE3 and later forms over gathered byte
// pairs, horizontal pairs first as in the portable form. Included only by
// files built with SSSE3 or later.

#include <stdint.h>
#include <tmmintrin.h>

namespace wels {

// Internal linkage: the files built for different instruction sets each
// keep their own copy (a shared inline copy could be one compiled for a
// later set than the caller's).
namespace {

// avg of each byte pair of `pairs`, as 8 words.
inline __m128i PairAverages(__m128i pairs) {
  const __m128i sums = _mm_maddubs_epi16(pairs, _mm_set1_epi8(1));
  return _mm_srli_epi16(_mm_add_epi16(sums, _mm_set1_epi16(1)), 1);
}

// avg(avg(top pair), avg(bottom pair)) of 8 pairs, as 8 words.
inline __m128i AveragePairs(__m128i top_pairs, __m128i bottom_pairs) {
  return _mm_avg_epu16(PairAverages(top_pairs), PairAverages(bottom_pairs));
}

}  // namespace
}  // namespace wels

#endif  // CODEC_PROCESSING_DOWNSAMPLE_PAIRS_H_
