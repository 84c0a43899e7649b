/*
 * Wires a video receiver to its consumers for the lifetime of the bridge: the constructor sets the
 * receiver's modes and registers the callbacks, the destructor clears them. In between, decoded
 * frames flow to the sink and figures to the statistics proxy, while RTT values go the other way,
 * into the receiver. The average RTT is the one measurement kept here, and lock_ guards it.
 */
#include "webrtc/video/video_decode_bridge.h"

#include "webrtc/modules/video_coding/coding_module/video_receiver.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video/receive_statistics_proxy.h"

namespace webrtc {

VideoDecodeBridge::VideoDecodeBridge(VideoReceiver* receiver,
                                     VCMFrameTypeCallback* frame_type_callback,
                                     VCMPacketRequestCallback* packet_request_callback,
                                     bool enable_nack, bool enable_fec,
                                     ReceiveStatisticsProxy* stats_proxy,
                                     rtc::VideoSinkInterface<VideoFrame>* incoming_video_stream,
                                     Clock* clock)
    : receiver_(receiver),
      stats_proxy_(stats_proxy),
      incoming_video_stream_(incoming_video_stream),
      clock_(clock) {
  receiver_->SetNackLimits(kMaxNackListSize, kMaxPacketAgeToNack, 0);
  receiver_->SetReceiveCallback(this);
  receiver_->SetKeyFrameRequestCallback(frame_type_callback);
  receiver_->SetStatisticsCallback(this);
  VCMVideoProtection protection = kProtectionNone;
  // FEC counts only beside NACK: with NACK off, enable_fec changes nothing and the protection
  // stays kProtectionNone.
  if (enable_nack)
    protection = enable_fec ? kProtectionNackFEC : kProtectionNack;
  receiver_->SetProtection(protection, true);
  receiver_->SetErrorMode(enable_nack ? kNoErrors : kWithErrors);
  receiver_->SetPacketRequestCallback(enable_nack ? packet_request_callback : nullptr);
}

VideoDecodeBridge::~VideoDecodeBridge() {
  // The receiver outlives the bridge, so the callbacks are cleared here; otherwise it would be
  // left with pointers to a destroyed object.
  receiver_->SetPacketRequestCallback(nullptr);
  receiver_->SetStatisticsCallback(nullptr);
  receiver_->SetKeyFrameRequestCallback(nullptr);
  receiver_->SetReceiveCallback(nullptr);
}

int32_t VideoDecodeBridge::FrameToRender(VideoFrame& frame, std::optional<uint8_t> qp,
                                         uint8_t content_type) {
  stats_proxy_->OnDecodedFrame(qp, static_cast<ReceiveStatisticsProxy::ContentType>(content_type));
  // The clock is read after OnFrame returns, so the delay reported below includes the time the
  // sink takes.
  incoming_video_stream_->OnFrame(frame);
  // Negative when the packet time lies ahead of the clock; the proxy decides
  // what it keeps.
  stats_proxy_->OnDecodedFrameDelay(clock_->TimeInMilliseconds() -
                                    frame.receive_finish_time_ms());
  return 0;
}

int32_t VideoDecodeBridge::ReceivedDecodedReferenceFrame(uint64_t) {
  return 0;
}

void VideoDecodeBridge::OnIncomingPayloadType(int payload_type) {
  stats_proxy_->OnIncomingPayloadType(payload_type);
}

void VideoDecodeBridge::OnDecoderImplementationName(const char* name) {
  stats_proxy_->OnDecoderImplementationName(name);
}

void VideoDecodeBridge::OnReceiveRatesUpdated(uint32_t bitrate_bps, uint32_t framerate) {
  // The proxy takes the frame rate first, the reverse of this callback's order.
  stats_proxy_->OnIncomingRate(framerate, bitrate_bps);
}

void VideoDecodeBridge::OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) {
  // The receiver gets the maximum, while the average is kept for last_avg_rtt_ms(). This call
  // comes before the lock is taken, so lock_ isn't held inside the receiver.
  receiver_->SetRtt(max_rtt_ms);
  rtc::CritScope scope(&lock_);
  last_avg_rtt_ms_ = avg_rtt_ms;
}

int64_t VideoDecodeBridge::last_avg_rtt_ms() const {
  rtc::CritScope scope(&lock_);
  return last_avg_rtt_ms_;
}

}  // namespace webrtc
