/*
 * Feeds frames to the current encoder along with the rates, frame types and LTR words that other
 * calls have left for it. Those calls store their values under params_lock_; AddVideoFrame copies
 * the rates and types, encodes under encoder_lock_ and then clears what the frame has used up. An
 * encoder with an internal source gets no frames from here, so rate changes and key requests go to
 * it directly. The media optimizer turns the target rate into a video rate and decides which
 * frames to drop. Where both locks are held, encoder_lock_ is taken first; the reverse order could
 * deadlock.
 */
#include "webrtc/modules/video_coding/coding_module/video_sender.h"

#include <algorithm>
#include <utility>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/video_coding/utility/frame_dropper.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {


// Generic codecs take the count from their first simulcast stream, or 1 if they have none. The
// result sizes the rate control and, for screen sharing, decides whether frames may be dropped.
int TemporalLayerCount(const VideoCodecSettings& codec) {
  switch (codec.codec_type) {
    case kVideoCodecVP8: return codec.codec_specific.VP8.number_of_temporal_layers;
    case kVideoCodecVP9: return codec.codec_specific.VP9.number_of_temporal_layers;
    case kVideoCodecH264: return codec.codec_specific.H264.numTempLayer;
    case kVideoCodecGeneric:
      if (codec.number_of_simulcast_streams > 0) {
        return codec.simulcast_stream[0].number_of_temporal_layers;
      }
      return 1;
    default: return 1;
  }
}

}  // namespace

// The members form a chain: the encoded-frame callback is given the media optimizer, and the codec
// database is given that callback. A null frame_dropper is replaced by a default one. Until a
// codec is registered there is one stream, and its next frame is a delta frame.
VideoSender::VideoSender(Clock* clock, EncodeCompleteCallback* post_encode_callback,
                         SendRateObserver* send_rate_observer,
                         std::unique_ptr<FrameDropper> frame_dropper)
    : clock_(clock),
      media_optimizer_(clock, frame_dropper ? std::move(frame_dropper)
                                            : std::make_unique<FrameDropper>()),
      encoded_frame_callback_(post_encode_callback, &media_optimizer_),
      post_encode_callback_(post_encode_callback),
      send_rate_observer_(send_rate_observer),
      codec_database_(&encoded_frame_callback_),
      last_statistics_run_ms_(clock->TimeInMilliseconds()),
      next_frame_types_(1, VideoFrameType::kDelta),
      ltr_marking_(1, 0),
      ltr_recovery_(1, 0),
      has_ltr_marking_(1, false),
      has_ltr_recovery_(1, false) {
  media_optimizer_.Reset();
}

VideoSender::~VideoSender() = default;

int32_t VideoSender::RegisterSendCodec(const VideoCodecSettings* settings,
                                       uint32_t number_of_cores, uint32_t max_payload_size) {
  rtc::CritScope lock(&encoder_lock_);
  if (!settings) return kVideoCodecErrParameter;
  const bool accepted =
      codec_database_.SetSendCodec(*settings, static_cast<int>(number_of_cores), max_payload_size);
  // Taken over before the result is looked at, so that after a refusal encoder_ still matches what
  // the database holds and not an earlier encoder.
  encoder_ = codec_database_.GetEncoder();
  current_codec_ = *settings;
  if (!accepted) {
    RTC_LOG(LS_ERROR) << "Failed to initialize set encoder with payload name '"
                      << settings->payload_name << "'.";
    return kVideoCodecCodecError;
  }
  const int layers = TemporalLayerCount(*settings);
  // Two temporal layers with screen sharing turn the dropper off; one layer, or any other mode,
  // leaves it on.
  media_optimizer_.EnableFrameDropper(!(layers > 1 && settings->mode == kScreensharing));
  {
    rtc::CritScope params_lock(&params_lock_);
    // A codec without simulcast streams counts as one, so index 0 of these vectors exists for
    // AddVideoFrame.
    const size_t streams = std::max<size_t>(settings->number_of_simulcast_streams, 1);
    // A newly set codec starts with a key frame in every stream, and feedback meant for the
    // previous one is discarded.
    next_frame_types_.assign(streams, VideoFrameType::kKey);
    ltr_marking_.assign(streams, 0);
    ltr_recovery_.assign(streams, 0);
    has_ltr_marking_.assign(streams, false);
    has_ltr_recovery_.assign(streams, false);
    encoder_has_internal_source_ = encoder_ && encoder_->InternalSource();
  }
  RTC_LOG(LS_VERBOSE) << " max bitrate " << settings->max_bitrate_kbps << " start bitrate "
                      << settings->start_bitrate_kbps << " max frame rate "
                      << settings->max_framerate << " max payload size " << max_payload_size;
  // Rates are configured in kbps and passed on in bps: 2000 becomes 2000000.
  media_optimizer_.SetEncodingData(settings->max_bitrate_kbps * 1000,
                                   settings->start_bitrate_kbps * 1000, settings->width,
                                   settings->height, settings->max_framerate, layers,
                                   static_cast<int32_t>(max_payload_size));
  return kVideoCodecOk;
}

void VideoSender::RegisterExternalEncoder(VideoEncoder* encoder, uint8_t payload_type,
                                          bool internal_source) {
  rtc::CritScope lock(&encoder_lock_);
  // A null encoder means deregistration of the payload type.
  if (encoder) {
    codec_database_.RegisterExternalEncoder(encoder, payload_type, internal_source);
    return;
  }
  RTC_LOG(LS_INFO) << "RegisterExternalEncoder" << " external encoder is nullptr.";
  bool was_send_codec = false;
  // Deregistering a payload type that the database refuses ends the process.
  RTC_CHECK(codec_database_.DeregisterExternalEncoder(payload_type, &was_send_codec));
  // Clearing encoder_ keeps AddVideoFrame from using an encoder its owner may now delete; it
  // returns kVideoCodecUninitialized until a codec is set again.
  if (was_send_codec) {
    encoder_ = nullptr;
    rtc::CritScope params_lock(&params_lock_);
    encoder_has_internal_source_ = false;
    consecutive_drops_ = 0;
  }
}

EncoderParameters VideoSender::UpdateEncoderParameters(const EncoderParameters& params,
                                                       LayerBitrateAllocator* allocator,
                                                       uint32_t target_bitrate_bps) {
  const uint32_t video_target_bps = media_optimizer_.SetTargetRates(target_bitrate_bps);
  uint32_t input_frame_rate = media_optimizer_.InputFrameRate();
  VideoCodecSettings codec;
  {
    // The settings are copied so that the allocator runs without the encoder lock and doesn't wait
    // for an encode.
    rtc::CritScope lock(&encoder_lock_);
    codec = current_codec_;
  }
  // A measured rate of 0, as before the first frames, is replaced by the configured maximum.
  if (input_frame_rate == 0) input_frame_rate = codec.max_framerate;
  EncoderParameters result = params;
  // A target of 0 leaves the allocation empty, whatever the allocator would have given. Loss rate
  // and RTT pass through unchanged.
  result.target_bitrate = VideoBitrateAllocation();
  if (target_bitrate_bps > 0) {
    DefaultLayerBitrateAllocator default_allocator(codec);
    result.target_bitrate = (allocator ? allocator : &default_allocator)
                                ->GetAllocation(video_target_bps, input_frame_rate);
  }
  result.input_frame_rate = input_frame_rate;
  return result;
}

int32_t VideoSender::SetChannelParameters(uint32_t target_bitrate_bps, uint8_t loss_rate,
                                          int64_t rtt_ms, LayerBitrateAllocator* allocator,
                                          AllocationUpdateObserver* observer) {
  EncoderParameters params;
  params.loss_rate = loss_rate;
  params.rtt_ms = rtt_ms;
  params = UpdateEncoderParameters(params, allocator, target_bitrate_bps);
  // Observers hear of non-zero targets only.
  if (observer && target_bitrate_bps > 0) observer->OnAllocationUpdated(params.target_bitrate);
  bool internal_source;
  {
    rtc::CritScope lock(&params_lock_);
    encoder_params_ = params;
    // Read under the same lock as the store, then used after its release, because encoder_lock_
    // must not be taken while params_lock_ is held.
    internal_source = encoder_has_internal_source_;
  }
  // No AddVideoFrame comes for an internal source: apply now.
  if (internal_source) {
    rtc::CritScope lock(&encoder_lock_);
    SetEncoderParameters(params, internal_source);
  }
  return 0;
}

void VideoSender::UpdateChannelParameters(LayerBitrateAllocator* allocator,
                                          AllocationUpdateObserver* observer) {
  EncoderParameters params;
  {
    rtc::CritScope lock(&params_lock_);
    params = encoder_params_;
  }
  // The sum of the stored allocation serves as the new target, so the rates follow a changed input
  // frame rate without a new call from outside.
  params = UpdateEncoderParameters(params, allocator, params.target_bitrate.get_sum_bps());
  {
    rtc::CritScope lock(&params_lock_);
    encoder_params_ = params;
  }
  if (observer && params.target_bitrate.get_sum_bps() > 0) {
    observer->OnAllocationUpdated(params.target_bitrate);
  }
}

// The caller must hold encoder_lock_, since encoder_ and current_codec_ are read here.
void VideoSender::SetEncoderParameters(EncoderParameters params, bool has_internal_source) {
  if (!encoder_) return;
  // An empty allocation is withheld from an encoder fed by AddVideoFrame, which then keeps its
  // previous rates. An internal source does get it, as no call per frame could hold it back.
  if (!has_internal_source && params.target_bitrate.get_sum_bps() == 0) return;
  if (params.input_frame_rate == 0) params.input_frame_rate = current_codec_.max_framerate;
  encoder_->SetEncoderParameters(params);
}

int32_t VideoSender::AddVideoFrame(const VideoFrame& frame,
                                   CodecSpecificFrameInfo* codec_specific_info) {
  EncoderParameters params;
  std::vector<VideoFrameType> frame_types;
  bool has_internal_source;
  {
    // The values are copied and the lock released before encoder_lock_ is taken, so setters don't
    // have to wait for a running encode.
    rtc::CritScope lock(&params_lock_);
    params = encoder_params_;
    frame_types = next_frame_types_;
    has_internal_source = encoder_has_internal_source_;
  }
  rtc::CritScope lock(&encoder_lock_);
  if (!encoder_) return kVideoCodecUninitialized;
  SetEncoderParameters(params, has_internal_source);

  if (media_optimizer_.DropFrame()) {
    bool drop;
    {
      rtc::CritScope params_lock(&params_lock_);
      // After kMaxConsecutiveDrops dropped frames in a row the next drop is overruled: that frame
      // is encoded and the count starts again at 0.
      drop = consecutive_drops_ < kMaxConsecutiveDrops;
      consecutive_drops_ = drop ? consecutive_drops_ + 1 : 0;
    }
    if (drop) {
      RTC_LOG(LS_VERBOSE) << "Drop Frame " << "target bitrate "
                          << params.target_bitrate.get_sum_bps() << " loss rate "
                          << static_cast<int>(params.loss_rate) << " rtt " << params.rtt_ms
                          << " input frame rate " << params.input_frame_rate;
      post_encode_callback_->OnFrameDropped();
      // A dropped frame returns before the clearing at the end, so a pending key request and LTR
      // feedback wait for the next one.
      return kVideoCodecOk;
    }
  } else {
    rtc::CritScope params_lock(&params_lock_);
    consecutive_drops_ = 0;
  }

  // A pass-through access unit goes as it is.
  const VideoFrame* to_encode = &frame;
  // Holds the converted frame that to_encode may point to, so it has to live until Encode has
  // returned.
  std::optional<VideoFrame> converted;
  if (!frame.encoded_data()) {
    if (!codec_database_.MatchesCurrentResolution(frame.width(), frame.height())) {
      RTC_LOG(LS_ERROR) << "Incoming frame doesn't match set resolution. Dropping.";
      return kVideoCodecErrParameter;
    }
    rtc::scoped_refptr<VideoFrameBuffer> buffer = frame.video_frame_buffer();
    // A native buffer goes through only if the encoder takes native handles; other types are
    // converted to I420.
    const bool as_is = buffer && (buffer->type() == VideoFrameBuffer::Type::kI420 ||
                                  (buffer->type() == VideoFrameBuffer::Type::kNative &&
                                   encoder_->SupportsNativeHandle()));
    if (!as_is) {
      // A frame without a buffer ends in the same error as a failed conversion.
      rtc::scoped_refptr<VideoFrameBuffer> i420 = buffer ? buffer->ToI420() : nullptr;
      if (!i420) {
        RTC_LOG(LS_ERROR) << "Frame conversion failed, dropping frame.";
        return kVideoCodecErrParameter;
      }
      converted.emplace(i420, frame.timestamp(), frame.render_time_ms(), frame.rotation());
      to_encode = &*converted;
    }
  }

  if (codec_specific_info && codec_specific_info->codec_type == kVideoCodecH264) {
    rtc::CritScope params_lock(&params_lock_);
    CodecSpecificInfoH264& h264 = codec_specific_info->h264;
    const bool marking = has_ltr_marking_[0];
    const bool recovery = has_ltr_recovery_[0];
    // Feedback fills the slots from the front. With both words the count is 2, marking first and
    // recovery second; with recovery alone the count is 1 and it sits in slot 0. Only the first
    // stream's feedback is sent.
    h264.has_ltr_feedback = marking || recovery;
    h264.ltr_feedback_count = (marking ? 1 : 0) + (recovery ? 1 : 0);
    h264.ltr_feedback[0] = marking ? ltr_marking_[0] : recovery ? ltr_recovery_[0] : 0;
    h264.ltr_feedback[1] = marking && recovery ? ltr_recovery_[0] : 0;
    RTC_LOG(LS_VERBOSE) << "VideoSender::AddVideoFrame(), before Encode(), next_frame_types="
                        << static_cast<int>(frame_types[0]);
    RTC_LOG(LS_VERBOSE) << "VideoSender::AddVideoFrame(), before Encode(): has ltr_marking: "
                        << marking << "; has ltr recovery: " << recovery;
  }

  const int32_t result = encoder_->Encode(*to_encode, codec_specific_info, frame_types);
  // A failed encode also returns before the clearing, so the next frame repeats the key request
  // and the feedback.
  if (result < 0) {
    RTC_LOG(LS_ERROR) << "Failed to encode frame. Error code: " << result;
    return result;
  }
  if (result == kVideoCodecNoOutput) post_encode_callback_->OnFrameDropped();

  rtc::CritScope params_lock(&params_lock_);
  // A key request that came during the encode survives it.
  for (size_t i = 0; i < next_frame_types_.size() && i < frame_types.size(); ++i) {
    // A type is reset only if it is still the one just encoded. Encoded as delta but now kKey
    // means that the request came in between, and it stays. The sizes may differ if a codec was
    // registered after the copy was made.
    if (next_frame_types_[i] == frame_types[i]) next_frame_types_[i] = VideoFrameType::kDelta;
  }
  // Feedback is sent once; the next frame carries none unless SetLtrFeedback is called again.
  std::fill(has_ltr_marking_.begin(), has_ltr_marking_.end(), false);
  std::fill(has_ltr_recovery_.begin(), has_ltr_recovery_.end(), false);
  std::fill(ltr_marking_.begin(), ltr_marking_.end(), 0);
  std::fill(ltr_recovery_.begin(), ltr_recovery_.end(), 0);
  return kVideoCodecOk;
}

int32_t VideoSender::IntraFrameRequest(size_t stream_index) {
  {
    rtc::CritScope lock(&params_lock_);
    if (stream_index >= next_frame_types_.size()) return -1;
    next_frame_types_[stream_index] = VideoFrameType::kKey;
    // Without an internal source the next AddVideoFrame picks the type up, so nothing more is
    // needed here.
    if (!encoder_has_internal_source_) return 0;
  }
  rtc::CritScope lock(&encoder_lock_);
  rtc::CritScope params_lock(&params_lock_);
  // Checked again because the lock was released in between, and a codec with fewer streams may
  // have been registered meanwhile.
  if (stream_index >= next_frame_types_.size()) return -1;
  // The request is cleared only if the encoder accepted it; otherwise it stays pending.
  if (encoder_ && encoder_->InternalSource() &&
      encoder_->RequestFrame(next_frame_types_) == 0) {
    next_frame_types_[stream_index] = VideoFrameType::kDelta;
  }
  return 0;
}

int32_t VideoSender::SetLtrFeedback(size_t stream_index, uint64_t rpsi_nat_str) {
  rtc::CritScope lock(&params_lock_);
  // Words from kRpsiRecoveryRequestBit upwards are recovery requests, smaller ones are markings.
  // The two are stored apart, so one frame can carry both.
  const bool recovery = rpsi_nat_str >= kRpsiRecoveryRequestBit;
  std::vector<uint64_t>& words = recovery ? ltr_recovery_ : ltr_marking_;
  std::vector<bool>& present = recovery ? has_ltr_recovery_ : has_ltr_marking_;
  if (stream_index >= words.size()) return -1;
  // A newer word replaces an unsent one of the same kind.
  words[stream_index] = rpsi_nat_str;
  present[stream_index] = true;
  return 0;
}

int64_t VideoSender::TimeUntilNextProcess() {
  // An overdue run gives 0, never a negative wait.
  return std::max<int64_t>(
      0, kStatisticsPeriodMs - (clock_->TimeInMilliseconds() - last_statistics_run_ms_));
}

void VideoSender::Process() {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (now_ms - last_statistics_run_ms_ < kStatisticsPeriodMs) return;
  // The next period counts from this run and not from when it was due, so a late run shifts the
  // following ones.
  last_statistics_run_ms_ = now_ms;
  if (send_rate_observer_) {
    send_rate_observer_->OnSendRatesUpdated(media_optimizer_.SentBitRate(),
                                            media_optimizer_.SentFrameRate());
  }
}

}  // namespace webrtc
