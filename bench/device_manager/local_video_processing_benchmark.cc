// Per-frame cost of the local frame path's own steps at 720p and 1080p:
// NV12 to I420 (upright and rotated by 90), a 16:9 frame cropped to 4:3, a
// 4:3 frame padded to 16:9, a stretch, and a whole DeliverFrame of an NV12
// frame cropped for a 4:3 target with a watermark drawn; references in the
// same run: memcpy of the frame and libswscale's sws_scale (what `ffmpeg
// -benchmark` runs) doing the same conversion, crop (a same-size scale of
// the centre) or area stretch. Rotation and padding have no swscale
// counterpart: their reference is the memcpy.
#include <string.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "test/support/scripted_video_watermark.h"
#include "ua/device_manager/video_source/aspect_adaptation.h"
#include "ua/device_manager/video_source/frame_conversion.h"
#include "ua/device_manager/video_source/sdk_video_source_dispense.h"
#include "ua/video_process/video_process_container.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

struct Size {
  int width;
  int height;
};
constexpr Size k720p{1280, 720};
constexpr Size k1080p{1920, 1080};

// The fixed seed gives the same bytes for the same count in every run, so our code and its swscale
// reference work on identical input. Each byte is the low eight bits of one generator output.
std::vector<uint8_t> RandomBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  std::mt19937 random(7);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// NV12 and I420 both take 3/2 bytes a pixel, so one formula serves both: 1280x720 gives 1,382,400
// and 960x720 gives 1,036,800. It expects even sizes, as the chroma is halved both ways.
size_t FrameBytes(Size size) { return static_cast<size_t>(size.width) * size.height * 3 / 2; }

// A frame record over packed `bytes` of `type` (I420 or NV12).
RawVideoFrame Frame(std::vector<uint8_t>* bytes, Size size, int32_t type, int rotation = 0) {
  RawVideoFrame frame;
  // The record borrows the vector's storage: the vector must outlive the frame and must not be
  // resized meanwhile.
  frame.data = bytes->data();
  frame.data_length = bytes->size();
  frame.type = type;
  frame.width = size.width;
  frame.height = size.height;
  frame.rotation = rotation;
  frame.source_strides[0] = size.width;
  // Only I420 gets its planes set here; an NV12 frame is described by its data pointer and first
  // stride alone.
  if (type == RawVideoType::kI420) SetPackedI420(bytes->data(), &frame);
  return frame;
}

void Memcpy(benchmark::State& state, Size size) {
  const std::vector<uint8_t> from = RandomBytes(FrameBytes(size));
  std::vector<uint8_t> to(from.size());
  for (auto _ : state) {
    memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
}

void Convert(benchmark::State& state, Size size, int rotation) {
  std::vector<uint8_t> bytes = RandomBytes(FrameBytes(size));
  const RawVideoFrame frame = Frame(&bytes, size, RawVideoType::kNV12, rotation);
  // Converter and output frame live across all iterations, so anything they set up on first use is
  // paid once and spread over the run.
  FrameConverter converter;
  RawVideoFrame out;
  for (auto _ : state) {
    converter.Convert(frame, &out);
    benchmark::DoNotOptimize(out.planes[0]);
  }
}

// The target and mode are passed on for every frame, while the adapter itself is kept, as one
// would be over a stream of equal frames. The source is not rebuilt between iterations.
void Adapt(benchmark::State& state, Size size, Size target, int32_t mode) {
  std::vector<uint8_t> bytes = RandomBytes(FrameBytes(size));
  const RawVideoFrame frame = Frame(&bytes, size, RawVideoType::kI420);
  AspectAdapter adapter;
  for (auto _ : state) benchmark::DoNotOptimize(adapter.Adapt(frame, target.width, target.height, mode).data);
}

class DiscardingSink : public SdkVideoSink {
 public:
  void OnFrame(const RawVideoFrame& frame) override { benchmark::DoNotOptimize(frame.planes[0]); }
  int GetSinkKind() override { return kPublishSinkKind; }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
};

// The container is a process-wide instance, so it is created before and destroyed after each run,
// leaving no watermark setup of this run to the next. The scripted watermarks are declared first
// and so outlast everything that uses them.
void DeliverWithWatermark(benchmark::State& state, Size size) {
  kiv_test::ScopedScriptedWatermarks watermarks;
  VideoProcessContainer* container = VideoProcessContainer::Instance();
  container->Create();
  {
    // The inner scope ends the source and its sink before the container is destroyed.
    EffectConfig watermark;
    watermark.url = "w.png";
    watermark.l_x = 32;
    watermark.l_y = 32;
    watermark.l_w = 64;
    watermark.l_h = 32;
    // The mark is stored under the same default stream key that the source is given below; the two
    // have to match for the source's frames to get this mark.
    container->watermark_control()->AddWaterMark(VideoStreamKey(), watermark);
    SDKVideoSourceDispense source(SDKVideoSourceDispense::kCameraKind);
    source.SetStreamInfo(VideoStreamKey());
    // A 4:3 target against a 16:9 source is what makes the delivery include a crop.
    source.SetTargetResolution(640, 480);
    source.AddVideoSink(std::make_shared<DiscardingSink>());
    std::vector<uint8_t> bytes = RandomBytes(FrameBytes(size));
    ProducedFrame frame;
    frame.data = bytes.data();
    frame.length = bytes.size();
    frame.width = size.width;
    frame.height = size.height;
    frame.strides[0] = size.width;
    frame.type = RawVideoType::kNV12;
    for (auto _ : state) source.DeliverFrame(frame);
  }
  container->Destroy();
}

// sws_scale of the centred `crop` of a `source` frame of `in` to yuv420p
// of `destination`.
void Swscale(benchmark::State& state, Size source, Size crop, Size destination, AVPixelFormat in,
             int flags) {
  // The context is made for the crop's size, not the source's; the cropping itself is done below
  // by moving the plane pointers.
  SwsContext* context = sws_getContext(crop.width, crop.height, in, destination.width,
                                       destination.height, AV_PIX_FMT_YUV420P, flags, nullptr,
                                       nullptr, nullptr);
  const std::vector<uint8_t> input = RandomBytes(FrameBytes(source));
  // Centres the crop and rounds down to an even offset, so that luma and chroma start at the same
  // place: 1280 to 960 gives 160, 1920 to 1440 gives 240, and 161 would become 160. With equal
  // heights the top is 0.
  const int left = (source.width - crop.width) / 2 & ~1;
  const int top = (source.height - crop.height) / 2 & ~1;
  const uint8_t* y = input.data();
  const uint8_t* u = y + source.width * source.height;
  const uint8_t* v = u + source.width * source.height / 4;
  const uint8_t* src_planes[3] = {y, u, v};
  // The NV12 layout: the second plane holds U and V interleaved, so its rows are as long as the
  // luma rows, and the third plane has no stride. NV12 is registered only with a crop equal to the
  // source, so these pointers need no offset.
  int src_strides[3] = {source.width, source.width, 0};
  if (in == AV_PIX_FMT_YUV420P) {
    src_planes[0] = y + top * source.width + left;
    // Chroma moves by half the luma offset in both directions: for 720p, left 160 moves Y by 160
    // bytes but U and V by 80, over rows of 640 bytes.
    src_planes[1] = u + top / 2 * (source.width / 2) + left / 2;
    src_planes[2] = v + top / 2 * (source.width / 2) + left / 2;
    src_strides[1] = src_strides[2] = source.width / 2;
  }
  std::vector<uint8_t> output(FrameBytes(destination));
  uint8_t* dst_y = output.data();
  uint8_t* dst_u = dst_y + destination.width * destination.height;
  uint8_t* dst_planes[3] = {dst_y, dst_u, dst_u + destination.width * destination.height / 4};
  int dst_strides[3] = {destination.width, destination.width / 2, destination.width / 2};
  for (auto _ : state) {
    // Passes the whole crop as one slice from row 0, so each call makes a complete picture.
    sws_scale(context, src_planes, src_strides, 0, crop.height, dst_planes, dst_strides);
    benchmark::ClobberMemory();
  }
  sws_freeContext(context);
}

void Register() {
  for (const auto& [name, size] : {std::pair<const char*, Size>{"720p", k720p}, {"1080p", k1080p}}) {
    const std::string suffix = std::string("/") + name;
    // Keeps the source's height: 960x720 for 720p and 1440x1080 for 1080p.
    const Size four_by_three{size.height * 4 / 3, size.height};
    const Size target43{640, 480};
    // The arguments after the function are copied into the registration and handed to it at each
    // run, so these locals may go once Register returns.
    benchmark::RegisterBenchmark(("Memcpy_I420Frame" + suffix).c_str(), Memcpy, size);
    benchmark::RegisterBenchmark(("Ours_Nv12ToI420" + suffix).c_str(), Convert, size, 0);
    // Source, crop and destination are the same size, which leaves swscale only the change of
    // format.
    benchmark::RegisterBenchmark(("Swscale_Nv12ToI420" + suffix).c_str(), Swscale, size, size,
                                 size, AV_PIX_FMT_NV12, SWS_BILINEAR);
    benchmark::RegisterBenchmark(("Ours_Nv12ToI420Rotated90" + suffix).c_str(), Convert, size, 90);
    benchmark::RegisterBenchmark(("Ours_Crop16x9To4x3" + suffix).c_str(), Adapt, size, target43,
                                 kAdaptCrop);
    benchmark::RegisterBenchmark(("Swscale_Crop16x9To4x3" + suffix).c_str(), Swscale, size,
                                 four_by_three, four_by_three, AV_PIX_FMT_YUV420P, SWS_POINT);
    // Here the 4:3 size is the source, and the 16:9 target is 1280x720 for both sizes.
    benchmark::RegisterBenchmark(("Ours_Pad4x3To16x9" + suffix).c_str(), Adapt, four_by_three,
                                 Size{1280, 720}, kAdaptPad);
    benchmark::RegisterBenchmark(("Ours_Stretch16x9To4x3" + suffix).c_str(), Adapt, size, target43,
                                 kAdaptStretch);
    // Only the width shrinks, 1280 to 960 or 1920 to 1440; the height stays.
    benchmark::RegisterBenchmark(("Swscale_AreaStretch16x9To4x3" + suffix).c_str(), Swscale, size,
                                 size, four_by_three, AV_PIX_FMT_YUV420P, SWS_AREA);
    benchmark::RegisterBenchmark(("Ours_DeliverNv12CroppedWithWatermark" + suffix).c_str(),
                                 DeliverWithWatermark, size);
  }
}

// The comma expression runs Register while the program's static objects are initialised, before
// main can start the benchmarks; the value itself is just true.
const bool kRegistered = (Register(), true);

}  // namespace
