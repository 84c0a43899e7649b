/*
 * Runs a Python log-service fixture as a child process and answers queries from the lines it
 * prints. The constructor starts the child, reads its port and only then hands it to the drain,
 * whose recorded lines serve everything after. Commands go to the child's input and are
 * acknowledged in that same recorded output.
 */
#include "test/support/log_service_standin.h"

#include <chrono>

#include "test/support/child_process.h"

namespace kiv_test {

LogServiceStandin::LogServiceStandin(const std::vector<Credentials>& sets) {
  std::vector<std::string> args = {"/usr/bin/python3",
                                   FixturePath("log_service_standin.py"),
                                   "--dir", dir_.path()};
  for (const Credentials& set : sets) {
    args.insert(args.end(),
                {"--key-id", set.key_id, "--key-secret", set.key_secret});
    // The token flag directly follows its own set's key flags, and an empty token adds no flag.
    if (!set.token.empty()) args.insert(args.end(), {"--token", set.token});
  }
  auto child = std::make_unique<ChildProcess>(args);
  // Must come before the next line, which moves the child into the drain and leaves `child` null.
  port_ = StartFixtureAndReadPort(child.get());
  drain_ = std::make_unique<OutputDrain>(std::move(child));
}

std::string LogServiceStandin::endpoint() const {
  return "localhost:" + std::to_string(port_);
}

bool LogServiceStandin::Command(const std::string& command) {
  // Counted before the write, so an earlier acknowledgement of the same command is not taken for
  // this one: with two already recorded, the wait is for the third.
  size_t seen = drain_->lines().Count("OK " + command);
  if (!drain_->child()->Write(command + "\n")) return false;
  return drain_->lines().WaitFor("OK " + command, seen + 1);
}

std::vector<Json::Value> LogServiceStandin::Parsed(
    const std::string& prefix) const {
  std::vector<Json::Value> out;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (const std::string& line : drain_->lines().Lines()) {
    if (!RecordedLines::StartsWith(line, prefix)) continue;
    Json::Value value;
    const char* begin = line.data() + prefix.size();
    // A line whose rest is not valid JSON is skipped, so the result can be shorter than the count
    // WaitForGroups or WaitForTracks saw, which goes by prefix alone.
    if (reader->parse(begin, line.data() + line.size(), &value, nullptr)) {
      out.push_back(value);
    }
  }
  return out;
}

std::vector<Json::Value> LogServiceStandin::Groups() const {
  return Parsed("GROUP ");
}

std::vector<std::string> LogServiceStandin::RecordValues(const std::string& key) const {
  std::vector<std::string> values;
  for (const Json::Value& group : Groups()) {
    for (const Json::Value& log : group["logs"]) {
      for (const Json::Value& pair : log["contents"]) {
        // Each content entry is a [name, value] pair; a key repeated within a record gives one
        // value per occurrence.
        if (pair[0].asString() == key) values.push_back(pair[1].asString());
      }
    }
  }
  return values;
}

std::vector<Json::Value> LogServiceStandin::Tracks() const {
  return Parsed("TRACK ");
}

bool LogServiceStandin::WaitForGroups(size_t count, int timeout_ms) const {
  return drain_->lines().WaitForPrefix("GROUP ", count,
                                       std::chrono::milliseconds(timeout_ms));
}

bool LogServiceStandin::WaitForTracks(size_t count, int timeout_ms) const {
  return drain_->lines().WaitForPrefix("TRACK ", count,
                                       std::chrono::milliseconds(timeout_ms));
}

// Only builds the path, such as group-3.bin in the directory passed as --dir; it does not check
// that the file exists.
std::string LogServiceStandin::GroupFile(int n) const {
  return dir_.File("group-" + std::to_string(n) + ".bin");
}

}  // namespace kiv_test
