/*
 * Formats log lines into a bounded stack buffer and passes them to the installed callback or to
 * standard output.
 */
#include "webrtc/modules/bitrate_controller_lib/bitrate_controller_lib_log.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

namespace webrtc {
namespace {

std::atomic<BitRateControllerLibLogCallback> log_callback{nullptr};

}  // namespace

void SetLogCallback(BitRateControllerLibLogCallback callback) { log_callback.store(callback); }

void BitRateControllerLibLog(int level, const char* format, ...) {
  char text[kBitRateControllerLibLogMaxBytes];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  // Measured from the buffer because vsnprintf returns the uncut length.
  const size_t length = strlen(text);
  // Loaded once, so a concurrent removal cannot null the pointer between test and call.
  if (BitRateControllerLibLogCallback callback = log_callback.load()) {
    callback(level, text, length);
  } else {
    printf("%s\n", text);
  }
}

}  // namespace webrtc
