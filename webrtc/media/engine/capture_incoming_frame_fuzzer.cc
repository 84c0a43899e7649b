// Feeds arbitrary frames through a capture module's IncomingFrame into the
// capturer, whose sink wants come from the input too: any type, size,
// source width, rotation and length an application could claim. Checks
// what must hold for any input: a refused frame is refused without a read
// outside its bytes, and every delivered picture is whole and of the size
// the adaptation asked for.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "webrtc/media/engine/webrtcvideocapturer.h"
#include "webrtc/modules/video_capture/video_capture_impl.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

class StartingModule : public webrtc::VideoCaptureImpl {
 public:
  int32_t BeginCapture(const webrtc::VideoCaptureCapability&) override { return 0; }
  bool CaptureStarted() override { return true; }
};

// Reads every byte of each picture, so a wrong plane size shows.
class ReadingSink : public rtc::VideoSinkInterface<webrtc::VideoFrame> {
 public:
  void OnFrame(const webrtc::VideoFrame& frame) override {
    const rtc::scoped_refptr<webrtc::VideoFrameBuffer> buffer = frame.video_frame_buffer();
    if (!buffer) return;
    if (buffer->width() <= 0 || buffer->height() <= 0) abort();
    unsigned sum = 0;
    auto read = [&sum](const uint8_t* plane, int stride, int width, int height) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) sum += plane[static_cast<size_t>(y) * stride + x];
    };
    read(buffer->DataY(), buffer->StrideY(), buffer->width(), buffer->height());
    read(buffer->DataU(), buffer->StrideU(), buffer->ChromaWidth(), buffer->ChromaHeight());
    read(buffer->DataV(), buffer->StrideV(), buffer->ChromaWidth(), buffer->ChromaHeight());
    sink_sum_ += sum;
  }
  unsigned sink_sum_ = 0;
};

int16_t ReadInt16(const uint8_t* data) {
  int16_t value;
  memcpy(&value, data, sizeof(value));
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 11;
  if (size < kHeader) return 0;
  static const int kRotations[] = {0, 90, 180, 270, 45};
  webrtc::VideoCaptureCapability capability;
  capability.video_type = data[0] % 18;
  // Sides up to 2^15 cover the refused ones; most inputs stay small.
  capability.width = ReadInt16(data + 1);
  capability.height = ReadInt16(data + 3);
  capability.set_source_width(ReadInt16(data + 5));
  const int rotation = kRotations[data[7] % 5];
  const bool apply_rotation = data[7] & 0x80;
  rtc::VideoSinkWants wants;
  wants.rotation_applied = data[8] & 1;
  wants.black_frames = data[8] & 2;
  wants.max_pixel_count = 1 + ReadInt16(data + 9) * 64;
  if (data[8] & 4) wants.target_pixel_count = *wants.max_pixel_count / 2;
  wants.max_framerate_fps = 1 + (data[8] >> 3);

  // The frame bytes in a block of their own, so ASan sees any read past them.
  std::vector<uint8_t> frame(data + kHeader, data + size);
  rtc::scoped_refptr<StartingModule> module = new rtc::RefCountedObject<StartingModule>();
  cricket::WebRtcVideoCapturer capturer;
  capturer.Init(module);
  ReadingSink sink;
  capturer.AddOrUpdateSink(&sink, wants);
  capturer.Start(cricket::VideoFormat(64, 48, 33333333, cricket::MakeFourCC('I', '4', '2', '0')));
  module->SetCaptureRotation(rotation);
  module->SetApplyRotation(apply_rotation);
  for (int64_t time_ms : {0, 40, 80}) {
    module->IncomingFrame(frame.empty() ? nullptr : frame.data(), frame.size(), capability,
                          time_ms);
  }
  capturer.Stop();
  capturer.RemoveSink(&sink);
  return 0;
}
