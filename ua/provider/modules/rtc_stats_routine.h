#ifndef UA_PROVIDER_MODULES_RTC_STATS_ROUTINE_H_
#define UA_PROVIDER_MODULES_RTC_STATS_ROUTINE_H_

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>
#include <string>

#include "ua/provider/modules/routine_thread_holder.h"
#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

class PCClientManager;
class ProviderEventListener;
class SyncEvent;

// The calls whose statistics the routine collects, duplicates allowed.
// SignalingThread only.
class StatsCallIdList : public rtc::RefCountInterface {
 public:
  // Appends; the new length.
  size_t Add(const std::string& call_id);
  // Removes the first equal entry; the length afterwards.
  size_t Remove(const std::string& call_id);
  void Clear() { call_ids_.clear(); }
  const std::list<std::string>& call_ids() const { return call_ids_; }

 protected:
  ~StatsCallIdList() override;

 private:
  std::list<std::string> call_ids_;
};

// Every 996 ms on the RoutineThread: raises the SDK core's status check on
// the SignalingThread and, every hop-count-th step, asks each listed call's
// PC client for statistics. Ends at the first step after the stop event.
class RTCStatsRoutine : public RoutineTask,
                        public std::enable_shared_from_this<RTCStatsRoutine> {
 public:
  static constexpr uint32_t kIntervalMs = 996;

  RTCStatsRoutine(rtc::scoped_refptr<StatsCallIdList> call_ids,
                  rtc::scoped_refptr<PCClientManager> pc_client_manager,
                  rtc::scoped_refptr<SyncEvent> stop_event,
                  ProviderEventListener* listener);
  ~RTCStatsRoutine() override;

  // RoutineThread: false once the stop event is set.
  bool Run() override;
  // SignalingThread: one step.
  bool CollectStats();

  // Process-wide: 1 below 30 calls, 10 from 30, 15 from 80; 0 before the
  // first step with calls.
  static uint32_t GetHopCount();
  uint32_t run_index() const { return run_index_; }

 private:
  const rtc::scoped_refptr<StatsCallIdList> call_ids_;
  const rtc::scoped_refptr<PCClientManager> pc_client_manager_;
  const rtc::scoped_refptr<SyncEvent> stop_event_;
  ProviderEventListener* const listener_;
  uint32_t max_member_count_ = 0;
  uint32_t run_index_ = 0;
};

#endif  // UA_PROVIDER_MODULES_RTC_STATS_ROUTINE_H_
