#ifndef UA_API_SDK_IMPL_SDK_CREDENTIALS_H_
#define UA_API_SDK_IMPL_SDK_CREDENTIALS_H_

#include <stdint.h>

#include <functional>
#include <future>
#include <string>

#include "ua/api/sdk_impl/sdk_media_provider.h"
#include "ua/api/stats_impl/stats_report.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/thread_checker.h"

struct LooperHandle;

// The participation's temporary credentials: asked for at every join, asked
// again at a third of their remaining lifetime, failures retried after 30,
// 60 and 90 s (then given up). One refresh chain at a time: a result of an
// older request is dropped. Results and the timer run on "KivRTCSDKLooper".
class SdkCredentials {
 public:
  // `provider` is borrowed and may be null; `destroyed` says whether the SDK
  // core is being destroyed (no request goes out then).
  SdkCredentials(const LooperHandle* looper, SdkMediaProvider* provider,
                 std::function<bool()> destroyed);
  // Waits for a request job still running.
  ~SdkCredentials();
  SdkCredentials(const SdkCredentials&) = delete;
  SdkCredentials& operator=(const SdkCredentials&) = delete;

  // The allocation's start: keeps `auth` as the participation's and asks on
  // a thread of its own (replacing the previous job waits for it).
  void StartAsync(const AuthInfo& auth);
  // The join result's start: asks with the participation's record, here.
  void Refresh();
  // A leave: the waiting refresh is dropped and a running job awaited. The
  // failures stay counted.
  void Stop();
  // The statistics object that takes the log credentials of every refresh;
  // set once, before the first refresh.
  void SetStatsReport(StatsReport* report) { stats_report_ = report; }
  // The participation's authentication record; any thread.
  AuthInfo auth() const;

  // One refresh request: the provider's answer, 0x01030204 once destroyed,
  // 0x01030101 for an incomplete record (its result then counts a failure).
  int StsUpdateInternal(const AuthInfo& auth, const StsUpdateFlags& flags);
  // The provider's result (any thread): posts the result task.
  void OnStsUpdateResult(const std::string& invoke_id, int result, const VeskStsInfo& vesk,
                         const BrixStsInfo& brix);

 private:
  void StsResultTask(const std::string& invoke_id, int result, const VeskStsInfo& vesk,
                     const BrixStsInfo& brix);
  // Replaces the waiting refresh by one `delay_ms` from now.
  void ScheduleStsUpdate(int64_t delay_ms);

  const LooperHandle* const looper_;
  SdkMediaProvider* const provider_;
  const std::function<bool()> destroyed_;
  StatsReport* stats_report_ = nullptr;

  mutable rtc::Mutex mutex_;
  AuthInfo auth_info_ RTC_GUARDED_BY(mutex_);
  // The invoke id of the newest request.
  std::string sts_invoke_id_ RTC_GUARDED_BY(mutex_);
  // Failures since the last success, across participations.
  rtc::ThreadChecker looper_checker_;
  int32_t sts_retry_count_ RTC_GUARDED_BY(looper_checker_) = 0;
  // The allocation's request job; started and awaited on the looper.
  std::future<void> job_ RTC_GUARDED_BY(looper_checker_);
};

#endif  // UA_API_SDK_IMPL_SDK_CREDENTIALS_H_
