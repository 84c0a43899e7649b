/*
 * Writes and reads the process-wide provider flag under one mutex, so a thread holding a
 * ProviderFlagLock must not call SetProviderFlag, which locks it again.
 */
#include "ua/provider/modules/provider_flag.h"

rtc::Mutex ProviderFlagLock::mutex_;
bool ProviderFlagLock::provider_flag_static_ = false;

void SetProviderFlag(bool exists) {
  rtc::MutexLock lock(&ProviderFlagLock::mutex_);
  ProviderFlagLock::provider_flag_static_ = exists;
}

ProviderFlagLock::ProviderFlagLock() {
  mutex_.Lock();
}

ProviderFlagLock::~ProviderFlagLock() {
  mutex_.Unlock();
}

bool ProviderFlagLock::flag() const {
  return provider_flag_static_;
}
