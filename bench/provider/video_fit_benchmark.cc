// Per-frame cost of the sink adapter at 720p and 1080p: each fit mode to a
// 4:3 640x480 target (and 1:1 for stretch) through OnFrame, and raw NV12 and
// BGRA frames converted to I420 through ConvertAndForward; references in the
// same run: memcpy of the frame and libswscale's sws_scale doing the same
// scaling or conversion (the library `ffmpeg -benchmark` runs). Padding has
// no swscale counterpart: its reference is the memcpy.
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "bench/support/swscale_reference.h"
#include "benchmark/benchmark.h"
#include "ua/provider/modules/video_sink_adapter.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"


namespace {

struct Size {
  int width;
  int height;
};
constexpr Size k720p{1280, 720};
constexpr Size k1080p{1920, 1080};
constexpr Size kTarget{640, 480};

// The fixed seed gives the same bytes on every call, so runs can be compared and an adapter and
// its reference read the same kind of data.
std::vector<uint8_t> RandomBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  std::mt19937 random(7);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

rtc::scoped_refptr<webrtc::I420Buffer> RandomI420(Size size) {
  const std::vector<uint8_t> bytes =
      RandomBytes(webrtc::CalcBufferSize(webrtc::VideoType::kI420, size.width, size.height));
  // Chroma sizes round up so that odd dimensions keep their last column and row. At 720p U starts
  // at 921600 and V 640 * 360 = 230400 bytes later. The planes point into a local vector, so the
  // returned buffer has to hold its own copy.
  const int chroma = (size.width + 1) / 2;
  const uint8_t* y = bytes.data();
  const uint8_t* u = y + size.width * size.height;
  const uint8_t* v = u + chroma * ((size.height + 1) / 2);
  return webrtc::I420Buffer::Copy(size.width, size.height, y, size.width, u, chroma, v, chroma);
}

// Implements both sink interfaces so that one class can end the Fit and the Convert path. It
// touches only the first plane's pointer, which keeps the consumer's share of the time close to
// nothing.
class Discard : public ProviderVideoSink, public SdkFrameSink {
 public:
  explicit Discard(SinkWants wants = SinkWants()) : wants_(wants) {}
  int OnFrame(const SdkVideoFrame* frame) override {
    benchmark::DoNotOptimize(frame->planes[0]);
    return 0;
  }
  SinkWants GetWants() override { return wants_; }
  void OnFrame(const SdkVideoFrame& frame) override { benchmark::DoNotOptimize(frame.planes[0]); }

 private:
  const SinkWants wants_;
};

// Copies as many bytes as an I420 frame has: 1382400 at 720p, 3110400 at 1080p.
void Memcpy(benchmark::State& state, Size size) {
  const size_t bytes = webrtc::CalcBufferSize(webrtc::VideoType::kI420, size.width, size.height);
  const std::vector<uint8_t> from = RandomBytes(bytes);
  std::vector<uint8_t> to(bytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
}

void Fit(benchmark::State& state, Size size, int mode) {
  Discard consumer;
  ProviderSinkWants wants;
  // Mode 3 asks for 480x480 and the other modes for 640x480. The swscale stretch reference in
  // Register uses the same square, so the two must change together.
  wants.width = mode == 3 ? kTarget.height : kTarget.width;
  wants.height = kTarget.height;
  wants.scale_mode = mode;
  VideoSinkAdapter adapter(&consumer, wants);
  // The frame is made once, ahead of the loop, so only the adapter's work on it is timed.
  const webrtc::VideoFrame frame(RandomI420(size), 0, 0, webrtc::kVideoRotation_0);
  for (auto _ : state) adapter.OnFrame(frame);
}

void Convert(benchmark::State& state, Size size, webrtc::VideoType type) {
  Discard sink(SinkWants{0, 0, 0, SdkVideoFrame::kI420});
  VideoSinkAdapter adapter(&sink, sink.GetWants());
  const std::vector<uint8_t> bytes = RandomBytes(webrtc::CalcBufferSize(type, size.width, size.height));
  SdkVideoFrame frame;
  // The frame only points at the bytes, so the vector must live until the loop ends.
  frame.data = bytes.data();
  frame.data_length = bytes.size();
  frame.source_strides[0] = size.width;
  frame.type = static_cast<int32_t>(type);
  frame.width = size.width;
  frame.height = size.height;
  for (auto _ : state) adapter.ConvertAndForward(frame);
}

// sws_scale from `in` at `source` (the centred crop of `crop` columns and
// rows when given) to yuv420p at `destination`.
void Swscale(benchmark::State& state, Size source, Size crop, Size destination, AVPixelFormat in) {
  // Four bytes per pixel is what BGRA needs, the largest of the three formats; NV12 and I420 use
  // only the first 1.5 bytes per pixel.
  const std::vector<uint8_t> input = RandomBytes(static_cast<size_t>(source.width) * source.height * 4);
  // The division comes before the mask, so the offset is halved and then rounded down to an even
  // number: 161 would become 160. Even offsets can be halved again for chroma without shifting it
  // against luma. For the 4:3 crop, left is 160 at 720p and 240 at 1080p, and top is 0.
  const int left = (source.width - crop.width) / 2 & ~1;
  const int top = (source.height - crop.height) / 2 & ~1;
  const uint8_t* y = input.data();
  const uint8_t* src_planes[3];
  int src_strides[3];
  // The crop offsets are not applied to BGRA or NV12, so for these the crop has to equal the
  // source, as it does in Register.
  if (in == AV_PIX_FMT_BGRA) {
    src_planes[0] = y;
    src_strides[0] = source.width * 4;
  } else if (in == AV_PIX_FMT_NV12) {
    src_planes[0] = y;
    // U and V alternate in one plane at half width, two bytes a pair, so its rows are as long as
    // the luma rows.
    src_planes[1] = y + source.width * source.height;
    src_strides[0] = src_strides[1] = source.width;
  } else {
    const uint8_t* u = y + source.width * source.height;
    const uint8_t* v = u + source.width * source.height / 4;
    // Cropping only moves the start of each plane; the strides stay those of the full source so
    // that each row steps over the columns left out. At 720p luma starts 160 bytes in and each
    // chroma plane 80.
    src_planes[0] = y + top * source.width + left;
    src_planes[1] = u + top / 2 * (source.width / 2) + left / 2;
    src_planes[2] = v + top / 2 * (source.width / 2) + left / 2;
    src_strides[0] = source.width;
    src_strides[1] = src_strides[2] = source.width / 2;
  }
  kiv_bench::TimeSwscaleToI420(state, crop.width, crop.height, in, src_planes, src_strides,
                               destination.width, destination.height, SWS_BILINEAR);
}

// Registers 13 benchmarks for each of the two sizes, with the size as suffix, as in
// Ours_FitMode3/720p, so that ours and its references can be matched by name.
void Register() {
  for (const auto& [name, size] : {std::pair<const char*, Size>{"720p", k720p}, {"1080p", k1080p}}) {
    const std::string suffix = std::string("/") + name;
    // Multiplying first matters in integers, where 4 / 3 alone would be 1: 720 gives 960 columns
    // and 1080 gives 1440.
    const Size crop{size.height * 4 / 3, size.height};  // the 4:3 centre
    benchmark::RegisterBenchmark(("Memcpy_I420Frame" + suffix).c_str(), Memcpy, size);
    for (int mode = 1; mode <= 6; ++mode)
      benchmark::RegisterBenchmark(("Ours_FitMode" + std::to_string(mode) + suffix).c_str(), Fit,
                                   size, mode);
    benchmark::RegisterBenchmark(("Swscale_CropAndScaleTo640x480" + suffix).c_str(), Swscale, size,
                                 crop, kTarget, AV_PIX_FMT_YUV420P);
    // The whole picture goes in uncropped, squeezed to the square that Fit requests in mode 3.
    benchmark::RegisterBenchmark(("Swscale_StretchTo480x480" + suffix).c_str(), Swscale, size,
                                 size, Size{kTarget.height, kTarget.height}, AV_PIX_FMT_YUV420P);
    benchmark::RegisterBenchmark(("Ours_Nv12ToI420" + suffix).c_str(), Convert, size,
                                 webrtc::VideoType::kNV12);
    benchmark::RegisterBenchmark(("Swscale_Nv12ToI420" + suffix).c_str(), Swscale, size, size,
                                 size, AV_PIX_FMT_NV12);
    benchmark::RegisterBenchmark(("Ours_BgraToI420" + suffix).c_str(), Convert, size,
                                 webrtc::VideoType::kBGRA);
    benchmark::RegisterBenchmark(("Swscale_BgraToI420" + suffix).c_str(), Swscale, size, size,
                                 size, AV_PIX_FMT_BGRA);
  }
}

// Initialising this constant runs Register before main, so the benchmarks exist when the library
// looks for them. The comma drops the void result and yields true. The sizes used there are
// constexpr and thus already set.
const bool kRegistered = (Register(), true);

}  // namespace
