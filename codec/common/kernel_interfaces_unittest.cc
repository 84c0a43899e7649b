// The shared kernel tables and records have the slots and layouts their
// callers rely on.
#include <stddef.h>

#include <type_traits>

#include "codec/common/deblock.h"
#include "codec/common/level_limits.h"
#include "codec/common/mc.h"
#include "codec/common/planes_width.h"

namespace wels {
namespace {

constexpr size_t kSlot = sizeof(void (*)());

// Eight shared entries, then the four single-plane chroma entries.
static_assert(sizeof(SDeblockKernelTable) == 12 * kSlot, "twelve deblocking slots");
static_assert(offsetof(SDeblockKernelTable, pfChromaPlaneLt4V) == 8 * kSlot, "single-plane entries last");

static_assert(sizeof(SWelsMcFuncTable) == 10 * kSlot, "ten motion-compensation slots");

static_assert(sizeof(g_kpfPlanesAverageSse2) == 6 * kSlot, "widths 4 to 20 by width / 4");
static_assert(sizeof(g_kpfPlanesCopySse2) == 6 * kSlot, "widths 4 to 20 by width / 4");

// Eight little-endian 32-bit words; the last two hold two 16-bit halves each.
static_assert(sizeof(SWelsLevelLimit) == 32, "one entry is 32 bytes");
static_assert(offsetof(SWelsLevelLimit, uiMaxBitrate) == 16, "word 4");
static_assert(offsetof(SWelsLevelLimit, uiMaxCpbSize) == 20, "word 5");
static_assert(offsetof(SWelsLevelLimit, iMinVerticalMv) == 24, "word 6, low half");
static_assert(offsetof(SWelsLevelLimit, iMaxVerticalMv) == 26, "word 6, high half");
static_assert(offsetof(SWelsLevelLimit, uiMinCompressRatio) == 28, "word 7, low half");
static_assert(offsetof(SWelsLevelLimit, uiMaxMvsPerTwoMbs) == 30, "word 7, high half");
static_assert(sizeof(g_ksWelsLevelLimits) == 17 * sizeof(SWelsLevelLimit), "seventeen levels");

// Every portable form fits the slot it is stored in.
static_assert(std::is_same<decltype(&WelsMcChromaPair_c), PMcChromaPairFunc>::value, "WelsMcChromaPair_c");
static_assert(std::is_same<decltype(&WelsLumaHalfPlanes_c), PLumaHalfPlanesFunc>::value, "WelsLumaHalfPlanes_c");
static_assert(std::is_same<decltype(&WelsQuarterBlockFromPlanes_c), PQuarterBlockFromPlanesFunc>::value, "WelsQuarterBlockFromPlanes_c");
static_assert(std::is_same<decltype(&WelsQuarterRefFromPlanes_c), PQuarterRefFromPlanesFunc>::value, "WelsQuarterRefFromPlanes_c");

}  // namespace
}  // namespace wels
