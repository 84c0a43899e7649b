#include "webrtc/common_audio/effect_log.h"

#include <stdio.h>

#include <atomic>

namespace webrtc {

namespace {

// Written by the audio processing module's construction and destruction
// while other threads may print, hence atomic.
std::atomic<EffectLogCallback> effect_log_sink{&EffectLogDefaultCallback};

}  // namespace

int EffectLogSetCallback(EffectLogCallback callback) {
  effect_log_sink.store(callback != nullptr ? callback : &EffectLogDefaultCallback);
  return 0;
}

int EffectLogResetCallback() {
  effect_log_sink.store(&EffectLogDefaultCallback);
  return 0;
}

void EffectLogDefaultCallback(const char* text, int /*length*/) {
  printf("%s", text);
}

EffectLogCallback EffectLogCurrentCallback() {
  return effect_log_sink.load();
}

}  // namespace webrtc
