#ifndef WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_H264_ENCODER_IMPL_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_H264_ENCODER_IMPL_H_

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codec/api/codec_api.h"
#include "webrtc/common_video/h264/h264_bitstream_parser.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/video_coding/codec_event_reporter.h"
#include "webrtc/modules/video_coding/include/video_encoder.h"

namespace webrtc {

class Clock;

// How the wrapper makes and destroys its codec encoder; the codec's own
// entry points unless a test gives others.
struct CodecEncoderEntryPoints {
  int (*create)(wels::ISVCEncoder** out) = &wels::WelsCreateEncoder;
  void (*destroy)(wels::ISVCEncoder* encoder) = &wels::WelsDestroyEncoder;
};

// The H.264 encoder: drives the codec's encoder and hands each coded frame
// on with one RTP fragment per NAL unit and the picture information of the
// picture_id extension. The codec is initialised at 1920 x 1920 or more
// and follows the input size by resolution changes, never re-created; key
// frames are rate-limited; the QP range, entropy coding, temporal-layer
// weights and pre-processing follow the H.264 codec switches; long-term
// reference feedback reaches the codec while long-term references are on.
// One encoder thread at a time; no lock.
class H264EncoderImpl : public VideoEncoder {
 public:
  static constexpr int kMinCodecSide = 1920;

  // `codec_name` must be "H264" (any case). `clock` (not owned; the real-time
  // clock when null) times key frames and feedback.
  H264EncoderImpl(const std::string& codec_name, const std::map<std::string, std::string>& params,
                  Clock* clock = nullptr, const CodecEncoderEntryPoints& entry_points = {});
  ~H264EncoderImpl() override;
  H264EncoderImpl(const H264EncoderImpl&) = delete;
  H264EncoderImpl& operator=(const H264EncoderImpl&) = delete;

  int32_t InitEncode(const VideoCodecSettings* settings, int32_t number_of_cores,
                     size_t max_payload_size) override;
  int32_t RegisterEncodeCompleteCallback(EncodeCompleteCallback* callback) override;
  int32_t Release() override;
  // 0 after a coded frame or an empty request, 1 when the codec skipped the
  // frame, -1 when coding failed, -4 for a frame without picture, -7 before
  // InitEncode or without callback.
  int32_t Encode(const VideoFrame& frame, const CodecSpecificFrameInfo* codec_specific_info,
                 const std::vector<VideoFrameType>* frame_types) override;
  int32_t SetChannelParameters(uint32_t packet_loss, int64_t rtt_ms) override;
  // Not supported: -1 (rates come by SetRateAllocation).
  int32_t SetRates(uint32_t bitrate_kbps, uint32_t framerate) override;
  // -4 for a zero sum or frame rate, -7 before InitEncode.
  int32_t SetRateAllocation(const VideoBitrateAllocation& allocation,
                            uint32_t framerate) override;
  ScalingSettings GetScalingSettings() const override;
  bool SupportsNativeHandle() const override { return false; }
  const char* ImplementationName() const override { return "OpenH264"; }

 private:
  void BuildEncoderParams(wels::SWelsEncParamExt* params);
  void ApplyPxfParams(wels::SWelsEncParamExt* params) const;
  void SetQpLimited();
  void SetQpNormal();
  void SetResolution();
  void ApplyLongTermFeedback(const CodecSpecificInfoH264& info, int64_t now_ms);
  // Copies the coded layers into the output image; false when the frame
  // was coded into nothing.
  void AssembleOutput(const wels::SWelsFrameBsInfo& info, size_t input_size);
  bool IsScreenSharing() const { return mode_ != 0; }

  const CodecEncoderEntryPoints entry_points_;
  Clock* const clock_;
  H264BitstreamParser parser_;
  wels::ISVCEncoder* encoder_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int tl_weights_index_ = 0;
  float max_frame_rate_ = 0;
  uint32_t target_bps_ = 0;
  uint32_t max_bps_ = 0;
  int mode_ = 0;
  bool frame_dropping_on_ = false;
  int key_frame_interval_ = 0;
  // 0 non-interleaved, 1 single NAL unit.
  int packetization_mode_ = 1;
  size_t max_payload_size_ = 0;
  int number_of_cores_ = 0;
  int8_t stream_index_ = 0;
  EncodedVideoImage encoded_image_;
  RTPFragmentationHeader fragmentation_;
  // Entries the fragmentation arrays hold: they keep their largest size, so
  // a frame with fewer NAL units than an earlier one reuses them.
  size_t fragment_capacity_ = 0;
  EncodeCompleteCallback* callback_ = nullptr;
  CodecEventReporter events_;
  uint16_t picture_id_;
  uint8_t temporal_layers_ = 1;
  int64_t last_keyframe_time_ms_ = -1;
  bool first_frame_encoded_ = false;
  bool first_key_response_pending_ = true;
  // A key frame asked inside the minimum interval, coded once it passed.
  bool pending_key_frame_ = false;
  int max_qp_ = 0;
  int min_qp_ = 0;
  int entropy_coding_ = 0;
  int64_t last_marking_feedback_ms_ = -1;
  wels::SWelsEncParamExt saved_params_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_H264_ENCODER_IMPL_H_
