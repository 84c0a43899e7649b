#ifndef UA_SIGNAL_QUORIX_QUORIX_CONNECT_INFO_HOLDER_H_
#define UA_SIGNAL_QUORIX_QUORIX_CONNECT_INFO_HOLDER_H_

#include "ua/signal/quorix/quorix_signal_records.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Holds a session's last connection record. Set runs on the session's looper
// thread while Get runs on the caller's; the lock keeps a copy whole.
class QuorixConnectInfoHolder {
 public:
  QuorixConnectInfoHolder() = default;
  QuorixConnectInfoHolder(const QuorixConnectInfoHolder&) = delete;
  QuorixConnectInfoHolder& operator=(const QuorixConnectInfoHolder&) = delete;
  virtual ~QuorixConnectInfoHolder() = default;

  virtual void Set(const QuorixConnectInfo& info) {
    rtc::MutexLock lock(&mutex_);
    info_ = info;
  }
  // A copy of the record: empty text and zeros before the first Set.
  QuorixConnectInfo Get() const {
    rtc::MutexLock lock(&mutex_);
    return info_;
  }

 private:
  mutable rtc::Mutex mutex_;
  QuorixConnectInfo info_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_CONNECT_INFO_HOLDER_H_
