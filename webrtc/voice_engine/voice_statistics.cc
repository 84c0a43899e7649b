#include "webrtc/voice_engine/voice_statistics.h"

#include <stdio.h>

namespace webrtc {

namespace {

// The channel part of an engine-wide trace id.
constexpr int32_t kEngineWideChannel = 99;
constexpr size_t kMessageBytes = 256;

}  // namespace

VoiceStatistics::VoiceStatistics(uint32_t instance_id) : instance_id_(instance_id) {}

int32_t VoiceStatistics::TraceId() const {
  return static_cast<int32_t>((instance_id_ << 16) + kEngineWideChannel);
}

int32_t VoiceStatistics::SetInitialized() {
  rtc::CritScope scope(&lock_);
  initialized_ = true;
  return 0;
}

int32_t VoiceStatistics::SetUnInitialized() {
  rtc::CritScope scope(&lock_);
  initialized_ = false;
  return 0;
}

bool VoiceStatistics::Initialized() const {
  rtc::CritScope scope(&lock_);
  return initialized_;
}

int32_t VoiceStatistics::SetLastError(int32_t error) const {
  rtc::CritScope scope(&lock_);
  last_error_ = error;
  return 0;
}

int32_t VoiceStatistics::SetLastError(int32_t error, TraceLevel level) const {
  {
    rtc::CritScope scope(&lock_);
    last_error_ = error;
  }
  Trace::Add(level, kTraceVoice, TraceId(), "error code is set to %d", error);
  return 0;
}

int32_t VoiceStatistics::SetLastError(int32_t error, TraceLevel level,
                                      const char* message) const {
  char text[kMessageBytes];
  snprintf(text, sizeof(text), "%s (error=%d)", message, error);
  {
    rtc::CritScope scope(&lock_);
    last_error_ = error;
  }
  Trace::Add(level, kTraceVoice, TraceId(), "%s", text);
  return 0;
}

int32_t VoiceStatistics::LastError() const {
  int32_t error;
  {
    rtc::CritScope scope(&lock_);
    error = last_error_;
  }
  Trace::Add(kTraceStateInfo, kTraceVoice, TraceId(), "LastError() => %d", error);
  return error;
}

}  // namespace webrtc
