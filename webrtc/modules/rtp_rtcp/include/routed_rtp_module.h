#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_ROUTED_RTP_MODULE_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_ROUTED_RTP_MODULE_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/paced_sender.h"

namespace webrtc {
namespace rtcp {
class TransportFeedback;
}

// What the packet router needs of an RTP/RTCP module: its identity and
// sending state, sending a paced packet or padding, and the REMB and
// transport-feedback RTCP it sends on the router's behalf.
class RoutedRtpModule {
 public:
  // The RTX send status bit for redundant payloads.
  static constexpr int kRtxRedundantPayloads = 2;

  virtual bool SendingMedia() const = 0;
  virtual uint32_t SSRC() const = 0;
  virtual std::optional<uint32_t> FlexfecSsrc() const = 0;
  virtual bool TimeToSendPacket(uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms,
                                bool retransmission, const PacedPacketInfo& pacing_info) = 0;
  // The padding bytes sent.
  virtual size_t TimeToSendPadding(size_t bytes, const PacedPacketInfo& pacing_info) = 0;
  virtual bool HasBweExtensions() const = 0;
  virtual int RtxSendStatus() const = 0;
  virtual void SetREMBStatus(bool enable) = 0;
  virtual void SetREMBData(uint32_t bitrate_bps, const std::vector<uint32_t>& ssrcs) = 0;
  virtual bool SendFeedbackPacket(const rtcp::TransportFeedback& packet) = 0;

 protected:
  virtual ~RoutedRtpModule() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_ROUTED_RTP_MODULE_H_
