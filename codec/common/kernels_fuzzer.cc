// Drives the motion-compensation kernels at fuzzer vectors (clamped into the
// picture border as the decoder clamps stream vectors), the inverse
// transforms and dequantisation at any 16-bit levels, and the deblocking
// edge filters at every table index (the drivers bound indexA and indexB to
// 0..51) on any samples, and the encoder's half-sample planes and
// quarter-sample blocks over fuzzed regions, alignments and vectors, through
// every form the processor runs. Nothing may read or write outside its buffers or hit
// undefined behaviour; the exact forms must equal the portable ones.

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "codec/common/cpu_features.h"
#include "codec/common/fuzz_input.h"
#include "codec/common/deblock.h"
#include "codec/common/expand_picture.h"
#include "codec/common/h264_tables.h"
#include "codec/common/mc.h"
#include "codec/common/mc_planes.h"
#include "codec/common/reconstruction.h"

namespace {

using namespace wels;

constexpr int kWidth = 48, kHeight = 32;
constexpr int kLumaStride = kWidth + 2 * kLumaBorder;
constexpr int kChromaStride = kWidth / 2 + 2 * kChromaBorder;

struct Picture {
  uint8_t luma[kLumaStride * (kHeight + 2 * kLumaBorder)];
  uint8_t chroma[kChromaStride * (kHeight / 2 + 2 * kChromaBorder)];
  uint8_t* LumaOrigin() { return luma + kLumaBorder * kLumaStride + kLumaBorder; }
  uint8_t* ChromaOrigin() { return chroma + kChromaBorder * kChromaStride + kChromaBorder; }
};

void FuzzMotionCompensation(FuzzInput& in, Picture& picture, uint32_t host) {
  static const int kSizes[7][2] = {{16, 16}, {16, 8}, {8, 16}, {8, 8}, {8, 4}, {4, 8}, {4, 4}};
  const int* size = kSizes[in.Byte() % 7];
  const int w = size[0], h = size[1];
  const int bx = (in.Byte() % (kWidth / w)) * w, by = (in.Byte() % (kHeight / h)) * h;
  const int mvx = in.Int16(), mvy = in.Int16();
  // The samples come last, so that short inputs already move the vector.
  for (uint8_t& s : picture.luma)
    s = in.Byte();
  for (uint8_t& s : picture.chroma)
    s = in.Byte();
  WelsExpandLumaBorder_c(picture.LumaOrigin(), kLumaStride, kWidth, kHeight);
  WelsExpandChromaBorder_c(picture.ChromaOrigin(), kChromaStride, kWidth / 2, kHeight / 2);
  // The luma block and its 6-tap reach (-2 .. +3) stay inside the border.
  const int px = std::clamp(bx + (mvx >> 2), -kLumaBorder + 2, kWidth + kLumaBorder - 3 - w);
  const int py = std::clamp(by + (mvy >> 2), -kLumaBorder + 2, kHeight + kLumaBorder - 3 - h);
  // Chroma: half the block, an eighth-sample vector, a reach of +1.
  const int cw = w / 2, ch = h / 2;
  const int cx = std::clamp(bx / 2 + (mvx >> 3), -kChromaBorder, kWidth / 2 + kChromaBorder - 1 - cw);
  const int cy = std::clamp(by / 2 + (mvy >> 3), -kChromaBorder, kHeight / 2 + kChromaBorder - 1 - ch);
  const uint8_t* luma_src = picture.LumaOrigin() + py * kLumaStride + px;
  const uint8_t* chroma_src = picture.ChromaOrigin() + cy * kChromaStride + cx;
  uint8_t portable[16 * 16], chroma_portable[8 * 8];
  WelsMcLuma_c(luma_src, kLumaStride, portable, 16, mvx, mvy, w, h);
  WelsMcChroma_c(chroma_src, kChromaStride, chroma_portable, 8, mvx, mvy, cw, ch);
  for (uint32_t i = 0; i < kFuzzWordCount; ++i) {
    SWelsMcFuncTable table;
    WelsInitMcFuncs(&table, FuzzWord(host, i));
    uint8_t out[16 * 16], chroma_out[8 * 8], average[16 * 16];
    table.pfMcLuma(luma_src, kLumaStride, out, 16, mvx, mvy, w, h);
    table.pfMcChroma(chroma_src, kChromaStride, chroma_out, 8, mvx, mvy, cw, ch);
    table.pfSampleAverage(average, 16, out, 16, portable, 16, w, h);
    for (int y = 0; y < h; ++y)
      if (memcmp(out + 16 * y, portable + 16 * y, w) != 0 || memcmp(average + 16 * y, portable + 16 * y, w) != 0)
        abort();
    for (int y = 0; y < ch; ++y)
      if (memcmp(chroma_out + 8 * y, chroma_portable + 8 * y, cw) != 0)
        abort();
  }
}

void FuzzReconstruction(FuzzInput& in, uint32_t host) {
  alignas(32) int16_t levels[256];
  for (int16_t& l : levels)
    l = in.Int16();
  uint8_t counts[8];
  for (uint8_t& c : counts)
    c = in.Byte() & 0x1f;
  uint16_t multipliers[8];
  for (uint16_t& m : multipliers)
    m = static_cast<uint16_t>(in.Int16());
  const int qp = in.Byte() % 52;
  int32_t scale[6][64];
  for (int m = 0; m < 6; ++m)
    for (int i = 0; i < 64; ++i)
      scale[m][i] = 16 * g_kiNormAdjust8x8[m][i];
  uint8_t picture[32 * 16], prediction[32 * 16];
  for (uint8_t& s : prediction)
    s = in.Byte();
  for (uint32_t i = 0; i < kFuzzWordCount; ++i) {
    SReconstructionKernels rec;
    SIdctAddKernels add;
    WelsInitReconstructionFuncs(&rec, FuzzWord(host, i));
    WelsInitIdctAddFuncs(&add, FuzzWord(host, i));
    alignas(32) int16_t dct[256];
    memcpy(dct, levels, sizeof dct);
    rec.pfDequant4x4(dct, multipliers);
    rec.pfDequant4x4Flat(dct + 16, multipliers);
    rec.pfDequantFour4x4(dct + 32, multipliers);
    rec.pfDequantIHadamard4x4(dct + 96, multipliers[0]);
    rec.pfDequant8x8(dct + 128, scale, qp);
    memcpy(picture, prediction, sizeof picture);
    add.pfIdct4x4Add(picture, 32, levels);
    add.pfIdctFour4x4(picture + 8, 32, levels + 64, counts);
    rec.pfIDctT4Rec(picture + 16, 32, prediction, 32, levels);
    rec.pfIDctFourT4Rec(picture + 24, 32, prediction + 8, 32, levels + 128);
    rec.pfIDctRecI16x16Dc(picture, 32, prediction + 16, 32, levels + 192);
    rec.pfTransformSkipRec4x4(picture + 4 * 32, 32, prediction, 32, levels + 208);
    memcpy(dct, levels, sizeof dct);
    rec.pfIDctT8Rec(picture + 16, dct);
    rec.pfIDctFourT8Rec(picture, dct);
  }
}

// One luma and one chroma segment across each kind of edge, thresholds and
// clipping values looked up as the drivers look them up.
void FuzzDeblocking(FuzzInput& in, uint32_t host) {
  constexpr int kStride = 24;
  uint8_t samples[3][kStride * kStride];
  for (auto& plane : samples)
    for (uint8_t& s : plane)
      s = in.Byte();
  const int index_a = in.Byte() % 52, index_b = in.Byte() % 52;
  const int alpha = g_kuiDeblockAlphaBeta[index_a][0], beta = g_kuiDeblockAlphaBeta[index_b][1];
  int8_t luma_tc[4], chroma_tc[4];
  for (int k = 0; k < 4; ++k) {
    const int bs = in.Byte() % 4;
    luma_tc[k] = static_cast<int8_t>(bs == 0 ? -1 : g_kiDeblockTc0[index_a][bs - 1]);
    chroma_tc[k] = static_cast<int8_t>(luma_tc[k] + 1);
  }
  uint8_t counts[24];
  for (uint8_t& c : counts)
    c = in.Byte();
  uint8_t want[3][kStride * kStride], got[3][kStride * kStride];
  for (uint32_t i = 0; i < kFuzzWordCount; ++i) {
    SDeblockKernelTable t;
    WelsInitDeblockFuncs(&t, FuzzWord(host, i));
    PNonZeroCountToFlagsFunc flags;
    WelsInitNonZeroCountToFlagsFunc(&flags, FuzzWord(host, i));
    uint8_t(*out)[kStride * kStride] = i == 0 ? want : got;
    memcpy(out, samples, sizeof samples);
    uint8_t* y = out[0] + 4 * kStride + 4;
    uint8_t* cb = out[1] + 4 * kStride + 4;
    uint8_t* cr = out[2] + 4 * kStride + 4;
    t.pfLumaLt4V(y, kStride, alpha, beta, luma_tc);
    t.pfLumaEq4H(y + 2, kStride, alpha, beta);
    t.pfLumaLt4H(y + 1, kStride, alpha, beta, luma_tc);
    t.pfLumaEq4V(y + 3 * kStride, kStride, alpha, beta);
    t.pfChromaLt4V(cb, cr, kStride, alpha, beta, chroma_tc);
    t.pfChromaEq4H(cb + 1, cr + 1, kStride, alpha, beta);
    t.pfChromaLt4H(cb + 9, cr + 9, kStride, alpha, beta, chroma_tc);
    t.pfChromaEq4V(cb + 9 * kStride, cr + 9 * kStride, kStride, alpha, beta);
    t.pfChromaPlaneLt4H(cr + 4, kStride, alpha, beta, chroma_tc);
    t.pfChromaPlaneEq4V(cb + 5 * kStride, kStride, alpha, beta);
    uint8_t flag_bytes[24];
    memcpy(flag_bytes, counts, sizeof counts);
    flags(flag_bytes);
    for (int k = 0; k < 24; ++k)
      if (flag_bytes[k] != (counts[k] != 0))
        abort();
    if (i != 0 && memcmp(want, got, sizeof want) != 0)
      abort();
  }
}

}  // namespace

// The encoder's half-sample planes of a fuzzed region at any alignment
// inside the bordered picture: every form equals the portable planes over
// the region (their extra columns stay inside the picture's buffer). Then the
// quarter-sample operations at fuzzed vectors and sizes over the encoder's
// region of the picture.
struct Planes {
  uint8_t hor[sizeof(Picture::luma)], ver[sizeof(Picture::luma)], cen[sizeof(Picture::luma)];
  int16_t scratch[kLumaStride + 64];
};

void FuzzPlanes(FuzzInput& in, Picture& picture, Planes& want, Planes& got, uint32_t host) {
  const int x0 = -8 + in.Byte() % 8, y0 = -8 + in.Byte() % 8;
  const int width = 1 + in.Byte() % (kWidth + 8 - x0), height = 1 + in.Byte() % (kHeight + 8 - y0);
  const intptr_t origin = (kLumaBorder + y0) * kLumaStride + kLumaBorder + x0;
  WelsLumaHalfPlanes_c(want.hor + origin, want.ver + origin, want.cen + origin, picture.luma + origin, kLumaStride,
                       width, height, want.scratch);
  for (uint32_t i = 0; i < kFuzzWordCount; ++i) {
    SWelsMcFuncTable table;
    WelsInitMcFuncs(&table, FuzzWord(host, i));
    table.pfLumaHalfPlanes(got.hor + origin, got.ver + origin, got.cen + origin, picture.luma + origin, kLumaStride,
                           width, height, got.scratch);
    for (int y = 0; y < height; ++y) {
      const intptr_t row = origin + y * kLumaStride;
      if (memcmp(got.hor + row, want.hor + row, width) != 0 || memcmp(got.ver + row, want.ver + row, width) != 0 ||
          memcmp(got.cen + row, want.cen + row, width) != 0)
        abort();
    }
  }
  // The encoder's region: 8 samples around the picture.
  const intptr_t start = (kLumaBorder - 8) * kLumaStride + kLumaBorder - 8;
  WelsLumaHalfPlanes_c(want.hor + start, want.ver + start, want.cen + start, picture.luma + start, kLumaStride,
                       kWidth + 16, kHeight + 16, want.scratch);
  const intptr_t at = kLumaBorder * kLumaStride + kLumaBorder;
  const uint8_t* planes[4] = {picture.luma + at, want.hor + at, want.ver + at, want.cen + at};
  static const int kWidths[5] = {4, 8, 12, 16, 20};
  const int w = kWidths[in.Byte() % 5], h = 1 + in.Byte() % 17;
  const int bx = in.Byte() % (kWidth - w + 1), by = in.Byte() % (kHeight - h + 1);
  const int mvx = in.Byte() % 17 - 8, mvy = in.Byte() % 17 - 8;
  const uint8_t* block[4];
  for (int p = 0; p < 4; ++p)
    block[p] = planes[p] + by * kLumaStride + bx;
  alignas(32) uint8_t portable[32 * 18], out[32 * 18];
  intptr_t portable_stride = 32;
  const uint8_t* expected = WelsQuarterRefFromPlanes_c(portable, &portable_stride, block, kLumaStride, mvx, mvy, w, h);
  for (uint32_t i = 0; i < kFuzzWordCount; ++i) {
    SWelsMcFuncTable table;
    WelsInitMcFuncs(&table, FuzzWord(host, i) | CPU_FEATURE_CACHE_LINE_64);
    intptr_t stride = 32;
    const uint8_t* ref = table.pfQuarterRefFromPlanes(out, &stride, block, kLumaStride, mvx, mvy, w, h);
    for (int y = 0; y < h; ++y)
      if (memcmp(ref + y * stride, expected + y * portable_stride, w) != 0)
        abort();
    if (w == 12 || w == 20 || h % 4 != 0)
      continue;  // the block form serves the partitions
    table.pfQuarterBlockFromPlanes(out, 32, block, kLumaStride, mvx, mvy, w, h);
    for (int y = 0; y < h; ++y)
      if (memcmp(out + y * 32, expected + y * portable_stride, w) != 0)
        abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Picture* picture = new Picture;
  static const uint32_t host = WelsCpuFeatureDetect(nullptr);
  FuzzInput in(data, size);
  FuzzReconstruction(in, host);
  FuzzMotionCompensation(in, *picture, host);
  static Planes* want = new Planes;
  static Planes* got = new Planes;
  FuzzPlanes(in, *picture, *want, *got, host);
  FuzzDeblocking(in, host);
  return 0;
}
