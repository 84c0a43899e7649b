#ifndef WEBRTC_CALL_RTP_STREAM_RECEIVER_CONTROLLER_H_
#define WEBRTC_CALL_RTP_STREAM_RECEIVER_CONTROLLER_H_

#include <memory>

#include "webrtc/call/rtp_demuxer.h"
#include "webrtc/call/rtp_receiver_controller.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// A demuxer behind a lock, one per media type of a call. The lock is
// recursive: a FlexFEC sink hands the packets it recovers back to the call
// from inside OnRtpPacket, and the call offers them to this same
// controller on the same thread. A sink must not add or remove sinks from
// inside OnRtpPacket.
class RtpStreamReceiverController : public RtpReceiverController {
 public:
  RtpStreamReceiverController() = default;
  RtpStreamReceiverController(const RtpStreamReceiverController&) = delete;
  RtpStreamReceiverController& operator=(const RtpStreamReceiverController&) = delete;

  std::unique_ptr<RtpSinkRegistration> CreateReceiver(uint32_t ssrc, RtpPacketSink* sink) override;
  void AddSink(uint32_t ssrc, RtpPacketSink* sink) override;
  bool RemoveSink(const RtpPacketSink* sink) override;
  bool OnRtpPacket(const rtp::ReceivedPacket& packet) override;

 private:
  rtc::CriticalSection lock_;
  RtpDemuxer demuxer_ RTC_GUARDED_BY(lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_RTP_STREAM_RECEIVER_CONTROLLER_H_
