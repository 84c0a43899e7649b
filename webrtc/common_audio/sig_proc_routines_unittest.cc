/*
 * Checks the fixed-point routines against hand-computed results, above all at the edges: empty
 * vectors, full-scale values, zero divisors, wrapping and saturation. Where no short table would
 * do, seeded random inputs are compared with floating-point results or with a defining inequality.
 * The last groups race the table installation in a separate process, hold the SSE2 forms against
 * the portable ones and test the inline helpers. Random seeds are fixed, so a failure can be
 * repeated.
 */
#include <stdint.h>
#include <stdlib.h>

#include <random>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_audio/signal_processing_library.h"

namespace webrtc {
namespace {

// Base of the tests that may call through the dispatch table. SetUp runs before each of them, but
// only the first call in the process installs anything.
class SigProcTest : public ::testing::Test {
 protected:
  void SetUp() override { SigProcInit(); }
};

TEST_F(SigProcTest, ExtremesOfEdgeVectors) {
  const int16_t minimum16[] = {-32768};
  const int32_t minimum32[] = {INT32_MIN};
  // The magnitudes 32768 and 2^31 do not fit the signed result types, so each is limited to the
  // largest value.
  EXPECT_EQ(32767, SigProcMaxAbsValue16(minimum16, 1));
  EXPECT_EQ(2147483647, SigProcMaxAbsValue32(minimum32, 1));
  // Length 0 shows the value each search starts from, with the array contents ignored.
  EXPECT_EQ(0, SigProcMaxAbsValue16(minimum16, 0));
  EXPECT_EQ(0, SigProcMaxAbsValue32(minimum32, 0));
  EXPECT_EQ(-32768, SigProcMaxValue16(minimum16, 0));
  EXPECT_EQ(INT32_MIN, SigProcMaxValue32(minimum32, 0));
  EXPECT_EQ(32767, SigProcMinValue16(minimum16, 0));
  EXPECT_EQ(INT32_MAX, SigProcMinValue32(minimum32, 0));

  const int16_t repeated_max[] = {3, 7, 7};
  const int16_t all_minimum[] = {-32768, -32768};
  const int32_t repeated_max32[] = {3, 7, 7};
  // On a tie the first index wins. A vector made up only of the minimum, and an empty one, must
  // both give index 0.
  EXPECT_EQ(1u, SigProcMaxIndex16(repeated_max, 3));
  EXPECT_EQ(0u, SigProcMaxIndex16(all_minimum, 2));
  EXPECT_EQ(1u, SigProcMaxIndex32(repeated_max32, 3));
  EXPECT_EQ(0u, SigProcMaxIndex16(repeated_max, 0));
}

TEST_F(SigProcTest, DivisionTable) {
  struct Case {
    int32_t num;
    int16_t den;
    int32_t quotient;
    int16_t quotient16;
  };
  // A zero divisor gives the largest value of the result type, and quotients truncate toward zero
  // (-7 / 2 is -3). The 16-bit form keeps the low half: 100000 - 131072 = -31072.
  const Case cases[] = {
      {5, 0, 0x7FFFFFFF, 0x7FFF},
      {-7, 2, -3, -3},
      {100000, 1, 100000, -31072},
      {INT32_MIN, -1, INT32_MIN, 0},  // the quotient wraps
      {-32768, 3, -10922, -10922},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.num << " / " << c.den);
    EXPECT_EQ(c.quotient, SigProcDiv32By16(c.num, c.den));
    EXPECT_EQ(c.quotient16, SigProcDiv32By16Res16(c.num, c.den));
  }
  EXPECT_EQ(0xFFFFFFFFu, SigProcDivU32ByU16(7, 0));
  // Exact, since 65535·65537 = 2^32 - 1.
  EXPECT_EQ(65537u, SigProcDivU32ByU16(0xFFFFFFFFu, 65535));
}

TEST_F(SigProcTest, Div32HiLowIsCloseToTheQ31Quotient) {
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    // The denominator lies in 0x40000000..0x7FFFFFFE, so it is normalised, and the numerator is
    // below it, which keeps the quotient under 1.0 in Q31.
    const int32_t den = static_cast<int32_t>(random() % 0x3FFFFFFF) + 0x40000000;
    const int32_t num = static_cast<int32_t>(random() % static_cast<uint32_t>(den));
    const int16_t hi = static_cast<int16_t>(den >> 16);
    // What remains below hi is 0..65535; dropping its lowest bit makes it fit a non-negative
    // int16.
    const int16_t low = static_cast<int16_t>((den - hi * 65536) >> 1);
    const double expected = static_cast<double>(num) / den * 2147483648.0;
    EXPECT_NEAR(expected, SigProcDiv32HiLow(num, hi, low), 2e-4 * 2147483648.0)
        << num << " / " << den;
  }
}

TEST_F(SigProcTest, ShiftsTruncateOrSaturateAsMarked) {
  const int16_t in16[] = {20000, -3, 5};
  int16_t out16[3];
  // The sign of the shift picks the direction: -2 multiplies by 4, 1 halves.
  SigProcShift16(out16, 3, in16, -2);
  EXPECT_EQ(14464, out16[0]);  // 80000 keeps its low 16 bits
  EXPECT_EQ(-12, out16[1]);
  SigProcShift16(out16, 3, in16, 1);
  EXPECT_EQ(10000, out16[0]);
  EXPECT_EQ(-2, out16[1]);  // arithmetic shift rounds toward minus infinity

  const int32_t in32[] = {70000, -70000, INT32_MIN, 0x40000000};
  // Halving gives 35000 and -35000, both still outside 16 bits, so they saturate.
  SigProcShift32To16(out16, 2, in32, 1);
  EXPECT_EQ(32767, out16[0]);
  EXPECT_EQ(-32768, out16[1]);
  int16_t wrapped[4];
  SigProcShift32To16(wrapped, 4, in32, -1);
  EXPECT_EQ(0, wrapped[2]);        // INT32_MIN·2 wraps to 0 before saturating
  EXPECT_EQ(-32768, wrapped[3]);   // 2^30·2 wraps to INT32_MIN
  int32_t out32[4];
  SigProcShift32(out32, 4, in32, -1);
  EXPECT_EQ(0, out32[2]);
  EXPECT_EQ(INT32_MIN, out32[3]);
}

TEST_F(SigProcTest, ScaleAndAddWithRoundRefusesBadArgumentsWithoutWriting) {
  const int16_t a[] = {100, -100};
  const int16_t b[] = {50, 50};
  // The 1234 marks survive only if the refused calls write nothing.
  int16_t out[2] = {1234, 1234};
  EXPECT_EQ(-1, SigProcScaleAndAddVectorsWithRound(a, 3, b, 2, -1, out, 2));
  EXPECT_EQ(-1, SigProcScaleAndAddVectorsWithRound(a, 3, b, 2, 1, out, 0));
  EXPECT_EQ(-1, SigProcScaleAndAddVectorsWithRound(nullptr, 3, b, 2, 1, out, 2));
  EXPECT_EQ(1234, out[0]);
  EXPECT_EQ(1234, out[1]);
  EXPECT_EQ(0, SigProcScaleAndAddVectorsWithRound(a, 3, b, 2, 2, out, 2));
  // The 2 is the rounding term (1 << 2) >> 1. The results are 402 >> 2 = 100 and -198 >> 2 = -50.
  EXPECT_EQ((300 + 100 + 2) >> 2, out[0]);
  EXPECT_EQ((-300 + 100 + 2) >> 2, out[1]);
}

// Each product shifted, the two added in 32 bits and the low 16 bits stored.
// Two products of 2^30 wrap to -2^31 (a plain int sum overflows there, which
// the sanitizer build stops at).
TEST_F(SigProcTest, ScaleAndAddVectorsWrapsAndTruncates) {
  const int16_t a[] = {-32768, 1000, 30000};
  const int16_t b[] = {-32768, -3000, 30000};
  int16_t out[3];
  SigProcScaleAndAddVectors(a, -32768, 0, b, -32768, 0, out, 1);
  EXPECT_EQ(0, out[0]);
  // Each product has its own shift: 3000 >> 2 is 750 and -15000 >> 1 is -7500.
  SigProcScaleAndAddVectors(a + 1, 3, 2, b + 1, 5, 1, out + 1, 1);
  EXPECT_EQ(750 - 7500, out[1]);
  SigProcScaleAndAddVectors(a + 2, 2, 0, b + 2, 1, 0, out + 2, 1);
  EXPECT_EQ(90000 - 65536, out[2]);
}

TEST_F(SigProcTest, ElementwiseRoutines) {
  const int16_t in[] = {1000, -2000, 30000};
  const int16_t win[] = {16384, 8192, -32768};
  int16_t out[3];
  // With a shift of 14 the window values stand for 1.0, 0.5 and -2.0.
  SigProcElementwiseMult(out, in, win, 3, 14);
  EXPECT_EQ(1000, out[0]);
  EXPECT_EQ(-1000, out[1]);
  EXPECT_EQ(-60000 + 65536, out[2]);  // truncated store
  // The window pointer starts at its last element and moves down, so 1000 meets -32768 and 30000
  // meets 16384.
  SigProcReverseOrderMult(out, in, win + 2, 3, 15);
  EXPECT_EQ(-1000, out[0]);
  EXPECT_EQ(-500, out[1]);
  EXPECT_EQ(15000, out[2]);
  // Here 30000·4 = 120000 saturates, unlike the truncating products above.
  SigProcScaleVectorSat(in, out, 4, 3, 0);
  EXPECT_EQ(4000, out[0]);
  EXPECT_EQ(-8000, out[1]);
  EXPECT_EQ(32767, out[2]);
  int16_t accumulated[3] = {1, 1, 1};
  // Gain 2, rounding 1 and shift 1 add to what the array already holds: the second element becomes
  // 1 - 2000 = -1999.
  SigProcAddAffineVector(accumulated, in, 2, 1, 1, 3);
  EXPECT_EQ(1 + 1000, accumulated[0]);
  EXPECT_EQ(1 + ((-4000 + 1) >> 1), accumulated[1]);
  int16_t reversed[3];
  // The destination pointer names the last element to fill, as the copy writes downwards.
  SigProcCopyReversed16(reversed + 2, in, 3);
  EXPECT_EQ(30000, reversed[0]);
  EXPECT_EQ(1000, reversed[2]);
  int16_t tail[2];
  SigProcCopyFromEnd16(in, 3, 2, tail);
  EXPECT_EQ(-2000, tail[0]);
  EXPECT_EQ(30000, tail[1]);
}

TEST_F(SigProcTest, EnergyAndScaling) {
  const int16_t zeros[8] = {0};
  // Starting at -1 proves that the call stores a scale even for silence.
  int scale = -1;
  EXPECT_EQ(0, SigProcEnergy(zeros, 8, &scale));
  EXPECT_EQ(0, scale);
  // 240 full-scale squares need a shift to stay within 31 bits.
  std::vector<int16_t> loud(240, 32767);
  const int32_t energy = SigProcEnergy(loud.data(), loud.size(), &scale);
  EXPECT_GT(scale, 0);
  EXPECT_GT(energy, 0);
  // The tolerance allows each of the 240 shifted products to lose up to one unit.
  EXPECT_NEAR(240.0 * 32767 * 32767 / (1 << scale), energy, 240);
  // -32768 is never the maximum of the 16-bit magnitudes.
  const int16_t minimum[] = {-32768, 1};
  // The maximum counted is therefore 1 and no shift results; a magnitude of 32768 would give two
  // squares summing to 2^31.
  EXPECT_EQ(0, SigProcScalingSquare(minimum, 2, 2));
  // The unshifted sum, about 2.6·10^11, is clamped rather than wrapped.
  EXPECT_EQ(INT32_MAX, SigProcDotProductWithScale(loud.data(), loud.data(), 240, 0));
}

TEST_F(SigProcTest, SquareRootsTable) {
  struct Case {
    int32_t value;
    int32_t root;
  };
  // The series root is approximate, 46338 where the exact floor is 46340, and a negative input
  // gives the root of its magnitude.
  const Case sqrt_cases[] = {{0, 0}, {73632, 271}, {2147483647, 46338}, {-100, 10}};
  for (const Case& c : sqrt_cases)
    EXPECT_EQ(c.root, SigProcSqrt(c.value)) << c.value;
  const Case floor_cases[] = {{-5, 0}, {2147483647, 46340}, {0, 0}, {99, 9}, {100, 10}};
  for (const Case& c : floor_cases)
    EXPECT_EQ(c.root, SigProcSqrtFloor(c.value)) << c.value;
  // SqrtFloor is exact everywhere.
  std::mt19937 random(3);
  for (int i = 0; i < 10000; ++i) {
    const int32_t v = static_cast<int32_t>(random() & 0x7FFFFFFF);
    // 64 bits are needed because (r + 1)² can pass INT32_MAX: 46341² is 2147488281.
    const int64_t r = SigProcSqrtFloor(v);
    ASSERT_LE(r * r, v);
    ASSERT_GT((r + 1) * (r + 1), v);
    // The series stays within a fraction of a percent of the true root.
    EXPECT_NEAR(sqrt(static_cast<double>(v)), SigProcSqrt(v), 2 + 0.002 * sqrt(v)) << v;
  }
}

TEST_F(SigProcTest, RandomSequencesFromSeedOne) {
  uint32_t seed = 1;
  // The first step from seed 1 gives 69070, and 69070 >> 16 = 1.
  EXPECT_EQ(1, SigProcRandU(&seed));
  EXPECT_EQ(7257, SigProcRandU(&seed));
  EXPECT_EQ(17241, SigProcRandU(&seed));
  seed = 1;
  // The same 69070 shifted by 23 is 0, so the first draw is table entry 0.
  EXPECT_EQ(9178, SigProcRandN(&seed));
  seed = 1;
  int16_t array[3] = {0};
  EXPECT_EQ(3, SigProcRandUArray(array, 3, &seed));
  EXPECT_EQ(17241, array[2]);
  EXPECT_EQ(0, SigProcRandUArray(array, 0, &seed));
}

TEST_F(SigProcTest, DownsampleFastChecksItsInputLength) {
  const int16_t coefficients[] = {2048, 2048};  // average of two, Q12
  std::vector<int16_t> in = {100, 300, 500, 700, 900, 1100, 1300};
  int16_t out[3] = {-1, -1, -1};
  // delay 1, factor 2, 3 outputs need 1 + 2·2 + 1 = 6 samples.
  EXPECT_EQ(-1, SigProcDownsampleFast(in.data(), 5, out, 3, coefficients, 2, 2, 1));
  EXPECT_EQ(-1, out[0]);
  // Seven samples are enough, so these two refusals come from the empty output and the empty
  // filter alone.
  EXPECT_EQ(-1, SigProcDownsampleFast(in.data(), 7, out, 0, coefficients, 2, 2, 1));
  EXPECT_EQ(-1, SigProcDownsampleFast(in.data(), 7, out, 3, coefficients, 0, 2, 1));
  EXPECT_EQ(0, SigProcDownsampleFast(in.data(), 6, out, 3, coefficients, 2, 2, 1));
  // Outputs average samples 0 and 1, 2 and 3, then 4 and 5: delay is the index of the newest
  // sample in the first output.
  EXPECT_EQ(200, out[0]);
  EXPECT_EQ(600, out[1]);
  EXPECT_EQ(1000, out[2]);
  const int16_t loud_coefficients[] = {32767};
  const int16_t loud[] = {32767};
  // 32767² >> 12 is 262128, far above 16 bits.
  EXPECT_EQ(0, SigProcDownsampleFast(loud, 1, out, 1, loud_coefficients, 1, 1, 0));
  EXPECT_EQ(32767, out[0]);  // saturated
}

TEST_F(SigProcTest, CrossCorrelationWithStep) {
  const int16_t seq1[] = {1, 2};
  const int16_t seq2[] = {3, 4, 5, 6, 7};
  int32_t out[3];
  // The window slides up by one: 1·3 + 2·4, 1·4 + 2·5, 1·5 + 2·6.
  SigProcCrossCorrelation(out, seq1, seq2, 2, 3, 0, 1);
  EXPECT_EQ(11, out[0]);
  EXPECT_EQ(14, out[1]);
  EXPECT_EQ(17, out[2]);
  // With step -1 the window starts at 6, 7 and slides down to 5, 6, and each product is shifted
  // before the sum: 3 + 7, then 2 + 6.
  SigProcCrossCorrelation(out, seq1, seq2 + 3, 2, 2, 1, -1);
  EXPECT_EQ((6 >> 1) + (14 >> 1), out[0]);
  EXPECT_EQ((5 >> 1) + (12 >> 1), out[1]);
}

// Eight threads racing to the first SigProcInit of a fresh process (the
// threadsafe death-test style runs the statement in a new process).
void RaceEightFirstInits() {
  const int before = SigProcInstallCount();
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([] { SigProcInit(); });
  for (std::thread& t : threads)
    t.join();
  // One more call after the race must not install again.
  SigProcInit();
  // Holds only where the processor reports SSE2, so the test requires such a machine.
  const bool vector_path = sig_proc_dispatch.max_abs_value16 == &SigProcMaxAbsValue16Sse2;
  // 42 cannot be confused with an ordinary exit status of 0 or 1.
  exit(before == 0 && SigProcInstallCount() == 1 && vector_path ? 42 : 1);
}

TEST(SigProcInitTest, EightThreadsInstallTheTableOnce) {
  // A forked child would inherit a table that earlier tests had installed, and the count before
  // the race would not be 0.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RaceEightFirstInits(), testing::ExitedWithCode(42), "");
}

// The SSE2 forms against the portable ones on seeded random vectors of every
// length around the vector width, and on the extreme values.
TEST(SigProcVectorPathTest, Sse2FormsAreBitExact) {
  const unsigned seed = 20261216;
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (size_t length = 0; length < 70; ++length) {
    for (int round = 0; round < 20; ++round) {
      std::vector<int16_t> v(length);
      // Round 0 is all -32768, round 1 all 32767, and the rest are random.
      for (int16_t& s : v)
        s = static_cast<int16_t>(round == 0 ? -32768 : (round == 1 ? 32767 : sample(random)));
      SCOPED_TRACE(testing::Message() << "seed " << seed << " length " << length << " round "
                                      << round);
      ASSERT_EQ(SigProcMaxAbsValue16C(v.data(), length), SigProcMaxAbsValue16Sse2(v.data(), length));
      ASSERT_EQ(SigProcMaxValue16C(v.data(), length), SigProcMaxValue16Sse2(v.data(), length));
      ASSERT_EQ(SigProcMinValue16C(v.data(), length), SigProcMinValue16Sse2(v.data(), length));
    }
  }
  // Cross-correlation over full-range sequences, every shift, both steps.
  std::vector<int16_t> seq1(100), seq2(300);
  for (int16_t& s : seq1)
    s = static_cast<int16_t>(sample(random));
  for (int16_t& s : seq2)
    s = static_cast<int16_t>(sample(random));
  seq1[0] = seq2[0] = seq2[150] = -32768;  // the one product that reaches 2^30
  for (size_t dim_seq : {0, 1, 7, 8, 9, 64, 100}) {
    for (int shift = 0; shift < 16; ++shift) {
      for (int step : {1, -1}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << " dim " << dim_seq << " shift "
                                        << shift << " step " << step);
        int32_t portable[40], vector[40];
        // For step -1 the 40 windows start at 150 down to 111, so reads stay inside seq2. Both
        // starting points hold -32768, which meets seq1[0] at k = 0.
        const int16_t* start = step > 0 ? seq2.data() : seq2.data() + 150;
        SigProcCrossCorrelationC(portable, seq1.data(), start, dim_seq, 40, shift, step);
        SigProcCrossCorrelationSse2(vector, seq1.data(), start, dim_seq, 40, shift, step);
        for (int k = 0; k < 40; ++k)
          ASSERT_EQ(portable[k], vector[k]) << k;
      }
    }
  }
}

TEST(SigProcHelpersTest, ShiftsByTheWidthOrMoreShiftEveryBitOut) {
  const struct {
    int32_t in;
    int shift;
    int32_t out;
  } cases[] = {
      {5, 3, 40},           {-5, 3, -40},         {0x40000000, 1, INT32_MIN},  // wraps
      {-40, -3, -5},        {-1, -31, -1},        {INT32_MIN, -31, -1},
      {INT32_MAX, -31, 0},  {12345, 32, 0},       {-12345, 40, 0},
      {12345, -32, 0},      {-12345, -32, -1},    {INT32_MIN, -60, -1},
      {INT32_MAX, -60, 0},
  };
  // Covers wrapping to the left, sign filling to the right and counts past the width, where a
  // negative value ends as -1.
  for (const auto& c : cases) {
    EXPECT_EQ(c.out, SigProcShiftW32(c.in, c.shift)) << c.in << " shifted by " << c.shift;
  }
}

TEST(SigProcHelpersTest, NormalisationCounts) {
  EXPECT_EQ(0, SigProcNormW32(0));
  EXPECT_EQ(31, SigProcNormW32(-1));
  EXPECT_EQ(0, SigProcNormW32(INT32_MIN));
  EXPECT_EQ(30, SigProcNormW32(1));
  EXPECT_EQ(0, SigProcNormU32(0));
  EXPECT_EQ(31, SigProcNormU32(1));
  EXPECT_EQ(0, SigProcSizeInBits(0));
  EXPECT_EQ(8, SigProcSizeInBits(240));
  EXPECT_EQ(INT32_MAX, SigProcSubSat32(INT32_MAX, -1));
  EXPECT_EQ(INT32_MIN, SigProcSubSat32(INT32_MIN, 1));
  // The low product of the scaled difference is unsigned.
  EXPECT_EQ(10 + (-1) * 60255 + ((0xFFFF * 60255u) >> 16),
            SigProcScaleDiff32(60255, -1, 10));
}

}  // namespace
}  // namespace webrtc
