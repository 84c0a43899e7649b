#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_FEEDBACK_OBSERVERS_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_FEEDBACK_OBSERVERS_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_report_block.h"
#include "webrtc/modules/rtp_rtcp/source/network_parameters.h"

namespace webrtc {

class VideoBitrateAllocation;
namespace rtcp {
class TransportFeedback;
}  // namespace rtcp

// The observers an RTCP receiver hands its results to, each called with no
// receiver lock held.

// Key-frame and reference-picture requests of the remote decoder.
class RtcpIntraFrameObserver {
 public:
  virtual void OnReceivedIntraFrameRequest(uint32_t ssrc) = 0;
  virtual void OnReceivedSLI(uint32_t ssrc, uint8_t picture_id) = 0;
  virtual void OnReceivedRPSI(uint32_t ssrc, uint64_t rpsi_nat_str) = 0;

 protected:
  virtual ~RtcpIntraFrameObserver() = default;
};

// Bandwidth estimates and receiver reports from the remote side.
class RtcpBandwidthObserver {
 public:
  virtual void OnReceivedEstimatedBitrate(uint32_t bitrate_bps) = 0;
  virtual void OnReceivedRtcpReceiverReport(const ReportBlockList& report_blocks, int64_t rtt_ms,
                                            int64_t now_ms) = 0;

 protected:
  virtual ~RtcpBandwidthObserver() = default;
};

// Transport-wide feedback for the send-side estimators.
class TransportFeedbackObserver {
 public:
  virtual void OnTransportFeedback(const rtcp::TransportFeedback& feedback) = 0;
  // The send side remembers each packet sent with a transport-wide number.
  virtual void AddPacket(uint32_t ssrc, uint16_t transport_sequence_number, size_t bytes,
                         const PacedPacketInfo& pacing_info) = 0;
  // The controller's current view; all zero when it has none.
  virtual NetworkParameters GetNetworkParameters() = 0;

 protected:
  virtual ~TransportFeedbackObserver() = default;
};

// Layer bitrates the remote side asks for in an extended report.
class VideoBitrateAllocationObserver {
 public:
  virtual void OnBitrateAllocationUpdated(const VideoBitrateAllocation& allocation) = 0;

 protected:
  virtual ~VideoBitrateAllocationObserver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTCP_FEEDBACK_OBSERVERS_H_
