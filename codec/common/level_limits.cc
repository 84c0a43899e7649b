/*
 * Builds the level table by converting generated rows of 32-bit integers, one entry per row and in
 * row order, to the field widths of SWelsLevelLimit.
 */
#include "codec/common/level_limits.h"

#include "codec/common/h264_tables.h"

namespace wels {
namespace {

// One entry from the generated rows of Table A-1; no vector limit is 32767.
constexpr SWelsLevelLimit Entry(int k) {
  const int32_t* row = g_kiLevelLimitRows[k];
  // The initialisers are positional, so row columns must follow the field order. A negative last
  // column means no limit: -1 becomes 32767, while 32 stays 32.
  return {static_cast<uint32_t>(row[0]), static_cast<uint32_t>(row[1]), static_cast<uint32_t>(row[2]),
          static_cast<uint32_t>(row[3]), static_cast<uint32_t>(row[4]), static_cast<uint32_t>(row[5]),
          static_cast<int16_t>(row[6]),  static_cast<int16_t>(row[7]),  static_cast<uint16_t>(row[8]),
          static_cast<uint16_t>(row[9] < 0 ? 32767 : row[9])};
}

static_assert(sizeof(SWelsLevelLimit) == 32, "eight 32-bit words per entry");
static_assert(sizeof(g_kiLevelLimitRows) / sizeof(g_kiLevelLimitRows[0]) == kLevelLimitCount, "17 levels");

}  // namespace

const SWelsLevelLimit g_ksWelsLevelLimits[kLevelLimitCount] = {
    Entry(0),  Entry(1),  Entry(2),  Entry(3),  Entry(4),  Entry(5),  Entry(6),  Entry(7),  Entry(8),
    Entry(9),  Entry(10), Entry(11), Entry(12), Entry(13), Entry(14), Entry(15), Entry(16),
};

}  // namespace wels
