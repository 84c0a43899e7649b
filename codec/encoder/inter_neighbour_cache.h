#ifndef CODEC_ENCODER_INTER_NEIGHBOUR_CACHE_H_
#define CODEC_ENCODER_INTER_NEIGHBOUR_CACHE_H_

// The loader of a P macroblock's prediction cache from its coded neighbours:
// their vectors and reference indexes next to the macroblock, their costs
// and, for skipped neighbours, their skip SADs.

#include <stdint.h>

namespace wels {

struct SMB;
struct SMvPredCache;

// (cache, macroblock, picture width in macroblocks, the analysis's
// background flag per macroblock or null)
typedef void (*PFillNeighbourCacheFunc)(SMvPredCache* cache, const SMB* mb, int32_t mb_width,
                                        const int8_t* background);

void WelsFillNeighbourCache(SMvPredCache* cache, const SMB* mb, int32_t mb_width, const int8_t* background);
// The same; a background neighbour gives no skip SAD.
void WelsFillNeighbourCacheBgd(SMvPredCache* cache, const SMB* mb, int32_t mb_width, const int8_t* background);

}  // namespace wels

#endif  // CODEC_ENCODER_INTER_NEIGHBOUR_CACHE_H_
