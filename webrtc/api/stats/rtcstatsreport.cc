/*
 * Builds reports that own their statistics objects by id, with the first object taken under an id
 * winning over later ones.
 */
#include "webrtc/api/stats/rtcstatsreport.h"

#include <utility>

#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

rtc::scoped_refptr<RTCStatsReport> RTCStatsReport::Create(
    int64_t timestamp_us) {
  return rtc::scoped_refptr<RTCStatsReport>(
      new rtc::RefCountedObject<RTCStatsReport>(timestamp_us));
}

void RTCStatsReport::Add(std::unique_ptr<const RTCStats> stats) {
  // |stats| must not be null; the id is copied out before ownership moves into the map.
  const std::string id = stats->id();
  stats_.emplace(id, std::move(stats));
}

const RTCStats* RTCStatsReport::Find(const std::string& id) const {
  auto it = stats_.find(id);
  return it == stats_.end() ? nullptr : it->second.get();
}

void RTCStatsReport::MergeFrom(const rtc::scoped_refptr<RTCStatsReport>& other) {
  // Merging a report into itself would empty it; it already holds everything.
  if (other.get() == this)
    return;
  for (auto& entry : other->stats_)
    Add(std::move(entry.second));
  // The loop leaves null pointers behind, which the iterators would dereference.
  other->stats_.clear();
}

}  // namespace webrtc
