#ifndef WEBRTC_RTC_BASE_RACE_CHECKER_H_
#define WEBRTC_RTC_BASE_RACE_CHECKER_H_

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/platform_thread_types.h"

namespace rtc {

namespace internal {
class RaceCheckerScope;
}  // namespace internal

// Detects two threads inside a region that must run serialised. Wrap the
// region with RTC_CHECK_RUNS_SERIALIZED(&checker); a second thread entering
// while the first is inside stops the process. Nested entries from one thread
// are fine.
class RaceChecker {
 public:
  RaceChecker() = default;
  RaceChecker(const RaceChecker&) = delete;
  RaceChecker& operator=(const RaceChecker&) = delete;

 private:
  friend class internal::RaceCheckerScope;

  // Whether the caller may enter: first entry, or same thread as the first.
  bool Acquire() const;
  void Release() const;

  mutable int access_count_ = 0;
  mutable PlatformThreadRef accessing_thread_{};
};

namespace internal {

class RaceCheckerScope {
 public:
  explicit RaceCheckerScope(const RaceChecker* race_checker);
  RaceCheckerScope(const RaceCheckerScope&) = delete;
  RaceCheckerScope& operator=(const RaceCheckerScope&) = delete;
  ~RaceCheckerScope();

  bool RaceDetected() const { return !race_check_ok_; }

 private:
  const RaceChecker* const race_checker_;
  const bool race_check_ok_;
};

}  // namespace internal
}  // namespace rtc

#define RTC_CHECK_RUNS_SERIALIZED(x)                  \
  rtc::internal::RaceCheckerScope race_checker(x);   \
  RTC_CHECK(!race_checker.RaceDetected())

#endif  // WEBRTC_RTC_BASE_RACE_CHECKER_H_
