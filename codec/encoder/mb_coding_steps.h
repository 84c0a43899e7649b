#ifndef CODEC_ENCODER_MB_CODING_STEPS_H_
#define CODEC_ENCODER_MB_CODING_STEPS_H_

// Small steps of the macroblock loops: the mode-decision lambda of a QP, the
// QP raised for a macroblock CAVLC cannot code, the non-zero counts handed
// to the syntax writer, and an 8x8 block's levels regrouped into the four
// 4x4 blocks that CAVLC codes.

#include <stdint.h>

namespace wels {

struct SMB;
struct SMbCache;

// The lambda of mode decision at luma QP 0..51.
int32_t MdLambda(int32_t qp);

// Luma QP + 2, and the chroma QP of the new luma QP with the PPS's offset.
void RaiseMbQp(SMB* mb, int32_t chroma_qp_offset);

// The macroblock's 24 non-zero counts into the cache's own entries.
void CopyNzcToCache(const SMB* mb, SMbCache* cache);

// Level k of an 8x8 block (in its scan order) becomes level k / 4 of 4x4
// block k mod 4, the four blocks CAVLC codes for it.
void SplitTransform8x8ForCavlc(int16_t* blocks, const int16_t* levels_8x8);

}  // namespace wels

#endif  // CODEC_ENCODER_MB_CODING_STEPS_H_
