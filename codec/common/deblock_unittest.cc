/*
 * Checks the deblocking kernels against a scalar model of one line, and checks which kernels the
 * init functions pick. ModelLine gives the expected samples, kEdgeForms brings kernels of
 * different signatures under one call, and EdgeUnderTest lays lines out across a horizontal or
 * vertical edge, so one test body serves them all. Fixed cases first tie the model to values
 * worked out by hand. Random lines near the thresholds then compare model and kernels over wide
 * parameter ranges and over the table values at each index. Forms the host cannot run are skipped
 * through HostRuns.
 */
#include "codec/common/deblock.h"

#include <stdlib.h>
#include <string.h>

#include <array>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/h264_tables.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::HostRuns;
using wels_test::KernelRandom;

// One line p3 p2 p1 p0 q0 q1 q2 q3, as indices 0..7.
using Samples = std::array<int, 8>;

int ModelClip3(int lo, int hi, int x) { return x < lo ? lo : (x > hi ? hi : x); }

// The edge filter of one line written from H.264 clauses 8.7.2.3 and
// 8.7.2.4 in the clauses' own terms: filterSamplesFlag, ap, aq, tC,
// chromaStyleFilteringFlag. tc is the value the kernels get (luma tC0 or
// -1 for bS 0; chroma tC0 + 1, 0 for bS 0).
Samples ModelLine(Samples s, bool chroma, int bS, int alpha, int beta, int tc) {
  // The formulas below read these copies, so they use unfiltered samples even after entries of `s`
  // have been overwritten.
  const int p3 = s[0], p2 = s[1], p1 = s[2], p0 = s[3], q0 = s[4], q1 = s[5], q2 = s[6], q3 = s[7];
  // The "off" value differs by plane type: luma stops at -1 while chroma stops at 0. Luma tc 0
  // still filters, because smooth sides can raise the limit above 0. With bS 4 tc is not looked
  // at.
  if (bS == 0 || (bS < 4 && (chroma ? tc <= 0 : tc < 0)))
    return s;
  // The comparisons are strict, so alpha 0 or beta 0 switches the filter off even across a flat
  // line, where the differences are 0.
  const bool filterSamplesFlag = bS != 0 && abs(p0 - q0) < alpha && abs(p1 - p0) < beta && abs(q1 - q0) < beta;
  if (!filterSamplesFlag)
    return s;
  const int ap = abs(p2 - p0), aq = abs(q2 - q0);
  if (bS < 4) {
    const int tC0 = chroma ? tc - 1 : tc;
    // Luma widens the limit by one for each side that is smooth, so tc 0 can give a limit of 0, 1
    // or 2. For chroma the limit is simply the value passed in.
    const int tC = chroma ? tC0 + 1 : tC0 + (ap < beta ? 1 : 0) + (aq < beta ? 1 : 0);
    // For 50 50 | 60 60 this is (40 - 10 + 4) >> 3 = 4. With luma tc 0 and both sides smooth the
    // limit is 2, so p0 becomes 52 and q0 becomes 58.
    const int delta = ModelClip3(-tC, tC, (4 * (q0 - p0) + (p1 - q1) + 4) >> 3);
    s[3] = ModelClip3(0, 255, p0 + delta);
    s[4] = ModelClip3(0, 255, q0 - delta);
    // The clip uses tC0, not the widened tC, so with tc 0 p1 and q1 stay put although p0 and q0
    // move. The shift rounds down: p2 17, p1 17, p0 0, q0 3 give (17 + 2 - 34) >> 1 = -8, and p1
    // becomes 9.
    if (!chroma && ap < beta)
      s[2] = p1 + ModelClip3(-tC0, tC0, (p2 + ((p0 + q0 + 1) >> 1) - (p1 << 1)) >> 1);
    if (!chroma && aq < beta)
      s[5] = q1 + ModelClip3(-tC0, tC0, (q2 + ((p0 + q0 + 1) >> 1) - (q1 << 1)) >> 1);
    return s;
  }
  // A second, tighter limit on the step at the edge: for alpha 40 it is 12, so a step of 11 may
  // take the long filter and a step of 12 may not.
  const bool small_gap = abs(p0 - q0) < ((alpha >> 2) + 2);
  // Each side is decided on its own, so one may get the three-sample filter while the other
  // changes only its sample next to the edge.
  if (!chroma && ap < beta && small_gap) {
    // With 50s against 61s: p0 = 437 >> 3 = 54, p1 = 213 >> 2 = 53 and p2 = 415 >> 3 = 51, a ramp
    // towards the edge.
    s[3] = (p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3;
    s[2] = (p2 + p1 + p0 + q0 + 2) >> 2;
    s[1] = (2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3;
  } else {
    // With 50s against 62s this gives 214 >> 2 = 53, and p1 and p2 keep their values.
    s[3] = (2 * p1 + p0 + q1 + 2) >> 2;
  }
  if (!chroma && aq < beta && small_gap) {
    s[4] = (p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3;
    s[5] = (p0 + q0 + q1 + q2 + 2) >> 2;
    s[6] = (2 * q3 + 3 * q2 + q1 + q0 + p0 + 4) >> 3;
  } else {
    s[4] = (2 * q1 + q0 + p1 + 2) >> 2;
  }
  return s;
}

// Every kernel as one signature: (plane, second chroma plane or null,
// stride, alpha, beta, tc).
struct EdgeForm {
  const char* name;
  // The CPU feature bits the kernel needs; 0 for the portable forms.
  uint32_t flags;
  // `chroma` selects the chroma rules and 8 lines instead of 16. `two_planes` marks kernels that
  // take Cb and Cr together. `vertical_kernel` marks the V forms, whose samples p3..q3 run down a
  // column.
  bool chroma, two_planes, vertical_kernel, bs4;
  void (*run)(uint8_t* a, uint8_t* b, int32_t stride, int32_t alpha, int32_t beta, const int8_t* tc);
};

// The kernel is a template argument, so each instantiation is a plain function that fits
// EdgeForm::run. These adapters drop the arguments their kernel does not take.
template <PDeblockLumaLt4Func kFn>
void Lt4(uint8_t* a, uint8_t*, int32_t s, int32_t al, int32_t be, const int8_t* tc) { kFn(a, s, al, be, tc); }
template <PDeblockLumaEq4Func kFn>
void Eq4(uint8_t* a, uint8_t*, int32_t s, int32_t al, int32_t be, const int8_t*) { kFn(a, s, al, be); }
template <PDeblockChromaLt4Func kFn>
void Lt4Two(uint8_t* a, uint8_t* b, int32_t s, int32_t al, int32_t be, const int8_t* tc) { kFn(a, b, s, al, be, tc); }
template <PDeblockChromaEq4Func kFn>
void Eq4Two(uint8_t* a, uint8_t* b, int32_t s, int32_t al, int32_t be, const int8_t*) { kFn(a, b, s, al, be); }

// Both bits are required, matching the init function, which the last test expects to pick AVX2
// forms only together with SSSE3.
constexpr uint32_t kAvx2 = CPU_FEATURE_SSSE3 | CPU_FEATURE_AVX2;

// The four flags in a row are chroma, two_planes, vertical_kernel and bs4, in that order; a
// swapped pair would still compile and test the kernel against the wrong rules. The ChromaPlane
// forms are chroma with one plane, so they go through the same adapters as luma.
const EdgeForm kEdgeForms[] = {
    {"WelsDeblockLumaLt4V_c", 0, false, false, true, false, Lt4<WelsDeblockLumaLt4V_c>},
    {"WelsDeblockLumaLt4H_c", 0, false, false, false, false, Lt4<WelsDeblockLumaLt4H_c>},
    {"WelsDeblockLumaEq4V_c", 0, false, false, true, true, Eq4<WelsDeblockLumaEq4V_c>},
    {"WelsDeblockLumaEq4H_c", 0, false, false, false, true, Eq4<WelsDeblockLumaEq4H_c>},
    {"WelsDeblockChromaLt4V_c", 0, true, true, true, false, Lt4Two<WelsDeblockChromaLt4V_c>},
    {"WelsDeblockChromaLt4H_c", 0, true, true, false, false, Lt4Two<WelsDeblockChromaLt4H_c>},
    {"WelsDeblockChromaEq4V_c", 0, true, true, true, true, Eq4Two<WelsDeblockChromaEq4V_c>},
    {"WelsDeblockChromaEq4H_c", 0, true, true, false, true, Eq4Two<WelsDeblockChromaEq4H_c>},
    {"WelsDeblockChromaPlaneLt4V_c", 0, true, false, true, false, Lt4<WelsDeblockChromaPlaneLt4V_c>},
    {"WelsDeblockChromaPlaneLt4H_c", 0, true, false, false, false, Lt4<WelsDeblockChromaPlaneLt4H_c>},
    {"WelsDeblockChromaPlaneEq4V_c", 0, true, false, true, true, Eq4<WelsDeblockChromaPlaneEq4V_c>},
    {"WelsDeblockChromaPlaneEq4H_c", 0, true, false, false, true, Eq4<WelsDeblockChromaPlaneEq4H_c>},
    {"WelsDeblockLumaLt4V_ssse3", CPU_FEATURE_SSSE3, false, false, true, false, Lt4<WelsDeblockLumaLt4V_ssse3>},
    {"WelsDeblockLumaLt4H_ssse3", CPU_FEATURE_SSSE3, false, false, false, false, Lt4<WelsDeblockLumaLt4H_ssse3>},
    {"WelsDeblockLumaEq4V_ssse3", CPU_FEATURE_SSSE3, false, false, true, true, Eq4<WelsDeblockLumaEq4V_ssse3>},
    {"WelsDeblockLumaEq4H_ssse3", CPU_FEATURE_SSSE3, false, false, false, true, Eq4<WelsDeblockLumaEq4H_ssse3>},
    {"WelsDeblockChromaLt4V_ssse3", CPU_FEATURE_SSSE3, true, true, true, false, Lt4Two<WelsDeblockChromaLt4V_ssse3>},
    {"WelsDeblockChromaLt4H_ssse3", CPU_FEATURE_SSSE3, true, true, false, false, Lt4Two<WelsDeblockChromaLt4H_ssse3>},
    {"WelsDeblockChromaEq4V_ssse3", CPU_FEATURE_SSSE3, true, true, true, true, Eq4Two<WelsDeblockChromaEq4V_ssse3>},
    {"WelsDeblockChromaEq4H_ssse3", CPU_FEATURE_SSSE3, true, true, false, true, Eq4Two<WelsDeblockChromaEq4H_ssse3>},
    {"WelsDeblockLumaLt4V_avx2", kAvx2, false, false, true, false, Lt4<WelsDeblockLumaLt4V_avx2>},
    {"WelsDeblockLumaLt4H_avx2", kAvx2, false, false, false, false, Lt4<WelsDeblockLumaLt4H_avx2>},
    {"WelsDeblockLumaEq4V_avx2", kAvx2, false, false, true, true, Eq4<WelsDeblockLumaEq4V_avx2>},
    {"WelsDeblockLumaEq4H_avx2", kAvx2, false, false, false, true, Eq4<WelsDeblockLumaEq4H_avx2>},
    {"WelsDeblockChromaLt4V_avx2", kAvx2, true, true, true, false, Lt4Two<WelsDeblockChromaLt4V_avx2>},
    {"WelsDeblockChromaLt4H_avx2", kAvx2, true, true, false, false, Lt4Two<WelsDeblockChromaLt4H_avx2>},
    {"WelsDeblockChromaEq4V_avx2", kAvx2, true, true, true, true, Eq4Two<WelsDeblockChromaEq4V_avx2>},
    {"WelsDeblockChromaEq4H_avx2", kAvx2, true, true, false, true, Eq4Two<WelsDeblockChromaEq4H_avx2>},
};

// A segment's planes: lines along the edge, samples across it, a margin
// that must keep its contents (H forms may rewrite p3..q3 with their values).
struct EdgeUnderTest {
  // A reference: the form must outlive this object, which holds for the entries of kEdgeForms.
  const EdgeForm& form;
  // Must stay declared before the planes: members are initialised in declaration order, and the
  // plane sizes are computed from it.
  int lines;
  // `b` is built for one-plane forms too, where it serves as a plane that must not change.
  GuardedPlane a, b;
  EdgeUnderTest(const EdgeForm& f, int stride)
      : form(f), lines(f.chroma ? 8 : 16),
        a({f.vertical_kernel ? lines : 8, f.vertical_kernel ? 8 : lines, 4, stride}),
        b({f.vertical_kernel ? lines : 8, f.vertical_kernel ? 8 : lines, 4, stride}) {}
  // Sample k (p3 = 0 .. q3 = 7) of line i.
  uint8_t* At(GuardedPlane& plane, int i, int k) { return form.vertical_kernel ? plane.At(i, k) : plane.At(k, i); }
  // Writes the line to both planes, so a two-plane kernel can be held to one expected result.
  void Set(int i, const Samples& s) {
    for (int k = 0; k < 8; ++k)
      *At(a, i, k) = *At(b, i, k) = static_cast<uint8_t>(s[k]);
  }
  Samples Get(GuardedPlane& plane, int i) {
    Samples s;
    for (int k = 0; k < 8; ++k)
      s[k] = *At(plane, i, k);
    return s;
  }
  void Run(int alpha, int beta, const int8_t* tc) {
    form.run(At(a, 0, 4), form.two_planes ? At(b, 0, 4) : nullptr, a.stride(), alpha, beta, tc);
  }
};

// Each case sits on a threshold, a switch-off value or a clamp, with the result written out by
// hand.
TEST(DeblockTest, StrictCasesOfTheEdgeFilters) {
  struct Case {
    const char* what;
    bool chroma, bs4;
    int alpha, beta, tc;
    Samples in, out;
  };
  // Chroma cases have 0 in p3, p2, q2 and q3: the chroma rules ignore these samples, and they must
  // come back as 0. In "clamp at 255" delta is (4 + 15 + 4) >> 3 = 2, so p0 goes from 254 to 256
  // and is clamped, while q0 drops to 253.
  const Case cases[] = {
      {"alpha 0", false, false, 0, 18, 5, {60, 60, 60, 60, 62, 62, 62, 62}, {60, 60, 60, 60, 62, 62, 62, 62}},
      {"beta 0", false, true, 255, 0, 0, {60, 60, 60, 60, 62, 62, 62, 62}, {60, 60, 60, 60, 62, 62, 62, 62}},
      {"|p0 - q0| = alpha", false, false, 10, 18, 5, {50, 50, 50, 50, 60, 60, 60, 60}, {50, 50, 50, 50, 60, 60, 60, 60}},
      {"|p1 - p0| = beta", true, true, 40, 4, 0, {0, 0, 46, 50, 60, 60, 0, 0}, {0, 0, 46, 50, 60, 60, 0, 0}},
      {"|q1 - q0| = beta", false, false, 40, 4, 3, {50, 50, 50, 50, 60, 64, 60, 60}, {50, 50, 50, 50, 60, 64, 60, 60}},
      {"luma tc -1", false, false, 40, 18, -1, {50, 50, 50, 50, 60, 60, 60, 60}, {50, 50, 50, 50, 60, 60, 60, 60}},
      {"chroma tc 0", true, false, 40, 18, 0, {0, 0, 50, 50, 60, 60, 0, 0}, {0, 0, 50, 50, 60, 60, 0, 0}},
      // tc0 0 with ap, aq below beta: p1 and q1 clipped to +-0, delta to +-2.
      {"tc0 0", false, false, 40, 18, 0, {50, 50, 50, 50, 60, 60, 60, 60}, {50, 50, 50, 52, 58, 60, 60, 60}},
      // (alpha >> 2) + 1 = 11: strong on both smooth sides.
      {"bS 4 near", false, true, 40, 18, 0, {50, 50, 50, 50, 61, 61, 61, 61},
       {50, 51, 53, 54, 57, 58, 60, 61}},
      // (alpha >> 2) + 2 = 12: only p0 and q0.
      {"bS 4 far", false, true, 40, 18, 0, {50, 50, 50, 50, 62, 62, 62, 62},
       {50, 50, 50, 53, 59, 62, 62, 62}},
      // p0 + 2 clamped to 255.
      {"clamp at 255", true, false, 255, 18, 26, {0, 0, 255, 254, 255, 240, 0, 0}, {0, 0, 255, 255, 253, 240, 0, 0}},
      // q0 - 4 clamped to 0; p1 moved by -8, q1 by +1.
      {"clamp at 0", false, false, 20, 18, 25, {17, 17, 17, 0, 3, 0, 0, 0}, {17, 17, 9, 4, 0, 1, 0, 0}},
  };
  for (const Case& c : cases) {
    // The model is checked before the kernels, so a failure shows which of the two is wrong. bS 1
    // stands for 1 to 3: below 4 the model sees the strength only through tc.
    EXPECT_EQ(ModelLine(c.in, c.chroma, c.bs4 ? 4 : 1, c.alpha, c.beta, c.tc), c.out) << c.what << " (model)";
    for (const EdgeForm& form : kEdgeForms) {
      if (form.chroma != c.chroma || form.bs4 != c.bs4 || !HostRuns(form.name, form.flags))
        continue;
      EdgeUnderTest edge(form, form.vertical_kernel ? 24 : 12);
      edge.a.Fill(7);
      edge.b.Fill(7);
      for (int i = 0; i < edge.lines; ++i)
        edge.Set(i, c.in);
      // The four entries are equal, so the same output is expected on each line; the random tests
      // cover differing entries.
      const int8_t tc[4] = {static_cast<int8_t>(c.tc), static_cast<int8_t>(c.tc), static_cast<int8_t>(c.tc),
                            static_cast<int8_t>(c.tc)};
      edge.Run(c.alpha, c.beta, tc);
      for (int i = 0; i < edge.lines; ++i) {
        EXPECT_EQ(edge.Get(edge.a, i), c.out) << c.what << " " << form.name << " line " << i;
        // One-plane forms get a null second pointer, so their `b` still holds the input and is not
        // compared with the output.
        if (form.two_planes) {
          EXPECT_EQ(edge.Get(edge.b, i), c.out) << c.what << " " << form.name << " Cr line " << i;
        }
      }
    }
  }
}

// Lines near the thresholds: p0 and q0 within about alpha, the others
// within about beta of their neighbours, with some lines at the extremes.
Samples NearThresholds(KernelRandom& random, int alpha, int beta) {
  Samples s;
  const int base = random.Uniform(0, 255);
  // The range reaches one past alpha on both sides, so gaps just below, at and above the strict
  // limit occur. For alpha 10 the gap is -11..11, and only -9..9 can be filtered. Clamping q0 can
  // only shrink it.
  const int gap = random.Uniform(-alpha - 1, alpha + 1);
  s[3] = ModelClip3(0, 255, base);
  s[4] = ModelClip3(0, 255, base + gap);
  // Walks outwards from p0, each sample drawn relative to its already clamped neighbour. Two steps
  // of up to beta + 1 lie between p0 and p2, so ap falls on both sides of beta.
  for (int k = 2; k >= 0; --k)
    s[k] = ModelClip3(0, 255, s[k + 1] + random.Uniform(-beta - 1, beta + 1));
  for (int k = 5; k < 8; ++k)
    s[k] = ModelClip3(0, 255, s[k - 1] + random.Uniform(-beta - 1, beta + 1));
  // Now and then the whole line is replaced by 0s and 255s, which gives the largest differences
  // and sums.
  if (random.Uniform(0, 15) == 0)
    for (int& v : s)
      v = random.Uniform(0, 1) * 255;
  return s;
}

TEST(DeblockTest, EveryFormEqualsTheModelOverTheCallersRanges) {
  KernelRandom random;
  for (int round = 0; round < 600; ++round) {
    // The first 256 rounds take each alpha from 0 to 255 once; later rounds draw it at random.
    const int alpha = round < 256 ? round : random.Uniform(0, 255);
    const int beta = random.Uniform(0, 18);
    for (const EdgeForm& form : kEdgeForms) {
      if (!HostRuns(form.name, form.flags))
        continue;
      int8_t tc[4];
      // The ranges include each type's "off" value, -1 for luma and 0 for chroma, and chroma's
      // upper end is one higher because its value is tC0 + 1.
      for (int8_t& t : tc)
        t = static_cast<int8_t>(form.chroma ? random.Uniform(0, 26) : random.Uniform(-1, 25));
      const int stride = (form.vertical_kernel ? 16 : 8) + 8 * random.Uniform(1, 3);
      // Some planes run with a negative stride, so a kernel that treats the stride as unsigned or
      // assumes rows ascend in memory would fail.
      EdgeUnderTest edge(form, random.Uniform(0, 3) == 0 ? -stride : stride);
      edge.a.FillRandom(random);
      edge.b.FillRandom(random);
      std::vector<Samples> want_a, want_b;
      for (int i = 0; i < edge.lines; ++i) {
        const Samples sa = NearThresholds(random, alpha, beta), sb = NearThresholds(random, alpha, beta);
        for (int k = 0; k < 8; ++k) {
          *edge.At(edge.a, i, k) = static_cast<uint8_t>(sa[k]);
          *edge.At(edge.b, i, k) = static_cast<uint8_t>(sb[k]);
        }
        const int t = tc[form.chroma ? i / 2 : i / 4];
        want_a.push_back(ModelLine(sa, form.chroma, form.bs4 ? 4 : 1, alpha, beta, t));
        // For a one-plane form the expected `b` is its own input, so a stray write there fails the
        // comparison.
        want_b.push_back(form.two_planes ? ModelLine(sb, form.chroma, form.bs4 ? 4 : 1, alpha, beta, t) : sb);
      }
      // Taken after the lines are written and before the kernel runs, so any difference outside
      // the segment comes from the kernel.
      const std::vector<uint8_t> before_a = edge.a.Snapshot(), before_b = edge.b.Snapshot();
      edge.Run(alpha, beta, tc);
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
      for (int i = 0; i < edge.lines; ++i) {
        // All eight samples are compared, so an H form that rewrites p3 and q3 must put back their
        // old values.
        ASSERT_EQ(edge.Get(edge.a, i), want_a[i]) << form.name << " alpha " << alpha << " beta " << beta << " line " << i;
        ASSERT_EQ(edge.Get(edge.b, i), want_b[i]) << form.name << " alpha " << alpha << " beta " << beta << " line " << i;
      }
      // The segment is 8 samples across and `lines` along the edge, so width and height swap
      // between V and H forms.
      const wels_test::Rect segment = form.vertical_kernel ? wels_test::Rect{0, 0, edge.lines, 8}
                                                           : wels_test::Rect{0, 0, 8, edge.lines};
      ASSERT_TRUE(wels_test::UntouchedOutside(edge.a, before_a, segment)) << form.name;
      ASSERT_TRUE(wels_test::UntouchedOutside(edge.b, before_b, segment)) << form.name;
    }
  }
}

// Pairs the alpha, beta and tc0 that belong to one table index, where the previous test draws them
// independently.
TEST(DeblockTest, EdgesFromTheStandardTablesAtEveryIndex) {
  KernelRandom random;
  for (int index = 0; index < 52; ++index) {
    const int alpha = g_kuiDeblockAlphaBeta[index][0], beta = g_kuiDeblockAlphaBeta[index][1];
    for (const EdgeForm& form : kEdgeForms) {
      if (!HostRuns(form.name, form.flags))
        continue;
      // tc0 by bS: -1 (bS 0), then bS 1..3; chroma gets tC0 + 1.
      int8_t tc[4] = {-1};
      // Column k - 1 holds the value for bS k, because the table has no column for bS 0.
      for (int k = 1; k < 4; ++k)
        tc[k] = g_kiDeblockTc0[index][k - 1];
      // Adding 1 to the whole array also turns the -1 of bS 0 into 0, which is the value that
      // switches chroma off.
      if (form.chroma)
        for (int8_t& t : tc)
          t = static_cast<int8_t>(t + 1);
      EdgeUnderTest edge(form, 32);
      edge.a.FillRandom(random);
      edge.b.FillRandom(random);
      std::vector<Samples> want;
      // The lines span all four tc entries, so each run of a bS < 4 form covers bS 0 to 3 along a
      // single edge.
      for (int i = 0; i < edge.lines; ++i) {
        const Samples s = NearThresholds(random, alpha, beta);
        edge.Set(i, s);
        want.push_back(ModelLine(s, form.chroma, form.bs4 ? 4 : 1, alpha, beta, tc[form.chroma ? i / 2 : i / 4]));
      }
      edge.Run(alpha, beta, tc);
      for (int i = 0; i < edge.lines; ++i)
        ASSERT_EQ(edge.Get(edge.a, i), want[i]) << form.name << " index " << index << " line " << i;
    }
  }
}

TEST(DeblockTest, NonZeroCountsBecomeFlags) {
  using Flags = wels_test::KernelForm<PNonZeroCountToFlagsFunc>;
  const Flags forms[] = {{"WelsNonZeroCountToFlags_c", 0, WelsNonZeroCountToFlags_c},
                         {"WelsNonZeroCountToFlags_sse2", CPU_FEATURE_SSE2, WelsNonZeroCountToFlags_sse2}};
  for (const Flags& form : forms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    // The 24 counts at the end of a guarded buffer: no byte beyond is touched.
    wels_test::GuardedBuffer buffer(24);
    // 128 and 255 are negative as signed bytes, so a signed minimum would leave them unchanged
    // instead of giving 1.
    const uint8_t in[5] = {0, 1, 16, 128, 255}, out[5] = {0, 1, 1, 1, 1};
    // A period of 5 puts each input value both in the first 16 bytes and in the last 8, which the
    // SSE2 form handles separately.
    for (int i = 0; i < 24; ++i)
      buffer.data()[i] = in[i % 5];
    form.fn(buffer.data());
    for (int i = 0; i < 24; ++i)
      EXPECT_EQ(buffer.data()[i], out[i % 5]) << form.name << " at " << i;
  }
}

TEST(DeblockTest, TablesTakeThePortableFormsFirst) {
  // One table is reused for the four calls, so an entry left over from an earlier call would show
  // up in a later check.
  SDeblockKernelTable t;
  WelsInitDeblockFuncs(&t, CPU_FEATURE_SSE2);
  EXPECT_EQ(t.pfLumaLt4V, WelsDeblockLumaLt4V_c);
  EXPECT_EQ(t.pfChromaEq4H, WelsDeblockChromaEq4H_c);
  // The SSSE3 bit brings in the two-plane and luma forms, while the single-plane chroma entries
  // stay portable.
  WelsInitDeblockFuncs(&t, CPU_FEATURE_SSE2 | CPU_FEATURE_SSSE3);
  EXPECT_EQ(t.pfLumaLt4V, WelsDeblockLumaLt4V_ssse3);
  EXPECT_EQ(t.pfLumaEq4H, WelsDeblockLumaEq4H_ssse3);
  EXPECT_EQ(t.pfChromaLt4H, WelsDeblockChromaLt4H_ssse3);
  EXPECT_EQ(t.pfChromaPlaneLt4V, WelsDeblockChromaPlaneLt4V_c);
  EXPECT_EQ(t.pfChromaPlaneEq4H, WelsDeblockChromaPlaneEq4H_c);
  // Lt4V held the SSSE3 form after the previous call, so this passes only if the init function
  // writes the portable form again.
  WelsInitDeblockFuncs(&t, CPU_FEATURE_SSE2 | CPU_FEATURE_AVX2);
  EXPECT_EQ(t.pfLumaLt4V, WelsDeblockLumaLt4V_c) << "AVX2 forms only with the SSSE3 ones";
  // With both bits set the AVX2 forms take precedence over the SSSE3 ones.
  WelsInitDeblockFuncs(&t, CPU_FEATURE_SSE2 | CPU_FEATURE_SSSE3 | CPU_FEATURE_AVX2);
  EXPECT_EQ(t.pfLumaLt4V, WelsDeblockLumaLt4V_avx2);
  EXPECT_EQ(t.pfLumaEq4H, WelsDeblockLumaEq4H_avx2);
  EXPECT_EQ(t.pfChromaLt4H, WelsDeblockChromaLt4H_avx2);
  EXPECT_EQ(t.pfChromaEq4V, WelsDeblockChromaEq4V_avx2);
  EXPECT_EQ(t.pfChromaPlaneLt4V, WelsDeblockChromaPlaneLt4V_c);
  PNonZeroCountToFlagsFunc flags;
  // The SSSE3 bit alone does not imply SSE2 here: the choice depends on the SSE2 bit itself.
  WelsInitNonZeroCountToFlagsFunc(&flags, CPU_FEATURE_SSSE3);
  EXPECT_EQ(flags, WelsNonZeroCountToFlags_c);
  WelsInitNonZeroCountToFlagsFunc(&flags, CPU_FEATURE_SSE2);
  EXPECT_EQ(flags, WelsNonZeroCountToFlags_sse2);
}

}  // namespace
}  // namespace wels
