/*
 * Applies negotiated video parameters to a set of send and receive streams and moves packets
 * between them and the network. SetSendParameters and SetRecvParameters work out a delta against
 * the applied state, push it to live streams and keep the result for streams added later. Outgoing
 * packets leave through SendRtp and SendRtcp, since the channel is the transport of its streams.
 * Incoming ones go through Deliver to the call, and a media packet with an unknown SSRC can open a
 * default receive stream. stream_lock_ covers the stream maps, network_interface_lock_ the
 * outgoing interface; methods here that take stream_lock_ are called without it held.
 */
#include "webrtc/media/engine/webrtcvideochannel.h"

#include <utility>

#include "webrtc/media/base/rtputils.h"
#include "webrtc/media/engine/rtp_parameters_equality.h"
#include "webrtc/media/engine/webrtcmediaengine.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

// Keeps the order of the input, which matters because SetRtpSendParameters compares whole codec
// lists with ==.
std::vector<webrtc::RtpCodecParameters> CodecParameters(const std::vector<VideoCodec>& codecs) {
  std::vector<webrtc::RtpCodecParameters> result;
  for (const VideoCodec& codec : codecs) result.push_back(codec.ToCodecParameters());
  return result;
}

}  // namespace

// Swaps the default receive stream over to a new SSRC. The old one is removed first, so a sender
// that changes its SSRC from 100 to 200 leaves one default stream, on 200. The channel methods
// used here each take stream_lock_ themselves, so the caller must not hold it.
DefaultReceiveStreamHandler::Action DefaultReceiveStreamHandler::OnUnsignaledSsrc(
    WebRtcVideoChannel* channel, uint32_t ssrc) {
  const uint32_t old_ssrc = channel->DefaultReceiveStreamSsrc();
  if (old_ssrc != 0) {
    RTC_LOG(LS_INFO) << "Destroying old default receive stream for SSRC=" << ssrc << ".";
    channel->RemoveRecvStream(old_ssrc);
  }
  RTC_LOG(LS_INFO) << "Creating default receive stream for SSRC=" << ssrc << ".";
  StreamParams sp;
  sp.ssrcs.push_back(ssrc);
  // A failure is only logged: the action stays kDeliver, and the caller's second delivery attempt
  // then shows whether a stream exists.
  if (!channel->AddRecvStream(sp, true))
    RTC_LOG(LS_WARNING) << "Could not create default receive stream.";
  // Hands over the sink stored earlier by SetDefaultSink, which may have been set long before any
  // packet arrived.
  channel->SetSink(ssrc, default_sink_.load());
  return Action::kDeliver;
}

void DefaultReceiveStreamHandler::SetDefaultSink(
    WebRtcVideoChannel* channel, rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) {
  // Stored before the lookup and kept even when there is no default stream yet, so that
  // OnUnsignaledSsrc can attach it to a stream created later.
  default_sink_ = sink;
  const uint32_t ssrc = channel->DefaultReceiveStreamSsrc();
  if (ssrc != 0) channel->SetSink(ssrc, sink);
}

WebRtcVideoChannel::WebRtcVideoChannel(webrtc::Call* call, const MediaConfig& config,
                                       const VideoOptions& options,
                                       const std::vector<VideoCodec>& supported_codecs,
                                       WebRtcVideoEncoderFactory* external_encoder_factory,
                                       WebRtcVideoDecoderFactory* external_decoder_factory)
    : call_(call),
      enable_dscp_(config.enable_dscp),
      video_config_(config.video),
      default_send_options_(options),
      supported_codecs_(supported_codecs),
      external_encoder_factory_(external_encoder_factory),
      external_decoder_factory_(external_decoder_factory) {
  // Receiving starts out with every supported codec, so streams added before the first
  // SetRecvParameters already have a codec list to work with.
  recv_applied_.recv_codecs = MapCodecs(supported_codecs_);
  // Guards front(): with no mapped codecs the FlexFEC payload type keeps its initial value.
  // Otherwise the first codec supplies it for the whole channel.
  if (!recv_applied_.recv_codecs.empty())
    recv_applied_.recv_flexfec_payload_type = recv_applied_.recv_codecs.front().flexfec_payload_type;
}

WebRtcVideoChannel::~WebRtcVideoChannel() {
  send_streams_.clear();
  receive_streams_.clear();
}

// Validates first and applies afterwards: when GetChangedSendParameters refuses the parameters,
// neither the applied state nor any stream has been touched. Only the fields that are set in the
// delta are acted upon.
bool WebRtcVideoChannel::SetSendParameters(const VideoSendParameters& params) {
  RTC_LOG(LS_INFO) << "SetSendParameters: " << params.ToString();
  ChangedSendParameters changed;
  if (!GetChangedSendParameters(params, send_applied_, supported_codecs_, &changed)) return false;
  // Must precede the bitrate and feedback steps below, which read the codec from send_applied_ and
  // not from the delta.
  if (changed.codec) {
    send_applied_.send_codec = changed.codec;
    RTC_LOG(LS_INFO) << "Using codec: " << changed.codec->ToString();
  }
  if (changed.rtp_header_extensions) send_applied_.send_rtp_extensions = changed.rtp_header_extensions;
  // With neither a new codec nor a new limit the call's bitrate configuration is left alone, so an
  // unrelated change such as header extensions does not disturb it.
  if (changed.codec || changed.max_bandwidth_bps) {
    // Has a lasting effect only while there is no send codec, because the codec's configuration
    // replaces the whole struct just below. With a codec and a limit of -1, the codec's own
    // maximum therefore stands.
    if (params.max_bandwidth_bps == -1) bitrate_config_.max_bitrate_bps = -1;
    if (send_applied_.send_codec) {
      bitrate_config_ = GetBitrateConfigForCodec(send_applied_.send_codec->codec);
      // The same codec keeps the current estimate.
      if (!changed.codec) bitrate_config_.start_bitrate_bps = -1;
    }
    // An explicit limit overrides the codec's maximum, and 0 lifts it. If the codec allows
    // 2000000, a limit of 500000 gives 500000, a limit of 0 gives -1, and a limit of -1 skips this
    // step and leaves 2000000.
    if (params.max_bandwidth_bps >= 0)
      bitrate_config_.max_bitrate_bps = params.max_bandwidth_bps == 0 ? -1 : params.max_bandwidth_bps;
    call_->SetBitrateConfig(bitrate_config_);
  }
  {
    rtc::MutexLock lock(&stream_lock_);
    for (auto& entry : send_streams_) entry.second->SetSendParameters(changed);
    // The feedback that receive streams send is derived from the send codec and the RTCP mode, so
    // a change on the send side has to reach them too. Streams created later get the same settings
    // in ConfigureReceiverRtp.
    if (changed.codec || changed.rtcp_mode) {
      RTC_LOG(LS_INFO) << "SetFeedbackOptions on all the receive streams because the send "
                          "codec or RTCP mode has changed.";
      // Without a send codec (only the RTCP mode changed) no feedback is on.
      const VideoCodec codec = send_applied_.send_codec ? send_applied_.send_codec->codec : VideoCodec();
      // Read from params, because send_applied_.send_params still holds the previous values at
      // this point.
      const webrtc::RtcpMode mode =
          params.rtcp.reduced_size ? webrtc::RtcpMode::kReducedSize : webrtc::RtcpMode::kCompound;
      for (auto& entry : receive_streams_)
        entry.second->SetFeedbackParameters(HasNack(codec), HasRemb(codec), HasTransportCc(codec),
                                            mode);
    }
  }
  // From here on new streams, GetRtpSendParameters and GetStats see the new parameters.
  send_applied_.send_params = params;
  return true;
}

// Like its send counterpart, it leaves all state as it was when the parameters are refused. The
// applied values are updated for streams still to come, and the delta brings the existing ones
// into line.
bool WebRtcVideoChannel::SetRecvParameters(const VideoRecvParameters& params) {
  RTC_LOG(LS_INFO) << "SetRecvParameters: " << params.ToString();
  ChangedRecvParameters changed;
  if (!GetChangedRecvParameters(params, recv_applied_, supported_codecs_, &changed)) return false;
  if (changed.flexfec_payload_type) {
    RTC_LOG(LS_INFO) << "Changing FlexFEC payload type (recv) from "
                     << recv_applied_.recv_flexfec_payload_type << " to "
                     << *changed.flexfec_payload_type;
    recv_applied_.recv_flexfec_payload_type = *changed.flexfec_payload_type;
  }
  if (changed.rtp_header_extensions)
    recv_applied_.recv_rtp_extensions = *changed.rtp_header_extensions;
  if (changed.codec_settings) {
    RTC_LOG(LS_INFO) << "Changing recv codecs from "
                     << MappedCodecsToString(recv_applied_.recv_codecs) << " to "
                     << MappedCodecsToString(*changed.codec_settings);
    recv_applied_.recv_codecs = *changed.codec_settings;
  }
  {
    rtc::MutexLock lock(&stream_lock_);
    for (auto& entry : receive_streams_) entry.second->SetRecvParameters(changed);
  }
  // Keeps the codec list as the caller gave it, for GetRtpReceiveParameters and GetStats. The
  // mapped form in recv_applied_ is what configures streams and classifies payload types.
  recv_params_ = params;
  return true;
}

// Leaves *codec untouched when it returns false.
bool WebRtcVideoChannel::GetSendCodec(VideoCodec* codec) {
  if (!send_applied_.send_codec) {
    RTC_LOG(LS_VERBOSE) << "GetSendCodec: No send codec set.";
    return false;
  }
  *codec = send_applied_.send_codec->codec;
  return true;
}

bool WebRtcVideoChannel::SetSend(bool send) {
  RTC_LOG(LS_VERBOSE) << "SetSend: " << (send ? "true" : "false");
  // Only starting needs a codec; SetSend(false) is accepted at any time.
  if (send && !send_applied_.send_codec) {
    RTC_LOG(LS_ERROR) << "SetSend(true) called before setting codec.";
    return false;
  }
  {
    rtc::MutexLock lock(&stream_lock_);
    for (auto& entry : send_streams_) entry.second->SetSend(send);
  }
  // Remembered so that AddSendStream can start a stream that is added while the channel is already
  // sending.
  sending_ = send;
  return true;
}

bool WebRtcVideoChannel::SetVideoSend(uint32_t ssrc, bool enable, const VideoOptions* options,
                                      rtc::VideoSourceInterface<webrtc::VideoFrame>* source) {
  RTC_LOG(LS_INFO) << "SetVideoSend (ssrc= " << ssrc << ", enable = " << enable
                   << ", options: " << (options ? options->ToString() : "nullptr")
                   << ", source = " << (source ? "(source)" : "nullptr") << ")";
  // The lookup below is by the first SSRC of a stream, which is the key of send_streams_. An RTX
  // SSRC of an existing stream does not find it.
  rtc::MutexLock lock(&stream_lock_);
  const auto it = send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    // Handing a source to a stream that does not exist breaks the caller's
    // contract.
    RTC_CHECK(source == nullptr) << "source == nullptr";
    RTC_LOG(LS_ERROR) << "No sending stream on ssrc " << ssrc;
    return false;
  }
  return it->second->SetVideoSend(enable, options, source);
}

// Checks that the parameters name at least one SSRC and that RTX is all or nothing. Two primary
// SSRCs 1 and 2 with RTX 11 and 12 pass; if only 1 is paired with 11, the counts are 2 and 1 and
// the stream is refused. No RTX at all is accepted.
bool WebRtcVideoChannel::ValidateStreamParams(const StreamParams& sp) const {
  if (sp.ssrcs.empty()) {
    RTC_LOG(LS_ERROR) << "No SSRCs in stream parameters: " << sp.ToString();
    return false;
  }
  std::vector<uint32_t> primary_ssrcs;
  sp.GetPrimarySsrcs(&primary_ssrcs);
  std::vector<uint32_t> rtx_ssrcs;
  sp.GetSecondarySsrcs("FID", primary_ssrcs, &rtx_ssrcs);
  // A group may name an SSRC that the plain list lacks. Such an RTX SSRC would escape the
  // duplicate checks, which walk sp.ssrcs only.
  for (uint32_t rtx_ssrc : rtx_ssrcs) {
    if (!sp.has_ssrc(rtx_ssrc)) {
      RTC_LOG(LS_ERROR) << "RTX SSRC '" << rtx_ssrc
                        << "' missing from StreamParams ssrcs: " << sp.ToString();
      return false;
    }
  }
  if (!rtx_ssrcs.empty() && primary_ssrcs.size() != rtx_ssrcs.size()) {
    RTC_LOG(LS_ERROR) << "RTX SSRCs exist, but don't cover all SSRCs (unsupported): "
                      << sp.ToString();
    return false;
  }
  return true;
}

// Walks receive_streams_ without locking, so the caller must hold stream_lock_, as AddSendStream
// and RemoveSendStream do.
void WebRtcVideoChannel::SetLocalSsrcOfReceiveStreams(uint32_t ssrc) {
  for (auto& entry : receive_streams_) entry.second->SetLocalSsrc(ssrc);
}

bool WebRtcVideoChannel::AddSendStream(const StreamParams& sp) {
  RTC_LOG(LS_INFO) << "AddSendStream: " << sp.ToString();
  if (!ValidateStreamParams(sp)) return false;
  rtc::MutexLock lock(&stream_lock_);
  // The whole list is checked before anything is inserted, so a refused stream leaves send_ssrcs_
  // unchanged.
  for (uint32_t ssrc : sp.ssrcs) {
    if (send_ssrcs_.count(ssrc)) {
      RTC_LOG(LS_ERROR) << "Send stream with SSRC '" << ssrc << "' already exists.";
      return false;
    }
  }
  // Reserves every SSRC of the stream, RTX included, whereas send_streams_ is keyed by the first
  // one alone.
  send_ssrcs_.insert(sp.ssrcs.begin(), sp.ssrcs.end());
  // The stream starts from the state applied so far, so it ends up like the streams that received
  // each change as a delta.
  WebRtcVideoSendStream::ChannelSettings settings;
  settings.options = default_send_options_;
  settings.max_bitrate_bps = bitrate_config_.max_bitrate_bps;
  settings.codec = send_applied_.send_codec;
  settings.rtp_extensions = send_applied_.send_rtp_extensions;
  settings.send_params = send_applied_.send_params;
  settings.enable_cpu_overuse_detection = video_config_.enable_cpu_overuse_detection;
  settings.external_encoder_factory = external_encoder_factory_;
  const uint32_t ssrc = sp.first_ssrc();
  webrtc::VideoSendStream::Config config;
  // Makes the stream's packets come back to SendRtp and SendRtcp, which use
  // network_interface_lock_ and not stream_lock_.
  config.send_transport = this;
  config.suspend_below_min_bitrate = video_config_.suspend_below_min_bitrate;
  config.periodic_alr_bandwidth_probing = video_config_.periodic_alr_bandwidth_probing;
  auto stream = std::make_unique<WebRtcVideoSendStream>(call_, sp, std::move(config), settings);
  WebRtcVideoSendStream* added = stream.get();
  send_streams_[ssrc] = std::move(stream);
  // Receiver reports borrow the SSRC of a send stream. Add 1111 and receivers report as 1111;
  // adding 2222 changes nothing; removing 1111 makes RemoveSendStream choose the first remaining
  // entry, here 2222.
  if (rtcp_receiver_report_ssrc_ == kDefaultRtcpReceiverReportSsrc) {
    rtcp_receiver_report_ssrc_ = ssrc;
    RTC_LOG(LS_INFO) << "SetLocalSsrc on all the receive streams because we added a send stream.";
    SetLocalSsrcOfReceiveStreams(ssrc);
  }
  if (sending_) added->SetSend(true);
  return true;
}

bool WebRtcVideoChannel::RemoveSendStream(uint32_t ssrc) {
  RTC_LOG(LS_INFO) << "RemoveSendStream: " << ssrc;
  // Declared outside the locked block so that the stream is destroyed after stream_lock_ has been
  // released.
  std::unique_ptr<WebRtcVideoSendStream> removed;
  {
    rtc::MutexLock lock(&stream_lock_);
    const auto it = send_streams_.find(ssrc);
    if (it == send_streams_.end()) return false;
    // Must run while the iterator still owns the stream, since the move below empties it. Without
    // this step the SSRCs would stay reserved and the same stream could not be added again.
    for (uint32_t stream_ssrc : it->second->GetSsrcs()) send_ssrcs_.erase(stream_ssrc);
    removed = std::move(it->second);
    send_streams_.erase(it);
    // Only the stream that lends its SSRC to the reports triggers a change; with no send stream
    // left, the default constant is used again.
    if (rtcp_receiver_report_ssrc_ == ssrc) {
      rtcp_receiver_report_ssrc_ = send_streams_.empty() ? kDefaultRtcpReceiverReportSsrc
                                                         : send_streams_.begin()->first;
      RTC_LOG(LS_INFO) << "SetLocalSsrc on all the receive streams because the previous local "
                          "SSRC was removed.";
      SetLocalSsrcOfReceiveStreams(rtcp_receiver_report_ssrc_);
    }
  }
  return true;
}

// Fills both configurations from the applied send and receive state. It takes no lock itself:
// AddRecvStream calls it with stream_lock_ held.
void WebRtcVideoChannel::ConfigureReceiverRtp(webrtc::VideoReceiveStream::Config* config,
                                              webrtc::FlexfecReceiveConfig* flexfec_config,
                                              const StreamParams& sp) {
  const uint32_t ssrc = sp.first_ssrc();
  // If this remote SSRC equals the local one, the local one falls back to
  // kDefaultRtcpReceiverReportSsrc. If the remote SSRC is that very constant, the local one
  // becomes the constant plus 1, so the two differ in either case.
  config->rtp.remote_ssrc = ssrc;
  config->rtp.local_ssrc = rtcp_receiver_report_ssrc_;
  // Our reports must not carry the sender's own SSRC.
  if (config->rtp.local_ssrc == config->rtp.remote_ssrc)
    config->rtp.local_ssrc = config->rtp.remote_ssrc == kDefaultRtcpReceiverReportSsrc
                                 ? kDefaultRtcpReceiverReportSsrc + 1
                                 : kDefaultRtcpReceiverReportSsrc;
  config->rtp.rtcp_mode = send_applied_.send_params.rtcp.reduced_size
                             ? webrtc::RtcpMode::kReducedSize
                             : webrtc::RtcpMode::kCompound;
  // Without a send codec both REMB and transport-wide feedback stay off; the test on send_codec
  // also protects the dereference.
  config->rtp.remb = send_applied_.send_codec && HasRemb(send_applied_.send_codec->codec);
  config->rtp.transport_cc =
      send_applied_.send_codec && HasTransportCc(send_applied_.send_codec->codec);
  uint32_t rtx_ssrc = 0;
  if (sp.GetSecondarySsrc("FID", ssrc, &rtx_ssrc)) config->rtp.rtx_ssrc = rtx_ssrc;
  config->rtp.extensions = recv_applied_.recv_rtp_extensions;
  // Set whether or not a FlexFEC stream exists. The remaining fields are filled only if the field
  // trial is on and the sender pairs an FEC-FR SSRC with this media SSRC.
  flexfec_config->payload_type = recv_applied_.recv_flexfec_payload_type;
  uint32_t flexfec_ssrc = 0;
  if (webrtc::field_trial::IsEnabled("WebRTC-FlexFEC-03-Advertised") &&
      sp.GetSecondarySsrc("FEC-FR", ssrc, &flexfec_ssrc)) {
    flexfec_config->remote_ssrc = flexfec_ssrc;
    flexfec_config->protected_media_ssrcs = {ssrc};
    // These copies have to follow the RTP settings above, so that FlexFEC uses the final local
    // SSRC, RTCP mode and extensions of the media stream it protects.
    flexfec_config->local_ssrc = config->rtp.local_ssrc;
    flexfec_config->rtcp_mode = config->rtp.rtcp_mode;
    flexfec_config->transport_cc = config->rtp.transport_cc;
    flexfec_config->rtp_header_extensions = config->rtp.extensions;
  }
  config->disable_prerenderer_smoothing = video_config_.disable_prerenderer_smoothing;
  config->sync_group = sp.sync_label;
  config->track_label = sp.id;
  config->rtcp_send_transport = this;
}

// Adds a signalled stream or, with default_stream set, one opened for an unsignalled SSRC. A
// signalled stream may replace a default one with the same first SSRC; any other clash is refused.
bool WebRtcVideoChannel::AddRecvStream(const StreamParams& sp, bool default_stream) {
  RTC_LOG(LS_INFO) << "AddRecvStream" << (default_stream ? " (default stream)" : "") << ": "
                   << sp.ToString();
  if (!ValidateStreamParams(sp)) return false;
  const uint32_t ssrc = sp.first_ssrc();
  std::unique_ptr<WebRtcVideoReceiveStream> replaced;
  rtc::MutexLock lock(&stream_lock_);
  const auto existing = receive_streams_.find(ssrc);
  if (existing != receive_streams_.end()) {
    // Suppose SSRC 100 has a default stream: a signalled request for 100 takes it over, while
    // another default request fails. If 100 is already signalled, both kinds of request fail.
    if (default_stream || !existing->second->IsDefaultStream()) {
      RTC_LOG(LS_ERROR) << "Receive stream for SSRC '" << ssrc << "' already exists.";
      return false;
    }
    // A signalled stream takes over the default stream of its SSRC.
    for (uint32_t old_ssrc : existing->second->GetSsrcs()) receive_ssrcs_.erase(old_ssrc);
    replaced = std::move(existing->second);
    receive_streams_.erase(existing);
  }
  // A default stream that is being replaced has already given up its SSRCs, so it cannot collide
  // with its own successor. What is found here belongs to another stream, perhaps as its RTX SSRC.
  for (uint32_t stream_ssrc : sp.ssrcs) {
    if (receive_ssrcs_.count(stream_ssrc)) {
      RTC_LOG(LS_ERROR) << "Receive stream with SSRC '" << stream_ssrc << "' already exists.";
      return false;
    }
  }
  receive_ssrcs_.insert(sp.ssrcs.begin(), sp.ssrcs.end());
  webrtc::VideoReceiveStream::Config config;
  webrtc::FlexfecReceiveConfig flexfec_config;
  ConfigureReceiverRtp(&config, &flexfec_config, sp);
  replaced.reset();  // Its call-level stream goes before the new one claims the SSRC.
  receive_streams_[ssrc] = std::make_unique<WebRtcVideoReceiveStream>(
      call_, sp, std::move(config), default_stream, recv_applied_.recv_codecs,
      std::move(flexfec_config), external_decoder_factory_);
  return true;
}

bool WebRtcVideoChannel::RemoveRecvStream(uint32_t ssrc) {
  RTC_LOG(LS_INFO) << "RemoveRecvStream: " << ssrc;
  // 0 is reserved: DefaultReceiveStreamSsrc returns it for "none", and SetSink takes it to mean
  // the default stream.
  if (ssrc == 0) {
    RTC_LOG(LS_ERROR) << "RemoveRecvStream with 0 ssrc is not supported.";
    return false;
  }
  rtc::MutexLock lock(&stream_lock_);
  // Matches a stream's first SSRC only; its other SSRCs are released along with it below.
  const auto it = receive_streams_.find(ssrc);
  if (it == receive_streams_.end()) {
    RTC_LOG(LS_ERROR) << "Stream not found for ssrc: " << ssrc;
    return false;
  }
  for (uint32_t stream_ssrc : it->second->GetSsrcs()) receive_ssrcs_.erase(stream_ssrc);
  receive_streams_.erase(it);
  return true;
}

// Scans the map for a stream marked as default and returns its key, or 0 when there is none.
// OnUnsignaledSsrc and SetDefaultSink rely on 0 to skip their work.
uint32_t WebRtcVideoChannel::DefaultReceiveStreamSsrc() const {
  rtc::MutexLock lock(&stream_lock_);
  for (const auto& entry : receive_streams_)
    if (entry.second->IsDefaultStream()) return entry.first;
  return 0;
}

bool WebRtcVideoChannel::SetSink(uint32_t ssrc,
                                 rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) {
  RTC_LOG(LS_INFO) << "SetSink: ssrc:" << ssrc << " " << (sink ? "(ptr)" : "nullptr");
  // Has to come before the lock, because the handler calls back into methods that take it. With a
  // default stream on 500, SetSink(0, s) stores s and then calls SetSink(500, s), which takes the
  // path below. Without one, s is kept for later and the result is still true.
  if (ssrc == 0) {
    // Takes the stream lock only to find the default stream.
    default_handler_.SetDefaultSink(this, sink);
    return true;
  }
  rtc::MutexLock lock(&stream_lock_);
  const auto it = receive_streams_.find(ssrc);
  if (it == receive_streams_.end()) return false;
  it->second->SetSink(sink);
  return true;
}

webrtc::RtpParameters WebRtcVideoChannel::GetRtpSendParameters(uint32_t ssrc) const {
  rtc::MutexLock lock(&stream_lock_);
  const auto it = send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    RTC_LOG(LS_WARNING) << "Attempting to get RTP send parameters for stream "
                        << "with ssrc " << ssrc << " which doesn't exist.";
    // An unknown SSRC gives empty parameters, so the caller cannot tell the failure from the
    // return type alone.
    return webrtc::RtpParameters();
  }
  webrtc::RtpParameters parameters = it->second->GetRtpParameters();
  // The codecs are those of the channel, not of the stream, so every send stream reports the same
  // list.
  parameters.codecs = CodecParameters(send_applied_.send_params.codecs);
  return parameters;
}

bool WebRtcVideoChannel::SetRtpSendParameters(uint32_t ssrc,
                                              const webrtc::RtpParameters& parameters) {
  // Fetched before locking, because the getter takes stream_lock_ itself. For an unknown SSRC the
  // result is empty, but the lookup below then fails before it is used.
  const webrtc::RtpParameters current = GetRtpSendParameters(ssrc);
  rtc::MutexLock lock(&stream_lock_);
  const auto it = send_streams_.find(ssrc);
  if (it == send_streams_.end()) {
    RTC_LOG(LS_ERROR) << "Attempting to set RTP send parameters for stream "
                      << "with ssrc " << ssrc << " which doesn't exist.";
    return false;
  }
  // The list must match what GetRtpSendParameters returned, order included; the rest is left to
  // the stream to accept or refuse.
  if (!(current.codecs == parameters.codecs)) {
    RTC_LOG(LS_ERROR) << "Using SetParameters to change the set of codecs "
                      << "is not currently supported.";
    return false;
  }
  return it->second->SetRtpParameters(parameters);
}

webrtc::RtpParameters WebRtcVideoChannel::GetRtpReceiveParameters(uint32_t ssrc) const {
  webrtc::RtpParameters parameters;
  rtc::MutexLock lock(&stream_lock_);
  // For SSRC 0 a default sink is what counts as being configured, even if no packet has opened the
  // stream yet.
  if (ssrc == 0) {
    if (!default_handler_.default_sink()) {
      RTC_LOG(LS_WARNING) << "Attempting to get RTP parameters for the default, unsignaled video "
                             "receive stream, but not yet configured to receive such a stream.";
      return parameters;
    }
    // This encoding carries no SSRC, since the SSRC of an unsignalled stream is not known in
    // advance and can change.
    parameters.encodings.emplace_back();
  } else {
    const auto it = receive_streams_.find(ssrc);
    if (it == receive_streams_.end()) {
      RTC_LOG(LS_WARNING) << "Attempting to get RTP receive parameters for stream "
                          << "with SSRC " << ssrc << " which doesn't exist.";
      return parameters;
    }
    parameters.encodings.emplace_back();
    parameters.encodings.back().ssrc = it->second->GetFirstPrimarySsrc();
  }
  parameters.codecs = CodecParameters(recv_params_.codecs);
  return parameters;
}

// Accepts only parameters equal to the current ones, so it changes nothing.
bool WebRtcVideoChannel::SetRtpReceiveParameters(uint32_t ssrc,
                                                 const webrtc::RtpParameters& parameters) {
  {
    // The lock is confined to this block because GetRtpReceiveParameters takes it again. The
    // checks are needed as well: for an unknown SSRC the getter returns empty parameters, and an
    // empty argument would compare equal and be reported as success.
    rtc::MutexLock lock(&stream_lock_);
    if (ssrc == 0 && !default_handler_.default_sink()) {
      RTC_LOG(LS_WARNING) << "Attempting to set RTP parameters for the default, unsignaled video "
                             "receive stream, but not yet configured to receive such a stream.";
      return false;
    }
    if (ssrc != 0 && !receive_streams_.count(ssrc)) {
      RTC_LOG(LS_WARNING) << "Attempting to set RTP receive parameters for stream "
                          << "with SSRC " << ssrc << " which doesn't exist.";
      return false;
    }
  }
  // The comparison leaves the transaction id out.
  if (!(GetRtpReceiveParameters(ssrc) == parameters)) {
    RTC_LOG(LS_ERROR) << "Changing the RTP receive parameters is currently "
                      << "unsupported.";
    return false;
  }
  return true;
}

webrtc::VideoReceiveStream* WebRtcVideoChannel::GetReceiveStreamBySsrc(uint32_t ssrc) {
  rtc::MutexLock lock(&stream_lock_);
  const auto it = receive_streams_.find(ssrc);
  return it == receive_streams_.end() ? nullptr : it->second->stream();
}

// The map keeps ownership: the pointer is valid only until the stream is removed or replaced.
const WebRtcVideoReceiveStream* WebRtcVideoChannel::receive_stream(uint32_t ssrc) const {
  rtc::MutexLock lock(&stream_lock_);
  const auto it = receive_streams_.find(ssrc);
  return it == receive_streams_.end() ? nullptr : it->second.get();
}

const WebRtcVideoSendStream* WebRtcVideoChannel::send_stream(uint32_t ssrc) const {
  rtc::MutexLock lock(&stream_lock_);
  const auto it = send_streams_.find(ssrc);
  return it == send_streams_.end() ? nullptr : it->second.get();
}

// Statistics.

bool WebRtcVideoChannel::GetStats(VideoMediaInfo* info) {
  const int64_t now_ms = rtc::TimeMillis();
  // -1 means nothing has been logged yet, so the first call logs. After logging at time t, the
  // next log needs a call later than t + kStatsLogIntervalMs. The streams receive the same flag
  // and so log in the same rounds.
  const bool log_stats = last_stats_log_ms_ == -1 || now_ms - last_stats_log_ms_ > kStatsLogIntervalMs;
  if (log_stats) last_stats_log_ms_ = now_ms;
  // The loops below append, so entries left from an earlier call would otherwise show up twice.
  info->Clear();
  {
    rtc::MutexLock lock(&stream_lock_);
    for (auto& entry : send_streams_) info->senders.push_back(entry.second->GetVideoSenderInfo(log_stats));
    for (auto& entry : receive_streams_)
      info->receivers.push_back(entry.second->GetVideoReceiverInfo(log_stats));
  }
  for (const VideoCodec& codec : send_applied_.send_params.codecs)
    info->send_codecs.emplace(codec.id, codec.ToCodecParameters());
  for (const VideoCodec& codec : recv_params_.codecs)
    info->receive_codecs.emplace(codec.id, codec.ToCodecParameters());
  const webrtc::Call::Stats stats = call_->GetStats(&call_stats_cursor_);
  // -1 means the call has no round-trip time, and each sender keeps the values its stream
  // reported. With 40 and a maximum of 55, every sender is overwritten with 40 and 55, as the call
  // measures one path for all.
  if (stats.twcc_rtt_ms != -1) {
    for (VideoSenderInfo& sender : info->senders) {
      sender.rtt_ms = stats.twcc_rtt_ms;
      sender.rtt_max_ms = stats.twcc_rtt_max_ms;
    }
  }
  if (log_stats)
    RTC_LOG(LS_INFO) << "Call stats: " << now_ms << ", {send_bw_bps: " << stats.send_bandwidth_bps
                     << ", recv_bw_bps: " << stats.recv_bandwidth_bps
                     << ", max_pad_bps: " << stats.max_padding_bitrate_bps
                     << ", pacer_delay_ms: " << stats.pacer_delay_ms
                     << ", rtt_ms: " << stats.twcc_rtt_ms << "}";
  return true;
}

// Passes the same info to each send stream in turn and does not clear it first.
void WebRtcVideoChannel::FillBitrateInfo(BandwidthEstimationInfo* info) {
  rtc::MutexLock lock(&stream_lock_);
  for (const auto& entry : send_streams_) entry.second->FillBitrateInfo(info);
}

// Packet path.

void WebRtcVideoChannel::SetInterface(NetworkInterface* iface) {
  rtc::MutexLock lock(&network_interface_lock_);
  // A null interface detaches the channel: SendRtp and SendRtcp return false from then on.
  network_interface_ = iface;
  if (!iface) return;
  // RTCP is marked only if the RTP socket accepted the option. With DSCP disabled, 0 is written
  // explicitly, which clears a marking set before. The buffer sizes below are set either way.
  if (iface->SetOption(NetworkInterface::ST_RTP, rtc::Socket::OPT_DSCP,
                       enable_dscp_ ? PreferredDscp() : 0) == 0)
    iface->SetOption(NetworkInterface::ST_RTCP, rtc::Socket::OPT_DSCP,
                     enable_dscp_ ? PreferredDscp() : 0);
  iface->SetOption(NetworkInterface::ST_RTP, rtc::Socket::OPT_RCVBUF, kVideoRtpBufferSize);
  iface->SetOption(NetworkInterface::ST_RTP, rtc::Socket::OPT_SNDBUF, kVideoRtpBufferSize);
}

bool WebRtcVideoChannel::SendRtp(const uint8_t* data, size_t len,
                                 const webrtc::PacketOptions& options) {
  // Copies the packet into a buffer with capacity kMaxRtpPacketLen, before taking the lock to keep
  // the locked section short.
  rtc::CopyOnWriteBuffer packet(data, len, kMaxRtpPacketLen);
  rtc::PacketOptions packet_options;
  // The packet id is the only option carried over; the others keep their defaults.
  packet_options.packet_id = options.packet_id;
  rtc::MutexLock lock(&network_interface_lock_);
  return network_interface_ && network_interface_->SendPacket(&packet, packet_options);
}

bool WebRtcVideoChannel::SendRtcp(const uint8_t* data, size_t len) {
  rtc::CopyOnWriteBuffer packet(data, len, kMaxRtpPacketLen);
  rtc::MutexLock lock(&network_interface_lock_);
  return network_interface_ && network_interface_->SendRtcp(&packet, rtc::PacketOptions());
}

webrtc::MediaPacketReceiver::DeliveryStatus WebRtcVideoChannel::Deliver(
    const rtc::CopyOnWriteBuffer& packet, int64_t packet_time_us, bool replay) {
  // With no receiver the result is a packet error, not an unknown SSRC, so OnPacketReceived stops
  // there and opens no stream.
  webrtc::MediaPacketReceiver* receiver = call_->GetPacketReceiver();
  if (!receiver) return webrtc::MediaPacketReceiver::kDeliveryPacketError;
  return receiver->DeliverPacket(webrtc::CallMediaType::kVideo, packet.cdata(), packet.size(),
                                 packet_time_us, replay);
}

// Looks at the applied receive codecs, so the answer for a given payload type can change with
// SetRecvParameters. A type that matches nothing here counts as media and may open a default
// stream.
bool WebRtcVideoChannel::IsRetransmissionOrFecPayloadType(int payload_type) const {
  for (const MappedVideoCodec& mapped : recv_applied_.recv_codecs) {
    if (payload_type == mapped.rtx_payload_type ||
        payload_type == mapped.ulpfec.red_rtx_payload_type ||
        payload_type == mapped.ulpfec.ulpfec_payload_type ||
        payload_type == mapped.rsfec.rsfec_payload_type ||
        payload_type == mapped.rsfec.red_rtx_payload_type)
      return true;
  }
  return payload_type == recv_applied_.recv_flexfec_payload_type;
}

void WebRtcVideoChannel::OnPacketReceived(rtc::CopyOnWriteBuffer* packet,
                                          const rtc::PacketTime& packet_time, bool replay) {
  // Only an unknown SSRC goes further; both a delivered packet and a malformed one are finished
  // here.
  if (Deliver(*packet, packet_time.timestamp, replay) !=
      webrtc::MediaPacketReceiver::kDeliveryUnknownSsrc)
    return;
  // A packet that failed the replay check is unauthenticated: it is no
  // evidence of a sender and opens (or replaces) no stream.
  if (replay) return;
  // A packet too short for an RTP header has no SSRC or payload type to read.
  if (packet->size() < kMinRtpPacketLen) return;
  uint32_t ssrc = 0;
  int payload_type = -1;
  if (!GetRtpSsrc(packet->cdata(), packet->size(), &ssrc) ||
      !GetRtpPayloadType(packet->cdata(), packet->size(), &payload_type))
    return;
  // Retransmissions and FEC need their media stream; they open none.
  if (IsRetransmissionOrFecPayloadType(payload_type)) return;
  // Runs without stream_lock_, as the handler removes and adds streams through the channel's
  // locking methods.
  if (default_handler_.OnUnsignaledSsrc(this, ssrc) == DefaultReceiveStreamHandler::Action::kDrop)
    return;
  // The second attempt is the last: another unknown SSRC is logged and the packet dropped, so one
  // packet cannot loop through stream creation.
  if (Deliver(*packet, packet_time.timestamp, replay) != webrtc::MediaPacketReceiver::kDeliveryOk)
    RTC_LOG(LS_WARNING) << "Failed to deliver RTP packet on re-delivery.";
}

void WebRtcVideoChannel::OnRtcpReceived(rtc::CopyOnWriteBuffer* packet,
                                        const rtc::PacketTime& packet_time) {
  // RTCP of other media arrives here too: the result means nothing.
  Deliver(*packet, packet_time.timestamp, false);
}

// Reported to the call for video as a whole; sending_ and the individual streams are not touched,
// so the state set by SetSend survives a network pause.
void WebRtcVideoChannel::OnReadyToSend(bool ready) {
  RTC_LOG(LS_VERBOSE) << "OnReadyToSend: " << (ready ? "Ready." : "Not ready.");
  call_->SetMediaNetworkState(webrtc::CallMediaType::kVideo, ready ? 0 : 1);
}

void WebRtcVideoChannel::OnNetworkRouteChanged(const std::string& transport_name,
                                               const rtc::NetworkRoute& route) {
  call_->OnRouteChange(transport_name, route);
}

// Forwarded under the video type, so the overhead applies to video as a whole and not to a single
// stream.
void WebRtcVideoChannel::OnTransportOverheadChanged(int overhead) {
  call_->OnTransportOverhead(webrtc::CallMediaType::kVideo, overhead);
}

}  // namespace cricket
