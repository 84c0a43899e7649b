#ifndef WEBRTC_CALL_RTP_VIDEO_STREAM_RECEIVER_H_
#define WEBRTC_CALL_RTP_VIDEO_STREAM_RECEIVER_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "webrtc/call/rtp_packet_sink_interface.h"
#include "webrtc/call/video_receive_stream.h"
#include "webrtc/system_wrappers/include/module.h"
#include "webrtc/modules/pacing/rtp_module_router.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/recovered_packet_receiver.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_rtt_stats.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/received_packet_tracker.h"
#include "webrtc/modules/rtp_rtcp/source/remote_ntp_time_estimator.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_packet_sink.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_receiver_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet_received.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_receiver_interfaces.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module_process.h"
#include "webrtc/modules/rtp_rtcp/source/ulpfec_receiver_impl.h"
#include "webrtc/modules/video_coding/codec_database/receive_callbacks.h"
#include "webrtc/modules/video_coding/h264_sps_pps_tracker.h"
#include "webrtc/modules/video_coding/nack_module.h"
#include "webrtc/modules/video_coding/packet_buffer.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/modules/video_coding/rtp_frame_reference_finder.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/video/call_stats.h"
#include "webrtc/video/receive_statistics_proxy.h"

namespace webrtc {

class Transport;

// The RTP side of one video receive stream: unwraps RTX and RED, hands FEC
// to the ULPFEC or RS-FEC receiver, depacketises media into the packet
// buffer and the reference finder, and keeps the receive-only RTP/RTCP
// module that answers RTCP and sends NACK and key-frame requests.
// Every received packet is hostile: lengths are checked before each copy.
class RtpVideoStreamReceiver : public RtpPayloadSink,
                               public RecoveredPacketReceiver,
                               public RsfecPacketSink,
                               public RtpReceiverFeedback,
                               public RtpPacketSink,
                               public VCMFrameTypeCallback,
                               public VCMPacketRequestCallback,
                               public FrameAssembledCallback,
                               public ResolvedFrameCallback,
                               public CallStatsObserver {
 public:
  static constexpr size_t kRestoredPacketSize = 1500;
  static constexpr int64_t kPacketLogIntervalMs = 60000;
  static constexpr int kMediaExtensionDefaultId = 14;

  // What the receiver is built on; the borrowed objects outlive it.
  struct Dependencies {
    Clock* clock = nullptr;  // Null: the real-time clock.
    Transport* rtcp_transport = nullptr;
    RtcpRttStats* rtt_stats = nullptr;
    RtpModuleRouter* packet_router = nullptr;  // May be null.
    const VideoReceiveStream::Config* config = nullptr;
    ReceiveStatisticsProxy* statistics_proxy = nullptr;  // May be null.
    ProcessThread* process_thread = nullptr;
    NackListSender* nack_sender = nullptr;
    KeyFrameRequester* keyframe_request_sender = nullptr;
    ResolvedFrameCallback* complete_frame_callback = nullptr;
    VCMRenderTiming* timing = nullptr;
    bool async_fec_decode = false;
  };

  explicit RtpVideoStreamReceiver(const Dependencies& dependencies);
  ~RtpVideoStreamReceiver() override;
  RtpVideoStreamReceiver(const RtpVideoStreamReceiver&) = delete;
  RtpVideoStreamReceiver& operator=(const RtpVideoStreamReceiver&) = delete;

  // Keeps an existing parameter entry of the payload type; true when the
  // payload registry took the codec.
  bool AddReceiveCodec(const VideoCodecSettings& codec,
                       const std::map<std::string, std::string>& codec_params);
  void StartReceiving();
  void StopReceiving();
  // 0 up: the configured RTCP mode; otherwise RTCP off.
  void OnNetworkStateChanged(int state);
  // False while not receiving.
  bool DeliverRtcp(const uint8_t* packet, size_t length);
  // RtpPacketSink: the network thread's entry for the stream's packets.
  void OnRtpPacket(const rtp::ReceivedPacket& packet) override;

  void RequestPacketRetransmit(const std::vector<uint16_t>& sequence_numbers);
  // VCMFrameTypeCallback: a PLI.
  int32_t RequestKeyFrame() override;
  void SendRpsi(uint64_t rpsi_nat_str);
  // VCMPacketRequestCallback: a NACK.
  int32_t ResendPackets(const uint16_t* sequence_numbers, uint16_t length) override;
  void OnFrameContinuous(uint16_t picture_id);
  // Decoding thread: clears the buffers up to the decoded frame.
  void OnFrameDecoded(uint16_t picture_id);

  bool UlpfecConfigured() const;
  bool NackConfigured() const;
  RtpRtcpModule* rtp_rtcp() const { return rtp_rtcp_.get(); }
  RtpReceiverImpl* rtp_receiver() const { return rtp_receiver_.get(); }
  RsFecReceiverImpl* rsfec_receiver() const { return rsfec_receiver_.get(); }
  std::optional<int64_t> LastReceivedPacketMs() const;
  std::optional<int64_t> LastReceivedKeyframePacketMs() const;
  // False when the tracker has no matured window.
  bool GetPacketSummary(PacketTrackerSummary* summary);

  // Refused (with an error line) for an unknown URI or a clashing id.
  bool EnableReceiveRtpHeaderExtension(const std::string& uri, int id);

  // RtpPayloadSink.
  int32_t OnReceivedPayloadData(const uint8_t* payload, size_t size,
                                const RtpReceivedHeader& header) override;
  // RecoveredPacketReceiver (ULPFEC).
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override;
  // RsfecPacketSink.
  void OnRsfecMediaPacket(const uint8_t* packet, size_t length, bool is_fec,
                          bool arrived_on_media_stream) override;
  void OnRsfecRecoveredPacket(const uint8_t* packet, size_t length) override;
  // RtpReceiverFeedback.
  int32_t OnInitializeDecoder(int8_t, const char*, int, size_t, int) override { return 0; }
  void OnIncomingSSRCChanged(uint32_t) override {}
  void OnIncomingCSRCChanged(uint32_t, bool) override {}
  // FrameAssembledCallback.
  void OnFrameAssembled(std::unique_ptr<FrameObject> frame) override;
  void OnPacketOutsideFrames(uint16_t seq_num) override;
  // ResolvedFrameCallback.
  void OnResolvedFrame(std::unique_ptr<FrameObject> frame) override;
  // CallStatsObserver.
  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override;

 private:
  // Wrap-around order of sequence numbers.
  struct SeqNumOlder {
    bool operator()(uint16_t a, uint16_t b) const;
  };

  bool AddReceiveCodecLocked(const VideoCodecSettings& codec,
                             const std::map<std::string, std::string>& codec_params);
  void HandleRtpPacket(const uint8_t* packet, size_t length, int64_t arrival_ms, bool recovered,
                       const RtpHeaderInfo* parsed);
  // A packet out of the FEC receivers: rebuilt, or unwrapped from RED with its
  // RED packet's `arrived_on_media_stream`.
  void HandleRecoveredPacket(const uint8_t* packet, size_t length, bool arrived_on_media_stream);
  void ProcessRtpPacket(const uint8_t* packet, size_t length, const RtpHeaderInfo& header,
                        bool in_order);
  void HandleEncapsulatedPacket(const uint8_t* packet, size_t length, const RtpHeaderInfo& header);
  void HandleRtxPacket(const uint8_t* packet, size_t length, const RtpHeaderInfo& header);
  void CountFecPacket(const RtpHeaderInfo& header, size_t length);
  void ReportFecPacketToNack(const RtpHeaderInfo& header);
  bool InOrder(uint32_t ssrc, uint16_t sequence_number) const;
  // In order for a packet that comes back late (restored from RTX or
  // recovered by FEC): in order and not older than the newest timestamp.
  bool LatePacketInOrder(const RtpHeaderInfo& header) const;
  void LoadOutOfBandSpsPps(uint8_t payload_type);
  void ReportFecHistograms();

  Clock* const clock_;
  const VideoReceiveStream::Config& config_;
  RtpModuleRouter* const packet_router_;
  ProcessThread* const process_thread_;
  ReceiveStatisticsProxy* const statistics_proxy_;

  RemoteNtpTimeEstimator ntp_estimator_;
  RTPPayloadRegistry rtp_payload_registry_;
  const std::unique_ptr<RtpHeaderParser> rtp_header_parser_;
  const std::unique_ptr<RtpReceiverImpl> rtp_receiver_;
  const std::unique_ptr<RtpReceiveStatistics> rtp_receive_statistics_;
  const std::unique_ptr<UlpfecReceiverImpl> ulpfec_receiver_;
  const std::unique_ptr<RsFecReceiverImpl> rsfec_receiver_;
  const bool async_fec_decode_;

  rtc::CriticalSection receive_cs_;
  bool receiving_ RTC_GUARDED_BY(receive_cs_) = false;
  uint8_t restored_packet_[kRestoredPacketSize] RTC_GUARDED_BY(receive_cs_);
  bool restored_packet_in_use_ RTC_GUARDED_BY(receive_cs_) = false;
  int64_t last_packet_log_ms_ RTC_GUARDED_BY(receive_cs_) = -1;

  const std::unique_ptr<RtpRtcpModule> rtp_rtcp_;
  RtpRtcpModuleProcess module_process_;
  ResolvedFrameCallback* const complete_frame_callback_;
  KeyFrameRequester* const keyframe_request_sender_;
  VCMRenderTiming* const timing_;

  std::unique_ptr<NackModule> nack_module_;
  rtc::scoped_refptr<PacketBuffer> packet_buffer_;
  std::unique_ptr<RtpFrameReferenceFinder> reference_finder_;

  rtc::CriticalSection last_seq_num_cs_;
  std::map<uint16_t, uint16_t, SeqNumOlder> last_seq_num_for_pic_id_
      RTC_GUARDED_BY(last_seq_num_cs_);

  // Network thread only.
  H264SpsPpsTracker tracker_;
  std::map<uint8_t, std::map<std::string, std::string>> pt_codec_params_;
  int16_t last_payload_type_ = -1;
  bool has_received_frame_ = false;
  // Decoding thread only.
  int64_t last_clear_ms_ = 0;

  ReceivedPacketTracker packet_tracker_;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_RTP_VIDEO_STREAM_RECEIVER_H_
