#include "ua/provider/modules/provider_flag.h"

#include <mutex>

namespace {

std::mutex& ProviderFlagMutex() {
  static std::mutex mutex;
  return mutex;
}

bool provider_flag_static = false;

}  // namespace

void SetProviderFlag(bool exists) {
  std::lock_guard<std::mutex> lock(ProviderFlagMutex());
  provider_flag_static = exists;
}

ProviderFlagLock::ProviderFlagLock() {
  ProviderFlagMutex().lock();
}

ProviderFlagLock::~ProviderFlagLock() {
  ProviderFlagMutex().unlock();
}

bool ProviderFlagLock::flag() const {
  return provider_flag_static;
}
