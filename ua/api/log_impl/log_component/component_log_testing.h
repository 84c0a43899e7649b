#ifndef UA_API_LOG_IMPL_LOG_COMPONENT_COMPONENT_LOG_TESTING_H_
#define UA_API_LOG_IMPL_LOG_COMPONENT_COMPONENT_LOG_TESTING_H_

// Test-only: the component log's lines of every level, as written.

#include <string>
#include <vector>

#include "ua/api/log_impl/log_component/component_log.h"
#include "webrtc/rtc_base/mutex.h"

namespace component_log_testing {

// Never destroyed, as the lines below.
inline rtc::Mutex& Lock() {
  static rtc::Mutex* const lock = new rtc::Mutex;
  return *lock;
}

// Never destroyed: a log worker the code detaches may still write a line
// while the process exits, and the exit must not free the lines under it.
inline std::vector<std::string>& Lines() {
  static std::vector<std::string>* lines = new std::vector<std::string>;
  return *lines;
}

inline void Record(int, const char* text) {
  rtc::MutexLock lock(&Lock());
  Lines().push_back(text);
}

// Records the lines while it lives.
class Recorder {
 public:
  Recorder() {
    Clear();
    SetComponentLogObserverForTesting(Record);
  }
  ~Recorder() { SetComponentLogObserverForTesting(nullptr); }
  bool Has(const std::string& text) const {
    for (const std::string& line : Snapshot()) {
      if (line == text) return true;
    }
    return false;
  }
  std::vector<std::string> Snapshot() const {
    rtc::MutexLock lock(&Lock());
    return Lines();
  }
  static void Clear() {
    rtc::MutexLock lock(&Lock());
    Lines().clear();
  }
};

}  // namespace component_log_testing

#endif  // UA_API_LOG_IMPL_LOG_COMPONENT_COMPONENT_LOG_TESTING_H_
