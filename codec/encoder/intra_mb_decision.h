#ifndef CODEC_ENCODER_INTRA_MB_DECISION_H_
#define CODEC_ENCODER_INTRA_MB_DECISION_H_

// The intra decision of a whole macroblock: its set-up in the intra loops,
// the two Intra 4x4 decisions (full, and pruned for low complexity) that
// code their blocks as they go, and the completion that codes the luma and
// chroma of the chosen prediction.

#include <stdint.h>

namespace wels {

struct SMB;
struct SMbCache;
struct SWelsMD;
struct sWelsEncCtx;

// Pointers into the pictures, cleared coding state and the neighbour caches
// of `mb` in the context's current layer.
void MdIntraMbInit(sWelsEncCtx* context, SMB* mb, SMbCache* cache);

// The decisions over all 16 blocks: the running total plus 24 lambda, the
// total stopping once it reaches md->iCostLuma.
int32_t MdI4x4(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache);
int32_t MdI4x4Fast(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache);
// The function-table forms: the macroblock becomes Intra 4x4 when the
// decision is strictly cheaper than md->iCostLuma; -> the best cost. The
// fast form first asks whether the source macroblock is textured.
int32_t MdI4x4Try(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache);
int32_t MdI4x4FastTry(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache);

// Intra 16x16 first, then the completion.
void MdIntraMb(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache);
// The Intra 4x4 slot, the Intra 16x16 luma coding when that type stays,
// then the chroma decision and coding.
void MdIntraMbFinish(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache);
// The completion alone, for a decision that chose between the two already.
void MdIntraMbComplete(sWelsEncCtx* context, SWelsMD* md, SMB* mb, SMbCache* cache);

}  // namespace wels

#endif  // CODEC_ENCODER_INTRA_MB_DECISION_H_
