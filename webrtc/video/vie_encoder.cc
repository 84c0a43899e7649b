/*
 * Takes frames from a video source, decides for each whether to encode it, and passes the encoded
 * pictures to a sink. Most of the work runs on one encoder queue: OnFrame stamps a frame on the
 * caller's thread and posts it, EncodeTask drops it if newer ones wait, and EncodeVideoFrame
 * reconfigures the codec if needed, applies the size and pause checks, crops and hands it to the
 * video sender. Results come back through Encoded, which also feeds the overuse detector and the
 * quality scaler. Bitrate updates set the codec's rate, the frame rate cap and the suspend state.
 */
#include "webrtc/video/vie_encoder.h"

#include <algorithm>
#include <utility>

#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/modules/bitrate_controller_lib/adaptive_resolution_and_framerate.h"
#include "webrtc/modules/pacing/paced_sender_impl.h"
#include "webrtc/modules/video_coding/codec_database/video_codec_initializer.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/platform_thread.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/process_thread.h"
#include "webrtc/video/send_statistics_proxy.h"

namespace webrtc {
namespace {

// Spaces out both the summary of dropped same or old frames and the frame count summary.
constexpr int64_t kFrameLogIntervalMs = 60000;
constexpr int64_t kPauseLogIntervalMs = 5001;
constexpr int64_t kParametersUpdateIntervalMs = 1000;
// Below this start bitrate no frame is dropped for its size.
constexpr uint32_t kMinStartBitrateForInitialDropBps = 1000;
// The size check may drop at most this many frames; storing the same value in the ramp-up counter
// ends the phase.
constexpr int kInitialDropsOver = 4;
// Crops of at most this many pixels on both axes keep the centre unscaled.
constexpr int kMaxCentreCropPixels = 3;
// A pass-through frame is re-described only beyond this crop.
constexpr int kMinPassThroughCrop = 4;

// The H.264 temporal id of a picture of a stream without temporal layers.
constexpr uint8_t kH264NoTemporalLayers = 3;

// Whether the encoder put the picture in a temporal layer above the base.
bool IsUpperTemporalLayer(const CodecSpecificFrameInfo* info) {
  // Without codec information, or with another codec, the picture counts as base layer and its own
  // QP is used.
  return info != nullptr && info->codec_type == kVideoCodecH264 && info->h264.tid != 0 &&
         info->h264.tid != kH264NoTemporalLayers;
}

// The match is exact and case-sensitive, so "h264" yields kVideoCodecUnknown.
VideoCodecType CodecTypeOf(const std::string& payload_name) {
  if (payload_name == "H264") return kVideoCodecH264;
  if (payload_name == "VP8") return kVideoCodecVP8;
  if (payload_name == "VP9") return kVideoCodecVP9;
  return kVideoCodecUnknown;
}

// Encoders without full_overuse_time keep the default thresholds of OveruseOptions.
OveruseOptions OveruseOptionsFor(bool full_overuse_time) {
  OveruseOptions options;
  if (full_overuse_time) {
    options.underuse_threshold_percent = 150;
    options.overuse_threshold_percent = 200;
  }
  return options;
}

// The frame rate the loss sum (two fractions of 255) allows, in fifteenths
// of the input's maximum; 0 leaves the rate as it is.
int LossFramerateFifteenths(int loss) {
  // Tested from the highest loss down, so the first match is the strictest. A sum of 70, say 40 +
  // 30, gives 12, which turns 30 fps into 24. From 25 to 50 the result is 15, the full input rate,
  // which lifts an earlier cap; 0 leaves that cap in place.
  if (loss > 115) return 8;
  if (loss > 103) return 9;
  if (loss > 89) return 10;
  if (loss > 76) return 11;
  if (loss > 63) return 12;
  if (loss > 50) return 14;
  if (loss >= 25) return 15;
  return 0;
}

// The ladder is reached through a global getter and is used right after creation, so the Init call
// has to come first. Modes 1 and 2 stop at a larger lowest resolution and accept lower frame rates
// than the other modes.
void SetUpLadder(int video_quality_mode) {
  InitAdaptiveResolutionAndFramerate();
  AdaptiveResolutionAndFramerate* ladder = GetAdaptiveResolutionAndFramerate();
  if (video_quality_mode == 1 || video_quality_mode == 2) {
    ladder->SetNormalUpFrameRate(10);
    ladder->SetNormalDownFrameRate(5);
    ladder->SetLowestResolutionFrameRate(2);
    ladder->SetLowestResolution(307200);
  } else {
    ladder->SetNormalUpFrameRate(15);
    ladder->SetNormalDownFrameRate(10);
    ladder->SetLowestResolutionFrameRate(10);
    ladder->SetLowestResolution(19200);
  }
}

}  // namespace

// adaptation_ is built from overuse_detector_.get(), so the detector must be declared ahead of it
// in the class, as members are initialised in declaration order. A detector passed in replaces the
// default one. The NTP offset is measured once here, so later clock adjustments do not make frame
// times jump. The log timers start at the current time, which delays the first summaries by a full
// interval.
ViEEncoder::ViEEncoder(Clock* clock, uint32_t number_of_cores, SendStatisticsProxy* stats_proxy,
                       const EncoderSettings& settings, rtc::VideoSinkInterface<VideoFrame>* pre_encode_callback,
                       EncodedFrameObserver* encode_timing_observer, const EncoderAdaptation::Switches& switches,
                       std::unique_ptr<OveruseFrameDetector> overuse_detector)
    : clock_(clock),
      shutdown_event_(true, false),
      number_of_cores_(number_of_cores),
      source_proxy_(this),
      settings_(settings),
      codec_type_(CodecTypeOf(settings.payload_name)),
      video_sender_(clock, this, this),
      overuse_detector_(overuse_detector ? std::move(overuse_detector)
                                         : std::make_unique<OveruseFrameDetector>(
                                               OveruseOptionsFor(settings.full_overuse_time), this,
                                               encode_timing_observer, stats_proxy)),
      stats_proxy_(stats_proxy),
      pre_encode_callback_(pre_encode_callback),
      switches_(switches),
      adaptation_(clock, &source_proxy_, overuse_detector_.get(), stats_proxy, this, switches,
                  settings.encoder != nullptr ? settings.encoder->GetScalingSettings()
                                              : VideoEncoder::ScalingSettings(),
                  codec_type_),
      ntp_offset_ms_(clock->CurrentNtpInMilliseconds() - clock->TimeInMilliseconds()),
      last_frame_log_ms_(clock->TimeInMilliseconds()),
      last_same_old_log_ms_(clock->TimeInMilliseconds()),
      last_pause_log_ms_(clock->TimeInMilliseconds()),
      encoder_queue_("EncoderQueue") {
  if (switches_.adapt_resolution_framerate) SetUpLadder(switches_.video_quality_mode);
  encoder_queue_.PostTask([this] {
    // Encoding takes as long as the picture needs: at the queue's real-time
    // priority (where the process may have one) it kept the ordinary network
    // and pacer threads from a core, and a video call's audio left in bursts.
    // The codec's own threads inherit this.
    rtc::SetOrdinaryScheduling(rtc::CurrentThreadRef());
    // Checking starts and the encoder is registered on the queue, the same place where StopOnQueue
    // undoes both.
    overuse_detector_->BeginChecking();
    video_sender_.RegisterExternalEncoder(settings_.encoder, static_cast<uint8_t>(settings_.payload_type),
                                          settings_.internal_source);
  });
}

ViEEncoder::~ViEEncoder() {
  // Pairs with SetUpLadder in the constructor, under the same switch, so a ladder is destroyed
  // only by an encoder that created one.
  if (switches_.adapt_resolution_framerate) DestroyAdaptiveResolutionAndFramerate();
}

void ViEEncoder::RegisterProcessThread(ProcessThread* module_process_thread) {
  module_process_thread_ = module_process_thread;
  // From here the process thread also drives video_sender_, until DeregisterProcessThread.
  module_process_thread_->RegisterModule(&video_sender_, rtc::Location("RegisterProcessThread", "vie_encoder.cc:802"));
}

void ViEEncoder::DeregisterProcessThread() {
  // Without an earlier registration there is no thread to leave and nothing happens.
  if (module_process_thread_ != nullptr) module_process_thread_->DeRegisterModule(&video_sender_);
}

void ViEEncoder::SetBitrateObserver(AllocationUpdateObserver* observer) {
  // Posted because the tasks that use the observer run on the queue; the new one takes effect
  // after the work already waiting there.
  encoder_queue_.PostTask([this, observer] { bitrate_observer_ = observer; });
}

// The source is switched at once on the calling thread, while the adaptation learns the preference
// later, in queue order.
void ViEEncoder::SetSource(rtc::VideoSourceInterface<VideoFrame>* source, VideoDegradationPreference preference) {
  source_proxy_.SetSource(source, preference);
  encoder_queue_.PostTask([this, preference] { adaptation_.SetPreference(preference); });
}

void ViEEncoder::SetSink(EncoderSink* sink, bool rotation_applied) {
  source_proxy_.SetWantsRotationApplied(rotation_applied);
  encoder_queue_.PostTask([this, sink] { sink_ = sink; });
}

void ViEEncoder::SetStartBitrate(uint32_t start_bitrate_bps) {
  // Serves as the codec's start rate and for the initial size check until a nonzero bitrate update
  // replaces it.
  encoder_queue_.PostTask([this, start_bitrate_bps] { encoder_start_bitrate_bps_ = start_bitrate_bps; });
}

void ViEEncoder::ConfigureEncoder(VideoEncoderSettings config, size_t max_data_payload_length, bool nack_enabled) {
  // The lambda is mutable so that the configuration can be moved a second time, out of the capture
  // into the member.
  encoder_queue_.PostTask([this, config = std::move(config), max_data_payload_length, nack_enabled]() mutable {
    RTC_LOG(LS_INFO) << "ConfigureEncoder requested.";
    max_data_payload_length_ = max_data_payload_length;
    nack_enabled_ = nack_enabled;
    encoder_config_ = std::move(config);
    // Set before the early return below: with no frame seen yet, the first one finds the flag and
    // configures the encoder for its real size.
    pending_encoder_reconfiguration_ = true;
    // Lets the next successful reconfiguration hand the adaptation a new resolution cap.
    max_resolution_set_ = false;
    if (!last_frame_info_) {
      if (!settings_.internal_source) return;
      // An encoder with its own source may never get a frame through OnFrame, so a small size is
      // assumed to let configuration go ahead.
      last_frame_info_ = FrameInfo{176, 144, false};
    }
    ReconfigureEncoder();
  });
}

void ViEEncoder::SendKeyFrame() {
  // Off the queue the call posts itself and returns; the second run finds itself on the queue and
  // does the work. The other feedback methods follow the same pattern.
  if (!encoder_queue_.IsCurrent()) {
    encoder_queue_.PostTask([this] { SendKeyFrame(); });
    return;
  }
  video_sender_.IntraFrameRequest(0);
}

void ViEEncoder::OnReceivedIntraFrameRequest(size_t stream_index) {
  if (!encoder_queue_.IsCurrent()) {
    encoder_queue_.PostTask([this, stream_index] { OnReceivedIntraFrameRequest(stream_index); });
    return;
  }
  video_sender_.IntraFrameRequest(stream_index);
}

void ViEEncoder::OnReceivedRPSI(size_t stream_index, uint64_t rpsi_nat_str) {
  if (!encoder_queue_.IsCurrent()) {
    encoder_queue_.PostTask([this, stream_index, rpsi_nat_str] { OnReceivedRPSI(stream_index, rpsi_nat_str); });
    return;
  }
  RTC_LOG(LS_VERBOSE) << "OnReceivedRPSI(): received rpsi_nat_str_=" << rpsi_nat_str;
  video_sender_.SetLtrFeedback(stream_index, rpsi_nat_str);
}

void ViEEncoder::OnBitrateUpdated(uint32_t bitrate_bps, uint8_t congestion_loss, uint8_t background_loss,
                                  bool more_like_congestion, int64_t rtt_ms) {
  if (!encoder_queue_.IsCurrent()) {
    RTC_LOG(LS_VERBOSE) << "   BDA current_bitrate_bps_  " << bitrate_bps;
    encoder_queue_.PostTask([=] {
      OnBitrateUpdated(bitrate_bps, congestion_loss, background_loss, more_like_congestion, rtt_ms);
    });
    return;
  }
  // From here on everything runs on the queue. The adaptation hears of the new rate before the
  // sender and the frame rate cap act on it.
  adaptation_.OnBitrateUpdated(bitrate_bps);
  RTC_LOG(LS_VERBOSE) << "OnBitrateUpdated, bitrate " << bitrate_bps << " ,congestion loss "
                      << static_cast<int>(congestion_loss) << " ,background loss " << static_cast<int>(background_loss)
                      << " ,is more like congestion " << more_like_congestion << " ,rtt " << rtt_ms;
  // Added as int, so the sum can reach 510; ApplyLossFramerateCap gets it unclamped.
  const int loss = congestion_loss + background_loss;
  // The sum of two fractions of 255 would wrap in 8 bits (200 + 100 -> 44);
  // it saturates instead.
  video_sender_.SetChannelParameters(bitrate_bps, static_cast<uint8_t>(std::min(loss, 255)), rtt_ms,
                                     rate_allocator_.get(), bitrate_observer_);
  // Zero means suspended and is not stored, so the last usable rate is still there when the stream
  // resumes.
  if (bitrate_bps > 0) encoder_start_bitrate_bps_ = bitrate_bps;
  const bool suspended = bitrate_bps == 0;
  // Has to be worked out before the next line overwrites the old rate. Going from 0 to 300000 is a
  // change, from 300000 to 200000 is not, so the statistics hear only of real transitions.
  const bool suspension_changed = (last_observed_bitrate_bps_ == 0) != suspended;
  last_observed_bitrate_bps_ = bitrate_bps;
  ApplyLossFramerateCap(loss);
  if (suspension_changed) {
    RTC_LOG(LS_INFO) << "Video suspend state changed to: " << (suspended ? "suspended" : "not suspended");
    stats_proxy_->OnSuspendChange(suspended);
  }
  if (adaptation_.quality_scaler() != nullptr) adaptation_.quality_scaler()->SetCurrentBitrate(bitrate_bps);
}

void ViEEncoder::ApplyLossFramerateCap(int loss) {
  // Screen content and exempt streams ignore loss and get the configured maximum, but at least 5
  // fps.
  if (encoder_config_.content_type == VideoEncoderSettings::ContentType::kScreen ||
      encoder_config_.loss_framerate_cap_exempt) {
    source_proxy_.RestrictMaxFramerate(std::max(max_framerate_, 5));
    return;
  }
  const int input_fps = stats_proxy_->GetStats().input_fps;
  // Keeps the highest input rate seen. Were the current rate used, a cap would lower the input and
  // the next cap would be taken from that lower value, shrinking it again on each update.
  if (input_fps > 0) max_input_framerate_ = std::max(max_input_framerate_, input_fps);
  const int fifteenths = LossFramerateFifteenths(loss);
  // With an input maximum under 8 fps a cap would be pointless, as the floor below is 8.
  if (fifteenths == 0 || max_input_framerate_ < 8) return;
  RTC_LOG(LS_VERBOSE) << "if loss happend,we should downscale frame rate: " << max_input_framerate_
                      << " input_fps: " << input_fps;
  // Multiplying before dividing keeps the integer result exact enough: 30 * 8 / 15 is 16. For a
  // maximum of 10 the same loss gives 5, raised to 8.
  source_proxy_.RestrictMaxFramerate(std::max(max_input_framerate_ * fifteenths / 15, 8));
}

void ViEEncoder::Stop() {
  RTC_LOG(LS_INFO) << "Stop";
  // The source is removed first so that it stops delivering frames behind the stop task.
  source_proxy_.SetSource(nullptr, VideoDegradationPreference::kDisabled);
  encoder_queue_.PostTask([this] { StopOnQueue(); });
  // Blocks until StopOnQueue has run, so this must not be called on the encoder queue, where the
  // wait would hold up the very task it waits for.
  shutdown_event_.Wait(rtc::Event::kForever);
}

void ViEEncoder::StopOnQueue() {
  overuse_detector_->StopChecking();
  rate_allocator_.reset();
  bitrate_observer_ = nullptr;
  video_sender_.RegisterExternalEncoder(nullptr, static_cast<uint8_t>(settings_.payload_type), false);
  adaptation_.StopQualityScaler();
  // Signalled last: the caller of Stop may go on as soon as this is set, and by then the encoder
  // and observer must no longer be in use.
  shutdown_event_.Set();
}

void ViEEncoder::OnFrame(const VideoFrame& video_frame) {
  VideoFrame frame = video_frame;
  const int64_t now_us = clock_->TimeInMicroseconds();
  const int64_t now_ms = now_us / 1000;
  // A capture time in the future is pulled back to the present.
  if (frame.timestamp_us() > now_us) frame.set_timestamp_us(now_us);
  int64_t ntp_ms = frame.ntp_time_ms();
  // The frame's own NTP time wins; failing that, its render time, or the current time if that is
  // 0, is moved to the NTP scale. A render time of 5000 with an offset of 1000000 gives 1005000.
  if (ntp_ms <= 0) ntp_ms = (frame.render_time_ms() != 0 ? frame.render_time_ms() : now_ms) + ntp_offset_ms_;
  frame.set_ntp_time_ms(ntp_ms);
  // The RTP timestamp is always derived from the NTP time at 90 ticks per millisecond, replacing
  // the one the frame came with. The cast wraps at 32 bits, as RTP timestamps do.
  frame.set_timestamp(static_cast<uint32_t>(90 * ntp_ms));

  // Times must strictly increase; two frames in the same millisecond would get the same RTP
  // timestamp. Drops are counted and reported together at most once a minute.
  if (ntp_ms <= last_captured_ntp_ms_) {
    ++same_old_drops_since_log_;
    if (now_ms - last_same_old_log_ms_ > kFrameLogIntervalMs) {
      RTC_LOG(LS_WARNING) << "Same/old, " << frame.width() << "x" << frame.height() << ", NTP timestamp (" << ntp_ms
                          << " <= " << last_captured_ntp_ms_ << ") for incoming frame. Dropping."
                          << "last_print_framerate_drop_cnt_  " << same_old_drops_since_log_;
      last_same_old_log_ms_ = now_ms;
      same_old_drops_since_log_ = 0;
    }
    return;
  }
  // The interval is checked here, but the counters belong to the queue, so the flag travels with
  // the frame and EncodeTask logs and resets them.
  bool log_stats = false;
  if (now_ms - last_frame_log_ms_ > kFrameLogIntervalMs) {
    last_frame_log_ms_ = now_ms;
    log_stats = true;
  }
  last_captured_ntp_ms_ = ntp_ms;
  // Raised before posting, as the task may start at once and subtracts its own frame.
  posted_frames_waiting_for_encode_.fetch_add(1);
  encoder_queue_.PostTask([this, frame, now_us, log_stats] { EncodeTask(frame, now_us, log_stats); });
  const int pixels = frame.width() * frame.height();
  if (pixels > largest_input_pixels_) {
    largest_input_pixels_ = pixels;
    RTC_LOG(LS_VERBOSE) << "video_resolution_max_ = " << largest_input_pixels_ << "width = " << frame.width()
                        << "height = " << frame.height();
  }
}

void ViEEncoder::EncodeTask(const VideoFrame& frame, int64_t time_when_posted_us, bool log_stats) {
  // Counted before any drop, so the input statistics include frames that are never encoded.
  stats_proxy_->OnIncomingFrame(frame.width(), frame.height());
  const bool pacer_blocked = pacer_ != nullptr && pacer_->QueueInMs();
  ++captured_frame_count_;
  ++encode_all_count_;
  // fetch_sub returns the old value, so one less is the number of frames behind this one. With
  // three frames waiting, the first task sees 2 and the second 1, and both drop; the third sees 0
  // and encodes the newest picture.
  const int still_waiting = posted_frames_waiting_for_encode_.fetch_sub(1) - 1;
  // For streams configured below 30 fps a filled pacer queue does not cause a drop, only a newer
  // waiting frame does.
  if (max_framerate_ < 30) {
    if (still_waiting == 0) {
      EncodeVideoFrame(frame, time_when_posted_us);
    } else {
      RTC_LOG(LS_VERBOSE) << "Incoming frame dropped due to that the encoder is blocked.";
      ++dropped_frame_count_;
    }
  } else if (still_waiting > 0 || pacer_blocked) {
    RTC_LOG(LS_VERBOSE) << (pacer_blocked ? "Incoming frame dropped due to that the pacesender is blocked."
                                          : "Incoming frame dropped due to that the encoder is blocked.");
    ++dropped_frame_count_;
  } else {
    EncodeVideoFrame(frame, time_when_posted_us);
  }
  if (log_stats) {
    RTC_LOG(LS_INFO) << "Number of frames: captured " << captured_frame_count_ << ", dropped (due to encoder blocked) "
                     << dropped_frame_count_ << ", interval_ms " << kFrameLogIntervalMs << " handle " << this
                     << " encode all cnt " << encode_all_count_;
    // Both counts cover one log period, while encode_all_count_ is not reset here and runs on.
    captured_frame_count_ = 0;
    dropped_frame_count_ = 0;
  }
}

void ViEEncoder::EncodeVideoFrame(const VideoFrame& video_frame, int64_t time_when_posted_us) {
  const int64_t now_ms = NowMs();
  // Called ahead of the checks below, so the callback also sees frames that are then dropped or
  // not encoded during a pause.
  if (pre_encode_callback_ != nullptr) pre_encode_callback_->OnFrame(video_frame);
  // A frame without a buffer, such as one that carries encoded data, counts as no texture.
  const bool is_texture = video_frame.video_frame_buffer() != nullptr &&
                          video_frame.video_frame_buffer()->type() == VideoFrameBuffer::Type::kNative;
  // The first frame, a new size or a switch between texture and memory buffers all force a
  // reconfiguration before this frame is encoded.
  if (!last_frame_info_ || video_frame.width() != last_frame_info_->width ||
      video_frame.height() != last_frame_info_->height || is_texture != last_frame_info_->is_texture) {
    adaptation_.OnFrameSize(video_frame.width(), video_frame.height());
    pending_encoder_reconfiguration_ = true;
    last_frame_info_ = FrameInfo{video_frame.width(), video_frame.height(), is_texture};
    RTC_LOG(LS_INFO) << "Video frame parameters changed: dimensions=" << video_frame.width() << "x"
                     << video_frame.height() << ", texture=" << is_texture << ".";
  }
  if (pending_encoder_reconfiguration_) {
    // A failed reconfiguration costs this frame. ReconfigureEncoder decides through the pending
    // flag whether the next frame tries again.
    if (!ReconfigureEncoder()) return;
    last_parameters_update_ms_ = now_ms;
  } else if (!last_parameters_update_ms_ || now_ms - *last_parameters_update_ms_ >= kParametersUpdateIntervalMs) {
    // Without a reconfiguration the sender's rates are still refreshed once a second, even if no
    // bitrate update arrives.
    video_sender_.UpdateChannelParameters(rate_allocator_.get(), bitrate_observer_);
    last_parameters_update_ms_ = now_ms;
  }

  // At start-up a picture too large for the bitrate is dropped and a lower resolution asked for
  // instead of encoding it badly. At 250000 bps a 640x480 frame has 307200 pixels, over the limit
  // of 76800, so it goes.
  if (adaptation_.initial_rampup() < kInitialDropsOver &&
      encoder_start_bitrate_bps_ >= kMinStartBitrateForInitialDropBps &&
      DropDueToSize(video_frame.width() * video_frame.height())) {
    RTC_LOG(LS_INFO) << "Dropping frame. Too large for target bitrate.";
    AdaptDown(switches_.adapt_resolution_framerate ? kBandwidth : kQuality);
    adaptation_.set_initial_rampup(adaptation_.initial_rampup() + 1);
    return;
  }
  // The first frame to get this far ends the start-up phase, even if fewer than four were dropped.
  adaptation_.set_initial_rampup(kInitialDropsOver);

  // No bitrate means paused. The check comes after reconfiguration, so the codec already fits the
  // current frame size when the rate returns.
  if (last_observed_bitrate_bps_ == 0) {
    if (now_ms - last_pause_log_ms_ >= kPauseLogIntervalMs) {
      RTC_LOG(LS_INFO) << "encoder pause continue 5 seconds" << " handle " << this;
      last_pause_log_ms_ = now_ms;
    }
    return;
  }
  // Moved along with each frame that passes, so the pause message first appears after a full
  // interval without sending.
  last_pause_log_ms_ = now_ms;

  // An empty result means the frame can be used as it is. The optional has to stay alive as long
  // as the reference below, which may point into it.
  const std::optional<VideoFrame> cropped = CropFrame(video_frame);
  const VideoFrame& frame = cropped ? *cropped : video_frame;
  overuse_detector_->OnFrameCaptured(frame, time_when_posted_us);
  CodecSpecificFrameInfo h264_info;
  h264_info.codec_type = kVideoCodecH264;
  // Codec information is passed for H.264 only; other codecs get null.
  video_sender_.AddVideoFrame(frame, codec_type_ == kVideoCodecH264 ? &h264_info : nullptr);
}

bool ViEEncoder::DropDueToSize(int pixels) const {
  // The limits are strict on both sides: at exactly 300000 bps the second tier applies, and a
  // picture of exactly 307200 pixels passes it. From 500000 bps no size is too large.
  if (encoder_start_bitrate_bps_ < 300000) return pixels > 76800;
  if (encoder_start_bitrate_bps_ < 500000) return pixels > 307200;
  return false;
}

std::optional<VideoFrame> ViEEncoder::CropFrame(const VideoFrame& frame) const {
  const int width = frame.width() - crop_width_;
  const int height = frame.height() - crop_height_;
  // There are no pixels to scale here. If the frame carries encoded data and either axis is
  // cropped by more than the limit, only its stated size changes; otherwise the caller keeps the
  // original.
  if (frame.video_frame_buffer() == nullptr) {
    if (frame.encoded_data() == nullptr ||
        (crop_width_ <= kMinPassThroughCrop && crop_height_ <= kMinPassThroughCrop)) {
      return std::nullopt;
    }
    VideoFrame described(frame.encoded_data(), frame.timestamp(), frame.render_time_ms(), frame.rotation(), width,
                         height);
    // The constructor takes neither the encoded size nor the NTP time, so both are carried over by
    // hand.
    described.set_encoded_size(frame.encoded_size());
    described.set_ntp_time_ms(frame.ntp_time_ms());
    return described;
  }
  if (crop_width_ <= 0 && crop_height_ <= 0) return std::nullopt;
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(width, height);
  // For 642x362 against a 640x360 layer the crop is 2 on each axis: one pixel goes from every edge
  // and no resampling is needed. A larger difference on either axis scales the whole picture
  // instead.
  if (crop_width_ <= kMaxCentreCropPixels && crop_height_ <= kMaxCentreCropPixels) {
    buffer->CropAndScaleFrom(*frame.video_frame_buffer(), crop_width_ / 2, crop_height_ / 2, width, height);
  } else {
    buffer->ScaleFrom(*frame.video_frame_buffer());
  }
  VideoFrame scaled(buffer, frame.timestamp(), frame.render_time_ms(), frame.rotation());
  scaled.set_ntp_time_ms(frame.ntp_time_ms());
  return scaled;
}

// Needs last_frame_info_ to be set, which both callers see to. Builds the layers for the current
// frame size, registers the codec, then tells the source, statistics, sink and adaptation.
bool ViEEncoder::ReconfigureEncoder() {
  std::vector<VideoStreamLayer> streams;
  if (encoder_config_.video_stream_factory) {
    streams = encoder_config_.video_stream_factory->CreateEncoderStreams(
        last_frame_info_->width, last_frame_info_->height, encoder_config_.number_of_streams);
  }
  VideoCodecSettings codec;
  // Without a stream factory the list stays empty and ends up here too.
  if (streams.empty() || !VideoCodecInitializer::SetupCodec(encoder_config_, settings_.payload_name,
                                                             settings_.payload_type, streams, nack_enabled_, &codec)) {
    RTC_LOG(LS_ERROR) << "Failed to create encoder configuration.";
    rate_allocator_.reset();
    // Cleared although nothing was configured, so the same frame size does not repeat the failure
    // on each frame; a new configuration or a changed frame tries again.
    pending_encoder_reconfiguration_ = false;
    return false;
  }
  int highest_width = 0;
  int highest_height = 0;
  for (const VideoStreamLayer& stream : streams) {
    highest_width = std::max(highest_width, static_cast<int>(stream.width));
    highest_height = std::max(highest_height, static_cast<int>(stream.height));
  }
  // The layers follow the application's frames: a frame smaller than its
  // highest layer is dropped, not a reason to stop the service.
  if (last_frame_info_->width < highest_width || last_frame_info_->height < highest_height) {
    RTC_LOG(LS_ERROR) << "Frame " << last_frame_info_->width << "x" << last_frame_info_->height
                      << " is smaller than its highest stream " << highest_width << "x" << highest_height
                      << ": dropped.";
    // Here the pending flag stays set, so the next frame starts another attempt.
    return false;
  }
  std::optional<int> new_cap;
  // The cap is taken once per ConfigureEncoder call. Later reconfigurations may follow a reduced
  // frame size, which must not become the new upper limit.
  if (switches_.adapt_resolution_framerate && !max_resolution_set_) {
    new_cap = highest_width * highest_height;
    max_resolution_set_ = true;
  }
  // Cannot be negative, since smaller frames were turned away above. CropFrame uses these values
  // until the next reconfiguration.
  crop_width_ = last_frame_info_->width - highest_width;
  crop_height_ = last_frame_info_->height - highest_height;
  rate_allocator_ = std::make_unique<DefaultLayerBitrateAllocator>(codec);

  // Raised to the codec's minimum, then limited to its maximum, so the maximum wins if the two
  // conflict. A start of 250 kbps with a minimum of 300 becomes 300.
  uint32_t start_kbps = std::max(encoder_start_bitrate_bps_ / 1000, codec.min_bitrate_kbps);
  codec.start_bitrate_kbps = std::min(start_kbps, codec.max_bitrate_kbps);
  max_framerate_ = static_cast<int>(codec.max_framerate);
  RTC_LOG(LS_VERBOSE) << " maxframerate " << max_framerate_;
  source_proxy_.SetConfiguredMaxFramerate(max_framerate_);
  source_proxy_.RestrictMaxFramerate(max_framerate_);

  if (video_sender_.RegisterSendCodec(&codec, number_of_cores_, static_cast<uint32_t>(max_data_payload_length_)) !=
      0) {
    RTC_LOG(LS_ERROR) << "Failed to configure encoder.";
    rate_allocator_.reset();
  }
  video_sender_.UpdateChannelParameters(rate_allocator_.get(), bitrate_observer_);

  // Stands in when there is no allocator: a maximum of 2500 kbps gives 2500000.
  int preferred_bitrate_bps = static_cast<int>(codec.max_bitrate_kbps * 1000);
  if (rate_allocator_) {
    const int send_fps = stats_proxy_->GetSendFrameRate();
    // Before any send rate has been measured, the configured maximum takes its place.
    preferred_bitrate_bps = static_cast<int>(
        rate_allocator_->GetPreferredBitrate(send_fps > 0 ? send_fps : static_cast<uint32_t>(max_framerate_)));
  }
  stats_proxy_->OnEncoderReconfigured(encoder_config_.content_type == VideoEncoderSettings::ContentType::kScreen
                                          ? SendStatisticsProxy::ContentType::kScreen
                                          : SendStatisticsProxy::ContentType::kRealtimeVideo,
                                      preferred_bitrate_bps);
  pending_encoder_reconfiguration_ = false;
  if (sink_ != nullptr) sink_->OnEncoderConfigurationChanged(streams, encoder_config_.min_transmit_bitrate_bps);
  adaptation_.OnReconfigured(max_framerate_, new_cap);
  return true;
}

EncodeCompleteCallback::Result ViEEncoder::Encoded(const EncodedVideoImage& image,
                                                  const CodecSpecificFrameInfo* codec_specific_info,
                                                  const RTPFragmentationHeader* fragmentation) {
  SendStatisticsProxy::EncodedImageInfo info;
  info.encoded_width = static_cast<int32_t>(image.encoded_width);
  info.encoded_height = static_cast<int32_t>(image.encoded_height);
  info.timestamp = image.timestamp;
  info.key_frame = image.frame_type == VideoFrameType::kKey;
  info.qp = image.qp;
  SendStatisticsProxy::CodecInfo codec_info;
  if (codec_specific_info != nullptr) codec_info.codec_type = codec_specific_info->codec_type;
  stats_proxy_->OnSendEncodedImage(info, codec_specific_info != nullptr ? &codec_info : nullptr);
  Result result;
  // With no sink set the picture goes nowhere, and the encoder is told that sending failed.
  result.error = Result::kErrorSendFailed;
  if (sink_ != nullptr) result = sink_->OnEncodedImage(image, codec_specific_info, fragmentation);
  // The task runs after this call returns, when the image and codec information may be gone, so it
  // captures plain values instead of references.
  const uint32_t timestamp = image.timestamp;
  const int64_t sent_us = clock_->TimeInMicroseconds();
  const size_t bits = image.length * 8;
  const int qp = image.qp;
  const bool upper_layer = IsUpperTemporalLayer(codec_specific_info);
  encoder_queue_.PostTask([this, timestamp, sent_us, bits, qp, upper_layer] {
    overuse_detector_->OnFrameSent(timestamp, sent_us);
    QualityScaler* scaler = adaptation_.quality_scaler();
    // Without quality scaling only the overuse detector needs the result.
    if (scaler == nullptr) return;
    scaler->ReportEncodedSize(bits, NowMs());
    // A negative QP means none is known. The size has been reported by then, so it still counts.
    if (qp < 0) return;
    // The scaler's thresholds are those of a stream without temporal
    // layers. Our rate control codes each upper layer in a QP range 2 per
    // layer above the base layer's and with a smaller share of the bits:
    // with three layers a picture of the top layer, half of them, sat some
    // 6 above the base layer's, the average of all ran 2.5-4 above it, and
    // it reached the low threshold only with every layer at its floor. An
    // upper layer's picture counts with the base layer's last QP.
    if (!upper_layer) base_layer_qp_ = qp;
    // With a base layer at QP 30, an upper picture coded at 36 is reported as 30. As long as
    // base_layer_qp_ is negative, the picture's own value is used.
    scaler->ReportQP(upper_layer && base_layer_qp_ >= 0 ? base_layer_qp_ : qp);
  });
  return result;
}

void ViEEncoder::OnFrameDropped() {
  // The scaler is looked up when the task runs, as it may have been stopped since the drop.
  encoder_queue_.PostTask([this] {
    if (adaptation_.quality_scaler() != nullptr) adaptation_.quality_scaler()->ReportDroppedFrame();
  });
}

void ViEEncoder::OnSendRatesUpdated(uint32_t bitrate_bps, uint32_t framerate) {
  // The proxy takes the frame rate first, the reverse of this method's parameters.
  stats_proxy_->OnEncoderStatsUpdate(framerate, bitrate_bps);
}

bool ViEEncoder::AdaptUp(AdaptReason reason) {
  if (!encoder_queue_.IsCurrent()) {
    encoder_queue_.PostTask([this, reason] { AdaptUp(reason); });
    // The result is not known yet when the call is passed to the queue, so false here does not
    // mean that no step up will follow.
    return false;
  }
  return adaptation_.AdaptUp(reason);
}

void ViEEncoder::AdaptDown(AdaptReason reason) {
  if (!encoder_queue_.IsCurrent()) {
    encoder_queue_.PostTask([this, reason] { AdaptDown(reason); });
    return;
  }
  adaptation_.AdaptDown(reason);
}

int64_t ViEEncoder::NowMs() const { return clock_->TimeInMilliseconds(); }

}  // namespace webrtc
