/*
 * Measures composing an AV stats event and passing it to the transport, and building a
 * web-tracking URL, each beside a simpler reference on the same fields. The event benchmark
 * attaches the shared fields once, then merges in the event's own fields on each pass, with a log
 * manager that discards what it gets. Its reference copies a ready map of the same pairs. The URL
 * reference escapes the same keys and values through libcurl.
 */
#include <curl/curl.h>

#include <map>
#include <string>

#include "benchmark/benchmark.h"
#include "ua/api/log_impl/log_component/log_manager.h"
#include "ua/api/stats_impl/stats_msg.h"
#include "ua/api/stats_impl/stats_transport.h"
#include "ua/api/stats_impl/stats_web_tracking_sender.h"

namespace {

// Takes each log's pairs and keeps nothing.
class NullLogManager : public LogManagerImp {
 public:
  NullLogManager() : LogManagerImp(0, "", "", "", "") {}
  void setProjectAndLogstore(const char*, const char*) override {}
  void setAppId(const char*) override {}
  void setSessionId(const char*) override {}
  void setNtpTimeOffset(int) override {}
  void resetAccessToken(const char*, const char*, const char*) override {}
  // Touching the last key and value keeps the compiler from dropping the work that made them. The
  // count must be at least 1, as the unsigned count - 1 would wrap at 0.
  int addLogArrays(const char** keys, const char** values, uint64_t count, int) override {
    benchmark::DoNotOptimize(keys[count - 1]);
    benchmark::DoNotOptimize(values[count - 1]);
    return 0;
  }
  void release() override {}
};

// 25 shared keys (0 to 24) and 20 own keys (60 to 79) with short texts.
StatsEventMap Shared() {
  StatsEventMap fields;
  for (int key = 0; key < 25; ++key) fields[key] = "shared-value-" + std::to_string(key);
  return fields;
}

StatsEventMap Own() {
  StatsEventMap fields;
  for (int key = 60; key < 80; ++key) fields[key] = std::to_string(1000 + key);
  return fields;
}

void BM_AvEventComposedIntoTheTransport(benchmark::State& state) {
  StatsMsg msg;
  msg.Attach(Shared());
  const StatsEventMap own = Own();
  // Declared before the transport, whose callback holds a reference to it, so it is destroyed
  // after the transport.
  NullLogManager manager;
  StatsTransport transport([&manager](const std::string&, const std::string&, const std::string&,
                                      const std::string&) -> LogManagerImp* { return &manager; });
  transport.Initialize("id", "secret", "token", "log.example", "kivrtc", "client", "app", "session");
  for (auto _ : state) transport.SendEvent(msg.BuildAvStatsEvent(own, "10070"));
}

// The key ranges do not overlap, so the map holds 25 + 20 = 45 pairs. Turning keys into text
// happens before the loop; only the copy and its release are timed.
void BM_AvEventPlainMapCopy(benchmark::State& state) {
  std::map<std::string, std::string> pairs;
  for (const auto& field : Shared()) pairs[std::to_string(field.first)] = field.second;
  for (const auto& field : Own()) pairs[std::to_string(field.first)] = field.second;
  for (auto _ : state) {
    std::map<std::string, std::string> copied = pairs;
    benchmark::DoNotOptimize(copied);
  }
}

// A log event's fields with texts that need escaping.
std::map<std::string, std::string> TrackedFields() {
  std::map<std::string, std::string> fields;
  // Spaces, "&" and "=" grow to three characters each when escaped: libcurl turns "value & more=7"
  // into "value%20%26%20more%3D7".
  for (int i = 0; i < 20; ++i) fields["key" + std::to_string(i)] = "value & more=" + std::to_string(i);
  return fields;
}

void BM_WebTrackingUrl(benchmark::State& state) {
  const std::map<std::string, std::string> fields = TrackedFields();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        StatsWebTrackingSender::TrackUrl({"kivrtc", "log.example", "client"}, fields));
  }
}

void BM_CurlEasyEscapeOfTheSameBytes(benchmark::State& state) {
  const std::map<std::string, std::string> fields = TrackedFields();
  CURL* easy = curl_easy_init();
  for (auto _ : state) {
    // Started afresh on each pass, so the text does not grow across iterations.
    std::string url = "http://kivrtc.log.example/logstores/client/track?APIVersion=0.6.0";
    for (const auto& [key, value] : fields) {
      char* k = curl_easy_escape(easy, key.data(), static_cast<int>(key.size()));
      char* v = curl_easy_escape(easy, value.data(), static_cast<int>(value.size()));
      url += std::string("&") + k + "=" + v;
      // curl_easy_escape allocates its result, which must go back through curl_free, and only
      // after the append has copied it.
      curl_free(k);
      curl_free(v);
    }
    benchmark::DoNotOptimize(url);
  }
  curl_easy_cleanup(easy);
}

BENCHMARK(BM_AvEventComposedIntoTheTransport);
BENCHMARK(BM_AvEventPlainMapCopy);
BENCHMARK(BM_WebTrackingUrl);
BENCHMARK(BM_CurlEasyEscapeOfTheSameBytes);

}  // namespace
