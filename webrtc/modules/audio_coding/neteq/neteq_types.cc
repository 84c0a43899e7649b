#include "webrtc/modules/audio_coding/neteq/neteq_types.h"

#include <sstream>

namespace webrtc {

std::string NetEqConfig::ToString() const {
  // The last two flags print " true" with a blank, five characters like
  // "false", as the operators' log readers expect; the first prints "true".
  std::ostringstream s;
  s << "sample_rate_hz=" << sample_rate_hz
    << ", enable_post_decode_vad=" << (enable_post_decode_vad ? "true" : "false")
    << ", max_packets_in_buffer=" << max_packets_in_buffer
    << ", background_noise_mode=" << background_noise_mode << ", playout_mode=" << playout_mode
    << ", enable_fast_accelerate=" << (enable_fast_accelerate ? " true" : "false")
    << ", enable_muted_state=" << (enable_muted_state ? " true" : "false");
  return s.str();
}

}  // namespace webrtc
