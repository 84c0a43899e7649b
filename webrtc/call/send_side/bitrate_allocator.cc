/*
 * Splits one estimated send bitrate among registered observers and tells them their shares by
 * callback. Registrations and estimates both run through ComputeAllocation, which picks one of
 * four strategies by comparing the estimate with the sums of minimums and maximums. The result of
 * each round is stored in the entries and steers the next one: a stream whose stored allocation is
 * 0 has to clear a higher threshold to come back. Every registration, removal or estimate ends by
 * recomputing the totals for the limit observer, after the lock has been released.
 */
#include "webrtc/call/send_side/bitrate_allocator.h"

#include <algorithm>
#include <sstream>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

// A paused stream resumes only once it gets this much above its minimum
// (or 10 % of the minimum when that is larger), so that it does not flap.
constexpr uint32_t kMinToggleBitrateBps = 20000;
constexpr int64_t kBweLogIntervalMs = 5000;

}  // namespace

BitrateAllocator::BitrateAllocator(AllocationLimitObserver* limit_observer, const Clock* clock,
                                   const CallSwitches& switches)
    : limit_observer_(limit_observer), clock_(clock), switches_(switches) {}

BitrateAllocator::~BitrateAllocator() {
  rtc::CritScope lock(&lock_);
  RTC_HISTOGRAM_COUNTS_100("WebRTC.Call.NumberOfPauseEvents", pause_event_count_);
}

void BitrateAllocator::AddObserver(BitrateAllocatorObserver* observer, uint32_t min_bitrate_bps,
                                   uint32_t max_bitrate_bps, uint32_t padding_bps,
                                   bool min_required, const std::string& track_id) {
  {
    rtc::CritScope lock(&lock_);
    // The window is opened once, by the first registration that finds the switch on; later
    // registrations do not move its start.
    if (!start_window_marked_ && CallSwitches::Read(switches_.adapt_start_bitrate)) {
      start_window_marked_ = true;
      start_window_begin_ms_ = clock_->TimeInMilliseconds();
    }
    // An observer is identified by its pointer, not by its label, so several streams may share one
    // label.
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [observer](const ObserverEntry& e) { return e.observer == observer; });
    if (it != entries_.end()) {
      // Position, last allocation and media share survive an update. A changed label therefore
      // does not move the entry, and a paused stream stays paused.
      it->min_bitrate_bps = min_bitrate_bps;
      it->max_bitrate_bps = max_bitrate_bps;
      it->padding_bps = padding_bps;
      it->min_required = min_required;
      it->track_id = track_id;
    } else {
      RTC_LOG(LS_INFO) << "BitrateAllocatorObserver, added " << track_id;
      // An allocation of -1 means never allocated, which is distinct from 0 for paused. A media
      // share of 1.0 means no protection is known yet.
      InsertByRank({observer, min_bitrate_bps, max_bitrate_bps, padding_bps, min_required, -1, 1.0,
                    track_id});
      std::ostringstream sorted;
      sorted << "BitrateAllocator sorted ";
      for (const ObserverEntry& entry : entries_) sorted << ", " << entry.track_id;
      RTC_LOG(LS_INFO) << sorted.str();
    }

    // This is the latest estimate, so after a zero estimate the other branch runs again and the
    // entries keep their stored allocations.
    if (last_target_bps_ > 0) {
      const Allocation allocation = ComputeAllocation(last_target_bps_);
      const bool in_start_window = InStartWindow();
      for (ObserverEntry& entry : entries_) {
        uint32_t allocated = allocation.at(entry.observer);
        // The fixed shares exist only in this path: the next network estimate replaces them with
        // computed ones, even inside the window.
        if (in_start_window) allocated = StartWindowShare(entry);
        // The stored allocation changes only after the callback, so an observer that calls
        // StartBitrateFor from here still gets its previous value.
        const uint32_t protection = entry.observer->OnBitrateUpdated(
            allocated, last_congestion_loss_, last_background_loss_, last_more_like_congestion_,
            last_rtt_ms_, last_probing_interval_ms_);
        entry.allocated_bitrate_bps = allocated;
        if (allocated > 0) SetMediaShare(&entry, allocated, protection);
      }
    } else {
      // No estimate yet: the allocation is only computed, and the new
      // observer learns it has nothing.
      ComputeAllocation(last_nonzero_target_bps_);
      observer->OnBitrateUpdated(0, last_congestion_loss_, last_background_loss_,
                                 last_more_like_congestion_, last_rtt_ms_,
                                 last_probing_interval_ms_);
    }
  }
  // Called outside the scope above, because the limit observer must be notified without the lock
  // held.
  UpdateAllocationLimits();
}

void BitrateAllocator::RemoveObserver(BitrateAllocatorObserver* observer) {
  EraseEntry(observer, /*force=*/true);
}

void BitrateAllocator::RemoveObserverWithReason(BitrateAllocatorObserver* observer, bool force) {
  EraseEntry(observer, force);
}

void BitrateAllocator::EraseEntry(BitrateAllocatorObserver* observer, bool force) {
  {
    rtc::CritScope lock(&lock_);
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [observer](const ObserverEntry& e) { return e.observer == observer; });
    // An unknown observer is ignored. Bitrate freed by a removal is not handed out here; the
    // others get it with the next estimate or registration.
    if (it != entries_.end()) {
      RTC_LOG(LS_INFO) << "BitrateAllocatorObserver, removed " << it->track_id
                       << " it->allocated_bitrate_bps " << it->allocated_bitrate_bps;
      // A stream never allocated holds -1, so without force it stays just like a paused one.
      if (force || it->allocated_bitrate_bps > 0) entries_.erase(it);
    }
  }
  UpdateAllocationLimits();
}

void BitrateAllocator::OnNetworkEstimate(uint32_t target_bitrate_bps,
                                         uint8_t fraction_congestion_loss,
                                         uint8_t fraction_background_loss,
                                         uint8_t more_like_congestion, int64_t rtt_ms,
                                         int64_t probing_interval_ms) {
  {
    rtc::CritScope lock(&lock_);
    last_target_bps_ = target_bitrate_bps;
    // The last non-zero value outlives a zero estimate, so StartBitrateFor still has something to
    // divide.
    if (target_bitrate_bps != 0) last_nonzero_target_bps_ = target_bitrate_bps;
    last_congestion_loss_ = fraction_congestion_loss;
    last_background_loss_ = fraction_background_loss;
    last_more_like_congestion_ = more_like_congestion;
    last_rtt_ms_ = rtt_ms;
    last_probing_interval_ms_ = probing_interval_ms;

    const int64_t now_ms = clock_->TimeInMilliseconds();
    if (now_ms > last_bwe_log_ms_ + kBweLogIntervalMs) {
      RTC_LOG(LS_INFO) << "Current BWE " << target_bitrate_bps;
      last_bwe_log_ms_ = now_ms;
    }

    // All shares are computed before the first callback, so pausing and hysteresis decisions rest
    // on the previous round's allocations for every stream.
    const Allocation allocation = ComputeAllocation(target_bitrate_bps);
    for (ObserverEntry& entry : entries_) {
      const uint32_t allocated = allocation.at(entry.observer);
      const uint32_t protection = entry.observer->OnBitrateUpdated(
          allocated, fraction_congestion_loss, fraction_background_loss, more_like_congestion,
          rtt_ms, probing_interval_ms);
      // The stored allocation is still the previous one here. With -1 neither branch is taken, so
      // a stream's first allocation is neither a pause nor a resume.
      if (allocated == 0 && entry.allocated_bitrate_bps > 0) {
        // A zero estimate stops everyone at once; that is not a pause.
        if (target_bitrate_bps != 0) ++pause_event_count_;
        RTC_LOG(LS_INFO) << "Pausing observer " << entry.observer << " with configured min bitrate "
                         << entry.min_bitrate_bps << " and current estimate of "
                         << target_bitrate_bps << " and protection bitrate "
                         << static_cast<uint32_t>(entry.min_bitrate_bps *
                                                  (1.0 - entry.media_share));
      } else if (allocated > 0 && entry.allocated_bitrate_bps == 0) {
        // Resumes are counted too: estimates of 300000, 90000, 120000 and 0 for a stream with an
        // optional minimum of 100000 give a count of 2.
        if (target_bitrate_bps != 0) ++pause_event_count_;
        RTC_LOG(LS_INFO) << "Resuming observer " << entry.observer << ", configured min bitrate "
                         << entry.min_bitrate_bps << ", current allocation " << allocated
                         << " and protection bitrate " << protection;
      }
      // The share is left alone while a stream is paused, so its resume threshold uses the
      // protection ratio from when it last ran.
      if (allocated > 0) SetMediaShare(&entry, allocated, protection);
      entry.allocated_bitrate_bps = allocated;
    }
  }
  UpdateAllocationLimits();
}

uint32_t BitrateAllocator::StartBitrateFor(BitrateAllocatorObserver* observer) {
  rtc::CritScope lock(&lock_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [observer](const ObserverEntry& e) { return e.observer == observer; });
  // The caller is counted as one more stream, which also keeps the divisor above zero when nothing
  // is registered: 300000 with three entries gives 75000.
  if (it == entries_.end())
    return last_nonzero_target_bps_ / static_cast<uint32_t>(entries_.size() + 1);
  if (it->allocated_bitrate_bps == -1)
    return last_nonzero_target_bps_ / static_cast<uint32_t>(entries_.size());
  // A paused stream gets 0 here, not an even share.
  return static_cast<uint32_t>(it->allocated_bitrate_bps);
}

size_t BitrateAllocator::ObserverCount() {
  rtc::CritScope lock(&lock_);
  return entries_.size();
}

void BitrateAllocator::SetTrackRanks(const std::map<std::string, uint16_t>& ranks) {
  rtc::CritScope lock(&lock_);
  // Entries already registered are not reordered; the new ranks matter only for later insertions.
  track_ranks_ = ranks;
}

void BitrateAllocator::InsertByRank(ObserverEntry entry) {
  auto rank = track_ranks_.find(entry.track_id);
  if (rank == track_ranks_.end()) {
    // An unranked label goes last and is ranked after every label known so
    // far, so later streams of the same label sort after it.
    track_ranks_[entry.track_id] = static_cast<uint16_t>(track_ranks_.size());
    entries_.push_back(std::move(entry));
    return;
  }
  auto position = entries_.begin();
  // Stops at the first entry with a strictly higher rank, so streams of equal rank keep their
  // registration order.
  for (; position != entries_.end(); ++position) {
    auto other = track_ranks_.find(position->track_id);
    if (other == track_ranks_.end()) {
      RTC_LOG(LS_WARNING) << "BitrateAllocator no track id";
      // The label of an existing entry can be absent once SetTrackRanks has replaced the map; such
      // an entry is passed over when looking for the position.
      continue;
    }
    if (other->second > rank->second) break;
  }
  entries_.insert(position, std::move(entry));
}

void BitrateAllocator::UpdateAllocationLimits() {
  uint32_t min_bitrate = 0;
  uint32_t padding_bitrate = 0;
  {
    rtc::CritScope lock(&lock_);
    for (const ObserverEntry& entry : entries_) {
      if (entry.min_required) min_bitrate += entry.min_bitrate_bps;
      // The maximums, not the padding values: this is what the send side
      // has always been told.
      padding_bitrate += entry.max_bitrate_bps;
    }
    // Both totals start at 0, so the observer hears nothing until one of them differs from that.
    if (min_bitrate == total_requested_min_bitrate_ &&
        padding_bitrate == total_requested_padding_bitrate_)
      return;
    total_requested_min_bitrate_ = min_bitrate;
    total_requested_padding_bitrate_ = padding_bitrate;
  }
  RTC_LOG(LS_INFO) << "UpdateAllocationLimits : total_requested_min_bitrate: " << min_bitrate
                   << "bps, total_requested_padding_bitrate: " << padding_bitrate << "bps";
  limit_observer_->OnAllocationLimits(min_bitrate, padding_bitrate);
}

bool BitrateAllocator::InStartWindow() const {
  // The switch is read again, so turning it off ends the window early. At 1999 ms the window is
  // open, at 2000 ms it is closed.
  return start_window_marked_ && CallSwitches::Read(switches_.adapt_start_bitrate) &&
         clock_->TimeInMilliseconds() - start_window_begin_ms_ < kStartWindowMs;
}

uint32_t BitrateAllocator::StartWindowShare(const ObserverEntry& entry) const {
  // The estimate plays no part: a maximum of 1500000 gives 900000 whatever the network offers, and
  // the shares together may exceed the estimate.
  if (entry.track_id == "quorix_video_camera_large") return entry.max_bitrate_bps * 3 / 5;
  if (entry.track_id == "quorix_video_camera_super") return entry.max_bitrate_bps / 5;
  return entry.max_bitrate_bps;
}

BitrateAllocator::Allocation BitrateAllocator::ComputeAllocation(uint32_t bitrate) const {
  // Returning early also protects EnoughBitrateForAll, which divides by the number of entries.
  if (entries_.empty()) return Allocation();
  if (bitrate == 0) return ZeroAllocation();
  uint32_t sum_min = 0;
  uint32_t sum_max = 0;
  for (const ObserverEntry& entry : entries_) {
    sum_min += entry.min_bitrate_bps;
    sum_max += entry.max_bitrate_bps;
  }
  // With minimums of 30000 and 100000 and maximums of 50000 and 1000000, 50000 takes the low path,
  // 530000 the normal one and 2500000 the maximum one.
  if (!EnoughBitrateForAll(bitrate, sum_min)) return LowRateAllocation(bitrate);
  if (bitrate <= sum_max) return NormalRateAllocation(bitrate, sum_min);
  return MaxRateAllocation(bitrate, sum_max);
}

BitrateAllocator::Allocation BitrateAllocator::ZeroAllocation() const {
  Allocation allocation;
  // Every strategy must fill in every observer, since callers read the map with at(), which throws
  // on a missing key.
  for (const ObserverEntry& entry : entries_) allocation[entry.observer] = 0;
  return allocation;
}

BitrateAllocator::Allocation BitrateAllocator::LowRateAllocation(uint32_t bitrate) const {
  Allocation allocation;
  // Signed, because enforced minimums are granted even beyond the estimate: 50000 against minimums
  // of 130000 leaves -80000, and the optional streams then get nothing.
  int64_t rest = bitrate;
  for (const ObserverEntry& entry : entries_) {
    const uint32_t share = entry.min_required ? entry.min_bitrate_bps : 0;
    allocation[entry.observer] = share;
    rest -= share;
  }
  // Streams that were running keep running first, then paused ones resume
  // when their minimum with hysteresis fits.
  if (rest > 0) {
    for (const ObserverEntry& entry : entries_) {
      if (entry.min_required || LastAllocatedBitrate(entry) == 0) continue;
      const uint32_t required = static_cast<uint32_t>(entry.min_bitrate_bps * ProtectionFactor(entry));
      // A stream that does not fit is skipped, not a stopping point, so a later one with a smaller
      // need can still run.
      if (required <= rest) {
        allocation[entry.observer] = required;
        rest -= required;
      }
    }
  }
  if (rest > 0) {
    for (const ObserverEntry& entry : entries_) {
      if (entry.min_required || LastAllocatedBitrate(entry) != 0) continue;
      const uint32_t required = MinBitrateWithHysteresis(entry);
      if (required <= rest) {
        allocation[entry.observer] = required;
        rest -= required;
      }
    }
  }
  // Only streams that already got something share the rest. Two running optional streams with
  // minimums of 100000 at an estimate of 150000 end with up to 150000 for the first and 0 for the
  // second.
  if (rest > 0) DistributeEvenly(static_cast<uint32_t>(rest), false, 1, &allocation);
  return allocation;
}

BitrateAllocator::Allocation BitrateAllocator::NormalRateAllocation(uint32_t bitrate,
                                                                    uint32_t sum_min) const {
  Allocation allocation;
  for (const ObserverEntry& entry : entries_) allocation[entry.observer] = entry.min_bitrate_bps;
  // EnoughBitrateForAll has already ruled out an estimate below sum_min, so the unsigned
  // subtraction cannot wrap.
  if (bitrate - sum_min > 0) DistributeEvenly(bitrate - sum_min, false, 1, &allocation);
  return allocation;
}

BitrateAllocator::Allocation BitrateAllocator::MaxRateAllocation(uint32_t bitrate,
                                                                 uint32_t sum_max) const {
  Allocation allocation;
  for (const ObserverEntry& entry : entries_) allocation[entry.observer] = entry.max_bitrate_bps;
  DistributeEvenly(bitrate - sum_max, true, 2, &allocation);
  return allocation;
}

// The normal path gives every stream at least its minimum, so it may be used only if an even split
// also lifts each paused stream over its resume threshold. One paused stream with a minimum of
// 100000 fails at 110000 and passes at 120000.
bool BitrateAllocator::EnoughBitrateForAll(uint32_t bitrate, uint32_t sum_min) const {
  if (bitrate < sum_min) return false;
  const uint32_t extra = (bitrate - sum_min) / static_cast<uint32_t>(entries_.size());
  for (const ObserverEntry& entry : entries_) {
    if (entry.min_bitrate_bps + extra < MinBitrateWithHysteresis(entry)) return false;
  }
  return true;
}

void BitrateAllocator::DistributeEvenly(uint32_t bitrate, bool include_zero_allocations,
                                        int max_multiplier, Allocation* allocation) const {
  std::vector<const ObserverEntry*> chosen;
  for (const ObserverEntry& entry : entries_) {
    if (include_zero_allocations || allocation->at(entry.observer) != 0) chosen.push_back(&entry);
  }
  // Ascending maximums let what a small stream cannot use flow on to larger ones. In another
  // order, the surplus of a small stream at the end would reach nobody.
  std::stable_sort(chosen.begin(), chosen.end(), [](const ObserverEntry* a, const ObserverEntry* b) {
    return a->max_bitrate_bps < b->max_bitrate_bps;
  });
  for (size_t i = 0; i < chosen.size(); ++i) {
    const ObserverEntry& entry = *chosen[i];
    // Dividing by the streams still to serve spreads returned surplus and gives the rounding
    // remainder to the last. With minimums of 30000 and 100000, maximums of 50000 and 1000000 and
    // 400000 to share, the first is offered 200000, stops at 50000 and returns 180000; the second
    // gets 380000 more, 480000 in all.
    const uint32_t extra = bitrate / static_cast<uint32_t>(chosen.size() - i);
    uint32_t total = allocation->at(entry.observer) + extra;
    bitrate -= extra;
    const uint32_t cap = static_cast<uint32_t>(max_multiplier) * entry.max_bitrate_bps;
    if (total > cap) {
      bitrate += total - cap;
      total = cap;
    }
    (*allocation)[entry.observer] = total;
  }
}

uint32_t BitrateAllocator::LastAllocatedBitrate(const ObserverEntry& entry) {
  // A stream never allocated counts as running at its minimum.
  return entry.allocated_bitrate_bps == -1 ? entry.min_bitrate_bps
                                           : static_cast<uint32_t>(entry.allocated_bitrate_bps);
}

double BitrateAllocator::ProtectionFactor(const ObserverEntry& entry) {
  // A media share of 0.5 gives a factor of 1.5; shares outside the open range from 0 to 1 leave
  // the minimum unscaled.
  return entry.media_share > 0.0 && entry.media_share < 1.0 ? 2.0 - entry.media_share : 1.0;
}

uint32_t BitrateAllocator::MinBitrateWithHysteresis(const ObserverEntry& entry) {
  uint32_t min_bitrate = entry.min_bitrate_bps;
  // Only a paused stream pays the margin. Ten percent exceeds the fixed step above a minimum of
  // 200000: 500000 needs 550000, before protection scales the sum.
  if (LastAllocatedBitrate(entry) == 0)
    min_bitrate += std::max(kMinToggleBitrateBps, entry.min_bitrate_bps / 10);
  return static_cast<uint32_t>(min_bitrate * ProtectionFactor(entry));
}

void BitrateAllocator::SetMediaShare(ObserverEntry* entry, uint32_t allocated, uint32_t protection) {
  // Callers pass only a positive allocation, which keeps the division valid. An allocation of
  // 200000 with 100000 of protection gives 0.5.
  entry->media_share = protection == 0 ? 1.0 : static_cast<double>(allocated - protection) / allocated;
}

}  // namespace webrtc
