#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_ENCODER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_ENCODER_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/include/video_encoder.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class VCMMediaOptimizer;

// What the sender asks of the encoder beside the frames.
struct EncoderParameters {
  VideoBitrateAllocation target_bitrate;
  uint8_t loss_rate = 0;  // fraction of 255
  int64_t rtt_ms = 0;
  uint32_t input_frame_rate = 0;
};

// Every encoded image of the send encoder passes here on its way to the
// video stream encoder: timing frames are marked with their encode times
// and the media optimiser counts what was sent.
class VCMEncodedFrameCallback : public EncodeCompleteCallback {
 public:
  // Neither is owned; `media_optimizer` may be null.
  VCMEncodedFrameCallback(EncodeCompleteCallback* post_encode_callback,
                          VCMMediaOptimizer* media_optimizer);
  VCMEncodedFrameCallback(const VCMEncodedFrameCallback&) = delete;
  VCMEncodedFrameCallback& operator=(const VCMEncodedFrameCallback&) = delete;

  Result Encoded(const EncodedVideoImage& image, const CodecSpecificFrameInfo* codec_specific_info,
                 const RTPFragmentationHeader* fragmentation) override;
  void OnFrameDropped() override;

  void SetInternalSource(bool internal_source) { internal_source_ = internal_source; }
  void SetTimingFramesThresholds(const TimingFrameTriggerThresholds& thresholds)
      RTC_LOCKS_EXCLUDED(timing_lock_);
  void OnFrameRateChanged(size_t framerate) RTC_LOCKS_EXCLUDED(timing_lock_);
  void OnTargetBitrateChanged(size_t bytes_per_second, size_t stream_index)
      RTC_LOCKS_EXCLUDED(timing_lock_);
  void OnEncodeStarted(int64_t capture_time_ms, size_t stream_index)
      RTC_LOCKS_EXCLUDED(timing_lock_);

 private:
  struct TimingInfo {
    size_t target_bytes_per_second = 0;
    std::map<int64_t, int64_t> encode_start_by_capture_ms;
  };

  rtc::CriticalSection timing_lock_;
  bool internal_source_ = false;
  EncodeCompleteCallback* const post_encode_callback_;
  VCMMediaOptimizer* const media_optimizer_;
  std::vector<TimingInfo> timing_infos_ RTC_GUARDED_BY(timing_lock_);
  size_t framerate_ RTC_GUARDED_BY(timing_lock_) = 1;
  int64_t last_timing_frame_time_ms_ RTC_GUARDED_BY(timing_lock_) = -1;
  TimingFrameTriggerThresholds thresholds_ RTC_GUARDED_BY(timing_lock_) = {-1, 0};
};

// The video coding module's hold on the send encoder, which it borrows
// (the application or the media engine owns it): it starts each encode in
// the timing records and hands the encoder only parameters that changed.
class VCMGenericEncoder {
 public:
  VCMGenericEncoder(VideoEncoder* encoder, VCMEncodedFrameCallback* encoded_frame_callback,
                    bool internal_source);
  VCMGenericEncoder(const VCMGenericEncoder&) = delete;
  VCMGenericEncoder& operator=(const VCMGenericEncoder&) = delete;

  // 0, or -1 when the encoder refused the settings.
  int32_t InitEncode(const VideoCodecSettings* settings, int32_t number_of_cores,
                     size_t max_payload_size);
  // A screen-sharing frame the encoder overshot on is coded once more.
  int32_t Encode(const VideoFrame& frame, const CodecSpecificFrameInfo* codec_specific_info,
                 const std::vector<VideoFrameType>& frame_types);
  void SetEncoderParameters(const EncoderParameters& params) RTC_LOCKS_EXCLUDED(params_lock_);
  EncoderParameters GetEncoderParameters() const RTC_LOCKS_EXCLUDED(params_lock_);
  int32_t Release();
  // The encoder's answer.
  int32_t SetPeriodicKeyFrames(bool enable) { return encoder_->SetPeriodicKeyFrames(enable); }
  // An internal-source encoder's own frames, of `frame_types`.
  int32_t RequestFrame(const std::vector<VideoFrameType>& frame_types);
  bool InternalSource() const { return internal_source_; }
  bool SupportsNativeHandle() const { return encoder_->SupportsNativeHandle(); }

 private:
  VideoEncoder* const encoder_;
  VCMEncodedFrameCallback* const encoded_frame_callback_;
  const bool internal_source_;
  mutable rtc::CriticalSection params_lock_;
  EncoderParameters encoder_params_ RTC_GUARDED_BY(params_lock_);
  bool is_screenshare_ = false;
  size_t streams_or_svc_num_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_ENCODER_H_
