/*
 * Joins a session's streams to its congestion control. Received packets enter at DeliverPacket,
 * which splits RTCP from RTP; RTP is matched to its SSRC's header extensions, fed to the
 * receive-side estimator and passed to the audio or video receiver controller. In the other
 * direction the send-side controller reports an estimate to OnNetworkChanged, which moves to the
 * worker queue, where BandwidthAlloc divides it between audio and video. The stream maps are
 * guarded by send_crit_ and receive_crit_, bitrate limits and routes by config_lock_, and the
 * allocation figures by bitrate_lock_. Streams borrow the call's parts, so they must be gone
 * before those parts are torn down.
 */
#include "webrtc/call/call_impl.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "webrtc/api/connection_flags.h"
#include "webrtc/call/flexfec_receive_stream_impl.h"
#include "webrtc/call/video_receive_stream_impl.h"
#include "webrtc/call/video_send_stream_internal.h"
#include "webrtc/modules/bitrate_controller/bitrate_controller_impl.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"
#include "webrtc/modules/rtp_rtcp/include/last_round_trip_time.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_flags.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_packet.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/cpu_info.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {
namespace {

// The least time between two BandwidthAlloc log lines, as that method runs at each new estimate.
constexpr int64_t kAllocLogIntervalMs = 10000;
// The most that audio is ever offered, whatever the estimate: at a total of 1000000 the 70 percent
// rule alone would give 700000, and this brings it down to 300000.
constexpr uint32_t kMaxAudioCapBps = 300000;
// What video is still offered when audio's share would leave it this much or less of a total that
// is not zero.
constexpr uint32_t kMinVideoShareBps = 10000;
// REMB values outside [1001, 4999999] are taken as no cap.
constexpr int64_t kMinRembCapBps = 1001;
constexpr int64_t kMaxRembCapBps = 4999999;
// Send histograms need this long since the first packet left.
constexpr int64_t kMinRunTimeForSendHistogramsMs = 10000;
// A counter reports once it holds more interval values than this.
constexpr int64_t kMinPeriodicSamplesForHistogram = 5;

// Both conditions are needed: the transport feedback must be negotiated and the stream must carry
// the sequence number extension that the feedback refers to. The answer also selects the estimator
// a stream is removed from, so creation and destruction both work it out here.
bool UseSendSideBwe(bool transport_cc, const std::vector<RtpExtension>& extensions) {
  return transport_cc &&
         FindRtpExtensionByUri(extensions, RtpExtension::kTransportSequenceNumberUri) != nullptr;
}

// b when a is not positive, a when b is not, else the smaller.
int SmallerPositive(int a, int b) {
  // A limit that is zero or negative counts as no limit: (-1, 2000000) gives 2000000, (500000,
  // 2000000) gives 500000, and (-1, -1) gives -1, so "no limit on either side" survives as -1.
  if (a <= 0) return b;
  if (b <= 0) return a;
  return std::min(a, b);
}

// Any state but 0 reads as down, which agrees with UpdateAggregateNetworkState, where 0 is the one
// value that counts as up.
const char* StateName(int state) { return state == 0 ? "up" : "down"; }

// A bitrate for the int faces, held at INT32_MAX.
int ToInt(uint32_t bitrate_bps) {
  // Without the limit a rate above 2147483647, such as 3000000000, would turn negative in the
  // conversion.
  return static_cast<int>(std::min<uint32_t>(bitrate_bps, INT32_MAX));
}

}  // namespace

// Takes ownership of the transport and of any process threads handed in, and creates the threads
// that were not. The controller pointer is borrowed from the transport, so it is valid just as
// long as transport_ is. All modules are registered before the threads are started.
CallImpl::CallImpl(const Config& config, Dependencies dependencies)
    : clock_(dependencies.clock),
      switches_(dependencies.switches),
      number_of_cores_(static_cast<int>(CpuInfo::DetectNumberOfCores())),
      config_(config),
      created_ms_(clock_->TimeInMilliseconds()),
      stream_factory_(dependencies.stream_factory),
      audio_control_(dependencies.audio_control),
      call_stats_(clock_),
      send_delay_stats_(clock_),
      transport_(std::move(dependencies.transport)),
      controller_(transport_->SendSideController()),
      receive_side_cc_(clock_, transport_->Router(), transport_->Router(),
                       switches_.enable_audio_bw_adpt),
      bitrate_allocator_(this, clock_, switches_),
      module_process_thread_(dependencies.module_process_thread
                                 ? std::move(dependencies.module_process_thread)
                                 : ProcessThread::Create("ModuleProcessThread")),
      pacer_thread_(dependencies.pacer_thread ? std::move(dependencies.pacer_thread)
                                              : ProcessThread::Create("PacerThread")),
      receive_crit_(RWLockWrapper::CreateRWLock()),
      send_crit_(RWLockWrapper::CreateRWLock()),
      received_bytes_per_second_counter_(clock_, nullptr, true),
      received_audio_bytes_per_second_counter_(clock_, nullptr, true),
      received_video_bytes_per_second_counter_(clock_, nullptr, true),
      received_rtcp_bytes_per_second_counter_(clock_, nullptr, true),
      estimated_send_bitrate_kbps_counter_(clock_, nullptr, true),
      pacer_bitrate_kbps_counter_(clock_, nullptr, true),
      configured_bitrates_(config.bitrate_config),
      worker_queue_(std::make_unique<rtc::TaskQueue>("call_worker_queue")) {
  // The effective limits begin as the configured ones, with no mask applied.
  // UpdateCurrentBitrateConfig later compares against them, and OnRouteChange restarts the
  // estimate from them.
  effective_bitrates_ = {config.bitrate_config.min_bitrate_bps,
                         config.bitrate_config.start_bitrate_bps,
                         config.bitrate_config.max_bitrate_bps};
  // The engine trace lives at least as long as the call.
  Trace::CreateTrace();
  // From here the controller can report estimates to OnNetworkChanged. It is told the network is
  // down first, because no stream exists yet; UpdateAggregateNetworkState raises it once there is
  // a stream whose media type is up.
  controller_->RegisterNetworkObserver(this);
  controller_->SignalNetworkState(SendSideCongestionController::NetworkState::kDown);
  controller_->SetBweBitrates(config.bitrate_config.min_bitrate_bps,
                              config.bitrate_config.start_bitrate_bps,
                              config.bitrate_config.max_bitrate_bps);
  // Makes call_stats_ report its round-trip times to OnRttUpdate, which passes them to both
  // congestion controllers.
  call_stats_.RegisterObserver(this);

  module_process_thread_->RegisterModule(&call_stats_, RTC_FROM_HERE);
  module_process_thread_->RegisterModule(&receive_side_cc_, RTC_FROM_HERE);
  module_process_thread_->RegisterModule(controller_, RTC_FROM_HERE);
  // The transport may have no pacer, so the pointer is tested here and again in the destructor;
  // the two tests must agree for registration and removal to pair up.
  if (PacedSenderImpl* pacer = transport_->PacketSender())
    pacer_thread_->RegisterModule(pacer, RTC_FROM_HERE);
  // The estimator chosen with true is driven by the pacer thread, while the rest of the
  // receive-side control runs on the module thread. The destructor must take it off the same
  // thread.
  pacer_thread_->RegisterModule(receive_side_cc_.GetRemoteBitrateEstimator(true), RTC_FROM_HERE);
  module_process_thread_->Start();
  pacer_thread_->Start();
}

// The order matters: streams go first, while the threads, the queue and the controller they borrow
// still exist; then the modules come off their threads, then the queue ends, and the histograms
// are written last from counters that are no longer being fed.
CallImpl::~CallImpl() {
  DestroyStreamsLeft();

  // Each module is taken off its thread before the members are destroyed, since the threads hold
  // plain pointers to the pacer, the estimators and call_stats_.
  pacer_thread_->Stop();
  if (PacedSenderImpl* pacer = transport_->PacketSender()) pacer_thread_->DeRegisterModule(pacer);
  pacer_thread_->DeRegisterModule(receive_side_cc_.GetRemoteBitrateEstimator(true));
  module_process_thread_->DeRegisterModule(controller_);
  module_process_thread_->DeRegisterModule(&receive_side_cc_);
  module_process_thread_->DeRegisterModule(&call_stats_);
  module_process_thread_->Stop();
  call_stats_.DeregisterObserver(this);

  // No split or rank task may run on a call being torn down.
  worker_queue_.reset();
  controller_->DeRegisterNetworkObserver(this);
  // Read before bitrate_lock_ is taken, so the controller is not called with that lock held.
  const int64_t first_sent_packet_ms = controller_->GetFirstPacketTimeMs();
  {
    // UpdateSendHistograms reads counters guarded by this lock but does not take it, so the caller
    // has to hold it. UpdateReceiveHistograms takes its own lock.
    rtc::MutexLock lock(&bitrate_lock_);
    UpdateSendHistograms(first_sent_packet_ms);
  }
  UpdateReceiveHistograms();
  RTC_HISTOGRAM_COUNTS_100000("WebRTC.Call.LifetimeInSeconds",
                              (clock_->TimeInMilliseconds() - created_ms_) / 1000);
  // Pairs with the CreateTrace in the constructor; a return without its create, or the other way
  // round, would upset the count that keeps the trace alive.
  Trace::ReturnTrace();
}

// Reports nothing for a call that sent no packet (-1) or whose first packet left under ten seconds
// ago, as an average over so short a time would say little. The caller holds bitrate_lock_.
void CallImpl::UpdateSendHistograms(int64_t first_sent_packet_ms) {
  if (first_sent_packet_ms == -1 ||
      clock_->TimeInMilliseconds() - first_sent_packet_ms < kMinRunTimeForSendHistogramsMs)
    return;
  const IntervalStats estimated = estimated_send_bitrate_kbps_counter_.ProcessAndGetStats();
  // The comparison is strict: five interval values are still too few and the sixth is the first
  // that lets the average be reported.
  if (estimated.num_samples > kMinPeriodicSamplesForHistogram) {
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.Call.EstimatedSendBitrateInKbps", estimated.average);
    RTC_LOG(LS_INFO) << "WebRTC.Call.EstimatedSendBitrateInKbps, " << estimated.ToString();
  }
  const IntervalStats pacer = pacer_bitrate_kbps_counter_.ProcessAndGetStats();
  if (pacer.num_samples > kMinPeriodicSamplesForHistogram) {
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.Call.PacerBitrateInKbps", pacer.average);
    RTC_LOG(LS_INFO) << "WebRTC.Call.PacerBitrateInKbps, " << pacer.ToString();
  }
}

// Turns the receive counters into histograms. The counters hold bytes per second, so dividing by
// 125 gives kilobits per second (times 8, over 1000): an average of 250000 becomes 2000 kbps. The
// log lines use the multiplier 8 and so show bits per second.
void CallImpl::UpdateReceiveHistograms() {
  rtc::MutexLock lock(&receive_stats_lock_);
  const IntervalStats video = received_video_bytes_per_second_counter_.ProcessAndGetStats();
  if (video.num_samples > kMinPeriodicSamplesForHistogram) {
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.Call.VideoBitrateReceivedInKbps", video.average / 125);
    RTC_LOG(LS_INFO) << "WebRTC.Call.VideoBitrateReceivedInBps, " << video.ToStringWithMultiplier(8);
  }
  const IntervalStats audio = received_audio_bytes_per_second_counter_.ProcessAndGetStats();
  if (audio.num_samples > kMinPeriodicSamplesForHistogram) {
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.Call.AudioBitrateReceivedInKbps", audio.average / 125);
    RTC_LOG(LS_INFO) << "WebRTC.Call.AudioBitrateReceivedInBps, " << audio.ToStringWithMultiplier(8);
  }
  const IntervalStats rtcp = received_rtcp_bytes_per_second_counter_.ProcessAndGetStats();
  if (rtcp.num_samples > kMinPeriodicSamplesForHistogram) {
    // RTCP traffic is small, so it is reported in bits per second: an average of 60 bytes gives
    // 480, which whole kilobits would round to 0.
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.Call.RtcpBitrateReceivedInBps", rtcp.average * 8);
    RTC_LOG(LS_INFO) << "WebRTC.Call.RtcpBitrateReceivedInBps, " << rtcp.ToStringWithMultiplier(8);
  }
  const IntervalStats all = received_bytes_per_second_counter_.ProcessAndGetStats();
  if (all.num_samples > kMinPeriodicSamplesForHistogram) {
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.Call.BitrateReceivedInKbps", all.average / 125);
    RTC_LOG(LS_INFO) << "WebRTC.Call.BitrateReceivedInBps, " << all.ToStringWithMultiplier(8);
  }
}

// Called by call_stats_, where the constructor registered this call. The receive side and the send
// side both get the same pair of values.
void CallImpl::OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) {
  receive_side_cc_.OnRttUpdate(avg_rtt_ms, max_rtt_ms);
  controller_->OnRttUpdate(avg_rtt_ms, max_rtt_ms);
}

// One stream left behind used to abort the whole service; now each is
// named in the log and destroyed the way its Destroy would.
void CallImpl::DestroyStreamsLeft() {
  // The pointers are copied out first because each Destroy method takes the write lock and erases
  // from the very map being read. Destroying inside these loops would block on the lock or
  // invalidate the iterator.
  std::vector<AudioSendStream*> audio_send;
  std::vector<VideoSendStream*> video_send;
  {
    ReadLockScoped lock(*send_crit_);
    for (const auto& entry : audio_send_ssrcs_) audio_send.push_back(entry.second.get());
    for (const auto& entry : video_send_streams_) video_send.push_back(entry.first);
  }
  // The receive maps are read under their own lock, after send_crit_ has been released, so the two
  // stream locks are not held together.
  std::vector<AudioReceiveStream*> audio_receive;
  std::vector<VideoReceiveStream*> video_receive;
  std::vector<FlexfecReceiveStream*> flexfec;
  {
    ReadLockScoped lock(*receive_crit_);
    for (const auto& entry : audio_receive_streams_) audio_receive.push_back(entry.first);
    for (const auto& entry : video_receive_streams_) video_receive.push_back(entry.first);
    for (const auto& entry : flexfec_streams_) flexfec.push_back(entry.first);
  }
  // Audio send streams go before the receive streams, so DestroyAudioSendStream can still tell
  // each matching receive stream that its send stream is gone.
  for (AudioSendStream* stream : audio_send) {
    RTC_LOG(LS_ERROR) << "~Call: audio send stream of ssrc " << stream->GetConfig().rtp.ssrc
                      << " was not destroyed";
    DestroyAudioSendStream(stream);
  }
  for (VideoSendStream* stream : video_send) {
    RTC_LOG(LS_ERROR) << "~Call: a video send stream was not destroyed";
    DestroyVideoSendStream(stream);
  }
  for (AudioReceiveStream* stream : audio_receive) {
    RTC_LOG(LS_ERROR) << "~Call: audio receive stream of ssrc "
                      << stream->GetConfig().rtp.remote_ssrc << " was not destroyed";
    DestroyAudioReceiveStream(stream);
  }
  for (VideoReceiveStream* stream : video_receive) {
    RTC_LOG(LS_ERROR) << "~Call: video receive stream of ssrc "
                      << stream->GetConfig().rtp.remote_ssrc << " was not destroyed";
    DestroyVideoReceiveStream(stream);
  }
  for (FlexfecReceiveStream* stream : flexfec) {
    RTC_LOG(LS_ERROR) << "~Call: a FlexFEC receive stream was not destroyed";
    DestroyFlexfecReceiveStream(stream);
  }
}

// Gathers what a new stream borrows from the call. Apart from the core count these are plain
// pointers into the call and its configuration, so a stream must not outlive the call;
// DestroyStreamsLeft enforces that at the end.
CallStreamContext CallImpl::StreamContext() {
  CallStreamContext context;
  context.audio_state = config_.audio_state.get();
  context.worker_queue = worker_queue_.get();
  context.transport = transport_.get();
  context.bitrate_allocator = &bitrate_allocator_;
  context.event_log = config_.event_log;
  context.rtt_stats = call_stats_.RtcpRttSource();
  context.module_process_thread = module_process_thread_.get();
  context.send_delay_stats = &send_delay_stats_;
  context.number_of_cores = number_of_cores_;
  return context;
}

// The same borrowing as in StreamContext, in the form the real video send stream takes. It is used
// when no stream factory was given.
internal::VideoSendStream::Dependencies CallImpl::VideoSendDependencies() {
  internal::VideoSendStream::Dependencies deps;
  deps.num_cpu_cores = number_of_cores_;
  deps.module_process_thread = module_process_thread_.get();
  deps.impl.clock = Clock::GetRealTimeClock();
  deps.impl.worker_queue = worker_queue_.get();
  deps.impl.call_stats = call_stats_.RtcpRttSource();
  deps.impl.transport = transport_.get();
  deps.impl.bitrate_allocator = &bitrate_allocator_;
  deps.impl.send_delay_stats = &send_delay_stats_;
  deps.impl.event_log = config_.event_log;
  deps.impl.switches = VideoSendStreamSwitchesFrom(switches_);
  return deps;
}

// Builds the stream with no lock held, then publishes it in the map, links it to receive streams
// that name its SSRC as their local one, and finally refreshes the network state, since a first
// audio stream can bring the controller up.
AudioSendStream* CallImpl::CreateAudioSendStream(const AudioSendStream::Config& config) {
  if (!stream_factory_ && !config_.audio_state) {
    RTC_LOG(LS_ERROR) << "Call::CreateAudioSendStream: the call has no audio state to make the stream";
    return nullptr;
  }
  // A stream destroyed earlier on this SSRC left its RTP state behind. The record is copied out so
  // that it stays valid after the lock is released; the builder gets a pointer to the copy, or
  // null when the SSRC is new.
  std::optional<RtpStateRecord> suspended;
  {
    ReadLockScoped lock(*send_crit_);
    auto it = suspended_audio_rtp_states_.find(config.rtp.ssrc);
    if (it != suspended_audio_rtp_states_.end()) suspended = it->second;
  }
  // Without a stream factory the voice engine's audio state builds the stream.
  const RtpStateRecord* suspended_state = suspended ? &*suspended : nullptr;
  std::unique_ptr<AudioSendStream> stream =
      stream_factory_
          ? stream_factory_->CreateAudioSendStream(config, StreamContext(), suspended_state)
          : config_.audio_state->CreateSendStream(config, StreamContext(), suspended_state);
  if (!stream) return nullptr;
  AudioSendStream* const raw = stream.get();
  {
    WriteLockScoped lock(*send_crit_);
    // The map is keyed by SSRC and owns the stream, so one call holds at most one audio send
    // stream for an SSRC.
    audio_send_ssrcs_[config.rtp.ssrc] = std::move(stream);
  }
  {
    ReadLockScoped lock(*receive_crit_);
    for (const auto& entry : audio_receive_streams_) {
      // Covers a receive stream that was created before its send stream. CreateAudioReceiveStream
      // does the lookup the other way round, so the order of creation does not matter.
      if (entry.first->GetConfig().rtp.local_ssrc == config.rtp.ssrc)
        entry.first->AssociateSendStream(raw);
    }
  }
  UpdateAggregateNetworkState();
  return raw;
}

// Checks that the stream belongs to this call, stops it, saves its RTP state, takes it out of the
// map and unlinks it from the receive streams. Null is ignored, and a stream that is not held is
// logged and left alone.
void CallImpl::DestroyAudioSendStream(AudioSendStream* stream) {
  if (!stream) return;
  const uint32_t ssrc = stream->GetConfig().rtp.ssrc;
  {
    ReadLockScoped lock(*send_crit_);
    auto it = audio_send_ssrcs_.find(ssrc);
    // The SSRC alone is not enough, because another stream may hold it; the pointer must match as
    // well.
    if (it == audio_send_ssrcs_.end() || it->second.get() != stream) {
      RTC_LOG(LS_ERROR) << "Call::DestroyAudioSendStream: not a stream of this call";
      return;
    }
  }
  // Stopped outside the lock: the stream leaves the allocator, which calls
  // back into the call.
  stream->Stop();
  // Declared outside the locked block so that the stream is destroyed at the end of the method,
  // after send_crit_ is released and after no receive stream refers to it any more.
  std::unique_ptr<AudioSendStream> owned;
  {
    WriteLockScoped lock(*send_crit_);
    // Saved under the SSRC so that a later CreateAudioSendStream on it carries on from this state
    // instead of starting afresh.
    suspended_audio_rtp_states_[ssrc] = stream->GetRtpState();
    auto it = audio_send_ssrcs_.find(ssrc);
    owned = std::move(it->second);
    audio_send_ssrcs_.erase(it);
  }
  {
    ReadLockScoped lock(*receive_crit_);
    for (const auto& entry : audio_receive_streams_) {
      if (entry.first->GetConfig().rtp.local_ssrc == ssrc) entry.first->AssociateSendStream(nullptr);
    }
  }
  UpdateAggregateNetworkState();
}

// Once the stream is built, its extension map, its ownership and its sync group are set up under
// one write lock, so DeliverRtp, which reads under the same lock, sees all of them or none.
AudioReceiveStream* CallImpl::CreateAudioReceiveStream(const AudioReceiveStream::Config& config) {
  if (!stream_factory_ && !config_.audio_state) {
    RTC_LOG(LS_ERROR) << "Call::CreateAudioReceiveStream: the call has no audio state to make the stream";
    return nullptr;
  }
  std::unique_ptr<AudioReceiveStream> stream =
      stream_factory_ ? stream_factory_->CreateAudioReceiveStream(
                            config, &audio_receiver_controller_, StreamContext())
                      : config_.audio_state->CreateReceiveStream(
                            config, &audio_receiver_controller_, StreamContext());
  if (!stream) return nullptr;
  AudioReceiveStream* const raw = stream.get();
  {
    WriteLockScoped lock(*receive_crit_);
    // DeliverRtp refuses a packet whose SSRC has no entry here, so without this record the stream
    // would get no media. An existing entry for the SSRC is overwritten.
    ReceiveRtpEntry& entry = receive_rtp_config_[config.rtp.remote_ssrc];
    entry.extensions = RtpHeaderExtensionMap(config.rtp.extensions);
    entry.send_side_bwe = UseSendSideBwe(config.rtp.transport_cc, config.rtp.extensions);
    audio_receive_streams_[raw] = std::move(stream);
    // Must follow the insertion above, because the search for the group's audio stream walks
    // audio_receive_streams_.
    ConfigureAvSync(config.sync_group);
  }
  {
    ReadLockScoped lock(*send_crit_);
    auto it = audio_send_ssrcs_.find(config.rtp.local_ssrc);
    // The send stream may already exist, in which case it is linked now; otherwise
    // CreateAudioSendStream makes the link when it comes.
    if (it != audio_send_ssrcs_.end()) raw->AssociateSendStream(it->second.get());
  }
  UpdateAggregateNetworkState();
  return raw;
}

// Undoes the registration under the write lock. The stream is moved into a local owner first, so
// the config reference stays valid to the end of the block and the stream is destroyed after the
// lock is released.
void CallImpl::DestroyAudioReceiveStream(AudioReceiveStream* stream) {
  if (!stream) return;
  std::unique_ptr<AudioReceiveStream> owned;
  {
    WriteLockScoped lock(*receive_crit_);
    auto it = audio_receive_streams_.find(stream);
    if (it == audio_receive_streams_.end()) {
      RTC_LOG(LS_ERROR) << "Call::DestroyAudioReceiveStream: not a stream of this call";
      return;
    }
    const AudioReceiveStream::Config& config = stream->GetConfig();
    RemoveStreamFromEstimator(config.rtp.remote_ssrc,
                              UseSendSideBwe(config.rtp.transport_cc, config.rtp.extensions));
    owned = std::move(it->second);
    audio_receive_streams_.erase(it);
    auto group = av_sync_groups_.find(config.sync_group);
    // If this stream was the group's audio source, the group is forgotten and worked out again.
    // The stream has already left the map, so another audio stream of the group is picked, or the
    // videos are set to sync with none.
    if (group != av_sync_groups_.end() && group->second == stream) {
      av_sync_groups_.erase(group);
      ConfigureAvSync(config.sync_group);
    }
    receive_rtp_config_.erase(config.rtp.remote_ssrc);
  }
  UpdateAggregateNetworkState();
}

// Passes the RTP states of earlier video streams to the new one, registers it under each of its
// SSRCs, then tells it the current network state, which it could not have heard before it was in
// the map.
VideoSendStream* CallImpl::CreateVideoSendStream(VideoSendStream::Config config,
                                                 VideoEncoderSettings encoder_config) {
  send_delay_stats_.AddSsrcs(config.rtp.ssrcs);
  // Copied now because config is moved into the stream below, and the SSRCs are needed afterwards
  // to fill the map.
  const std::vector<uint32_t> ssrcs = config.rtp.ssrcs;
  std::map<uint32_t, RtpStateRecord> suspended;
  {
    ReadLockScoped lock(*send_crit_);
    // The whole map is copied so that the stream can be constructed without the lock being held.
    suspended = suspended_video_rtp_states_;
  }
  std::unique_ptr<VideoSendStream> stream;
  if (stream_factory_) {
    stream = stream_factory_->CreateVideoSendStream(std::move(config), std::move(encoder_config),
                                                    StreamContext(), suspended);
  } else {
    stream = std::make_unique<internal::VideoSendStream>(VideoSendDependencies(), std::move(config),
                                                         std::move(encoder_config), suspended);
  }
  if (!stream) return nullptr;
  VideoSendStream* const raw = stream.get();
  {
    WriteLockScoped lock(*send_crit_);
    // Several SSRCs may lead to one stream: three SSRCs make three entries here but one in
    // video_send_streams_, which is the owner. These entries are plain pointers and must be erased
    // before the owner's.
    for (uint32_t ssrc : ssrcs) video_send_ssrcs_[ssrc] = raw;
    video_send_streams_[raw] = std::move(stream);
  }
  raw->SignalNetworkState(video_network_state_);
  UpdateAggregateNetworkState();
  return raw;
}

// Stopping and reading the states happen between two locked sections, as the stream may call back
// into the call while it stops. The second section removes both kinds of map entry together.
void CallImpl::DestroyVideoSendStream(VideoSendStream* stream) {
  if (!stream) return;
  {
    ReadLockScoped lock(*send_crit_);
    if (video_send_streams_.find(stream) == video_send_streams_.end()) {
      // Once a fatal stop; a stream this call does not hold is left alone.
      RTC_LOG(LS_ERROR) << "DestroyVideoSendStream: not a stream of this call";
      return;
    }
  }
  stream->Stop();
  const std::map<uint32_t, RtpStateRecord> states = stream->StopPermanentlyAndGetRtpStates();
  RTC_LOG(LS_INFO) << "DestroyVideoSendStream" << " erase video send ssrcs.";
  std::unique_ptr<VideoSendStream> owned;
  {
    WriteLockScoped lock(*send_crit_);
    for (auto ssrc = video_send_ssrcs_.begin(); ssrc != video_send_ssrcs_.end();) {
      // Erasing invalidates the current iterator, so the loop goes on from the one erase returns.
      // All entries are examined because a stream may own more than one.
      ssrc = ssrc->second == stream ? video_send_ssrcs_.erase(ssrc) : std::next(ssrc);
    }
    // Existing records of other SSRCs are kept; those of this stream are replaced by the newest
    // state, ready for the next CreateVideoSendStream.
    for (const auto& state : states) suspended_video_rtp_states_[state.first] = state.second;
    auto it = video_send_streams_.find(stream);
    owned = std::move(it->second);
    video_send_streams_.erase(it);
  }
  UpdateAggregateNetworkState();
}

// Builds the stream without a lock, then registers its SSRCs, ownership and sync group in one
// locked step. Unlike the audio case there is always a builder, so null means that the stream was
// refused.
VideoReceiveStream* CallImpl::CreateVideoReceiveStream(VideoReceiveStream::Config config) {
  // These two are copied because config is moved away when the stream is built, and both are
  // needed to register it.
  const VideoReceiveStream::Config::Rtp rtp = config.rtp;
  const std::string sync_group = config.sync_group;
  std::unique_ptr<VideoReceiveStream> stream;
  if (stream_factory_) {
    stream = stream_factory_->CreateVideoReceiveStream(std::move(config),
                                                       &video_receiver_controller_, StreamContext());
  } else {
    internal::VideoReceiveStream::Dependencies deps;
    deps.receiver_controller = &video_receiver_controller_;
    deps.num_cpu_cores = number_of_cores_;
    deps.packet_router = transport_->Router();
    deps.process_thread = module_process_thread_.get();
    deps.rtt_stats = call_stats_.RtcpRttSource();
    stream = internal::VideoReceiveStream::Create(std::move(config), deps);
  }
  if (!stream) {
    RTC_LOG(LS_ERROR) << "Call::CreateVideoReceiveStream: the stream was refused";
    return nullptr;
  }
  VideoReceiveStream* const raw = stream.get();
  {
    WriteLockScoped lock(*receive_crit_);
    ReceiveRtpEntry entry;
    entry.extensions = RtpHeaderExtensionMap(rtp.extensions);
    entry.send_side_bwe = UseSendSideBwe(rtp.transport_cc, rtp.extensions);
    // Retransmissions arrive on their own SSRC with the same extensions, so they get the same
    // entry. Zero means there is no RTX stream and must not become an entry.
    if (rtp.rtx_ssrc != 0) receive_rtp_config_[rtp.rtx_ssrc] = entry;
    receive_rtp_config_[rtp.remote_ssrc] = entry;
    video_receive_streams_[raw] = std::move(stream);
    ConfigureAvSync(sync_group);
  }
  raw->SignalNetworkState(video_network_state_);
  UpdateAggregateNetworkState();
  return raw;
}

// Removes the main and RTX entries, the stream and its estimator state. The local owner keeps the
// stream, and with it the config reference, alive until the lock has been released.
void CallImpl::DestroyVideoReceiveStream(VideoReceiveStream* stream) {
  if (!stream) return;
  std::unique_ptr<VideoReceiveStream> owned;
  {
    WriteLockScoped lock(*receive_crit_);
    auto it = video_receive_streams_.find(stream);
    if (it == video_receive_streams_.end()) {
      RTC_LOG(LS_ERROR) << "Call::DestroyVideoReceiveStream: not a stream of this call";
      return;
    }
    const VideoReceiveStream::Config& config = stream->GetConfig();
    receive_rtp_config_.erase(config.rtp.remote_ssrc);
    if (config.rtp.rtx_ssrc != 0) receive_rtp_config_.erase(config.rtp.rtx_ssrc);
    owned = std::move(it->second);
    video_receive_streams_.erase(it);
    // Runs after the erase, so the leaving stream is no longer counted or given a sync source
    // while the rest of the group is set again.
    ConfigureAvSync(owned->GetConfig().sync_group);
    RemoveStreamFromEstimator(config.rtp.remote_ssrc,
                              UseSendSideBwe(config.rtp.transport_cc, config.rtp.extensions));
  }
  UpdateAggregateNetworkState();
}

// Builds the stream with the write lock held. It is handed the receiver controller as it is
// constructed, and DeliverRtp passes packets to that controller under the read lock, so no packet
// can reach a stream that is only half built. Passing the call itself is what brings recovered
// packets back to OnRecoveredPacket.
FlexfecReceiveStream* CallImpl::CreateFlexfecReceiveStream(const FlexfecReceiveConfig& config) {
  WriteLockScoped lock(*receive_crit_);
  auto stream = std::make_unique<FlexfecReceiveStreamImpl>(
      &video_receiver_controller_, config, this, call_stats_.RtcpRttSource(),
      module_process_thread_.get());
  FlexfecReceiveStream* const raw = stream.get();
  ReceiveRtpEntry& entry = receive_rtp_config_[config.remote_ssrc];
  entry.extensions = RtpHeaderExtensionMap(config.rtp_header_extensions);
  entry.send_side_bwe = UseSendSideBwe(config.transport_cc, config.rtp_header_extensions);
  flexfec_streams_[raw] = std::move(stream);
  return raw;
}

// The owner is declared before the lock, and locals are destroyed in reverse order, so the lock is
// released before the stream is destroyed. The aggregate network state is not refreshed, as
// FlexFEC streams take no part in it.
void CallImpl::DestroyFlexfecReceiveStream(FlexfecReceiveStream* stream) {
  if (!stream) return;
  std::unique_ptr<FlexfecReceiveStreamImpl> owned;
  WriteLockScoped lock(*receive_crit_);
  auto it = flexfec_streams_.find(stream);
  if (it == flexfec_streams_.end()) {
    RTC_LOG(LS_ERROR) << "Call::DestroyFlexfecReceiveStream: not a stream of this call";
    return;
  }
  owned = std::move(it->second);
  flexfec_streams_.erase(it);
  const FlexfecReceiveConfig& config = owned->config();
  receive_rtp_config_.erase(config.remote_ssrc);
  RemoveStreamFromEstimator(config.remote_ssrc,
                            UseSendSideBwe(config.transport_cc, config.rtp_header_extensions));
}

// The flag selects the estimator and must be the one worked out when the stream was registered;
// with another value its state would stay behind in the other estimator.
void CallImpl::RemoveStreamFromEstimator(uint32_t ssrc, bool send_side_bwe) {
  receive_side_cc_.GetRemoteBitrateEstimator(send_side_bwe)->RemoveStream(ssrc);
}

// Chooses the one audio stream of a sync group and sets it as the sync source of the group's
// camera videos. The caller holds receive_crit_ for writing, since av_sync_groups_ may change
// here. With no audio stream in the group the videos are given null, which also clears an earlier
// source.
void CallImpl::ConfigureAvSync(const std::string& sync_group) {
  if (sync_group.empty()) return;
  AudioReceiveStream* audio = nullptr;
  auto group = av_sync_groups_.find(sync_group);
  // A choice already made is kept, so adding a second audio stream does not switch the source.
  // DestroyAudioReceiveStream erases the entry when the chosen stream leaves.
  if (group != av_sync_groups_.end()) {
    audio = group->second;
  } else {
    for (const auto& entry : audio_receive_streams_) {
      if (entry.first->GetConfig().sync_group != sync_group) continue;
      if (audio) {
        RTC_LOG(LS_WARNING) << "Attempting to sync more than one audio stream within the same "
                               "sync group. This is not supported in the current implementation.";
        break;
      }
      audio = entry.first;
    }
    if (audio) av_sync_groups_[sync_group] = audio;
  }
  // Counts the videos of the group just for the warning; a second one is still handled according
  // to its label.
  int pairs = 0;
  for (const auto& entry : video_receive_streams_) {
    VideoReceiveStream* video = entry.first;
    const VideoReceiveStream::Config& config = video->GetConfig();
    if (config.sync_group != sync_group) continue;
    if (++pairs > 1) {
      RTC_LOG(LS_WARNING) << "Attempting to sync more than one audio/video pair within the same "
                             "sync group. This is not supported in the current implementation.";
    }
    const std::string& label = config.track_label;
    if (label == "quorix_video_camera") {
      video->SetSync(audio);
      break;
    }
    if (label == "quorix_video_camera_large" || label == "quorix_video_camera_small" ||
        label == "quorix_video_camera_super") {
      video->SetSync(audio);
    } else {
      video->SetSync(nullptr);  // The screen share is never synchronised.
    }
  }
}

// Reduces two media states and the streams present to the single state the controller knows. A
// media type counts only while it has a stream: with video streams alone and audio up but video
// down, the result is down. With no streams at all it is down as well. The two stream locks are
// taken one after the other, not nested.
void CallImpl::UpdateAggregateNetworkState() {
  bool have_audio = false;
  bool have_video = false;
  {
    ReadLockScoped lock(*send_crit_);
    have_audio = !audio_send_ssrcs_.empty();
    have_video = !video_send_ssrcs_.empty();
  }
  {
    ReadLockScoped lock(*receive_crit_);
    have_audio = have_audio || !audio_receive_streams_.empty();
    have_video = have_video || !video_receive_streams_.empty();
  }
  const bool up = (have_video && video_network_state_ == 0) || (have_audio && audio_network_state_ == 0);
  RTC_LOG(LS_INFO) << "UpdateAggregateNetworkState: aggregate_state=" << (up ? "up" : "down");
  controller_->SignalNetworkState(up ? SendSideCongestionController::NetworkState::kUp
                                     : SendSideCongestionController::NetworkState::kDown);
}

// Stores the new state before the aggregate is worked out, because that reads the stored values.
// Any other media type changes neither state and just repeats the current ones.
void CallImpl::SetMediaNetworkState(CallMediaType media_type, int state) {
  if (media_type == CallMediaType::kVideo) video_network_state_ = state;
  if (media_type == CallMediaType::kAudio) audio_network_state_ = state;
  RTC_LOG(LS_VERBOSE) << "SetMediaNetworkState: " << static_cast<int>(media_type) << " "
                      << StateName(state);
  UpdateAggregateNetworkState();
  // Read once, so all the streams told below get the same value. After a change of the audio state
  // the video streams are simply told their unchanged state again.
  const int video_state = video_network_state_;
  {
    ReadLockScoped lock(*send_crit_);
    for (const auto& entry : video_send_streams_) entry.first->SignalNetworkState(video_state);
  }
  {
    ReadLockScoped lock(*receive_crit_);
    for (const auto& entry : video_receive_streams_) entry.first->SignalNetworkState(video_state);
  }
}

void CallImpl::OnTransportOverhead(CallMediaType media_type, int bytes_per_packet) {
  ReadLockScoped lock(*send_crit_);
  if (media_type == CallMediaType::kAudio) {
    for (const auto& entry : audio_send_ssrcs_) entry.second->SetTransportOverhead(bytes_per_packet);
  } else if (media_type == CallMediaType::kVideo) {
    // A stream under two SSRCs is told twice, as it always was.
    for (const auto& entry : video_send_ssrcs_) entry.second->SetTransportOverhead(bytes_per_packet);
  }
}

// The first connected route of a transport is just remembered. A later one restarts the estimate
// if its local or remote network id differs: going from ids (1, 5) to (2, 5) does, repeating (1,
// 5) does not. A disconnect leaves the remembered route in place, so coming back on the same
// networks restarts nothing.
void CallImpl::OnRouteChange(const std::string& transport_name, const rtc::NetworkRoute& route) {
  if (!route.connected) {
    RTC_LOG(LS_INFO) << "Transport " << transport_name << " is disconnected";
    return;
  }
  EffectiveBitrates bitrates;
  {
    rtc::MutexLock lock(&config_lock_);
    auto it = transport_routes_.find(transport_name);
    if (it == transport_routes_.end()) {
      transport_routes_[transport_name] = route;
      return;
    }
    const rtc::NetworkRoute& old = it->second;
    if (old.connected == route.connected && old.local_network_id == route.local_network_id &&
        old.remote_network_id == route.remote_network_id)
      return;
    it->second = route;
    // The limits are copied under the lock so that the controller can be called after it is
    // released.
    bitrates = effective_bitrates_;
  }
  RTC_LOG(LS_INFO) << "Network route changed on transport " << transport_name
                   << ": new local network id " << route.local_network_id
                   << " new remote network id " << route.remote_network_id
                   << " Reset bitrates to min: " << bitrates.min_bps
                   << " bps, start: " << bitrates.start_bps << " bps,  max: " << bitrates.max_bps
                   << " bps.";
  controller_->OnNetworkRouteChanged(route, bitrates.start_bps, bitrates.min_bps,
                                     bitrates.max_bps);
}

void CallImpl::OnSentPacket(const rtc::SentPacket& sent_packet) {
  // Two readers want the event: the delay statistics match the packet id with the call's clock,
  // and the controller takes the packet record as it came.
  send_delay_stats_.OnSentPacket(sent_packet.packet_id, clock_->TimeInMilliseconds());
  controller_->OnSentPacket(sent_packet);
}

// The ranks are applied on the worker queue, where BandwidthAlloc also uses the allocator. The
// task captures its own copy of the map, as the caller's may be gone by the time it runs.
void CallImpl::SetTrackPriorityMap(const std::map<std::string, uint16_t>& ranks) {
  if (worker_queue_->IsCurrent()) {
    bitrate_allocator_.SetTrackRanks(ranks);
    return;
  }
  worker_queue_->PostTask([this, ranks] { bitrate_allocator_.SetTrackRanks(ranks); });
}

// Collects figures from several owners, so they are not one snapshot: the estimates are asked for
// now, while the round-trip time and loss are those RefreshLinkValues stored last.
Call::Stats CallImpl::GetStats(CallStatsCursor* cursor) {
  Stats stats;
  uint32_t send_bandwidth = 0;
  controller_->AvailableBandwidth(&send_bandwidth);
  RTC_LOG(LS_INFO) << "bbr send_bandwidth " << send_bandwidth;
  stats.send_bandwidth_bps = static_cast<int>(send_bandwidth);
  std::vector<uint32_t> ssrcs;
  uint32_t recv_bandwidth = 0;
  // The false selects the estimator of streams that do not use send-side estimation. Its rate
  // stays 0 here if it has none to give.
  receive_side_cc_.GetRemoteBitrateEstimator(false)->LatestEstimate(&ssrcs, &recv_bandwidth);
  stats.recv_bandwidth_bps = static_cast<int>(recv_bandwidth);
  stats.pacer_delay_ms = controller_->PacerQueueDelayMs();
  stats.twcc_rtt_ms = rtt_ms_;
  stats.twcc_rtt_max_ms = rtt_max_.TakeMax(cursor);
  // The stored loss of 255, used when the controller gives none, becomes -1 in a signed byte and
  // so matches the default in Stats.
  stats.twcc_loss_rate = static_cast<int8_t>(loss_percent_.load());
  // Taken last and for the padding figure alone, so none of the calls above run under
  // bitrate_lock_.
  rtc::MutexLock lock(&bitrate_lock_);
  stats.max_padding_bitrate_bps = static_cast<int>(allocated_padding_bps_);
  return stats;
}

// A start bitrate counts as new only if it is set and differs from the configured one. Sending the
// same 300000 again therefore does not restart a running estimate, even when the minimum or
// maximum changes.
void CallImpl::SetBitrateConfig(const Config::BitrateConfig& config) {
  std::optional<int> new_start;
  {
    rtc::MutexLock lock(&config_lock_);
    if (config.start_bitrate_bps != -1 &&
        config.start_bitrate_bps != configured_bitrates_.start_bitrate_bps)
      new_start = config.start_bitrate_bps;
    configured_bitrates_ = config;
  }
  UpdateCurrentBitrateConfig(new_start);
}

// The mask replaces the previous one as a whole, so a member left unset here lifts that limit. Its
// start bitrate, when set, is applied each time.
void CallImpl::SetBitrateConfigMask(const Config::BitrateConfigMask& mask) {
  {
    rtc::MutexLock lock(&config_lock_);
    bitrate_mask_ = mask;
  }
  UpdateCurrentBitrateConfig(mask.start_bitrate_bps);
}

// Combines the configured limits with the mask: the larger minimum and the smaller positive
// maximum win. A configured 30000 to 2000000 under a mask of 50000 to 1500000 gives 50000 to
// 1500000. The controller is called after config_lock_ is released.
void CallImpl::UpdateCurrentBitrateConfig(const std::optional<int>& new_start) {
  int min_bps, start_bps, max_bps;
  {
    rtc::MutexLock lock(&config_lock_);
    min_bps = std::max(bitrate_mask_.min_bitrate_bps.value_or(0), configured_bitrates_.min_bitrate_bps);
    max_bps = SmallerPositive(bitrate_mask_.max_bitrate_bps.value_or(-1),
                              configured_bitrates_.max_bitrate_bps);
    // If the minimum ends up above the maximum, the maximum wins: 600000 against 500000 makes both
    // 500000. A maximum of -1 is no limit and is left out of the comparison.
    if (max_bps != -1 && min_bps > max_bps) min_bps = max_bps;
    // A new start bitrate must go through even when the limits are unchanged; otherwise there is
    // nothing to tell the controller.
    if (min_bps == effective_bitrates_.min_bps && max_bps == effective_bitrates_.max_bps &&
        !new_start) {
      RTC_LOG(LS_VERBOSE) << "WebRTC.Call.UpdateCurrentBitrateConfig: " << "nothing to update";
      return;
    }
    // The start is brought inside the limits: with 50000 to 1500000, a start of 20000 becomes
    // 50000 and one of 3000000 becomes 1500000. With no new start, -1 is passed on.
    start_bps = new_start ? SmallerPositive(std::max(*new_start, min_bps), max_bps) : -1;
    effective_bitrates_.min_bps = min_bps;
    effective_bitrates_.max_bps = max_bps;
    // The last real start is kept when none was given, since OnRouteChange needs one to restart
    // from.
    if (start_bps != -1) effective_bitrates_.start_bps = start_bps;
  }
  RTC_LOG(LS_INFO) << "WebRTC.Call.UpdateCurrentBitrateConfig: " << "calling SetBweBitrates with args ("
                   << min_bps << ", " << start_bps << ", " << max_bps << ")";
  controller_->SetBweBitrates(min_bps, start_bps, max_bps);
}

MediaPacketReceiver::DeliveryStatus CallImpl::DeliverPacket(CallMediaType media_type,
                                                            const uint8_t* packet, size_t length,
                                                            int64_t packet_time_us,
                                                            bool header_only) {
  RTC_LOG(LS_VERBOSE) << "Call::DeliverPacket " << " mt " << static_cast<int>(media_type)
                      << " length " << length << " pkt_ts " << packet_time_us;
  // A packet that failed its replay check is unauthenticated: its header
  // may be forged, so it feeds no estimator and reaches no stream.
  if (header_only) return kDeliveryOk;
  if (RtpHeaderParser::IsRtcp(packet, length)) return DeliverRtcp(media_type, packet, length);
  return DeliverRtp(media_type, packet, length, packet_time_us);
}

// Holds the read lock for the whole delivery, so a stream cannot be taken out of the maps while a
// packet is on its way to it. The packet is parsed, looked up by SSRC, fed to the estimator, and
// then given to the controller of its media type.
MediaPacketReceiver::DeliveryStatus CallImpl::DeliverRtp(CallMediaType media_type,
                                                         const uint8_t* data, size_t length,
                                                         int64_t packet_time_us) {
  ReadLockScoped lock(*receive_crit_);
  rtp::ReceivedPacket packet;
  if (!packet.Parse(data, length)) return kDeliveryPacketError;
  // Microseconds are rounded to the nearest millisecond: 1234567 becomes 1235 and 1234400 becomes
  // 1234. A time of -1 means that the socket gave none, and the call's clock is used.
  const int64_t arrival_time_ms =
      packet_time_us != -1 ? (packet_time_us + 500) / 1000 : clock_->TimeInMilliseconds();
  packet.set_arrival_time_ms(arrival_time_ms);
  auto entry = receive_rtp_config_.find(packet.Ssrc());
  if (entry == receive_rtp_config_.end()) {
    uint64_t passed_over = 0;
    // Limits how often the line is written, since a sender with an unknown SSRC would otherwise
    // log once a packet; the number passed over is given with the next line.
    if (unknown_ssrc_packets_.Due(&passed_over))
      RTC_LOG(LS_ERROR) << "receive_rtp_config_ lookup failed for ssrc " << packet.Ssrc() << " ("
                        << passed_over << " more since the last line)";
    return kDeliveryUnknownSsrc;
  }
  // Extension ids have a meaning only per stream, so they can be resolved only after the SSRC was
  // found, and must be before the estimator asks for the transport sequence number.
  packet.IdentifyExtensions(entry->second.extensions);
  // The estimator is fed before a sink is looked for, because the packet used up bandwidth even if
  // no stream takes it in the end.
  FeedReceiveEstimator(packet, media_type, entry->second.send_side_bwe, arrival_time_ms);

  RtpStreamReceiverController* controller = nullptr;
  if (media_type == CallMediaType::kAudio) controller = &audio_receiver_controller_;
  if (media_type == CallMediaType::kVideo) controller = &video_receiver_controller_;
  if (!controller) return kDeliveryUnknownSsrc;
  SetRemoteDisconnectStartTime(rtc::TimeMillis());
  if (!controller->OnRtpPacket(packet)) return kDeliveryUnknownSsrc;
  // Counts the whole packet, headers included, and only when a sink took it.
  CountReceivedRtp(media_type, length);
  return kDeliveryOk;
}

void CallImpl::CountReceivedRtp(CallMediaType media_type, size_t length) {
  const int32_t bytes = static_cast<int32_t>(length);
  // This lock is separate from receive_crit_, which DeliverRtp holds just for reading, so two
  // threads may be delivering at once and the counters need their own guard.
  rtc::MutexLock lock(&receive_stats_lock_);
  received_bytes_per_second_counter_.Add(bytes);
  if (media_type == CallMediaType::kAudio) received_audio_bytes_per_second_counter_.Add(bytes);
  if (media_type == CallMediaType::kVideo) received_video_bytes_per_second_counter_.Add(bytes);
}

void CallImpl::CountReceivedRtcp(size_t length) {
  const int32_t bytes = static_cast<int32_t>(length);
  rtc::MutexLock lock(&receive_stats_lock_);
  // RTCP before the first RTP packet is not counted.
  if (!received_bytes_per_second_counter_.HasSample()) return;
  received_bytes_per_second_counter_.Add(bytes);
  received_rtcp_bytes_per_second_counter_.Add(bytes);
}

// Decides whether a packet may shape the receive-side estimate. One that carries a transport
// sequence number on a stream not set up for send-side estimation is left out. Otherwise video is
// always fed, and audio only when it has both the sequence number and the send-side setting.
void CallImpl::FeedReceiveEstimator(const rtp::Packet& packet, CallMediaType media_type,
                                    bool send_side_bwe, int64_t arrival_time_ms) {
  const bool has_transport_sequence_number = packet.HasExtension<TransportSequenceNumber>();
  if (has_transport_sequence_number && !send_side_bwe) return;
  if (media_type == CallMediaType::kVideo || (send_side_bwe && has_transport_sequence_number)) {
    RtpHeaderInfo header;
    packet.GetHeader(&header);
    // The size is payload plus padding without the headers: 1000 bytes of payload with 20 of
    // padding count as 1020.
    receive_side_cc_.OnReceivedPacket(arrival_time_ms, packet.PayloadSize() + packet.PaddingSize(),
                                      header);
  }
}

// RTCP is not routed by SSRC: each stream of the media type is offered the packet, receive streams
// first, and kAny reaches both audio and video. The result is an error only if no stream accepted
// it.
MediaPacketReceiver::DeliveryStatus CallImpl::DeliverRtcp(CallMediaType media_type,
                                                          const uint8_t* packet, size_t length) {
  const bool video = media_type == CallMediaType::kAny || media_type == CallMediaType::kVideo;
  const bool audio = media_type == CallMediaType::kAny || media_type == CallMediaType::kAudio;
  CountReceivedRtcp(length);
  bool delivered = false;
  {
    ReadLockScoped lock(*receive_crit_);
    if (video) {
      for (const auto& entry : video_receive_streams_) {
        // The compound assignment always evaluates its right side, so a packet accepted by one
        // stream still reaches the others. A logical or would stop at the first.
        delivered |= entry.first->DeliverRtcp(packet, length);
        // This value was stored by an earlier refresh, as the send streams that may update it are
        // served further down. -1 means no round-trip time is known and is not passed on.
        const int64_t rtt = global_twcc_rtt.load(std::memory_order_relaxed);
        if (rtt != -1) entry.first->OnRttUpdate(rtt, rtt);
      }
    }
    if (audio) {
      for (const auto& entry : audio_receive_streams_)
        delivered |= entry.first->DeliverRtcp(packet, length);
    }
  }
  {
    ReadLockScoped lock(*send_crit_);
    if (video) {
      for (const auto& entry : video_send_streams_) {
        delivered |= entry.first->DeliverRtcp(packet, length);
        // Refreshed after each send stream because the RTCP just delivered may have carried the
        // feedback from which the controller works out loss and round-trip time.
        RefreshLinkValues();
      }
    }
    if (audio) {
      for (const auto& entry : audio_send_ssrcs_) {
        delivered |= entry.second->DeliverRtcp(packet, length);
        RefreshLinkValues();
      }
    }
  }
  return delivered ? kDeliveryOk : kDeliveryPacketError;
}

// Copies the controller's loss and round-trip time to the places that read them without asking the
// controller: this call's own values for GetStats and BandwidthAlloc, and the global ones. The
// starting values 255 and -1 stand for unknown and are stored as such if the controller gives
// nothing.
void CallImpl::RefreshLinkValues() {
  uint8_t loss_percent = 255;
  int64_t rtt_ms = -1;
  controller_->GetLossPercentAndFeedbackRtt(&loss_percent, &rtt_ms);
  loss_percent_.store(loss_percent, std::memory_order_relaxed);
  rtt_ms_.store(rtt_ms, std::memory_order_relaxed);
  global_twcc_loss_rate_.store(loss_percent, std::memory_order_relaxed);
  global_twcc_rtt.store(rtt_ms, std::memory_order_relaxed);
  // Unlike the values above, this one keeps the last known time, so an unknown result does not
  // wipe it out.
  if (rtt_ms != -1) LastRoundTripTimeMs.store(rtt_ms, std::memory_order_relaxed);
  rtt_max_.OnRtt(rtt_ms);
}

// Takes packets rebuilt by FlexFEC and hands them to the video streams. They go past the estimator
// and the byte counters, as they did not arrive over the network themselves. Data that does not
// parse is dropped without a word.
void CallImpl::OnRecoveredPacket(const uint8_t* data, size_t length) {
  // Taken again shared by this thread when the FlexFEC stream calls from
  // inside DeliverRtp: the lock prefers readers, so that cannot block.
  ReadLockScoped lock(*receive_crit_);
  rtp::ReceivedPacket packet;
  if (!packet.Parse(data, length)) return;
  packet.set_arrival_time_ms(clock_->TimeInMilliseconds());
  // Must be set before the packet is handed on, so that the sinks can tell it from one that was
  // received.
  packet.set_recovered(true);
  video_receiver_controller_.OnRtpPacket(packet);
}

// The controller may report from any of its threads, so the work is moved to the worker queue,
// where the allocator is used. On that queue already, it runs at once. The task captures plain
// values and so does not depend on the caller's data.
void CallImpl::OnNetworkChanged(uint32_t target_bitrate_bps, uint8_t fraction_congestion_loss,
                                uint8_t fraction_background_loss, bool more_like_congestion,
                                int64_t rtt_ms, int64_t probing_interval_ms) {
  const uint8_t congestion_flag = more_like_congestion ? 1 : 0;
  if (!worker_queue_->IsCurrent()) {
    worker_queue_->PostTask([this, target_bitrate_bps, fraction_congestion_loss,
                             fraction_background_loss, congestion_flag, rtt_ms,
                             probing_interval_ms] {
      BandwidthAlloc(target_bitrate_bps, fraction_congestion_loss, fraction_background_loss,
                     congestion_flag, rtt_ms, probing_interval_ms);
    });
    return;
  }
  BandwidthAlloc(target_bitrate_bps, fraction_congestion_loss, fraction_background_loss,
                 congestion_flag, rtt_ms, probing_interval_ms);
}

uint32_t CallImpl::ActiveControllerRemb() const {
  // The controller in charge answers, whatever the BBR switch says now:
  // the BBR one keeps its own REMB, the delay-based one in its bitrate
  // controller.
  if (transport_->UsesBbr()) return controller_->GetRembBitrate();
  BitrateControllerImpl* bitrate_controller = controller_->GetBitrateController();
  return bitrate_controller ? bitrate_controller->LastReceiverEstimateBps() : 0;
}

// Turns an estimate into shares: takes off a margin, gives audio its part, limits video by the
// REMB if that is switched on, then informs the receive side, the allocator and the counters. It
// runs on the worker queue, so last_alloc_log_ms_ needs no lock.
void CallImpl::BandwidthAlloc(uint32_t target_bitrate_bps, uint8_t fraction_congestion_loss,
                              uint8_t fraction_background_loss, uint8_t more_like_congestion,
                              int64_t rtt_ms, int64_t probing_interval_ms) {
  const size_t entries = bitrate_allocator_.ObserverCount();
  // The two fractions are in 256ths and are added as ints, so 255 and 255 make 510 without
  // wrapping. Fractions of 26 and 26 give 52/256, or about 0.203.
  const float loss =
      static_cast<float>(fraction_congestion_loss + fraction_background_loss) * 0.00390625f;
  // The share of the estimate to hand out. At a loss of 0.203 with two observers it is 1 - 0.203 *
  // 0.5, about 0.898, so 1000000 becomes 898437. Even the largest loss, 510/256, leaves it just
  // above zero, so the conversion below never sees a negative number.
  float factor;
  if (loss > 0.16f)
    factor = 1.0f - loss * (entries > 1 ? 0.5f : 0.4f);
  else
    factor = entries > 1 ? 0.9f : 0.955f;
  const uint32_t total = static_cast<uint32_t>(factor * static_cast<float>(target_bitrate_bps));

  // With the audio switch off, video is offered the whole total. With it on, audio comes off
  // first: of 1000000 with 60000 for audio, 940000 is left; of 50000 with 45000 for audio, the
  // floor gives video 10000.
  uint32_t video = total;
  if (CallSwitches::Read(switches_.enable_audio_bw_adpt) != 0) {
    const int64_t call_rtt_ms = rtt_ms_.load(std::memory_order_relaxed);
    bool no_padding_requested;
    {
      // Held just for the read. The audio control and the allocator are called below without it,
      // as OnAllocationLimits takes the same lock.
      rtc::MutexLock lock(&bitrate_lock_);
      no_padding_requested = no_padding_requested_;
    }
    // Audio may use the full total when no padding is requested, otherwise 70 percent of it: a
    // total of 200000 gives a cap of 140000.
    uint32_t audio_cap =
        no_padding_requested ? total : static_cast<uint32_t>(static_cast<double>(total) * 0.7);
    audio_cap = std::min(audio_cap, kMaxAudioCapBps);
    uint32_t audio = 0;
    if (audio_control_) {
      // The total and the round-trip time are set before the share is asked for, so that the
      // answer can rest on this estimate and not on the previous one.
      audio_control_->SetAllAvailable(ToInt(total));
      audio_control_->UpdateRtt(static_cast<int32_t>(call_rtt_ms));
      audio = static_cast<uint32_t>(std::max(0, audio_control_->AudioShare(ToInt(audio_cap))));
    }
    // Video keeps a 10 kbps floor while there is any estimate; a zero
    // estimate stops everything, so the allocator is told 0.
    if (total == 0)
      video = 0;
    else
      video = audio + kMinVideoShareBps < total ? total - audio : kMinVideoShareBps;
    // Both flags are cleared on each pass and set again only if a REMB limits video this time, so
    // they do not stay on after the REMB has gone or the switch is off.
    g_remb_cabac.store(false, std::memory_order_relaxed);
    g_remb_tlweights.store(false, std::memory_order_relaxed);

    int64_t remb = -1;
    // Only the lowest bit of this switch matters here: 1 and 3 turn the REMB limit on, 2 does not.
    if (CallSwitches::Read(switches_.enable_bw_alloc_adjust) & 1) {
      remb = ActiveControllerRemb();
      if (remb >= kMinRembCapBps && remb <= kMaxRembCapBps) {
        // The REMB can lower video's share but never raise it: 500000 cuts a share of 940000 to
        // 500000, while 2000000 leaves it alone. With no REMB the value is 0, which falls outside
        // the accepted range.
        video = std::min<uint32_t>(video, static_cast<uint32_t>(remb));
        if (CallSwitches::Read(switches_.enable_cabac))
          g_remb_cabac.store(true, std::memory_order_relaxed);
        if (CallSwitches::Read(switches_.openh264_tlweights) != 0)
          g_remb_tlweights.store(true, std::memory_order_relaxed);
      }
    }
    const int64_t now_ms = clock_->TimeInMilliseconds();
    // A zero total is not logged and does not reset the timer, so the first real estimate after a
    // stop can be logged at once if the interval has passed.
    if (total != 0 && now_ms - last_alloc_log_ms_ >= kAllocLogIntervalMs) {
      RTC_LOG(LS_INFO) << "BandwidthAlloc: a_bw=" << audio << ", v_bw=" << video
                       << ", bw_all=" << total << ", remb_bt=" << remb
                       << ", a_red=" << (audio_control_ ? audio_control_->GetRedLevel() : 0)
                       << ", a_enc_bt=" << (audio_control_ ? audio_control_->GetAudioBitrate() : 0)
                       << ", rtt=" << call_rtt_ms;
      last_alloc_log_ms_ = now_ms;
    }
  } else if (audio_control_) {
    // Keeps the audio control's own state moving; the share is not used.
    audio_control_->AudioShare(static_cast<int>(kMaxAudioCapBps));
  }

  // The receive side is told the total, with audio's part still in it, while the allocator below
  // is given video's share alone.
  receive_side_cc_.OnBitrateChanged(ToInt(total));
  bitrate_allocator_.OnNetworkEstimate(video, fraction_congestion_loss, fraction_background_loss,
                                       more_like_congestion, rtt_ms, probing_interval_ms);

  // Stays false for a zero total without looking at the streams, so a stopped network pauses the
  // counters in the same way as a call that sends no video.
  bool has_video_send_streams = false;
  if (total != 0) {
    ReadLockScoped lock(*send_crit_);
    has_video_send_streams = !video_send_streams_.empty();
  }
  rtc::MutexLock lock(&bitrate_lock_);
  if (!has_video_send_streams) {
    // Idle time must not read as a zero estimate.
    estimated_send_bitrate_kbps_counter_.ProcessAndPause();
    pacer_bitrate_kbps_counter_.ProcessAndPause();
    return;
  }
  estimated_send_bitrate_kbps_counter_.Add(static_cast<int32_t>(total / 1000));
  // The pacer figure is never below the minimum the allocator asked for: with a total of 300000
  // and a minimum of 500000 it is counted as 500 kbps, while the estimate is counted as 300.
  pacer_bitrate_kbps_counter_.Add(static_cast<int32_t>(std::max(total, allocated_min_bps_) / 1000));
}

// Receives the allocator's summed needs. The controller is told before bitrate_lock_ is taken; the
// values are then kept for GetStats, for the pacer counter and for audio's cap in the next
// BandwidthAlloc, where a padding of 0 lifts the 70 percent limit.
void CallImpl::OnAllocationLimits(uint32_t min_send_bitrate_bps, uint32_t max_padding_bitrate_bps) {
  controller_->SetAllocationLimits(static_cast<int>(min_send_bitrate_bps),
                                   static_cast<int>(max_padding_bitrate_bps));
  rtc::MutexLock lock(&bitrate_lock_);
  allocated_min_bps_ = min_send_bitrate_bps;
  allocated_padding_bps_ = max_padding_bitrate_bps;
  no_padding_requested_ = max_padding_bitrate_bps == 0;
  if (audio_control_) audio_control_->SetPaddingLimit(ToInt(max_padding_bitrate_bps));
}

}  // namespace webrtc
