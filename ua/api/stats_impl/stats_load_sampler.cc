/*
 * Keeps the latest processor and memory texts, refreshed from a JSON report that an installed
 * callable returns. Sample takes the lock twice: first to check the interval and copy the
 * callable, then, after the call and the parsing, to store the figures.
 */
#include "ua/api/stats_impl/stats_load_sampler.h"

#include <json/json.h>

#include <memory>
#include <utility>

#include "webrtc/rtc_base/logging.h"

namespace {

constexpr char kLoadTag[] = "PASS_KIVSDK_StatsReport";
constexpr int64_t kSampleIntervalMs = 2000;

}  // namespace

StatsLoadSampler::StatsLoadSampler(std::function<int64_t()> wall_clock_ms)
    : wall_clock_ms_(std::move(wall_clock_ms)) {}

void StatsLoadSampler::SetReportCallback(const std::function<std::string()>& load_report) {
  rtc::MutexLock lock(&mutex_);
  load_report_ = load_report;
}

void StatsLoadSampler::Sample() {
  std::function<std::string()> load_report;
  {
    rtc::MutexLock lock(&mutex_);
    const int64_t now = wall_clock_ms_();
    if (now - last_sample_ms_ < kSampleIntervalMs) return;
    // The time is stored before the call, so a missing callable, an empty answer or bad JSON also
    // uses up the interval, and a second thread arriving meanwhile returns early.
    last_sample_ms_ = now;
    load_report = load_report_;
  }
  if (!load_report) {
    RTC_LOG_TAG(LS_INFO, kLoadTag) << "[RTCSTATS]Fetch Info Callback NULL";
    return;
  }
  const std::string text = load_report();
  if (text.empty()) {
    RTC_LOG_TAG(LS_INFO, kLoadTag) << "[RTCSTATS]Could not fetch cpu and memory info";
    return;
  }
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value root;
  // Text such as [1] parses but is no object, and the member lookups below need one.
  if (!reader->parse(text.data(), text.data() + text.size(), &root, nullptr) || !root.isObject()) {
    return;
  }
  // Numbers and booleans in their JSON text form; a nested member reads empty.
  auto text_of = [](const Json::Value& value) {
    return value.isString() || value.isNumeric() || value.isBool() ? value.asString()
                                                                    : std::string();
  };
  rtc::MutexLock lock(&mutex_);
  // Presence decides: an absent member keeps the old text, a nested one replaces it with the empty
  // text.
  if (root.isMember("cpu_usage")) latest_.cpu = text_of(root["cpu_usage"]);
  if (root.isMember("system_cpu_usage")) latest_.syscpu = text_of(root["system_cpu_usage"]);
  if (root.isMember("mem_usage")) latest_.mem = text_of(root["mem_usage"]);
}

LoadFigures StatsLoadSampler::Latest() {
  rtc::MutexLock lock(&mutex_);
  return latest_;
}
