/*
 * Drives a borrowed video encoder and stamps its output with encode times. VCMGenericEncoder notes
 * a start time for each stream before it calls the encoder; the encoded image comes back through
 * VCMEncodedFrameCallback::Encoded, which looks up that start by capture time, marks timing frames
 * and forwards the image. InitEncode has to come first, since it sets the stream count, the
 * thresholds and the frame rate, and registers the callback. Later rate changes reach both the
 * encoder and the callback's size limit for outliers. timing_lock_ and params_lock_ are each
 * released before calls go out to the encoder or the next callback.
 */
#include "webrtc/modules/video_coding/codec_database/generic_encoder.h"

#include <algorithm>

#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/video_coding/codec_database/layer_bitrate_allocator.h"
#include "webrtc/modules/video_coding/utility/media_optimizer.h"
#include "webrtc/rtc_base/trace_event.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {

VCMEncodedFrameCallback::VCMEncodedFrameCallback(EncodeCompleteCallback* post_encode_callback,
                                                 VCMMediaOptimizer* media_optimizer)
    : post_encode_callback_(post_encode_callback), media_optimizer_(media_optimizer) {}

void VCMEncodedFrameCallback::SetTimingFramesThresholds(
    const TimingFrameTriggerThresholds& thresholds) {
  rtc::CritScope lock(&timing_lock_);
  thresholds_ = thresholds;
}

void VCMEncodedFrameCallback::OnFrameRateChanged(size_t framerate) {
  rtc::CritScope lock(&timing_lock_);
  framerate_ = framerate;
}

// Streams appear on first mention, here or in OnEncodeStarted, so either call may come first.
void VCMEncodedFrameCallback::OnTargetBitrateChanged(size_t bytes_per_second,
                                                     size_t stream_index) {
  rtc::CritScope lock(&timing_lock_);
  if (timing_infos_.size() < stream_index + 1) timing_infos_.resize(stream_index + 1);
  timing_infos_[stream_index].target_bytes_per_second = bytes_per_second;
}

void VCMEncodedFrameCallback::OnEncodeStarted(int64_t capture_time_ms, size_t stream_index) {
  rtc::CritScope lock(&timing_lock_);
  if (timing_infos_.size() < stream_index + 1) timing_infos_.resize(stream_index + 1);
  // The key must equal the capture_time_ms of the resulting image, or Encoded will not find the
  // start. A second start with the same key replaces the first.
  timing_infos_[stream_index].encode_start_by_capture_ms[capture_time_ms] = rtc::TimeMillis();
}

EncodeCompleteCallback::Result VCMEncodedFrameCallback::Encoded(
    const EncodedVideoImage& image, const CodecSpecificFrameInfo* codec_specific_info,
    const RTPFragmentationHeader* fragmentation) {
  rtc::tracing::AddInstantEvent(rtc::tracing::WebRtcTraceCategory(), "VCMEncodedFrameCallback::Encoded",
                                rtc::tracing::TraceValue::Uint("timestamp", image.timestamp));
  // Only single-stream codecs carry frame information here: stream 0.
  const size_t stream_index = 0;
  {
    rtc::CritScope lock(&timing_lock_);
    if (stream_index < timing_infos_.size()) {
      TimingInfo& timing = timing_infos_[stream_index];
      std::map<int64_t, int64_t>& starts = timing.encode_start_by_capture_ms;
      std::optional<int64_t> encode_start_ms;
      const auto it = starts.find(image.capture_time_ms);
      if (it != starts.end()) {
        encode_start_ms = it->second;
        // Starts up to and including the match go, which also clears those of earlier frames that
        // gave no image: with 100, 133 and 166 stored, an image of 133 leaves only 166.
        starts.erase(starts.begin(), std::next(it));
      } else {
        starts.clear();
      }
      // A timing frame is due for the first image, for another image of the same capture time, and
      // once delay_ms has passed: with a delay of 200 and the last at 1000, the next is due from
      // 1200. The schedule moves on even if no start time was found.
      const bool timing_frame =
          last_timing_frame_time_ms_ == -1 || image.capture_time_ms == last_timing_frame_time_ms_ ||
          image.capture_time_ms >= last_timing_frame_time_ms_ + thresholds_.delay_ms;
      if (timing_frame) last_timing_frame_time_ms_ = image.capture_time_ms;
      // The limit is a percentage of the average frame size. At 125000 bytes per second, 30 frames
      // and 250 percent it is 4166 * 250 / 100 = 10415 bytes. A frame rate of 0 would divide by
      // zero, so the limit is then put one byte above this image.
      const size_t outlier_size =
          framerate_ ? timing.target_bytes_per_second / framerate_ *
                           thresholds_.outlier_ratio_percent / 100
                     : image.length + 1;
      if (encode_start_ms && (timing_frame || image.length >= outlier_size)) {
        // These fields are written through a const reference, and before the image is forwarded,
        // so that the next callback sees them.
        image.is_timing_frame = true;
        image.encode_start_ms = *encode_start_ms;
        image.encode_finish_ms = rtc::TimeMillis();
      }
    }
  }
  Result result = post_encode_callback_->Encoded(image, codec_specific_info, fragmentation);
  // An image that could not be passed on is not counted by the media optimizer.
  if (result.error != Result::kOk) return result;
  if (media_optimizer_) {
    media_optimizer_->UpdateWithEncodedData(image);
    // This flag comes from SetInternalSource; the VCMGenericEncoder constructor does not pass its
    // own on to the callback.
    if (internal_source_) result.drop_next_frame = media_optimizer_->DropFrame();
  }
  return result;
}

void VCMEncodedFrameCallback::OnFrameDropped() { post_encode_callback_->OnFrameDropped(); }

VCMGenericEncoder::VCMGenericEncoder(VideoEncoder* encoder,
                                     VCMEncodedFrameCallback* encoded_frame_callback,
                                     bool internal_source)
    : encoder_(encoder),
      encoded_frame_callback_(encoded_frame_callback),
      internal_source_(internal_source) {}

int32_t VCMGenericEncoder::InitEncode(const VideoCodecSettings* settings,
                                      int32_t number_of_cores, size_t max_payload_size) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "VCMGenericEncoder::InitEncode");
  is_screenshare_ = settings->mode == kScreensharing;
  streams_or_svc_num_ = settings->codec_type == kVideoCodecVP9
                            ? settings->codec_specific.VP9.number_of_spatial_layers
                            : settings->number_of_simulcast_streams;
  // At least one stream is assumed, so the loops over streams also run for settings that name
  // none.
  if (streams_or_svc_num_ == 0) streams_or_svc_num_ = 1;
  encoded_frame_callback_->SetTimingFramesThresholds(settings->timing_frame_thresholds);
  encoded_frame_callback_->OnFrameRateChanged(settings->max_framerate);
  if (encoder_->InitEncode(settings, number_of_cores, max_payload_size) != 0) {
    RTC_LOG(LS_ERROR) << "Failed to initialize the encoder associated with payload name: "
                      << settings->payload_name;
    return -1;
  }
  // Registration follows a successful init, so a refused encoder is not given the callback.
  encoder_->RegisterEncodeCompleteCallback(encoded_frame_callback_);
  return 0;
}

int32_t VCMGenericEncoder::Encode(const VideoFrame& frame,
                                  const CodecSpecificFrameInfo* codec_specific_info,
                                  const std::vector<VideoFrameType>& frame_types) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "VCMGenericEncoder::Encode",
                                       rtc::tracing::TraceValue::Uint("timestamp", frame.timestamp()));
  // Starts are noted before the encoder runs, because Encoded may be called from inside Encode.
  for (size_t i = 0; i < streams_or_svc_num_; ++i) {
    encoded_frame_callback_->OnEncodeStarted(frame.render_time_ms(), i);
  }
  int32_t result = encoder_->Encode(frame, codec_specific_info, &frame_types);
  if (is_screenshare_ && result == kVideoCodecTargetBitrateOvershoot) {
    // The retry keeps the first start time, so a reported encode time can cover both attempts. A
    // second overshoot is returned to the caller.
    result = encoder_->Encode(frame, codec_specific_info, &frame_types);
  }
  return result;
}

void VCMGenericEncoder::SetEncoderParameters(const EncoderParameters& params) {
  bool channel_changed;
  bool rates_changed;
  {
    // Comparing and storing happen in one locked step; the encoder is called afterwards from the
    // caller's params, without the lock.
    rtc::CritScope lock(&params_lock_);
    channel_changed =
        params.loss_rate != encoder_params_.loss_rate || params.rtt_ms != encoder_params_.rtt_ms;
    // Layers are compared one by one, so a new split of the same total also counts as a change.
    rates_changed = !SameAllocation(params.target_bitrate, encoder_params_.target_bitrate) ||
                    params.input_frame_rate != encoder_params_.input_frame_rate;
    encoder_params_ = params;
  }
  if (channel_changed) {
    const int32_t result = encoder_->SetChannelParameters(params.loss_rate, params.rtt_ms);
    if (result != 0) {
      RTC_LOG(LS_WARNING) << "Error set encoder parameters (loss = "
                          << static_cast<int>(params.loss_rate) << ", rtt = " << params.rtt_ms
                          << "): " << result;
    }
  }
  if (rates_changed) {
    const int32_t result =
        encoder_->SetRateAllocation(params.target_bitrate, params.input_frame_rate);
    if (result != 0) {
      RTC_LOG(LS_WARNING) << "Error set encoder rate (total bitrate bps = "
                          << params.target_bitrate.get_sum_bps()
                          << ", framerate = " << params.input_frame_rate << "): " << result;
    }
    encoded_frame_callback_->OnFrameRateChanged(params.input_frame_rate);
    for (size_t i = 0; i < streams_or_svc_num_; ++i) {
      // A stream with no share of its own is given the whole total. With 800000 bps all in layer
      // 0, streams 0 and 1 are both told 100000 bytes per second.
      const uint32_t layer_bps = i < VideoBitrateAllocation::kMaxSpatialLayers
                                     ? params.target_bitrate.GetSpatialLayerSum(i)
                                     : 0;
      encoded_frame_callback_->OnTargetBitrateChanged(
          (layer_bps ? layer_bps : params.target_bitrate.get_sum_bps()) / 8, i);
    }
  }
}

int32_t VCMGenericEncoder::Release() {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "VCMGenericEncoder::Release");
  return encoder_->Release();
}

EncoderParameters VCMGenericEncoder::GetEncoderParameters() const {
  rtc::CritScope lock(&params_lock_);
  return encoder_params_;
}

int32_t VCMGenericEncoder::RequestFrame(const std::vector<VideoFrameType>& frame_types) {
  // Capture time 0 stands in as the key, as there is no captured frame to take one from.
  for (size_t i = 0; i < streams_or_svc_num_; ++i) encoded_frame_callback_->OnEncodeStarted(0, i);
  // The pixels are never read: an internal-source encoder codes its own.
  const VideoFrame frame(I420Buffer::Create(1, 1), 0, 0, kVideoRotation_0);
  return encoder_->Encode(frame, nullptr, &frame_types);
}

}  // namespace webrtc
