#ifndef WEBRTC_VOICE_ENGINE_VOICE_STATISTICS_H_
#define WEBRTC_VOICE_ENGINE_VOICE_STATISTICS_H_

#include <stdint.h>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {

// The voice engine's last error: a code (8000s state and argument errors,
// 9000s device and RTP errors, 10000s module failures; 0 none) that every
// part of the engine sets when an interface call fails, traced on the
// engine-wide id. Safe from any thread.
class VoiceStatistics {
 public:
  explicit VoiceStatistics(uint32_t instance_id);
  VoiceStatistics(const VoiceStatistics&) = delete;
  VoiceStatistics& operator=(const VoiceStatistics&) = delete;

  // 0 each.
  int32_t SetInitialized();
  int32_t SetUnInitialized();
  bool Initialized() const;

  // Stores the code (no trace).
  int32_t SetLastError(int32_t error) const;
  // Stores the code and traces "error code is set to %d" at the level.
  int32_t SetLastError(int32_t error, TraceLevel level) const;
  // Stores the code and traces "%s (error=%d)" with the text at the level.
  int32_t SetLastError(int32_t error, TraceLevel level, const char* message) const;
  // The code of the last SetLastError.
  int32_t LastError() const;

 private:
  int32_t TraceId() const;

  rtc::CriticalSection lock_;
  const uint32_t instance_id_;
  mutable int32_t last_error_ RTC_GUARDED_BY(lock_) = 0;
  bool initialized_ RTC_GUARDED_BY(lock_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOICE_STATISTICS_H_
