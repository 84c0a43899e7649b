// Ours: ConvertToI420 (plain and with a quarter turn), I420Buffer::RotateFrom,
// CropAndScaleFrom to half size and the whole IncomingFrame; references:
// memcpy of the same frame and libswscale's sws_scale converting or scaling
// the same frames (the library ffmpeg's -benchmark runs).

#include <string.h>

#include <random>
#include <vector>

#include "bench/support/swscale_reference.h"
#include "benchmark/benchmark.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/modules/video_capture/capture_frame_conversion.h"
#include "webrtc/modules/video_capture/video_capture_impl.h"
#include "webrtc/rtc_base/refcountedobject.h"


namespace webrtc {
namespace {

struct Size {
  int width;
  int height;
};
constexpr Size k720p{1280, 720};
constexpr Size k1080p{1920, 1080};

// A seeded NV12 frame of the size.
std::vector<uint8_t> Nv12Frame(Size size) {
  std::vector<uint8_t> frame(CalcBufferSize(VideoType::kNV12, size.width, size.height));
  // The fixed seed gives the same bytes on every run, which keeps results comparable.
  std::mt19937 random(5);
  for (uint8_t& byte : frame) byte = static_cast<uint8_t>(random());
  return frame;
}

// Gets its pixels by converting the seeded NV12 frame, so the I420 benchmarks depend on
// ConvertToI420 for their input, though not for their timing.
rtc::scoped_refptr<I420Buffer> I420Frame(Size size) {
  const std::vector<uint8_t> nv12 = Nv12Frame(size);
  rtc::scoped_refptr<I420Buffer> buffer = I420Buffer::Create(size.width, size.height);
  ConvertToI420(VideoType::kNV12, nv12.data(), 0, 0, size.width, size.height, nv12.size(), 0,
                buffer.get());
  return buffer;
}

void Memcpy(benchmark::State& state, Size size) {
  const std::vector<uint8_t> frame = Nv12Frame(size);
  // Allocated before the loop, so only the copy is timed.
  std::vector<uint8_t> copy(frame.size());
  for (auto _ : state) {
    memcpy(copy.data(), frame.data(), frame.size());
    // Makes the compiler treat the written bytes as observed, so it cannot drop the repeated
    // copies.
    benchmark::ClobberMemory();
  }
}

// Takes the rotation in degrees; 0 and 90 are the registered values. The destination is swapped
// for 90 alone, so registering 270 would need this test extended.
void ConvertNv12(benchmark::State& state, Size size, int rotation) {
  const std::vector<uint8_t> frame = Nv12Frame(size);
  const bool turned = rotation == 90;
  // A quarter turn swaps the sides: 1280x720 input needs a 720x1280 destination.
  rtc::scoped_refptr<I420Buffer> buffer = turned ? I420Buffer::Create(size.height, size.width)
                                                 : I420Buffer::Create(size.width, size.height);
  for (auto _ : state) {
    // Width and height stay those of the source even when the destination is turned.
    ConvertToI420(VideoType::kNV12, frame.data(), 0, 0, size.width, size.height, frame.size(),
                  rotation, buffer.get());
    benchmark::ClobberMemory();
  }
}

void RotateI420(benchmark::State& state, Size size) {
  rtc::scoped_refptr<I420Buffer> source = I420Frame(size);
  // Width and height are exchanged to match the 90 degree turn below.
  rtc::scoped_refptr<I420Buffer> turned = I420Buffer::Create(size.height, size.width);
  for (auto _ : state) {
    turned->RotateFrom(*source, kVideoRotation_90);
    benchmark::ClobberMemory();
  }
}

// The crop rectangle is the whole source, so the work is scaling alone: 1280x720 becomes 640x360,
// and 1920x1080 becomes 960x540.
void CropAndScaleToHalf(benchmark::State& state, Size size) {
  rtc::scoped_refptr<I420Buffer> source = I420Frame(size);
  rtc::scoped_refptr<I420Buffer> half = I420Buffer::Create(size.width / 2, size.height / 2);
  for (auto _ : state) {
    half->CropAndScaleFrom(*source, 0, 0, size.width, size.height);
    benchmark::ClobberMemory();
  }
}

// Adds nothing to VideoCaptureImpl, so the benchmark runs the base class's own IncomingFrame.
class PlainCaptureModule : public VideoCaptureImpl {};

// Reads one field and keeps no reference to the frame, so the sink adds almost nothing to the
// measured path and does not hold on to buffers.
class DroppingSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  void OnFrame(const VideoFrame& frame) override { benchmark::DoNotOptimize(frame.width()); }
};

void IncomingFrame(benchmark::State& state, Size size) {
  std::vector<uint8_t> frame = Nv12Frame(size);
  rtc::scoped_refptr<VideoCaptureImpl> module = new rtc::RefCountedObject<PlainCaptureModule>();
  DroppingSink sink;
  module->RegisterCaptureDataCallback(&sink);
  VideoCaptureCapability capability;
  // The capability has to describe the same size and pixel format as the bytes in `frame`, because
  // IncomingFrame gets the layout from here.
  capability.width = size.width;
  capability.height = size.height;
  capability.set_source_width(size.width);
  capability.video_type = static_cast<int32_t>(VideoType::kNV12);
  for (auto _ : state) module->IncomingFrame(frame.data(), frame.size(), capability, 0);
}

// sws_scale from `in` at the source size to yuv420p at the destination size.
void Swscale(benchmark::State& state, Size source, Size destination, AVPixelFormat in, int flags) {
  // Random bytes serve as either input format: NV12 and I420 take the same number of bytes, and
  // the noise has no picture that a different chroma layout could spoil.
  std::vector<uint8_t> input = Nv12Frame(source);
  input.resize(static_cast<size_t>(source.width) * source.height * 3 / 2);
  // Luma comes first, then chroma at w * h, then the second chroma plane a quarter of w * h later.
  // For 720p the offsets are 0, 921600 and 1152000.
  const uint8_t* src_planes[3] = {input.data(), input.data() + source.width * source.height,
                                  input.data() + source.width * source.height * 5 / 4};
  // NV12 interleaves both chroma components, so its chroma row is as wide as the luma row; planar
  // chroma rows are half as wide. The third plane and stride matter only for planar input, as NV12
  // has two planes.
  int src_strides[3] = {source.width, in == AV_PIX_FMT_NV12 ? source.width : source.width / 2,
                        source.width / 2};
  kiv_bench::TimeSwscaleToI420(state, source.width, source.height, in, src_planes, src_strides,
                               destination.width, destination.height, flags);
}

// Runs every case at both sizes. The name prefix separates our code from the references, and the
// suffix gives the size, as in "Ours_Nv12ToI420/720p".
void Register() {
  for (const auto& [name, size] : {std::pair<const char*, Size>{"720p", k720p}, {"1080p", k1080p}}) {
    const std::string suffix = std::string("/") + name;
    benchmark::RegisterBenchmark(("Memcpy_Nv12Frame" + suffix).c_str(), Memcpy, size);
    benchmark::RegisterBenchmark(("Ours_Nv12ToI420" + suffix).c_str(), ConvertNv12, size, 0);
    benchmark::RegisterBenchmark(("Ours_Nv12ToI420Rotate90" + suffix).c_str(), ConvertNv12, size, 90);
    // Source and destination sizes are equal, so this call converts the format without resizing.
    benchmark::RegisterBenchmark(("Swscale_Nv12ToI420" + suffix).c_str(), Swscale, size, size,
                                 AV_PIX_FMT_NV12, SWS_POINT);
    benchmark::RegisterBenchmark(("Ours_I420Rotate90" + suffix).c_str(), RotateI420, size);
    benchmark::RegisterBenchmark(("Ours_CropAndScaleToHalf" + suffix).c_str(), CropAndScaleToHalf, size);
    // Planar input at half size on each side, to stand beside CropAndScaleToHalf with the same
    // dimensions.
    benchmark::RegisterBenchmark(("Swscale_I420ToHalfArea" + suffix).c_str(), Swscale, size,
                                 Size{size.width / 2, size.height / 2}, AV_PIX_FMT_YUV420P, SWS_AREA);
    benchmark::RegisterBenchmark(("Ours_IncomingFrameNv12" + suffix).c_str(), IncomingFrame, size);
  }
}

// The comma expression calls Register during static initialisation and then yields true. Nothing
// reads the constant, but removing it would leave this file's benchmarks unregistered.
const bool kRegistered = (Register(), true);

}  // namespace
}  // namespace webrtc
