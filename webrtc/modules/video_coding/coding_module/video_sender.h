#ifndef WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_VIDEO_SENDER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_VIDEO_SENDER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codec_database/codec_database.h"
#include "webrtc/modules/video_coding/codec_database/generic_encoder.h"
#include "webrtc/modules/video_coding/codec_database/layer_bitrate_allocator.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/modules/video_coding/utility/media_optimizer.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

class Clock;
class FrameDropper;
class VideoFrame;

// Hears the sent bitrate and frame rate once a second.
class SendRateObserver {
 public:
  virtual ~SendRateObserver() = default;
  virtual void OnSendRatesUpdated(uint32_t bitrate_bps, uint32_t framerate) = 0;
};

// The send half of the video coding module: frames from the video stream
// encoder pass the frame dropper to the generic encoder of the registered
// send codec; key-frame requests and long-term-reference feedback wait per
// stream for the next frame. At most 45 frames in a row are dropped.
//
// Locks: the encoder lock around the encoder and the codec database, the
// parameter lock around the rest; the encoder lock is always taken first.
class VideoSender : public Module {
 public:
  static constexpr int kMaxConsecutiveDrops = 45;
  static constexpr int64_t kStatisticsPeriodMs = 1000;

  // `post_encode_callback` (not owned) gets every encoded image;
  // `send_rate_observer` may be null. `frame_dropper` replaces the media
  // optimiser's own (tests script one).
  VideoSender(Clock* clock, EncodeCompleteCallback* post_encode_callback,
              SendRateObserver* send_rate_observer,
              std::unique_ptr<FrameDropper> frame_dropper = nullptr);
  VideoSender(const VideoSender&) = delete;
  VideoSender& operator=(const VideoSender&) = delete;
  ~VideoSender();

  // -4 without settings, -6 when the encoder refused them.
  int32_t RegisterSendCodec(const VideoCodecSettings* settings, uint32_t number_of_cores,
                            uint32_t max_payload_size) RTC_LOCKS_EXCLUDED(encoder_lock_);
  // Null deregisters `payload_type`, which must be registered. A registered
  // encoder must outlive the sender or be deregistered first.
  void RegisterExternalEncoder(VideoEncoder* encoder, uint8_t payload_type, bool internal_source)
      RTC_LOCKS_EXCLUDED(encoder_lock_);
  int32_t SetChannelParameters(uint32_t target_bitrate_bps, uint8_t loss_rate, int64_t rtt_ms,
                               LayerBitrateAllocator* allocator,
                               AllocationUpdateObserver* observer)
      RTC_LOCKS_EXCLUDED(encoder_lock_, params_lock_);
  void UpdateChannelParameters(LayerBitrateAllocator* allocator,
                               AllocationUpdateObserver* observer)
      RTC_LOCKS_EXCLUDED(params_lock_);
  // 0 also for a dropped or skipped frame; -7 without encoder, -4 for a
  // frame of another size or one that cannot be converted, else the
  // encoder's error.
  int32_t AddVideoFrame(const VideoFrame& frame, CodecSpecificFrameInfo* codec_specific_info)
      RTC_LOCKS_EXCLUDED(encoder_lock_, params_lock_);
  // -1 for a stream index past the streams.
  int32_t IntraFrameRequest(size_t stream_index) RTC_LOCKS_EXCLUDED(encoder_lock_, params_lock_);
  int32_t SetLtrFeedback(size_t stream_index, uint64_t rpsi_nat_str)
      RTC_LOCKS_EXCLUDED(params_lock_);

  int64_t TimeUntilNextProcess() override;
  void Process() override;

 private:
  EncoderParameters UpdateEncoderParameters(const EncoderParameters& params,
                                            LayerBitrateAllocator* allocator,
                                            uint32_t target_bitrate_bps)
      RTC_LOCKS_EXCLUDED(encoder_lock_);
  void SetEncoderParameters(EncoderParameters params, bool has_internal_source)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(encoder_lock_);

  Clock* const clock_;
  rtc::CriticalSection encoder_lock_ RTC_ACQUIRED_BEFORE(params_lock_);
  VCMGenericEncoder* encoder_ RTC_GUARDED_BY(encoder_lock_) = nullptr;
  VCMMediaOptimizer media_optimizer_;
  VCMEncodedFrameCallback encoded_frame_callback_;
  EncodeCompleteCallback* const post_encode_callback_;
  SendRateObserver* const send_rate_observer_;
  CodecDatabase codec_database_ RTC_GUARDED_BY(encoder_lock_);
  int64_t last_statistics_run_ms_;
  VideoCodecSettings current_codec_ RTC_GUARDED_BY(encoder_lock_);

  rtc::CriticalSection params_lock_;
  EncoderParameters encoder_params_ RTC_GUARDED_BY(params_lock_);
  bool encoder_has_internal_source_ RTC_GUARDED_BY(params_lock_) = false;
  std::vector<VideoFrameType> next_frame_types_ RTC_GUARDED_BY(params_lock_);
  int consecutive_drops_ RTC_GUARDED_BY(params_lock_) = 0;
  // Per stream: the last marking and recovery feedback words and whether
  // one came since the last frame.
  std::vector<uint64_t> ltr_marking_ RTC_GUARDED_BY(params_lock_);
  std::vector<uint64_t> ltr_recovery_ RTC_GUARDED_BY(params_lock_);
  std::vector<bool> has_ltr_marking_ RTC_GUARDED_BY(params_lock_);
  std::vector<bool> has_ltr_recovery_ RTC_GUARDED_BY(params_lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_VIDEO_SENDER_H_
