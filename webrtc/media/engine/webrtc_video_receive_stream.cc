/*
 * Receives one remote video stream through a call-level stream, with a FlexFEC stream beside it
 * when one is configured, and passes the decoded frames to a sink. ConfigureCodecs turns the codec
 * list into payload type tables and decoders, which RecreateStream copies into config_ for the
 * call. Settings take effect by destroying and creating streams, the FlexFEC one before the video
 * one, whose configuration records whether it exists. External decoders are carried over such
 * rebuilds and released once no stream uses them. sink_lock_ guards the sink and the start time
 * estimate, which frame delivery shares with the other callers.
 */
#include "webrtc/media/engine/webrtc_video_receive_stream.h"

#include <algorithm>
#include <utility>

#include "webrtc/media/engine/videodecodersoftwarefallbackwrapper.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

// RTP video runs on a 90 kHz clock, so 3000 ticks are 33 ms.
constexpr int64_t kRtpTicksPerMs = 90;

// Takes a copy, so the caller's list keeps its order; sorting lets two lists be compared whatever
// order they came in.
std::vector<WebRtcVideoReceiveStream::Decoder> SortedDecoders(
    std::vector<WebRtcVideoReceiveStream::Decoder> decoders) {
  std::sort(decoders.begin(), decoders.end(), [](const auto& a, const auto& b) {
    return a.payload_type < b.payload_type;
  });
  return decoders;
}

}  // namespace

WebRtcVideoReceiveStream::WebRtcVideoReceiveStream(
    webrtc::Call* call, const StreamParams& sp, webrtc::VideoReceiveStream::Config config,
    bool default_stream,
    const std::vector<MappedVideoCodec>& recv_codecs,
    webrtc::FlexfecReceiveConfig flexfec_config,
    WebRtcVideoDecoderFactory* external_decoder_factory)
    : call_(call),
      stream_params_(sp),
      default_stream_(default_stream),
      config_(std::move(config)),
      flexfec_config_(std::move(flexfec_config)),
      external_decoder_factory_(external_decoder_factory) {
  // No decoders exist yet, so ConfigureCodecs leaves this empty and nothing has to be released
  // afterwards.
  std::vector<AllocatedDecoder> none;
  ConfigureCodecs(recv_codecs, &none);
  MaybeRecreateFlexfecStream();
  // Last, because the stream starts inside and may then deliver frames to this object.
  RecreateStream();
}

WebRtcVideoReceiveStream::~WebRtcVideoReceiveStream() {
  // Both streams go before the decoders, since the video stream was given bare pointers to them.
  if (flexfec_stream_) call_->DestroyFlexfecReceiveStream(flexfec_stream_);
  if (stream_) call_->DestroyVideoReceiveStream(stream_);
  ReleaseDecoders(&allocated_decoders_);
}

int WebRtcVideoReceiveStream::external_decoder_count() const {
  return static_cast<int>(allocated_decoders_.size());
}

// Returns a pointer owned by allocated_decoders_, or null when no external decoder is available.
// It stays valid while the vector grows or its entries move, because each wrapper is a separate
// heap object.
webrtc::VideoDecoder* WebRtcVideoReceiveStream::CreateOrReuseDecoder(
    const std::string& name, std::vector<AllocatedDecoder>* old_decoders) {
  const webrtc::VideoCodecType type =
      webrtc::VideoCodecTypeFromName(name).value_or(webrtc::kVideoCodecUnknown);
  for (auto it = old_decoders->begin(); it != old_decoders->end(); ++it) {
    // An old decoder is taken at most once. If two payload types name the same codec and one old
    // decoder is left, the first takes it and the second asks the factory for another.
    if (it->type != type) continue;
    allocated_decoders_.push_back(std::move(*it));
    old_decoders->erase(it);
    return allocated_decoders_.back().wrapper.get();
  }
  if (!external_decoder_factory_) return nullptr;
  VideoDecoderParams params;
  params.receive_stream_id = stream_params_.id;
  webrtc::VideoDecoder* external = external_decoder_factory_->CreateVideoDecoderWithParams(type, params);
  if (!external) return nullptr;
  // The external pointer is stored beside its wrapper because it must go back to the factory that
  // made it.
  allocated_decoders_.push_back(
      {type, std::make_unique<VideoDecoderSoftwareFallbackWrapper>(type, external), external});
  return allocated_decoders_.back().wrapper.get();
}

void WebRtcVideoReceiveStream::ReleaseDecoders(std::vector<AllocatedDecoder>* decoders) {
  for (AllocatedDecoder& allocated : *decoders) {
    // The wrapper goes first: it borrows the external decoder.
    allocated.wrapper.reset();
    // Entries exist only if the factory made them, so it is not null here; with no factory the
    // list is empty and the loop does not run.
    external_decoder_factory_->DestroyVideoDecoder(allocated.external);
  }
  decoders->clear();
}

std::optional<uint32_t> WebRtcVideoReceiveStream::GetFirstPrimarySsrc() const {
  // With several primary SSRCs the first one listed is the answer.
  std::vector<uint32_t> primary_ssrcs;
  stream_params_.GetPrimarySsrcs(&primary_ssrcs);
  if (primary_ssrcs.empty()) {
    RTC_LOG(LS_WARNING) << "Empty primary ssrcs vector, returning empty optional";
    return std::nullopt;
  }
  return primary_ssrcs.front();
}

void WebRtcVideoReceiveStream::ConfigureCodecs(const std::vector<MappedVideoCodec>& recv_codecs,
                                               std::vector<AllocatedDecoder>* old_decoders) {
  // Hands over all current decoders, and CreateOrReuseDecoder takes back those that still fit. The
  // rest stay in old_decoders, and the caller must not release them until the running stream,
  // which may still use them, has been replaced.
  for (AllocatedDecoder& allocated : allocated_decoders_) old_decoders->push_back(std::move(allocated));
  allocated_decoders_.clear();
  decoders_.clear();
  decoder_by_payload_type_.clear();
  rtx_payload_types_.clear();
  // Starts from off, so an empty list or a first codec without NACK leaves it disabled.
  nack_history_ms_ = 0;
  for (const MappedVideoCodec& mapped : recv_codecs) {
    decoders_.push_back({mapped.codec.id, mapped.codec.name});
    // May store null, which RecreateStream passes on for the call to fill in.
    decoder_by_payload_type_[mapped.codec.id] = CreateOrReuseDecoder(mapped.codec.name, old_decoders);
    // -1 marks a codec without RTX.
    if (mapped.rtx_payload_type != -1)
      rtx_payload_types_[mapped.codec.id] = mapped.rtx_payload_type;
  }
  // Every codec of the list shares the first one's feedback and protection:
  // without its RED and ULPFEC payload types a sender's RED-wrapped media
  // would reach no decoder.
  config_.rtp.ulpfec = recv_codecs.empty() ? webrtc::UlpfecConfig() : recv_codecs.front().ulpfec;
  config_.rtp.rsfec = recv_codecs.empty() ? webrtc::RsfecConfig() : recv_codecs.front().rsfec;
  if (!recv_codecs.empty() && HasNack(recv_codecs.front().codec)) nack_history_ms_ = kNackHistoryMs;
}

void WebRtcVideoReceiveStream::RecreateStream() {
  if (stream_) call_->DestroyVideoReceiveStream(stream_);
  // The call supplies each decoder the external factory did not (ours for
  // H.264); frames come to us.
  config_.decoders.clear();
  for (const Decoder& decoder : decoders_) {
    // ConfigureCodecs fills the list and the map together, so this lookup finds an existing entry.
    config_.decoders.push_back(
        {decoder_by_payload_type_[decoder.payload_type], decoder.payload_type, decoder.name, {}});
  }
  config_.rtp.rtx_payload_types = rtx_payload_types_;
  config_.rtp.nack.rtp_history_ms = nack_history_ms_;
  // Reads the FlexFEC stream as it is now, which is why callers that rebuild both do
  // MaybeRecreateFlexfecStream first.
  config_.rtp.protected_by_flexfec = flexfec_stream_ != nullptr;
  config_.renderer = this;
  stream_ = call_->CreateVideoReceiveStream(config_);
  if (stream_) stream_->Start();
}

void WebRtcVideoReceiveStream::MaybeRecreateFlexfecStream() {
  if (flexfec_stream_) {
    call_->DestroyFlexfecReceiveStream(flexfec_stream_);
    // Stays null if the configuration is no longer usable or the call creates nothing, and
    // RecreateStream then marks the video as unprotected.
    flexfec_stream_ = nullptr;
  }
  if (!flexfec_config_.IsUsable()) return;
  flexfec_stream_ = call_->CreateFlexfecReceiveStream(flexfec_config_);
  if (flexfec_stream_) flexfec_stream_->Start();
}

void WebRtcVideoReceiveStream::SetLocalSsrc(uint32_t local_ssrc) {
  // A local SSRC equal to the remote one would make our own reports look
  // like the sender's; the channel never asks for it, so it is ignored.
  if (local_ssrc == config_.rtp.remote_ssrc) {
    RTC_LOG(LS_INFO) << "Ignoring call to SetLocalSsrc because parameters are unchanged; local_ssrc="
                     << local_ssrc;
    return;
  }
  config_.rtp.local_ssrc = local_ssrc;
  // The FlexFEC stream has a configuration of its own, so the SSRC is written to both and both
  // streams are rebuilt.
  flexfec_config_.local_ssrc = local_ssrc;
  RTC_LOG(LS_INFO) << "RecreateWebRtcStream (recv) because of SetLocalSsrc; local_ssrc="
                   << local_ssrc;
  MaybeRecreateFlexfecStream();
  RecreateStream();
}

void WebRtcVideoReceiveStream::SetFeedbackParameters(bool nack_enabled, bool remb_enabled,
                                                     bool transport_cc_enabled,
                                                     webrtc::RtcpMode rtcp_mode) {
  const int nack_history_ms = nack_enabled ? kNackHistoryMs : 0;
  // A rebuild throws away the running stream, so it is skipped when all four settings are as
  // before. NACK is compared by its history length, the form in which it is stored.
  if (nack_history_ms == nack_history_ms_ && remb_enabled == config_.rtp.remb &&
      transport_cc_enabled == config_.rtp.transport_cc && rtcp_mode == config_.rtp.rtcp_mode) {
    RTC_LOG(LS_INFO) << "Ignoring call to SetFeedbackParameters because parameters are unchanged; nack="
                     << nack_enabled << ", remb=" << remb_enabled
                     << ", transport_cc=" << transport_cc_enabled;
    return;
  }
  nack_history_ms_ = nack_history_ms;
  config_.rtp.remb = remb_enabled;
  config_.rtp.transport_cc = transport_cc_enabled;
  config_.rtp.rtcp_mode = rtcp_mode;
  // Only these two are copied to the FlexFEC configuration; NACK and REMB are set for the video
  // stream alone.
  flexfec_config_.transport_cc = transport_cc_enabled;
  flexfec_config_.rtcp_mode = rtcp_mode;
  RTC_LOG(LS_INFO) << "RecreateWebRtcStream (recv) because of SetFeedbackParameters; nack="
                   << nack_enabled << ", remb=" << remb_enabled
                   << ", transport_cc=" << transport_cc_enabled;
  MaybeRecreateFlexfecStream();
  RecreateStream();
}

void WebRtcVideoReceiveStream::SetRecvParameters(const ChangedRecvParameters& params) {
  bool needs_recreation = false;
  // Holds the decoders left over from the old codec list until the end of the function, past any
  // rebuild of the stream.
  std::vector<AllocatedDecoder> unused_decoders;
  if (params.codec_settings) {
    // ConfigureCodecs overwrites these members in place, so the old values are copied first for
    // the comparison.
    const std::vector<Decoder> old_decoders = SortedDecoders(decoders_);
    const std::map<int, int> old_rtx = rtx_payload_types_;
    const int old_nack = nack_history_ms_;
    const webrtc::UlpfecConfig old_ulpfec = config_.rtp.ulpfec;
    const webrtc::RsfecConfig old_rsfec = config_.rtp.rsfec;
    ConfigureCodecs(*params.codec_settings, &unused_decoders);
    // The same codecs in another order keep the stream and its decoders.
    needs_recreation = SortedDecoders(decoders_) != old_decoders || rtx_payload_types_ != old_rtx ||
                       nack_history_ms_ != old_nack || !(config_.rtp.ulpfec == old_ulpfec) ||
                       !(config_.rtp.rsfec == old_rsfec);
  }
  bool flexfec_needs_recreation = false;
  // Both streams parse the same header extensions, so a changed list rebuilds both; an equal one
  // rebuilds neither.
  if (params.rtp_header_extensions && *params.rtp_header_extensions != config_.rtp.extensions) {
    config_.rtp.extensions = *params.rtp_header_extensions;
    flexfec_config_.rtp_header_extensions = *params.rtp_header_extensions;
    needs_recreation = true;
    flexfec_needs_recreation = true;
  }
  if (params.flexfec_payload_type) {
    flexfec_config_.payload_type = *params.flexfec_payload_type;
    flexfec_needs_recreation = true;
  }
  // Runs before the video stream's rebuild, so that RecreateStream sees the new FlexFEC state.
  if (flexfec_needs_recreation) {
    RTC_LOG(LS_INFO) << "MaybeRecreateWebRtcFlexfecStream (recv) because of SetRecvParameters";
    MaybeRecreateFlexfecStream();
  }
  if (needs_recreation) {
    RTC_LOG(LS_INFO) << "RecreateWebRtcVideoStream (recv) because of SetRecvParameters";
    RecreateStream();
  }
  // The decoders no codec took, once no stream uses them.
  ReleaseDecoders(&unused_decoders);
}

void WebRtcVideoReceiveStream::SetSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) {
  // OnFrame holds this lock while it calls the sink, so once SetSink returns the previous sink is
  // no longer in use and may be destroyed.
  rtc::MutexLock lock(&sink_lock_);
  sink_ = sink;
}

// Gives the time since the first frame, which itself gives 0. From 4294967000 to 2704 across the
// wrap, the difference is 296 + 2704 = 3000 ticks, or 33 ms. A timestamp slightly older than the
// last gives a negative difference and moves the count back.
int64_t WebRtcVideoReceiveStream::ElapsedTimeMs(uint32_t rtp_timestamp) {
  if (!has_first_timestamp_) {
    has_first_timestamp_ = true;
    last_timestamp_ = rtp_timestamp;
    return 0;
  }
  // The signed difference to the previous timestamp carries the count on
  // across a wrap of the 32-bit clock.
  unwrapped_elapsed_ticks_ += static_cast<int32_t>(rtp_timestamp - last_timestamp_);
  last_timestamp_ = rtp_timestamp;
  // Dividing the total keeps the rounding from adding up: three steps of 3000 ticks give 100 ms,
  // where three rounded steps would give 99.
  return unwrapped_elapsed_ticks_ / kRtpTicksPerMs;
}

void WebRtcVideoReceiveStream::OnFrame(const webrtc::VideoFrame& frame) {
  // Runs for each frame, with or without a sink, so the count starts at the first frame and does
  // not miss a wrap.
  const int64_t elapsed_ms = ElapsedTimeMs(frame.timestamp());
  rtc::MutexLock lock(&sink_lock_);
  // A frame without NTP time says nothing about when the stream began;
  // each one with it brings the estimate up to date.
  if (frame.ntp_time_ms() > 0) estimated_start_ntp_ms_ = frame.ntp_time_ms() - elapsed_ms;
  // Tested after the estimate, so the statistics can report a start time even while no sink is
  // attached. A frame with NTP time 1000500 and 500 ms elapsed puts the start at 1000000.
  if (!sink_) {
    RTC_LOG(LS_WARNING) << "VideoReceiveStream not connected to a VideoSink.";
    return;
  }
  sink_->OnFrame(frame);
}

VideoReceiverInfo WebRtcVideoReceiveStream::GetVideoReceiverInfo(bool log_stats) {
  VideoReceiverInfo info;
  info.ssrc_groups = stream_params_.ssrc_groups;
  info.add_ssrc(config_.rtp.remote_ssrc);
  // Without a stream the caller still gets the SSRC and its groups, with the other fields at their
  // defaults.
  if (!stream_) return info;
  // The extended read: the plain figures with the packet tracker's shares.
  const webrtc::VideoReceiveStream::Stats stats = stream_->GetStatsWithPacketSummary();
  info.decoder_implementation_name = stats.decoder_implementation_name;
  // -1 means that no payload type is known, and the field is then left unset.
  if (stats.current_payload_type != -1) info.codec_payload_type = stats.current_payload_type;
  info.bytes_rcvd = static_cast<int64_t>(stats.rtp_stats.transmitted.TotalBytes());
  info.packets_rcvd = static_cast<int>(stats.rtp_stats.transmitted.packets);
  info.packets_lost = static_cast<int>(stats.rtcp_stats.cumulative_lost);
  // RTCP carries the loss as a fraction of 256, so 64 becomes 0.25.
  info.fraction_lost = stats.rtcp_stats.fraction_lost / 256.0f;
  // The memory turns the running totals into a bitrate and packet differences, so the three totals
  // above must be filled in first.
  const StreamStatsMemory::Sample sample =
      stats_memory_.Take(info.bytes_rcvd, info.packets_rcvd, info.packets_lost, rtc::TimeMillis(),
                         StreamStatsMemory::kMinReceiveIntervalMs);
  info.bitrate_rcvd = sample.bitrate_bps;
  info.packets_rcvd_per_second = sample.packets_delta;
  info.packets_lost_per_second = sample.lost_delta;
  info.firs_sent = static_cast<int>(stats.rtcp_packet_type_counts.fir_packets);
  info.plis_sent = static_cast<int>(stats.rtcp_packet_type_counts.pli_packets);
  info.nacks_sent = static_cast<int>(stats.rtcp_packet_type_counts.nack_packets);
  info.framerate_rcvd = stats.network_frame_rate;
  info.framerate_decoded = stats.decode_frame_rate;
  info.framerate_output = stats.render_frame_rate;
  info.frame_width = stats.width;
  info.frame_height = stats.height;
  info.suspended_received = stats.stream_inactive ? 1 : 0;
  info.frame_process_avg_duration = stats.decode_to_render_delay_avg_ms;
  info.received_frame_interval_min = stats.complete_frame_interval_min_ms;
  info.received_frame_interval_max = stats.complete_frame_interval_max_ms;
  info.decode_frame_interval_min = stats.decoded_frame_interval_min_ms;
  info.decode_frame_interval_max = stats.decoded_frame_interval_max_ms;
  info.output_frame_interval_min = stats.rendered_frame_interval_min_ms;
  info.output_frame_interval_max = stats.rendered_frame_interval_max_ms;
  info.framing_delay = stats.frame_assembly_delay_avg_ms;
  info.base_rate = SharePercent(stats.plain_packet_share);
  info.retrans_rate = SharePercent(stats.unnumbered_packet_share);
  info.fec_rate = SharePercent(stats.fec_packet_share);
  info.recover_rate = SharePercent(stats.recovered_packet_share);
  info.base_loss = SharePercent(stats.without_plain_share);
  info.after_retrans_loss = SharePercent(stats.without_plain_or_unnumbered_share);
  info.all_loss = SharePercent(stats.without_any_share);
  info.base_min_interval_ms = stats.shortest_packet_interval_ms;
  info.base_max_interval_ms = stats.longest_packet_interval_ms;
  info.statis_total_count = stats.packet_window_length;
  {
    // OnFrame writes the estimate under the same lock. The block releases it at once, so the rest
    // of the report does not hold up frames.
    rtc::MutexLock lock(&sink_lock_);
    info.capture_start_ntp_time_ms = estimated_start_ntp_ms_;
  }
  info.decode_ms = stats.decode_ms;
  info.max_decode_ms = stats.max_decode_ms;
  info.current_delay_ms = stats.current_delay_ms;
  info.target_delay_ms = stats.target_delay_ms;
  info.jitter_buffer_ms = stats.jitter_buffer_ms;
  info.min_playout_delay_ms = stats.min_playout_delay_ms;
  info.render_delay_ms = stats.render_delay_ms;
  // The total is made of the two kinds: 3 key frames and 297 delta frames count as 300.
  info.frames_received = stats.key_frames + stats.delta_frames;
  info.frames_decoded = static_cast<int>(stats.frames_decoded);
  info.frames_rendered = static_cast<int>(stats.frames_rendered);
  if (stats.qp_sum) {
    info.qp_sum = stats.qp_sum;
    // Holds the growth of the QP sum since the last call that had one, not divided by a frame
    // count: sums of 5000 and then 5600 give 5000 and then 600. Each call therefore affects what
    // the next one reports.
    info.qp_average = static_cast<int64_t>(*stats.qp_sum - last_qp_sum_.value_or(0));
    last_qp_sum_ = stats.qp_sum;
  }
  // A payload type no decoder of ours carries names no codec.
  for (const Decoder& decoder : decoders_)
    if (decoder.payload_type == stats.current_payload_type) info.codec_name = decoder.name;
  // Logs only once data is flowing and the picture size is known.
  if (log_stats && stats.total_bitrate_bps != 0 && stats.width != 0 && stats.height != 0)
    RTC_LOG(LS_INFO) << stats.ToString(rtc::TimeMillis());
  return info;
}

}  // namespace cricket
