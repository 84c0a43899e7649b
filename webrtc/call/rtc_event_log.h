#ifndef WEBRTC_CALL_RTC_EVENT_LOG_H_
#define WEBRTC_CALL_RTC_EVENT_LOG_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/rtc_base/platform_file.h"

namespace webrtc {

struct EncoderRuntimeConfig;

// The event log of one peer connection and its call.
class RtcEventLog {
 public:
  virtual ~RtcEventLog() = default;
  // Each true when logging started.
  virtual bool StartLogging(const std::string& file_name, int64_t max_size_bytes) = 0;
  virtual bool StartLogging(rtc::PlatformFile file, int64_t max_size_bytes) = 0;
  virtual void StopLogging() = 0;
  // Records an audio network adaptor's new encoder settings (default: none).
  virtual void LogAudioNetworkAdaptation(const EncoderRuntimeConfig& /*config*/) {}
};

// The event log every peer connection gets: it never starts.
class RtcEventLogNullImpl : public RtcEventLog {
 public:
  bool StartLogging(const std::string& file_name, int64_t max_size_bytes) override;
  bool StartLogging(rtc::PlatformFile file, int64_t max_size_bytes) override;
  void StopLogging() override {}
};

// Makes the event log of each new peer connection.
class RtcEventLogFactoryInterface {
 public:
  virtual ~RtcEventLogFactoryInterface() = default;
  virtual std::unique_ptr<RtcEventLog> CreateRtcEventLog() = 0;
};

// A factory of null event logs.
std::unique_ptr<RtcEventLogFactoryInterface> CreateRtcEventLogFactory();

}  // namespace webrtc

#endif  // WEBRTC_CALL_RTC_EVENT_LOG_H_
