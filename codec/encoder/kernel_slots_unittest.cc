// The contracts of the function table's intra-prediction, transform and
// quantisation, reconstruction and distortion slots, checked through the
// table as the encoder fills it: at CPU word 0 and at this processor's word
// (and under each emulated processor).
#include <limits.h>
#include <string.h>

#include <set>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/paraset_strategy.h"
#include "codec/encoder/residual_kernels.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// A function table filled for one CPU word, together with everything the fill is handed:
// parameters, a log and a context. They are members because the context keeps the addresses of
// `param` and `list`, which must live as long as it does.
struct Table {
  SEncoderFuncList list;
  SWelsSvcCodingParam param = wels_test::DefaultCodingParam();
  wels_test::LogRecorder log;
  sWelsEncCtx context;
  explicit Table(uint32_t word) {
    // Zeroed first, so that a slot the fill routine leaves alone reads as null;
    // DistortionContracts tests for exactly that.
    memset(&list, 0, sizeof list);
    memset(&context, 0, sizeof context);
    // The context must be complete before WelsInitFunctionTable runs, since the log, the
    // parameters and the list are reached through it.
    context.sLogCtx = *log.context();
    context.pSvcParam = &param;
    context.pFuncList = &list;
    WelsInitFunctionTable(&context, &param, word);
  }
  // The table owns the parameter-set strategy it made, as the encoder's
  // memory release frees it.
  ~Table() { delete list.pParametersetStrategy; }
  // A copy's context would still point into the source object, and both destructors would delete
  // the same strategy.
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
};

// The trace is declared in the initialiser of the `if`, so it lives for the whole body, and each
// failure inside names the CPU word in hex. The body is the one statement or block after the
// macro.
#define FOR_EACH_WORD(word)                               \
  for (uint32_t word : wels_test::PortableAndHostWords()) \
    if (const testing::ScopedTrace trace{__FILE__, __LINE__, testing::Message() << "word 0x" << std::hex << word}; true)

// ---- Intra prediction.

constexpr int kPitch = 48;
// Sample 400 of the 32-row picture. It leaves rows above and columns to the left for the
// neighbours, and rows 8 to 23 for the tallest block. 400 is a multiple of 16, so the block start
// stays aligned within the aligned picture.
constexpr int kOrigin = 8 * kPitch + 16;  // the block's top-left sample

// The neighbours a predictor may read: `above` samples of the row above,
// `left` of the column to the left, and the corner.
struct Predictor {
  const char* name;
  int size;   // 4, 16 or 8 (chroma)
  int index;  // in its family
  int above, left;
  bool corner;
};

// One entry for each predictor slot: 7 for 16x16, 14 for 4x4 and 7 for chroma. The counts are the
// exact reach of each mode, not a rounded-up one: 4x4 VR needs only three left samples and VL only
// seven above. Too large a count would hide a stray read, and too small a one would fail a correct
// kernel.
const Predictor kPredictors[] = {
    {"16x16 V", 16, 0, 16, 0, false},
    {"16x16 H", 16, 1, 0, 16, false},
    {"16x16 DC", 16, 2, 16, 16, false},
    {"16x16 plane", 16, 3, 16, 16, true},
    {"16x16 DC left", 16, 4, 0, 16, false},
    {"16x16 DC top", 16, 5, 16, 0, false},
    {"16x16 DC 128", 16, 6, 0, 0, false},
    {"4x4 V", 4, 0, 4, 0, false},
    {"4x4 H", 4, 1, 0, 4, false},
    {"4x4 DC", 4, 2, 4, 4, false},
    {"4x4 DDL", 4, 3, 8, 0, false},
    {"4x4 DDR", 4, 4, 4, 4, true},
    {"4x4 VR", 4, 5, 4, 3, true},
    {"4x4 HD", 4, 6, 3, 4, true},
    {"4x4 VL", 4, 7, 7, 0, false},
    {"4x4 HU", 4, 8, 0, 4, false},
    {"4x4 DC left", 4, 9, 0, 4, false},
    {"4x4 DC top", 4, 10, 4, 0, false},
    {"4x4 DC 128", 4, 11, 0, 0, false},
    {"4x4 DDL no top-right", 4, 12, 4, 0, false},
    {"4x4 VL no top-right", 4, 13, 4, 0, false},
    {"chroma DC", 8, 0, 8, 8, false},
    {"chroma H", 8, 1, 0, 8, false},
    {"chroma V", 8, 2, 8, 0, false},
    {"chroma plane", 8, 3, 8, 8, true},
    {"chroma DC left", 8, 4, 0, 8, false},
    {"chroma DC top", 8, 5, 8, 0, false},
    {"chroma DC 128", 8, 6, 0, 0, false},
};

PIntraPredFunc SlotOf(const SIntraPredKernels& k, const Predictor& p) {
  if (p.size == 16) return k.pfPredIntra16x16[p.index];
  if (p.size == 4) return k.pfPredIntra4x4[p.index];
  return k.pfPredIntraChroma[p.index];
}

// Offsets into the picture array. For 4x4 HD these are 352 to 354 above, 399, 447, 495 and 543 to
// the left, and the corner 351.
std::set<int> Neighbours(const Predictor& p) {
  std::set<int> read;
  for (int x = 0; x < p.above; ++x) read.insert(kOrigin - kPitch + x);
  for (int y = 0; y < p.left; ++y) read.insert(kOrigin + y * kPitch - 1);
  if (p.corner) read.insert(kOrigin - kPitch - 1);
  return read;
}

// Each predictor runs twice on one picture, the second time with all samples but its listed
// neighbours replaced by random ones. A differing result betrays a read outside the list. The
// repeated rounds matter because a poisoned sample may by chance keep its value or vanish in the
// rounding.
TEST(KernelSlotsTest, IntraPredictorsReadOnlyTheirNeighbours) {
  wels_test::KernelRandom random;
  FOR_EACH_WORD(word) {
    const Table table(word);
    // Ties kPredictors to the table: a slot added to the struct fails here, as a reminder that it
    // needs an entry above.
    ASSERT_EQ(28u, sizeof(SIntraPredKernels) / sizeof(PIntraPredFunc));
    for (const Predictor& p : kPredictors) {
      const std::set<int> read = Neighbours(p);
      for (int round = 0; round < 20; ++round) {
        alignas(16) uint8_t picture[32 * kPitch];
        random.FillSamples(picture, sizeof picture);
        alignas(16) uint8_t expected[256], actual[256];
        SlotOf(table.list.sIntraPredFuncs, p)(expected, picture + kOrigin, kPitch);
        // Every sample but the listed neighbours poisoned.
        for (int i = 0; i < static_cast<int>(sizeof picture); ++i) {
          if (read.count(i) == 0) picture[i] = static_cast<uint8_t>(random.Next());
        }
        SlotOf(table.list.sIntraPredFuncs, p)(actual, picture + kOrigin, kPitch);
        // Predictions are packed with a pitch equal to the block size, so the compared bytes are
        // 16, 64 or 256.
        ASSERT_EQ(0, memcmp(expected, actual, p.size * p.size)) << p.name;
      }
    }
  }
}

TEST(KernelSlotsTest, IntraPredictorValues) {
  FOR_EACH_WORD(word) {
    const Table table(word);
    const SIntraPredKernels& k = table.list.sIntraPredFuncs;
    alignas(16) uint8_t picture[32 * kPitch] = {};
    alignas(16) uint8_t pred[256];
    // The block above is 0 and the one above right is 255. The last sample of down-left is (p[6] +
    // 3 * p[7] + 2) >> 2, here (255 + 765 + 2) >> 2 = 255. The form without the above-right block
    // sees only zeros.
    for (int x = 0; x < 8; ++x) picture[kOrigin - kPitch + x] = x < 4 ? 0 : 255;
    k.pfPredIntra4x4[3](pred, picture + kOrigin, kPitch);
    EXPECT_EQ(255, pred[15]) << "diagonal down-left reads the above-right block";
    k.pfPredIntra4x4[12](pred, picture + kOrigin, kPitch);
    EXPECT_EQ(0, pred[15]) << "without it, p[3, -1] stands in";
    // A ramp above and a flat left column: the plane stays inside 0..255
    // and equals the clipped plane equation.
    for (int x = -1; x < 16; ++x) picture[kOrigin - kPitch + x] = static_cast<uint8_t>(x < 0 ? 0 : 17 * x);
    for (int y = 0; y < 16; ++y) picture[kOrigin + y * kPitch - 1] = 0;
    k.pfPredIntra16x16[3](pred, picture + kOrigin, kPitch);
    const uint8_t* above = picture + kOrigin - kPitch;
    int h = 0, v = 0;
    // At i = 7 both differences reach the corner sample, `above[-1]`, which is why the ramp loop
    // sets it too.
    for (int i = 0; i < 8; ++i) {
      h += (i + 1) * (above[8 + i] - above[6 - i]);
      v += (i + 1) * (picture[kOrigin + (8 + i) * kPitch - 1] - picture[kOrigin + (6 - i) * kPitch - 1]);
    }
    // With this ramp h = 6800, so b = 531, a = 4080 and c = 0. Column 0 comes to (4080 - 3717 +
    // 16) >> 5 = 11 and column 15 to 260, so the clip to 255 is really exercised.
    const int a = 16 * (picture[kOrigin + 15 * kPitch - 1] + above[15]), b = (5 * h + 32) >> 6, c = (5 * v + 32) >> 6;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const int value = (a + b * (x - 7) + c * (y - 7) + 16) >> 5;
        ASSERT_EQ(value < 0 ? 0 : (value > 255 ? 255 : value), pred[16 * y + x]) << x << "," << y;
      }
    // Chroma DC: left 0, above 200.
    for (int x = 0; x < 8; ++x) picture[kOrigin - kPitch + x] = 200;
    for (int y = 0; y < 8; ++y) picture[kOrigin + y * kPitch - 1] = 0;
    k.pfPredIntraChroma[0](pred, picture + kOrigin, kPitch);
    // Each 4x4 quarter has its own DC. The top-left and bottom-right ones average both edges, (200
    // + 0) / 2 = 100, the top-right one takes only the row above and the bottom-left one only the
    // left column.
    EXPECT_EQ(100, pred[0]);
    EXPECT_EQ(200, pred[7]);
    EXPECT_EQ(0, pred[8 * 7]);
    EXPECT_EQ(100, pred[63]);
  }
}

// ---- Transforms, scans, counters, quantisation.

TEST(KernelSlotsTest, TransformScanAndCounterContracts) {
  wels_test::KernelRandom random;
  FOR_EACH_WORD(word) {
    const Table table(word);
    const SForwardTransformKernels& t = table.list.sTransformFuncs;
    const SScanKernels& s = table.list.sScanFuncs;
    const SQuantisationKernels& q = table.list.sQuantFuncs;
    alignas(16) uint8_t source[4 * 16], pred[4 * 16];
    memset(source, 101, sizeof source);
    memset(pred, 100, sizeof pred);
    alignas(16) int16_t dct[16];
    t.pfDctT4(dct, source, 16, pred, 16);
    // A difference of 1 in all 16 samples sums to a DC of 16, since the forward transform does not
    // normalise; a flat difference has no AC.
    EXPECT_EQ(16, dct[0]);
    for (int i = 1; i < 16; ++i) EXPECT_EQ(0, dct[i]) << i;

    alignas(32) int16_t levels[64] = {};  // the AVX2 forms load 32 bytes at a time
    levels[0] = 3;
    for (int slot : {0, 2}) EXPECT_EQ(0, q.pfGetLastNonZero[slot](levels)) << "16 levels, slot " << slot;
    levels[0] = 0;
    // The portable-only slots answer -1 for an empty block; the SIMD slots
    // are called only on coded blocks.
    for (int slot : {0, 1, 3, 4}) EXPECT_EQ(-1, q.pfGetLastNonZero[slot](levels)) << "slot " << slot;

    levels[15] = 5;
    // The score depends on the zeros in front of a level: the 5 behind fifteen zeros counts
    // nothing, while two 1s at the very start count 6.
    EXPECT_EQ(0, q.pfCalculateSingleCtr4x4(levels));
    levels[15] = 0;
    levels[0] = levels[1] = 1;
    EXPECT_EQ(6, q.pfCalculateSingleCtr4x4(levels));
    levels[40] = 2;
    EXPECT_EQ(9, q.pfCalculateSingleCtr8x8(levels));

    alignas(16) int16_t raster[16], scanned[16];
    // Each raster value is 100 plus its position, so a scanned value names the place it came from:
    // scanned[5] must be 102.
    for (int i = 0; i < 16; ++i) raster[i] = static_cast<int16_t>(100 + i);
    s.pfScan4x4TransformSkip(scanned, raster);
    const int order[16] = {0, 1, 4, 5, 8, 2, 6, 3, 9, 12, 13, 10, 7, 11, 14, 15};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(100 + order[i], scanned[i]) << i;

    // The chroma DC test answers exactly when the 2x2 quantiser finds a level.
    for (int round = 0; round < 2000; ++round) {
      alignas(16) int16_t blocks[64] = {};
      for (int b = 0; b < 4; ++b) blocks[16 * b] = static_cast<int16_t>(random.Uniform(-600, 600));
      const int16_t mf = static_cast<int16_t>(random.Uniform(2, 200));
      // The bound keeps ff * mf at 32767 or less, at most half of a 16-bit quantiser step. With mf
      // = 200 the largest ff is 163, a product of 32600.
      const int16_t ff = static_cast<int16_t>(random.Uniform(0, 65535 / mf / 2));
      const bool nonzero = q.pfHadamardQuant2x2Skip(blocks, ff, mf) != 0;
      alignas(16) int16_t dc[4], block[4];
      const int32_t count = q.pfHadamardQuant2x2(blocks, ff, mf, dc, block);
      ASSERT_EQ(count > 0, nonzero) << "round " << round << " mf " << mf << " ff " << ff;
    }
  }
}

// ---- Dequantisation and reconstruction.

TEST(KernelSlotsTest, ReconstructionContracts) {
  FOR_EACH_WORD(word) {
    const Table table(word);
    const SReconstructionKernels& r = table.list.sReconstructionFuncs;
    alignas(16) uint8_t pred[4 * 16], rec[4 * 16];
    memset(pred, 100, sizeof pred);
    // The inverse transform rounds by (x + 32) >> 6: 64 gives 96 >> 6 = 1, and 31 gives 63 >> 6 =
    // 0, just under the rounding point.
    for (int dc : {64, 31}) {
      alignas(16) int16_t dct[16] = {static_cast<int16_t>(dc)};
      r.pfIDctT4Rec(rec, 16, pred, 16, dct);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dc == 64 ? 101 : 100, rec[16 * y + x]) << "DC " << dc;
    }
    memset(pred, 250, sizeof pred);
    // Adds 20 to each sample; 250 + 20 passes 255 and must saturate instead of wrapping to 14.
    alignas(16) int16_t plus20[16] = {20 * 64};
    r.pfIDctT4Rec(rec, 16, pred, 16, plus20);
    for (int y = 0; y < 4; ++y) EXPECT_EQ(255, rec[16 * y]) << "clipped";

    alignas(32) int16_t coefficients[64];
    for (int i = 0; i < 64; ++i) coefficients[i] = static_cast<int16_t>(i % 7 - 3);
    alignas(32) int16_t dequantised[64];
    memcpy(dequantised, coefficients, sizeof dequantised);
    // QP 36 selects row 0 (36 % 6) and a net shift of zero (36 / 6 - 6), so the result is the
    // plain product checked below.
    r.pfDequant8x8(dequantised, g_kDequant8x8.iRows, 36);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(coefficients[i] * g_kDequant8x8.iRows[0][i], dequantised[i]) << i;
  }
}

// ---- Distortion.

TEST(KernelSlotsTest, DistortionContracts) {
  wels_test::KernelRandom random;
  for (uint32_t base : wels_test::PortableAndHostWords()) {
    // The cache-line flag is combined with each base word, which FOR_EACH_WORD cannot do, so the
    // loop and trace are written out here.
    for (uint32_t line : {0u, static_cast<uint32_t>(CPU_FEATURE_CACHE_LINE_64)}) {
      const uint32_t word = base | line;
      SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << word);
      const Table table(word);
      const SDistortionKernels& d = table.list.sDistortionFuncs;
      // With no CPU features these slots stay null, so a caller has to test them before the call,
      // as this test does for pfIntraCost4x4Satd further down.
      if (base == 0) {
        EXPECT_EQ(nullptr, d.pfBlockSsdPer4x4[BLOCK_16x8]);
        EXPECT_EQ(nullptr, d.pfBlockSsdPer4x4[BLOCK_8x16]);
        EXPECT_EQ(nullptr, d.pfBlockSsdPer4x4[BLOCK_4x4]);
        for (auto slot : d.pfNeverFilled) EXPECT_EQ(nullptr, slot);
        EXPECT_EQ(nullptr, d.pfIntraCost4x4Satd);
        EXPECT_EQ(nullptr, d.pfIntraCost16x16Satd);
        EXPECT_EQ(nullptr, d.pfIntraCost16x16Sad);
        EXPECT_EQ(nullptr, d.pfIntraCostChromaSatd);
      }
      EXPECT_EQ(nullptr, d.pfIntraCostChromaSad);
      alignas(16) uint8_t a[16 * 16], b[16 * 16];
      random.FillSamples(a, sizeof a);
      const int widths[BLOCK_SIZE_ALL] = {16, 16, 8, 8, 4, 8, 4}, heights[BLOCK_SIZE_ALL] = {16, 8, 16, 8, 4, 4, 8};
      for (int delta : {0, 3, -7}) {
        // Moves all samples into 8..247, so adding 3 or -7 below cannot wrap and the difference is
        // the same at each sample. The adjusted block is then copied back as the reference.
        for (int i = 0; i < 256; ++i) b[i] = static_cast<uint8_t>(a[i] < 8 ? a[i] + 8 : (a[i] > 247 ? a[i] - 8 : a[i]));
        memcpy(a, b, sizeof a);
        for (int i = 0; i < 256; ++i) b[i] = static_cast<uint8_t>(a[i] + delta);
        for (int size = 0; size < BLOCK_SIZE_ALL; ++size) {
          const int blocks = widths[size] * heights[size] / 16;
          // A flat difference d leaves one Hadamard coefficient of 16 * d per 4x4 block, and the
          // SATD halves the sum. For 16x16 and d = 3 that is 8 * 3 * 16 = 384.
          EXPECT_EQ(8 * abs(delta) * blocks, d.pfBlockSatd[size](a, 16, b, 16)) << "size " << size << " d " << delta;
        }
      }
      memcpy(b, a, sizeof b);
      b[5 * 16 + 9] = static_cast<uint8_t>(b[5 * 16 + 9] ^ 1);
      // A single difference of 1 spreads to 64 coefficients of magnitude 1, and the expected cost
      // is a quarter of that sum.
      EXPECT_EQ(16, d.pfSatd16x16Hadamard8x8(a, 16, b, 16)) << "one sample differing by 1";
      if (d.pfIntraCost4x4Satd != nullptr) {
        // All three totals at the largest value: the first candidate (DC)
        // wins the tie and is named by its own mode number, never by -1,
        // which would leave the caller without a prediction to take.
        alignas(16) uint8_t dec[5 * 16], enc[4 * 16], out[16];
        // The extra row and the one-column offset in the call give the block its neighbours above
        // and to the left. With everything at 77 the prediction is exact, so no distortion is
        // added to INT_MAX.
        memset(dec, 77, sizeof dec);
        memset(enc, 77, sizeof enc);
        // Starts at a value other than the expected 2, so a kernel that never writes the mode is
        // noticed.
        int32_t mode = 5;
        EXPECT_EQ(INT_MAX, d.pfIntraCost4x4Satd(dec + 16 + 1, 16, enc, 16, out, &mode, INT_MAX, INT_MAX, INT_MAX));
        EXPECT_EQ(2, mode);
      }
    }
  }
}

}  // namespace
}  // namespace wels
