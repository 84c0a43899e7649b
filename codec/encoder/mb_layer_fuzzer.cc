// Drives the macroblock-layer routines with hostile values: the deblocking
// drivers over random macroblock records, quantisers, slices and filter
// offsets; the motion-vector predictors and updates over random caches; the
// residual way back (dequantisation, the DC transforms, reconstruction) from
// levels anywhere in 16 bits. Nothing may read or write outside its buffers
// or hit undefined behaviour, under every table the processor fills.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "codec/common/fuzz_input.h"
#include "codec/encoder/deblocking.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/layer_test_support.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/mv_pred.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/residual_kernels.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_segment.h"

namespace {

using namespace wels;

// Builds a layer of 1 to 16 macroblocks with random content, then runs the picture-level
// deblocking over it once. The layer gets its own kernels from word, so no shared table is passed
// in.
void FuzzDeblocking(FuzzInput& in, uint32_t word) {
  const int cols = 1 + in.Byte() % 4, rows = 1 + in.Byte() % 4, mbs = cols * rows;
  wels_test::Layer layer(cols, rows, word);
  for (int p = 0; p < 3; ++p) {
    const int samples = (p == 0 ? 256 : 64) * mbs;
    // Samples stay in 128..159, so a step across an edge is at most 31 and can fall under the
    // filter's thresholds; full-range noise would mostly leave the edges unfiltered.
    for (int i = 0; i < samples; ++i) layer.plane(p)[i] = static_cast<uint8_t>(128 + (in.Byte() & 0x1f));
  }
  const int slice_count = 1 + in.Byte() % 3;
  // The division rounds down: 4 macroblocks in 3 slices give 1 each, and 1 macroblock in 3 slices
  // gives 0. The macroblock loop below writes a slice number for each macroblock anyway.
  layer.SetSlices(std::vector<int>(slice_count, mbs / slice_count));
  for (int s = 0; s < slice_count; ++s) {
    SWelsSliceHeader& header = layer.slice(s)->sSliceHeaderExt.sSliceHeader;
    header.iFirstMbInSlice = static_cast<int8_t>(in.Byte());
    wels_test::Layer::SetFilter(layer.slice(s), in.Byte() % 4, static_cast<int8_t>(in.Byte()),
                                static_cast<int8_t>(in.Byte()));
  }
  for (int i = 0; i < mbs; ++i) {
    SMB& mb = layer.mb(i);
    // Sets exactly one bit out of 0..16, which includes bits without a named type, such as 0x4 and
    // 0x200.
    mb.uiMbType = 1u << (in.Byte() % 17);
    mb.uiLumaQp = in.Byte();
    mb.uiChromaQp = in.Byte();
    mb.uiTransformSize8x8Flag = in.Byte() & 1;
    // The record and the layer's map get the same number, so they agree, but the numbers follow no
    // raster order and a slice may be scattered over the picture.
    mb.uiSliceId = layer.map()[i] = static_cast<uint16_t>(in.Byte() % slice_count);
    for (int b = 0; b < 16; ++b) mb.sMv[b] = {in.Int16(), in.Int16()};
    for (int q = 0; q < 4; ++q) mb.pRefIndex[q] = static_cast<int8_t>(in.Byte());
    for (int b = 0; b < 24; ++b) mb.pNonZeroCount[b] = static_cast<int8_t>(in.Byte());
  }
  // Runs after the map holds the random numbers, because the flags mark neighbours inside the same
  // slice.
  for (int i = 0; i < mbs; ++i) SetMbNeighbourFlags(layer.layer(), &layer.mb(i), cols, layer.map()[i]);
  layer.layer()->iLoopFilterDisableIdc = in.Byte() % 3;
  DeblockPicture(layer.context(), layer.layer());
}

// Runs the predictors first and the updates afterwards on one random cache, with a single
// reference index and vector shared by the updates.
void FuzzPrediction(FuzzInput& in) {
  SMvPredCache cache;
  for (int i = 0; i < 30; ++i) {
    cache.sMvCache[i] = {in.Int16(), in.Int16()};
    cache.iRefIndexCache[i] = static_cast<int8_t>(in.Byte());
  }
  SPicture pictures[2];
  SSlice slice;
  memset(&slice, 0, sizeof slice);
  slice.bCollectMvCandidates = in.Byte() & 1;
  slice.pCodedPic = &pictures[0];
  // One value of the bit makes the slice refer to the very picture it is coding, the other to a
  // separate one.
  slice.pRefPic = &pictures[in.Byte() & 1];
  // The candidate count may start anywhere from empty to full, so the predictors also meet a list
  // without room for another entry.
  slice.uiMvCandidateNum = static_cast<uint8_t>(in.Byte() % (kMaxMvCandidates + 1));
  SSlice* with = (in.Byte() & 1) ? &slice : nullptr;
  const int8_t ref = static_cast<int8_t>(in.Byte());
  SMVUnitXY mv;
  static const int kWidths[3] = {1, 2, 4};
  // Block and width are drawn independently, so a width of 4 can come with block 15, where no such
  // partition fits.
  PredictMv(&cache, in.Byte() % 16, kWidths[in.Byte() % 3], ref, &mv, with);
  // Block indices follow coding order, four per 8x8 quadrant: 4 starts the right half here, and 8
  // starts the lower half in the next call.
  PredictMv8x16(&cache, (in.Byte() & 1) * 4, ref, &mv, with);
  PredictMv16x8(&cache, (in.Byte() & 1) * 8, ref, &mv, with);
  PredictSkipMv(&cache, &mv);
  // A count above the limit means a predictor appended to a full list.
  if (slice.uiMvCandidateNum > kMaxMvCandidates) abort();

  SMVUnitXY mvs[16];
  int8_t refs[4];
  SMB mb;
  memset(&mb, 0, sizeof mb);
  // The record only holds pointers, so it borrows local arrays of the size its fields describe: 16
  // vectors and 4 reference indices.
  mb.sMv = mvs;
  mb.pRefIndex = refs;
  const SMVUnitXY decided = {in.Int16(), in.Int16()};
  // First 4x4 block of a quadrant: 0, 4, 8 or 12. Adding 2 selects the lower 8x4 part and adding 1
  // the right 4x8 part, so quadrant 8 gives 10 or 9.
  const int quadrant = 4 * (in.Byte() % 4);
  UpdateMbMv16x16(&cache, &mb, 0, ref, decided);
  UpdateMbMv16x8(&cache, &mb, (in.Byte() & 1) * 8, ref, decided);
  UpdateMbMv8x16(&cache, &mb, (in.Byte() & 1) * 4, ref, decided);
  UpdateMbMv8x8(&cache, &mb, quadrant, ref, decided);
  UpdateMbMv8x4(&cache, &mb, quadrant + (in.Byte() & 1) * 2, ref, decided);
  UpdateMbMv4x8(&cache, &mb, quadrant + (in.Byte() & 1), ref, decided);
  UpdateMbMv4x4(&cache, &mb, in.Byte() % 16, ref, decided);
}

void FuzzResidual(FuzzInput& in, const SEncoderFuncList& funcs) {
  const SReconstructionKernels& r = funcs.sReconstructionFuncs;
  alignas(32) int16_t levels[256];
  for (int16_t& level : levels) level = in.Int16();
  const int qp = in.Byte() % 52;
  alignas(32) uint8_t pred[16 * 32], rec[16 * 32];
  for (uint8_t& sample : pred) sample = in.Byte();
  alignas(32) int16_t work[256];
  // Dequantisation works in place, so each path starts again from a fresh copy of the same random
  // levels.
  memcpy(work, levels, sizeof work);
  r.pfDequantFour4x4(work, g_kDequant4x4.uiRows[qp]);
  r.pfIDctFourT4Rec(rec, 32, pred, 32, work);
  memcpy(work, levels, sizeof work);
  r.pfDequant4x4(work, g_kDequant4x4.uiRows[qp]);
  r.pfIDctT4Rec(rec, 32, pred, 32, work);
  r.pfIDctRecI16x16Dc(rec, 32, pred, 32, levels);
  memcpy(work, levels, sizeof work);
  for (int k = 0; k < 4; ++k) r.pfDequant8x8(work + 64 * k, g_kDequant8x8.iRows, qp);
  // The four-block 8x8 routine takes no prediction argument, so the prediction has to be in rec
  // beforehand.
  memcpy(rec, pred, sizeof rec);
  r.pfIDctFourT8Rec(rec, work);
  memcpy(work, levels, sizeof work);
  ReconstructViaScratch(rec, 32, pred, 32, work, r.pfIDctT8Rec, funcs.sCopyFuncs.pfBlockCopy8x8);
  // The DC paths of the macroblock coder.
  memcpy(work, levels, sizeof work);
  // In H.264 the scale doubles every 6 QP steps, so from QP 12 on it carries a factor of 4 that
  // the shift by 2 removes exactly. Lower QPs take the separate transform and scaling.
  if (qp >= 12) {
    r.pfDequantIHadamard4x4(work, static_cast<uint16_t>(g_kDequant4x4.uiRows[qp][0] >> 2));
  } else {
    Hadamard4x4(work);
    DequantLumaDcLowQp(work, qp);
  }
  InverseChromaDc2x2(work + 16, g_kDequant4x4.uiRows[qp][0]);
  // The flat quantiser inside its bounds: multiplier below 32768, offset
  // times multiplier below 65536, offset and magnitude within 65535.
  const int16_t mf[8] = {static_cast<int16_t>(in.Int16() & 0x7fff)};
  // A zero multiplier must not reach the division. A multiplier of 3 gives 21845, and 3 * 21845 =
  // 65535 just stays in bounds.
  const int limit = mf[0] == 0 ? 32767 : 65535 / mf[0];
  const int16_t ff[8] = {static_cast<int16_t>((in.Int16() & 0x7fff) % (limit + 1))};
  memcpy(work, levels, 16 * sizeof(int16_t));
  // Changes only -32768, which becomes 0. Magnitudes then end at 32767, and with the largest
  // offset the sum is 65534.
  for (int i = 0; i < 16; ++i) work[i] = static_cast<int16_t>(work[i] % 32768);
  int16_t max = 0;
  QuantScalar4x4Max(work, ff, mf, &max);
  // The maximum starts at 0 and collects magnitudes, so a negative value means one wrapped.
  if (max < 0) abort();
}

}  // namespace

// The first input byte picks the processor word, the second the routine; the remaining bytes are
// its data. The function tables are built on the first call and kept, and they hold only
// reconstruction and copy kernels because the residual path uses no others.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint32_t host = WelsCpuFeatureDetect(nullptr);
  static std::vector<SEncoderFuncList> tables;
  if (tables.empty()) {
    for (uint32_t w = 0; w < kFuzzWordCount; ++w) {
      SEncoderFuncList funcs;
      memset(&funcs, 0, sizeof funcs);
      WelsInitReconstructionFuncs(&funcs.sReconstructionFuncs, FuzzWord(host, w));
      WelsInitBlockCopyFuncs(&funcs.sCopyFuncs, FuzzWord(host, w));
      tables.push_back(funcs);
    }
  }
  FuzzInput in(data, size);
  const uint32_t w = in.Byte() % kFuzzWordCount;
  switch (in.Byte() % 3) {
    case 0:
      FuzzDeblocking(in, FuzzWord(host, w));
      break;
    case 1:
      FuzzPrediction(in);
      break;
    default:
      FuzzResidual(in, tables[w]);
      break;
  }
  return 0;
}
