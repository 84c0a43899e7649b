#ifndef WEBRTC_CALL_FLEXFEC_RECEIVE_STREAM_IMPL_H_
#define WEBRTC_CALL_FLEXFEC_RECEIVE_STREAM_IMPL_H_

#include <memory>

#include "webrtc/call/flexfec_receive_stream.h"
#include "webrtc/call/rtp_packet_sink_interface.h"
#include "webrtc/call/rtp_receiver_controller.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_rtt_stats.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module_process.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/process_thread.h"

namespace webrtc {

// Receives a FlexFEC flow and the media packets it protects, rebuilds lost
// media into the recovered-packet receiver, counts the FEC packets and
// sends RTCP reports for them from a receive-only RTP/RTCP module. A
// configuration that cannot be used gives a stream that ignores every
// packet. Packets before Start are dropped.
class FlexfecReceiveStreamImpl : public FlexfecReceiveStream, public RtpPacketSink {
 public:
  // Everything is borrowed and outlives the stream.
  FlexfecReceiveStreamImpl(RtpReceiverController* receiver_controller,
                           const FlexfecReceiveConfig& config,
                           RecoveredPacketReceiver* recovered_packet_receiver,
                           RtcpRttStats* rtt_stats, ProcessThread* process_thread);
  ~FlexfecReceiveStreamImpl() override;
  FlexfecReceiveStreamImpl(const FlexfecReceiveStreamImpl&) = delete;
  FlexfecReceiveStreamImpl& operator=(const FlexfecReceiveStreamImpl&) = delete;

  // On the call's delivery path, under the receiver controller's lock.
  void OnRtpPacket(const rtp::ReceivedPacket& packet) override;
  void Start() override;
  void Stop() override;
  Stats GetStats() const override { return Stats(); }

  const FlexfecReceiveConfig& config() const { return config_; }
  const RtpReceiveStatistics* receive_statistics() const { return rtp_receive_statistics_.get(); }

 private:
  const FlexfecReceiveConfig config_;
  rtc::CriticalSection crit_;
  bool started_ RTC_GUARDED_BY(crit_) = false;
  const std::unique_ptr<FlexfecReceiver> receiver_;
  const std::unique_ptr<RtpReceiveStatistics> rtp_receive_statistics_;
  const std::unique_ptr<RtpRtcpModule> rtp_rtcp_;
  RtpRtcpModuleProcess module_process_;
  ProcessThread* const process_thread_;
  std::unique_ptr<RtpSinkRegistration> rtp_stream_receiver_;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_FLEXFEC_RECEIVE_STREAM_IMPL_H_
