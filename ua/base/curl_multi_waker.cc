#include "ua/base/curl_multi_waker.h"

CurlMultiWaker::CurlMultiWaker() { rtc::AddTimeAdvancedListener(this); }

CurlMultiWaker::~CurlMultiWaker() { rtc::RemoveTimeAdvancedListener(this); }

void CurlMultiWaker::SetMulti(CURLM* multi) {
  rtc::MutexLock lock(&mutex_);
  multi_ = multi;
}

void CurlMultiWaker::Wake() {
  rtc::MutexLock lock(&mutex_);
  if (multi_ != nullptr) curl_multi_wakeup(multi_);
}
