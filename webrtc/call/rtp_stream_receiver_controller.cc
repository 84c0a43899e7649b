#include "webrtc/call/rtp_stream_receiver_controller.h"

namespace webrtc {

std::unique_ptr<RtpSinkRegistration> RtpStreamReceiverController::CreateReceiver(
    uint32_t ssrc, RtpPacketSink* sink) {
  AddSink(ssrc, sink);
  return std::make_unique<RtpSinkRegistration>(this, sink);
}

void RtpStreamReceiverController::AddSink(uint32_t ssrc, RtpPacketSink* sink) {
  rtc::CritScope lock(&lock_);
  demuxer_.AddSink(ssrc, sink);
}

bool RtpStreamReceiverController::RemoveSink(const RtpPacketSink* sink) {
  rtc::CritScope lock(&lock_);
  return demuxer_.RemoveSink(sink);
}

bool RtpStreamReceiverController::OnRtpPacket(const rtp::ReceivedPacket& packet) {
  rtc::CritScope lock(&lock_);
  return demuxer_.OnRtpPacket(packet);
}

}  // namespace webrtc
