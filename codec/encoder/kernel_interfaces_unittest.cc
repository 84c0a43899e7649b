// The encoder's kernel tables hold the slots their fill routines manage and
// the signatures of its kernel families compile together.
#include <stddef.h>

#include <type_traits>

#include "codec/common/block_metrics.h"
#include "codec/encoder/coefficient_scan.h"
#include "codec/encoder/distortion_kernels.h"
#include "codec/encoder/intra_cost.h"
#include "codec/common/intra_prediction.h"
#include "codec/encoder/quantisation.h"
#include "codec/encoder/texture_measure.h"
#include "codec/encoder/trellis_quant.h"

namespace wels {
namespace {

// One function pointer is the unit of the size checks below, so the expected slot counts hold for
// 32-bit and 64-bit pointers alike.
constexpr size_t kSlot = sizeof(void (*)());

static_assert(BLOCK_SIZE_ALL == 7, "seven block sizes");
// 56 is 7 block sizes times six arrays, which makes 42, plus 1 + 1 + 6 + 5 + 1 = 14 single slots.
// Adding or removing a slot fails here until the count is brought up to date.
static_assert(sizeof(SDistortionKernels) == 56 * kSlot,
              "six per-size arrays, the SSD, 8x8-Hadamard, six unused, five intra-cost and quarters slots");
static_assert(sizeof(STextureKernels) == 2 * kSlot, "texture and fill slots");

static_assert(sizeof(SScanKernels) == 5 * kSlot, "two 4x4, transform-skip, AC and 8x8 scans");
static_assert(sizeof(STrellisQuantKernels) == 3 * kSlot, "4x4, 8x8 and DC trellis");
// The three mode counts size the table's arrays; kernel_slots_unittest.cc expects the same total
// as 28.
static_assert(sizeof(SIntraPredKernels) ==
                  (kIntra4x4PredModes + kIntra16x16PredModes + kIntraChromaPredModes) * kSlot,
              "one predictor per mode");
// sizeof does not evaluate its operand, so the member's size can be taken without an object.
static_assert(sizeof(SQuantisationKernels::pfGetLastNonZero) == 6 * kSlot, "block categories 0 to 5");

// Every portable form fits the slot it is stored in.
static_assert(std::is_same<decltype(&WelsSampleSad16x16_c), PSampleSadSatdCostFunc>::value, "WelsSampleSad16x16_c");
// is_same demands the exact pointer type, so a changed parameter or return type stops the build
// here. It says nothing about the right slot: the 16x16 SAD and this 4x8 SATD share one type, and
// swapping them would still compile.
static_assert(std::is_same<decltype(&WelsSampleSatd4x8_c), PSampleSadSatdCostFunc>::value, "WelsSampleSatd4x8_c");
static_assert(std::is_same<decltype(&WelsSampleSatd16x16Hadamard8x8_c), PSampleSadSatdCostFunc>::value, "WelsSampleSatd16x16Hadamard8x8_c");
static_assert(std::is_same<decltype(&WelsSampleSsd4x4_c), PSampleSsd4x4Func>::value, "WelsSampleSsd4x4_c");
static_assert(std::is_same<decltype(&WelsSampleSadQuarters16x16_c), PSampleSubBlockCostFunc>::value, "WelsSampleSadQuarters16x16_c");
static_assert(std::is_same<decltype(&WelsSampleSsd4x4Blocks16x16_c), PSampleSubBlockCostFunc>::value, "WelsSampleSsd4x4Blocks16x16_c");
static_assert(std::is_same<decltype(&WelsSampleSadCross8x8_c), PSampleSadCrossFunc>::value, "WelsSampleSadCross8x8_c");
static_assert(std::is_same<decltype(&WelsSampleSadTriple16x16_c), PSampleSadTripleFunc>::value, "WelsSampleSadTriple16x16_c");
static_assert(std::is_same<decltype(&WelsSampleSadQuad4x4_c), PSampleSadQuadFunc>::value, "WelsSampleSadQuad4x4_c");
// The four scans share one type as well, so only a test of the values can tell their orders apart.
static_assert(std::is_same<decltype(&WelsScan4x4_c), PScanFunc>::value, "WelsScan4x4_c");
static_assert(std::is_same<decltype(&WelsScan4x4Ac_c), PScanFunc>::value, "WelsScan4x4Ac_c");
static_assert(std::is_same<decltype(&WelsScan4x4TransformSkip_c), PScanFunc>::value, "WelsScan4x4TransformSkip_c");
static_assert(std::is_same<decltype(&WelsScan8x8_c), PScanFunc>::value, "WelsScan8x8_c");
static_assert(std::is_same<decltype(&WelsCavlcParamCal_c), PCavlcParamCalFunc>::value, "WelsCavlcParamCal_c");
static_assert(std::is_same<decltype(&WelsMbTextureVariance_c), PMbTextureVarianceFunc>::value, "WelsMbTextureVariance_c");
static_assert(std::is_same<decltype(&WelsSetInt32x16_c), PSetInt32x16Func>::value, "WelsSetInt32x16_c");

}  // namespace
}  // namespace wels
