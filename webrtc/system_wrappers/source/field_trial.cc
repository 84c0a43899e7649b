/*
 * Keeps one process-wide string of name/group/ pairs and looks names up in it by scanning.
 * InitFieldTrialsFromString checks the text before storing it, so the lookup can rely on its form.
 * One mutex guards the string across setting, lookup and reading back.
 */
#include "webrtc/system_wrappers/include/field_trial.h"

#include "webrtc/rtc_base/mutex.h"

namespace webrtc {
namespace field_trial {
namespace {

rtc::Mutex& TrialsMutex() {
  static rtc::Mutex* const mutex = new rtc::Mutex();
  return *mutex;
}

std::string& Trials() RTC_EXCLUSIVE_LOCKS_REQUIRED(TrialsMutex()) {
  static std::string* const trials = new std::string();
  return *trials;
}

// Pairs of non-empty texts, each followed by '/'.
bool IsWellFormed(const std::string& trials) {
  size_t fields = 0;
  size_t start = 0;
  // An empty text has zero fields and passes; "A/" has one field and "A//" has an empty one, so
  // both fail.
  while (start < trials.size()) {
    size_t slash = trials.find('/', start);
    if (slash == std::string::npos || slash == start)
      return false;
    ++fields;
    start = slash + 1;
  }
  return fields % 2 == 0;
}

}  // namespace

std::string FindFullName(const std::string& name) {
  if (name.empty())
    return std::string();
  rtc::MutexLock lock(&TrialsMutex());
  const std::string& trials = Trials();
  size_t start = 0;
  while (start < trials.size()) {
    size_t name_end = trials.find('/', start);
    // Both searches succeed because stored text is well formed: in "A/Enabled/" they give 1 and 9,
    // so the group is 7 characters from position 2.
    size_t group_end = trials.find('/', name_end + 1);
    if (trials.compare(start, name_end - start, name) == 0)
      return trials.substr(name_end + 1, group_end - name_end - 1);
    start = group_end + 1;
  }
  return std::string();
}

bool IsEnabled(const std::string& name) { return FindFullName(name).compare(0, 7, "Enabled") == 0; }

void InitFieldTrialsFromString(const char* trials) {
  std::string text = trials ? trials : "";
  if (!IsWellFormed(text))
    text.clear();
  rtc::MutexLock lock(&TrialsMutex());
  Trials() = text;
}

std::string GetFieldTrialString() {
  rtc::MutexLock lock(&TrialsMutex());
  return Trials();
}

}  // namespace field_trial
}  // namespace webrtc
