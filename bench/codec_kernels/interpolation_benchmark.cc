// The encoder's plane kernels and the pre-processing kernels per 1280x720
// picture, each beside the plain pass (memcpy, a loop reading the same
// pictures, libswscale's bilinear scaler) it competes with.
extern "C" {
#include <libswscale/swscale.h>
}

#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "bench/codec_kernels/register_form.h"
#include "codec/common/cpu_features.h"
#include "codec/common/mc.h"
#include "codec/common/mc_planes.h"
#include "codec/processing/denoise.h"
#include "codec/processing/downsample.h"
#include "codec/processing/vaa.h"

namespace wels {
namespace {

constexpr int kWidth = 1280, kHeight = 720, kBorder = 32;
// 1344 bytes, a multiple of 32, so once one row is aligned all the others are too.
constexpr int kStride = kWidth + 2 * kBorder;
constexpr int kRows = kHeight + 2 * kBorder;

// A bordered picture of random samples, 32-byte aligned rows.
struct Picture {
  // The 32 extra bytes leave room to move the start up to the next aligned address.
  explicit Picture(unsigned seed) : memory(kStride * kRows + 32) {
    std::mt19937 random(seed);
    for (uint8_t& s : memory)
      s = static_cast<uint8_t>(random() % 200 + 20);
    // The outer remainder turns a shift of 32 into 0 when the buffer is already aligned; an
    // address 16 past a boundary is moved by 16.
    uint8_t* base = memory.data() + (32 - reinterpret_cast<uintptr_t>(memory.data()) % 32) % 32;
    // The offset from base is 43040 bytes, also a multiple of 32, so the first sample inside the
    // border is aligned as well.
    origin = base + kBorder * kStride + kBorder;
  }
  std::vector<uint8_t> memory;
  // Points into memory and owns nothing. A copied Picture would still point into the buffer of its
  // source, so pictures are passed by reference or pointer.
  uint8_t* origin;
};

// Built on first use and never deleted, so the cost of filling it falls outside the timed loops if
// it is touched before them, and it remains valid for every later benchmark. The benchmarks only
// read it.
Picture& Current() {
  static Picture* p = new Picture(1);
  return *p;
}
// A different seed from Current, so the difference kernels do not compare two equal pictures.
Picture& Previous() {
  static Picture* p = new Picture(2);
  return *p;
}

// The three planes over the encoder's region: 8 around the picture.
void HalfPlanes(benchmark::State& state, PLumaHalfPlanesFunc fn) {
  static Picture* hor = new Picture(3);
  static Picture* ver = new Picture(4);
  static Picture* cen = new Picture(5);
  std::vector<int16_t> scratch(kStride + 64);
  // Eight rows up and eight samples left of the picture. With a 32-sample border this leaves 24
  // samples on each side for the filter taps, and rows start 24 bytes past a 32-byte boundary
  // rather than on one.
  const intptr_t start = -8 * kStride - 8;
  for (auto _ : state) {
    // The size is 1296x736, the picture plus 8 on each side, matching the start offset. Enlarging
    // one without the other would shift the region towards the edge of the buffer.
    fn(hor->origin + start, ver->origin + start, cen->origin + start, Current().origin + start, kStride,
       kWidth + 16, kHeight + 16, scratch.data());
    benchmark::ClobberMemory();
  }
}

void ThreePlaneMemcpy(benchmark::State& state) {
  static Picture* to = new Picture(6);
  // Whole rows of 1344 bytes, borders included, for the 736 rows the kernels cover: 989184 bytes
  // per plane.
  const size_t bytes = static_cast<size_t>(kStride) * (kHeight + 16);
  for (auto _ : state) {
    for (int i = 0; i < 3; ++i)
      memcpy(to->memory.data(), Current().memory.data(), bytes);
    benchmark::ClobberMemory();
  }
}

void QuarterBlock(benchmark::State& state, PQuarterBlockFromPlanesFunc fn, int w, int h) {
  // Random pictures take the place of the three interpolated planes; the kernel averages samples
  // whatever they hold. They are static, so all forms and sizes read the same memory.
  static Picture* planes_memory[3] = {new Picture(7), new Picture(8), new Picture(9)};
  // Entry 0 is the picture itself and the rest are the three planes. All start at the same
  // position, 64 samples in from the top and left.
  const uint8_t* planes[4] = {Current().origin + 64 * kStride + 64, planes_memory[0]->origin + 64 * kStride + 64,
                              planes_memory[1]->origin + 64 * kStride + 64,
                              planes_memory[2]->origin + 64 * kStride + 64};
  // Rows are 32 bytes apart, so the largest registered block, 16x16, fits with room to spare.
  alignas(32) uint8_t dst[32 * 18];
  for (auto _ : state) {
    fn(dst, 32, planes, kStride, 3, 1, w, h);  // position g: two planes averaged
    benchmark::DoNotOptimize(dst);
  }
}

void RowMemcpy(benchmark::State& state, int w, int h) {
  alignas(32) uint8_t dst[32 * 18];
  // The offset of 3 makes the source unaligned, as a block at an arbitrary motion vector would be.
  const uint8_t* src = Current().origin + 3;
  for (auto _ : state) {
    for (int y = 0; y < h; ++y)
      memcpy(dst + 32 * y, src + y * kStride, w);
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
  }
}

// Denoise over the picture as the strategy walks it, in place on a copy.
void Denoise(benchmark::State& state, PDenoiseFunc fn, int margin) {
  // Shared by all denoise forms and filtered again on every pass without being restored, so the
  // picture gets smoother as the runs go on while the original in Current stays untouched.
  static Picture* work = new Picture(10);
  for (auto _ : state) {
    // The margin keeps the kernel's neighbours inside the picture. Only whole groups of eight are
    // filtered: with margin 1 a row has 159 calls covering columns 1 to 1272, and the remaining
    // columns are left alone.
    for (int y = margin; y < kHeight - margin; ++y)
      for (int x = margin; x + 8 <= kWidth - margin; x += 8)
        fn(work->origin + y * kStride + x, kStride);
    benchmark::ClobberMemory();
  }
}

// The plain pass of the statistics and denoise: every sample of both
// pictures read once, their absolute differences summed.
void ReadBoth(benchmark::State& state) {
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int y = 0; y < kHeight; ++y) {
      const uint8_t* c = Current().origin + y * kStride;
      const uint8_t* r = Previous().origin + y * kStride;
      for (int x = 0; x < kWidth; ++x)
        sum += static_cast<uint32_t>(c[x] > r[x] ? c[x] - r[x] : r[x] - c[x]);
    }
    benchmark::DoNotOptimize(sum);
  }
}

void Statistics(benchmark::State& state, PVaaSadSsdBgdFunc fn) {
  // 80 * 45 = 3600 macroblocks. Arrays of four times that length hold one entry per 8x8 quarter,
  // the others one per macroblock.
  constexpr int kMbs = (kWidth / 16) * (kHeight / 16);
  std::vector<int32_t> sad(4 * kMbs), sd(4 * kMbs), sum(kMbs), square(kMbs), ssd(kMbs);
  std::vector<uint8_t> mad(4 * kMbs);
  int32_t frame_sad = 0;
  for (auto _ : state) {
    // The argument order differs from the declarations above. Five of the arrays share one element
    // type, so a mix-up would compile and could write four entries per macroblock into an array
    // sized for one.
    fn(Current().origin, Previous().origin, kWidth, kHeight, kStride, &frame_sad, sad.data(), sum.data(),
       square.data(), ssd.data(), sd.data(), mad.data());
    benchmark::DoNotOptimize(frame_sad);
    benchmark::ClobberMemory();
  }
}

void Downsample(benchmark::State& state, PDownsampleGeneralFunc fn, int dw, int dh) {
  // Rows are packed at dw bytes, with 16 spare bytes after the last one.
  std::vector<uint8_t> dst(static_cast<size_t>(dw) * dh + 16);
  for (auto _ : state) {
    fn(dst.data(), dw, dw, dh, Current().origin, kStride, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
}

// 2:1 or 4:1 of the picture.
void DownsampleFixed(benchmark::State& state, PDownsampleFixedFunc fn, int ratio) {
  // Evaluated from left to right: 1280 / 4 * 720 / 4 = 57600, which is 320x180. The kernel is not
  // told the ratio, so it must match the function passed in; a 2:1 kernel registered with 4 would
  // write 230400 bytes into that buffer.
  std::vector<uint8_t> dst(kWidth / ratio * kHeight / ratio);
  for (auto _ : state) {
    fn(dst.data(), kWidth / ratio, Current().origin, kStride, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
}

void Swscale(benchmark::State& state, int dw, int dh) {
  // Created before the loop and freed after it, so the scaler's set-up is not timed. GRAY8 makes
  // it handle a single plane, like the kernels it is compared with.
  SwsContext* context =
      sws_getContext(kWidth, kHeight, AV_PIX_FMT_GRAY8, dw, dh, AV_PIX_FMT_GRAY8, SWS_BILINEAR, nullptr, nullptr,
                     nullptr);
  std::vector<uint8_t> dst(static_cast<size_t>(dw) * dh + 64);
  const uint8_t* src[1] = {Current().origin};
  const int src_stride[1] = {kStride};
  uint8_t* out[1] = {dst.data()};
  const int out_stride[1] = {dw};
  for (auto _ : state) {
    // The whole picture goes in as one slice, from row 0 for kHeight rows.
    sws_scale(context, src, src_stride, 0, kHeight, out, out_stride);
    benchmark::ClobberMemory();
  }
  sws_freeContext(context);
}

int RegisterAll() {
  const std::string picture = "/1280x720";
  RegisterForm("HalfPlanes/memcpy_three_planes" + picture, 0, ThreePlaneMemcpy);
  RegisterForm("HalfPlanes/WelsLumaHalfPlanes_c" + picture, 0, HalfPlanes, WelsLumaHalfPlanes_c);
  RegisterForm("HalfPlanes/WelsLumaHalfPlanes_mmxext" + picture, CPU_FEATURE_MMXEX, HalfPlanes,
               WelsLumaHalfPlanes_mmxext);
  RegisterForm("HalfPlanes/WelsLumaHalfPlanes_sse2" + picture, CPU_FEATURE_SSE2, HalfPlanes,
               WelsLumaHalfPlanes_sse2);
  RegisterForm("HalfPlanes/WelsLumaHalfPlanes_ssse3" + picture, CPU_FEATURE_SSSE3, HalfPlanes,
               WelsLumaHalfPlanes_ssse3);
  RegisterForm("HalfPlanes/WelsLumaHalfPlanes_avx2" + picture, CPU_FEATURE_AVX2, HalfPlanes,
               WelsLumaHalfPlanes_avx2);
  struct BlockForm {
    const char* name;
    uint32_t flags;
    PQuarterBlockFromPlanesFunc fn;
  };
  const BlockForm blocks[] = {
      {"WelsQuarterBlockFromPlanes_c", 0, WelsQuarterBlockFromPlanes_c},
      {"WelsQuarterBlockFromPlanes_mmxext", CPU_FEATURE_MMXEX, WelsQuarterBlockFromPlanes_mmxext},
      {"WelsQuarterBlockFromPlanes_sse2", CPU_FEATURE_SSE2, WelsQuarterBlockFromPlanes_sse2},
      {"WelsQuarterBlockFromPlanes_ssse3", CPU_FEATURE_SSSE3, WelsQuarterBlockFromPlanes_ssse3},
      {"WelsQuarterBlockFromPlanes_avx2", CPU_FEATURE_AVX2, WelsQuarterBlockFromPlanes_avx2},
  };
  // The first pair spells out its type so that the type of the list can be deduced; the braces
  // after it then convert to the same type.
  for (auto [w, h] : {std::pair<int, int>{16, 16}, {8, 8}, {4, 4}}) {
    const std::string size = "/" + std::to_string(w) + "x" + std::to_string(h);
    // Each block size gets its own memcpy, since the cost of a row copy depends on its width.
    RegisterForm("QuarterFromPlanes/memcpy_rows" + size, 0, RowMemcpy, w, h);
    for (const BlockForm& b : blocks)
      RegisterForm("QuarterFromPlanes/" + std::string(b.name) + size, b.flags, QuarterBlock, b.fn, w, h);
  }
  RegisterForm("Denoise/read_both_pictures" + picture, 0, ReadBoth);
  // The last argument is the margin: 1 for the luma kernel and 2 for the chroma one. Both walk the
  // full 1280x720 picture, so their times compare directly.
  RegisterForm("Denoise/WelsVpDenoiseLuma8_c" + picture, 0, Denoise, WelsVpDenoiseLuma8_c, 1);
  RegisterForm("Denoise/WelsVpDenoiseLuma8_sse2" + picture, CPU_FEATURE_SSE2, Denoise, WelsVpDenoiseLuma8_sse2, 1);
  RegisterForm("Denoise/WelsVpDenoiseChroma8_c" + picture, 0, Denoise, WelsVpDenoiseChroma8_c, 2);
  RegisterForm("Denoise/WelsVpDenoiseChroma8_sse2" + picture, CPU_FEATURE_SSE2, Denoise, WelsVpDenoiseChroma8_sse2,
               2);
  // The same pass as the denoise reference under a second name, so that each family can be run on
  // its own with its reference.
  RegisterForm("DiffStatistics/read_both_pictures" + picture, 0, ReadBoth);
  RegisterForm("DiffStatistics/WelsVaaSadSsdBgd_c" + picture, 0, Statistics, WelsVaaSadSsdBgd_c);
  RegisterForm("DiffStatistics/WelsVaaSadSsdBgd_sse2" + picture, CPU_FEATURE_SSE2, Statistics, WelsVaaSadSsdBgd_sse2);
  RegisterForm("DiffStatistics/WelsVaaSadSsdBgd_avx2" + picture, CPU_FEATURE_AVX2, Statistics, WelsVaaSadSsdBgd_avx2);
  // 640x360 is an exact 2:1 reduction, while 480x270 is 8:3 and makes the scalers step by a
  // fractional amount.
  for (auto [dw, dh] : {std::pair<int, int>{640, 360}, {480, 270}}) {
    const std::string size = "/1280x720_to_" + std::to_string(dw) + "x" + std::to_string(dh);
    RegisterForm("Downsample/libswscale_bilinear" + size, 0, Swscale, dw, dh);
    RegisterForm("Downsample/DownsampleBilinearFast_c" + size, 0, Downsample, DownsampleBilinearFast_c, dw, dh);
    RegisterForm("Downsample/DownsampleBilinearFast_sse2" + size, CPU_FEATURE_SSE2, Downsample,
                 DownsampleBilinearFast_sse2, dw, dh);
    RegisterForm("Downsample/DownsampleBilinearFast_ssse3" + size, CPU_FEATURE_SSSE3, Downsample,
                 DownsampleBilinearFast_ssse3, dw, dh);
    RegisterForm("Downsample/DownsampleBilinearFast_avx2" + size, CPU_FEATURE_AVX2, Downsample,
                 DownsampleBilinearFast_avx2, dw, dh);
    RegisterForm("Downsample/DownsampleBilinearAccurate_c" + size, 0, Downsample, DownsampleBilinearAccurate_c, dw,
                 dh);
    RegisterForm("Downsample/DownsampleBilinearAccurate_sse2" + size, CPU_FEATURE_SSE2, Downsample,
                 DownsampleBilinearAccurate_sse2, dw, dh);
    RegisterForm("Downsample/DownsampleBilinearAccurate_sse41" + size, CPU_FEATURE_SSE41, Downsample,
                 DownsampleBilinearAccurate_sse41, dw, dh);
    RegisterForm("Downsample/DownsampleBilinearAccurate_avx2" + size, CPU_FEATURE_AVX2, Downsample,
                 DownsampleBilinearAccurate_avx2, dw, dh);
  }
  const std::string quarter = "/1280x720_to_320x180";
  // The last argument is the ratio that sizes the output, so it changes together with the kernel:
  // 4 here and 2 for the half-size forms below.
  RegisterForm("Downsample/DownsampleQuarter_c" + quarter, 0, DownsampleFixed, DownsampleQuarter_c, 4);
  RegisterForm("Downsample/DownsampleQuarter_ssse3" + quarter, CPU_FEATURE_SSSE3, DownsampleFixed,
               DownsampleQuarter_ssse3, 4);
  RegisterForm("Downsample/DownsampleQuarter_sse41" + quarter, CPU_FEATURE_SSE41, DownsampleFixed,
               DownsampleQuarter_sse41, 4);
  const std::string half = "/1280x720_to_640x360";
  RegisterForm("Downsample/DownsampleHalf_c" + half, 0, DownsampleFixed, DownsampleHalf_c, 2);
  RegisterForm("Downsample/DownsampleHalfW32_sse" + half, CPU_FEATURE_SSE, DownsampleFixed, DownsampleHalfW32_sse, 2);
  RegisterForm("Downsample/DownsampleHalfW32_ssse3" + half, CPU_FEATURE_SSSE3, DownsampleFixed,
               DownsampleHalfW32_ssse3, 2);
  return 0;
}

// Forces the registration to run during static initialisation; the value itself carries no
// information.
const int kRegistered = RegisterAll();

}  // namespace
}  // namespace wels
