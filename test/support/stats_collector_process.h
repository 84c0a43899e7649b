#ifndef TEST_SUPPORT_STATS_COLLECTOR_PROCESS_H_
#define TEST_SUPPORT_STATS_COLLECTOR_PROCESS_H_

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "test/support/output_drain.h"

namespace kiv_test {

// The statistics collector stand-in (test/fixtures/stats_collector.py) as a
// child process: every web-tracking GET and every PutLogs it answered, one
// decoded JSON record each, in arrival order.
//
//   kiv_test::StatsCollectorProcess collector;
//   ... name collector.endpoint() as the log service and tracking host ...
//   ASSERT_TRUE(collector.WaitFor("track", 2));
//   for (const Json::Value& log : collector.Logs()) ... log["fields"]["evetid"]
class StatsCollectorProcess {
 public:
  StatsCollectorProcess();
  StatsCollectorProcess(const StatsCollectorProcess&) = delete;
  StatsCollectorProcess& operator=(const StatsCollectorProcess&) = delete;

  bool started() const { return port_ > 0; }
  int port() const { return port_; }
  // "localhost:<port>": libcurl resolves "<project>.localhost" to loopback.
  std::string endpoint() const;
  // The records of one kind: "track" (a GET), "logs" (a PutLogs), "reject".
  std::vector<Json::Value> Records(const std::string& kind) const;
  // Every log of every PutLogs, in order: {"time", "fields", "args"}.
  std::vector<Json::Value> Logs() const;
  // Waits until `count` records of the kind arrived.
  bool WaitFor(const std::string& kind, size_t count, int timeout_ms = 20000) const;

 private:
  std::unique_ptr<OutputDrain> drain_;
  int port_ = 0;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_STATS_COLLECTOR_PROCESS_H_
