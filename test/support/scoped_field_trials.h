#ifndef TEST_SUPPORT_SCOPED_FIELD_TRIALS_H_
#define TEST_SUPPORT_SCOPED_FIELD_TRIALS_H_

#include <string>

#include "webrtc/system_wrappers/include/field_trial.h"

namespace kiv_test {

// Installs a field-trial string ("Name/Group/...") for its lifetime and puts
// the previous one back afterwards.
class ScopedFieldTrials {
 public:
  explicit ScopedFieldTrials(const std::string& trials)
      : previous_(webrtc::field_trial::GetFieldTrialString()) {
    webrtc::field_trial::InitFieldTrialsFromString(trials.c_str());
  }
  ~ScopedFieldTrials() {
    webrtc::field_trial::InitFieldTrialsFromString(previous_.c_str());
  }
  ScopedFieldTrials(const ScopedFieldTrials&) = delete;
  ScopedFieldTrials& operator=(const ScopedFieldTrials&) = delete;

 private:
  const std::string previous_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SCOPED_FIELD_TRIALS_H_
