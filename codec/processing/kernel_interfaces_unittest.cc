// The pre-processing kernel tables hold the slots, in the order, that their
// strategies fill.
#include <stddef.h>

#include <type_traits>

#include "codec/processing/denoise.h"
#include "codec/processing/downsample.h"
#include "codec/processing/vaa.h"

namespace wels {
namespace {

// Sizes and offsets below are counted in this unit, so 2 * kSlot is 16 bytes where a function
// pointer takes 8.
constexpr size_t kSlot = sizeof(void (*)());

// An extra pointer or any padding in the table stops the build here.
static_assert(sizeof(SDenoiseKernels) == 2 * kSlot, "luma and chroma");
static_assert(offsetof(SDenoiseKernels, pfDenoiseChroma8) == kSlot, "luma first");

static_assert(sizeof(SDownsampleKernels) == 6 * kSlot, "six downsampling methods");
static_assert(offsetof(SDownsampleKernels, pfDownsampleThird) == 2 * kSlot, "2:1 forms first");
// Offset 5 of 6 slots is the last one; together with the size check, nothing can follow it.
static_assert(offsetof(SDownsampleKernels, pfDownsampleGeneralAccurate) == 5 * kSlot, "accurate last");

static_assert(sizeof(SVaaKernels) == 5 * kSlot, "five statistics kernels");
// Two slots must come before this one, so a kernel moved across that boundary is caught even when
// the table's size stays the same.
static_assert(offsetof(SVaaKernels, pfVaaSad) == 2 * kSlot, "background kernels first");
static_assert(offsetof(SVaaKernels, pfVaaSadSsd) == 4 * kSlot, "SSD last");

// Every portable form fits the slot it is stored in.
static_assert(std::is_same<decltype(&WelsVpDenoiseLuma8_c), PDenoiseFunc>::value, "WelsVpDenoiseLuma8_c");
// is_same wants the exact pointer type. A noexcept on the kernel alone would still convert to the
// slot's type in C++17, yet fails here. decltype does not evaluate its operand, so naming a kernel
// here does not call it.
static_assert(std::is_same<decltype(&WelsVpDenoiseChroma8_c), PDenoiseFunc>::value, "WelsVpDenoiseChroma8_c");
static_assert(std::is_same<decltype(&DownsampleHalf_c), PDownsampleFixedFunc>::value, "DownsampleHalf_c");
static_assert(std::is_same<decltype(&DownsampleThird_c), PDownsampleFixedFunc>::value, "DownsampleThird_c");
static_assert(std::is_same<decltype(&DownsampleQuarter_c), PDownsampleFixedFunc>::value, "DownsampleQuarter_c");
// The two bilinear forms share a second slot type, apart from the fixed-ratio forms above.
static_assert(std::is_same<decltype(&DownsampleBilinearFast_c), PDownsampleGeneralFunc>::value, "DownsampleBilinearFast_c");
static_assert(std::is_same<decltype(&DownsampleBilinearAccurate_c), PDownsampleGeneralFunc>::value, "DownsampleBilinearAccurate_c");
static_assert(std::is_same<decltype(&WelsVaaSadBgd_c), PVaaSadBgdFunc>::value, "WelsVaaSadBgd_c");
static_assert(std::is_same<decltype(&WelsVaaSadSsdBgd_c), PVaaSadSsdBgdFunc>::value, "WelsVaaSadSsdBgd_c");
static_assert(std::is_same<decltype(&WelsVaaSad_c), PVaaSadFunc>::value, "WelsVaaSad_c");
static_assert(std::is_same<decltype(&WelsVaaSadVar_c), PVaaSadVarFunc>::value, "WelsVaaSadVar_c");
static_assert(std::is_same<decltype(&WelsVaaSadSsd_c), PVaaSadSsdFunc>::value, "WelsVaaSadSsd_c");

}  // namespace
}  // namespace wels
