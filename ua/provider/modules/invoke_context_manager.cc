/*
 * Keeps pending operations in a map under random keys, from Add until Take or Clear. The key
 * returned by Add is what leads back to the context later: Find looks it up and leaves it
 * registered, while Take ends the registration.
 */
#include "ua/provider/modules/invoke_context_manager.h"

#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"

std::string MakeRandomString(size_t length) {
  return rtc::CreateRandomString(length);
}

InvokeContextManager::InvokeContextManager() {
  RTC_LOG(LS_INFO) << "InvokeContextManager::ctor default";
}

InvokeContextManager::~InvokeContextManager() {
  RTC_LOG(LS_INFO) << "InvokeContextManager::~dtor";
}

std::string InvokeContextManager::MakeKey() {
  return MakeRandomString(kKeyLength);
}

std::string InvokeContextManager::Add(rtc::scoped_refptr<InvokeContext> context) {
  std::string key = MakeKey();
  // emplace leaves an existing entry alone, so after a collision the returned key leads to the
  // earlier context.
  contexts_.emplace(key, std::move(context));
  return key;
}

rtc::scoped_refptr<InvokeContext> InvokeContextManager::Find(
    const std::string& key) const {
  auto it = contexts_.find(key);
  return it == contexts_.end() ? nullptr : it->second;
}

rtc::scoped_refptr<InvokeContext> InvokeContextManager::Take(
    const std::string& key) {
  auto it = contexts_.find(key);
  if (it == contexts_.end())
    return nullptr;
  // The reference is moved out before erase destroys the map node, so the context outlives its
  // entry.
  rtc::scoped_refptr<InvokeContext> context = std::move(it->second);
  contexts_.erase(it);
  return context;
}

void InvokeContextManager::Clear() {
  contexts_.clear();
}
