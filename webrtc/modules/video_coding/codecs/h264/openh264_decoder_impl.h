#ifndef WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_OPENH264_DECODER_IMPL_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_OPENH264_DECODER_IMPL_H_

#include <stdint.h>

#include <atomic>

#include "codec/api/codec_api.h"
#include "webrtc/api/video/i420_buffer_pool.h"
#include "webrtc/common_video/h264/h264_bitstream_parser.h"
#include "webrtc/modules/video_coding/codec_event_reporter.h"
#include "webrtc/modules/video_coding/include/video_decoder.h"

namespace webrtc {

// How the wrapper makes and destroys its codec decoder; the codec's own
// entry points unless a test gives others.
struct CodecDecoderEntryPoints {
  long (*create)(wels::ISVCDecoder** out) = &wels::WelsCreateDecoder;
  void (*destroy)(wels::ISVCDecoder* decoder) = &wels::WelsDestroyDecoder;
};

// The H.264 decoder: each access unit goes through the codec's decoder,
// each picture it outputs is copied into an I420 frame for the
// decode-complete callback with the access unit's last slice QP. After
// every decode it also reads the decoder's IDR picture id, frame number
// and long-term marking and, with long-term references on and the peer's
// "nack rpsi", prepares the feedback word the receiver sends back.
// Pictures go into pooled buffers, so steady decoding allocates none.
// Decoding thread only; no lock.
class Openh264DecoderImpl : public VideoDecoder {
 public:
  explicit Openh264DecoderImpl(const CodecDecoderEntryPoints& entry_points = {});
  ~Openh264DecoderImpl() override;
  Openh264DecoderImpl(const Openh264DecoderImpl&) = delete;
  Openh264DecoderImpl& operator=(const Openh264DecoderImpl&) = delete;

  // -4 for settings of another codec; -1 when the codec decoder cannot be
  // made or initialised. A second call releases the first decoder.
  int32_t InitDecode(const VideoCodecSettings* settings, int32_t number_of_cores) override;
  // 0 also when the codec holds the picture back; -1 for a decoding error,
  // -4 for an empty unit or another codec's information, -7 before
  // InitDecode or without callback.
  int32_t Decode(const EncodedVideoImage& input_image, bool missing_frames,
                 const RTPFragmentationHeader* fragmentation,
                 const CodecSpecificFrameInfo* codec_specific_info,
                 int64_t render_time_ms) override;
  int32_t RegisterDecodeCompleteCallback(DecodeCompleteCallback* callback) override;
  int32_t Release() override;
  bool PrefersLateDecoding() const override { return true; }
  const char* ImplementationName() const override { return "FFmpeg"; }
  uint32_t GetIdrNr() override { return last_idr_pic_id_; }
  int32_t GetFrameNum() override { return static_cast<int32_t>(last_frame_num_); }
  uint64_t GetRpsiNatStr() override { return rpsi_nat_str_; }
  // True only right after the decode that produced the feedback.
  bool NeedtoSendRpsi() override { return need_to_send_rpsi_; }

  // Frames decoded without error in this process while the PSNR output
  // mode is on.
  static uint64_t CorrectlyDecodedFrames();

 private:
  void UpdateLongTermFeedback(wels::DECODING_STATE state, const wels::SWelsDecBufferInfo& info);
  // The decoded picture in a pooled buffer; a buffer of its own while the
  // sinks hold every pooled one. Null when no memory is left.
  rtc::scoped_refptr<I420Buffer> CopyPicture(uint8_t* const planes[3],
                                             const wels::SWelsDecBufferInfo& info);

  const CodecDecoderEntryPoints entry_points_;
  uint32_t last_idr_pic_id_ = 0xFFFFFFFFu;
  uint32_t last_frame_num_ = 0xFFFFFFFFu;
  bool need_to_send_rpsi_ = false;
  uint64_t rpsi_nat_str_ = 0;
  wels::ISVCDecoder* decoder_ = nullptr;
  DecodeCompleteCallback* callback_ = nullptr;
  H264BitstreamParser parser_;
  CodecEventReporter events_;
  I420BufferPool buffer_pool_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODECS_H264_OPENH264_DECODER_IMPL_H_
