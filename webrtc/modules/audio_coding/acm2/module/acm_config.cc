/*
 * Adjusts two NetEq settings at construction; callers may still override them afterwards.
 */
#include "webrtc/modules/audio_coding/acm2/module/acm_config.h"

namespace webrtc {

AcmConfig::AcmConfig() {
  neteq_config.enable_post_decode_vad = true;
  neteq_config.background_noise_mode = NetEqConfig::kBgnOff;
}

}  // namespace webrtc
