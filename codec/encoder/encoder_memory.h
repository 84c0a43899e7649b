#ifndef CODEC_ENCODER_ENCODER_MEMORY_H_
#define CODEC_ENCODER_ENCODER_MEMORY_H_

// Every buffer of an encoder instance: allocated in one fixed order once the
// context, its allocator, its record copy and its function table exist, and
// released in one fixed order with them. A picture-size change re-creates
// only the part that depends on the size.

#include <stdint.h>

namespace wels {

struct SavedParamSetLists;
struct sWelsEncCtx;

// 0, or the failing step's code (1 for memory) with what was allocated left
// for FreeMemorySvc. `saved` (may be null) seeds a listing id strategy.
int32_t RequestMemorySvc(sWelsEncCtx** context, const SavedParamSetLists* saved);
// Releases everything, the allocator and the context; *context is null
// afterwards. Tolerates missing members and a null context.
void FreeMemorySvc(sWelsEncCtx** context);

// After the record took a new picture size: the size-dependent buffers
// released, then made again. The record, function table, allocator,
// parameter sets, long-term and rate-control state and the reference lists
// stay.
void FreeMemoryResolutionChange(sWelsEncCtx* context);
int32_t RequestMemoryResolutionChange(sWelsEncCtx* context);

}  // namespace wels

#endif  // CODEC_ENCODER_ENCODER_MEMORY_H_
