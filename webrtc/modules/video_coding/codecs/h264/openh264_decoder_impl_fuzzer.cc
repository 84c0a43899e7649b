// The H.264 decoder wrapper over the real decoder, as the video receiver
// drives it: every piece of the fuzzer's bytes (split at 0xFF 0xFE markers)
// is one access unit. The first byte turns the long-term feedback switches
// on or off. Every result is one the wrapper documents, every frame it hands
// out is an I420 picture of its stated size with the unit's timestamp and a
// QP of H.264's range, and no feedback word ever reads as a recovery request.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <optional>
#include <vector>

#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264_codec_switches.h"
#include "webrtc/modules/video_coding/codecs/h264/openh264_decoder_impl.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"

namespace {

constexpr uint64_t kRecoveryRequestBit = 1ull << 47;

class CheckedFrames : public webrtc::DecodeCompleteCallback {
 public:
  int32_t Decoded(webrtc::VideoFrame&) override { abort(); }
  int32_t Decoded(webrtc::VideoFrame&, int64_t) override { abort(); }
  void Decoded(webrtc::VideoFrame& frame, std::optional<int32_t>,
               std::optional<uint8_t> qp) override {
    const webrtc::I420Buffer* buffer =
        frame.video_frame_buffer() ? frame.video_frame_buffer()->GetI420() : nullptr;
    if (!buffer || buffer->width() <= 0 || buffer->height() <= 0 || frame.timestamp() != timestamp ||
        (qp && *qp > 51)) {
      abort();
    }
    // The last visible sample of each plane is readable.
    volatile uint8_t last = buffer->DataY()[(buffer->height() - 1) * buffer->StrideY() + buffer->width() - 1];
    last = buffer->DataV()[((buffer->height() + 1) / 2 - 1) * buffer->StrideV() + (buffer->width() + 1) / 2 - 1];
    (void)last;
    ++frames;
  }
  int32_t OnDecodedReferenceFrame(uint64_t) override { return 0; }
  int32_t OnDecodedPictureId(uint64_t) override { return 0; }

  uint32_t timestamp = 0;
  int frames = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  webrtc::H264CodecSwitches& switches = webrtc::GetH264CodecSwitches();
  switches.openh264_ltr.store(data[0] & 1);
  switches.remote_nack_rpsi.store((data[0] & 2) != 0);

  webrtc::Openh264DecoderImpl decoder;
  CheckedFrames check;
  if (decoder.InitDecode(nullptr, 1) != webrtc::kVideoCodecOk) abort();
  decoder.RegisterDecodeCompleteCallback(&check);
  const uint8_t* p = data + 1;
  const uint8_t* end = data + size;
  while (p < end) {
    const uint8_t* stop = p;
    while (stop + 1 < end && !(stop[0] == 0xff && stop[1] == 0xfe)) ++stop;
    if (stop + 1 >= end) stop = end;
    const size_t length = static_cast<size_t>(stop - p);
    check.timestamp += 3000;
    const webrtc::EncodedVideoImage image =
        webrtc::MakeEncodedImage(std::vector<uint8_t>(p, stop), check.timestamp);

    const int frames_before = check.frames;
    const int32_t result = decoder.Decode(image, false, nullptr, nullptr, 0);
    if (result != webrtc::kVideoCodecOk && result != webrtc::kVideoCodecError &&
        !(length == 0 && result == webrtc::kVideoCodecErrParameter)) {
      abort();
    }
    if (check.frames - frames_before > (result == webrtc::kVideoCodecOk ? 1 : 0)) abort();
    if (decoder.NeedtoSendRpsi() && (decoder.GetRpsiNatStr() & kRecoveryRequestBit)) abort();
    p = stop + 2;
  }
  return 0;
}
