/*
 * Samples call statistics periodically, split across two threads. Run, on the routine thread,
 * checks the stop event and normally posts CollectStats to the signaling thread, where the call
 * list, the run index and the peak call count are used. CollectStats derives a process-wide hop
 * count from the peak and queries the clients only when the run index is at zero in its cycle.
 */
#include "ua/provider/modules/rtc_stats_routine.h"

#include <algorithm>
#include <atomic>
#include <list>
#include <string>

#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/modules/sync_event.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/thread.h"

namespace {

std::atomic<uint32_t> g_hop_count{0};

uint32_t HopCountFor(size_t members) {
  if (members < 30)
    return 1;
  return members < 80 ? 10 : 15;
}

}  // namespace

size_t StatsCallIdList::Add(const std::string& call_id) {
  call_ids_.push_back(call_id);
  return call_ids_.size();
}

size_t StatsCallIdList::Remove(const std::string& call_id) {
  auto it = std::find(call_ids_.begin(), call_ids_.end(), call_id);
  if (it != call_ids_.end())
    call_ids_.erase(it);
  return call_ids_.size();
}

StatsCallIdList::~StatsCallIdList() {
  RTC_LOG(LS_INFO) << "StatsCallIdList::~dtor";
}

uint32_t RTCStatsRoutine::GetHopCount() {
  return g_hop_count.load();
}

RTCStatsRoutine::RTCStatsRoutine(
    rtc::scoped_refptr<StatsCallIdList> call_ids,
    rtc::scoped_refptr<PCClientManager> pc_client_manager,
    rtc::scoped_refptr<SyncEvent> stop_event,
    ProviderEventListener* listener)
    : call_ids_(std::move(call_ids)),
      pc_client_manager_(std::move(pc_client_manager)),
      stop_event_(std::move(stop_event)),
      listener_(listener) {
  RTC_LOG(LS_INFO) << "RTCStatsRoutine::ctor";
}

RTCStatsRoutine::~RTCStatsRoutine() {
  RTC_LOG(LS_INFO) << "RTCStatsRoutine::~dtor";
}

bool RTCStatsRoutine::Run() {
  if (stop_event_->Wait(0)) {
    RTC_LOG(LS_INFO) << "RTCStatsRoutine:Run --- Close Stats Routine ";
    return false;
  }
  rtc::Thread* signaling = SharedData::Instance()->GetSignalingThread();
  if (!signaling || signaling->IsCurrent())
    return CollectStats();
  // Weak: the routine may end (and go) before the step runs there.
  std::weak_ptr<RTCStatsRoutine> weak = shared_from_this();
  signaling->PostTask(RTC_FROM_HERE, [weak] {
    if (std::shared_ptr<RTCStatsRoutine> routine = weak.lock())
      routine->CollectStats();
  });
  // The posted step's result is not seen here, so its returning false does not stop the
  // repetition.
  return true;
}

bool RTCStatsRoutine::CollectStats() {
  rtc::GuardedThread* signaling = SharedData::Instance()->GetSignalingThread();
  if (!signaling || signaling->OwnerDestroyed()) {
    RTC_LOG(LS_INFO) << "media provider has been deconstructed, but lamada "
                        "function still want to collect stats";
    return false;
  }
  // Raised before the member check, so the status check also happens while no call is listed.
  if (listener_)
    listener_->OnCheckStatus();
  const size_t members = call_ids_->call_ids().size();
  // Leaves the run index and the peak untouched, so idle steps do not use up part of a cycle.
  if (members == 0)
    return true;
  if (members >= 16)
    rtc::MessageQueue::EnableDispatchTiming();
  // Only a new peak changes the hop count: after 80 calls, a drop to 5 still leaves it at 15.
  if (members > max_member_count_) {
    max_member_count_ = static_cast<uint32_t>(members);
    g_hop_count = HopCountFor(members);
    RTC_LOG(LS_INFO) << "num of max meeting member is " << members
                     << ", hop count is " << g_hop_count.load();
  }
  // Not zero here, which the modulo below needs: the peak starts at 0, so the first step with a
  // call has already stored a hop count.
  const uint32_t hop_count = g_hop_count.load();
  const uint32_t index = run_index_;
  // With 10 hops, index 0 collects and 1 to 9 skip. If the hop count rises to 15 at index 4, that
  // step skips and the next collection comes 11 steps later, once the index wraps to 0.
  run_index_ = (index + 1) % hop_count;
  if (index % hop_count != 0)
    return true;
  // A copy: a client's request waits for the network and worker threads,
  // and while it waits this thread runs other threads' requests, such as the
  // leave clearing the list, which would free the entry being walked.
  const std::list<std::string> call_ids = call_ids_->call_ids();
  // Each id is looked up just before use, because a client may have gone during an earlier wait;
  // an id without a client is skipped.
  for (const std::string& call_id : call_ids) {
    if (PCClient* client = pc_client_manager_->FindPCClient(call_id))
      client->CollectStats();
  }
  return true;
}
