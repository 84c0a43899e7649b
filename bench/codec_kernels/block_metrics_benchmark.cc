// ns per call of the block metrics, the intra costs and the texture
// measure, portable beside each SIMD form, each family beside a plain loop
// summing the same bytes (the load limit).
#include <stdint.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/common/cpu_features.h"
#include "codec/common/block_metrics.h"
#include "codec/encoder/intra_cost.h"
#include "codec/encoder/texture_measure.h"

namespace wels {
namespace {

// Random samples in 64-byte aligned rows of a wide picture.
constexpr int kStride = 1984;  // not a power of two: rows fall into different cache sets
// The 64 spare bytes are there for the alignment done in the constructor. `origin` points into
// this object's own `memory`, so a copied Picture would still point into the first one's buffer;
// the benchmarks share one instance by reference instead.
struct Picture {
  std::vector<uint8_t> memory = std::vector<uint8_t>(kStride * 96 + 64);
  uint8_t* origin;
  Picture() {
    // The fixed seed gives the same samples in every run, so the forms are timed on equal data.
    std::mt19937 random(11);
    for (uint8_t& s : memory)
      s = static_cast<uint8_t>(random());
    // Rounds the start up to a 64-byte boundary: an address with remainder 48 gets 16 bytes of
    // padding, and an aligned one gets 64 % 64 = 0. The padding is at most 63, within the spare
    // bytes. As 1984 is 31 * 64, aligning one row aligns them all. The 16 rows skipped leave
    // samples above the origin.
    origin = memory.data() + (64 - reinterpret_cast<uintptr_t>(memory.data()) % 64) % 64 + 16 * kStride;
  }
};

// Built at the first call and not deleted, so the pointers handed out stay valid until the process
// ends.
Picture& SharedPicture() {
  static Picture* picture = new Picture;
  return *picture;
}

// Column 64 keeps the alignment of `origin`, so source rows start on a cache line.
const uint8_t* Source() {
  return SharedPicture().origin + 64;
}
// Row 20 lies below the 16 source rows, so the two blocks do not overlap. 20 rows and 512 columns
// are multiples of 64, which makes `line_offset` the position inside a cache line. At 3 a 16-byte
// row covers bytes 3 to 18 of one line; at 60 it has 4 bytes in one line and 12 in the next.
const uint8_t* Reference(int line_offset) {
  return SharedPicture().origin + 20 * kStride + 512 + line_offset;
}

// All the bits of `flags` must be present. Flags of 0 pass on any processor, which is how the
// portable forms and the load limits get in.
bool Runs(uint32_t flags) {
  return (WelsCpuFeatureDetect(nullptr) & flags) == flags;
}

// Registers `fn(state, args...)` under `name`, or leaves the name out of the run when the
// processor lacks the form. The lambda copies `fn` and `args`, since it is called after
// RegisterAll has returned and its local tables are gone.
template <typename Fn, typename... Args>
void Add(const std::string& name, uint32_t flags, Fn fn, Args... args) {
  if (Runs(flags))
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { fn(s, args...); });
}

// The load limit: every byte of `blocks` w x h blocks added up.
void SumBytes(benchmark::State& state, int w, int h, int blocks) {
  // The source first, then up to four references, so `blocks` must be 1 to 5. Two blocks stand for
  // a plain cost, four for a triple and five for a quad.
  const uint8_t* base[5] = {Source(), Reference(0), Reference(1), Reference(2), Reference(3)};
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int b = 0; b < blocks; ++b)
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          sum += base[b][y * kStride + x];
    // Without a use of `sum` the compiler could drop the loops altogether.
    benchmark::DoNotOptimize(sum);
  }
}

// One source against one reference. The reference starts 3 bytes past an aligned address, so a
// form that needs aligned reference loads cannot be timed here.
void Cost(benchmark::State& state, PSampleSadSatdCostFunc fn) {
  for (auto _ : state)
    benchmark::DoNotOptimize(fn(Source(), kStride, Reference(3), kStride));
}

// For kernels that write several costs per call. A 16x16 block holds sixteen 4x4 blocks, hence 16
// entries.
void SubBlocks(benchmark::State& state, PSampleSubBlockCostFunc fn) {
  alignas(16) int32_t out[16];
  for (auto _ : state) {
    fn(Source(), kStride, Reference(3), kStride, out);
    benchmark::DoNotOptimize(out);
  }
}

// The source at pitch 16, as the motion search copies it.
const uint8_t* PitchedSource() {
  // Static, so the pointer outlives the call. The callers fetch it before their timed loop, which
  // keeps this copy out of the result.
  alignas(16) static uint8_t block[256];
  for (int y = 0; y < 16; ++y)
    memcpy(block + 16 * y, Source() + y * kStride, 16);
  return block;
}

// Costs one source block against three references. They are 64 bytes apart, so they share the same
// offset in their cache lines and cross a line boundary together or not at all.
void Triple(benchmark::State& state, PSampleSadTripleFunc fn, int line_offset) {
  const uint8_t* src = PitchedSource();
  alignas(16) int32_t out[4];
  for (auto _ : state) {
    fn(src, Reference(line_offset), Reference(line_offset) + 64, Reference(line_offset) + 128, kStride, out);
    benchmark::DoNotOptimize(out);
  }
}

// As Triple with a fourth reference at 192, which again keeps the line offset. `fn` fixes the
// block size, so the 16x16 and 8x8 forms both run through here.
void Quad(benchmark::State& state, PSampleSadQuadFunc fn, int line_offset) {
  const uint8_t* src = PitchedSource();
  alignas(16) int32_t out[4];
  const uint8_t* r = Reference(line_offset);
  for (auto _ : state) {
    fn(src, r, r + 64, r + 128, r + 192, kStride, out);
    benchmark::DoNotOptimize(out);
  }
}

void Texture(benchmark::State& state, PMbTextureVarianceFunc fn) {
  for (auto _ : state)
    benchmark::DoNotOptimize(fn(Source(), kStride));
}

// The kernel is named directly, so the flags given at registration must match it. `pred` has room
// for one 4x4 block.
void Intra4x4(benchmark::State& state) {
  alignas(16) uint8_t pred[16];
  int32_t mode;
  for (auto _ : state)
    benchmark::DoNotOptimize(WelsIntraCost4x4Satd_sse2(Reference(0), kStride, Source(), kStride, pred, &mode, 3, 5, 4));
}

// The 256 bytes of `buffer` hold one 16x16 prediction; `mode` is handed over without a starting
// value.
void Intra16x16(benchmark::State& state, PIntraCost16x16Func fn) {
  alignas(16) uint8_t buffer[256];
  int32_t mode;
  for (auto _ : state)
    benchmark::DoNotOptimize(fn(Reference(0), kStride, Source(), kStride, &mode, 20, buffer));
}

// Both chroma planes come from the same random picture, the second 16 columns right of the first,
// so two 8-wide blocks do not overlap.
void IntraChroma(benchmark::State& state) {
  alignas(16) uint8_t scratch[64];
  int32_t mode;
  for (auto _ : state)
    benchmark::DoNotOptimize(WelsIntraCostChromaSatd_sse41(Reference(0), kStride, Source(), kStride, &mode, 20, scratch,
                                                           Reference(0) + 16, Source() + 16));
}

// `flags` must name what `fn` needs, because Add trusts it when deciding whether to register the
// form.
struct NamedCost {
  const char* name;
  uint32_t flags;
  PSampleSadSatdCostFunc fn;
};

// Benchmarks are listed in the order of the calls, so each load limit is placed ahead of the
// kernels it bounds. It returns an int merely to serve as an initializer.
int RegisterAll() {
  const NamedCost costs[] = {
      {"WelsSampleSad16x16_c", 0, WelsSampleSad16x16_c},
      {"WelsSampleSad16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSad16x16_sse2},
      {"WelsSampleSad8x8_c", 0, WelsSampleSad8x8_c},
      {"WelsSampleSad8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSad8x8_sse2},
      {"WelsSampleSad4x4_c", 0, WelsSampleSad4x4_c},
      {"WelsSampleSad4x4_mmx", CPU_FEATURE_MMXEX, WelsSampleSad4x4_mmx},
      {"WelsSampleSatd4x4_c", 0, WelsSampleSatd4x4_c},
      {"WelsSampleSatd4x4_sse2", CPU_FEATURE_SSE2, WelsSampleSatd4x4_sse2},
      {"WelsSampleSatd4x4_sse41", CPU_FEATURE_SSE41, WelsSampleSatd4x4_sse41},
      {"WelsSampleSatd8x8_c", 0, WelsSampleSatd8x8_c},
      {"WelsSampleSatd8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSatd8x8_sse2},
      {"WelsSampleSatd8x8_sse41", CPU_FEATURE_SSE41, WelsSampleSatd8x8_sse41},
      {"WelsSampleSatd8x8_avx2", CPU_FEATURE_AVX2, WelsSampleSatd8x8_avx2},
      {"WelsSampleSatd16x16_c", 0, WelsSampleSatd16x16_c},
      {"WelsSampleSatd16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSatd16x16_sse2},
      {"WelsSampleSatd16x16_sse41", CPU_FEATURE_SSE41, WelsSampleSatd16x16_sse41},
      {"WelsSampleSatd16x16_avx2", CPU_FEATURE_AVX2, WelsSampleSatd16x16_avx2},
      {"WelsSampleSatd16x16Hadamard8x8_c", 0, WelsSampleSatd16x16Hadamard8x8_c},
      {"WelsSampleSatd16x16Hadamard8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSatd16x16Hadamard8x8_sse2},
      {"WelsSampleSatd16x16Hadamard8x8_avx", CPU_FEATURE_AVX, WelsSampleSatd16x16Hadamard8x8_avx},
  };
  for (int size : {16, 8, 4})
    Add("SumBytes/two " + std::to_string(size) + "x" + std::to_string(size), 0, SumBytes, size, size, 2);
  for (const NamedCost& c : costs)
    Add(c.name, c.flags, Cost, c.fn);
  Add("WelsSampleSsd4x4Blocks16x16_c", 0, SubBlocks, WelsSampleSsd4x4Blocks16x16_c);
  Add("WelsSampleSsd4x4Blocks8x4_c", 0, SubBlocks, WelsSampleSsd4x4Blocks8x4_c);
  Add("WelsSampleSsd4x4Blocks8x4_sse2", CPU_FEATURE_SSE2, SubBlocks, WelsSampleSsd4x4Blocks8x4_sse2);
  Add("WelsSampleSadQuarters16x16_c", 0, SubBlocks, WelsSampleSadQuarters16x16_c);
  Add("WelsSampleSadQuarters16x16_sse2", CPU_FEATURE_SSE2, SubBlocks, WelsSampleSadQuarters16x16_sse2);

  // Bytes read per call: a 16x16 triple takes 4 * 256 = 1024, a quad 5 * 256 = 1280, and an 8x8
  // quad 5 * 64 = 320.
  Add("SumBytes/four 16x16", 0, SumBytes, 16, 16, 4);
  Add("SumBytes/five 16x16", 0, SumBytes, 16, 16, 5);
  Add("SumBytes/five 8x8", 0, SumBytes, 8, 8, 5);
  // Offset 0 keeps every row inside one cache line; 60 splits each of them, 4 + 12 bytes for 16x16
  // and 4 + 4 for 8x8. The pair shows what a line crossing costs a form, the Cache64 ones
  // included.
  for (int offset : {0, 60}) {
    const std::string at = "/line offset " + std::to_string(offset);
    const struct {
      const char* name;
      uint32_t flags;
      PSampleSadTripleFunc fn;
    } triples[] = {
        {"WelsSampleSadTriple16x16_c", 0, WelsSampleSadTriple16x16_c},
        {"WelsSampleSadTriple16x16_mmx", CPU_FEATURE_MMXEX, WelsSampleSadTriple16x16_mmx},
        {"WelsSampleSadTriple16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSadTriple16x16_sse2},
        {"WelsSampleSadTriple16x16_sse3", CPU_FEATURE_SSE3, WelsSampleSadTriple16x16_sse3},
        {"WelsSampleSadTriple16x16_ssse3", CPU_FEATURE_SSSE3, WelsSampleSadTriple16x16_ssse3},
        {"WelsSampleSadTriple16x16Cache64_ssse3", CPU_FEATURE_SSSE3, WelsSampleSadTriple16x16Cache64_ssse3},
        {"WelsSampleSadTriple16x16_avx", CPU_FEATURE_AVX, WelsSampleSadTriple16x16_avx},
        {"WelsSampleSadTriple16x16_avx2", CPU_FEATURE_AVX2, WelsSampleSadTriple16x16_avx2},
        {"WelsSampleSadTriple8x8_c", 0, WelsSampleSadTriple8x8_c},
        {"WelsSampleSadTriple8x8_mmx", CPU_FEATURE_MMXEX, WelsSampleSadTriple8x8_mmx},
        {"WelsSampleSadTriple8x8Cache64_mmx", CPU_FEATURE_MMXEX, WelsSampleSadTriple8x8Cache64_mmx},
        {"WelsSampleSadTriple8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSadTriple8x8_sse2},
    };
    for (const auto& t : triples)
      Add(t.name + at, t.flags, Triple, t.fn, offset);
    const struct {
      const char* name;
      uint32_t flags;
      PSampleSadQuadFunc fn;
    } quads[] = {
        {"WelsSampleSadQuad16x16_c", 0, WelsSampleSadQuad16x16_c},
        {"WelsSampleSadQuad16x16_mmx", CPU_FEATURE_MMXEX, WelsSampleSadQuad16x16_mmx},
        {"WelsSampleSadQuad16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSadQuad16x16_sse2},
        {"WelsSampleSadQuad16x16_sse3", CPU_FEATURE_SSE3, WelsSampleSadQuad16x16_sse3},
        {"WelsSampleSadQuad16x16_ssse3", CPU_FEATURE_SSSE3, WelsSampleSadQuad16x16_ssse3},
        {"WelsSampleSadQuad16x16Cache64_ssse3", CPU_FEATURE_SSSE3, WelsSampleSadQuad16x16Cache64_ssse3},
        {"WelsSampleSadQuad16x16_avx", CPU_FEATURE_AVX, WelsSampleSadQuad16x16_avx},
        {"WelsSampleSadQuad16x16_avx2", CPU_FEATURE_AVX2, WelsSampleSadQuad16x16_avx2},
        {"WelsSampleSadQuad8x8_c", 0, WelsSampleSadQuad8x8_c},
        {"WelsSampleSadQuad8x8_mmx", CPU_FEATURE_MMXEX, WelsSampleSadQuad8x8_mmx},
        {"WelsSampleSadQuad8x8Cache64_mmx", CPU_FEATURE_MMXEX, WelsSampleSadQuad8x8Cache64_mmx},
        {"WelsSampleSadQuad8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSadQuad8x8_sse2},
    };
    for (const auto& q : quads)
      Add(q.name + at, q.flags, Quad, q.fn, offset);
  }

  // The texture measure takes a single block, so its limit is 256 bytes.
  Add("SumBytes/one 16x16", 0, SumBytes, 16, 16, 1);
  Add("WelsMbTextureVariance_c", 0, Texture, WelsMbTextureVariance_c);
  Add("WelsMbTextureVariance_sse2", CPU_FEATURE_SSE2, Texture, WelsMbTextureVariance_sse2);
  Add("WelsMbTextureVariance_ssse3", CPU_FEATURE_SSSE3, Texture, WelsMbTextureVariance_ssse3);
  Add("WelsIntraCost4x4Satd_sse2", CPU_FEATURE_SSE2, Intra4x4);
  Add("WelsIntraCost16x16Satd_sse41", CPU_FEATURE_SSE41, Intra16x16, WelsIntraCost16x16Satd_sse41);
  Add("WelsIntraCost16x16Sad_ssse3", CPU_FEATURE_SSSE3, Intra16x16, WelsIntraCost16x16Sad_ssse3);
  Add("WelsIntraCostChromaSatd_sse41", CPU_FEATURE_SSE41, IntraChroma);
  return 0;
}

// Initializing this constant runs the registration during static initialization, before main looks
// for benchmarks.
const int kRegistered = RegisterAll();

}  // namespace
}  // namespace wels
