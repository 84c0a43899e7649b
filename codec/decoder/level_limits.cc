/*
 * Finds a level's limits in a table converted from the integer rows of g_kiLevelLimitRows. The
 * table is built on the first lookup and lives until the program ends, so a returned pointer stays
 * valid.
 */
#include "codec/decoder/level_limits.h"

#include "codec/common/h264_tables.h"

namespace wels {
namespace {

struct LevelTable {
  SLevelLimits entries[kLevelCount];
  LevelTable() {
    for (int32_t i = 0; i < kLevelCount; ++i) {
      const int32_t* row = g_kiLevelLimitRows[i];
      // A negative last column means no limit and becomes 32767, the int16_t maximum, so
      // comparisons need no special case.
      entries[i] = {static_cast<uint8_t>(row[0]),   static_cast<uint32_t>(row[1]),
                    static_cast<uint32_t>(row[2]),  static_cast<uint32_t>(row[3]),
                    static_cast<uint32_t>(row[4]),  static_cast<uint32_t>(row[5]),
                    static_cast<int16_t>(row[6]),   static_cast<int16_t>(row[7]),
                    static_cast<uint16_t>(row[8]),  static_cast<int16_t>(row[9] < 0 ? 32767 : row[9])};
    }
  }
};

}  // namespace

const SLevelLimits* LevelLimitsOf(uint8_t level_idc, bool constraint_set3) {
  static const LevelTable table;
  if (level_idc == 11 && constraint_set3) level_idc = 9;
  for (const SLevelLimits& entry : table.entries) {
    if (entry.uiLevelIdc == level_idc) return &entry;
  }
  return nullptr;
}

}  // namespace wels
