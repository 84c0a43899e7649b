#ifndef WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_VIDEO_RECEIVER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_VIDEO_RECEIVER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/video_coding/codec_database/codec_database.h"
#include "webrtc/modules/video_coding/codec_database/generic_decoder.h"
#include "webrtc/modules/video_coding/codec_database/receive_callbacks.h"
#include "webrtc/modules/video_coding/coding_module/legacy_receiver.h"
#include "webrtc/modules/video_coding/coding_module/periodic_timer.h"
#include "webrtc/modules/video_coding/encoded_frame_record.h"
#include "webrtc/modules/video_coding/include/video_encoder.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

class Clock;
class VCMRenderTiming;

// The protection of a received stream.
enum VCMVideoProtection {
  kProtectionNone = 0,
  kProtectionNack = 1,
  kProtectionFEC = 2,
  kProtectionNackFEC = 3,
};

// The decode stage of a received video stream: each frame from the frame
// buffer goes to the decoder of its payload type; failures schedule a
// key-frame request, which the process-thread run sends (and, with the
// pass-through decoder, one every 2 s). After every decode it keeps the
// decoder's long-term-reference feedback for the receive stream.
//
// Locks: the receive lock around the decoding path, then the decoded-frame
// callback's; the process lock only for callbacks and flags.
class VideoReceiver : public Module {
 public:
  static constexpr int64_t kStatisticsPeriodMs = 1000;
  static constexpr int64_t kRetransmissionPeriodMs = 10;
  static constexpr int64_t kKeyRequestPeriodMs = 500;
  static constexpr int64_t kPassThroughKeyRequestMs = 2000;

  // `timing` (not owned) must outlive the receiver; `pre_decode_observer`
  // (may be null) sees each frame before it is decoded.
  VideoReceiver(Clock* clock, VCMRenderTiming* timing,
                EncodeCompleteCallback* pre_decode_observer = nullptr);
  VideoReceiver(const VideoReceiver&) = delete;
  VideoReceiver& operator=(const VideoReceiver&) = delete;
  ~VideoReceiver();

  // The decoding thread's entry for each frame: 0, or -8 without a
  // decoder, or the decoder's result.
  int32_t DecodeFrame(const EncodedFrameRecord& frame) RTC_LOCKS_EXCLUDED(receive_lock_);
  // 1 without a key-frame request callback (the request stays scheduled).
  int32_t RequestKeyFrame() RTC_LOCKS_EXCLUDED(process_lock_);

  int64_t TimeUntilNextProcess() override;
  void Process() override;

  void SetRtt(int64_t rtt_ms) RTC_LOCKS_EXCLUDED(receive_lock_);
  int32_t SetProtection(VCMVideoProtection protection, bool enable)
      RTC_LOCKS_EXCLUDED(receive_lock_);
  int32_t SetErrorMode(VCMDecodeErrorMode mode);
  int32_t SetNackLimits(size_t max_nack_list_size, int max_packet_age_to_nack,
                        int max_incomplete_time_ms) RTC_LOCKS_EXCLUDED(process_lock_);
  int32_t SetReceiveCallback(VCMReceiveCallback* callback) RTC_LOCKS_EXCLUDED(receive_lock_);
  int32_t SetStatisticsCallback(VCMReceiveStatisticsCallback* callback)
      RTC_LOCKS_EXCLUDED(process_lock_);
  int32_t SetKeyFrameRequestCallback(VCMFrameTypeCallback* callback)
      RTC_LOCKS_EXCLUDED(process_lock_);
  int32_t SetPacketRequestCallback(VCMPacketRequestCallback* callback)
      RTC_LOCKS_EXCLUDED(process_lock_);
  // With a decoder registers it for `payload_type`; null deregisters the
  // type, which must be registered.
  void SetExternalDecoder(VideoDecoder* decoder, uint8_t payload_type)
      RTC_LOCKS_EXCLUDED(receive_lock_);
  // -4 without settings, -1 when the codec database refuses them.
  int32_t SetReceiveCodec(const VideoCodecSettings* settings, int32_t number_of_cores,
                          bool require_key_frame) RTC_LOCKS_EXCLUDED(receive_lock_);
  int32_t SetMinPlayoutDelay(int min_playout_delay_ms);
  int32_t SetRenderDelay(int render_delay_ms);
  int32_t TargetDelay() const;
  // Stops the legacy jitter buffer and wakes whoever waits on it.
  void ShutdownDecoding();

  // The decoder's feedback after the last decode.
  int idr_nr() const { return idr_nr_.load(std::memory_order_relaxed); }
  int cur_frame_num() const { return cur_frame_num_.load(std::memory_order_relaxed); }
  uint64_t rpsi_nat_str() const { return rpsi_nat_str_.load(std::memory_order_relaxed); }
  bool need_to_send_rpsi() const { return need_to_send_rpsi_.load(std::memory_order_relaxed); }
  // Written by the receive stream after each good decode.
  std::atomic<int> last_cor_fn_{-1};

  bool key_request_scheduled() RTC_LOCKS_EXCLUDED(process_lock_);
  VCMLegacyReceiver& legacy_receiver() { return receiver_; }

 private:
  int32_t Decode(const EncodedFrameRecord& frame) RTC_EXCLUSIVE_LOCKS_REQUIRED(receive_lock_);
  void ScheduleKeyRequest() RTC_LOCKS_EXCLUDED(process_lock_);

  Clock* const clock_;
  rtc::CriticalSection process_lock_;
  rtc::CriticalSection receive_lock_;
  VCMRenderTiming* const timing_;
  VCMLegacyReceiver receiver_;
  VCMDecodedFrameCallback decoded_frame_callback_;
  VCMFrameTypeCallback* frame_type_callback_ RTC_GUARDED_BY(process_lock_) = nullptr;
  VCMReceiveStatisticsCallback* receive_stats_callback_ RTC_GUARDED_BY(process_lock_) = nullptr;
  VCMPacketRequestCallback* packet_request_callback_ RTC_GUARDED_BY(process_lock_) = nullptr;
  bool schedule_key_request_ RTC_GUARDED_BY(process_lock_) = false;
  size_t max_nack_list_size_ RTC_GUARDED_BY(process_lock_) = 0;
  CodecDatabase codec_database_ RTC_GUARDED_BY(receive_lock_);
  EncodeCompleteCallback* const pre_decode_observer_;
  VCMPeriodicTimer receive_stats_timer_;
  VCMPeriodicTimer retransmission_timer_;
  VCMPeriodicTimer key_request_timer_;
  int64_t last_periodic_key_request_ms_;
  std::atomic<int> idr_nr_{-1};
  std::atomic<int> cur_frame_num_{0};
  std::atomic<uint64_t> rpsi_nat_str_{0};
  std::atomic<bool> need_to_send_rpsi_{false};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODING_MODULE_VIDEO_RECEIVER_H_
