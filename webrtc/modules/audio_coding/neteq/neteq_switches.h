#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_SWITCHES_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_SWITCHES_H_

#include <atomic>

namespace webrtc {

// The SDK core's switches that NetEq reads on every packet, as NetEq sees
// them: written by the core when it applies its settings, read here without
// a lock (relaxed loads; each switch stands alone).
struct NetEqSwitches {
  // 1: 400 ms low-target limit; 2: histogram from the cumulative sum and
  // faster forgetting; 3: both.
  std::atomic<int> enable_neteq_optimize{0};
  // Above 0: the ARQ lag window and its extra delay.
  std::atomic<int> enable_audio_arq_lag_opt{0};
  // On: running sums of the rates and the 30 s status lines.
  std::atomic<bool> enable_audio_25k_3red_nack{false};
};

// The process's switches.
inline NetEqSwitches& GetNetEqSwitches() {
  static NetEqSwitches switches;
  return switches;
}

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_NETEQ_SWITCHES_H_
