// ns per call of the quantisation, statistics, scan, CAVLC, trellis, intra
// prediction and deblocking kernels, portable beside each SIMD form, each
// family beside a plain loop (or memset) over the same data.
#include <string.h>

#include <random>
#include <string>

#include "benchmark/benchmark.h"
#include "bench/codec_kernels/register_form.h"
#include "codec/common/cpu_features.h"
#include "codec/common/deblock.h"
#include "codec/common/h264_tables.h"
#include "codec/encoder/coefficient_scan.h"
#include "codec/common/intra_prediction.h"
#include "codec/encoder/quantisation.h"
#include "codec/encoder/scan_orders.h"
#include "codec/encoder/trellis_quant.h"

namespace wels {
namespace {

// Coefficients as a residual gives them: mostly small, some zero.
struct Coefficients {
  // The 32-byte alignment serves kernels that load whole 32-byte registers from aligned addresses.
  // All 64 entries are filled even when a 16-coefficient form runs, so one type feeds both block
  // sizes.
  alignas(32) int16_t dct[64];
  alignas(32) int16_t ff[64];
  alignas(32) int16_t mf[64];
  Coefficients() {
    std::mt19937 random(11);
    for (int i = 0; i < 64; ++i) {
      // Values lie in -300..300, both ends included. The generator has a fixed seed, so a portable
      // form and its SIMD form are timed on identical coefficients.
      dct[i] = static_cast<int16_t>(static_cast<int>(random() % 601) - 300);
      mf[i] = 2621;  // step 25
      ff[i] = 8;
    }
  }
};

// The reference of the quantisers: the same multiply-and-shift loop without the sign handling.
void PlainQuantLoop(benchmark::State& state, int n) {
  // The loop writes to a separate array and leaves the coefficients as they are, so no refill is
  // needed here, unlike in Quant.
  const Coefficients c;
  alignas(32) int16_t work[64];
  for (auto _ : state) {
    // With dct 300 the product is 786300 and the shift gives 11; with -300 the arithmetic shift
    // rounds down and gives -12. That asymmetry is the sign handling left out of the reference.
    for (int i = 0; i < n; ++i)
      work[i] = static_cast<int16_t>((c.dct[i] * c.mf[i]) >> 16);
    // The inputs never change between iterations, so these two calls are what force the stores to
    // be made on each pass instead of being dropped or moved out of the loop.
    benchmark::DoNotOptimize(work);
    benchmark::ClobberMemory();
  }
}

// Copies of the coefficients for the quantisers, each refilled right after
// use and used again eight calls later: by then the copy has left the store
// buffer, as the transform's output has in the encoder (a 32-byte load of
// data just stored 16 bytes at a time would wait for those stores).
struct WorkBlocks {
  // Each row is 128 bytes, a multiple of 32, so all eight copies keep the alignment of the first.
  alignas(32) int16_t block[8][64];
  // Counts calls and is never reset; users take it modulo 8 to pick the row.
  size_t next = 0;
  explicit WorkBlocks(const Coefficients& c) {
    // The element is bound by reference, so sizeof gives the whole 128-byte row and not the size
    // of a pointer.
    for (auto& b : block)
      memcpy(b, c.dct, sizeof b);
  }
};

// The count n is not passed to the kernel; it only sets how much is refilled. It must cover what
// the kernel overwrites, or levels from one call would come back as coefficients eight calls
// later. Use 16 for a single 4x4 block and 64 for four of them.
void Quant(benchmark::State& state, PQuantFunc fn, int n) {
  const Coefficients c;
  WorkBlocks work(c);
  for (auto _ : state) {
    int16_t* w = work.block[work.next++ % 8];
    fn(w, c.ff, c.mf);
    // Makes the result observable before the refill overwrites it; otherwise the quantised values
    // could count as dead stores.
    benchmark::DoNotOptimize(w);
    // The refill sits inside the timed loop, so its cost, 32 bytes for n = 16 and 128 bytes for n
    // = 64, is part of the figure reported for each form.
    memcpy(w, c.dct, n * sizeof(int16_t));
  }
}

// Separate from Quant because this kernel type takes mf before ff and returns a value. Both tables
// are int16_t arrays, so exchanging them would still compile and quantise with the wrong numbers.
void Quant8x8(benchmark::State& state, PQuant8x8Func fn) {
  const Coefficients c;
  WorkBlocks work(c);
  for (auto _ : state) {
    int16_t* w = work.block[work.next++ % 8];
    benchmark::DoNotOptimize(fn(w, c.mf, c.ff));
    memcpy(w, c.dct, sizeof work.block[0]);
  }
}

// Levels of a quantised block: a few non-zero ones, the first of them
// `first` (a 3 ends the portable single-coefficient costs at once).
struct Levels {
  // Four non-zero levels lie in the first 16 positions and a fifth at 40. The last non-zero index
  // is therefore 13 for a 16-coefficient kernel and 40 for a 64-coefficient one.
  alignas(32) int16_t v[64] = {};
  explicit Levels(int16_t first = 3) {
    v[0] = first;
    v[2] = -1;
    v[5] = 1;
    v[13] = 1;
    v[40] = -1;
  }
};

// Counts 4 for n = 16 and 5 for n = 64 with the default levels.
void PlainCountLoop(benchmark::State& state, int n) {
  const Levels l;
  for (auto _ : state) {
    int count = 0;
    for (int i = 0; i < n; ++i)
      count += l.v[i] != 0;
    benchmark::DoNotOptimize(count);
  }
}

// The block is const and shared by all iterations: these kernels only read it, so nothing has to
// be restored between calls.
void Statistic(benchmark::State& state, PLevelStatisticFunc fn, int16_t first) {
  const Levels l(first);
  for (auto _ : state)
    benchmark::DoNotOptimize(fn(l.v));
}

// A single-coefficient cost on a block whose first level is 3 and on one
// of ones only.
void RegisterSingleCtr(const std::string& name, uint32_t flags, PLevelStatisticFunc fn) {
  // The braces give the argument exactly the type of Statistic's last parameter.
  RegisterForm(name + "/level_3_first", flags, Statistic, fn, int16_t{3});
  RegisterForm(name + "/ones_only", flags, Statistic, fn, int16_t{1});
}

// The step of 5 shares no factor with 16 or 64, so each coefficient is read exactly once, in
// scattered order: 0, 5, 10, 15, 4, 9 and so on for n = 16. A length divisible by 5 would read
// only a fifth of them, and a step of 1 would turn the loop into a plain memcpy.
void PlainCopyLoop(benchmark::State& state, int n) {
  const Coefficients c;
  alignas(32) int16_t out[64];
  for (auto _ : state) {
    for (int i = 0; i < n; ++i)
      out[i] = c.dct[(i * 5) % n];
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
}

// The output has room for 64 entries, so the 4x4 and 8x8 scans can share this driver.
void Scan(benchmark::State& state, PScanFunc fn) {
  const Coefficients c;
  alignas(32) int16_t out[64];
  for (auto _ : state) {
    fn(out, c.dct);
    benchmark::DoNotOptimize(out);
  }
}

void Cavlc(benchmark::State& state, PCavlcParamCalFunc fn) {
  const Levels l;
  alignas(16) int16_t level[19];
  alignas(16) uint8_t run[16];
  int32_t total;
  for (auto _ : state) {
    // The 13 is the index of the last non-zero level among the first 16 of Levels. It has to
    // follow any change to the positions set there.
    benchmark::DoNotOptimize(fn(l.v, run, level, &total, 13));
    benchmark::DoNotOptimize(level);
  }
}

// A 4x4 or 8x8 block quantised plainly, then refined by the trellis.
void Trellis(benchmark::State& state, PTrellisQuantFunc fn, int n) {
  const Coefficients c;
  // Each entry becomes 6400, the quantiser step 25 scaled by 256, to match the mf value of
  // Coefficients.
  int32_t unquant[64];
  int16_t quant[64];
  alignas(16) int16_t levels[64], work[64];
  uint8_t scan[64], sig[128], last_states[64], level_states[10];
  for (int i = 0; i < 64; ++i)
    unquant[i] = 256 * 25;
  memcpy(levels, c.dct, sizeof levels);
  // Quantises all 64 coefficients in place, hence the copy just before. With n = 16 only the first
  // 16 levels are used afterwards.
  WelsQuantFour4x4_c(levels, c.ff, c.mf);
  // Ends as the scan position, not the raster position, of the last non-zero level, and stays 0 if
  // there is none.
  int32_t last = 0;
  for (int i = 0; i < n; ++i) {
    // Any n other than 16 selects the 8x8 order, so callers must pass 16 or 64. The levels stay in
    // raster order while quant holds the same values in scan order.
    scan[i] = n == 16 ? kScanOrders.zigzag4x4[i] : kScanOrders.zigzag8x8[i];
    quant[i] = levels[scan[i]];
    if (quant[i] != 0)
      last = i;
  }
  // Constant fills give every form the same context states, so their timings differ by the code
  // and not by the contexts.
  memset(sig, 40, sizeof sig);
  memset(last_states, 70, sizeof last_states);
  memset(level_states, 60, sizeof level_states);
  for (auto _ : state) {
    // Starts each call from the same plain levels, whatever the previous call wrote into the work
    // block.
    memcpy(work, levels, sizeof work);
    // The ten level states go in as two pointers, the first eight and then the last two.
    benchmark::DoNotOptimize(
        fn(unquant, scan, 900, last, c.dct, quant, work, sig, last_states, level_states, level_states + 8, 0));
  }
}

// A bordered picture region around the predicted or filtered block.
struct Region {
  alignas(16) uint8_t samples[64 * 64];
  Region() {
    std::mt19937 random(5);
    // Samples lie in 100..111, so any two differ by at most 11. H.264 deblocking changes samples
    // only where the steps around an edge stay below alpha and beta; full-range noise would mostly
    // fail those tests and leave the filter path untimed.
    for (uint8_t& s : samples)
      s = static_cast<uint8_t>(100 + random() % 12);
  }
  // No bounds are checked; x and y must lie in 0..63. At(16, 16) is offset 1040, a multiple of 16,
  // so the block is aligned and has 16 rows above and 16 columns to its left for neighbours.
  uint8_t* At(int x, int y) { return samples + 64 * y + x; }
};

void PredictionMemset(benchmark::State& state, int size) {
  alignas(16) uint8_t pred[256];
  for (auto _ : state) {
    // The buffer holds 256 samples, so size may be at most 16.
    memset(pred, 128, size * size);
    benchmark::DoNotOptimize(pred);
    benchmark::ClobberMemory();
  }
}

void Intra(benchmark::State& state, PIntraPredFunc fn) {
  Region r;
  alignas(16) uint8_t pred[256];
  for (auto _ : state) {
    // The prediction goes to a separate buffer, so the neighbours in the region stay the same for
    // every call. The 64 is the row length of Region.
    fn(pred, r.At(16, 16), 64);
    benchmark::DoNotOptimize(pred);
  }
}

// The reference of an edge: a loop reading its eight samples across each line.
void EdgeReadLoop(benchmark::State& state, int lines) {
  // Reads rows 12 to 19 around the edge between rows 15 and 16, one column per line: 128 samples
  // for 16 lines and 64 for 8.
  Region r;
  for (auto _ : state) {
    int sum = 0;
    for (int i = 0; i < lines; ++i)
      for (int k = -4; k < 4; ++k)
        sum += *r.At(16 + i, 16 + k);
    benchmark::DoNotOptimize(sum);
  }
}

// The filter works in place on a region filled once, so each call after the first takes the
// samples as the previous one left them. The flag vertical_kernel only chooses the label; the
// direction filtered is that of the function passed in.
void LumaLt4(benchmark::State& state, PDeblockLumaLt4Func fn, bool vertical_kernel) {
  Region r;
  // One clipping value per group of lines along the edge: four luma lines share an entry, as in
  // H.264.
  const int8_t tc[4] = {2, 3, 1, 4};
  for (auto _ : state) {
    fn(r.At(16, 16), 64, g_kuiDeblockAlphaBeta[40][0], g_kuiDeblockAlphaBeta[40][1], tc);
    benchmark::ClobberMemory();
  }
  state.SetLabel(vertical_kernel ? "horizontal edge" : "vertical edge");
}

// Takes no tc table, since the strongest H.264 filter does not clip by it.
void LumaEq4(benchmark::State& state, PDeblockLumaEq4Func fn) {
  Region r;
  for (auto _ : state) {
    fn(r.At(16, 16), 64, g_kuiDeblockAlphaBeta[40][0], g_kuiDeblockAlphaBeta[40][1]);
    benchmark::ClobberMemory();
  }
}

void ChromaLt4(benchmark::State& state, PDeblockChromaLt4Func fn) {
  // Both regions use the same seed and so hold equal samples, but in separate memory, because the
  // kernel filters the two planes in one call.
  Region cb, cr;
  const int8_t tc[4] = {2, 3, 1, 4};
  for (auto _ : state) {
    fn(cb.At(16, 16), cr.At(16, 16), 64, g_kuiDeblockAlphaBeta[40][0], g_kuiDeblockAlphaBeta[40][1], tc);
    benchmark::ClobberMemory();
  }
}

// Each entry gives a name, the CPU feature the form needs (0 for portable code), the driver and
// the driver's arguments. The sizes passed to the quantisation and trellis drivers must match the
// kernel beside them, since the drivers cannot check it.
int RegisterAll() {
  RegisterForm("Quant/plain_loop/16", 0, PlainQuantLoop, 16);
  RegisterForm("Quant/WelsQuant4x4_c", 0, Quant, WelsQuant4x4_c, 16);
  RegisterForm("Quant/WelsQuant4x4_sse2", CPU_FEATURE_SSE2, Quant, WelsQuant4x4_sse2, 16);
  RegisterForm("Quant/WelsQuant4x4_avx2", CPU_FEATURE_AVX2, Quant, WelsQuant4x4_avx2, 16);
  RegisterForm("Quant/plain_loop/64", 0, PlainQuantLoop, 64);
  RegisterForm("Quant/WelsQuantFour4x4_c", 0, Quant, WelsQuantFour4x4_c, 64);
  RegisterForm("Quant/WelsQuantFour4x4_sse2", CPU_FEATURE_SSE2, Quant, WelsQuantFour4x4_sse2, 64);
  RegisterForm("Quant/WelsQuantFour4x4_avx2", CPU_FEATURE_AVX2, Quant, WelsQuantFour4x4_avx2, 64);
  RegisterForm("Quant/WelsQuant8x8_c", 0, Quant8x8, WelsQuant8x8_c);
  RegisterForm("Quant/WelsQuant8x8_sse2", CPU_FEATURE_SSE2, Quant8x8, WelsQuant8x8_sse2);
  RegisterForm("Quant/WelsQuant8x8_avx2", CPU_FEATURE_AVX2, Quant8x8, WelsQuant8x8_avx2);
  RegisterForm("Statistics/plain_count_loop/16", 0, PlainCountLoop, 16);
  RegisterForm("Statistics/WelsGetNoneZeroCount_c", 0, Statistic, WelsGetNoneZeroCount_c, int16_t{3});
  RegisterForm("Statistics/WelsGetNoneZeroCount_sse2", CPU_FEATURE_SSE2, Statistic, WelsGetNoneZeroCount_sse2, int16_t{3});
  RegisterForm("Statistics/WelsGetNoneZeroCount_sse42", CPU_FEATURE_SSE42, Statistic, WelsGetNoneZeroCount_sse42, int16_t{3});
  RegisterForm("Statistics/WelsGetLastNonZero16_c", 0, Statistic, WelsGetLastNonZero16_c, int16_t{3});
  RegisterForm("Statistics/WelsGetLastNonZero16_sse2", CPU_FEATURE_SSE2, Statistic, WelsGetLastNonZero16_sse2, int16_t{3});
  RegisterForm("Statistics/WelsGetLastNonZero16_sse42", CPU_FEATURE_SSE42, Statistic, WelsGetLastNonZero16_sse42, int16_t{3});
  RegisterSingleCtr("Statistics/WelsCalculateSingleCtr4x4_c", 0, WelsCalculateSingleCtr4x4_c);
  RegisterSingleCtr("Statistics/WelsCalculateSingleCtr4x4_sse2", CPU_FEATURE_SSE2, WelsCalculateSingleCtr4x4_sse2);
  // From here the statistics use 64 coefficients, so a second reference of that length is
  // registered.
  RegisterForm("Statistics/plain_count_loop/64", 0, PlainCountLoop, 64);
  RegisterForm("Statistics/WelsGetLastNonZero64_c", 0, Statistic, WelsGetLastNonZero64_c, int16_t{3});
  RegisterForm("Statistics/WelsGetLastNonZero64_sse2", CPU_FEATURE_SSE2, Statistic, WelsGetLastNonZero64_sse2, int16_t{3});
  RegisterForm("Statistics/WelsGetLastNonZero64_sse42", CPU_FEATURE_SSE42, Statistic, WelsGetLastNonZero64_sse42, int16_t{3});
  RegisterForm("Statistics/WelsGetLastNonZero64_avx2", CPU_FEATURE_AVX2, Statistic, WelsGetLastNonZero64_avx2, int16_t{3});
  RegisterSingleCtr("Statistics/WelsCalculateSingleCtr8x8_c", 0, WelsCalculateSingleCtr8x8_c);
  RegisterSingleCtr("Statistics/WelsCalculateSingleCtr8x8_sse2", CPU_FEATURE_SSE2, WelsCalculateSingleCtr8x8_sse2);
  RegisterSingleCtr("Statistics/WelsCalculateSingleCtr8x8_avx2", CPU_FEATURE_AVX2, WelsCalculateSingleCtr8x8_avx2);
  RegisterForm("Scan/plain_copy_loop/16", 0, PlainCopyLoop, 16);
  RegisterForm("Scan/WelsScan4x4_c", 0, Scan, WelsScan4x4_c);
  RegisterForm("Scan/WelsScan4x4_sse2", CPU_FEATURE_SSE2, Scan, WelsScan4x4_sse2);
  RegisterForm("Scan/WelsScan4x4_ssse3", CPU_FEATURE_SSSE3, Scan, WelsScan4x4_ssse3);
  RegisterForm("Scan/WelsScan4x4Ac_c", 0, Scan, WelsScan4x4Ac_c);
  RegisterForm("Scan/WelsScan4x4Ac_sse2", CPU_FEATURE_SSE2, Scan, WelsScan4x4Ac_sse2);
  RegisterForm("Scan/plain_copy_loop/64", 0, PlainCopyLoop, 64);
  RegisterForm("Scan/WelsScan8x8_c", 0, Scan, WelsScan8x8_c);
  RegisterForm("Scan/WelsScan8x8_sse2", CPU_FEATURE_SSE2, Scan, WelsScan8x8_sse2);
  RegisterForm("Scan/WelsScan8x8_ssse3", CPU_FEATURE_SSSE3, Scan, WelsScan8x8_ssse3);
  // The same count loop as in the statistics, registered again so that selecting this family by
  // name brings its reference along.
  RegisterForm("Cavlc/plain_count_loop/16", 0, PlainCountLoop, 16);
  RegisterForm("Cavlc/WelsCavlcParamCal_c", 0, Cavlc, WelsCavlcParamCal_c);
  RegisterForm("Cavlc/WelsCavlcParamCal_sse42", CPU_FEATURE_SSE42, Cavlc, WelsCavlcParamCal_sse42);
  // The reference is the plain quantiser that Trellis itself runs before its loop, which shows
  // what the refinement costs on top.
  RegisterForm("Trellis/plain_quant/64", 0, Quant, WelsQuantFour4x4_c, 64);
  RegisterForm("Trellis/WelsTrellisQuant4x4_c", 0, Trellis, WelsTrellisQuant4x4_c, 16);
  RegisterForm("Trellis/WelsTrellisQuant4x4_sse2", CPU_FEATURE_SSE2, Trellis, WelsTrellisQuant4x4_sse2, 16);
  RegisterForm("Trellis/WelsTrellisQuant4x4_ssse3", CPU_FEATURE_SSSE3, Trellis, WelsTrellisQuant4x4_ssse3, 16);
  RegisterForm("Trellis/WelsTrellisQuant8x8_c", 0, Trellis, WelsTrellisQuant8x8_c, 64);
  RegisterForm("Trellis/WelsTrellisQuant8x8_sse2", CPU_FEATURE_SSE2, Trellis, WelsTrellisQuant8x8_sse2, 64);
  RegisterForm("Trellis/WelsTrellisQuant8x8_ssse3", CPU_FEATURE_SSSE3, Trellis, WelsTrellisQuant8x8_ssse3, 64);
  struct IntraForm {
    const char* name;
    uint32_t flags;
    PIntraPredFunc fn;
    // Side length of the predicted block; it is used only to size and name the memset reference.
    int size;
  };
  // Rows of equal size must stay together: the loop below registers a memset whenever the size
  // changes, so a 4x4 row placed after the 8x8 rows would register the 4x4 memset twice.
  const IntraForm intra[] = {
      {"WelsPredIntra4x4DDL_c", 0, WelsPredIntra4x4DDL_c, 4},
      {"WelsPredIntra4x4DDL_mmx", CPU_FEATURE_MMXEX, WelsPredIntra4x4DDL_mmx, 4},
      {"WelsPredIntra4x4HU_c", 0, WelsPredIntra4x4HU_c, 4},
      {"WelsPredIntra4x4HU_mmx", CPU_FEATURE_MMXEX, WelsPredIntra4x4HU_mmx, 4},
      {"WelsPredIntra4x4Dc_c", 0, WelsPredIntra4x4Dc_c, 4},
      {"WelsPredIntra4x4Dc_sse2", CPU_FEATURE_SSE2, WelsPredIntra4x4Dc_sse2, 4},
      {"WelsPredIntraChromaDc_c", 0, WelsPredIntraChromaDc_c, 8},
      {"WelsPredIntraChromaDc_mmx", CPU_FEATURE_SSE2, WelsPredIntraChromaDc_mmx, 8},
      {"WelsPredIntraChromaPlane_c", 0, WelsPredIntraChromaPlane_c, 8},
      {"WelsPredIntraChromaPlane_sse2", CPU_FEATURE_SSE2, WelsPredIntraChromaPlane_sse2, 8},
      {"WelsPredIntra16x16Dc_c", 0, WelsPredIntra16x16Dc_c, 16},
      {"WelsPredIntra16x16Dc_sse2", CPU_FEATURE_SSE2, WelsPredIntra16x16Dc_sse2, 16},
      {"WelsPredIntra16x16Plane_c", 0, WelsPredIntra16x16Plane_c, 16},
      {"WelsPredIntra16x16Plane_sse2", CPU_FEATURE_SSE2, WelsPredIntra16x16Plane_sse2, 16},
  };
  // Zero matches no block size, so the first row always brings its memset; the sizes 4, 8 and 16
  // give three in all.
  int last_size = 0;
  for (const IntraForm& f : intra) {
    if (f.size != last_size)
      RegisterForm("Intra/memset/" + std::to_string(f.size) + "x" + std::to_string(f.size), 0, PredictionMemset, f.size);
    last_size = f.size;
    // The name is made a std::string first because two character pointers cannot be added.
    RegisterForm("Intra/" + std::string(f.name), f.flags, Intra, f.fn);
  }
  RegisterForm("Deblock/read_loop/16_lines", 0, EdgeReadLoop, 16);
  RegisterForm("Deblock/WelsDeblockLumaLt4V_c", 0, LumaLt4, WelsDeblockLumaLt4V_c, true);
  RegisterForm("Deblock/WelsDeblockLumaLt4V_ssse3", CPU_FEATURE_SSSE3, LumaLt4, WelsDeblockLumaLt4V_ssse3, true);
  RegisterForm("Deblock/WelsDeblockLumaLt4H_c", 0, LumaLt4, WelsDeblockLumaLt4H_c, false);
  RegisterForm("Deblock/WelsDeblockLumaLt4H_ssse3", CPU_FEATURE_SSSE3, LumaLt4, WelsDeblockLumaLt4H_ssse3, false);
  RegisterForm("Deblock/WelsDeblockLumaEq4V_c", 0, LumaEq4, WelsDeblockLumaEq4V_c);
  RegisterForm("Deblock/WelsDeblockLumaEq4V_ssse3", CPU_FEATURE_SSSE3, LumaEq4, WelsDeblockLumaEq4V_ssse3);
  // Chroma edges are eight lines long, hence the shorter reference.
  RegisterForm("Deblock/read_loop/8_lines", 0, EdgeReadLoop, 8);
  RegisterForm("Deblock/WelsDeblockChromaLt4V_c", 0, ChromaLt4, WelsDeblockChromaLt4V_c);
  RegisterForm("Deblock/WelsDeblockChromaLt4V_ssse3", CPU_FEATURE_SSSE3, ChromaLt4, WelsDeblockChromaLt4V_ssse3);
  RegisterForm("Deblock/WelsDeblockChromaLt4H_c", 0, ChromaLt4, WelsDeblockChromaLt4H_c);
  RegisterForm("Deblock/WelsDeblockChromaLt4H_ssse3", CPU_FEATURE_SSSE3, ChromaLt4, WelsDeblockChromaLt4H_ssse3);
  return 0;
}

// Initialising this constant runs the registration before main starts. The order among different
// source files is not fixed, so RegisterAll must not rely on another file's dynamically
// initialised globals.
const int kRegistered = RegisterAll();

}  // namespace
}  // namespace wels
