#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_STRATEGY_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_STRATEGY_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_payload.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_interfaces.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// The trace category of the strategies' packet parsing; the internal tracer
// leaves "disabled-by-default-" categories out.
constexpr char kRtpTraceCategory[] = "disabled-by-default-webrtc_rtp";

// The media-specific half of an RTP receiver: reads a payload and hands it
// to the sink. Its state has its own lock.
class RTPReceiverStrategy {
 public:
  virtual ~RTPReceiverStrategy() = default;
  RTPReceiverStrategy(const RTPReceiverStrategy&) = delete;
  RTPReceiverStrategy& operator=(const RTPReceiverStrategy&) = delete;

  // Negative on failure. `payload_length` includes the padding.
  virtual int32_t ParseRtpPacket(RtpReceivedHeader* rtp_header, const PayloadUnion& specific,
                                 bool is_red, const uint8_t* payload, size_t payload_length,
                                 int64_t timestamp_ms) = 0;
  // Whether a packet of `payload_type` leaves the stream's payload state
  // as it is (telephone events and comfort noise).
  virtual bool ShouldDiscardChanges(int8_t /*payload_type*/) { return false; }
  virtual bool ShouldReportCsrcChanges(uint8_t /*payload_type*/) const { return true; }
  // Run when registration created a new payload type.
  virtual void OnNewPayloadTypeCreated(int /*payload_type*/, const char* /*payload_name*/,
                                       int /*frequency*/) {}
  // -1 when the owner could not set up the decoder.
  virtual int32_t InvokeOnInitializeDecoder(RtpReceiverFeedback* feedback, int8_t payload_type,
                                            const char* payload_name,
                                            const PayloadUnion& specific) const = 0;
  // The audio energy bytes of the last packet; their count.
  virtual int Energy(uint8_t* /*array*/) const { return 0; }

  PayloadUnion last_payload() const;
  void SetLastMediaSpecificPayload(const PayloadUnion& payload);

 protected:
  explicit RTPReceiverStrategy(RtpPayloadSink* sink) : sink_(sink) {}

  RtpPayloadSink* const sink_;
  rtc::CriticalSection crit_sect_;
  PayloadUnion last_payload_ RTC_GUARDED_BY(crit_sect_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_RTP_RECEIVER_STRATEGY_H_
