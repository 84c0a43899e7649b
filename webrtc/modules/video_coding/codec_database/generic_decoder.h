#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_DECODER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_DECODER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <optional>

#include "webrtc/modules/video_coding/codec_database/receive_callbacks.h"
#include "webrtc/modules/video_coding/encoded_frame_record.h"
#include "webrtc/modules/video_coding/include/video_decoder.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class Clock;
class VCMRenderTiming;

// What the decoding side remembers of a frame while the decoder has it.
struct DecodeFrameInfo {
  int64_t render_time_ms = -1;
  int64_t decode_start_time_ms = -1;
  int rotation = 0;
  uint8_t content_type = 0;
};

// The frames in the decoder by RTP timestamp: a ring of kSize, the oldest
// overwritten when an 11th comes. No lock: the owner locks.
class VCMDecodeInfoMap {
 public:
  static constexpr size_t kSize = 10;

  void Add(uint32_t timestamp, DecodeFrameInfo* info);
  // The info recorded for `timestamp`, dropping older entries on the way;
  // null when it is not there (a newer entry ends the search).
  DecodeFrameInfo* Pop(uint32_t timestamp);

 private:
  struct Slot {
    uint32_t timestamp = 0;
    DecodeFrameInfo* info = nullptr;
  };
  Slot slots_[kSize];
  size_t add_index_ = 0;
  size_t pop_index_ = 0;
};

// Matches the decoder's output to what was recorded at its input, reports
// the decode time to the render timing and hands the frame to the receive
// callback. A frame that cannot be handed on has its access-unit holder
// released.
class VCMDecodedFrameCallback : public DecodeCompleteCallback {
 public:
  VCMDecodedFrameCallback(VCMRenderTiming* timing, Clock* clock);
  VCMDecodedFrameCallback(const VCMDecodedFrameCallback&) = delete;
  VCMDecodedFrameCallback& operator=(const VCMDecodedFrameCallback&) = delete;

  int32_t Decoded(VideoFrame& decoded_image) override;
  int32_t Decoded(VideoFrame& decoded_image, int64_t decode_time_ms) override;
  void Decoded(VideoFrame& decoded_image, std::optional<int32_t> decode_time_ms,
               std::optional<uint8_t> qp) override;
  int32_t OnDecodedReferenceFrame(uint64_t picture_id) override;
  int32_t OnDecodedPictureId(uint64_t /*picture_id*/) override { return 0; }

  void SetReceiveCallback(VCMReceiveCallback* callback) RTC_LOCKS_EXCLUDED(lock_);
  VCMReceiveCallback* ReceiveCallback() RTC_LOCKS_EXCLUDED(lock_);
  void Map(uint32_t timestamp, DecodeFrameInfo* info) RTC_LOCKS_EXCLUDED(lock_);
  DecodeFrameInfo* Pop(uint32_t timestamp) RTC_LOCKS_EXCLUDED(lock_);

 private:
  Clock* const clock_;
  VCMRenderTiming* const timing_;
  rtc::CriticalSection lock_;
  VCMReceiveCallback* receive_callback_ RTC_GUARDED_BY(lock_) = nullptr;
  VCMDecodeInfoMap info_map_ RTC_GUARDED_BY(lock_);
};

// The video coding module's hold on one decoder: it records each frame's
// render facts for the decoded-frame callback and reads the decoder's
// long-term-reference feedback after every decode. An internal decoder is
// owned and deleted with it; an external one (the application's) is only
// borrowed. Decoding thread only.
class VCMGenericDecoder {
 public:
  VCMGenericDecoder(VideoDecoder* decoder, bool is_external);
  VCMGenericDecoder(const VCMGenericDecoder&) = delete;
  VCMGenericDecoder& operator=(const VCMGenericDecoder&) = delete;
  ~VCMGenericDecoder();

  int32_t InitDecode(const VideoCodecSettings* settings, int32_t number_of_cores);
  // The decoder's result for `frame`, decoding started at `now_ms`.
  int32_t Decode(const EncodedFrameRecord& frame, int64_t now_ms);
  int32_t Release() { return decoder_->Release(); }
  int32_t RegisterDecodeCompleteCallback(VCMDecodedFrameCallback* callback);
  bool IsExternal() const { return owned_decoder_ == nullptr; }
  const VideoDecoder* decoder() const { return decoder_; }

  // The decoder's feedback as of the last decode.
  uint32_t idr_nr() const { return idr_nr_; }
  int32_t frame_num() const { return frame_num_; }
  uint64_t rpsi_nat_str() const { return rpsi_nat_str_; }
  bool need_to_send_rpsi() const { return need_to_send_rpsi_; }

 private:
  VCMDecodedFrameCallback* callback_ = nullptr;
  DecodeFrameInfo frame_infos_[VCMDecodeInfoMap::kSize];
  size_t next_frame_info_ = 0;
  VideoDecoder* const decoder_;
  const std::unique_ptr<VideoDecoder> owned_decoder_;  // null when external
  VideoCodecType codec_type_ = kVideoCodecUnknown;
  uint8_t last_key_frame_content_type_ = 0;
  uint32_t idr_nr_ = 0;
  int32_t frame_num_ = 0;
  uint64_t rpsi_nat_str_ = 0;
  bool need_to_send_rpsi_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_GENERIC_DECODER_H_
