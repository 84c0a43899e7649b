#ifndef WEBRTC_LOGGING_RTC_EVENT_LOG_RTC_EVENT_LOG_H_
#define WEBRTC_LOGGING_RTC_EVENT_LOG_RTC_EVENT_LOG_H_

#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/modules/rtp_rtcp/include/send_side_observers.h"
#include "webrtc/rtc_base/platform_file.h"

namespace webrtc {

struct EncoderRuntimeConfig;

// The event log of one peer connection and its call. The records default
// to none.
class RtcEventLog : public RtpPacketEventLog {
 public:
  ~RtcEventLog() override = default;
  // Each true when logging started.
  virtual bool StartLogging(const std::string& file_name, int64_t max_size_bytes) = 0;
  virtual bool StartLogging(rtc::PlatformFile file, int64_t max_size_bytes) = 0;
  virtual void StopLogging() = 0;
  // An audio network adaptor's new encoder settings.
  virtual void LogAudioNetworkAdaptation(const EncoderRuntimeConfig& /*config*/) {}
  // The header of an RTP packet the transport took; probe cluster -1: none.
  void LogOutgoingRtpHeader(const uint8_t* /*header*/, size_t /*header_length*/,
                            int /*probe_cluster_id*/) override {}
  // An RTCP packet the transport took.
  void LogOutgoingRtcpPacket(const uint8_t* /*packet*/, size_t /*length*/) override {}
  // A received audio stream gave the playout 10 ms.
  virtual void LogAudioPlayout(uint32_t /*ssrc*/) {}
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

#endif  // WEBRTC_LOGGING_RTC_EVENT_LOG_RTC_EVENT_LOG_H_
