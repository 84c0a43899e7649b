#ifndef WEBRTC_CALL_VIDEO_SEND_STREAM_IMPL_H_
#define WEBRTC_CALL_VIDEO_SEND_STREAM_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "webrtc/api/call_switches.h"
#include "webrtc/call/send_side/bitrate_allocator.h"
#include "webrtc/call/send_side/send_transport_controller.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_state_record.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module_process.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video_impl.h"
#include "webrtc/modules/video_coding/protection_bitrate_calculator.h"
#include "webrtc/modules/video_coding/utility/ivf_file_writer.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/file.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/video/encoder_activity_watchdog.h"
#include "webrtc/video/encoder_rtcp_feedback.h"
#include "webrtc/video/payload_router.h"
#include "webrtc/video/send_delay_stats.h"
#include "webrtc/video/send_statistics_proxy.h"
#include "webrtc/video/send_stream_protection.h"
#include "webrtc/video/video_send_stream_config.h"
#include "webrtc/video/vie_encoder.h"
#include "webrtc/video/weak_reference.h"

namespace webrtc {

class Clock;
class RtcEventLog;
class RtcpRttStats;

// The server switches a video send stream follows, read when it is made.
struct VideoSendStreamSwitches {
  EncoderAdaptation::Switches adaptation;
  // Adaptive NACK with RS-FEC: 900 packets of history instead of 600, and
  // RS-FEC packets may be retransmitted.
  bool adapt_nack_rs = false;
};

// The switches as the call holds them, read now.
VideoSendStreamSwitches VideoSendStreamSwitchesFrom(const CallSwitches& switches);

namespace internal {

// The part of a video send stream that lives on the call's worker queue:
// one RTP/RTCP module per media SSRC with the stream's protection, header
// extensions and SSRCs; the stream's place in the bitrate allocation, whose
// share becomes the encoder's target; every encoded frame routed to the
// modules tagged with the track label's layer; the 4000 ms encoder-activity
// watchdog; IVF recording on request. Made, started, stopped and destroyed
// on the worker queue; frames arrive on the encoder's thread.
class VideoSendStreamImpl : public BitrateAllocatorObserver,
                            public OverheadObserver,
                            public ProtectionRequestSink,
                            public ViEEncoder::EncoderSink,
                            public AllocationUpdateObserver,
                            private EncoderActivityWatchdog::Owner {
 public:
  static constexpr uint32_t kDefaultEncoderMaxBitrateBps = 3000000;
  static constexpr size_t kMaxRecordedStreams = 4;

  // What the stream is built on; all borrowed, outliving it.
  struct Dependencies {
    Clock* clock = nullptr;
    rtc::TaskQueue* worker_queue = nullptr;
    RtcpRttStats* call_stats = nullptr;
    SendTransportController* transport = nullptr;
    BitrateAllocator* bitrate_allocator = nullptr;
    SendDelayStats* send_delay_stats = nullptr;
    RtcEventLog* event_log = nullptr;  // May be null.
    VideoSendStreamSwitches switches;
  };

  // On the worker queue. `config` and the other pointers outlive it.
  VideoSendStreamImpl(const Dependencies& deps, SendStatisticsProxy* stats_proxy, ViEEncoder* vie_encoder,
                      const VideoSendStreamConfig* config, int initial_encoder_max_bitrate,
                      std::map<uint32_t, RtpStateRecord> suspended_states,
                      VideoEncoderSettings::ContentType content_type);
  ~VideoSendStreamImpl() override;
  VideoSendStreamImpl(const VideoSendStreamImpl&) = delete;
  VideoSendStreamImpl& operator=(const VideoSendStreamImpl&) = delete;

  void RegisterProcessThread(ProcessThread* module_process_thread);
  void DeregisterProcessThread();

  // Worker queue.
  void Start();
  void Stop();
  void SetTransportOverhead(size_t transport_overhead_bytes_per_packet);
  // The RTP state of every media, RTX and FlexFEC SSRC.
  std::map<uint32_t, RtpStateRecord> GetRtpStates() const;
  // Off while the network is down, else the configured mode.
  void SetRtcpMode(RtcpMode mode);

  // Any thread.
  void DeliverRtcp(const uint8_t* packet, size_t length);
  void SetEncodedFrameRecording(std::vector<rtc::File> files, size_t byte_limit);

  // BitrateAllocatorObserver (worker queue).
  uint32_t OnBitrateUpdated(uint32_t bitrate_bps, uint8_t fraction_congestion_loss,
                            uint8_t fraction_background_loss, uint8_t more_like_congestion, int64_t rtt_ms,
                            int64_t probing_interval_ms) override;
  // OverheadObserver (an RTP module's thread).
  void OnOverheadChanged(size_t overhead_bytes_per_packet) override;
  // ProtectionRequestSink (worker queue).
  void RequestProtection(const FecRateRequest& delta, const FecRateRequest& key, uint32_t* sent_video_rate_bps,
                         uint32_t* sent_nack_rate_bps, uint32_t* sent_fec_rate_bps) override;
  // ViEEncoder::EncoderSink: frames on the encoder's thread; a new layout
  // from any thread, applied on the worker queue.
  EncodeCompleteCallback::Result OnEncodedImage(const EncodedVideoImage& image,
                                                const CodecSpecificFrameInfo* codec_specific_info,
                                                const RTPFragmentationHeader* fragmentation) override;
  void OnEncoderConfigurationChanged(std::vector<VideoStreamLayer> streams, int min_transmit_bitrate_bps) override;
  // AllocationUpdateObserver: the encoder's layer bitrates (screen content).
  void OnAllocationUpdated(const VideoBitrateAllocation& allocation) override;

 private:
  void SignalEncoderTimedOut() override;
  void SignalEncoderActive() override;
  void ConfigureModulesProtection();
  void ConfigureSsrcs();
  void AddToAllocator();
  // The encoder's fragments with the track's layer, into tagged_fragmentation_.
  void TagFragmentation(const RTPFragmentationHeader& fragmentation);

  Clock* const clock_;
  const bool send_side_bwe_with_overhead_;
  const VideoSendStreamSwitches switches_;
  SendStatisticsProxy* const stats_proxy_;
  const VideoSendStreamConfig* const config_;
  rtc::TaskQueue* const worker_queue_;
  SendTransportController* const transport_;
  BitrateAllocator* const bitrate_allocator_;
  ViEEncoder* const vie_encoder_;
  std::map<uint32_t, RtpStateRecord> suspended_ssrcs_;
  ProcessThread* module_process_thread_ = nullptr;

  rtc::CriticalSection activity_crit_;
  EncoderActivityWatchdog* watchdog_ RTC_GUARDED_BY(activity_crit_) = nullptr;

  // The protection the modules get (RS-FEC stops FlexFEC, so no sender is
  // made then).
  const SendStreamProtection protection_;
  std::unique_ptr<FlexfecSender> flexfec_sender_;

  rtc::CriticalSection recording_crit_;
  std::unique_ptr<IvfFileWriter> file_writers_[kMaxRecordedStreams] RTC_GUARDED_BY(recording_crit_);

  // Worker queue.
  int max_padding_bitrate_ = 0;
  int encoder_min_bitrate_bps_ = 0;
  uint32_t encoder_max_bitrate_bps_;
  uint32_t encoder_target_rate_bps_ = 0;

  EncoderRtcpFeedback encoder_feedback_;
  ProtectionBitrateCalculator protection_bitrate_calculator_;
  RTPSenderVideoImplFactory video_sender_factory_;
  // Fixed after construction, in media SSRC order.
  std::vector<std::unique_ptr<RtpRtcpModule>> rtp_rtcp_modules_;
  std::vector<std::unique_ptr<RtpRtcpModuleProcess>> process_modules_;
  PayloadRouter payload_router_;
  WeakReferenceOwner weak_owner_;
  const WeakReference weak_this_;

  const uint8_t track_layer_;
  // The encoder's thread.
  RTPFragmentationHeader tagged_fragmentation_;

  rtc::CriticalSection overhead_crit_;
  size_t rtp_overhead_bytes_per_packet_ RTC_GUARDED_BY(overhead_crit_) = 0;
  size_t transport_overhead_bytes_per_packet_ RTC_GUARDED_BY(overhead_crit_) = 0;
};

}  // namespace internal
}  // namespace webrtc

#endif  // WEBRTC_CALL_VIDEO_SEND_STREAM_IMPL_H_
