#include "webrtc/modules/audio_processing/include/effect_log.h"

#include <stdarg.h>
#include <stdio.h>

#include <atomic>

namespace webrtc {

namespace {

constexpr int kEffectLogBufferBytes = 2048;

std::atomic<EffectLogCallback> g_effect_log_callback{&EffectLogDefaultCallback};

}  // namespace

void EffectLogPrintf(const char* format, ...) {
  char text[kEffectLogBufferBytes];
  va_list arguments;
  va_start(arguments, format);
  const int written = vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  if (written < 0) return;
  const int length = written < kEffectLogBufferBytes ? written : kEffectLogBufferBytes - 1;
  g_effect_log_callback.load(std::memory_order_acquire)(text, length);
}

int EffectLogSetCallback(EffectLogCallback callback) {
  g_effect_log_callback.store(callback != nullptr ? callback : &EffectLogDefaultCallback,
                              std::memory_order_release);
  return 0;
}

int EffectLogResetCallback() { return EffectLogSetCallback(nullptr); }

void EffectLogDefaultCallback(const char* text, int) { printf("%s", text); }

}  // namespace webrtc
