/*
 * Drives a call-level video send stream from the caller's thread while its inner part is created,
 * started, stopped and destroyed on the call's worker queue. Work crosses over in two ways: a task
 * followed by a wait on one shared event, or a task that is posted and left to run. The waiting
 * calls would deadlock if made on the worker queue itself, because the task they wait for could
 * not start. The encoder and the statistics proxy are called directly, and RTCP and recording
 * calls reach the inner part under a lock.
 */
#include "webrtc/call/video_send_stream_internal.h"

#include <functional>
#include <utility>

#include "webrtc/call/send_side/send_transport_controller.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace internal {
namespace {

SendStatisticsProxy::Config ProxyConfig(const VideoSendStreamConfig& config) {
  SendStatisticsProxy::Config proxy;
  proxy.rtp.ssrcs = config.rtp.ssrcs;
  proxy.rtp.rtx_ssrcs = config.rtp.rtx_ssrcs;
  proxy.rtp.flexfec_ssrc = config.rtp.flexfec.ssrc;
  proxy.rtp.flexfec_payload_type = config.rtp.flexfec.payload_type;
  proxy.rtp.ulpfec_red_payload_type = config.rtp.ulpfec.red_payload_type;
  proxy.payload_name = config.encoder_settings.payload_name;
  return proxy;
}

// Any content type other than kScreen is counted as realtime video.
SendStatisticsProxy::ContentType ProxyContentType(VideoEncoderSettings::ContentType type) {
  return type == VideoEncoderSettings::ContentType::kScreen ? SendStatisticsProxy::ContentType::kScreen
                                                            : SendStatisticsProxy::ContentType::kRealtimeVideo;
}

}  // namespace

// config is moved into config_ first, so the statistics proxy has to be built from config_, not
// from the moved-from parameter. This relies on config_ and content_type_ being declared before
// stats_proxy_ in the class.
VideoSendStream::VideoSendStream(const Dependencies& deps, Config config, VideoEncoderSettings encoder_config,
                                 const std::map<uint32_t, RtpStateRecord>& suspended_states)
    : worker_queue_(deps.impl.worker_queue),
      module_process_thread_(deps.module_process_thread),
      thread_sync_event_(false, false),
      config_(std::move(config)),
      content_type_(encoder_config.content_type),
      stats_proxy_(std::make_unique<SendStatisticsProxy>(deps.impl.clock, ProxyConfig(config_),
                                                         ProxyContentType(content_type_))) {
  vie_encoder_ = std::make_unique<ViEEncoder>(deps.impl.clock, static_cast<uint32_t>(deps.num_cpu_cores),
                                              stats_proxy_.get(), config_.encoder_settings,
                                              config_.pre_encode_callback, config_.post_encode_callback,
                                              deps.impl.switches.adaptation);
  vie_encoder_->SetPacer(deps.impl.transport->PacketSender());
  const VideoSendStreamImpl::Dependencies impl_deps = deps.impl;
  const int max_bitrate_bps = encoder_config.max_bitrate_bps;
  // The lines after the wait dereference send_stream_, so it must exist by then. The inner part
  // gets raw pointers to the proxy, the encoder and config_, all owned here, and must be gone
  // before they are.
  worker_queue_->PostTask([this, impl_deps, max_bitrate_bps, suspended_states] {
    send_stream_ = std::make_unique<VideoSendStreamImpl>(impl_deps, stats_proxy_.get(), vie_encoder_.get(),
                                                         &config_, max_bitrate_bps, suspended_states,
                                                         content_type_);
    thread_sync_event_.Set();
  });
  thread_sync_event_.Wait(rtc::Event::kForever);
  send_stream_->RegisterProcessThread(module_process_thread_);
  if (content_type_ == VideoEncoderSettings::ContentType::kScreen)
    vie_encoder_->SetBitrateObserver(send_stream_.get());
  vie_encoder_->RegisterProcessThread(module_process_thread_);
  // Comes last because encoder_config is moved away here; its bitrate limit and content type were
  // read earlier.
  ReconfigureEncoder(std::move(encoder_config));
}

VideoSendStream::~VideoSendStream() {
  // The test matters: a second permanent stop would dereference send_stream_, which the first one
  // has reset.
  if (!stopped_permanently_) StopPermanentlyAndGetRtpStates();
}

void VideoSendStream::Start() {
  RTC_LOG(LS_INFO) << "VideoSendStream::Start";
  // Capturing this is fine because the caller blocks until the task has run. The task uses
  // send_stream_ unchecked, so Start belongs before the permanent stop.
  worker_queue_->PostTask([this] {
    send_stream_->Start();
    thread_sync_event_.Set();
  });
  thread_sync_event_.Wait(rtc::Event::kForever);
}

void VideoSendStream::Stop() {
  RTC_LOG(LS_INFO) << "VideoSendStream::Stop";
  PostToImpl([](VideoSendStreamImpl* send_stream) { send_stream->Stop(); });
}

void VideoSendStream::SetSource(rtc::VideoSourceInterface<VideoFrame>* source,
                                VideoDegradationPreference preference) {
  vie_encoder_->SetSource(source, preference);
}

void VideoSendStream::ReconfigureEncoder(VideoEncoderSettings config) {
  // The last argument is true when a NACK history is configured: 1000 ms gives true, 0 gives
  // false.
  vie_encoder_->ConfigureEncoder(std::move(config), config_.rtp.max_packet_size,
                                 config_.rtp.nack.rtp_history_ms > 0);
}

VideoSendStream::Stats VideoSendStream::GetStats() const { return stats_proxy_->GetStats(); }

VideoSendStream::Stats VideoSendStream::GetStatsAndReset() { return stats_proxy_->GetStatsAndReset(); }

void VideoSendStream::SetEncodedFrameRecording(std::vector<rtc::File> files, size_t byte_limit) {
  rtc::CritScope lock(&impl_crit_);
  // After the permanent stop the request is dropped, and the files go away with the parameter.
  if (send_stream_) send_stream_->SetEncodedFrameRecording(std::move(files), byte_limit);
}

std::map<uint32_t, RtpStateRecord> VideoSendStream::StopPermanentlyAndGetRtpStates() {
  RTC_LOG(LS_INFO) << "StopPermanentlyAndGetRtpStates";
  // Set before anything is torn down, so that PostToImpl posts no further work on an inner part
  // about to be destroyed.
  stopped_permanently_ = true;
  // For screen content the encoder was handed the inner part as its bitrate observer, so it is
  // stopped before that part is destroyed.
  vie_encoder_->Stop();
  RTC_LOG(LS_INFO) << "vie encoder stopped.";
  vie_encoder_->DeregisterProcessThread();
  send_stream_->DeregisterProcessThread();
  std::map<uint32_t, RtpStateRecord> states;
  // states can be captured by reference because this frame stays alive until the wait below
  // returns. The RTP states must be read before the reset destroys their source.
  worker_queue_->PostTask([this, &states] {
    send_stream_->Stop();
    states = send_stream_->GetRtpStates();
    {
      rtc::CritScope lock(&impl_crit_);
      send_stream_.reset();
    }
    // Only once the lock is released: the waiting thread may destroy this
    // stream, and the lock with it, as soon as the event is set.
    thread_sync_event_.Set();
  });
  thread_sync_event_.Wait(rtc::Event::kForever);
  return states;
}

bool VideoSendStream::DeliverRtcp(const uint8_t* packet, size_t length) {
  rtc::CritScope lock(&impl_crit_);
  if (send_stream_) send_stream_->DeliverRtcp(packet, length);
  // Returns true even when the inner part is gone and the packet was ignored.
  return true;
}

void VideoSendStream::SignalNetworkState(int state) {
  // State 0 restores the configured RTCP mode; any other value, such as 1, turns RTCP off.
  const RtcpMode mode = state == 0 ? config_.rtp.rtcp_mode : RtcpMode::kOff;
  PostToImpl([mode](VideoSendStreamImpl* send_stream) { send_stream->SetRtcpMode(mode); });
}

void VideoSendStream::SetTransportOverhead(size_t transport_overhead_per_packet) {
  PostToImpl([transport_overhead_per_packet](VideoSendStreamImpl* send_stream) {
    send_stream->SetTransportOverhead(transport_overhead_per_packet);
  });
}

void VideoSendStream::PostToImpl(std::function<void(VideoSendStreamImpl*)> work) {
  // The worker queue runs tasks in order: one posted before the permanent
  // stop runs before the inner part goes, and none is posted after it.
  if (stopped_permanently_) return;
  // The task holds the inner part's pointer instead of this, so it does not touch the outer
  // object. The flag tested above is a plain bool without a lock, so callers need to share a
  // thread with the permanent stop.
  VideoSendStreamImpl* const send_stream = send_stream_.get();
  worker_queue_->PostTask([send_stream, work = std::move(work)] { work(send_stream); });
}

}  // namespace internal
}  // namespace webrtc
