// The pre-processing kernel tables hold the slots, in the order, that their
// strategies fill.
#include <stddef.h>

#include "codec/processing/denoise.h"
#include "codec/processing/downsample.h"
#include "codec/processing/vaa.h"

namespace wels {
namespace {

constexpr size_t kSlot = sizeof(void (*)());

static_assert(sizeof(SDenoiseKernels) == 2 * kSlot, "luma and chroma");
static_assert(offsetof(SDenoiseKernels, pfDenoiseChroma8) == kSlot, "luma first");

static_assert(sizeof(SDownsampleKernels) == 6 * kSlot, "six downsampling methods");
static_assert(offsetof(SDownsampleKernels, pfDownsampleThird) == 2 * kSlot, "2:1 forms first");
static_assert(offsetof(SDownsampleKernels, pfDownsampleGeneralAccurate) == 5 * kSlot, "accurate last");

static_assert(sizeof(SVaaKernels) == 5 * kSlot, "five statistics kernels");
static_assert(offsetof(SVaaKernels, pfVaaSad) == 2 * kSlot, "background kernels first");
static_assert(offsetof(SVaaKernels, pfVaaSadSsd) == 4 * kSlot, "SSD last");

}  // namespace
}  // namespace wels
