#ifndef UA_API_STATS_IMPL_STATS_KEY_H_
#define UA_API_STATS_IMPL_STATS_KEY_H_

#include <stdint.h>

#include <map>
#include <string>

// The numbered keys of every statistics report. Records hold the numbers;
// only the message builder turns them into their short texts.
enum StatsKey : int32_t {
#define STATS_KEY(number, name, text) name = number,
#include "ua/api/stats_impl/stats_key_list.inc"
#undef STATS_KEY
  kStatsKeyCount
};

// One report: key number to value text, kept in key order (the order the
// packed "args" text lists them in).
using StatsEventMap = std::map<int32_t, std::string>;

// The short text of a key; the empty text for a number outside the table
// (negative ones included), which is no error.
std::string StatsKeyToString(int32_t key);

#endif  // UA_API_STATS_IMPL_STATS_KEY_H_
