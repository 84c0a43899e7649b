#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_ACM_CONFIG_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_ACM_CONFIG_H_

#include <stdint.h>

#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/neteq_types.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// The construction settings of an audio coding module. Copying adds a
// reference to the decoder factory.
struct AcmConfig {
  // Post-decode VAD on and background noise off, unlike NetEq's own defaults.
  AcmConfig();

  int32_t id = 0;
  NetEqConfig neteq_config;
  Clock* clock = Clock::GetRealTimeClock();
  // None: the module uses the built-in decoder factory.
  rtc::scoped_refptr<AudioDecoderFactory> decoder_factory;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_ACM_CONFIG_H_
