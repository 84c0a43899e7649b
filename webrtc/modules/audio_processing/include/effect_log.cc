/*
 * Formats a message on the stack and passes it to the current sink.
 */
#include "webrtc/modules/audio_processing/include/effect_log.h"

#include <stdarg.h>
#include <stdio.h>

#include "webrtc/common_audio/effect_log.h"

namespace webrtc {

namespace {

constexpr int kEffectLogBufferBytes = 2048;

}  // namespace

void EffectLogPrintf(const char* format, ...) {
  char text[kEffectLogBufferBytes];
  va_list arguments;
  va_start(arguments, format);
  const int written = vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  // A negative result is a formatting error; nothing is logged.
  if (written < 0) return;
  // vsnprintf returns the uncut length: 3000 becomes 2047 here.
  const int length = written < kEffectLogBufferBytes ? written : kEffectLogBufferBytes - 1;
  EffectLogCurrentCallback()(text, length);
}

}  // namespace webrtc
