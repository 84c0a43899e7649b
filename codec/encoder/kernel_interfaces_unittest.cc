// The encoder's kernel tables hold the slots their fill routines manage and
// the signatures of its kernel families compile together.
#include <stddef.h>

#include "codec/encoder/block_metrics.h"
#include "codec/encoder/coefficient_scan.h"
#include "codec/encoder/intra_cost.h"
#include "codec/encoder/intra_prediction.h"
#include "codec/encoder/quantisation.h"
#include "codec/encoder/texture_measure.h"
#include "codec/encoder/trellis_quant.h"

namespace wels {
namespace {

constexpr size_t kSlot = sizeof(void (*)());

static_assert(BLOCK_SIZE_ALL == 7, "seven block sizes");

static_assert(sizeof(SScanKernels) == 5 * kSlot, "two 4x4, transform-skip, AC and 8x8 scans");
static_assert(sizeof(STrellisQuantKernels) == 3 * kSlot, "4x4, 8x8 and DC trellis");
static_assert(sizeof(SIntraPredKernels) ==
                  (kIntra4x4PredModes + kIntra16x16PredModes + kIntraChromaPredModes) * kSlot,
              "one predictor per mode");
static_assert(sizeof(SQuantisationKernels::pfGetLastNonZero) == 6 * kSlot, "block categories 0 to 5");

}  // namespace
}  // namespace wels
