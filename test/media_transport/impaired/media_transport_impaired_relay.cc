/*
 * Runs the relay script as a child process and turns its text output into values. The constructor
 * passes the settings on the command line and blocks until the "ready " line, which carries the
 * port; a failed start leaves the port at 0. Stop sends SIGTERM and then reads on until the
 * counters arrive as a JSON line.
 */
#include "test/media_transport/impaired/media_transport_impaired_relay.h"

#include <signal.h>

#include <cstdlib>
#include <sstream>

#include <json/json.h>

namespace kiv_test {
namespace {

// An interpreter's start alone can take seconds on a loaded machine.
constexpr int kStartTimeoutMs = 30000;

// Streams drop trailing zeros: 100.0 becomes "100", not the "100.000000" of std::to_string.
std::string Number(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

ImpairedRelay::Direction ReadDirection(const Json::Value& counted) {
  ImpairedRelay::Direction direction;
  direction.received = counted["received"].asInt64();
  direction.sent = counted["sent"].asInt64();
  direction.lost = counted["lost"].asInt64();
  return direction;
}

}  // namespace

ImpairedRelay::ImpairedRelay(const Settings& settings) : settings_(settings) {
  process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/python3", FixturePath("impairment_relay.py"), "--listen",
      settings.listen_ip + ":" + std::to_string(settings.listen_port), "--upstream", settings.upstream, "--delay-ms",
      Number(settings.delay_ms), "--loss", Number(settings.loss), "--seed",
      std::to_string(settings.seed)});
  std::string rest;
  if (process_->started() && process_->WaitForLine("ready ", &rest, kStartTimeoutMs))
    port_ = atoi(rest.c_str());
}

std::string ImpairedRelay::address() const {
  return settings_.listen_ip + ":" + std::to_string(port_);
}

ImpairedRelay::Counters ImpairedRelay::Stop() {
  Counters counters;
  // A second Stop finds process_ empty and returns the defaults, ok false and counts of -1.
  if (!process_ || !process_->Signal(SIGTERM)) return counters;
  std::string line;
  Json::Value parsed;
  Json::CharReaderBuilder builder;
  std::string errors;
  // Other output may precede the counters, so lines that are not a JSON object are skipped.
  while (process_->ReadLine(&line, 10000)) {
    std::istringstream in(line);
    if (line.empty() || line[0] != '{' || !Json::parseFromStream(builder, in, &parsed, &errors))
      continue;
    counters.ok = parsed.isMember("up") && parsed.isMember("down");
    counters.up = ReadDirection(parsed["up"]);
    counters.down = ReadDirection(parsed["down"]);
    break;
  }
  process_->Wait(10000);
  process_.reset();
  return counters;
}

}  // namespace kiv_test
