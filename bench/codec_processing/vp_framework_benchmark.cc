// The framework's methods per picture, each beside its reference: method 5
// beside libswscale's bilinear scaler on the same planes, the analysis
// methods beside a plain pass summing the bytes they read (the load bound),
// the denoiser beside memcpy of the luma plane and the rotations beside
// libyuv's I420Rotate.

#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "benchmark/benchmark.h"
#include "codec/common/cpu_features.h"
#include "codec/processing/image_rotating.h"
#include "libyuv/rotate.h"
#include "codec/processing/vp_framework.h"
#include "codec/processing/vp_params.h"
#include "codec/processing/vp_test_pictures.h"

namespace {

using namespace WelsVP;
using vp_test::TestPicture;
using vp_test::VaaArrays;

struct Size {
  const char* name;
  int32_t w, h;
};
constexpr Size kSizes[] = {{"720p", 1280, 720}, {"1080p", 1920, 1080}};

// The override is in force just while this function runs, so `word` reaches the framework through
// what its constructor reads; later calls on the returned object run with the real feature query
// back in place. A word of 0 asks for the portable forms.
std::unique_ptr<CVpFrameWork> Framework(uint32_t word) {
  wels::ScopedCpuFeatureOverrideForTesting cpu(word);
  int32_t result;
  return std::make_unique<CVpFrameWork>(1, &result);
}

// Two related pictures: the second the first with a little noise.
struct Pair {
  // Both pictures start from seed 1 and differ afterwards in luma alone. The xor flips the two low
  // bits, which moves a sample by 1 or 3 (16 becomes 19, 18 becomes 17), on every fifth pixel of
  // every third row. At 720p that is 256 * 240 = 61440 samples, one in fifteen.
  Pair(int32_t w, int32_t h) : cur(w, h), ref(w, h) {
    cur.Randomise(1);
    ref.Randomise(1);
    for (int32_t y = 0; y < h; y += 3)
      for (int32_t x = 0; x < w; x += 5)
        ref.At(0, x, y) ^= 3;
  }
  TestPicture cur, ref;
};

void Downsample(benchmark::State& state, uint32_t word, Size size, int32_t dw, int32_t dh) {
  auto vp = Framework(word);
  TestPicture src(size.w, size.h), dst(dw, dh);
  // Seed 2 is also what Swscale uses, so the two scalers are given the same source picture and
  // their times can be set side by side.
  src.Randomise(2);
  VpPicture a = src.Vp(), b = dst.Vp();
  for (auto _ : state) {
    vp->Process(kVpMethodDownsampling, &a, &b);
    benchmark::DoNotOptimize(dst.At(0, 0, 0));
  }
}

void Swscale(benchmark::State& state, Size size, int32_t dw, int32_t dh) {
  TestPicture src(size.w, size.h), dst(dw, dh);
  src.Randomise(2);
  // The context is built before the loop, so the setup of the scaling filters stays out of the
  // figure. It belongs to this function and is released after the last iteration.
  SwsContext* context = sws_getContext(size.w, size.h, AV_PIX_FMT_YUV420P, dw, dh, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                       nullptr, nullptr, nullptr);
  const uint8_t* in[3] = {src.Plane(0), src.Plane(1), src.Plane(2)};
  uint8_t* out[3] = {dst.Plane(0), dst.Plane(1), dst.Plane(2)};
  const int in_stride[3] = {src.Stride(0), src.Stride(1), src.Stride(2)};
  const int out_stride[3] = {dst.Stride(0), dst.Stride(1), dst.Stride(2)};
  for (auto _ : state) {
    // The slice starts at row 0 and is size.h rows high, so one call scales the whole picture.
    sws_scale(context, in, in_stride, 0, size.h, out, out_stride);
    benchmark::DoNotOptimize(dst.At(0, 0, 0));
  }
  sws_freeContext(context);
}

// The load bound: every luma byte of both pictures summed once.
void PlainPass(benchmark::State& state, Size size) {
  Pair p(size.w, size.h);
  for (auto _ : state) {
    // 32 bits are enough: at 1080p the sum is at most 2 * 1920 * 1080 * 255, about 1.06e9.
    uint32_t sum = 0;
    for (int32_t y = 0; y < size.h; ++y) {
      // Rows are addressed through At, so the inner loop reads size.w picture bytes and skips any
      // padding between rows.
      const uint8_t* a = &p.cur.At(0, 0, y);
      const uint8_t* b = &p.ref.At(0, 0, y);
      for (int32_t x = 0; x < size.w; ++x)
        sum += a[x] + b[x];
    }
    benchmark::DoNotOptimize(sum);
  }
}

// One analysis method with its records set up; `switches` are method 6's
// variance, background and SSD bits.
void Analysis(benchmark::State& state, uint32_t word, Size size, int32_t method, int32_t switches) {
  auto vp = Framework(word);
  Pair p(size.w, size.h);
  // Whole 16x16 macroblocks, rounded down: 80 * 45 = 3600 at 720p, and 120 * 67 = 8040 at 1080p,
  // where the last 8 rows fall outside the count. The arrays below are sized from it, apart from
  // `blocks`, which has one byte per 8x8 block.
  const int32_t mbs = (size.w >> 4) * (size.h >> 4);
  VaaArrays stats(mbs);
  stats.info.fQuantStrength = 1.0f;
  std::vector<uint8_t> blocks((size.w >> 3) * (size.h >> 3));
  std::vector<int8_t> background(mbs);
  std::vector<int32_t> goms(mbs), foreground(mbs);
  std::vector<uint32_t> types(mbs);
  std::vector<MotionTextureUnit> textures(mbs);
  VpPicture a = p.cur.Vp(), b = p.ref.Vp();
  // Methods 7 to 9 read method 6's statistics of this pair.
  VaaSetup vaa = {switches & 1, (switches >> 1) & 1, (switches >> 2) & 1, &stats.info};
  // The bits are unpacked one by one: switches 5 gives variance on, background off, SSD on. This
  // pass runs once ahead of the timing, for all methods; when method 6 itself is measured, the
  // same record is set again below.
  vp->Set(kVpMethodVaaCalculation, &vaa);
  vp->Process(kVpMethodVaaCalculation, &a, &b);
  // The records from here on hold raw pointers into the vectors and `stats` above, so those must
  // stay alive and must not be resized until the loop has ended.
  SceneChangeReport scene = {};
  scene.pStaticBlockIdc = blocks.data();
  BackgroundSetup bgd = {background.data(), &stats.info};
  AqSetup aq = {};
  aq.pCalcResult = &stats.info;
  aq.pMotionTextureUnit = textures.data();
  // `background` is the array that BackgroundSetup points at too, but a call of this function
  // times a single method, so here it still holds the zeros it was created with unless that method
  // is the one writing it.
  ComplexitySetup complexity = {
      kComplexityGomVar, 0,          size.w >> 4, 0, goms.data(), foreground.data(), background.data(),
      types.data(),      &stats.info};
  ScreenComplexitySetup screen = {};
  screen.iMbRowInGom = 1;
  screen.pGomComplexity = goms.data();
  ScrollReport scroll = {};
  // Set takes an untyped pointer, so the record has to match the method number by hand. The casts
  // give the branches one common type, as the record types are unrelated. Both scene change
  // methods share `scene`, and a method not named here falls through to the scroll record; a new
  // method needs its own branch.
  void* record = method == kVpMethodSceneChangeVideo || method == kVpMethodSceneChangeScreen ? &scene
                 : method == kVpMethodVaaCalculation                                         ? static_cast<void*>(&vaa)
                 : method == kVpMethodBackgroundDetection                                    ? static_cast<void*>(&bgd)
                 : method == kVpMethodAdaptiveQuantization                                   ? static_cast<void*>(&aq)
                 : method == kVpMethodComplexityAnalysis       ? static_cast<void*>(&complexity)
                 : method == kVpMethodComplexityAnalysisScreen ? static_cast<void*>(&screen)
                                                               : static_cast<void*>(&scroll);
  // Set comes before the loop, so the figure is that of Process alone, repeated on one unchanged
  // record and pair of pictures.
  vp->Set(method, record);
  for (auto _ : state) {
    benchmark::DoNotOptimize(vp->Process(method, &a, &b));
  }
}

void Denoise(benchmark::State& state, uint32_t word, Size size) {
  std::unique_ptr<CVpFrameWork> vp = Framework(word);
  TestPicture picture(size.w, size.h);
  picture.Randomise(3);
  VpPicture p = picture.Vp();
  for (auto _ : state) {
    benchmark::DoNotOptimize(vp->Process(kVpMethodDenoise, &p, nullptr));
  }
}

void MemcpyLuma(benchmark::State& state, Size size) {
  // Both buffers are filled when constructed, so their pages are already touched before timing
  // starts. The size is the luma plane alone, 921600 bytes at 720p.
  std::vector<uint8_t> src(static_cast<size_t>(size.w) * size.h, 7), dst(src.size());
  for (auto _ : state) {
    memcpy(dst.data(), src.data(), src.size());
    benchmark::ClobberMemory();
  }
}

// Tightly packed I420 planes, as the rotation takes them.
struct PackedI420 {
  PackedI420(int32_t w, int32_t h) : w(w), h(h), bytes(static_cast<size_t>(w) * h * 3 / 2, 9) {}
  // With n = w * h the planes start at 0, n and n * 5 / 4, since (p + 3) / 4 gives 4/4 for p = 1
  // and 5/4 for p = 2. For 1280x720 these are 0, 921600 and 1152000, out of 1382400 bytes.
  uint8_t* Plane(int p) { return bytes.data() + (p == 0 ? 0 : static_cast<size_t>(w) * h * (p + 3) / 4); }
  // The result points into `bytes`, so it is valid while this object lives. Fields not assigned
  // here stay zero.
  VpPicture Vp() {
    VpPicture picture = {};
    for (int p = 0; p < 3; ++p) picture.pPixel[p] = Plane(p);
    picture.iSizeInBits = 8;
    picture.sRect = VpRect{0, 0, w, h};
    picture.eFormat = kVpFormatI420;
    return picture;
  }
  int32_t w, h;
  std::vector<uint8_t> bytes;
};

void Rotate(benchmark::State& state, int32_t angle) {
  CImageRotating rotating(0);
  PackedI420 src(1280, 720), dst(1280, 720);
  VpPicture from = src.Vp(), to = dst.Vp();
  for (auto _ : state) {
    benchmark::DoNotOptimize(rotating.Process(angle, &from, &to));
  }
}

void LibyuvRotate(benchmark::State& state, int32_t angle) {
  // A quarter turn yields 720x1280, which takes as many bytes as 1280x720, so one allocation fits
  // all three angles.
  PackedI420 src(1280, 720), dst(1280, 720);
  // The output's luma stride is its width, which becomes the source height for 90 and 270 degrees;
  // chroma uses half of it.
  const int32_t dw = angle == 180 ? 1280 : 720;
  for (auto _ : state) {
    // libyuv's RotationMode values are the angles in degrees, which is what makes the cast valid
    // for 90, 180 and 270.
    libyuv::I420Rotate(src.Plane(0), 1280, src.Plane(1), 640, src.Plane(2), 640, dst.Plane(0), dw, dst.Plane(1),
                       dw / 2, dst.Plane(2), dw / 2, 1280, 720, static_cast<libyuv::RotationMode>(angle));
    benchmark::ClobberMemory();
  }
}

int Register() {
  for (int32_t angle : {90, 180, 270}) {
    benchmark::RegisterBenchmark(("Rotate/c/720p_I420_" + std::to_string(angle)).c_str(), Rotate, angle);
    benchmark::RegisterBenchmark(("Rotate/libyuv_I420Rotate/720p_I420_" + std::to_string(angle)).c_str(),
                                 LibyuvRotate, angle);
  }
  const uint32_t host = wels::WelsCpuFeatureDetect(nullptr);
  for (const Size& size : kSizes) {
    const std::string at = std::string("/") + size.name;
    // The two targets give different ratios per source: 1280 wide goes to 1/2 and 3/8, 1920 wide
    // to 1/3 and 1/4. Names come out as "Downsample/c/720p_to_360p".
    for (const auto& target : {std::pair<int32_t, int32_t>{640, 360}, {480, 270}}) {
      const std::string to = at + "_to_" + std::to_string(target.second) + "p";
      benchmark::RegisterBenchmark(("Downsample/c" + to).c_str(), Downsample, 0u, size, target.first, target.second);
      benchmark::RegisterBenchmark(("Downsample/host" + to).c_str(), Downsample, host, size, target.first,
                                   target.second);
      benchmark::RegisterBenchmark(("Downsample/swscale_bilinear" + to).c_str(), Swscale, size, target.first,
                                   target.second);
    }
    benchmark::RegisterBenchmark(("PlainPass" + at).c_str(), PlainPass, size);
    benchmark::RegisterBenchmark(("MemcpyLuma" + at).c_str(), MemcpyLuma, size);
    benchmark::RegisterBenchmark(("Denoise/c" + at).c_str(), Denoise, 0u, size);
    benchmark::RegisterBenchmark(("Denoise/host" + at).c_str(), Denoise, host, size);
    // For the Vaa rows `switches` is the thing measured, and 0 to 7 covers all combinations of the
    // three bits. For the other rows it selects the statistics prepared before timing: Background
    // gets variance and background (3), AdaptiveQuant and Complexity get variance (1).
    const struct {
      const char* name;
      int32_t method, switches;
    } methods[] = {{"Scroll", kVpMethodScrollDetection, 0},
                   {"SceneChangeVideo", kVpMethodSceneChangeVideo, 0},
                   {"SceneChangeScreen", kVpMethodSceneChangeScreen, 0},
                   {"Vaa/sad", kVpMethodVaaCalculation, 0},
                   {"Vaa/var", kVpMethodVaaCalculation, 1},
                   {"Vaa/bgd", kVpMethodVaaCalculation, 2},
                   {"Vaa/var_bgd", kVpMethodVaaCalculation, 3},
                   {"Vaa/ssd", kVpMethodVaaCalculation, 4},
                   {"Vaa/var_ssd", kVpMethodVaaCalculation, 5},
                   {"Vaa/bgd_ssd", kVpMethodVaaCalculation, 6},
                   {"Vaa/var_bgd_ssd", kVpMethodVaaCalculation, 7},
                   {"Background", kVpMethodBackgroundDetection, 3},
                   {"AdaptiveQuant", kVpMethodAdaptiveQuantization, 1},
                   {"Complexity", kVpMethodComplexityAnalysis, 1},
                   {"ComplexityScreen", kVpMethodComplexityAnalysisScreen, 0}};
    for (const auto& m : methods) {
      benchmark::RegisterBenchmark((std::string(m.name) + "/c" + at).c_str(), Analysis, 0u, size, m.method, m.switches);
      benchmark::RegisterBenchmark((std::string(m.name) + "/host" + at).c_str(), Analysis, host, size, m.method,
                                   m.switches);
    }
  }
  return 0;
}

// Initialising this constant is what calls Register, so the benchmarks are added during static
// initialisation. The value itself carries no information.
const int kRegistered = Register();

}  // namespace
