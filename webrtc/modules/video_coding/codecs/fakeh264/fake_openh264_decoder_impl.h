#ifndef WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_FAKE_OPENH264_DECODER_IMPL_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_FAKE_OPENH264_DECODER_IMPL_H_

#include <stdint.h>

#include "webrtc/common_video/h264/h264_bitstream_parser.h"
#include "webrtc/modules/video_coding/codec_event_reporter.h"
#include "webrtc/modules/video_coding/include/video_decoder.h"

namespace webrtc {

// The pass-through H.264 "decoder": every access unit goes, unchanged, to
// the decode-complete callback inside a VideoFrame without picture buffer
// whose encoded data is an EncodedDataHolder over a private copy of the
// bytes. Whoever holds the frame last releases the holder. Decoding thread
// only; no lock.
class FakeOpenh264DecoderImpl : public VideoDecoder {
 public:
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;

  FakeOpenh264DecoderImpl();
  ~FakeOpenh264DecoderImpl() override = default;
  FakeOpenh264DecoderImpl(const FakeOpenh264DecoderImpl&) = delete;
  FakeOpenh264DecoderImpl& operator=(const FakeOpenh264DecoderImpl&) = delete;

  // Settings (may be null) give the size the delivered frames carry; -4
  // for settings of another codec.
  int32_t InitDecode(const VideoCodecSettings* settings, int32_t number_of_cores) override;
  // One frame per non-empty access unit; -7 before InitDecode or without
  // callback, -4 for an empty unit or another codec's information.
  int32_t Decode(const EncodedVideoImage& input_image, bool missing_frames,
                 const RTPFragmentationHeader* fragmentation,
                 const CodecSpecificFrameInfo* codec_specific_info,
                 int64_t render_time_ms) override;
  int32_t RegisterDecodeCompleteCallback(DecodeCompleteCallback* callback) override;
  int32_t Release() override;
  bool PrefersLateDecoding() const override { return true; }
  const char* ImplementationName() const override { return "FFmpeg"; }
  // No long-term-reference feedback in pass-through mode.
  uint32_t GetIdrNr() override { return 0; }
  int32_t GetFrameNum() override { return 0; }
  uint64_t GetRpsiNatStr() override { return 0; }
  bool NeedtoSendRpsi() override { return false; }

  // Delivers `access_unit` without the state checks of Decode; -7 without
  // callback (nothing to deliver to).
  int32_t Deliver(const EncodedVideoImage& access_unit);

 private:
  DecodeCompleteCallback* callback_ = nullptr;
  bool initialized_ = false;
  H264BitstreamParser parser_;
  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
  CodecEventReporter events_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODECS_FAKEH264_FAKE_OPENH264_DECODER_IMPL_H_
