/*
 * Sets the defaults the header leaves open: real-time clock and NetEq settings.
 */
#include "webrtc/voice_engine/acm_config.h"

namespace webrtc {

AcmConfig::AcmConfig() : clock(Clock::GetRealTimeClock()) {
  neteq_config.enable_post_decode_vad = true;
  neteq_config.background_noise_mode = NetEqConfig::kBgnOff;
}

}  // namespace webrtc
