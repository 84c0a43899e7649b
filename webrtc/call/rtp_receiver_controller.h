#ifndef WEBRTC_CALL_RTP_RECEIVER_CONTROLLER_H_
#define WEBRTC_CALL_RTP_RECEIVER_CONTROLLER_H_

#include <stdint.h>

#include <memory>

#include "webrtc/call/rtp_packet_sink_interface.h"

namespace webrtc {

class RtpSinkRegistration;

// Routes received RTP packets by SSRC to the sinks registered for them.
class RtpReceiverController {
 public:
  virtual ~RtpReceiverController() = default;
  // Adds (ssrc, sink); the sink leaves every SSRC when the handle goes.
  virtual std::unique_ptr<RtpSinkRegistration> CreateReceiver(uint32_t ssrc,
                                                               RtpPacketSink* sink) = 0;
  virtual void AddSink(uint32_t ssrc, RtpPacketSink* sink) = 0;
  // Whether `sink` was registered for anything.
  virtual bool RemoveSink(const RtpPacketSink* sink) = 0;
  // Whether some sink took the packet.
  virtual bool OnRtpPacket(const rtp::ReceivedPacket& packet) = 0;
};

// The handle of one sink's registration.
class RtpSinkRegistration {
 public:
  RtpSinkRegistration(RtpReceiverController* controller, RtpPacketSink* sink)
      : controller_(controller), sink_(sink) {}
  ~RtpSinkRegistration() { controller_->RemoveSink(sink_); }
  RtpSinkRegistration(const RtpSinkRegistration&) = delete;
  RtpSinkRegistration& operator=(const RtpSinkRegistration&) = delete;

 private:
  RtpReceiverController* const controller_;
  RtpPacketSink* const sink_;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_RTP_RECEIVER_CONTROLLER_H_
