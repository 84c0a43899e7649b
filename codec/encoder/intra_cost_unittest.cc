/*
 * Holds each SIMD intra cost kernel to a plain C model: both read the same samples, and their best
 * mode, total and, where the kernel delivers one, prediction must agree. Scene supplies the
 * reconstructed neighbours and the source; the model functions predict with all three modes, add
 * the mode costs and apply the tie-break of the block kind. Random rounds vary strides and costs,
 * and a last test fixes equal totals and totals beyond 16 bits by hand. HostRuns gates each
 * kernel, which is not called when it returns false.
 */
#include "codec/encoder/intra_cost.h"

#include <string.h>

#include <algorithm>

#include "codec/common/cpu_features.h"
#include "codec/common/block_metrics.h"
#include "codec/common/intra_prediction.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::HostRuns;
using wels_test::KernelRandom;
using wels_test::PlaneShape;

// ---- The reference model: the encoder's predictors, the portable
// distortions, the totals and the tie-breaks of the contract.

struct Choice {
  int32_t mode;
  int32_t cost;
};

// Luma modes 0 vertical, 1 horizontal, 2 DC. DC wins ties against both,
// horizontal a tie against vertical.
Choice Model4x4(const uint8_t* dec, int dec_stride, const uint8_t* enc, int enc_stride, int32_t cost_dc, int32_t cost_h,
                int32_t cost_v, uint8_t pred[16]) {
  // Indexed by mode number; the costs arrive as DC, H, V and are reordered to match.
  const PIntraPredFunc predictors[3] = {WelsPredIntra4x4V_c, WelsPredIntra4x4H_c, WelsPredIntra4x4Dc_c};
  const int32_t costs[3] = {cost_v, cost_h, cost_dc};
  // 64 bits, so that adding a cost cannot wrap in the model.
  int64_t total[3];
  uint8_t preds[3][16];
  for (int m = 0; m < 3; ++m) {
    predictors[m](preds[m], dec, dec_stride);
    total[m] = static_cast<int64_t>(WelsSampleSatd4x4_c(enc, enc_stride, preds[m], 4)) + costs[m];
  }
  // Starting from DC with strict comparisons lets it win its ties. Totals V 5, H 5, DC 9 fail the
  // first test (5 < 5) and pass the second through its <=, giving horizontal.
  int mode = 2;
  if (total[0] < total[mode] && total[0] < total[1])
    mode = 0;
  else if (total[1] < total[mode] && total[1] <= total[0])
    mode = 1;
  memcpy(pred, preds[mode], 16);
  return {mode, static_cast<int32_t>(total[mode])};
}

// Vertical wins every tie, horizontal a tie against DC.
Choice ChooseVerticalFirst(int32_t v, int32_t h, int32_t dc, int v_mode, int h_mode, int dc_mode) {
  // The mode numbers are parameters because luma and chroma number their modes differently.
  if (v <= h && v <= dc)
    return {v_mode, v};
  // Reached only when vertical lost to one of the two, so the smaller of them is the minimum: 10,
  // 8, 8 gives horizontal at 8.
  if (h <= dc)
    return {h_mode, h};
  return {dc_mode, dc};
}

// Serves both luma forms; `satd` picks the distortion, the rest is common.
Choice Model16x16(const uint8_t* dec, int dec_stride, const uint8_t* enc, int enc_stride, int32_t lambda, bool satd,
                  uint8_t pred[256]) {
  const PIntraPredFunc predictors[3] = {WelsPredIntra16x16V_c, WelsPredIntra16x16H_c, WelsPredIntra16x16Dc_c};
  int32_t d[3];
  uint8_t preds[3][256];
  for (int m = 0; m < 3; ++m) {
    predictors[m](preds[m], dec, dec_stride);
    d[m] = satd ? WelsSampleSatd16x16_c(enc, enc_stride, preds[m], 16)
                : WelsSampleSad16x16_c(enc, enc_stride, preds[m], 16);
  }
  // Vertical alone pays no mode cost. With lambda 10, distortions V 115, H 100, DC 90 become 115,
  // 120, 110 and DC wins.
  const Choice c = ChooseVerticalFirst(d[0], d[1] + 2 * lambda, d[2] + 2 * lambda, 0, 1, 2);
  memcpy(pred, preds[c.mode], 256);
  return c;
}

// Chroma modes 0 DC, 1 horizontal, 2 vertical; distortions over both planes.
Choice ModelChroma(const uint8_t* dec[2], int dec_stride, const uint8_t* enc[2], int enc_stride, int32_t lambda) {
  const PIntraPredFunc predictors[3] = {WelsPredIntraChromaDc_c, WelsPredIntraChromaH_c, WelsPredIntraChromaV_c};
  int32_t d[3] = {0, 0, 0};
  for (int plane = 0; plane < 2; ++plane)
    for (int m = 0; m < 3; ++m) {
      uint8_t pred[64];
      predictors[m](pred, dec[plane], dec_stride);
      // One mode serves both planes, so their distortions are summed before the choice, not
      // compared plane by plane.
      d[m] += WelsSampleSatd8x8_c(enc[plane], enc_stride, pred, 8);
    }
  // Here d follows the chroma numbering, and DC is the mode free of lambda.
  return ChooseVerticalFirst(d[2] + 2 * lambda, d[1] + 2 * lambda, d[0], 2, 1, 0);
}

// The random tests pass misalignments from 0 to 15, except for the SAD form, which needs 0 for its
// aligned loads.
PlaneShape Shape(int size, int margin, int stride, size_t misalignment) {
  PlaneShape shape;
  shape.width = shape.height = size;
  shape.margin = margin;
  shape.stride = stride;
  shape.alignment = 16;
  shape.misalignment = misalignment;
  return shape;
}

// A block with its neighbours (dec) and a source block (enc), random or
// built from a rule.
struct Scene {
  // Only dec gets a margin: it holds the row above and the column to the left that the predictions
  // read.
  Scene(int size, int dec_stride, int enc_stride, size_t misalignment)
      : dec(Shape(size, 1, dec_stride, misalignment)), enc(Shape(size, 0, enc_stride, misalignment)) {}
  void Random(KernelRandom& random) {
    dec.FillRandom(random);
    enc.FillRandom(random);
    if (random.Uniform(0, 3) == 0) {  // a smooth block near its neighbours: close totals and ties
      // Both planes share the base, and the cap at 255 keeps a bright one from wrapping: 254 + 2
      // is stored as 255, not 0.
      const int base = random.Uniform(0, 255);
      // Starts at -1 to cover the neighbours as well as the block.
      for (int y = -1; y < dec.shape().height; ++y)
        for (int x = -1; x < dec.shape().width; ++x)
          *dec.At(x, y) = static_cast<uint8_t>(std::min(255, base + random.Uniform(0, 2)));
      for (int y = 0; y < enc.shape().height; ++y)
        for (int x = 0; x < enc.shape().width; ++x)
          *enc.At(x, y) = static_cast<uint8_t>(std::min(255, base + random.Uniform(0, 2)));
    }
  }
  GuardedPlane dec, enc;
};

// Small costs compete with the distortions; the occasional range up to 70000 passes both the
// signed and the unsigned 16-bit limit, so a comparison of truncated totals would show.
int32_t RandomCost(KernelRandom& random) {
  return random.Uniform(0, 4) == 0 ? random.Uniform(0, 70000) : random.Uniform(0, 40);
}

TEST(IntraCostTest, FourByFourFormEqualsTheModel) {
  if (!HostRuns("WelsIntraCost4x4Satd_sse2", CPU_FEATURE_SSE2))
    return;
  KernelRandom random;
  for (int round = 0; round < 2000; ++round) {
    // With a negative stride the row above lies at the higher address. The smallest magnitude, 6,
    // is the width of 4 plus a sample on either side.
    const int stride = random.Uniform(0, 1) ? random.Uniform(6, 40) : -random.Uniform(6, 40);
    Scene scene(4, stride, random.Uniform(4, 40), random.Uniform(0, 15));
    scene.Random(random);
    const int32_t cost_dc = RandomCost(random), cost_h = RandomCost(random), cost_v = RandomCost(random);
    uint8_t want_pred[16];
    const Choice want = Model4x4(scene.dec.origin(), scene.dec.stride(), scene.enc.origin(), scene.enc.stride(),
                                 cost_dc, cost_h, cost_v, want_pred);
    alignas(16) uint8_t pred[16];
    // No valid mode, so a kernel that leaves it unset fails the comparison.
    int32_t mode = -1;
    const int32_t cost = WelsIntraCost4x4Satd_sse2(scene.dec.origin(), scene.dec.stride(), scene.enc.origin(),
                                                   scene.enc.stride(), pred, &mode, cost_dc, cost_h, cost_v);
    ASSERT_EQ(mode, want.mode) << "costs " << cost_dc << " " << cost_h << " " << cost_v;
    ASSERT_EQ(cost, want.cost);
    ASSERT_EQ(memcmp(pred, want_pred, 16), 0);
  }
}

// Besides the model's distortion, `satd` decides which alignment the form is given and whether its
// buffer is compared.
struct LumaForm {
  const char* name;
  uint32_t flags;
  PIntraCost16x16Func fn;
  bool satd;
};
const LumaForm kLumaForms[] = {{"WelsIntraCost16x16Satd_sse41", CPU_FEATURE_SSE41, WelsIntraCost16x16Satd_sse41, true},
                               {"WelsIntraCost16x16Sad_ssse3", CPU_FEATURE_SSSE3, WelsIntraCost16x16Sad_ssse3, false}};

TEST(IntraCostTest, SixteenBySixteenFormsEqualTheModel) {
  KernelRandom random;
  for (const LumaForm& form : kLumaForms) {
    // Goes on to the next form instead of returning, since the two need different CPU features.
    if (!HostRuns(form.name, form.flags))
      continue;
    for (int round = 0; round < 400; ++round) {
      // The SAD form reads the row above and the source rows aligned.
      const int dec_stride = form.satd ? random.Uniform(18, 60) : 16 * random.Uniform(2, 4);
      // The source has no margin, so its stride may equal the width of 16, while dec needs at
      // least 18, hence 32 when aligned.
      const int enc_stride = form.satd ? random.Uniform(16, 60) : 16 * random.Uniform(1, 4);
      Scene scene(16, dec_stride, enc_stride, form.satd ? random.Uniform(0, 15) : 0);
      scene.Random(random);
      // Lambda 0 leaves the choice to the distortions and the tie-break alone.
      const int32_t lambda = random.Uniform(0, 3) == 0 ? 0 : random.Uniform(0, 300);
      uint8_t want_pred[256];
      const Choice want =
          Model16x16(scene.dec.origin(), dec_stride, scene.enc.origin(), enc_stride, lambda, form.satd, want_pred);
      alignas(16) uint8_t buffer[256];
      int32_t mode = -1;
      ASSERT_EQ(form.fn(scene.dec.origin(), dec_stride, scene.enc.origin(), enc_stride, &mode, lambda, buffer),
                want.cost)
          << form.name;
      // Checked in a statement of its own, after the call that writes `mode`.
      ASSERT_EQ(mode, want.mode) << form.name;
      if (!form.satd) {  // the SATD form's area is scratch
        ASSERT_EQ(memcmp(buffer, want_pred, 256), 0) << form.name;
      }
    }
  }
}

TEST(IntraCostTest, ChromaFormEqualsTheModel) {
  if (!HostRuns("WelsIntraCostChromaSatd_sse41", CPU_FEATURE_SSE41))
    return;
  KernelRandom random;
  for (int round = 0; round < 800; ++round) {
    const int dec_stride = random.Uniform(10, 40), enc_stride = random.Uniform(8, 40);
    // The planes share their strides, as the interface takes one for both, but are misaligned
    // independently.
    Scene cb(8, dec_stride, enc_stride, random.Uniform(0, 15)), cr(8, dec_stride, enc_stride, random.Uniform(0, 15));
    cb.Random(random);
    cr.Random(random);
    const int32_t lambda = random.Uniform(0, 3) == 0 ? 0 : random.Uniform(0, 300);
    const uint8_t* dec[2] = {cb.dec.origin(), cr.dec.origin()};
    const uint8_t* enc[2] = {cb.enc.origin(), cr.enc.origin()};
    const Choice want = ModelChroma(dec, dec_stride, enc, enc_stride, lambda);
    alignas(16) uint8_t scratch[64];
    int32_t mode = -1;
    ASSERT_EQ(
        WelsIntraCostChromaSatd_sse41(dec[0], dec_stride, enc[0], enc_stride, &mode, lambda, scratch, dec[1], enc[1]),
        want.cost);
    ASSERT_EQ(mode, want.mode);
  }
}

// ---- Ties and totals built by hand.

// Source `source`, the row above `top`, the column to the left `left`.
void Build(Scene& scene, int size, uint8_t source, const uint8_t* top, const uint8_t* left) {
  scene.enc.Fill(source);
  // Predictions come from the neighbours alone, so the block itself can stay 0.
  scene.dec.Fill(0);
  for (int i = 0; i < size; ++i) {
    *scene.dec.At(i, -1) = top[i];
    *scene.dec.At(-1, i) = left[i];
  }
}

TEST(IntraCostTest, TieBreaksAndTotals) {
  uint8_t flat[16], split[16], alternating[16];
  for (int i = 0; i < 16; ++i) {
    flat[i] = 100;
    split[i] = i < 4 ? 179 : 100;         // D(H) = D(V) just below D(DC), whose mean rounds down
    alternating[i] = (i & 1) ? 110 : 90;  // mean 100: its DC equals a flat left column's
  }
  // Shared by all the calls below and not reset, so each mode check must directly follow its call.
  int32_t mode = -1;
  alignas(16) uint8_t buffer[256];
  if (HostRuns("WelsIntraCost4x4Satd_sse2", CPU_FEATURE_SSE2)) {
    Scene s(4, 32, 16, 0);
    Build(s, 4, 100, flat, flat);
    EXPECT_EQ(WelsIntraCost4x4Satd_sse2(s.dec.origin(), 32, s.enc.origin(), 16, buffer, &mode, 0, 0, 0), 0);
    EXPECT_EQ(mode, 2) << "all totals equal: DC";
    // DC's total is the largest although its low 16 bits read as negative.
    EXPECT_EQ(WelsIntraCost4x4Satd_sse2(s.dec.origin(), 32, s.enc.origin(), 16, buffer, &mode, 40000, 0, 0), 0);
    EXPECT_EQ(mode, 1);
    // Read as signed 16 bits, 40000 would be -25536 and beat the 5 of vertical.
    EXPECT_EQ(WelsIntraCost4x4Satd_sse2(s.dec.origin(), 32, s.enc.origin(), 16, buffer, &mode, 40000, 70000, 5), 5);
    EXPECT_EQ(mode, 0);
  }
  for (const LumaForm& form : kLumaForms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    Scene s(16, 32, 16, 0);
    Build(s, 16, 100, flat, flat);
    EXPECT_EQ(form.fn(s.dec.origin(), 32, s.enc.origin(), 16, &mode, 0, buffer), 0);
    EXPECT_EQ(mode, 0) << form.name << ": all totals equal, vertical";
    // By SAD, V and H each cost 16 * 4 * 79 = 5056; the DC is (3832 + 16) >> 5 = 120 and costs 256
    // * 20 = 5120.
    Build(s, 16, 100, split, split);
    // The total is not checked, as it depends on the form's distortion.
    form.fn(s.dec.origin(), 32, s.enc.origin(), 16, &mode, 0, buffer);
    EXPECT_EQ(mode, 0) << form.name << ": D(H) = D(V) < D(DC)";
    // The left column and the DC both predict the source value 100 exactly; vertical is off by 10
    // at every sample.
    Build(s, 16, 100, alternating, flat);
    EXPECT_EQ(form.fn(s.dec.origin(), 32, s.enc.origin(), 16, &mode, 0, buffer), 0);
    EXPECT_EQ(mode, 1) << form.name << ": D(H) = D(DC) < D(V)";
  }
  if (HostRuns("WelsIntraCostChromaSatd_sse41", CPU_FEATURE_SSE41)) {
    Scene cb(8, 32, 16, 0), cr(8, 32, 16, 0);
    Build(cb, 8, 100, flat, flat);
    Build(cr, 8, 100, flat, flat);
    EXPECT_EQ(WelsIntraCostChromaSatd_sse41(cb.dec.origin(), 32, cb.enc.origin(), 16, &mode, 0, buffer, cr.dec.origin(),
                                            cr.enc.origin()),
              0);
    EXPECT_EQ(mode, 2) << "all totals equal: vertical";
    // Each quadrant's DC is 100, including the top-right one taken from the top row alone: (400 +
    // 2) >> 2.
    Build(cb, 8, 100, alternating, flat);
    Build(cr, 8, 100, alternating, flat);
    EXPECT_EQ(WelsIntraCostChromaSatd_sse41(cb.dec.origin(), 32, cb.enc.origin(), 16, &mode, 0, buffer, cr.dec.origin(),
                                            cr.enc.origin()),
              0);
    EXPECT_EQ(mode, 1) << "D(DC) = D(H) < D(V)";
  }
}

}  // namespace
}  // namespace wels
