#include "ua/api/stats_impl/stats_key.h"

namespace {

// The list gives each number beside its enumerator: a line out of place
// stops the build instead of shifting every later key.
#define STATS_KEY(number, name, text) static_assert(name == number, "stats key out of order");
#include "ua/api/stats_impl/stats_key_list.inc"
#undef STATS_KEY

const char* const kStatsKeyTexts[] = {
#define STATS_KEY(number, name, text) text,
#include "ua/api/stats_impl/stats_key_list.inc"
#undef STATS_KEY
};

static_assert(sizeof(kStatsKeyTexts) / sizeof(kStatsKeyTexts[0]) == kStatsKeyCount,
              "one text per stats key");

}  // namespace

std::string StatsKeyToString(int32_t key) {
  // Unsigned compare: negative numbers fall outside the table too.
  if (static_cast<uint32_t>(key) >= static_cast<uint32_t>(kStatsKeyCount)) return std::string();
  return kStatsKeyTexts[key];
}
