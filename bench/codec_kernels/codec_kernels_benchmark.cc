/*
 * Times the prediction, block copy, border, transform and reconstruction kernels, portable and
 * SIMD, beside plain memcpy or arithmetic loops of the same size. Registration happens during
 * static initialization: RegisterAll pairs each kernel with a runner, the CPU flags it needs and
 * its sizes. A runner sets up aligned local buffers, takes its picture samples from one random
 * plane and calls the kernel through a function pointer in the timed loop. That plane is shared
 * and only read, so the order in which benchmarks run does not change their input. Border and its
 * memcpy reference allocate their own memory instead.
 */
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "bench/codec_kernels/register_form.h"
#include "codec/common/block_copy.h"
#include "codec/common/cpu_features.h"
#include "codec/common/expand_picture.h"
#include "codec/common/mc.h"
#include "codec/common/reconstruction.h"
#include "codec/encoder/forward_transform.h"

namespace wels {
namespace {

// A bordered 1080p luma plane of random samples, 16-byte aligned rows.
constexpr int kStride = 1920 + 2 * kLumaBorder;
// `origin` is the first picture sample, inside the border, so kernels may read a little above and
// left of it. It points into this object's `memory`, so a copy would refer to the first object's
// buffer.
struct Plane {
  std::vector<uint8_t> memory = std::vector<uint8_t>(kStride * (1088 + 2 * kLumaBorder) + 16);
  uint8_t* origin;
  Plane() {
    std::mt19937 random(7);
    for (uint8_t& s : memory)
      s = static_cast<uint8_t>(random());
    // Rounds up to 16 bytes: a remainder of 8 adds 8, a remainder of 0 adds 16 % 16 = 0. At most
    // 15 bytes are added, within the 16 extra ones allocated.
    uint8_t* base = memory.data() + (16 - reinterpret_cast<uintptr_t>(memory.data()) % 16) % 16;
    origin = base + kLumaBorder * kStride + kLumaBorder;
  }
};

// Created on first use and kept until the process ends; runners must not write to it, as the
// others read the same samples.
Plane& SharedPlane() {
  static Plane* plane = new Plane;
  return *plane;
}

// The letters the H.264 standard gives the quarter-sample positions, indexed by 4 * x + y, the
// same split McLuma makes. Position 6 is "i", at x 1 and y 2; position 10 is "j", the centre at 2,
// 2. `pos` must be 0 to 15.
const char* PositionName(int pos) {
  static const char* kNames[16] = {"G", "d", "h", "n", "a", "e", "i", "p", "b", "f", "j", "q", "c", "g", "k", "r"};
  return kNames[pos];
}

// Reference for a w x h prediction: memcpy of its rows.
void RowMemcpy(benchmark::State& state, int w, int h) {
  // Room for 16 rows at pitch 16, so `w` and `h` may be at most 16.
  alignas(16) uint8_t dst[16 * 16];
  // The 3 extra bytes make the source unaligned, as a motion vector generally would.
  const uint8_t* src = SharedPlane().origin + 3;
  for (auto _ : state) {
    for (int y = 0; y < h; ++y)
      memcpy(dst + 16 * y, src + y * kStride, w);
    benchmark::DoNotOptimize(dst);
    // DoNotOptimize makes `dst` visible to the outside and ClobberMemory forces the pending
    // stores, so the copies cannot be removed.
    benchmark::ClobberMemory();
  }
}

// `pos` holds both quarter-sample fractions, x in pos / 4 and y in pos % 4.
void McLuma(benchmark::State& state, PMcFunc fn, int pos, int w, int h) {
  alignas(16) uint8_t dst[16 * 16];
  // H.264's six-tap luma filter reads from 2 samples before to 3 after the block. Starting at row
  // and column 100, a 16x16 block reaches 98 to 118, well inside the plane.
  const uint8_t* src = SharedPlane().origin + 100 * kStride + 100;
  for (auto _ : state) {
    fn(src, kStride, dst, 16, pos / 4, pos % 4, w, h);
    benchmark::DoNotOptimize(dst);
  }
}

// Takes the fractions directly. The luma plane stands in for a chroma one, since the kernel sees
// nothing but samples and a stride.
void McChroma(benchmark::State& state, PMcFunc fn, int mvx, int mvy, int w, int h) {
  alignas(16) uint8_t dst[16 * 16];
  const uint8_t* src = SharedPlane().origin + 50 * kStride + 50;
  for (auto _ : state) {
    fn(src, kStride, dst, 16, mvx, mvy, w, h);
    benchmark::DoNotOptimize(dst);
  }
}

// `fn` has its block size built in, so `w` and `h` serve the label alone. The destination pitch is
// 32, giving 16 rows in 512 bytes.
void Copy(benchmark::State& state, PBlockCopyFunc fn, int w, int h) {
  alignas(16) uint8_t dst[16 * 32];
  // An offset of 32 whole rows is a multiple of 16 whatever the stride, so the source keeps the
  // alignment of `origin`. That matters for a form that loads its source aligned, beside the
  // AnySrc ones.
  const uint8_t* src = SharedPlane().origin + 32 * kStride;
  for (auto _ : state) {
    fn(dst, 32, src, kStride);
    benchmark::DoNotOptimize(dst);
  }
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

// Same source, pitch and buffer as Copy, so the difference lies in the copying code.
void CopyMemcpy(benchmark::State& state, int w, int h) {
  alignas(16) uint8_t dst[16 * 32];
  const uint8_t* src = SharedPlane().origin + 32 * kStride;
  for (auto _ : state) {
    for (int y = 0; y < h; ++y)
      memcpy(dst + 32 * y, src + y * kStride, w);
    benchmark::DoNotOptimize(dst);
    benchmark::ClobberMemory();
  }
}

// A picture of w x h with its border, expanded again and again.
void Border(benchmark::State& state, PExpandBorderFunc fn, int w, int h) {
  const int stride = w + 2 * kLumaBorder;
  // The border surrounds the picture on four sides, so each dimension grows by twice its width,
  // plus 16 bytes for the alignment below.
  std::vector<uint8_t> memory(stride * (h + 2 * kLumaBorder) + 16, 9);
  uint8_t* base = memory.data() + (16 - reinterpret_cast<uintptr_t>(memory.data()) % 16) % 16;
  uint8_t* origin = base + kLumaBorder * stride + kLumaBorder;
  for (auto _ : state) {
    fn(origin, stride, w, h);
    benchmark::ClobberMemory();
  }
}

// The reference: memcpy of as many bytes as the border holds.
void BorderMemcpy(benchmark::State& state, int w, int h) {
  // The whole bordered area less the picture itself. The cast to size_t comes first, so the
  // product is not formed in int. This is a single contiguous copy, whereas a real border is
  // spread over many rows.
  const size_t bytes = static_cast<size_t>(w + 2 * kLumaBorder) * (h + 2 * kLumaBorder) - size_t(w) * h;
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
}

// The references of the transforms: a plain subtract (or add-and-clip) loop
// over the same block.
void SubtractLoop(benchmark::State& state, int n) {
  alignas(16) int16_t out[256];
  const uint8_t* src = SharedPlane().origin;
  const uint8_t* pred = src + 64;
  for (auto _ : state) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        out[n * y + x] = static_cast<int16_t>(src[y * kStride + x] - pred[y * kStride + x]);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}

void AddLoop(benchmark::State& state, int n) {
  alignas(16) int16_t residual[256] = {};
  alignas(16) uint8_t rec[16 * 16];
  const uint8_t* pred = SharedPlane().origin;
  for (auto _ : state) {
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const int v = pred[y * kStride + x] + residual[n * y + x];
        // The residual is packed at `n` per row, while `rec` keeps a pitch of 16: for n = 4 the
        // second row starts at residual[4] and rec[16].
        rec[16 * y + x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
      }
    benchmark::DoNotOptimize(rec);
    benchmark::ClobberMemory();
  }
}

// Serves the kernels with this signature, from one 4x4 block (16 coefficients) to four 4x4 or one
// 8x8 (64), which is why `out` has 64 entries.
void Dct(benchmark::State& state, PDctFunc fn) {
  alignas(16) int16_t out[64];
  const uint8_t* src = SharedPlane().origin;
  for (auto _ : state) {
    fn(out, src, kStride, src + 64, kStride);
    benchmark::DoNotOptimize(out);
  }
}

void DctFourT8(benchmark::State& state, PDctFourT8Func fn) {
  alignas(16) int16_t out[256];
  // No strides are passed to `fn`, so the layout is fixed: 16 rows at pitch 16 for the source and
  // at pitch 32 for the prediction. The copies fill them with random bytes, not with a picture
  // block, before the timing starts.
  alignas(16) uint8_t src[16 * 16], pred[32 * 16];
  memcpy(src, SharedPlane().origin, sizeof src);
  memcpy(pred, SharedPlane().origin + 1000, sizeof pred);
  for (auto _ : state) {
    fn(out, src, pred);
    benchmark::DoNotOptimize(out);
  }
}

void Rec(benchmark::State& state, PIDctRecFunc fn) {
  alignas(16) int16_t dct[64];
  std::mt19937 random(3);
  for (int16_t& c : dct)
    c = static_cast<int16_t>(static_cast<int>(random() % 801) - 400);
  alignas(16) uint8_t rec[16 * 16];
  for (auto _ : state) {
    fn(rec, 16, SharedPlane().origin, kStride, dct);
    benchmark::DoNotOptimize(rec);
  }
}

void Rec8(benchmark::State& state, PIDct8RecFunc fn) {
  // `dct` keeps the coefficients and `work` is what the kernel gets. Copying it anew for each call
  // gives equal input even if the kernel overwrites its coefficients; those 128 bytes are part of
  // the measured time.
  alignas(16) int16_t dct[64], work[64];
  std::mt19937 random(4);
  for (int16_t& c : dct)
    c = static_cast<int16_t>(static_cast<int>(random() % 801) - 400);
  // The kernel receives no separate prediction, so `rec` is its only picture buffer and needs
  // defined contents from the start. The size is 8 rows at pitch 32.
  alignas(16) uint8_t rec[32 * 8] = {};
  for (auto _ : state) {
    memcpy(work, dct, sizeof work);
    fn(rec, work);
    benchmark::DoNotOptimize(rec);
  }
}


// The slashes in the names group each family with its references, so a benchmark filter such as
// "McLuma/" selects them together. The arguments after a runner must match its parameters after
// `state`. Flags of 0 mark code that needs no SIMD.
int RegisterAll() {
  const std::pair<int, int> luma_sizes[] = {{16, 16}, {8, 8}, {4, 4}};
  for (auto [w, h] : luma_sizes) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    RegisterForm("McLuma/memcpy_rows/" + size, 0, RowMemcpy, w, h);
    // All 16 positions are timed separately because their work differs: G is a plain copy, b and h
    // need one filter, j needs both directions.
    for (int pos = 0; pos < 16; ++pos) {
      RegisterForm("McLuma/WelsMcLuma_c/" + std::string(PositionName(pos)) + "/" + size, 0, McLuma, WelsMcLuma_c, pos, w, h);
      RegisterForm("McLuma/WelsMcLuma_sse2/" + std::string(PositionName(pos)) + "/" + size, CPU_FEATURE_SSE2, McLuma,
                   WelsMcLuma_sse2, pos, w, h);
      RegisterForm("McLuma/WelsMcLuma_ssse3/" + std::string(PositionName(pos)) + "/" + size, CPU_FEATURE_SSSE3,
                   McLuma, WelsMcLuma_ssse3, pos, w, h);
      RegisterForm("McLuma/WelsMcLuma_avx2/" + std::string(PositionName(pos)) + "/" + size, CPU_FEATURE_AVX2, McLuma,
                   WelsMcLuma_avx2, pos, w, h);
    }
  }
  const std::pair<int, int> chroma_sizes[] = {{8, 8}, {4, 4}, {2, 2}};
  for (auto [w, h] : chroma_sizes) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    RegisterForm("McChroma/memcpy_rows/" + size, 0, RowMemcpy, w, h);
    struct Form {
      const char* name;
      uint32_t flags;
      PMcFunc fn;
    };
    for (const Form& f : {Form{"WelsMcChroma_c", 0, WelsMcChroma_c},
                          Form{"WelsMcChroma_sse2", CPU_FEATURE_SSE2, WelsMcChroma_sse2},
                          Form{"WelsMcChroma_ssse3", CPU_FEATURE_SSSE3, WelsMcChroma_ssse3},
                          Form{"WelsMcChroma_avx2", CPU_FEATURE_AVX2, WelsMcChroma_avx2}}) {
      // In H.264's eighth-sample weighting, (3, 5) gives the four neighbours 15, 9, 25 and 15 of
      // 64, so all of them contribute. The zero vector below needs no weighting.
      RegisterForm("McChroma/" + std::string(f.name) + "/filter/" + size, f.flags, McChroma, f.fn, 3, 5, w, h);
      RegisterForm("McChroma/" + std::string(f.name) + "/copy/" + size, f.flags, McChroma, f.fn, 0, 0, w, h);
    }
  }
  struct CopyForm {
    const char* name;
    uint32_t flags;
    PBlockCopyFunc fn;
    int w, h;
  };
  const CopyForm copies[] = {
      {"WelsBlockCopy16x16_c", 0, WelsBlockCopy16x16_c, 16, 16},
      {"WelsBlockCopy16x16_sse2", CPU_FEATURE_SSE2, WelsBlockCopy16x16_sse2, 16, 16},
      {"WelsBlockCopy16x16AnySrc_sse2", CPU_FEATURE_SSE2, WelsBlockCopy16x16AnySrc_sse2, 16, 16},
      {"WelsBlockCopy16x8_c", 0, WelsBlockCopy16x8_c, 16, 8},
      {"WelsBlockCopy16x8AnySrc_sse2", CPU_FEATURE_SSE2, WelsBlockCopy16x8AnySrc_sse2, 16, 8},
      {"WelsBlockCopy8x16_c", 0, WelsBlockCopy8x16_c, 8, 16},
      {"WelsBlockCopy8x16_mmx", CPU_FEATURE_MMXEX, WelsBlockCopy8x16_mmx, 8, 16},
      {"WelsBlockCopy8x8_c", 0, WelsBlockCopy8x8_c, 8, 8},
      {"WelsBlockCopy8x8_mmx", CPU_FEATURE_MMXEX, WelsBlockCopy8x8_mmx, 8, 8},
      {"WelsBlockCopy8x4_c", 0, WelsBlockCopy8x4_c, 8, 4},
      {"WelsBlockCopy4x8_c", 0, WelsBlockCopy4x8_c, 4, 8},
      {"WelsBlockCopy4x4_c", 0, WelsBlockCopy4x4_c, 4, 4},
  };
  std::string last_size;
  for (const CopyForm& c : copies) {
    const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
    // One memcpy reference per size, registered when the size changes. This relies on `copies`
    // keeping equal sizes together: the three 16x16 rows share one reference, but a 16x16 row
    // added at the end would register it a second time.
    if (size != last_size)
      RegisterForm("Copy/memcpy_rows/" + size, 0, CopyMemcpy, c.w, c.h);
    last_size = size;
    RegisterForm("Copy/" + std::string(c.name), c.flags, Copy, c.fn, c.w, c.h);
  }
  const std::pair<int, int> pictures[] = {{1280, 720}, {1920, 1088}};
  for (auto [w, h] : pictures) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    RegisterForm("Border/memcpy_border_bytes/" + size, 0, BorderMemcpy, w, h);
    RegisterForm("Border/WelsExpandLumaBorder_c/" + size, 0, Border, WelsExpandLumaBorder_c, w, h);
    RegisterForm("Border/WelsExpandLumaBorder_sse2/" + size, CPU_FEATURE_SSE2, Border, WelsExpandLumaBorder_sse2, w, h);
  }
  RegisterForm("Transform/subtract_loop/4x4", 0, SubtractLoop, 4);
  RegisterForm("Transform/WelsDctT4_c", 0, Dct, WelsDctT4_c);
  RegisterForm("Transform/WelsDctT4_mmx", CPU_FEATURE_MMXEX, Dct, WelsDctT4_mmx);
  RegisterForm("Transform/WelsDctT4_sse2", CPU_FEATURE_SSE2, Dct, WelsDctT4_sse2);
  RegisterForm("Transform/WelsDctT4_avx2", CPU_FEATURE_AVX2, Dct, WelsDctT4_avx2);
  // Four 4x4 blocks and one 8x8 block both cover 64 samples, so they share this reference.
  RegisterForm("Transform/subtract_loop/8x8", 0, SubtractLoop, 8);
  RegisterForm("Transform/WelsDctFourT4_c", 0, Dct, WelsDctFourT4_c);
  RegisterForm("Transform/WelsDctFourT4_sse2", CPU_FEATURE_SSE2, Dct, WelsDctFourT4_sse2);
  RegisterForm("Transform/WelsDctFourT4_avx2", CPU_FEATURE_AVX2, Dct, WelsDctFourT4_avx2);
  RegisterForm("Transform/WelsDctT8_c", 0, Dct, WelsDctT8_c);
  RegisterForm("Transform/subtract_loop/16x16", 0, SubtractLoop, 16);
  RegisterForm("Transform/WelsDctFourT8_c", 0, DctFourT8, WelsDctFourT8_c);
  RegisterForm("Transform/WelsDctFourT8_sse2", CPU_FEATURE_SSE2, DctFourT8, WelsDctFourT8_sse2);
  RegisterForm("Transform/WelsDctFourT8_avx2", CPU_FEATURE_AVX2, DctFourT8, WelsDctFourT8_avx2);
  RegisterForm("Reconstruction/add_loop/4x4", 0, AddLoop, 4);
  RegisterForm("Reconstruction/WelsIDctT4Rec_c", 0, Rec, WelsIDctT4Rec_c);
  RegisterForm("Reconstruction/WelsIDctT4Rec_mmx", CPU_FEATURE_MMXEX, Rec, WelsIDctT4Rec_mmx);
  RegisterForm("Reconstruction/WelsIDctT4Rec_sse2", CPU_FEATURE_SSE2, Rec, WelsIDctT4Rec_sse2);
  RegisterForm("Reconstruction/WelsIDctT4Rec_avx2", CPU_FEATURE_AVX2, Rec, WelsIDctT4Rec_avx2);
  RegisterForm("Reconstruction/add_loop/8x8", 0, AddLoop, 8);
  RegisterForm("Reconstruction/WelsIDctFourT4Rec_c", 0, Rec, WelsIDctFourT4Rec_c);
  RegisterForm("Reconstruction/WelsIDctFourT4Rec_sse2", CPU_FEATURE_SSE2, Rec, WelsIDctFourT4Rec_sse2);
  RegisterForm("Reconstruction/WelsIDctFourT4Rec_avx2", CPU_FEATURE_AVX2, Rec, WelsIDctFourT4Rec_avx2);
  RegisterForm("Reconstruction/WelsIDctT8Rec_c", 0, Rec8, WelsIDctT8Rec_c);
  RegisterForm("Reconstruction/WelsIDctT8Rec_sse2", CPU_FEATURE_SSE2, Rec8, WelsIDctT8Rec_sse2);
  RegisterForm("Reconstruction/WelsIDctT8Rec_avx", CPU_FEATURE_AVX, Rec8, WelsIDctT8Rec_avx);
  RegisterForm("Reconstruction/add_loop/16x16", 0, AddLoop, 16);
  RegisterForm("Reconstruction/WelsIDctRecI16x16Dc_c", 0, Rec, WelsIDctRecI16x16Dc_c);
  RegisterForm("Reconstruction/WelsIDctRecI16x16Dc_sse2", CPU_FEATURE_SSE2, Rec, WelsIDctRecI16x16Dc_sse2);
  return 0;
}

// The initializer has the side effect that matters: it registers the benchmarks before main runs
// them.
const int kRegistered = RegisterAll();

}  // namespace
}  // namespace wels
