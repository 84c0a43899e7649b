/*
 * Starts the collector script, reads its port and then leaves its output to a drain that keeps the
 * lines. Queries filter those lines by the text a record begins with and parse the matches anew on
 * each call, so they show what has arrived so far.
 */
#include "test/support/stats_collector_process.h"

#include <chrono>

#include "test/support/child_process.h"

namespace kiv_test {

namespace {

// How the collector's json.dumps begins a record of the kind.
std::string KindPrefix(const std::string& kind) { return "{\"kind\": \"" + kind + "\""; }

}  // namespace

StatsCollectorProcess::StatsCollectorProcess() {
  auto child = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/python3", FixturePath("stats_collector.py")});
  // The port must be read before the drain takes over the child.
  port_ = StartFixtureAndReadPort(child.get());
  drain_ = std::make_unique<OutputDrain>(std::move(child));
}

std::string StatsCollectorProcess::endpoint() const {
  return "localhost:" + std::to_string(port_);
}

std::vector<Json::Value> StatsCollectorProcess::Records(const std::string& kind) const {
  std::vector<Json::Value> out;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // The closing quote is part of the prefix, so "log" does not match "logs".
  const std::string prefix = KindPrefix(kind);
  for (const std::string& line : drain_->lines().Lines()) {
    if (!RecordedLines::StartsWith(line, prefix)) continue;
    Json::Value value;
    // A line that does not parse is left out, though WaitFor counts it by its prefix.
    if (reader->parse(line.data(), line.data() + line.size(), &value, nullptr)) {
      out.push_back(value);
    }
  }
  return out;
}

std::vector<Json::Value> StatsCollectorProcess::Logs() const {
  std::vector<Json::Value> out;
  for (const Json::Value& group : Records("logs")) {
    for (const Json::Value& log : group["logs"]) out.push_back(log);
  }
  return out;
}

bool StatsCollectorProcess::WaitFor(const std::string& kind, size_t count, int timeout_ms) const {
  return drain_->lines().WaitForPrefix(KindPrefix(kind), count,
                                       std::chrono::milliseconds(timeout_ms));
}

}  // namespace kiv_test
