/*
 * Turns one batch of WebRTC statistics reports into plain records and passes them to the stored
 * callback. OnComplete empties the stored callback before calling it, and that empty state is what
 * makes a later completion return early.
 */
#include "ua/provider/modules/stats_callback_observer.h"

#include <utility>

StatsCallbackObserver::StatsCallbackObserver(Callback callback)
    : callback_(std::move(callback)) {}

void StatsCallbackObserver::OnComplete(
    const std::vector<const webrtc::StatsReport*>& reports) {
  if (!callback_)
    return;
  Callback callback = std::move(callback_);
  // A moved-from std::function is left in an unspecified state, so this assignment is what the
  // check above relies on. Clearing before the call also covers a callback that completes the
  // observer again.
  callback_ = nullptr;
  callback(ToCollectedStatsReports(reports));
}

std::vector<CollectedStatsReport> ToCollectedStatsReports(
    const std::vector<const webrtc::StatsReport*>& reports) {
  std::vector<CollectedStatsReport> records;
  records.reserve(reports.size());
  for (const webrtc::StatsReport* report : reports) {
    // Null entries are skipped, so there can be fewer records than reports.
    if (!report)
      continue;
    CollectedStatsReport record;
    record.timestamp = report->timestamp();
    const char* type = report->TypeToString();
    record.type = type ? type : "";
    record.id = report->id() ? report->id()->ToString() : std::string();
    for (const auto& entry : report->values()) {
      // A name outside the table has no display name; it is left out rather
      // than turned into an empty key.
      const char* name = entry.second->display_name();
      if (name)
        record.values.emplace(name, entry.second->ToString());
    }
    records.push_back(std::move(record));
  }
  return records;
}
