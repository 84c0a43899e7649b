/*
 * Times entropy coding and quantisation on their own with synthetic input, beside cheaper loops to
 * read the figures against. The CAVLC pair puts one generated picture through the macroblock
 * writer and then through plain memcpy, the CABAC run codes a prepared list of bins, and the RDOQ
 * and plain quantisation runs take the same blocks and the same kernel setup. Inputs come from
 * generators with fixed seeds and are built before the timed loops, so that generating them is not
 * measured. Writers, engines and buffers are local to each benchmark, so none needs another to
 * have run first.
 */
#include <string.h>

#include <random>
#include <vector>

#include "benchmark/benchmark.h"
#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/cavlc_test_support.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/rdoq.h"

namespace wels {
namespace {

// Records of one 720p P picture (3600 macroblocks): a mix of every type
// with sparse, mostly small levels, as a camera picture at a middle QP has.
struct MbRecord {
  uint32_t type;
  uint8_t cbp, qp;
  int8_t refs[4];
  SMVUnitXY mv[16];
  int16_t levels[wels_test::kLevelsPerMb];
};

// The fixed seed gives the same records on every call, so the writer and its memcpy reference work
// on the same picture.
std::vector<MbRecord> PictureRecords() {
  static const uint32_t kTypes[] = {MB_TYPE_SKIP, MB_TYPE_SKIP, MB_TYPE_SKIP, MB_TYPE_16x16, MB_TYPE_16x16,
                                    MB_TYPE_16x8, MB_TYPE_8x16, MB_TYPE_8x8,  MB_TYPE_INTRA16x16, MB_TYPE_INTRA4x4};
  std::mt19937 random(5);
  std::vector<MbRecord> records(3600);
  for (MbRecord& r : records) {
    // The zeroes matter later: refs is not set again, and the levels passed over below keep their
    // 0.
    memset(&r, 0, sizeof(r));
    r.type = kTypes[random() % 10];
    r.cbp = static_cast<uint8_t>(random() % 16 | (random() % 3) << 4);
    // An intra 16x16 macroblock can only signal luma as all or nothing, so the low four bits
    // become 0 or 15 while the chroma bits stay: 0x25 turns into 0x20 or 0x2F.
    if (r.type == MB_TYPE_INTRA16x16) r.cbp = (r.cbp & 0x30) | (random() % 2 ? 15 : 0);
    r.qp = static_cast<uint8_t>(24 + random() % 8);
    for (int i = 0; i < 16; ++i) r.mv[i] = {static_cast<int16_t>(random() % 33 - 16), static_cast<int16_t>(random() % 33 - 16)};
    for (int i = 0; i < wels_test::kLevelsPerMb; ++i) {
      // In the first 384 levels, the last of each group of 16 stays zero.
      if (i < 384 && i % 16 == 15) continue;
      const uint32_t roll = random() % 100;
      // Of 100 rolls, 0 to 84 give a zero, 85 to 96 a level of 1 or -1, and 97 to 99 a magnitude
      // from 1 to 20 with a random sign.
      r.levels[i] = roll < 85 ? 0 : static_cast<int16_t>((roll < 97 ? 1 : 1 + random() % 20) * (random() % 2 ? 1 : -1));
    }
  }
  return records;
}

// One P picture's macroblocks through the CAVLC writer.
void CavlcWritePicture(benchmark::State& state) {
  const std::vector<MbRecord> records = PictureRecords();
  wels_test::CavlcMbWriter writer(false, 2, 4 << 20);
  memset(writer.cache()->iNonZeroCoeffCount, 2, sizeof(writer.cache()->iNonZeroCoeffCount));
  int64_t bytes = 0;
  for (auto _ : state) {
    // Starts again at the head of the buffer, so an iteration overwrites the last one's picture
    // and the 4 MiB need to hold only one.
    InitBits(writer.bs(), writer.bs()->pStartBuf, 4 << 20);
    for (const MbRecord& r : records) {
      SMB* mb = writer.mb();
      mb->uiMbType = r.type;
      mb->uiCbp = r.cbp;
      mb->uiLumaQp = r.qp;
      memcpy(mb->pRefIndex, r.refs, 4);
      memcpy(mb->sMv, r.mv, sizeof(r.mv));
      memset(mb->uiSubMbType, SUB_MB_TYPE_8x8, 4);
      memcpy(writer.levels(), r.levels, sizeof(r.levels));
      benchmark::DoNotOptimize(writer.Write());
    }
    bytes = BsGetBytesWritten(writer.bs());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
  state.counters["bytes"] = static_cast<double>(bytes);
  // kIsRate divides by the elapsed time, so the value must be the bits of all iterations together,
  // not of one picture.
  state.counters["bits/s"] = benchmark::Counter(8.0 * static_cast<double>(bytes) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}
BENCHMARK(CavlcWritePicture);

// The CABAC engine beside the CAVLC writer: 2^20 bins as the macroblock
// writer hands them over, three in four context-coded (the most probable
// symbol nine times in ten, over 64 contexts), the rest bypass bins, coded
// into one slice.
void CabacEngineBins(benchmark::State& state) {
  constexpr int32_t kBins = 1 << 20;
  struct Bin {
    int16_t ctx;  // -1: bypass
    uint8_t value;
  };
  std::mt19937 random(9);
  std::vector<Bin> bins(kBins);
  for (Bin& b : bins) {
    const bool bypass = random() % 4 == 0;
    b.ctx = bypass ? -1 : static_cast<int16_t>(random() % 64);
    b.value = static_cast<uint8_t>(bypass ? random() % 2 : random() % 10 == 0);
  }
  // Room for four bits a bin. A bypass bin costs one bit, and the skewed context bins average less
  // than that once their contexts have adapted.
  std::vector<uint8_t> out(kBins / 2);
  SCabacEncEngine engine;
  memset(&engine, 0, sizeof(engine));
  int64_t bytes = 0;
  for (auto _ : state) {
    CabacEngineReset(&engine, out.data(), out.data() + out.size());
    // Coding adapts the contexts, so they are loaded afresh for each slice; otherwise later
    // iterations would start from trained states and give other byte counts.
    CabacLoadContexts(&CabacSharedInitTable(), &engine, false, 0, 26);
    for (const Bin& b : bins) {
      if (b.ctx < 0)
        CabacCodeBypass(&engine, b.value);
      else
        CabacCodeDecision(&engine, b.ctx, b.value);
    }
    // Finishing comes before the write position is read, so that the count includes the bytes it
    // puts out.
    CabacFinishSlice(&engine);
    bytes = CabacWritePos(&engine) - out.data();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kBins);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["bins/s"] =
      benchmark::Counter(static_cast<double>(kBins) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CabacEngineBins);

// The reference: copying the picture's records into the writer's inputs and
// memcpy of as many bytes as the writer produced.
void CavlcWritePictureMemcpyReference(benchmark::State& state) {
  const std::vector<MbRecord> records = PictureRecords();
  wels_test::CavlcMbWriter writer(false, 2, 4 << 20);
  // One untimed pass through the writer, to learn the size and have real output to copy.
  for (const MbRecord& r : records) {
    writer.mb()->uiMbType = r.type;
    writer.mb()->uiCbp = r.cbp;
    writer.mb()->uiLumaQp = r.qp;
    memcpy(writer.mb()->pRefIndex, r.refs, 4);
    memcpy(writer.mb()->sMv, r.mv, sizeof(r.mv));
    memset(writer.mb()->uiSubMbType, SUB_MB_TYPE_8x8, 4);
    memcpy(writer.levels(), r.levels, sizeof(r.levels));
    writer.Write();
  }
  const size_t bytes = static_cast<size_t>(BsGetBytesWritten(writer.bs()));
  // The extra byte keeps the vector from being empty.
  std::vector<uint8_t> out(bytes + 1);
  int16_t levels[wels_test::kLevelsPerMb];
  for (auto _ : state) {
    // Of the record fields only the levels, by far the largest, are copied in the timed part.
    for (const MbRecord& r : records) {
      memcpy(levels, r.levels, sizeof(levels));
      benchmark::DoNotOptimize(levels);
    }
    memcpy(out.data(), writer.bs()->pStartBuf, bytes);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
}
BENCHMARK(CavlcWritePictureMemcpyReference);

// Only the quantisation, scan and trellis groups are filled in, for the CPU found at run time; the
// other entries stay null and must not be called through this table.
SEncoderFuncList HostKernels() {
  SEncoderFuncList funcs;
  memset(&funcs, 0, sizeof(funcs));
  const uint32_t word = WelsCpuFeatureDetect(nullptr);
  WelsInitQuantisationFuncs(&funcs.sQuantFuncs, word);
  WelsInitScanFuncs(&funcs.sScanFuncs, word);
  WelsInitTrellisQuantFuncs(&funcs.sTrellisFuncs, word);
  return funcs;
}

// Blocks of residual-like coefficients, 16 (4x4) or 64 (8x8) each.
std::vector<int16_t> Coefficients(int32_t count) {
  std::mt19937 random(3);
  std::vector<int16_t> c(256 * count);
  // Values start in -80..80 and are shifted right by 0, 1 or 2, so some blocks mix large and small
  // ones: -80 may become -40 or -20.
  for (int16_t& v : c) v = static_cast<int16_t>(static_cast<int>(random() % 161) - 80) >> (random() % 3);
  return c;
}

// RDOQ of one block (range(0): 16 or 64 coefficients).
void RdoqBlock(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  const SEncoderFuncList funcs = HostKernels();
  std::vector<uint8_t> states(481);
  std::mt19937 random(1);
  for (uint8_t& s : states) s = static_cast<uint8_t>(random() % 128);
  alignas(32) int16_t ff[64], mf[64];
  int32_t dequant[64];
  for (int i = 0; i < 64; ++i) {
    ff[i] = 10;
    mf[i] = 4096;
    dequant[i] = 4096;
  }
  const std::vector<int16_t> source = Coefficients(count);
  alignas(32) int16_t block[64];
  size_t next = 0;
  for (auto _ : state) {
    memcpy(block, &source[next], sizeof(int16_t) * count);
    // The source holds 256 whole blocks, so the offset wraps exactly to 0 and a copy never runs
    // past the end: with 64 coefficients the last block starts at 16320 of 16384.
    next = (next + count) % source.size();
    benchmark::DoNotOptimize(WelsRdoqBlock(&funcs, states.data(), block, ff, mf, dequant, count == 64 ? 5 : 2, 60, 0,
                                           false, nullptr, count));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RdoqBlock)->Arg(16)->Arg(64);

// The reference: plain quantisation and the scan of the same blocks.
void PlainQuantBlock(benchmark::State& state) {
  const int32_t count = static_cast<int32_t>(state.range(0));
  const SEncoderFuncList funcs = HostKernels();
  alignas(32) int16_t ff[64], mf[64];
  for (int i = 0; i < 64; ++i) {
    ff[i] = 10;
    mf[i] = 4096;
  }
  const std::vector<int16_t> source = Coefficients(count);
  alignas(32) int16_t block[64], scanned[64];
  size_t next = 0;
  for (auto _ : state) {
    // Quantisation overwrites the block in place, so it needs a fresh copy each time. The RDOQ
    // loop pays for the same copy, which keeps the two comparable.
    memcpy(block, &source[next], sizeof(int16_t) * count);
    next = (next + count) % source.size();
    if (count == 64) {
      // The 8x8 kernel is passed mf before ff, the 4x4 one ff before mf. Both are int16_t arrays,
      // so a swap would still compile.
      funcs.sQuantFuncs.pfQuant8x8(block, mf, ff);
      funcs.sScanFuncs.pfScan8x8(scanned, block);
    } else {
      funcs.sQuantFuncs.pfQuant4x4(block, ff, mf);
      funcs.sScanFuncs.pfScan4x4(scanned, block);
    }
    benchmark::DoNotOptimize(scanned);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PlainQuantBlock)->Arg(16)->Arg(64);

}  // namespace
}  // namespace wels
