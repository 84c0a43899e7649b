#ifndef WEBRTC_CALL_CALL_IMPL_H_
#define WEBRTC_CALL_CALL_IMPL_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "webrtc/api/call_switches.h"
#include "webrtc/call/send_side/bitrate_allocator.h"
#include "webrtc/call/call.h"
#include "webrtc/call/call_services.h"
#include "webrtc/call/rtp_stream_receiver_controller.h"
#include "webrtc/call/send_side/send_transport_controller.h"
#include "webrtc/call/video_send_stream_internal.h"
#include "webrtc/modules/congestion_controller/receive_side_congestion_controller.h"
#include "webrtc/modules/rtp_rtcp/include/audio_bandwidth_control.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension_map.h"
#include "webrtc/rtc_base/log_summary.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/system_wrappers/include/rw_lock_wrapper.h"
#include "webrtc/video/call_stats.h"
#include "webrtc/video/send_delay_stats.h"
#include "webrtc/video/stats_counter.h"

namespace webrtc {

class Clock;
class FlexfecReceiveStreamImpl;

// The hub under which the media streams of one peer connection live: it
// builds and destroys them, routes received RTP by SSRC to the audio and
// video receiver controllers and RTCP to every stream of its type, feeds
// the receive-side estimator, keeps the network state and bitrate
// configuration, and splits each send-side estimate into an audio and a
// video budget (OnNetworkChanged) for the bitrate allocator.
//
// Threads: stream creation, configuration and destruction on the owner's
// (worker) thread; DeliverPacket, GetStats and OnSentPacket from any
// thread; the bandwidth split and the track ranks run on
// "call_worker_queue". Locks: the receive lock guards the receive streams,
// the two receiver controllers and the SSRC table; the send lock the send
// streams and their saved RTP states. The two are never held together;
// the receive lock is taken before a receiver controller's own lock.
class CallImpl : public Call,
                 public MediaPacketReceiver,
                 public RecoveredPacketReceiver,
                 public SendSideCongestionController::Observer,
                 public AllocationLimitObserver,
                 private CallStatsObserver {
 public:
  // What the call is built on; the borrowed ones outlive it.
  struct Dependencies {
    const Clock* clock = nullptr;
    std::unique_ptr<SendTransportController> transport;
    CallSwitches switches;
    // Each may be null: the streams, or the audio share of the split, are
    // then not available.
    CallStreamFactory* stream_factory = nullptr;
    AudioBandwidthControl* audio_control = nullptr;
    // "ModuleProcessThread" and "PacerThread" are made when not given.
    std::unique_ptr<ProcessThread> module_process_thread;
    std::unique_ptr<ProcessThread> pacer_thread;
  };

  CallImpl(const Config& config, Dependencies dependencies);
  // Streams left are logged by name and destroyed; then the call's
  // histograms are reported.
  ~CallImpl() override;
  CallImpl(const CallImpl&) = delete;
  CallImpl& operator=(const CallImpl&) = delete;

  // Call.
  AudioSendStream* CreateAudioSendStream(const AudioSendStream::Config& config) override;
  void DestroyAudioSendStream(AudioSendStream* stream) override;
  AudioReceiveStream* CreateAudioReceiveStream(const AudioReceiveStream::Config& config) override;
  void DestroyAudioReceiveStream(AudioReceiveStream* stream) override;
  VideoSendStream* CreateVideoSendStream(VideoSendStream::Config config,
                                         VideoEncoderSettings encoder_config) override;
  void DestroyVideoSendStream(VideoSendStream* stream) override;
  VideoReceiveStream* CreateVideoReceiveStream(VideoReceiveStream::Config config) override;
  void DestroyVideoReceiveStream(VideoReceiveStream* stream) override;
  FlexfecReceiveStream* CreateFlexfecReceiveStream(const FlexfecReceiveConfig& config) override;
  void DestroyFlexfecReceiveStream(FlexfecReceiveStream* stream) override;
  MediaPacketReceiver* GetPacketReceiver() override { return this; }
  Stats GetStats(CallStatsCursor* cursor) override;
  void SetBitrateConfig(const Config::BitrateConfig& config) override;
  void SetBitrateConfigMask(const Config::BitrateConfigMask& mask) override;
  void SetTrackPriorityMap(const std::map<std::string, uint16_t>& ranks) override;
  void SetMediaNetworkState(CallMediaType media_type, int state) override;
  void OnTransportOverhead(CallMediaType media_type, int bytes_per_packet) override;
  void OnRouteChange(const std::string& transport_name, const rtc::NetworkRoute& route) override;
  void OnSentPacket(const rtc::SentPacket& sent_packet) override;

  // MediaPacketReceiver.
  DeliveryStatus DeliverPacket(CallMediaType media_type, const uint8_t* packet, size_t length,
                               int64_t packet_time_us, bool header_only) override;
  // RecoveredPacketReceiver: a packet rebuilt by a FlexFEC stream, offered
  // to the video receiver controller (possibly from inside its delivery).
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override;
  // SendSideCongestionController::Observer: the bandwidth split. Posted to
  // the worker queue when called elsewhere.
  void OnNetworkChanged(uint32_t target_bitrate_bps, uint8_t fraction_congestion_loss,
                        uint8_t fraction_background_loss, bool more_like_congestion,
                        int64_t rtt_ms, int64_t probing_interval_ms) override;
  // AllocationLimitObserver.
  void OnAllocationLimits(uint32_t min_send_bitrate_bps, uint32_t max_padding_bitrate_bps) override;

  // For tests: the queue the split runs on, to wait behind it.
  rtc::TaskQueue* worker_queue() { return worker_queue_.get(); }

 private:
  struct ReceiveRtpEntry {
    RtpHeaderExtensionMap extensions;
    bool send_side_bwe = false;
  };
  struct EffectiveBitrates {
    int min_bps = 0;
    int start_bps = -1;
    int max_bps = -1;
  };

  DeliveryStatus DeliverRtp(CallMediaType media_type, const uint8_t* packet, size_t length,
                            int64_t packet_time_us);
  DeliveryStatus DeliverRtcp(CallMediaType media_type, const uint8_t* packet, size_t length);
  void FeedReceiveEstimator(const rtp::Packet& packet, CallMediaType media_type,
                            bool send_side_bwe, int64_t arrival_time_ms);
  void RefreshLinkValues();
  void BandwidthAlloc(uint32_t target_bitrate_bps, uint8_t fraction_congestion_loss,
                      uint8_t fraction_background_loss, uint8_t more_like_congestion,
                      int64_t rtt_ms, int64_t probing_interval_ms);
  // The receiver-estimated maximum of the controller in charge, 0 when none.
  uint32_t ActiveControllerRemb() const;
  void UpdateAggregateNetworkState();
  // What a video send stream made without a stream factory is built on.
  internal::VideoSendStream::Dependencies VideoSendDependencies();
  void UpdateCurrentBitrateConfig(const std::optional<int>& new_start);
  void ConfigureAvSync(const std::string& sync_group) RTC_EXCLUSIVE_LOCKS_REQUIRED(*receive_crit_);
  // CallStatsObserver: the call's smoothed RTT, to both controllers.
  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override;
  void UpdateSendHistograms(int64_t first_sent_packet_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(bitrate_lock_);
  void UpdateReceiveHistograms();
  // Counts a received packet of `length` bytes.
  void CountReceivedRtp(CallMediaType media_type, size_t length);
  void CountReceivedRtcp(size_t length);
  CallStreamContext StreamContext();
  // Removes the SSRC from the estimator its send_side_bwe flag chose.
  void RemoveStreamFromEstimator(uint32_t ssrc, bool send_side_bwe);
  void DestroyStreamsLeft();

  const Clock* const clock_;
  const CallSwitches switches_;
  const int number_of_cores_;
  const Config config_;
  const int64_t created_ms_;
  CallStreamFactory* const stream_factory_;
  AudioBandwidthControl* const audio_control_;

  // Link values from RTCP: written by DeliverRtcp, read by GetStats and the
  // split without a lock.
  std::atomic<int64_t> rtt_ms_{-1};
  std::atomic<uint8_t> loss_percent_{255};
  CallRttMaxTracker rtt_max_;

  CallRttStats call_stats_;
  SendDelayStats send_delay_stats_;
  const std::unique_ptr<SendTransportController> transport_;
  SendSideCongestionController* const controller_;  // The one in charge.
  ReceiveSideCongestionController receive_side_cc_;
  BitrateAllocator bitrate_allocator_;
  std::unique_ptr<ProcessThread> module_process_thread_;
  std::unique_ptr<ProcessThread> pacer_thread_;

  std::atomic<int> audio_network_state_{1};
  std::atomic<int> video_network_state_{1};

  // A peer can send packets of unknown SSRCs at packet rate: one line per interval.
  rtc::LogSummary unknown_ssrc_packets_{10000};
  const std::unique_ptr<RWLockWrapper> receive_crit_;
  std::map<AudioReceiveStream*, std::unique_ptr<AudioReceiveStream>> audio_receive_streams_
      RTC_GUARDED_BY(*receive_crit_);
  std::map<VideoReceiveStream*, std::unique_ptr<VideoReceiveStream>> video_receive_streams_
      RTC_GUARDED_BY(*receive_crit_);
  std::map<FlexfecReceiveStream*, std::unique_ptr<FlexfecReceiveStreamImpl>> flexfec_streams_
      RTC_GUARDED_BY(*receive_crit_);
  std::map<std::string, AudioReceiveStream*> av_sync_groups_ RTC_GUARDED_BY(*receive_crit_);
  std::unordered_map<uint32_t, ReceiveRtpEntry> receive_rtp_config_ RTC_GUARDED_BY(*receive_crit_);
  // Their own locks serve the deliveries that run side by side under the
  // shared receive lock; changing their sinks takes the receive lock
  // exclusive.
  RtpStreamReceiverController audio_receiver_controller_;
  RtpStreamReceiverController video_receiver_controller_;

  const std::unique_ptr<RWLockWrapper> send_crit_;
  std::map<uint32_t, std::unique_ptr<AudioSendStream>> audio_send_ssrcs_ RTC_GUARDED_BY(*send_crit_);
  std::map<uint32_t, VideoSendStream*> video_send_ssrcs_ RTC_GUARDED_BY(*send_crit_);
  std::map<VideoSendStream*, std::unique_ptr<VideoSendStream>> video_send_streams_
      RTC_GUARDED_BY(*send_crit_);
  std::map<uint32_t, RtpStateRecord> suspended_audio_rtp_states_ RTC_GUARDED_BY(*send_crit_);
  std::map<uint32_t, RtpStateRecord> suspended_video_rtp_states_ RTC_GUARDED_BY(*send_crit_);

  // Received bytes per second. Under a lock of their own: deliveries run
  // side by side under the shared receive lock, and the counters are plain.
  rtc::Mutex receive_stats_lock_;
  RateIntervalCounter received_bytes_per_second_counter_ RTC_GUARDED_BY(receive_stats_lock_);
  RateIntervalCounter received_audio_bytes_per_second_counter_ RTC_GUARDED_BY(receive_stats_lock_);
  RateIntervalCounter received_video_bytes_per_second_counter_ RTC_GUARDED_BY(receive_stats_lock_);
  RateIntervalCounter received_rtcp_bytes_per_second_counter_ RTC_GUARDED_BY(receive_stats_lock_);

  rtc::Mutex bitrate_lock_;
  uint32_t allocated_min_bps_ RTC_GUARDED_BY(bitrate_lock_) = 0;
  uint32_t allocated_padding_bps_ RTC_GUARDED_BY(bitrate_lock_) = 0;
  bool no_padding_requested_ RTC_GUARDED_BY(bitrate_lock_) = false;
  AverageIntervalCounter estimated_send_bitrate_kbps_counter_ RTC_GUARDED_BY(bitrate_lock_);
  AverageIntervalCounter pacer_bitrate_kbps_counter_ RTC_GUARDED_BY(bitrate_lock_);

  rtc::Mutex config_lock_;
  Config::BitrateConfig configured_bitrates_ RTC_GUARDED_BY(config_lock_);
  Config::BitrateConfigMask bitrate_mask_ RTC_GUARDED_BY(config_lock_);
  EffectiveBitrates effective_bitrates_ RTC_GUARDED_BY(config_lock_);
  std::map<std::string, rtc::NetworkRoute> transport_routes_ RTC_GUARDED_BY(config_lock_);

  // Only on the worker queue.
  int64_t last_alloc_log_ms_ = 0;

  // Destroyed first: no task runs once the call is being torn down.
  std::unique_ptr<rtc::TaskQueue> worker_queue_;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_CALL_IMPL_H_
