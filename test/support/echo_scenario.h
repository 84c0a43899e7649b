#ifndef TEST_SUPPORT_ECHO_SCENARIO_H_
#define TEST_SUPPORT_ECHO_SCENARIO_H_

#include <stdint.h>

#include <vector>

namespace kiv_test {

// A made echo scenario for echo cancellers: the far end is espeak-ng speech
// (sox to the rate); the near end is the far end through a synthetic room
// (Gaussian noise × exp(-6.9·t/RT60)), late and attenuated, plus sox pink
// noise and, for double talk, a second espeak-ng voice.
struct EchoScenarioOptions {
  int sample_rate = 16000;
  double seconds = 20;
  double rt60_seconds = 0.12;
  int delay_ms = 60;
  double echo_gain_db = -6;
  double noise_dbfs = -55;
  // From this second on the echo comes jump_ms later (negative: never).
  double jump_at_seconds = -1;
  int jump_ms = 40;
  // A second voice in the near end from this second on (negative: none).
  double near_voice_from_seconds = -1;
};

struct EchoScenario {
  std::vector<int16_t> far;
  std::vector<int16_t> near;
  std::vector<int16_t> near_voice;  // the near end's own voice alone (zeros without)
};

// Empty vectors when a tool fails. The same on every run.
EchoScenario MakeEchoScenario(const EchoScenarioOptions& options);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_ECHO_SCENARIO_H_
