#ifndef WEBRTC_VOICE_ENGINE_ACM_CONFIG_H_
#define WEBRTC_VOICE_ENGINE_ACM_CONFIG_H_

#include <stdint.h>

#include "webrtc/api/audio_codecs/audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/neteq/neteq_types.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

// What every channel's audio coding module is built from. Copying copies
// every field and shares the decoder factory.
struct AcmConfig {
  AcmConfig();

  int32_t id = 0;
  // The jitter buffer's settings; post-decode VAD on, unlike NetEq's own
  // default.
  NetEqConfig neteq_config;
  Clock* clock;
  // None: the built-in decoder factory.
  rtc::scoped_refptr<AudioDecoderFactory> decoder_factory;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_ACM_CONFIG_H_
