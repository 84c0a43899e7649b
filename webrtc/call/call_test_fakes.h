/*
 * Stands in for what a call is built on, so a test can script the answers and read back what the
 * call did. The factory makes a StreamLog for each stream, lends it to the stream and keeps it, so
 * the log outlives the stream; the factory itself must outlive its streams, whose destructors
 * still write to the log. Send streams give the context's bitrate allocator an observer on Start,
 * while receive streams register a packet sink as soon as they are built. The controller, process
 * thread and audio control mostly store their arguments in fields or ignore them.
 */
#ifndef WEBRTC_CALL_CALL_TEST_FAKES_H_
#define WEBRTC_CALL_CALL_TEST_FAKES_H_

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "webrtc/call/send_side/bitrate_allocator.h"
#include "webrtc/call/call_services.h"
#include "webrtc/call/rtp_receiver_controller.h"
#include "webrtc/call/send_side/send_transport_controller.h"
#include "webrtc/modules/bitrate_controller/bitrate_controller_impl.h"
#include "webrtc/modules/congestion_controller/include/send_side_congestion_controller.h"
#include "webrtc/modules/rtp_rtcp/include/audio_bandwidth_control.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/system_wrappers/include/process_thread.h"

// Scripted stand-ins for what a call is built on, for the call's tests.

namespace webrtc {
namespace call_test {

// A send-side controller that records what the call asks of it and
// answers the figures the test wrote. Thread-safe where the call uses it
// from several threads.
class ScriptedSendSideController : public SendSideCongestionController {
 public:
  // `bitrate_controller` answers the REMB of a delay-based controller
  // (null: none).
  explicit ScriptedSendSideController(BitrateControllerImpl* bitrate_controller = nullptr)
      : bitrate_controller_(bitrate_controller) {}

  // Kept in the order min, start, max, whichever call the figures came from, so entries of both
  // lists compare directly.
  struct Bitrates {
    int min_bps, start_bps, max_bps;
    bool operator==(const Bitrates& o) const {
      return min_bps == o.min_bps && start_bps == o.start_bps && max_bps == o.max_bps;
    }
  };

  // Module.
  int64_t TimeUntilNextProcess() override { return 1000; }
  void Process() override {}
  // TransportFeedbackObserver.
  void OnTransportFeedback(const rtcp::TransportFeedback&) override {}
  void AddPacket(uint32_t, uint16_t, size_t, const PacedPacketInfo&) override {}
  NetworkParameters GetNetworkParameters() override { return NetworkParameters(); }

  void OnRttUpdate(int64_t avg_rtt_ms, int64_t) override { last_avg_rtt_ms = avg_rtt_ms; }
  void RegisterPacketFeedbackObserver(PacketFeedbackObserver*) override {}
  void DeRegisterPacketFeedbackObserver(PacketFeedbackObserver*) override {}
  // One observer is held at a time; a second registration replaces the first.
  void RegisterNetworkObserver(Observer* observer) override { network_observer = observer; }
  void DeRegisterNetworkObserver(Observer* observer) override {
    // An observer that has already been replaced leaves the current one in place when it
    // deregisters.
    if (network_observer == observer) network_observer = nullptr;
  }
  void SetBweBitrates(int min_bps, int start_bps, int max_bps) override {
    bwe_bitrates.push_back({min_bps, start_bps, max_bps});
  }
  void OnNetworkRouteChanged(const rtc::NetworkRoute& route, int start_bps, int min_bps,
                             int max_bps) override {
    // The arguments arrive as start, min, max and are reordered here: a route change with start
    // 300000, min 30000, max 2000000 is stored as {30000, 300000, 2000000}.
    route_resets.push_back({min_bps, start_bps, max_bps});
    last_route = route;
  }
  void SignalNetworkState(NetworkState state) override { network_states.push_back(state); }
  void SetTransportOverhead(size_t) override {}
  BitrateControllerImpl* GetBitrateController() const override { return bitrate_controller_; }
  RtcpBandwidthObserver* GetBandwidthObserver() const override { return nullptr; }
  bool AvailableBandwidth(uint32_t* bandwidth_bps) const override {
    *bandwidth_bps = available_bps;
    // An estimate of 0 means there is none: the output is still written, but the answer is false.
    return available_bps != 0;
  }
  int64_t PacerQueueDelayMs() const override { return pacer_delay_ms; }
  int64_t GetFirstPacketTimeMs() const override { return first_packet_time_ms; }
  PacedSenderImpl* GetPacer() override { return nullptr; }
  // The controller is its own feedback observer, so packets and feedback reported through it end
  // in the empty overrides above.
  TransportFeedbackObserver* GetTransportFeedbackObserver() override { return this; }
  RateLimiter* RetransmissionLimiter() override { return nullptr; }
  void SetPeriodicAlrProbing(bool) override {}
  void SetAllocationLimits(int min_send_bps, int max_padding_bps) override {
    // The lock keeps the two limits together, so a reader on another thread can't see the minimum
    // of one call with the padding of the next.
    rtc::MutexLock lock(&mutex_);
    allocation_limits = {min_send_bps, max_padding_bps};
  }
  void OnSentPacket(const rtc::SentPacket& sent_packet) override {
    sent_packet_ids.push_back(sent_packet.packet_id);
  }
  // The two figures are loaded one after the other; a test that changes both while the call runs
  // may have one old and one new value answered.
  void GetLossPercentAndFeedbackRtt(uint8_t* loss_percent, int64_t* rtt_ms) const override {
    *loss_percent = loss_percent_answer.load();
    *rtt_ms = rtt_answer.load();
  }
  uint32_t GetRembBitrate() override { return remb_bps.load(); }
  std::vector<SentPacketFeedback> TakeFeedbackRecords() const override { return {}; }

  // Returns a copy taken under the lock, as the pair itself may be rewritten at any moment by the
  // call.
  std::pair<int, int> AllocationLimits() {
    rtc::MutexLock lock(&mutex_);
    return allocation_limits;
  }

  // The plain fields below have no lock, so a test touches them while no other thread is inside
  // the controller. The atomic ones can be read or changed while the call runs.
  Observer* network_observer = nullptr;
  std::vector<Bitrates> bwe_bitrates;
  std::vector<Bitrates> route_resets;
  rtc::NetworkRoute last_route;
  std::vector<NetworkState> network_states;
  std::vector<int> sent_packet_ids;
  uint32_t available_bps = 0;
  int64_t pacer_delay_ms = 0;
  std::atomic<uint8_t> loss_percent_answer{255};
  std::atomic<int64_t> rtt_answer{-1};
  // Stays -1 until the first OnRttUpdate.
  std::atomic<int64_t> last_avg_rtt_ms{-1};
  int64_t first_packet_time_ms = -1;
  std::atomic<uint32_t> remb_bps{0};

 private:
  BitrateControllerImpl* const bitrate_controller_;
  rtc::Mutex mutex_;
  // Both stay -1 until the call first sets limits, which tells "never set" from limits of 0.
  std::pair<int, int> allocation_limits{-1, -1};
};

// A process thread that never runs: it only keeps the modules it holds.
class HeldProcessThread : public ProcessThread {
 public:
  // The list belongs to the test and must outlive this thread object, which adds to it and removes
  // from it.
  explicit HeldProcessThread(std::vector<Module*>* modules) : modules_(modules) {}
  void Start() override {}
  void Stop() override {}
  void WakeUp(Module*) override {}
  // The task is destroyed unrun when the parameter goes out of scope.
  void PostTask(std::unique_ptr<rtc::QueuedTask>) override {}
  void RegisterModule(Module* module, const rtc::Location&) override { modules_->push_back(module); }
  void DeRegisterModule(Module* module) override {
    // Drops every entry of the module, so one deregistration undoes repeated registrations: {A, B,
    // A} without A leaves {B}. A module that isn't listed changes nothing.
    modules_->erase(std::remove(modules_->begin(), modules_->end(), module), modules_->end());
  }

 private:
  std::vector<Module*>* const modules_;
};

// What a scripted stream saw; kept by the factory after the stream is gone.
struct StreamLog {
  int rtp_packets = 0;
  int rtcp_packets = 0;
  // This list and the next two grow together, one entry per RTP packet, so index i means the same
  // packet in all three.
  std::vector<uint16_t> sequence_numbers;
  std::vector<int64_t> arrival_times_ms;
  std::vector<bool> recovered;
  // Set by Start and not cleared by Stop: it tells that the stream was started at some time, not
  // that it is running.
  bool started = false;
  bool destroyed = false;
  // Stays -1 until a network state is signalled; the audio streams leave it so.
  int network_state = -1;
  int overhead_calls = 0;
  AudioReceiveStream* synced_with = nullptr;
  // Tells SetSync(nullptr) from no SetSync at all, as synced_with is null in both cases.
  bool sync_set = false;
  AudioSendStream* associated = nullptr;
  int64_t last_rtt_update_ms = -1;
  uint32_t last_bitrate_bps = 0;
  int bitrate_updates = 0;
  // Where the allocator's updates are listed by label, in the order made.
  std::vector<std::string>* update_order = nullptr;
  std::string label;
};

// An observer of the allocator that records into a log.
class LoggingBitrateObserver : public BitrateAllocatorObserver {
 public:
  explicit LoggingBitrateObserver(StreamLog* log) : log_(log) {}
  uint32_t OnBitrateUpdated(uint32_t bitrate_bps, uint8_t, uint8_t, uint8_t, int64_t,
                            int64_t) override {
    log_->last_bitrate_bps = bitrate_bps;
    ++log_->bitrate_updates;
    // The list is set for video send streams alone; audio updates are counted but don't appear in
    // the order.
    if (log_->update_order) log_->update_order->push_back(log_->label);
    return 0;
  }

 private:
  StreamLog* const log_;
};

// Sends no media: it keeps a config and an RTP state, and takes part in bitrate allocation between
// Start and Stop.
class ScriptedAudioSendStream : public AudioSendStream {
 public:
  ScriptedAudioSendStream(const Config& config, const CallStreamContext& context,
                          const RtpStateRecord* suspended, StreamLog* log)
      : config_(config), context_(context), log_(log), bitrate_observer_(log) {
    // Takes over the state an earlier stream left; without one the default state stands.
    if (suspended) state_ = *suspended;
  }
  ~ScriptedAudioSendStream() override { log_->destroyed = true; }
  const Config& GetConfig() const override { return config_; }
  void Reconfigure(const Config& config) override { config_ = config; }
  void Start() override {
    log_->started = true;
    // The limits are read from the config at this moment. A later Reconfigure replaces the config
    // but doesn't tell the allocator, so new limits count from the next Start.
    context_.bitrate_allocator->AddObserver(&bitrate_observer_, config_.min_bitrate_bps,
                                            config_.max_bitrate_bps, 0, true, "quorix_audio");
  }
  // A started stream has to be stopped before it is destroyed: the observer is a member, and the
  // destructor doesn't take it back from the allocator.
  void Stop() override { context_.bitrate_allocator->RemoveObserver(&bitrate_observer_); }
  void SetMuted(bool) override {}
  bool SendTelephoneEvent(int, int, int, int) override { return false; }
  Stats GetStats() const override { return Stats(); }
  // Includes what AdvanceSequenceNumber added: a stream resumed at 100 and advanced by 5 reports
  // 105, which the call can hand to the next stream as its suspended state.
  RtpStateRecord GetRtpState() const override { return state_; }
  bool DeliverRtcp(const uint8_t*, size_t) override {
    // Counts the packet and reports it as handled without looking at its content.
    ++log_->rtcp_packets;
    return true;
  }
  void SetTransportOverhead(int) override { ++log_->overhead_calls; }
  // As if packets had been sent.
  void AdvanceSequenceNumber(uint16_t count) { state_.sequence_number += count; }

 private:
  Config config_;
  // A copy of the struct, but its pointers are still borrowed: the allocator must be alive
  // whenever Start or Stop runs.
  const CallStreamContext context_;
  StreamLog* const log_;
  LoggingBitrateObserver bitrate_observer_;
  RtpStateRecord state_;
};

// A receive stream's RTP sink, registered under its SSRC.
class LoggingRtpSink : public RtpPacketSink {
 public:
  explicit LoggingRtpSink(StreamLog* log) : log_(log) {}
  void OnRtpPacket(const rtp::ReceivedPacket& packet) override {
    ++log_->rtp_packets;
    log_->sequence_numbers.push_back(packet.SequenceNumber());
    log_->arrival_times_ms.push_back(packet.arrival_time_ms());
    log_->recovered.push_back(packet.recovered());
  }

 private:
  StreamLog* const log_;
};

// Records what reaches its SSRC. The sink is registered in the constructor, so packets can be
// logged before Start and after Stop.
class ScriptedAudioReceiveStream : public AudioReceiveStream {
 public:
  ScriptedAudioReceiveStream(const Config& config, RtpReceiverController* controller,
                             StreamLog* log)
      : config_(config), log_(log), sink_(log),
        registration_(controller->CreateReceiver(config.rtp.remote_ssrc, &sink_)) {}
  ~ScriptedAudioReceiveStream() override { log_->destroyed = true; }
  const Config& GetConfig() const override { return config_; }
  void Start() override { log_->started = true; }
  void Stop() override {}
  void SetGain(float) override {}
  int GetOutputLevel() const override { return 0; }
  void SetSink(AudioSinkInterface*) override {}
  std::vector<RtpSource> GetSources() const override { return {}; }
  Stats GetStats() const override { return Stats(); }
  bool DeliverRtcp(const uint8_t*, size_t) override {
    ++log_->rtcp_packets;
    return true;
  }
  void AssociateSendStream(AudioSendStream* send_stream) override { log_->associated = send_stream; }

 private:
  const Config config_;
  StreamLog* const log_;
  LoggingRtpSink sink_;
  // Declared after sink_ on purpose: the sink exists before its address is registered, and the
  // registration is released before the sink goes away.
  std::unique_ptr<RtpSinkRegistration> registration_;
};

// The video counterpart of the audio send stream, with fixed bitrate limits instead of limits from
// the config.
class ScriptedVideoSendStream : public VideoSendStream {
 public:
  static constexpr uint32_t kMinBitrateBps = 10000;

  ScriptedVideoSendStream(const Config& config, const CallStreamContext& context, StreamLog* log)
      : config_(config), context_(context), log_(log), bitrate_observer_(log) {}
  ~ScriptedVideoSendStream() override { log_->destroyed = true; }
  void Start() override {
    log_->started = true;
    // The allocator knows this stream by its track label, the same text the factory writes into
    // the log for the update order.
    context_.bitrate_allocator->AddObserver(&bitrate_observer_, kMinBitrateBps, 20000000, 0, false,
                                            config_.track_label);
  }
  void Stop() override {
    context_.bitrate_allocator->RemoveObserverWithReason(&bitrate_observer_, true);
  }
  void SetSource(rtc::VideoSourceInterface<VideoFrame>*, VideoDegradationPreference) override {}
  void ReconfigureEncoder(VideoEncoderSettings) override {}
  Stats GetStats() const override { return Stats(); }
  Stats GetStatsAndReset() override { return Stats(); }
  void SetEncodedFrameRecording(std::vector<rtc::File>, size_t) override {}
  std::map<uint32_t, RtpStateRecord> StopPermanentlyAndGetRtpStates() override {
    std::map<uint32_t, RtpStateRecord> states;
    // Answers a default state for each configured SSRC, so the keys are real but the values say
    // nothing of what was sent. Without SSRCs the map is empty. Nothing is stopped here; the
    // observer is removed by Stop.
    for (uint32_t ssrc : config_.rtp.ssrcs) states[ssrc] = RtpStateRecord();
    return states;
  }
  bool DeliverRtcp(const uint8_t*, size_t) override {
    ++log_->rtcp_packets;
    return true;
  }
  void SignalNetworkState(int state) override { log_->network_state = state; }
  void SetTransportOverhead(size_t) override { ++log_->overhead_calls; }

 private:
  const Config config_;
  const CallStreamContext context_;
  StreamLog* const log_;
  LoggingBitrateObserver bitrate_observer_;
};

// Works like the audio receive stream, and also records sync, round-trip time and network state.
class ScriptedVideoReceiveStream : public VideoReceiveStream {
 public:
  ScriptedVideoReceiveStream(const Config& config, RtpReceiverController* controller,
                             StreamLog* log)
      : config_(config), log_(log), sink_(log),
        registration_(controller->CreateReceiver(config.rtp.remote_ssrc, &sink_)) {}
  ~ScriptedVideoReceiveStream() override { log_->destroyed = true; }
  const Config& GetConfig() const override { return config_; }
  void Start() override { log_->started = true; }
  void Stop() override {}
  Stats GetStats() const override {
    Stats stats;
    // The SSRC is the one figure filled in, enough to tell which stream a Stats came from.
    stats.ssrc = config_.rtp.remote_ssrc;
    return stats;
  }
  bool DeliverRtcp(const uint8_t*, size_t) override {
    ++log_->rtcp_packets;
    return true;
  }
  void SignalNetworkState(int state) override { log_->network_state = state; }
  void SetSync(AudioReceiveStream* audio_stream) override {
    log_->synced_with = audio_stream;
    log_->sync_set = true;
  }
  void OnRttUpdate(int64_t avg_rtt_ms, int64_t) override { log_->last_rtt_update_ms = avg_rtt_ms; }
  void SetEncodedFrameRecording(int, size_t) override {}
  Stats GetStatsWithPacketSummary() override { return GetStats(); }
  RsFecReceiverImpl* GetRsFecReceiver() override { return nullptr; }

 private:
  const Config config_;
  StreamLog* const log_;
  LoggingRtpSink sink_;
  // Must stay below sink_, so that it is released first.
  std::unique_ptr<RtpSinkRegistration> registration_;
};

// Builds the scripted streams; the log of the n-th stream of each kind
// stays readable after it is destroyed. Logs are keyed by the stream's
// first SSRC.
class ScriptedStreamFactory : public CallStreamFactory {
 public:
  std::unique_ptr<AudioSendStream> CreateAudioSendStream(
      const AudioSendStream::Config& config, const CallStreamContext& context,
      const RtpStateRecord* suspended_state) override {
    last_context = context;
    // One entry per audio send stream in order of creation, with -1 for a stream that resumes
    // nothing: a fresh stream followed by one resumed at 105 gives {-1, 105}.
    resumed_sequence_numbers.push_back(suspended_state ? suspended_state->sequence_number : -1);
    return std::make_unique<ScriptedAudioSendStream>(config, context, suspended_state,
                                                     NewLog(&audio_send, config.rtp.ssrc));
  }
  std::unique_ptr<AudioReceiveStream> CreateAudioReceiveStream(
      const AudioReceiveStream::Config& config, RtpReceiverController* controller,
      const CallStreamContext&) override {
    return std::make_unique<ScriptedAudioReceiveStream>(
        config, controller, NewLog(&audio_receive, config.rtp.remote_ssrc));
  }
  std::unique_ptr<VideoSendStream> CreateVideoSendStream(
      VideoSendStream::Config config, VideoEncoderSettings, const CallStreamContext& context,
      const std::map<uint32_t, RtpStateRecord>&) override {
    // A config without SSRCs is logged under key 0, and a second such stream would take over that
    // entry.
    const uint32_t ssrc = config.rtp.ssrcs.empty() ? 0 : config.rtp.ssrcs[0];
    last_context = context;
    StreamLog* log = NewLog(&video_send, ssrc);
    // All video send streams share the factory's one list, which is what makes the order between
    // streams visible.
    log->update_order = &bitrate_update_order;
    log->label = config.track_label;
    return std::make_unique<ScriptedVideoSendStream>(config, context, log);
  }
  std::unique_ptr<VideoReceiveStream> CreateVideoReceiveStream(
      VideoReceiveStream::Config config, RtpReceiverController* controller,
      const CallStreamContext&) override {
    return std::make_unique<ScriptedVideoReceiveStream>(
        config, controller, NewLog(&video_receive, config.rtp.remote_ssrc));
  }

  std::map<uint32_t, std::unique_ptr<StreamLog>> audio_send, audio_receive, video_send,
      video_receive;
  std::vector<int> resumed_sequence_numbers;
  std::vector<std::string> bitrate_update_order;
  // Holds the call's own pointers, so it is of use only while that call lives.
  CallStreamContext last_context;  // of the last send stream

 private:
  static StreamLog* NewLog(std::map<uint32_t, std::unique_ptr<StreamLog>>* logs, uint32_t ssrc) {
    // A second stream of the same kind and SSRC gets a fresh log and the earlier log is freed. The
    // earlier stream must be destroyed by then, and a pointer the test kept to its log is no
    // longer valid.
    auto& log = (*logs)[ssrc];
    log = std::make_unique<StreamLog>();
    return log.get();
  }
};

// The audio control with a fixed share rule: `share_bps`, at most the cap.
class ScriptedAudioControl : public AudioBandwidthControl {
 public:
  void SetAllAvailable(int all_available_bps) override { available_bps = all_available_bps; }
  void SetPaddingLimit(int padding_limit_bps) override { max_padding_bps = padding_limit_bps; }
  void UpdateRtt(int64_t rtt_ms) override { last_rtt_ms = rtt_ms; }
  int AudioShare(int bandwidth_bps) override {
    last_cap_bps = bandwidth_bps;
    // With a share of 32000, a cap of 50000 gives 32000 and a cap of 20000 gives 20000. A cap of 0
    // or less gives 0, but is still recorded.
    return bandwidth_bps <= 0 ? 0 : std::min(share_bps.load(), bandwidth_bps);
  }
  int GetRedLevel() const override { return 2; }
  int GetAudioBitrate() const override { return 32000; }

  // Atomic, so a test can set or read them while the call uses the control on another thread.
  // Until share_bps is set, every share is 0.
  std::atomic<int> share_bps{0};
  std::atomic<int> available_bps{0};
  std::atomic<int> max_padding_bps{0};
  // Starts at -2, not -1, so that an update carrying -1 can be told from no update.
  std::atomic<int64_t> last_rtt_ms{-2};
  std::atomic<int64_t> last_cap_bps{-1};
};

}  // namespace call_test
}  // namespace webrtc

#endif  // WEBRTC_CALL_CALL_TEST_FAKES_H_
