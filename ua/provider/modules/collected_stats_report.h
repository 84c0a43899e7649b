#ifndef UA_PROVIDER_MODULES_COLLECTED_STATS_REPORT_H_
#define UA_PROVIDER_MODULES_COLLECTED_STATS_REPORT_H_

#include <map>
#include <string>

// One legacy statistics report of a peer connection as plain texts, so that
// it outlives the peer connection's report objects and can cross to the SDK
// core's threads: its time, its type name, the text form of its id and every
// value by display name.
struct CollectedStatsReport {
  double timestamp = 0;
  std::string type;
  std::string id;
  std::map<std::string, std::string> values;
};

#endif  // UA_PROVIDER_MODULES_COLLECTED_STATS_REPORT_H_
