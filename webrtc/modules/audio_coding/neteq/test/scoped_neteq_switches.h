/*
 * Writes three fields of the switches that GetNetEqSwitches() returns, on construction, and sets
 * them back to fixed values on destruction. The switches live outside the object, so code reading
 * them through the same call sees the test's values for as long as the object is in scope.
 */
#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_SCOPED_NETEQ_SWITCHES_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_SCOPED_NETEQ_SWITCHES_H_

#include "webrtc/modules/audio_coding/neteq/neteq_switches.h"

namespace webrtc {
namespace test {

// Sets the NetEq switches for a test and puts back their defaults after it.
class ScopedNetEqSwitches {
 public:
  ScopedNetEqSwitches(int neteq_optimize, int arq_lag_opt, bool red_nack = false) {
    GetNetEqSwitches().enable_neteq_optimize = neteq_optimize;
    GetNetEqSwitches().enable_audio_arq_lag_opt = arq_lag_opt;
    GetNetEqSwitches().enable_audio_25k_3red_nack = red_nack;
  }
  ~ScopedNetEqSwitches() {
    // These are constants, not the values found at construction, so when scopes are nested the
    // inner one's end also clears the outer one's settings.
    GetNetEqSwitches().enable_neteq_optimize = 0;
    GetNetEqSwitches().enable_audio_arq_lag_opt = 0;
    GetNetEqSwitches().enable_audio_25k_3red_nack = false;
  }
  ScopedNetEqSwitches(const ScopedNetEqSwitches&) = delete;
  ScopedNetEqSwitches& operator=(const ScopedNetEqSwitches&) = delete;
};

}  // namespace test
}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_TEST_SCOPED_NETEQ_SWITCHES_H_
