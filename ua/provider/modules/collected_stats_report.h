#ifndef UA_PROVIDER_MODULES_COLLECTED_STATS_REPORT_H_
#define UA_PROVIDER_MODULES_COLLECTED_STATS_REPORT_H_

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

// One raw statistics report of a peer connection, as its stats collector
// hands it over about once a second: the report's id and type, its time and
// its named values. The statistics stack converts a list of them into the
// key/value maps the SDK core reads.
struct CollectedStatsReport {
  std::string id;
  std::string type;
  int64_t timestamp_ms = 0;
  std::vector<std::pair<std::string, std::string>> values;
};

#endif  // UA_PROVIDER_MODULES_COLLECTED_STATS_REPORT_H_
