#ifndef CODEC_ENCODER_INTRA_NEIGHBOUR_CACHE_H_
#define CODEC_ENCODER_INTRA_NEIGHBOUR_CACHE_H_

// What the intra decision of a macroblock needs of its coded neighbours:
// their non-zero counts and intra 4x4 modes next to its own blocks, and
// which neighbours exist; and whether a source macroblock is textured.

#include <stdint.h>

namespace wels {

struct SMB;
struct SMbCache;
struct sWelsEncCtx;

// Loads the cache's non-zero counts and intra modes of the left and upper
// neighbours of `mb` (-1 where there is none) and uiNeighbourAvail;
// mb_width is the picture's width in macroblocks.
void WelsFillIntraNeighbourCache(SMbCache* cache, const SMB* mb, int32_t mb_width);

// The texture measure of the 16x16 source block, at the current layer's
// source stride, above 149.
bool WelsMbIsTextured(const sWelsEncCtx* context, const uint8_t* pixels);

}  // namespace wels

#endif  // CODEC_ENCODER_INTRA_NEIGHBOUR_CACHE_H_
