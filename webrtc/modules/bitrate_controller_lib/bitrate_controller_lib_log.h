#ifndef WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_BITRATE_CONTROLLER_LIB_LOG_H_
#define WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_BITRATE_CONTROLLER_LIB_LOG_H_

#include <stddef.h>

namespace webrtc {

// The library's log lines go to one process-wide callback; without one
// they are written to standard output.
constexpr int kBitRateControllerLibLogInfo = 2;
constexpr int kBitRateControllerLibLogError = 4;
// Longer lines are cut.
constexpr size_t kBitRateControllerLibLogMaxBytes = 4080;

using BitRateControllerLibLogCallback = void (*)(int level, const char* text, size_t length);

// Installs `callback` (null removes it). Any thread.
void SetLogCallback(BitRateControllerLibLogCallback callback);
// Formats printf-style and hands the line to the callback.
void BitRateControllerLibLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace webrtc

#endif  // WEBRTC_MODULES_BITRATE_CONTROLLER_LIB_BITRATE_CONTROLLER_LIB_LOG_H_
