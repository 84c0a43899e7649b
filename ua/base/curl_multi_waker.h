#ifndef UA_BASE_CURL_MULTI_WAKER_H_
#define UA_BASE_CURL_MULTI_WAKER_H_

#include <curl/curl.h>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/timeutils.h"

// Wakes the thread that waits in curl_multi_poll on a multi handle: when told
// to (work was queued, the loop must end), and whenever a test clock moves,
// so that a wait computed from rtc::TimeMillis follows fake time.
class CurlMultiWaker : public rtc::TimeAdvancedListener {
 public:
  CurlMultiWaker();
  ~CurlMultiWaker() override;
  CurlMultiWaker(const CurlMultiWaker&) = delete;
  CurlMultiWaker& operator=(const CurlMultiWaker&) = delete;

  // The handle to wake from now on; null before it is made and once it is freed.
  void SetMulti(CURLM* multi);
  // Ends the handle's current or next curl_multi_poll. Any thread.
  void Wake();

  void OnTimeAdvanced() override { Wake(); }

 private:
  rtc::Mutex mutex_;
  CURLM* multi_ RTC_GUARDED_BY(mutex_) = nullptr;
};

#endif  // UA_BASE_CURL_MULTI_WAKER_H_
