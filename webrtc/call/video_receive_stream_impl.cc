/*
 * Receives, decodes and shows one remote video stream. Packets reach rtp_video_stream_receiver_ by
 * SSRC; its complete frames come back through OnResolvedFrame into frame_buffer_, from which the
 * decoding thread, running Decode over and over, passes them to video_receiver_. Encoded taps
 * frames before decoding, and OnFrame takes decoded pictures on to the configured renderer.
 * Requests for retransmissions and key frames pass through this object back to the RTP receiver.
 * Create checks the configuration, Start builds the decoding side and opens reception last, and
 * Stop closes reception first.
 */
#include "webrtc/call/video_receive_stream_impl.h"

#include <string.h>

#include <set>
#include <utility>

#include "webrtc/api/call_server_switches.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/call/audio_receive_stream.h"
#include "webrtc/rtc_base/file.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {
namespace internal {
namespace {

ReceiveStatisticsProxy::Config ProxyConfig(const VideoReceiveStream::Config& config) {
  ReceiveStatisticsProxy::Config proxy;
  proxy.remote_ssrc = config.rtp.remote_ssrc;
  proxy.rtx_ssrc = config.rtp.rtx_ssrc;
  proxy.ulpfec_payload_type = config.rtp.ulpfec.ulpfec_payload_type;
  return proxy;
}

// Every decoder set and each payload type once.
bool DecodersUsable(const VideoReceiveStream::Config& config) {
  std::set<int> payload_types;
  for (const VideoReceiveStream::Config::Decoder& decoder : config.decoders) {
    if (!decoder.decoder) {
      RTC_LOG(LS_ERROR) << "VideoReceiveStream: no decoder for payload type "
                        << decoder.payload_type;
      return false;
    }
    // insert() reports false in `second` when the value is already in the set: of two decoders
    // both at 96, the second is refused here. An empty decoder list passes.
    if (!payload_types.insert(decoder.payload_type).second) {
      RTC_LOG(LS_ERROR) << "VideoReceiveStream: Duplicate payload type (" << decoder.payload_type
                        << ") for different decoders.";
      return false;
    }
  }
  return true;
}

}  // namespace

constexpr char VideoReceiveStream::kScreenShareLabel[];

// While the adapter is disabled, or when the configuration gave no transport, the packet is
// dropped and the caller gets false.
bool VideoReceiveStream::TransportAdapter::SendRtp(const uint8_t* packet, size_t length,
                                                   const PacketOptions& options) {
  return enabled_ && transport_ && transport_->SendRtp(packet, length, options);
}

bool VideoReceiveStream::TransportAdapter::SendRtcp(const uint8_t* packet, size_t length) {
  return enabled_ && transport_ && transport_->SendRtcp(packet, length);
}

// Returns null when an entry still has no decoder after the loop or a payload type occurs twice,
// so callers must check the result. `config` is a copy, so the decoders filled in here do not show
// in the caller's configuration.
std::unique_ptr<VideoReceiveStream> VideoReceiveStream::Create(Config config,
                                                               const Dependencies& deps) {
  std::vector<std::unique_ptr<VideoDecoder>> owned;
  for (Config::Decoder& decoder : config.decoders) {
    // A name the lookup does not know gives an empty optional, which is unequal to H.264; such an
    // entry keeps its null decoder and DecodersUsable then refuses it.
    if (decoder.decoder || VideoCodecTypeFromName(decoder.payload_name) != kVideoCodecH264)
      continue;
    owned.push_back(CreateH264Decoder());
    // The raw pointer stays good when `owned` grows or is moved into the stream, because only the
    // unique_ptr moves, not the decoder.
    decoder.decoder = owned.back().get();
  }
  if (!DecodersUsable(config)) return nullptr;
  return std::unique_ptr<VideoReceiveStream>(
      new VideoReceiveStream(std::move(config), std::move(owned), deps));
}

// Members are initialised in the order the class declares them, not the order written here.
// config_, clock_, timing_ and stats_proxy_ are used by later initialisers and so have to be
// declared ahead of those members.
VideoReceiveStream::VideoReceiveStream(Config config,
                                       std::vector<std::unique_ptr<VideoDecoder>> owned_decoders,
                                       const Dependencies& deps)
    : transport_adapter_(config.rtcp_send_transport),
      owned_decoders_(std::move(owned_decoders)),
      config_(std::move(config)),
      num_cpu_cores_(deps.num_cpu_cores),
      process_thread_(deps.process_thread),
      clock_(deps.clock ? deps.clock : Clock::GetRealTimeClock()),
      decode_thread_(&DecodeThreadFunction, this, "DecodingThread"),
      timing_(clock_),
      video_receiver_(clock_, &timing_, this),
      stats_proxy_(ProxyConfig(config_), clock_),
      rtp_video_stream_receiver_([&] {
        RtpVideoStreamReceiver::Dependencies receiver;
        receiver.clock = clock_;
        receiver.rtcp_transport = &transport_adapter_;
        receiver.rtt_stats = deps.rtt_stats;
        receiver.packet_router = deps.packet_router;
        receiver.config = &config_;
        receiver.statistics_proxy = &stats_proxy_;
        receiver.process_thread = deps.process_thread;
        // The receiver calls back into this object for NACKs, key frames and complete frames,
        // although the object is still being built. frame_buffer_, which OnResolvedFrame uses,
        // comes later in the list, so no callback may run before the constructor's body.
        receiver.nack_sender = this;
        receiver.keyframe_request_sender = this;
        receiver.complete_frame_callback = this;
        receiver.timing = &timing_;
        return receiver;
      }()),
      rtp_stream_sync_(this),
      jitter_estimator_(clock_),
      frame_buffer_(clock_, &jitter_estimator_, &timing_, &stats_proxy_) {
  RTC_LOG(LS_INFO) << "VideoReceiveStream: " << config_.ToString();
  video_receiver_.SetRenderDelay(config_.render_delay_ms);
  // The synchroniser's module stays registered for the stream's whole life, whereas
  // video_receiver_ is registered only from Start to Stop.
  process_thread_->RegisterModule(&rtp_stream_sync_, RTC_FROM_HERE);
  media_receiver_ = deps.receiver_controller->CreateReceiver(config_.rtp.remote_ssrc,
                                                             &rtp_video_stream_receiver_);
  // Retransmissions go to the same receiver as the media, under a registration of their own.
  if (config_.rtp.rtx_ssrc != 0)
    rtx_receiver_ = deps.receiver_controller->CreateReceiver(config_.rtp.rtx_ssrc,
                                                             &rtp_video_stream_receiver_);
  if (KivGlobalConfig::GetLogPrint()) render_tools_.SetTrackInfo(config_.track_label, GetStats().ssrc);
}

VideoReceiveStream::~VideoReceiveStream() {
  RTC_LOG(LS_INFO) << "~VideoReceiveStream: " << config_.ToString();
  // Stopping first ends the decoding thread while the members it uses still exist. The
  // registrations name rtp_video_stream_receiver_, so they too go before the members are
  // destroyed.
  Stop();
  process_thread_->DeRegisterModule(&rtp_stream_sync_);
  rtx_receiver_.reset();
  media_receiver_.reset();
}

VideoCodecSettings VideoReceiveStream::ReceiveCodec(const Config::Decoder& decoder) const {
  VideoCodecSettings codec;
  codec.payload_type = static_cast<uint8_t>(decoder.payload_type);
  // strncpy writes no terminator when it cuts a name, so the copy ends one byte short of the field
  // and leaves the last byte as the codec's construction set it.
  strncpy(codec.payload_name, decoder.payload_name.c_str(),
          VideoCodecSettings::kPayloadNameSize - 1);
  // A name the lookup does not know is passed on as the generic codec instead of failing.
  codec.codec_type = VideoCodecTypeFromName(decoder.payload_name).value_or(kVideoCodecGeneric);
  // Size and bitrates are the same for every decoder; they come neither from the configuration nor
  // from the received stream.
  codec.width = 320;
  codec.height = 180;
  codec.start_bitrate_kbps = codec.min_bitrate_kbps = codec.max_bitrate_kbps = 300;
  return codec;
}

// A second call while decoding does nothing. After Stop the stream can be started again, because
// the bridge, the smoothing stage and the decoder registrations are made anew here.
void VideoReceiveStream::Start() {
  if (decoding_) return;
  const bool protected_by_fec =
      config_.rtp.protected_by_flexfec || rtp_video_stream_receiver_.UlpfecConfigured();
  const bool nack = config_.rtp.nack.rtp_history_ms > 0;
  frame_buffer_.Start();
  // Needs both kinds of protection: with a history of 1000 ms and ULPFEC configured the mode is
  // set, with a history of 0 it is left alone.
  if (nack && protected_by_fec) frame_buffer_.SetProtectionMode(FrameBuffer::kProtectionNackFec);
  transport_adapter_.Enable();

  rtc::VideoSinkInterface<VideoFrame>* renderer = nullptr;
  if (config_.renderer) {
    if (config_.disable_prerenderer_smoothing) {
      // Both branches end in this object's OnFrame, directly or after the smoothing stage, so
      // statistics and the configured renderer see pictures either way. Without a configured
      // renderer the bridge is given null.
      renderer = this;
    } else {
      incoming_video_stream_ = std::make_unique<IncomingVideoStream>(config_.render_delay_ms, this);
      renderer = incoming_video_stream_.get();
    }
  }
  for (const Config::Decoder& decoder : config_.decoders) {
    video_receiver_.SetExternalDecoder(decoder.decoder, static_cast<uint8_t>(decoder.payload_type));
    const VideoCodecSettings codec = ReceiveCodec(decoder);
    // A refusal by either receiver is only logged; the loop goes on and the stream starts with the
    // remaining payload types.
    if (!rtp_video_stream_receiver_.AddReceiveCodec(codec, decoder.codec_params))
      RTC_LOG(LS_ERROR) << "VideoReceiveStream: payload type " << decoder.payload_type
                        << " refused by the RTP receiver";
    if (video_receiver_.SetReceiveCodec(&codec, num_cpu_cores_, false) != 0)
      RTC_LOG(LS_ERROR) << "VideoReceiveStream: payload type " << decoder.payload_type
                        << " refused by the video receiver";
  }
  video_stream_decoder_ = std::make_unique<VideoDecodeBridge>(
      &video_receiver_, &rtp_video_stream_receiver_, &rtp_video_stream_receiver_, nack,
      protected_by_fec, &stats_proxy_, renderer, clock_);
  process_thread_->RegisterModule(&video_receiver_, RTC_FROM_HERE);
  // The thread may call Decode at once, so the frame buffer, the decoders and the bridge have to
  // be ready by now.
  decode_thread_.Start();
  // Ordinary scheduling, whatever its starter's: decoding takes as long as
  // the picture needs, and at a real-time priority it kept the ordinary
  // network and worker threads, and so the call's audio, from a core.
  rtc::SetOrdinaryScheduling(decode_thread_.GetThreadRef());
  decoding_ = true;
  // Opened last, so that the first packet finds the whole decoding side in place.
  rtp_video_stream_receiver_.StartReceiving();
}

// Reception closes first so that no new frames come in during the shutdown. The steps outside the
// decoding_ test run on every call, including the destructor's call after an explicit Stop or on a
// stream never started.
void VideoReceiveStream::Stop() {
  rtp_video_stream_receiver_.StopReceiving();
  // Makes NextFrame return kStopped, which ends a wait in Decode early. It has to come before
  // decode_thread_.Stop(), which waits for the thread to finish.
  frame_buffer_.Stop();
  process_thread_->DeRegisterModule(&video_receiver_);
  if (decoding_) {
    video_receiver_.ShutdownDecoding();
    decode_thread_.Stop();
    // Only after the thread has ended, so that no decoder is withdrawn in the middle of a picture.
    for (const Config::Decoder& decoder : config_.decoders)
      video_receiver_.SetExternalDecoder(nullptr, static_cast<uint8_t>(decoder.payload_type));
    decoding_ = false;
  }
  // The bridge holds a bare pointer to the renderer, which may be incoming_video_stream_, so the
  // bridge goes first.
  video_stream_decoder_.reset();
  incoming_video_stream_.reset();
  transport_adapter_.Disable();
}

VideoReceiveStream::Stats VideoReceiveStream::GetStats() const {
  // The cast lets this const method call the proxy's GetStats; unlike the method below, it does
  // not ask for a reset.
  return const_cast<ReceiveStatisticsProxy&>(stats_proxy_).GetStats();
}

VideoReceiveStream::Stats VideoReceiveStream::GetStatsWithPacketSummary() {
  // The reset happens before the summary is asked for, so the intervals restart even when there is
  // no summary and the packet fields keep their defaults. Two callers would each see only part of
  // the time.
  Stats stats = stats_proxy_.GetStatsAndReset();
  PacketTrackerSummary summary;
  if (!rtp_video_stream_receiver_.GetPacketSummary(&summary)) return stats;
  // The kinds in the summary's names count from 1 and the array from 0: kind 1, plain, is index 0,
  // and kind 4, recovered, is index 3.
  stats.plain_packet_share = summary.kind_fraction[0];
  stats.unnumbered_packet_share = summary.kind_fraction[1];
  stats.fec_packet_share = summary.kind_fraction[2];
  stats.recovered_packet_share = summary.kind_fraction[3];
  stats.without_plain_share = summary.without_kind1;
  stats.without_plain_or_unnumbered_share = summary.without_kind1_or_2;
  // Covers kinds 1, 2 and 4; FEC packets, kind 3, do not enter into it.
  stats.without_any_share = summary.without_kind1_2_or_4;
  stats.longest_packet_interval_ms = summary.longest_kind1_interval_ms;
  stats.shortest_packet_interval_ms = summary.shortest_kind1_interval_ms;
  stats.packet_window_length = summary.span;
  return stats;
}

bool VideoReceiveStream::DeliverRtcp(const uint8_t* packet, size_t length) {
  return rtp_video_stream_receiver_.DeliverRtcp(packet, length);
}

void VideoReceiveStream::SignalNetworkState(int state) {
  rtp_video_stream_receiver_.OnNetworkStateChanged(state);
}

void VideoReceiveStream::SetSync(AudioReceiveStream* audio_stream) {
  // Null stays null through the cast, and an audio stream that is not a SyncableStream becomes
  // null as well, which means no synchronisation.
  rtp_stream_sync_.SetAudioStream(dynamic_cast<SyncableStream*>(audio_stream));
}

void VideoReceiveStream::OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) {
  rtp_video_stream_receiver_.OnRttUpdate(avg_rtt_ms, max_rtt_ms);
  // The bridge exists only between Start and Stop; the RTP receiver gets the round-trip time
  // regardless.
  if (video_stream_decoder_) video_stream_decoder_->OnRttUpdate(avg_rtt_ms, max_rtt_ms);
}

void VideoReceiveStream::OnFrame(const VideoFrame& frame) {
  // Screen shares report no sync offset. For other tracks, an offset that GetSyncOffset leaves
  // unwritten reaches the statistics as 2147483647.
  if (config_.track_label != kScreenShareLabel) {
    int64_t offset_ms = 2147483647;
    double frequency_khz = 0;
    RtpStreamsSynchronizer::SyncValues values;
    rtp_stream_sync_.GetSyncOffset(frame.timestamp(), frame.render_time_ms(), &offset_ms,
                                   &frequency_khz, &values);
    stats_proxy_.OnSyncOffsetUpdated(offset_ms, values.min_a, values.cur_diff, values.buf_a,
                                     values.trans_diff, frequency_khz);
  }
  if (KivGlobalConfig::GetLogPrint()) render_tools_.OnFrameRendered(frame);
  if (config_.renderer) config_.renderer->OnFrame(frame);
  stats_proxy_.OnRenderedFrame(frame);
}

// Despite its name this runs on the receiving side, before decoding: video_receiver_ was given
// this object as its callback. The frame goes to the statistics, then the observer, then the
// recorder.
EncodeCompleteCallback::Result VideoReceiveStream::Encoded(
    const EncodedVideoImage& image, const CodecSpecificFrameInfo* codec_specific_info,
    const RTPFragmentationHeader*) {
  const VideoCodecType codec = codec_specific_info ? codec_specific_info->codec_type
                                                   : kVideoCodecUnknown;
  stats_proxy_.OnPreDecode(codec, image.qp);
  if (config_.pre_decode_callback) {
    EncodedFrameObserver::EncodedFrame frame;
    // Borrowed from the image, not copied: an observer that wants the bytes later must copy them
    // during the callback.
    frame.data = image.buffer.get();
    frame.length = image.length;
    frame.frame_type = image.frame_type;
    // The decoding side carries no VP8 simulcast index: stream 0.
    frame.timestamp = image.timestamp;
    config_.pre_decode_callback->EncodedFrameCallback(frame);
  }
  {
    // SetEncodedFrameRecording may replace or drop the recorder from another thread, so both the
    // test and the write are done under the lock.
    rtc::MutexLock lock(&recorder_mutex_);
    if (recorder_) recorder_->WriteFrame(image, codec);
  }
  Result result;
  result.frame_id = image.timestamp;
  return result;
}

RsFecReceiverImpl* VideoReceiveStream::GetRsFecReceiver() {
  // A negative payload type means RS-FEC is not configured; 0 and above count as configured.
  return config_.rtp.rsfec.rsfec_payload_type >= 0 ? rtp_video_stream_receiver_.rsfec_receiver()
                                                    : nullptr;
}

void VideoReceiveStream::SetEncodedFrameRecording(int file, size_t byte_limit) {
  {
    // The inner block releases the lock before RequestKeyFrame, so a frame being recorded does not
    // have to wait for the request. Ending a recording returns from inside it and asks for no key
    // frame.
    rtc::MutexLock lock(&recorder_mutex_);
    if (file == -1) {
      recorder_.reset();
      return;
    }
    recorder_ = IvfFileWriter::Wrap(rtc::File(file), byte_limit);
  }
  // So that the recording starts with a frame it can decode from.
  RequestKeyFrame();
}

// The RTP receiver was given this object as its NACK sender, so the list it hands out comes
// straight back to it to be sent.
void VideoReceiveStream::SendNackList(const std::vector<uint16_t>& sequence_numbers) {
  rtp_video_stream_receiver_.RequestPacketRetransmit(sequence_numbers);
}

void VideoReceiveStream::RequestKeyFrame() { rtp_video_stream_receiver_.RequestKeyFrame(); }

void VideoReceiveStream::SendLtrRecoveryRequest(uint64_t rpsi_nat_str) {
  rtp_video_stream_receiver_.SendRpsi(rpsi_nat_str);
}

// This and the next method give the key frame requester's user the decoder's position, which
// video_receiver_ knows and the RTP receiver does not.
int VideoReceiveStream::IdrNumber() { return video_receiver_.idr_nr(); }

int VideoReceiveStream::LastCorrectFrameNumber() { return video_receiver_.cur_frame_num(); }

void VideoReceiveStream::OnResolvedFrame(std::unique_ptr<FrameObject> frame) {
  const int continuous_picture_id = frame_buffer_.InsertFrame(std::move(frame));
  // The test has to come before the cast: -1 would turn into 65535, which looks like an ordinary
  // picture id.
  if (continuous_picture_id != -1)
    rtp_video_stream_receiver_.OnFrameContinuous(static_cast<uint16_t>(continuous_picture_id));
}

std::optional<SyncableStream::Info> VideoReceiveStream::GetSyncInfo() const {
  Info info;
  RtpReceiverImpl* receiver = rtp_video_stream_receiver_.rtp_receiver();
  // Without a received packet's timestamp and arrival time there is nothing to synchronise on.
  if (!receiver->Timestamp(&info.latest_received_capture_timestamp) ||
      !receiver->LastReceivedTimeMs(&info.latest_receive_time_ms))
    return std::nullopt;
  // A nonzero result means no sender report mapping. RemoteNTP is called whatever the switch says,
  // as it stands first; with enable_avsync_opt on, the info is returned even so, with the NTP
  // fields as the call left them.
  if (rtp_video_stream_receiver_.rtp_rtcp()->RemoteNTP(
          &info.capture_time_ntp_secs, &info.capture_time_ntp_frac, nullptr, nullptr,
          &info.capture_time_source_clock) != 0 &&
      !GetCallServerSwitches().enable_avsync_opt) {
    return std::nullopt;
  }
  // The delay the frames are given, the synchroniser's minimum included: the
  // timing's current delay leaves that minimum out, and a synchroniser that
  // never sees its request applied adds to it every round without end.
  info.current_delay_ms = video_receiver_.TargetDelay();
  return info;
}

void VideoReceiveStream::SetMinimumPlayoutDelay(int delay_ms) {
  // The synchroniser's request; it comes back to it in GetSyncInfo through TargetDelay().
  video_receiver_.SetMinPlayoutDelay(delay_ms);
}

// The thread calls this again for as long as it returns true; false ends the thread.
bool VideoReceiveStream::DecodeThreadFunction(void* stream) {
  return static_cast<VideoReceiveStream*>(stream)->Decode();
}

// The configured fast interval applies only until the first frame has been decoded; after that the
// wait is kMaxWaitForFrameMs whatever the switch.
int64_t VideoReceiveStream::DecodeWaitMs(bool first_frame_pending) {
  if (KivGlobalConfig::i_op_enable_ && first_frame_pending) {
    const int64_t wait_ms = KivGlobalConfig::i_op_fast_i_interval_;
    RTC_LOG(LS_VERBOSE) << "VideoReceiveStream::Decode i_op_enable_ is true, wait_ms:" << wait_ms;
    return wait_ms;
  }
  return first_frame_pending ? kMaxWaitForFirstFrameMs : kMaxWaitForFrameMs;
}

bool VideoReceiveStream::StreamInactive(int64_t now_ms, std::optional<int64_t> last_packet_ms) {
  // A stream that has had no packet yet counts as inactive, and so does one whose last packet is
  // exactly kInactiveStreamMs old.
  return !last_packet_ms || now_ms - *last_packet_ms >= kInactiveStreamMs;
}

// True when packets still arrive but none of a key frame has come lately. A recent key frame
// packet holds the request back, since that picture may still be completing; a silent stream is
// not asked at all.
bool VideoReceiveStream::KeyFrameWanted(int64_t now_ms, std::optional<int64_t> last_packet_ms,
                                        std::optional<int64_t> last_key_frame_packet_ms) {
  return !StreamInactive(now_ms, last_packet_ms) &&
         (!last_key_frame_packet_ms || now_ms - *last_key_frame_packet_ms >= kKeyFramePacketRecentMs);
}

// One round of the decoding thread: wait for a frame, then either decode it or, after a wait
// without one, see whether a key frame is needed.
bool VideoReceiveStream::Decode() {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "VideoReceiveStream::Decode");
  const int64_t wait_ms = DecodeWaitMs(first_frame_pending_);
  std::unique_ptr<FrameObject> frame;
  const FrameBuffer::FrameWaitResult result = frame_buffer_.NextFrame(wait_ms, &frame);
  RTC_LOG(LS_VERBOSE) << "VideoReceiveStream::Decode " << " maxwait " << kMaxWaitForFrameMs
                      << " return_reason " << static_cast<int>(result);
  if (result == FrameBuffer::kStopped) {
    RTC_LOG(LS_WARNING) << "Decoder is stopped," << " ssrc " << config_.rtp.remote_ssrc;
    return false;
  }
  if (frame) {
    if (video_receiver_.DecodeFrame(*frame) == 0) {
      // Cleared only by a successful decode, so a failed first frame keeps the first-frame wait in
      // force.
      first_frame_pending_ = false;
      rtp_video_stream_receiver_.OnFrameDecoded(frame->picture_id);
    } else {
      // A failure is only logged here: the round still ends as an active one and requests no key
      // frame itself.
      RTC_LOG(LS_WARNING) << "Decode failed," << " ssrc " << config_.rtp.remote_ssrc;
    }
    // The log line takes markedFn from bits 32 to 46: a value of 0x0000000500000007 shifted right
    // by 32 gives 5, and the mask leaves it at 5.
    const uint64_t rpsi_nat_str = video_receiver_.rpsi_nat_str();
    RTC_LOG(LS_VERBOSE) << "current frame number=" << video_receiver_.cur_frame_num()
                        << ", need to send rpsi_nat_str=" << video_receiver_.need_to_send_rpsi()
                        << ", rpsi_nat_str=" << rpsi_nat_str
                        << ", markedFn=" << ((rpsi_nat_str >> 32) & 0x7fff);
    stats_proxy_.SetStreamInactive(false);
    return true;
  }
  const int64_t now_ms = clock_->TimeInMilliseconds();
  const std::optional<int64_t> last_packet_ms = rtp_video_stream_receiver_.LastReceivedPacketMs();
  const std::optional<int64_t> last_key_ms =
      rtp_video_stream_receiver_.LastReceivedKeyframePacketMs();
  stats_proxy_.SetStreamInactive(StreamInactive(now_ms, last_packet_ms));
  // Checked after each wait that brings no frame, so the request is repeated until a key frame
  // packet arrives or the stream goes inactive.
  if (KeyFrameWanted(now_ms, last_packet_ms, last_key_ms)) {
    RTC_LOG(LS_WARNING) << "No decodable frame in " << wait_ms << " ms, " << " ssrc "
                        << config_.rtp.remote_ssrc << ",requesting keyframe.";
    RequestKeyFrame();
  }
  return true;
}

}  // namespace internal
}  // namespace webrtc
