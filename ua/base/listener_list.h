#ifndef UA_BASE_LISTENER_LIST_H_
#define UA_BASE_LISTENER_LIST_H_

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// An ordered list of listeners (or sinks), called with no lock held: a
// listener may block, take its own locks or wait for a thread that uses the
// list, and nobody waits for a lock that a listener call holds. Listeners may
// therefore be called from several threads at once.
// A call is counted from before it starts until it has returned, so that
// Remove can wait for the calls other threads have already started.
template <typename Listener>
class ListenerList {
 public:
  ListenerList() = default;
  ListenerList(const ListenerList&) = delete;
  ListenerList& operator=(const ListenerList&) = delete;

  // Appends `listener`; `owner` keeps it alive while a call reaches it (null:
  // its owner outlives the entry). A null listener is ignored.
  void Add(Listener* listener, std::shared_ptr<Listener> owner) RTC_LOCKS_EXCLUDED(mutex_) {
    if (listener == nullptr) return;
    rtc::MutexLock lock(&mutex_);
    entries_.emplace_back(listener, std::move(owner));
  }

  // Removes every entry of `listener`. Once this returns, no call reaches it
  // but the one that the calling thread itself may be making (a listener may
  // remove itself).
  void Remove(Listener* listener) RTC_LOCKS_EXCLUDED(mutex_) {
    rtc::MutexLock lock(&mutex_);
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [listener](const Entry& entry) { return entry.first == listener; }),
                   entries_.end());
    const std::thread::id self = std::this_thread::get_id();
    while (std::any_of(callers_.begin(), callers_.end(),
                       [self](std::thread::id caller) { return caller != self; })) {
      call_ended_.wait(mutex_);
    }
  }

  // Runs `call(listener)` for every entry in the order added, with no lock
  // held; the entries are those present when the call started.
  template <typename Function>
  void ForEach(Function&& call) RTC_LOCKS_EXCLUDED(mutex_) {
    std::vector<Entry> entries;
    const std::thread::id caller = std::this_thread::get_id();
    {
      rtc::MutexLock lock(&mutex_);
      if (entries_.empty()) return;
      entries = entries_;
      callers_.push_back(caller);
    }
    for (const Entry& entry : entries)
      call(entry.first);
    // The owners' references go while the call still counts.
    entries.clear();
    {
      rtc::MutexLock lock(&mutex_);
      callers_.erase(std::find(callers_.begin(), callers_.end(), caller));
    }
    call_ended_.notify_all();
  }

 private:
  using Entry = std::pair<Listener*, std::shared_ptr<Listener>>;

  rtc::Mutex mutex_;
  std::condition_variable_any call_ended_;
  std::vector<Entry> entries_ RTC_GUARDED_BY(mutex_);
  // The threads inside ForEach, one entry per call.
  std::vector<std::thread::id> callers_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_BASE_LISTENER_LIST_H_
