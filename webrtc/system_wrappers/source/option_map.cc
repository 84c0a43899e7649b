/*
 * Stores string options in one process-wide map, created on first use and never destroyed, with a
 * mutex held for each access.
 */
#include "webrtc/system_wrappers/include/option_map.h"

#include <string.h>

#include <map>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {
namespace {

struct OptionMap {
  rtc::Mutex lock;
  // Transparent comparison: keys are found without a std::string.
  std::map<std::string, std::string, std::less<>> values RTC_GUARDED_BY(lock);
};

OptionMap& Options() {
  static OptionMap* options = new OptionMap();
  return *options;
}

}  // namespace

void SetOptionMapValue(const std::string& key, const std::string& value) {
  OptionMap& options = Options();
  rtc::MutexLock hold(&options.lock);
  // Creates the entry or replaces its value.
  options.values[key] = value;
}

std::string GetOptionMapValue(const std::string& key) {
  OptionMap& options = Options();
  rtc::MutexLock hold(&options.lock);
  auto it = options.values.find(key);
  // An absent key and a stored empty value look the same here.
  return it == options.values.end() ? std::string() : it->second;
}

// Neither pointer may be null. An absent key holds nothing, not even an empty expected value.
bool OptionMapHolds(const char* key, const char* expected) {
  OptionMap& options = Options();
  rtc::MutexLock hold(&options.lock);
  auto it = options.values.find(key);  // no key string is made
  return it != options.values.end() && it->second == expected;
}

}  // namespace webrtc
