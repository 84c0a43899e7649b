#include "ua/api/sdk_impl/modules/sdk_recorders.h"

#include <utility>

#include "webrtc/rtc_base/mutex.h"

namespace {

rtc::Mutex& FactoriesMutex() {
  static rtc::Mutex* const mutex = new rtc::Mutex();
  return *mutex;
}

SdkRecorderFactories& Factories() {
  static SdkRecorderFactories* const factories = new SdkRecorderFactories();
  return *factories;
}

}  // namespace

void SetSdkRecorderFactories(SdkRecorderFactories factories) {
  rtc::MutexLock hold(&FactoriesMutex());
  Factories() = std::move(factories);
}

SdkRecorderFactories GetSdkRecorderFactories() {
  rtc::MutexLock hold(&FactoriesMutex());
  return Factories();
}
