#ifndef WEBRTC_AUDIO_AUDIO_SEND_STREAM_H_
#define WEBRTC_AUDIO_AUDIO_SEND_STREAM_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "webrtc/audio/packet_loss_tracker/twcc_packet_loss_tracker_impl.h"
#include "webrtc/call/audio_send_stream.h"
#include "webrtc/call/send_side/bitrate_allocator_observer.h"
#include "webrtc/call/call_services.h"
#include "webrtc/modules/bitrate_controller/bitrate_controller_impl.h"
#include "webrtc/modules/congestion_controller/transport_feedback_adapter.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_state_record.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class Clock;
class RtcpBandwidthObserver;
class RtpRtcpModule;
class SendSideCongestionController;

namespace voe {
class ChannelProxy;
}  // namespace voe

namespace internal {

class AudioState;

// The call-level stream of one voice channel that sends: it binds the
// channel to the call's transport, congestion control and bitrate
// allocation, configures its RTP/RTCP settings and header extensions,
// builds and rebuilds its encoder, and assembles its statistics. While a
// transport-wide sequence number is configured the stream watches the
// selected controller's packet feedback, so the window loss rates reach
// the channel's encoder.
//
// Threads: construction, Reconfigure, Start, Stop, GetStats and destruction
// on the call's owner thread; OnBitrateUpdated on the worker queue; the
// packet feedback operations on the sending and feedback paths, touching
// only the loss tracker under its lock.
class AudioSendStream final : public webrtc::AudioSendStream,
                              public BitrateAllocatorObserver,
                              public PacketFeedbackObserver {
 public:
  static constexpr int64_t kLossWindowMs = 15000;
  static constexpr int64_t kLossMinAckedPackets = 50;
  static constexpr int64_t kLossMinAckedPairs = 40;

  // `channel_proxy` drives the voice channel `config.voe_channel_id`; the
  // context's services are borrowed and outlive the stream. `clock` times
  // the send rates and the loss window (the real-time clock in production).
  AudioSendStream(const Config& config, AudioState* audio_state,
                  std::unique_ptr<voe::ChannelProxy> channel_proxy,
                  const CallStreamContext& context, const RtpStateRecord* suspended_state,
                  const Clock* clock = nullptr);
  ~AudioSendStream() override;
  AudioSendStream(const AudioSendStream&) = delete;
  AudioSendStream& operator=(const AudioSendStream&) = delete;

  // webrtc::AudioSendStream.
  const Config& GetConfig() const override { return config_; }
  void Reconfigure(const Config& config) override;
  void Start() override;
  void Stop() override;
  void SetMuted(bool muted) override;
  bool SendTelephoneEvent(int payload_type, int payload_frequency, int event,
                          int duration_ms) override;
  Stats GetStats() const override;
  RtpStateRecord GetRtpState() const override;
  bool DeliverRtcp(const uint8_t* packet, size_t length) override;
  void SetTransportOverhead(int transport_overhead_per_packet) override;

  // BitrateAllocatorObserver: 0 becomes the minimum, the maximum caps;
  // always answers 0 (no protection).
  uint32_t OnBitrateUpdated(uint32_t bitrate_bps, uint8_t fraction_congestion_loss,
                            uint8_t fraction_background_loss, uint8_t more_like_congestion,
                            int64_t rtt_ms, int64_t probing_interval_ms) override;

  // PacketFeedbackObserver: only packets of this stream's SSRC count.
  void OnPacketAdded(uint32_t ssrc, uint16_t sequence_number) override;
  void OnFeedbackRecords(const std::vector<SentPacketFeedback>& records) override;

 private:
  struct RateCounters {
    int64_t time_ms = 0;
    uint64_t media_bytes = 0;
    uint64_t padding_bytes = 0;
  };

  void Configure(const Config& new_config, bool first_time);
  void ConfigureCongestionControl(int transport_sequence_number_id, bool first_time);
  void DetachCongestionControl();
  bool UpdateSendEncoder(const Config& new_config);
  bool ConfigureSendEncoder(const Config& new_config);
  void ApplyNetworkAdaptorConfig(const Config& new_config);
  void UpdateComfortNoise(const Config& new_config);
  void RegisterCngPayloadType(int payload_type, int clock_rate_hz);
  void ConfigureBitrateObserver(int min_bitrate_bps, int max_bitrate_bps);
  void RemoveBitrateObserver();
  // Runs `task` on the worker queue and waits for it.
  void RunOnWorkerQueue(std::function<void()> task);

  const Clock* const clock_;
  AudioState* const audio_state_;
  const rtc::scoped_refptr<webrtc::AudioState> audio_state_reference_;
  const std::unique_ptr<voe::ChannelProxy> channel_proxy_;
  const CallStreamContext context_;
  RtpRtcpModule* rtp_rtcp_ = nullptr;
  const std::optional<RtpStateRecord> suspended_rtp_state_;

  Config config_;
  // Written on the worker queue, read by OnBitrateUpdated there and by
  // Start on the owner thread.
  std::atomic<int> min_bitrate_bps_{-1};
  std::atomic<int> max_bitrate_bps_{-1};
  // The controller whose packet feedback the stream watches, or null.
  SendSideCongestionController* feedback_controller_ = nullptr;
  // Lent by the BBR controller, or owned (made by the GCC one's bitrate controller).
  RtcpBandwidthObserver* bandwidth_observer_ = nullptr;
  std::unique_ptr<BitrateControllerImpl::RtcpBandwidthForwarder> owned_bandwidth_observer_;

  mutable rtc::Mutex loss_lock_;
  TwccPacketLossTrackerImpl loss_tracker_ RTC_GUARDED_BY(loss_lock_);

  mutable RateCounters previous_counters_;  // Owner thread.
};

}  // namespace internal
}  // namespace webrtc

#endif  // WEBRTC_AUDIO_AUDIO_SEND_STREAM_H_
