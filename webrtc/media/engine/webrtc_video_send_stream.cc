/*
 * Builds and maintains one call-level video send stream from the negotiated codec, the SSRC
 * layout, the options and the RTP parameters. Setters write their values into shared members, then
 * take the cheapest path that applies them: start or stop, an encoder reconfiguration, or a new
 * stream. A codec must be known before a stream exists, so values that arrive earlier wait in the
 * members until SetCodec builds the first one. The object also stands between that stream and the
 * track's source, passing sink calls through, and turns the stream's counters into per-read
 * statistics.
 */
#include "webrtc/media/engine/webrtc_video_send_stream.h"

#include <algorithm>
#include <utility>

#include "webrtc/media/engine/encoder_stream_factory.h"
#include "webrtc/media/engine/simulcast.h"
#include "webrtc/media/engine/videoencodersoftwarefallbackwrapper.h"
#include "webrtc/modules/video_coding/codec_database/codec_database.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

// Compared with the stream's track label in two places: a match gives H.264 a single temporal
// layer and sets the encoder stream factory's small_stream flag.
constexpr char kSmallStreamTrackId[] = "quorix_video_camera_small";

// Reads an integer codec parameter, giving the fallback whenever GetParam reports failure, so a
// caller can't tell a missing parameter from one equal to the fallback.
int CodecParam(const VideoCodec& codec, const char* name, int fallback) {
  int value = 0;
  return codec.GetParam(name, &value) ? value : fallback;
}

}  // namespace

// Dereferences codec_ unchecked, so it may run only once a codec is set. The result is null for
// codec names other than H264, VP8 and VP9.
rtc::scoped_refptr<webrtc::EncoderSpecificSettings> WebRtcVideoSendStream::ConfigureEncoderSpecifics()
    const {
  const std::string& name = codec_->codec.name;
  const bool is_screencast = options_.is_screencast.value_or(false);
  // Resizing by the encoder is limited to a camera stream with a single primary SSRC; with three
  // simulcast SSRCs, or for a screencast, it stays off.
  const bool automatic_resize = !is_screencast && config_.rtp.ssrcs.size() == 1;
  const bool denoising = !is_screencast && options_.video_noise_reduction.value_or(true);
  if (CodecNamesEq(name, "H264")) {
    webrtc::VideoCodecH264 h264 = webrtc::DefaultH264CodecSettings();
    h264.frame_dropping_on = false;
    // The small camera stream is one temporal layer.
    if (config_.track_label == kSmallStreamTrackId) h264.numTempLayer = 1;
    return new rtc::RefCountedObject<webrtc::H264EncoderSpecificSettings>(h264);
  }
  if (CodecNamesEq(name, "VP8")) {
    webrtc::VideoCodecVP8 vp8 = webrtc::DefaultVp8CodecSettings();
    vp8.automatic_resize_on = automatic_resize;
    vp8.denoising_on = denoising;
    vp8.frame_dropping_on = false;
    return new rtc::RefCountedObject<webrtc::Vp8EncoderSpecificSettings>(vp8);
  }
  if (CodecNamesEq(name, "VP9")) {
    webrtc::VideoCodecVP9 vp9 = webrtc::DefaultVp9CodecSettings();
    const std::optional<Vp9SvcLayers> svc = Vp9SvcLayersFromTrial();
    // Screencast wins over the trial: a screencast gets 2 spatial layers whatever the trial says,
    // a camera gets the trial's count, and a camera without the trial gets 1.
    vp9.number_of_spatial_layers = is_screencast ? 2 : svc ? svc->spatial : 1;
    vp9.denoising_on = denoising;
    vp9.frame_dropping_on = false;
    vp9.automatic_resize_on = automatic_resize;
    return new rtc::RefCountedObject<webrtc::Vp9EncoderSpecificSettings>(vp9);
  }
  return nullptr;
}

WebRtcVideoSendStream::WebRtcVideoSendStream(webrtc::Call* call, const StreamParams& sp,
                                             webrtc::VideoSendStream::Config config,
                                             const ChannelSettings& settings)
    : call_(call),
      ssrcs_(sp.ssrcs),
      ssrc_groups_(sp.ssrc_groups),
      config_(std::move(config)),
      options_(settings.options),
      max_bitrate_bps_(settings.max_bitrate_bps),
      conference_mode_(settings.send_params.conference_mode),
      enable_cpu_overuse_detection_(settings.enable_cpu_overuse_detection),
      external_encoder_factory_(settings.external_encoder_factory) {
  // The primary SSRCs come first because the RTX and FlexFEC lookups below both search by them,
  // and the single RTP encoding takes the first one as its SSRC.
  sp.GetPrimarySsrcs(&config_.rtp.ssrcs);
  RTC_CHECK(!config_.rtp.ssrcs.empty()) << "!parameters_.config.rtp.ssrcs.empty()";
  sp.GetSecondarySsrcs("FID", config_.rtp.ssrcs, &config_.rtp.rtx_ssrcs);
  if (webrtc::field_trial::IsEnabled("WebRTC-FlexFEC-03")) ConfigureFlexfecSsrcs(sp);
  config_.rtp.c_name = sp.cname;
  if (settings.rtp_extensions) config_.rtp.extensions = *settings.rtp_extensions;
  config_.rtp.rtcp_mode = settings.send_params.rtcp.reduced_size ? webrtc::RtcpMode::kReducedSize
                                                                 : webrtc::RtcpMode::kCompound;
  config_.track_label = sp.id;
  // The one encoding must exist before SetCodec, since building the encoder settings and updating
  // the send state both read encodings[0].
  rtp_parameters_.encodings.resize(1);
  rtp_parameters_.encodings[0].ssrc = config_.rtp.ssrcs.front();
  // Comes last because it creates the stream from everything filled in above. Without a codec the
  // object starts with no stream, and a later SetSendParameters with a codec creates it.
  if (settings.codec) SetCodec(*settings.codec, false);
}

void WebRtcVideoSendStream::ConfigureFlexfecSsrcs(const StreamParams& sp) {
  // One protected stream at most: the first primary with a FlexFEC partner.
  for (uint32_t primary : config_.rtp.ssrcs) {
    uint32_t flexfec_ssrc = 0;
    // A primary without a partner is skipped, not treated as the end of the search. With primaries
    // 1, 2 and 3 and partners for 2 and 3 only, stream 2 is protected and the partner of 3 is just
    // logged.
    if (!sp.GetSecondarySsrc(kFecFrSsrcGroupSemantics, primary, &flexfec_ssrc)) continue;
    if (config_.rtp.flexfec.protected_media_ssrcs.empty()) {
      config_.rtp.flexfec.ssrc = flexfec_ssrc;
      config_.rtp.flexfec.protected_media_ssrcs = {primary};
    } else {
      RTC_LOG(LS_INFO) << "Multiple FlexFEC streams in local SDP, but our implementation only "
                          "supports a single FlexFEC stream. Will not enable FlexFEC for proposed "
                          "stream with SSRC: "
                       << flexfec_ssrc << ".";
    }
  }
}

WebRtcVideoSendStream::~WebRtcVideoSendStream() {
  // The stream must go before the encoder, because its configuration holds a raw pointer to that
  // encoder.
  if (stream_) call_->DestroyVideoSendStream(stream_);
  DestroyEncoder(&encoder_);
}

WebRtcVideoSendStream::AllocatedEncoder WebRtcVideoSendStream::CreateEncoder(const VideoCodec& codec) {
  AllocatedEncoder allocated;
  if (external_encoder_factory_ &&
      FindMatchingCodec(external_encoder_factory_->supported_codecs(), codec)) {
    // A factory that lists the codec may still return null; control then falls through to the
    // internal encoder.
    if (webrtc::VideoEncoder* external = external_encoder_factory_->CreateVideoEncoder(codec)) {
      allocated.external = external;
      allocated.encoder = std::make_unique<VideoEncoderSoftwareFallbackWrapper>(codec, external);
      allocated.codec = codec;
      return allocated;
    }
  }
  // Ours codes every H.264 profile the negotiation leaves.
  allocated.encoder.reset(internal_encoder_factory_.CreateVideoEncoder(codec));
  // The codec is recorded only with a real encoder. Both stay empty on failure, so the next
  // SetCodec tries again even for the same codec.
  if (allocated.encoder) allocated.codec = codec;
  return allocated;
}

void WebRtcVideoSendStream::DestroyEncoder(AllocatedEncoder* allocated) {
  // The wrapper goes first: it borrows the external encoder.
  allocated->encoder.reset();
  // A non-null external pointer implies a factory, since only CreateEncoder sets it, from that
  // factory. Clearing the fields afterwards makes a second call harmless, and an empty
  // AllocatedEncoder passes through with no effect.
  if (allocated->external) external_encoder_factory_->DestroyVideoEncoder(allocated->external);
  allocated->external = nullptr;
  allocated->codec.reset();
}

// Replaces the encoder if needed, rewrites the codec-dependent part of config_ and always
// recreates the stream, even when the encoder is kept. Callers also use it with the current codec
// to rebuild the stream after a mode or content change.
void WebRtcVideoSendStream::SetCodec(const MappedVideoCodec& codec, bool force_new_encoder) {
  AllocatedEncoder replaced;
  // Keeping the encoder needs both an existing one and an equal codec. The old one is moved aside,
  // not destroyed, because the running stream still uses it until RecreateStream below.
  if (force_new_encoder || !encoder_.encoder || !encoder_.codec || !(*encoder_.codec == codec.codec)) {
    replaced = std::move(encoder_);
    encoder_ = CreateEncoder(codec.codec);
  }
  config_.encoder_settings.encoder = encoder_.encoder.get();
  // An external encoder's time is its own: overuse counts all of it.
  config_.encoder_settings.full_overuse_time = encoder_is_external();
  // The check for an external encoder also guards the factory pointer, which may be null when the
  // encoder is internal.
  config_.encoder_settings.internal_source =
      encoder_is_external() && external_encoder_factory_->EncoderTypeHasInternalSource(
                                   webrtc::VideoCodecTypeFromName(codec.codec.name)
                                       .value_or(webrtc::kVideoCodecUnknown));
  config_.encoder_settings.payload_name = codec.codec.name;
  config_.encoder_settings.payload_type = codec.codec.id;
  config_.rtp.ulpfec = codec.ulpfec;
  config_.rtp.rsfec = codec.rsfec;
  config_.rtp.flexfec.payload_type = codec.flexfec_payload_type;
  if (!config_.rtp.rtx_ssrcs.empty() && codec.rtx_payload_type == -1) {
    RTC_LOG(LS_WARNING)
        << "RTX SSRCs configured but there's no configured RTX payload type. Ignoring.";
    config_.rtp.rtx_ssrcs.clear();
  }
  config_.rtp.rtx_payload_type = codec.rtx_payload_type;
  // A history of 0 ms means no sent packets are kept for NACK; a codec with NACK feedback gets
  // kNackHistoryMs, 1000 ms.
  config_.rtp.nack.rtp_history_ms = HasNack(codec.codec) ? kNackHistoryMs : 0;
  // Must be stored before RecreateStream, which builds the encoder settings from codec_ and not
  // from the argument.
  codec_ = codec;
  RTC_LOG(LS_INFO) << "RecreateWebRtcStream (send) because of SetCodec.";
  RecreateStream();
  // The old encoder goes once no stream uses it.
  DestroyEncoder(&replaced);
}

// Applies only the fields that are present. RTCP mode and extensions need a new stream, while a
// bandwidth change needs just a reconfiguration. Without a codec the values rest in the members
// until one arrives.
void WebRtcVideoSendStream::SetSendParameters(const ChangedSendParameters& params) {
  bool recreate = false;
  if (params.rtcp_mode) {
    config_.rtp.rtcp_mode = *params.rtcp_mode;
    recreate = true;
  }
  if (params.rtp_header_extensions) {
    config_.rtp.extensions = *params.rtp_header_extensions;
    recreate = true;
  }
  if (params.max_bandwidth_bps) {
    max_bitrate_bps_ = *params.max_bandwidth_bps;
    ReconfigureEncoder();
  }
  // Stored before the SetCodec calls below, so that the encoder settings they build already see
  // the new mode.
  if (params.conference_mode) conference_mode_ = *params.conference_mode;
  // Either recreates the stream with everything above.
  if (params.codec) {
    SetCodec(*params.codec, false);
    return;
  }
  if (params.conference_mode && codec_) {
    SetCodec(*codec_, false);
    return;
  }
  if (recreate && codec_) {
    RTC_LOG(LS_INFO) << "RecreateWebRtcStream (send) because of SetSendParameters";
    RecreateStream();
  }
}

// Validates fully before writing, so a rejected call leaves the old parameters in force. A change
// of the active flag alone skips the encoder and only starts or stops the stream.
bool WebRtcVideoSendStream::SetRtpParameters(const webrtc::RtpParameters& new_parameters) {
  if (new_parameters.encodings.size() != 1) {
    RTC_LOG(LS_ERROR) << "Attempted to set RtpParameters without exactly one encoding";
    return false;
  }
  const webrtc::RtpEncodingParameters& new_encoding = new_parameters.encodings[0];
  const webrtc::RtpEncodingParameters& old_encoding = rtp_parameters_.encodings[0];
  if (new_encoding.ssrc != old_encoding.ssrc) {
    RTC_LOG(LS_ERROR) << "Attempted to set RtpParameters with modified SSRC";
    return false;
  }
  const bool reconfigure = new_encoding.max_bitrate_bps != old_encoding.max_bitrate_bps ||
                           new_encoding.max_framerate != old_encoding.max_framerate;
  rtp_parameters_ = new_parameters;
  // Codecs passed in by the caller are not kept; GetRtpParameters therefore returns an empty codec
  // list after this call.
  rtp_parameters_.codecs.clear();
  if (reconfigure) ReconfigureEncoder();
  UpdateSendState();
  return true;
}

void WebRtcVideoSendStream::SetSend(bool send) {
  sending_ = send;
  UpdateSendState();
}

bool WebRtcVideoSendStream::SetVideoSend(bool enable, const VideoOptions* options,
                                         rtc::VideoSourceInterface<webrtc::VideoFrame>* source) {
  // Options are taken only when enabling. With enable false they are ignored, but the source below
  // is still replaced, and a null source simply detaches.
  if (enable && options) {
    VideoOptions old_options = options_;
    options_.SetAll(*options);
    // A change of content needs a new encoder and stream; any other option
    // change only a new encoder configuration.
    if (options_.is_screencast.value_or(false) != old_options.is_screencast.value_or(false) && codec_) {
      // The new stream is built from the merged options, so the screencast flag is then copied
      // into old_options. The comparison below reconfigures only if some other option changed as
      // well.
      SetCodec(*codec_, true);
      old_options.is_screencast = options_.is_screencast;
    }
    if (!(options_ == old_options)) ReconfigureEncoder();
  }
  // Detaching comes before source_ changes, so a RemoveSink the stream makes on this object in
  // response still reaches the old source, which holds the sink.
  if (source_ && stream_) stream_->SetSource(nullptr, webrtc::VideoDegradationPreference::kDisabled);
  source_ = source;
  if (source_ && stream_) stream_->SetSource(this, DegradationPreference());
  return true;
}

void WebRtcVideoSendStream::AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                                            const rtc::VideoSinkWants& wants) {
  if (OnWorkerThread()) {
    // Remembered even when there is no source, because posted updates are checked against it.
    encoder_sink_ = sink;
    if (source_) source_->AddOrUpdateSink(sink, wants);
    return;
  }
  worker_->PostTask(RTC_FROM_HERE, rtc::SafeTask(safety_.flag(), [this, sink, wants] {
                      // Both conditions are tested when the task runs, not when it is posted: by
                      // then the source may be gone or another sink may have taken over. The
                      // safety flag covers the case where this object itself is gone.
                      if (source_ && encoder_sink_ == sink) source_->AddOrUpdateSink(sink, wants);
                    }));
}

void WebRtcVideoSendStream::RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) {
  if (!OnWorkerThread()) return;
  if (encoder_sink_ == sink) encoder_sink_ = nullptr;
  if (source_) source_->RemoveSink(sink);
}

// The checks are in order of priority: disabled overuse detection beats everything, then a
// screencast keeps its resolution, and only a camera stream looks at the trial.
webrtc::VideoDegradationPreference WebRtcVideoSendStream::DegradationPreference() const {
  if (!enable_cpu_overuse_detection_) return webrtc::VideoDegradationPreference::kDisabled;
  if (options_.is_screencast.value_or(false)) return webrtc::VideoDegradationPreference::kMaintainResolution;
  // A prefix test: "Enabled" and "Enabled-x" both match, while an unset trial gives an empty
  // string and does not.
  if (webrtc::field_trial::FindFullName("WebRTC-Video-BalancedDegradation").rfind("Enabled", 0) == 0)
    return webrtc::VideoDegradationPreference::kBalanced;
  return webrtc::VideoDegradationPreference::kMaintainFramerate;
}

webrtc::VideoEncoderSettings WebRtcVideoSendStream::CreateEncoderSettings() const {
  const VideoCodec& codec = codec_->codec;
  const bool is_screencast = options_.is_screencast.value_or(false);
  webrtc::VideoEncoderSettings settings;
  if (is_screencast) {
    settings.content_type = webrtc::VideoEncoderSettings::ContentType::kScreen;
    settings.min_transmit_bitrate_bps = 1000 * options_.screencast_min_bitrate_kbps.value_or(0);
  }
  settings.number_of_streams = config_.rtp.ssrcs.size();
  // These cases send a single stream whatever the SSRC count. With three primary SSRCs, a VP8
  // camera gets 3 streams and H264 gets 1; a VP8 screencast gets 3 only with simulcast screenshare
  // on and conference mode set.
  if (CodecNamesEq(codec.name, "H264") || CodecNamesEq(codec.name, "VP9") ||
      (is_screencast && (!UseSimulcastScreenshare() || !conference_mode_)))
    settings.number_of_streams = 1;

  const webrtc::RtpEncodingParameters& encoding = rtp_parameters_.encodings[0];
  // A value of 0 or less means no channel limit. The encoding's limit can only lower it: channel
  // 2000000 and encoding 1500000 give 1500000, and channel -1 gives 1500000 too. A positive codec
  // parameter, in kbps, then replaces the result outright, so 2500 gives 2500000.
  int max_bitrate_bps = max_bitrate_bps_;
  if (encoding.max_bitrate_bps && *encoding.max_bitrate_bps > 0 &&
      (max_bitrate_bps <= 0 || *encoding.max_bitrate_bps < max_bitrate_bps))
    max_bitrate_bps = *encoding.max_bitrate_bps;
  const int codec_max_kbps = CodecParam(codec, "x-google-max-bitrate", 0);
  if (codec_max_kbps > 0) max_bitrate_bps = codec_max_kbps * 1000;
  settings.max_bitrate_bps = max_bitrate_bps;

  EncoderStreamFactory::Settings factory;
  factory.codec_name = codec.name;
  factory.max_qp = CodecParam(codec, "x-google-max-quantization", kDefaultMaxQp);
  factory.max_framerate = kDefaultMaxFramerate;
  // The encoding can lower the frame rate but not raise it: 15 gives 15, while 60, 0 or no value
  // leaves 30.
  if (encoding.max_framerate && *encoding.max_framerate > 0 &&
      *encoding.max_framerate < kDefaultMaxFramerate)
    factory.max_framerate = *encoding.max_framerate;
  factory.is_screencast = is_screencast;
  factory.conference_mode = conference_mode_;
  factory.small_stream = config_.track_label == kSmallStreamTrackId;
  factory.max_bitrate_bps = max_bitrate_bps;
  settings.video_stream_factory = new rtc::RefCountedObject<EncoderStreamFactory>(factory);
  return settings;
}

void WebRtcVideoSendStream::ReconfigureEncoder() {
  if (!stream_) return;
  // Holds because streams are created only in RecreateStream, whose callers all have codec_ set.
  RTC_CHECK(codec_) << "parameters_.codec_settings";
  stream_->ReconfigureEncoder(CreateEncoderSettingsWithSpecifics());
}

webrtc::VideoEncoderSettings WebRtcVideoSendStream::CreateEncoderSettingsWithSpecifics() const {
  webrtc::VideoEncoderSettings encoder_settings = CreateEncoderSettings();
  encoder_settings.encoder_specific_settings = ConfigureEncoderSpecifics();
  return encoder_settings;
}

void WebRtcVideoSendStream::RecreateStream() {
  if (stream_) call_->DestroyVideoSendStream(stream_);
  stream_ = call_->CreateVideoSendStream(config_, CreateEncoderSettingsWithSpecifics());
  // A new stream starts with no source, so the current one is attached again; UpdateSendState then
  // restores the running state from sending_.
  if (stream_ && source_) stream_->SetSource(this, DegradationPreference());
  UpdateSendState();
}

void WebRtcVideoSendStream::UpdateSendState() {
  if (!stream_) return;
  if (sending_ && rtp_parameters_.encodings[0].active)
    stream_->Start();
  else
    stream_->Stop();
}

// Changes the memories that the QP and bitrate deltas are taken from, so each call measures the
// interval since the one before it. Without a stream, only the SSRCs and any codec name and
// payload type are filled in.
VideoSenderInfo WebRtcVideoSendStream::GetVideoSenderInfo(bool log_stats) {
  VideoSenderInfo info;
  for (uint32_t ssrc : config_.rtp.ssrcs) info.add_ssrc(ssrc);
  if (codec_) {
    info.codec_name = codec_->codec.name;
    info.codec_payload_type = codec_->codec.id;
  }
  if (!stream_) return info;
  const webrtc::VideoSendStream::Stats stats = stream_->GetStats();
  const int64_t now_ms = rtc::TimeMillis();
  if (log_stats && stats.input_fps != 0 && stats.encode_fps != 0 && stats.encode_ms != 0)
    RTC_LOG(LS_INFO) << stats.ToString(now_ms);
  info.adapt_changes = stats.cpu_adapt_changes;
  info.adapt_reason = (stats.cpu_adapted_resolution ? VideoSenderInfo::ADAPTREASON_CPU : 0) |
                      (stats.bw_adapted ? VideoSenderInfo::ADAPTREASON_BANDWIDTH : 0);
  info.encoder_implementation_name = stats.encoder_name;
  info.ssrc_groups = ssrc_groups_;
  info.framerate_input = stats.input_fps;
  info.framerate_sent = stats.encode_fps;
  info.avg_encode_ms = stats.encode_ms;
  info.encode_usage_percent = stats.encode_usage_perc;
  info.frames_encoded = static_cast<int>(stats.frames_encoded);
  info.suspended_from_bitrate = stats.suspended;
  info.mca_video_bitrate = static_cast<int>(stats.sent_video_bps);
  info.mca_nacks_bitrate = static_cast<int>(stats.sent_nack_bps);
  info.mca_fec_bitrate = static_cast<int>(stats.sent_fec_bps);
  info.mca_total_bitrate = static_cast<int>(stats.sent_total_bps);
  info.input_frame_interval_min = stats.input_interval_min_ms;
  info.input_frame_interval_max = stats.input_interval_max_ms;
  info.encode_frame_interval_min = stats.encoded_interval_min_ms;
  info.encode_frame_interval_max = stats.encoded_interval_max_ms;
  if (stats.qp_sum) {
    info.qp_sum = stats.qp_sum;
    // The rise of the QP sum since the previous read, not divided by a frame count: sums of 900
    // and then 1200 give 300. The first read gives the whole sum.
    info.qp_average = static_cast<int64_t>(*stats.qp_sum - last_qp_sum_.value_or(0));
    last_qp_sum_ = stats.qp_sum;
  }
  for (const auto& entry : stats.substreams) {
    // Media, RTX and FlexFEC substreams alike.
    const webrtc::SubstreamStats& substream = entry.second;
    info.bytes_sent += static_cast<int64_t>(substream.rtp_stats.transmitted.TotalBytes());
    info.packets_sent += static_cast<int>(substream.rtp_stats.transmitted.packets);
    info.packets_lost += static_cast<int>(substream.rtcp_stats.cumulative_lost);
    info.packets_sent_per_second = static_cast<int>(substream.rtp_stats.transmitted.packets);
    info.packets_lost_per_second = static_cast<int>(substream.rtcp_stats.cumulative_lost);
    // The largest width and height over the substreams: simulcast layers of 320x180, 640x360 and
    // 1280x720 report 1280x720.
    info.send_frame_width = std::max(info.send_frame_width, static_cast<int>(substream.width));
    info.send_frame_height = std::max(info.send_frame_height, static_cast<int>(substream.height));
    info.firs_rcvd += static_cast<int>(substream.rtcp_packet_type_counts.fir_packets);
    info.plis_rcvd += static_cast<int>(substream.rtcp_packet_type_counts.pli_packets);
    info.nacks_rcvd += static_cast<int>(substream.rtcp_packet_type_counts.nack_packets);
    info.frame_sent_delay_ms = substream.avg_delay_ms;
  }
  // One bitrate from the sum of every substream's bytes. A call-level
  // stream made anew since (another codec, RTCP mode, extension list or
  // content) counts from zero.
  if (info.bytes_sent < last_bytes_sent_) last_bytes_sent_ = 0;
  // The first read has only the -1 mark and gives no bitrate, and two reads in the same
  // millisecond would divide by zero. The factor 8000 turns bytes per millisecond into bits per
  // second: 25000 bytes over 1000 ms give 200000.
  if (last_bytes_time_ms_ >= 0 && now_ms - last_bytes_time_ms_ >= 1)
    info.bitrate_sent = (info.bytes_sent - last_bytes_sent_) * 8000 / (now_ms - last_bytes_time_ms_);
  last_bytes_sent_ = info.bytes_sent;
  last_bytes_time_ms_ = now_ms;
  // The loss fraction is in 1/256 units, so 64 becomes 0.25. It is taken from the first substream
  // alone, not averaged.
  if (!stats.substreams.empty())
    info.fraction_lost = stats.substreams.begin()->second.rtcp_stats.fraction_lost / 256.0f;
  return info;
}

// Adds to the totals already in info, so one struct can gather several streams. It leaves the
// statistics memories untouched and doesn't disturb the deltas of GetVideoSenderInfo.
void WebRtcVideoSendStream::FillBitrateInfo(BandwidthEstimationInfo* info) const {
  if (!stream_) return;
  const webrtc::VideoSendStream::Stats stats = stream_->GetStats();
  for (const auto& entry : stats.substreams) {
    info->transmit_bitrate += entry.second.total_bitrate_bps;
    info->retransmit_bitrate += entry.second.retransmit_bitrate_bps;
  }
  info->target_enc_bitrate += stats.target_bps;
  info->actual_enc_bitrate += stats.media_bps;
}

}  // namespace cricket
