#ifndef TEST_SUPPORT_LOG_SERVICE_STANDIN_H_
#define TEST_SUPPORT_LOG_SERVICE_STANDIN_H_

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "test/support/output_drain.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {

// The log-service stand-in (test/fixtures/log_service_standin.py) as a child
// process: the groups it accepted and the tracking requests it saw, decoded
// from its output, and its fault commands.
class LogServiceStandin {
 public:
  struct Credentials {
    std::string key_id;
    std::string key_secret;
    std::string token;  // empty: requests may carry any or none
  };
  // Requests must be signed with one of the sets.
  explicit LogServiceStandin(const std::vector<Credentials>& sets);
  LogServiceStandin(const std::string& key_id, const std::string& key_secret,
                    const std::string& token = "")
      : LogServiceStandin(std::vector<Credentials>{{key_id, key_secret, token}}) {}
  LogServiceStandin(const LogServiceStandin&) = delete;
  LogServiceStandin& operator=(const LogServiceStandin&) = delete;

  int port() const { return port_; }
  // "localhost:<port>", the endpoint to configure.
  std::string endpoint() const;
  // Sends "mode <fault>" or "push <fault>" and waits for its acknowledgement.
  bool Command(const std::string& command);
  // Accepted groups ("GROUP" lines) and tracking requests ("TRACK" lines).
  std::vector<Json::Value> Groups() const;
  std::vector<Json::Value> Tracks() const;
  // The values of `key` in the records of the accepted groups, in arrival
  // order.
  std::vector<std::string> RecordValues(const std::string& key) const;
  bool WaitForGroups(size_t count, int timeout_ms = 10000) const;
  bool WaitForTracks(size_t count, int timeout_ms = 10000) const;
  size_t Rejects() const { return drain_->lines().CountPrefix("REJECT "); }
  // The opened body of the n-th accepted group.
  std::string GroupFile(int n) const;
  const RecordedLines& lines() const { return drain_->lines(); }

 private:
  std::vector<Json::Value> Parsed(const std::string& prefix) const;

  ScopedTempDir dir_;
  std::unique_ptr<OutputDrain> drain_;
  int port_ = 0;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_LOG_SERVICE_STANDIN_H_
