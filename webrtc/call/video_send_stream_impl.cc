#include "webrtc/call/video_send_stream_impl.h"

#include <algorithm>
#include <utility>

#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/common_video/include/encoded_frame_observer.h"
#include "webrtc/logging/rtc_event_log/rtc_event_log.h"
#include "webrtc/modules/pacing/alr_detector.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_extension_type.h"
#include "webrtc/rtc_base/location.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/field_trial.h"
#include "webrtc/video/send_stream_bitrate_limits.h"
#include "webrtc/video/send_stream_extensions.h"
#include "webrtc/video/track_label_layer.h"

namespace webrtc {
namespace internal {
namespace {

constexpr uint16_t kPacketHistory = 600;
constexpr uint16_t kAdaptNackRsPacketHistory = 900;
constexpr int kRtxModeRetransmittedAndRedundant = 3;

bool FieldTrialEnabled(const char* name) { return field_trial::FindFullName(name).rfind("Enabled", 0) == 0; }

SendStreamProtection DecideProtection(const VideoSendStreamConfig& config) {
  SendStreamProtectionConfig protection;
  protection.red_payload_type = config.rtp.ulpfec.red_payload_type;
  protection.ulpfec_payload_type = config.rtp.ulpfec.ulpfec_payload_type;
  protection.rsfec_payload_type = config.rtp.rsfec.rsfec_payload_type;
  protection.nack_history_ms = config.rtp.nack.rtp_history_ms;
  protection.payload_name = config.encoder_settings.payload_name;
  protection.flexfec_sender = FlexfecSenderUsable(config.rtp);
  protection.h5_compatible = GetH5CompatibleFlag();
  return ConfigureSendStreamProtection(protection);
}

std::unique_ptr<FlexfecSender> MakeFlexfecSender(const VideoSendStreamConfig& config, bool used,
                                                 const std::map<uint32_t, RtpStateRecord>& suspended,
                                                 Clock* clock) {
  if (!used) return nullptr;
  const VideoSendStreamConfig::Flexfec& flexfec = config.rtp.flexfec;
  const auto state = suspended.find(flexfec.ssrc);
  // The FlexFEC stream carries the bandwidth-estimation extensions only.
  const std::vector<std::pair<RTPExtensionType, size_t>> extension_sizes = {
      {kRtpExtensionAbsoluteSendTime, 3},
      {kRtpExtensionTransmissionTimeOffset, 3},
      {kRtpExtensionTransportSequenceNumber, 2}};
  return std::make_unique<FlexfecSender>(flexfec.payload_type, flexfec.ssrc,
                                         flexfec.protected_media_ssrcs.front(), config.rtp.extensions,
                                         extension_sizes, state != suspended.end() ? &state->second : nullptr,
                                         clock);
}

FecProtectionParams ToParams(const FecRateRequest& request) {
  FecProtectionParams params;
  params.fec_rate = request.fec_rate;
  params.max_fec_frames = request.max_fec_frames;
  params.fec_mask_type = static_cast<FecMaskType>(request.fec_mask_type);
  return params;
}

}  // namespace
}  // namespace internal

VideoSendStreamSwitches VideoSendStreamSwitchesFrom(const CallSwitches& switches) {
  VideoSendStreamSwitches video;
  video.adaptation.adapt_resolution_framerate = CallSwitches::Read(switches.adapt_resolution_framerate);
  video.adaptation.video_quality_mode = CallSwitches::Read(switches.video_quality_mode);
  video.adaptation.enable_quality_preference_mode = CallSwitches::Read(switches.enable_quality_preference_mode);
  video.adapt_nack_rs = CallSwitches::Read(switches.enable_video_adapt_nack_rs) != 0;
  return video;
}

namespace internal {

constexpr uint32_t VideoSendStreamImpl::kDefaultEncoderMaxBitrateBps;
constexpr size_t VideoSendStreamImpl::kMaxRecordedStreams;

VideoSendStreamImpl::VideoSendStreamImpl(const Dependencies& deps, SendStatisticsProxy* stats_proxy,
                                         ViEEncoder* vie_encoder, const VideoSendStreamConfig* config,
                                         int initial_encoder_max_bitrate,
                                         std::map<uint32_t, RtpStateRecord> suspended_states,
                                         VideoEncoderSettings::ContentType content_type)
    : clock_(deps.clock),
      send_side_bwe_with_overhead_(FieldTrialEnabled("WebRTC-SendSideBwe-WithOverhead")),
      switches_(deps.switches),
      stats_proxy_(stats_proxy),
      config_(config),
      worker_queue_(deps.worker_queue),
      transport_(deps.transport),
      bitrate_allocator_(deps.bitrate_allocator),
      vie_encoder_(vie_encoder),
      suspended_ssrcs_(std::move(suspended_states)),
      protection_(DecideProtection(*config)),
      flexfec_sender_(MakeFlexfecSender(*config, protection_.flexfec, suspended_ssrcs_, clock_)),
      encoder_max_bitrate_bps_(initial_encoder_max_bitrate > 0 ? static_cast<uint32_t>(initial_encoder_max_bitrate)
                                                               : kDefaultEncoderMaxBitrateBps),
      encoder_feedback_(clock_, config->rtp.ssrcs, vie_encoder),
      protection_bitrate_calculator_(clock_, this),
      video_sender_factory_(flexfec_sender_.get(),
                            VideoSenderFlags{&GetH5CompatibleFlag,
                                             [adapt = deps.switches.adapt_nack_rs] { return adapt; }}),
      payload_router_([&] {
        RtpRtcpModuleConfig module_config;
        module_config.audio = false;
        module_config.clock = clock_;
        module_config.outgoing_transport = config->send_transport;
        module_config.intra_frame_callback = &encoder_feedback_;
        module_config.bandwidth_callback = transport_->SendSideController()->GetBandwidthObserver();
        module_config.transport_feedback_callback = transport_->FeedbackObserver();
        module_config.paced_sender = transport_->PacketSender();
        module_config.transport_sequence_number_allocator = transport_->Router();
        module_config.loss_based_estimator = transport_->LossEstimator();
        module_config.rtt_stats = deps.call_stats;
        module_config.video_sender_factory = &video_sender_factory_;
        module_config.rtcp_packet_type_counter_observer = stats_proxy;
        module_config.send_bitrate_observer = stats_proxy;
        module_config.send_frame_count_observer = stats_proxy;
        module_config.send_side_delay_observer = stats_proxy;
        module_config.send_packet_observer = deps.send_delay_stats;
        module_config.event_log = deps.event_log;
        module_config.retransmission_rate_limiter = transport_->SendSideController()->RetransmissionLimiter();
        module_config.overhead_observer = this;
        std::vector<VideoPayloadModule*> payload_modules;
        for (size_t i = 0; i < config->rtp.ssrcs.size(); ++i) {
          rtp_rtcp_modules_.push_back(RtpRtcpModule::Create(module_config));
          RtpRtcpModule* module = rtp_rtcp_modules_.back().get();
          module->SetSendingStatus(false);
          module->SetSendingMediaStatus(false);
          module->SetRTCPStatus(RtcpMode::kCompound);
          process_modules_.push_back(std::make_unique<RtpRtcpModuleProcess>(module));
          payload_modules.push_back(module);
        }
        return payload_modules;
      }(),
                      config->encoder_settings.payload_type),
      weak_this_(weak_owner_.GetRef()),
      track_layer_(static_cast<uint8_t>(TrackLabelToLayer(config->track_label))) {
  RTC_LOG(LS_INFO) << "VideoSendStreamInternal: " << config_->ToString();
  if (content_type == VideoEncoderSettings::ContentType::kScreen) {
    if (const std::optional<AlrDetector::ScreenshareSettings> alr = AlrDetector::ParseExperimentSettings()) {
      transport_->SendSideController()->SetPeriodicAlrProbing(true);
      if (PacedSenderImpl* pacer = transport_->PacketSender()) {
        pacer->SetPacingFactor(alr->pacing_factor);
        pacer->SetQueueTimeLimit(alr->max_pacer_queue_length_ms);
      }
    }
  }
  if (config_->periodic_alr_bandwidth_probing) transport_->SendSideController()->SetPeriodicAlrProbing(true);
  for (const auto& module : rtp_rtcp_modules_) transport_->Router()->AddSendRtpModule(module.get());

  std::vector<RtpRtcpModule*> modules;
  for (const auto& module : rtp_rtcp_modules_) modules.push_back(module.get());
  SendStreamExtensionSwitches extension_switches;
  extension_switches.video_content_type = FieldTrialEnabled("WebRTC-VideoContentTypeExtension");
  extension_switches.media_extension = KivGlobalConfig::IsVideoMediaExtensionEnabled();
  RegisterSendStreamExtensions(modules, config_->rtp.extensions, extension_switches);

  ConfigureModulesProtection();
  ConfigureSsrcs();

  if (!rtp_rtcp_modules_.empty()) rtp_rtcp_modules_.front()->SetCNAME(config_->rtp.c_name.c_str());
  for (RtpRtcpModule* module : modules) {
    module->RegisterRtcpStatisticsCallback(stats_proxy_);
    module->RegisterSendChannelRtpStatisticsCallback(stats_proxy_);
    module->SetMaxRtpPacketSize(config_->rtp.max_packet_size);
    module->RegisterVideoSendPayload(config_->encoder_settings.payload_type,
                                     config_->encoder_settings.payload_name.c_str());
  }

  vie_encoder_->SetStartBitrate(bitrate_allocator_->StartBitrateFor(this));
  const bool rotation_applied =
      std::none_of(config_->rtp.extensions.begin(), config_->rtp.extensions.end(),
                   [](const RtpExtension& extension) { return extension.uri == RtpExtension::kVideoRotationUri; });
  vie_encoder_->SetSink(this, rotation_applied);
}

VideoSendStreamImpl::~VideoSendStreamImpl() {
  RTC_LOG(LS_INFO) << "~VideoSendStreamInternal: " << config_->ToString();
  for (const auto& module : rtp_rtcp_modules_) transport_->Router()->RemoveSendRtpModule(module.get());
  weak_owner_.Invalidate();
}

void VideoSendStreamImpl::RegisterProcessThread(ProcessThread* module_process_thread) {
  module_process_thread_ = module_process_thread;
  for (const auto& module : process_modules_)
    module_process_thread_->RegisterModule(module.get(),
                                           rtc::Location("RegisterProcessThread", "video_send_stream.cc:987"));
}

void VideoSendStreamImpl::DeregisterProcessThread() {
  if (module_process_thread_ == nullptr) return;
  for (const auto& module : process_modules_) module_process_thread_->DeRegisterModule(module.get());
  module_process_thread_ = nullptr;
}

void VideoSendStreamImpl::ConfigureModulesProtection() {
  const uint16_t history = switches_.adapt_nack_rs ? kAdaptNackRsPacketHistory : kPacketHistory;
  for (const auto& module : rtp_rtcp_modules_) {
    module->SetStorePacketsStatus(true, history);
    module->SetUlpfecConfig(protection_.red_payload_type, protection_.ulpfec_payload_type);
    module->SetRsfecConfig(protection_.red_payload_type, protection_.rsfec_payload_type);
  }
  protection_bitrate_calculator_.SetProtectionMethod(protection_.use_fec, protection_.use_nack);
}

void VideoSendStreamImpl::ConfigureSsrcs() {
  const VideoSendStreamConfig::Rtp& rtp = config_->rtp;
  for (size_t i = 0; i < rtp.ssrcs.size(); ++i) {
    RtpRtcpModule* module = rtp_rtcp_modules_[i].get();
    module->SetSSRC(rtp.ssrcs[i]);
    const auto state = suspended_ssrcs_.find(rtp.ssrcs[i]);
    if (state != suspended_ssrcs_.end()) module->SetRtpState(state->second);
  }
  if (rtp.rtx_ssrcs.empty()) return;
  for (size_t i = 0; i < rtp.rtx_ssrcs.size() && i < rtp_rtcp_modules_.size(); ++i) {
    RtpRtcpModule* module = rtp_rtcp_modules_[i].get();
    module->SetRtxSsrc(rtp.rtx_ssrcs[i]);
    const auto state = suspended_ssrcs_.find(rtp.rtx_ssrcs[i]);
    if (state != suspended_ssrcs_.end()) module->SetRtxState(state->second);
  }
  const int red = rtp.ulpfec.red_payload_type;
  for (const auto& module : rtp_rtcp_modules_) {
    module->SetRtxSendPayloadType(rtp.rtx_payload_type, config_->encoder_settings.payload_type);
    module->SetRtxSendStatus(kRtxModeRetransmittedAndRedundant);
    if (red != -1 && rtp.ulpfec.red_rtx_payload_type != -1)
      module->SetRtxSendPayloadType(rtp.ulpfec.red_rtx_payload_type, red);
    if (red != -1 && rtp.rsfec.red_rtx_payload_type != -1)
      module->SetRtxSendPayloadType(rtp.rsfec.red_rtx_payload_type, red);
  }
}

void VideoSendStreamImpl::Start() {
  RTC_LOG(LS_INFO) << "VideoSendStream::Start";
  if (payload_router_.IsActive()) return;
  payload_router_.SetActive(true);
  AddToAllocator();
  {
    rtc::CritScope lock(&activity_crit_);
    watchdog_ = EncoderActivityWatchdog::Start(this, weak_this_);
  }
  vie_encoder_->SendKeyFrame();
}

void VideoSendStreamImpl::Stop() {
  RTC_LOG(LS_INFO) << "VideoSendStream::Stop";
  if (!payload_router_.IsActive()) return;
  payload_router_.SetActive(false);
  bitrate_allocator_->RemoveObserverWithReason(this, true);
  {
    rtc::CritScope lock(&activity_crit_);
    watchdog_->Stop();
    watchdog_ = nullptr;
  }
  vie_encoder_->OnBitrateUpdated(0, 0, 0, false, 0);
  stats_proxy_->OnSetEncoderTargetRate(0);
}

void VideoSendStreamImpl::AddToAllocator() {
  bitrate_allocator_->AddObserver(this, static_cast<uint32_t>(encoder_min_bitrate_bps_), encoder_max_bitrate_bps_,
                                  static_cast<uint32_t>(max_padding_bitrate_), !config_->suspend_below_min_bitrate,
                                  config_->track_label);
}

void VideoSendStreamImpl::SignalEncoderTimedOut() {
  if (encoder_target_rate_bps_ == 0) return;
  RTC_LOG(LS_INFO) << "SignalEncoderTimedOut, Encoder timed out.";
  bitrate_allocator_->RemoveObserverWithReason(this, false);
  stats_proxy_->SetEncoderTimedOut(true);
}

void VideoSendStreamImpl::SignalEncoderActive() {
  RTC_LOG(LS_INFO) << "SignalEncoderActive, Encoder is active.";
  AddToAllocator();
  stats_proxy_->SetEncoderTimedOut(false);
}

void VideoSendStreamImpl::OnEncoderConfigurationChanged(std::vector<VideoStreamLayer> streams,
                                                        int min_transmit_bitrate_bps) {
  if (!worker_queue_->IsCurrent()) {
    worker_queue_->PostTask([this, weak = weak_this_, streams = std::move(streams), min_transmit_bitrate_bps] {
      if (weak.IsValid()) OnEncoderConfigurationChanged(streams, min_transmit_bitrate_bps);
    });
    return;
  }
  if (streams.empty()) return;
  const SendStreamBitrateLimits limits =
      BitrateLimitsForStreams(streams, min_transmit_bitrate_bps, config_->suspend_below_min_bitrate);
  encoder_min_bitrate_bps_ = limits.min_bitrate_bps;
  encoder_max_bitrate_bps_ = limits.max_bitrate_bps;
  max_padding_bitrate_ = limits.max_padding_bitrate_bps;
  for (size_t i = streams.size(); i < config_->rtp.ssrcs.size(); ++i)
    stats_proxy_->OnInactiveSsrc(config_->rtp.ssrcs[i]);
  const VideoStreamLayer& first = streams.front();
  const size_t temporal_layers = streams.back().temporal_layer_thresholds_bps.size() + 1;
  protection_bitrate_calculator_.SetEncodingData(first.width, first.height, temporal_layers,
                                                 config_->rtp.max_packet_size);
  if (payload_router_.IsActive()) AddToAllocator();
}

EncodeCompleteCallback::Result VideoSendStreamImpl::OnEncodedImage(const EncodedVideoImage& image,
                                                                   const CodecSpecificFrameInfo* codec_specific_info,
                                                                   const RTPFragmentationHeader* fragmentation) {
  // Only VP8 frames name a simulcast stream; ours are H.264.
  constexpr int kSimulcastIndex = 0;
  if (config_->post_encode_callback != nullptr) {
    EncodedFrameObserver::EncodedFrame frame;
    frame.data = image.buffer.get();
    frame.length = image.length;
    frame.frame_type = image.frame_type;
    frame.stream_id = kSimulcastIndex;
    frame.timestamp = image.timestamp;
    config_->post_encode_callback->EncodedFrameCallback(frame);
  }
  {
    rtc::CritScope lock(&activity_crit_);
    if (watchdog_ != nullptr) watchdog_->OnEncodedFrame();
  }
  protection_bitrate_calculator_.UpdateWithEncodedData(image);

  const RTPFragmentationHeader* routed = fragmentation;
  if (fragmentation != nullptr) {
    TagFragmentation(*fragmentation);
    routed = &tagged_fragmentation_;
  }
  const EncodeCompleteCallback::Result result = payload_router_.Encoded(image, codec_specific_info, routed);

  rtc::CritScope lock(&recording_crit_);
  if (file_writers_[kSimulcastIndex]) {
    file_writers_[kSimulcastIndex]->WriteFrame(
        image, codec_specific_info != nullptr ? codec_specific_info->codec_type : kVideoCodecGeneric);
  }
  return result;
}

void VideoSendStreamImpl::TagFragmentation(const RTPFragmentationHeader& fragmentation) {
  // The arrays only grow, so steady frames copy without allocating.
  RTPFragmentationHeader& tagged = tagged_fragmentation_;
  const size_t count = fragmentation.fragmentation_count;
  tagged.VerifyAndAllocateFragmentationHeader(count);
  tagged.fragmentation_count = fragmentation.fragmentation_count;
  for (size_t i = 0; i < count; ++i) {
    tagged.fragmentation_offset[i] = fragmentation.fragmentation_offset[i];
    tagged.fragmentation_length[i] = fragmentation.fragmentation_length[i];
    tagged.fragmentation_time_diff[i] =
        fragmentation.fragmentation_time_diff ? fragmentation.fragmentation_time_diff[i] : 0;
    tagged.fragmentation_pl_type[i] = fragmentation.fragmentation_pl_type ? fragmentation.fragmentation_pl_type[i] : 0;
  }
  tagged.layer_index = track_layer_;
}

uint32_t VideoSendStreamImpl::OnBitrateUpdated(uint32_t bitrate_bps, uint8_t fraction_congestion_loss,
                                               uint8_t fraction_background_loss, uint8_t more_like_congestion,
                                               int64_t rtt_ms, int64_t /*probing_interval_ms*/) {
  rtc::CritScope lock(&overhead_crit_);
  SendStreamPacketOverhead overhead;
  overhead.max_packet_size = config_->rtp.max_packet_size;
  overhead.rtp_overhead = rtp_overhead_bytes_per_packet_;
  overhead.transport_overhead = transport_overhead_bytes_per_packet_;
  const uint32_t payload_bitrate_bps =
      send_side_bwe_with_overhead_ ? PayloadBitrateAfterOverhead(bitrate_bps, overhead) : bitrate_bps;
  const uint32_t target_bps = protection_bitrate_calculator_.SetTargetRates(
      payload_bitrate_bps, stats_proxy_->GetSendFrameRate(), fraction_congestion_loss, fraction_background_loss,
      more_like_congestion != 0, rtt_ms);
  const uint32_t protection_bps = send_side_bwe_with_overhead_
                                      ? ProtectionBitrateAfterOverhead(bitrate_bps, target_bps, overhead)
                                      : bitrate_bps - std::min(bitrate_bps, target_bps);
  encoder_target_rate_bps_ = std::min(target_bps, encoder_max_bitrate_bps_);
  RTC_LOG(LS_VERBOSE) << "#BWE encoder_target_rate_bps " << encoder_target_rate_bps_ << " handle_p " << this;
  vie_encoder_->OnBitrateUpdated(encoder_target_rate_bps_, fraction_congestion_loss, fraction_background_loss,
                                 more_like_congestion != 0, rtt_ms);
  stats_proxy_->OnSetEncoderTargetRate(encoder_target_rate_bps_);
  return protection_bps;
}

void VideoSendStreamImpl::OnOverheadChanged(size_t overhead_bytes_per_packet) {
  rtc::CritScope lock(&overhead_crit_);
  rtp_overhead_bytes_per_packet_ = overhead_bytes_per_packet;
}

void VideoSendStreamImpl::RequestProtection(const FecRateRequest& delta, const FecRateRequest& key,
                                            uint32_t* sent_video_rate_bps, uint32_t* sent_nack_rate_bps,
                                            uint32_t* sent_fec_rate_bps) {
  *sent_video_rate_bps = 0;
  *sent_nack_rate_bps = 0;
  *sent_fec_rate_bps = 0;
  for (const auto& module : rtp_rtcp_modules_) {
    uint32_t video = 0;
    uint32_t fec = 0;
    uint32_t nack = 0;
    module->SetFecParameters(ToParams(delta), ToParams(key));
    module->BitrateSent(nullptr, &video, &fec, &nack);
    *sent_video_rate_bps += video;
    *sent_nack_rate_bps += nack;
    *sent_fec_rate_bps += fec;
  }
  stats_proxy_->OnProtectionRates(static_cast<int>(*sent_video_rate_bps), static_cast<int>(*sent_nack_rate_bps),
                                  static_cast<int>(*sent_fec_rate_bps));
}

void VideoSendStreamImpl::OnAllocationUpdated(const VideoBitrateAllocation& allocation) {
  payload_router_.OnBitrateAllocationUpdated(allocation);
}

void VideoSendStreamImpl::SetTransportOverhead(size_t transport_overhead_bytes_per_packet) {
  const std::optional<size_t> packet_size =
      MaxPacketSizeForTransportOverhead(transport_overhead_bytes_per_packet, config_->rtp.max_packet_size);
  if (!packet_size) return;
  {
    rtc::CritScope lock(&overhead_crit_);
    transport_overhead_bytes_per_packet_ = transport_overhead_bytes_per_packet;
  }
  transport_->SendSideController()->SetTransportOverhead(transport_overhead_bytes_per_packet);
  for (const auto& module : rtp_rtcp_modules_) module->SetMaxRtpPacketSize(*packet_size);
}

std::map<uint32_t, RtpStateRecord> VideoSendStreamImpl::GetRtpStates() const {
  std::map<uint32_t, RtpStateRecord> states;
  const VideoSendStreamConfig::Rtp& rtp = config_->rtp;
  for (size_t i = 0; i < rtp.ssrcs.size(); ++i) states[rtp.ssrcs[i]] = rtp_rtcp_modules_[i]->GetRtpState();
  for (size_t i = 0; i < rtp.rtx_ssrcs.size() && i < rtp_rtcp_modules_.size(); ++i)
    states[rtp.rtx_ssrcs[i]] = rtp_rtcp_modules_[i]->GetRtxState();
  if (flexfec_sender_) states[flexfec_sender_->ssrc()] = flexfec_sender_->GetRtpState();
  return states;
}

void VideoSendStreamImpl::SetRtcpMode(RtcpMode mode) {
  for (const auto& module : rtp_rtcp_modules_) module->SetRTCPStatus(mode);
}

void VideoSendStreamImpl::DeliverRtcp(const uint8_t* packet, size_t length) {
  for (const auto& module : rtp_rtcp_modules_) module->IncomingRtcpPacket(packet, length);
}

void VideoSendStreamImpl::SetEncodedFrameRecording(std::vector<rtc::File> files, size_t byte_limit) {
  const bool recording = !files.empty();
  {
    rtc::CritScope lock(&recording_crit_);
    for (size_t i = 0; i < kMaxRecordedStreams; ++i) {
      file_writers_[i] = i < files.size() ? IvfFileWriter::Wrap(std::move(files[i]), byte_limit) : nullptr;
    }
  }
  if (recording) vie_encoder_->SendKeyFrame();
}

}  // namespace internal
}  // namespace webrtc
