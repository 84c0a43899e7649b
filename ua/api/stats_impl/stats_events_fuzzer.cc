// Random shared and own report fields (any key numbers, any texts) through
// both event builders and the web-tracking URL, and random device
// descriptions through the device reader. Every built field goes into the
// URL as exactly one "&key=value": a text never adds or splits a parameter.

#include <fuzzer/FuzzedDataProvider.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include "ua/api/stats_impl/stats_msg.h"
#include "ua/api/stats_impl/stats_report.h"
#include "ua/api/stats_impl/stats_web_tracking_sender.h"

namespace {

StatsEventMap Fields(FuzzedDataProvider* in) {
  StatsEventMap fields;
  const int count = in->ConsumeIntegralInRange(0, 40);
  for (int i = 0; i < count; ++i) {
    // Mostly table keys, sometimes any number.
    const int32_t key = in->ConsumeBool() ? in->ConsumeIntegralInRange<int32_t>(-2, kStatsKeyCount)
                                          : in->ConsumeIntegral<int32_t>();
    fields[key] = in->ConsumeRandomLengthString(32);
  }
  return fields;
}

void CheckUrl(const StatsEvent& event) {
  const std::string url = StatsWebTrackingSender::TrackUrl({"kivrtc", "localhost:1", "client"}, event);
  const std::string query = url.substr(url.find('?') + 1);
  const size_t ampersands = static_cast<size_t>(std::count(query.begin(), query.end(), '&'));
  const size_t equals = static_cast<size_t>(std::count(query.begin(), query.end(), '='));
  if (ampersands != event.size() || equals != event.size() + 1) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  StatsMsg msg;
  msg.Attach(Fields(&in));
  msg.Set(in.ConsumeIntegral<int32_t>(), in.ConsumeRandomLengthString(16));
  const StatsEventMap own = Fields(&in);
  const std::string event_id = in.ConsumeRandomLengthString(8);
  CheckUrl(msg.BuildAvStatsEvent(own, event_id));
  CheckUrl(msg.BuildLogEvent(own, event_id));
  // One report object for every input: it owns a sender thread.
  static StatsReport* report = new StatsReport(
      [](const std::string&, const std::string&, const std::string&, const std::string&)
          -> LogManagerImp* { return nullptr; });
  const std::string device = in.ConsumeRemainingBytesAsString();
  report->CollectDeviceInfo([&device] { return device; });
  return 0;
}
