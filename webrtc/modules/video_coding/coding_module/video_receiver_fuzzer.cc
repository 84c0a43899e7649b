// The video receiver's DecodeFrame over frames cut from the fuzzer's bytes,
// each one either for the pass-through H.264 decoder, the I420 decoder, a
// payload type without a decoder or payload type 0 (the current decoder),
// with the clock and the process-thread run between them. Whatever reaches
// the receive callback belongs to the frame just decoded: the same bytes
// through the pass-through decoder, a picture of the header's size through
// the I420 decoder; every holder is released once.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <optional>
#include <vector>

#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/coding_module/video_receiver.h"
#include "webrtc/modules/video_coding/render_timing.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

// These numbers have to differ from each other and from 0, because the loop below judges a decode
// result by the payload type alone.
constexpr uint8_t kPassThroughType = 96;
constexpr uint8_t kI420Type = 98;
constexpr uint8_t kNoDecoderType = 99;

// Compares against the record being decoded at that moment, so the decoders must deliver from
// inside DecodeFrame. A frame that arrives outside that call finds current_ null and aborts.
class SameFrame : public webrtc::VCMReceiveCallback {
 public:
  int32_t FrameToRender(webrtc::VideoFrame& frame, std::optional<uint8_t> qp,
                        uint8_t) override {
    // An H.264 QP for 8-bit video ends at 51; an absent QP is accepted.
    if (!current_ || frame.timestamp() != current_->timestamp || (qp && *qp > 51)) abort();
    if (auto* holder = static_cast<webrtc::EncodedDataHolder*>(frame.encoded_data())) {
      // The length is compared before the bytes, so memcmp runs only when both sides have the same
      // size.
      if (frame.video_frame_buffer() ||
          frame.encoded_size() != static_cast<int64_t>(current_->length) ||
          memcmp(holder->data(), current_->buffer.get(), current_->length) != 0) {
        abort();
      }
      // The reference that came with the frame is given back last, since the comparison above
      // still reads the holder's bytes.
      holder->Release();
    } else {
      const auto& buffer = frame.video_frame_buffer();
      // Four header bytes must exist before they are read below.
      if (!buffer || current_->length < 4) abort();
      const uint8_t* header = current_->buffer.get();
      // Width and height are big-endian 16-bit numbers: bytes 1, 64, 0, 240 mean 320 x 240.
      if (buffer->width() != ((header[0] << 8) | header[1]) ||
          buffer->height() != ((header[2] << 8) | header[3])) {
        abort();
      }
    }
    ++delivered;
    return 0;
  }
  int32_t ReceivedDecodedReferenceFrame(uint64_t) override { return 0; }
  void OnIncomingPayloadType(int) override {}
  void OnDecoderImplementationName(const char*) override {}

  // Not owned; points into the loop's record for the length of one DecodeFrame call.
  const webrtc::EncodedVideoImage* current_ = nullptr;
  int delivered = 0;
};

class KeyRequests : public webrtc::VCMFrameTypeCallback {
 public:
  int32_t RequestKeyFrame() override { return 0; }
};

webrtc::VideoCodecSettings ReceiveCodec(webrtc::VideoCodecType type, uint8_t payload_type) {
  webrtc::VideoCodecSettings settings;
  settings.codec_type = type;
  settings.payload_type = payload_type;
  settings.width = 320;
  settings.height = 240;
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The switch is process-wide, so it is turned off again at the end and the next input starts
  // from the same state.
  webrtc::KivGlobalConfig::EnableFake264Decoder(true);
  webrtc::SimulatedClock clock(int64_t{1000000} * 1000);
  webrtc::VCMRenderTiming timing(&clock);
  SameFrame check;
  KeyRequests requests;
  {
    // The inner scope destroys the receiver before the clock, timing and callbacks whose addresses
    // it holds.
    webrtc::VideoReceiver receiver(&clock, &timing);
    receiver.SetReceiveCallback(&check);
    receiver.SetKeyFrameRequestCallback(&requests);
    const webrtc::VideoCodecSettings h264 =
        ReceiveCodec(webrtc::kVideoCodecH264, kPassThroughType);
    const webrtc::VideoCodecSettings i420 = ReceiveCodec(webrtc::kVideoCodecI420, kI420Type);
    if (receiver.SetReceiveCodec(&h264, 1, false) != 0 ||
        receiver.SetReceiveCodec(&i420, 1, false) != 0) {
      abort();
    }
    static const uint8_t kTypes[4] = {0, kPassThroughType, kI420Type, kNoDecoderType};
    uint32_t timestamp = 0;
    size_t at = 0;
    // A frame needs a selector and a length byte; a single byte left at the end is ignored.
    while (at + 2 <= size) {
      const uint8_t selector = data[at];
      // With bit 0x40 the length byte counts 257-fold: 5 gives 5 + 1280 = 1285, and 255 gives
      // 65535.
      const size_t length = data[at + 1] + ((selector & 0x40) ? 256u * data[at + 1] : 0u);
      at += 2;
      // A length beyond the input is cut to what is left. The loop condition keeps at within size,
      // so the subtraction can't wrap.
      const size_t take = length < size - at ? length : size - at;
      webrtc::EncodedFrameRecord record;
      record.payload_type = kTypes[selector & 3];
      record.codec_type = record.payload_type == kI420Type ? webrtc::kVideoCodecI420
                                                           : webrtc::kVideoCodecH264;
      // The spare byte gives an empty frame a real buffer as well.
      record.image.buffer.reset(new uint8_t[take + 1]);
      if (take) memcpy(record.image.buffer.get(), data + at, take);
      record.image.length = take;
      record.image.capacity = take + 1;
      record.image.complete = (selector & 4) == 0;
      record.image.frame_type =
          (selector & 8) ? webrtc::VideoFrameType::kKey : webrtc::VideoFrameType::kDelta;
      // Mostly forward, now and then back or repeated.
      timestamp += (selector & 0x80) ? static_cast<uint32_t>(-3000) : 3000u * ((selector >> 4) & 3);
      // Bit 0x80 steps back by 3000, otherwise bits 0x30 step forward by 0 to 9000. The unsigned
      // sum wraps, so a step back from 0 gives 4294964296.
      record.image.timestamp = timestamp;
      record.render_time_ms = clock.TimeInMilliseconds() + 10;
      at += take;

      check.current_ = &record.image;
      const int before = check.delivered;
      const int32_t result = receiver.DecodeFrame(record);
      check.current_ = nullptr;
      if (check.delivered - before > 1) abort();
      // Success without a decoder is a failure of the receiver. Negative results are accepted for
      // any type, and 1 is the one positive result allowed.
      if (result == 0 && record.payload_type == kNoDecoderType) abort();
      if (result > 0 && result != 1) abort();

      // Moves on by 1, 17, 33 or 49 ms, so time passes even when the timestamp stands still.
      clock.AdvanceTimeMilliseconds(1 + (selector & 0x30));
      if (receiver.TimeUntilNextProcess() <= 0) receiver.Process();
    }
  }
  webrtc::KivGlobalConfig::EnableFake264Decoder(false);
  return 0;
}
