#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>

#include "benchmark/benchmark.h"
#include "bench/codec_kernels/register_form.h"
#include "codec/common/cpu_features.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/intra_pred.h"

namespace wels {
namespace {

// The decoder's in-place intra predictors, each table entry of word 0 (the
// portable forms) beside the same entry of this processor's word where that
// is another form, with a memset of the block as the reference. The
// predictors read only the samples around the block, so every call sees the
// same neighbours.

constexpr int kStride = 64;

struct Region {
  alignas(16) uint8_t samples[kStride * 48];
  Region() {
    std::mt19937 random(11);
    for (uint8_t& s : samples) s = static_cast<uint8_t>(random());
  }
  uint8_t* Block() { return samples + 16 * kStride + 16; }
};

// The tables of one CPU word; the context lives as long as the benchmarks.
const SDecoderContext* TablesOf(uint32_t word) {
  SDecoderContext* ctx = static_cast<SDecoderContext*>(calloc(1, sizeof(SDecoderContext)));
  InitPredTables(ctx, word);
  return ctx;
}

void BlockMemset(benchmark::State& state, int size) {
  Region r;
  for (auto _ : state) {
    for (int y = 0; y < size; ++y) memset(r.Block() + y * kStride, 128, size);
    benchmark::DoNotOptimize(r.samples);
    benchmark::ClobberMemory();
  }
}

void Predict(benchmark::State& state, PGetIntraPredFunc fn) {
  Region r;
  for (auto _ : state) {
    fn(r.Block(), kStride);
    benchmark::DoNotOptimize(r.samples);
    benchmark::ClobberMemory();
  }
}

// With the top-left and top-right samples available, as inside a picture.
void Predict8x8(benchmark::State& state, PGetIntraPred8x8Func fn) {
  Region r;
  for (auto _ : state) {
    fn(r.Block(), kStride, true, true);
    benchmark::DoNotOptimize(r.samples);
    benchmark::ClobberMemory();
  }
}

int RegisterAll() {
  const uint32_t host = WelsCpuFeatureDetect(nullptr);
  static const SDecoderContext* const portable = TablesOf(0);
  static const SDecoderContext* const simd = TablesOf(host);
  struct Table {
    const char* name;
    int size;
    int modes;
    const PGetIntraPredFunc* portable;
    const PGetIntraPredFunc* simd;
  };
  const Table tables[] = {{"4x4", 4, 14, portable->pGetI4x4LumaPredFunc, simd->pGetI4x4LumaPredFunc},
                          {"16x16", 16, 7, portable->pGetI16x16LumaPredFunc, simd->pGetI16x16LumaPredFunc},
                          {"chroma", 8, 7, portable->pGetIChromaPredFunc, simd->pGetIChromaPredFunc}};
  for (const Table& t : tables) {
    const std::string prefix = std::string("DecoderIntra/") + t.name + "/";
    RegisterForm(prefix + "memset", 0, BlockMemset, t.size);
    for (int mode = 0; mode < t.modes; ++mode) {
      const std::string name = prefix + "mode_" + std::to_string(mode);
      RegisterForm(name + "/portable", 0, Predict, t.portable[mode]);
      if (t.simd[mode] != t.portable[mode]) RegisterForm(name + "/host", 0, Predict, t.simd[mode]);
    }
  }
  RegisterForm("DecoderIntra/8x8/memset", 0, BlockMemset, 8);
  for (int mode = 0; mode < 14; ++mode) {
    const std::string name = "DecoderIntra/8x8/mode_" + std::to_string(mode);
    RegisterForm(name + "/portable", 0, Predict8x8, portable->pGetI8x8LumaPredFunc[mode]);
    if (simd->pGetI8x8LumaPredFunc[mode] != portable->pGetI8x8LumaPredFunc[mode]) {
      RegisterForm(name + "/host", 0, Predict8x8, simd->pGetI8x8LumaPredFunc[mode]);
    }
  }
  return 0;
}

const int kRegistered = RegisterAll();

}  // namespace
}  // namespace wels
