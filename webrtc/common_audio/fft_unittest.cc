/*
 * Compares the float and fixed-point transforms with a double-precision DFT and with closed forms.
 * PackedReference() turns that DFT into the float layout, and MakeFft128() builds an Fft128 on a
 * chosen path so that the same checks cover both. The fixed-point tests use another layout: real
 * and imaginary parts for bins 0 to 64, the usual sign, and a forward result divided by N.
 */
#include <math.h>

#include <complex>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "webrtc/common_audio/fft128.h"
#include "webrtc/common_audio/fft128_tables.h"
#include "webrtc/common_audio/real_dft_float.h"
#include "webrtc/common_audio/real_dft_float_internal.h"
#include "webrtc/common_audio/signal_processing_library.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {
namespace {

// The fixed seed makes a failure repeatable, and the bound of 1000 is the amplitude that the
// absolute tolerances below build on.
std::vector<float> RandomSignal(size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-1000, 1000);
  std::vector<float> x(n);
  for (float& v : x)
    v = value(random);
  return x;
}

// The packed layout from a double DFT: I enters with +sin, so it is the
// negated imaginary part of the e^(-i) transform.
std::vector<double> PackedReference(const std::vector<float>& x) {
  const size_t n = x.size();
  const std::vector<std::complex<double>> X =
      kiv_test::Dft(std::vector<double>(x.begin(), x.end()));
  std::vector<double> packed(n);
  // For real input, bins 0 and n/2 have no imaginary part, so their real parts share the first two
  // slots.
  packed[0] = X[0].real();
  packed[1] = X[n / 2].real();
  for (size_t k = 1; k < n / 2; ++k) {
    packed[2 * k] = X[k].real();
    packed[2 * k + 1] = -X[k].imag();
  }
  return packed;
}

double Peak(const std::vector<double>& v) {
  double peak = 0;
  for (double x : v)
    peak = fabs(x) > peak ? fabs(x) : peak;
  return peak;
}

TEST(RealDftFloatTest, ForwardMatchesTheDftAndInverseGivesHalfNTimes) {
  for (size_t n = 4; n <= 512; n *= 2) {
    SCOPED_TRACE(n);
    std::vector<size_t> ip(SigProcRealDftIpSize(n), 0);
    std::vector<float> w(n / 2);
    const std::vector<float> x = RandomSignal(n, static_cast<unsigned>(n));
    std::vector<float> a = x;
    SigProcRealDftFloat(n, 1, a.data(), ip.data(), w.data());
    const std::vector<double> expected = PackedReference(x);
    // Rounding error grows with the largest values in the transform, so the bound follows the
    // peak; one relative to each bin would fail on bins near zero.
    const double tolerance = 1e-5 * Peak(expected);
    for (size_t i = 0; i < n; ++i)
      ASSERT_NEAR(expected[i], a[i], tolerance) << i;
    SigProcRealDftFloat(n, -1, a.data(), ip.data(), w.data());
    // Forward and inverse together multiply by n/2, and the bound grows alike: for n = 512 the
    // factor is 256 and the tolerance 1e-5 * 256 * 1000 = 2.56.
    for (size_t i = 0; i < n; ++i)
      ASSERT_NEAR(n / 2.0 * x[i], a[i], 1e-5 * n / 2.0 * 1000) << i;
  }
}

TEST(RealDftFloatTest, LengthFourClosedForm) {
  size_t ip[SigProcRealDftIpSize(4)] = {0};
  float w[2];
  float a[4] = {1, 2, 4, 8};
  SigProcRealDftFloat(4, 1, a, ip, w);
  EXPECT_FLOAT_EQ(15, a[0]);
  EXPECT_FLOAT_EQ(1 - 2 + 4 - 8, a[1]);
  EXPECT_FLOAT_EQ(1 - 4, a[2]);
  // The sine enters positively, so I[1] = x[1] - x[3] = 2 - 8 = -6; the e^(-i) convention would
  // give +6.
  EXPECT_FLOAT_EQ(2 - 8, a[3]);
  SigProcRealDftFloat(4, -1, a, ip, w);
  // n/2 = 2, so the inverse returns each input doubled.
  EXPECT_FLOAT_EQ(2, a[0]);
  EXPECT_FLOAT_EQ(4, a[1]);
  EXPECT_FLOAT_EQ(8, a[2]);
  EXPECT_FLOAT_EQ(16, a[3]);
}

TEST(RealDftFloatTest, TablesBuiltFor512ServeLength256) {
  std::vector<size_t> ip(SigProcRealDftIpSize(512), 0);
  std::vector<float> w(256);
  std::vector<float> a = RandomSignal(512, 1);
  SigProcRealDftFloat(512, 1, a.data(), ip.data(), w.data());
  // ip[0] records the size of the twiddle table, 512 / 4 = 128. A table built for 256 would record
  // 64, which is how the second check detects a rebuild.
  EXPECT_EQ(128u, ip[0]);
  const std::vector<float> x = RandomSignal(256, 2);
  // The assignment also shrinks the vector from 512 to 256 values.
  a = x;
  SigProcRealDftFloat(256, 1, a.data(), ip.data(), w.data());
  EXPECT_EQ(128u, ip[0]);  // not rebuilt
  const std::vector<double> expected = PackedReference(x);
  for (size_t i = 0; i < 256; ++i)
    ASSERT_NEAR(expected[i], a[i], 1e-5 * Peak(expected)) << i;
  SigProcRealDftFloat(256, -1, a.data(), ip.data(), w.data());
  for (size_t i = 0; i < 256; ++i)
    ASSERT_NEAR(128.0 * x[i], a[i], 0.2) << i;
}

TEST(RealDftFloatDeathTest, LengthThatIsNotAPowerOfTwoIsACheckedFailure) {
  // The threadsafe style runs the death test in a freshly executed process instead of continuing
  // from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  size_t ip[8] = {0};
  // Sized as for a valid length, n/2 = 48 table entries and n = 96 samples, so the length itself
  // is the only thing to refuse.
  float w[48], a[96] = {0};
  EXPECT_DEATH(SigProcRealDftFloat(96, 1, a, ip, w), "real DFT length 96");
}

TEST(Fft128Test, TablesAreThoseTheRealDftBuildsFor128) {
  std::vector<size_t> ip(SigProcRealDftIpSize(128), 0);
  std::vector<float> w(64);
  std::vector<float> a(128, 0);
  // The zero signal does not matter; the call is made for the tables it leaves in w, twiddles in
  // the first 32 entries and cosines in the next 32.
  SigProcRealDftFloat(128, 1, a.data(), ip.data(), w.data());
  for (int i = 0; i < 32; ++i) {
    // Exact equality is intended: the constant tables must match the computed ones to the last
    // bit.
    EXPECT_EQ(w[i], kFft128Twiddles[i]) << i;
    EXPECT_EQ(w[32 + i], kFft128Cosines[i]) << i;
  }
  // This entry is 0.5 * cos(2 * pi / 128): the cosines are stored already halved.
  EXPECT_FLOAT_EQ(0.49939772f, kFft128Cosines[1]);
}

// Reports each feature as absent, which the Fft128 constructor reads as no SSE2.
int NoFeatures(int) {
  return 0;
}

// An Fft128 on the portable or the vector path, chosen as construction
// chooses it: through the process-wide feature query.
Fft128 MakeFft128(bool vector_path) {
  const CpuInfoFunction saved = CpuHasFeature;
  if (!vector_path)
    CpuHasFeature = &NoFeatures;
  // The constructor is the only place that reads the feature query, so the hook can be restored at
  // once while the object keeps its path.
  Fft128 fft;
  CpuHasFeature = saved;
  // With vector_path true the real query decides, so this fails on a CPU without SSE2.
  EXPECT_EQ(vector_path, fft.use_vector_path());
  return fft;
}

// The parameter is the path: false for the portable one, true for SSE2.
class Fft128PathTest : public ::testing::TestWithParam<bool> {};

TEST_P(Fft128PathTest, ForwardMatchesTheDftAndRoundTrips) {
  const Fft128 fft = MakeFft128(GetParam());
  for (unsigned seed = 0; seed < 5; ++seed) {
    const std::vector<float> x = RandomSignal(128, seed);
    std::vector<float> a = x;
    fft.Forward(a.data());
    const std::vector<double> expected = PackedReference(x);
    for (int i = 0; i < 128; ++i)
      ASSERT_NEAR(expected[i], a[i], 1e-5 * Peak(expected)) << "seed " << seed << " " << i;
    fft.Inverse(a.data());
    // The inverse returns 64 times the signal, and 2 / 128 undoes that.
    for (int i = 0; i < 128; ++i)
      ASSERT_NEAR(x[i], a[i] * 2 / 128, 1e-3) << i;
  }
}

TEST_P(Fft128PathTest, PulseAndCosine) {
  const Fft128 fft = MakeFft128(GetParam());
  float a[128] = {0};
  // A unit pulse at time 0 has a flat spectrum: every real part is 1, including R[64] in a[1], and
  // every imaginary part is 0.
  a[0] = 1;
  fft.Forward(a);
  EXPECT_FLOAT_EQ(1, a[0]);
  EXPECT_FLOAT_EQ(1, a[1]);
  for (int k = 1; k < 64; ++k) {
    EXPECT_NEAR(1, a[2 * k], 1e-6);
    EXPECT_NEAR(0, a[2 * k + 1], 1e-6);
  }
  fft.Inverse(a);
  EXPECT_NEAR(64, a[0], 1e-4);
  for (int i = 1; i < 128; ++i)
    EXPECT_NEAR(0, a[i], 1e-4);

  // Five whole periods fit in 128 samples, so everything falls into bin 5 without leakage: R[5] =
  // 128 / 2 = 64, stored at a[2 * 5] = a[10].
  for (int j = 0; j < 128; ++j)
    a[j] = static_cast<float>(cos(2 * M_PI * 5 * j / 128));
  fft.Forward(a);
  for (int i = 0; i < 128; ++i)
    EXPECT_NEAR(i == 10 ? 64 : 0, a[i], 1e-4) << i;
}

TEST(Fft128Test, BothPathsAgreeWithinFloatRounding) {
  const Fft128 portable = MakeFft128(false);
  const Fft128 vector = MakeFft128(true);
  for (unsigned seed = 10; seed < 30; ++seed) {
    std::vector<float> a = RandomSignal(128, seed);
    std::vector<float> b = a;
    portable.Forward(a.data());
    vector.Forward(b.data());
    // A bin can reach 128 * 1000, so this allows a millionth of full scale, 0.128. The inverse
    // peaks near 64 * 1000 and gets half of that.
    for (int i = 0; i < 128; ++i)
      ASSERT_NEAR(a[i], b[i], 1e-6 * 128 * 1000) << "seed " << seed;
    // Each path inverts its own spectrum, so the second comparison includes the rounding of both
    // directions.
    portable.Inverse(a.data());
    vector.Inverse(b.data());
    for (int i = 0; i < 128; ++i)
      ASSERT_NEAR(a[i], b[i], 1e-6 * 64 * 1000) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(BothPaths, Fft128PathTest, ::testing::Values(false, true));

// Fixed-point FFT.

class SigProcFftTest : public ::testing::Test {
 protected:
  void SetUp() override { SigProcInit(); }
};

TEST_F(SigProcFftTest, ForwardOfOrderSevenIsTheDftOverN) {
  // Order 7 means 2^7 = 128 points; the 65 bins from 0 to 64 fill 130 output values.
  SigProcRealFft* fft = SigProcRealFftCreate(7);
  ASSERT_NE(nullptr, fft);
  std::mt19937 random(9);
  std::uniform_int_distribution<int> sample(-20000, 20000);
  for (int round = 0; round < 5; ++round) {
    int16_t in[128];
    std::vector<double> x(128);
    for (int i = 0; i < 128; ++i)
      x[i] = in[i] = static_cast<int16_t>(sample(random));
    int16_t out[130];
    EXPECT_EQ(0, SigProcRealForwardFft(fft, in, out));
    const std::vector<std::complex<double>> X = kiv_test::Dft(x);
    for (int k = 0; k <= 64; ++k) {
      EXPECT_NEAR(X[k].real() / 128, out[2 * k], 3) << k;
      // Unlike the packed float layout, the imaginary part keeps the sign of the e^(-i) transform.
      EXPECT_NEAR(X[k].imag() / 128, out[2 * k + 1], 3) << k;
    }
  }
  SigProcRealFftFree(fft);
}

TEST_F(SigProcFftTest, ConstantGivesOnlyTheDcBin) {
  SigProcRealFft* fft = SigProcRealFftCreate(7);
  int16_t in[128], out[130];
  for (int16_t& v : in)
    v = 1000;
  SigProcRealForwardFft(fft, in, out);
  // The DC sum is 128 * 1000, and the division by N brings it back to 1000.
  EXPECT_NEAR(1000, out[0], 1);
  EXPECT_NEAR(0, out[1], 1);
  for (int i = 2; i < 130; ++i)
    EXPECT_NEAR(0, out[i], 1) << i;
  SigProcRealFftFree(fft);
}

TEST_F(SigProcFftTest, InverseIsTheDftOfTheSpectrumWithItsScale) {
  SigProcRealFft* fft = SigProcRealFftCreate(7);
  int16_t in[128], spectrum[130], out[128];
  for (int i = 0; i < 128; ++i) {
    // The amplitudes add up to at most 11000, so the cast to int16 cannot overflow.
    in[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * 3 * i / 128) +
                                 3000 * cos(2 * M_PI * 17 * i / 128));
  }
  SigProcRealForwardFft(fft, in, spectrum);
  // The return value is the number of halvings applied to keep the output in range: out is the
  // inverse divided by 2^scale.
  const int scale = SigProcRealInverseFft(fft, spectrum, out);
  EXPECT_GE(scale, 0);
  for (int i = 0; i < 128; ++i) {
    // The inverse of the spectrum it was given, in double precision.
    double expected = spectrum[0] + spectrum[128] * cos(M_PI * i);
    // Bins k and 128 - k are conjugates, so bins 1 to 63 count twice through their real part,
    // while bins 0 and 64 count once. No 1/N appears, because the forward transform already
    // divided by it.
    for (int k = 1; k < 64; ++k) {
      const double angle = 2 * M_PI * k * i / 128;
      expected += 2 * (spectrum[2 * k] * cos(angle) - spectrum[2 * k + 1] * sin(angle));
    }
    EXPECT_NEAR(expected / pow(2.0, scale), out[i], 3) << i;
    // and the signal within the forward transform's rounding.
    EXPECT_NEAR(in[i], out[i] * pow(2.0, scale), 128) << i;
  }
  SigProcRealFftFree(fft);
}

TEST_F(SigProcFftTest, InverseShiftsEachStageByTheDataItFinds) {
  struct Case {
    int16_t peak;
    int scale;
  };
  // One stage of two points: the stage shift comes from the largest value.
  const Case cases[] = {{13573, 0}, {13574, 1}, {27146, 1}, {27147, 2}, {30000, 2}};
  // Up to 13573 no shift is needed, up to 2 * 13573 = 27146 one is, and above that two.
  for (const Case& c : cases) {
    int16_t data[4] = {c.peak, 0, 0, 0};
    EXPECT_EQ(c.scale, SigProcComplexIfft(data, 1)) << c.peak;
  }
  int16_t small[4] = {100, 0, 100, 0};
  // Order 0 is a single point with no stages, hence no shift.
  EXPECT_EQ(0, SigProcComplexIfft(small, 0));
  int16_t untouched[4] = {1, 2, 3, 4};
  // A refused order returns -1 and must leave the data alone, which the first and last values
  // confirm.
  EXPECT_EQ(-1, SigProcComplexIfft(untouched, 11));
  EXPECT_EQ(-1, SigProcComplexFft(untouched, 11));
  EXPECT_EQ(1, untouched[0]);
  EXPECT_EQ(4, untouched[3]);
}

TEST_F(SigProcFftTest, BitReversalOfThreeStages) {
  int16_t data[16];
  for (int m = 0; m < 8; ++m) {
    data[2 * m] = static_cast<int16_t>(m);
    // The negated imaginary part shows that both halves of a complex value move together.
    data[2 * m + 1] = static_cast<int16_t>(-m);
  }
  SigProcComplexBitReverse(data, 3);
  // Each index has its three bits reversed: 1 = 001 becomes 100 = 4, and 3 = 011 becomes 110 = 6.
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int m = 0; m < 8; ++m) {
    EXPECT_EQ(expected[m], data[2 * m]);
    EXPECT_EQ(-expected[m], data[2 * m + 1]);
  }
}

TEST_F(SigProcFftTest, CreationRefusesOrdersBeyondTen) {
  EXPECT_EQ(nullptr, SigProcRealFftCreate(11));
  EXPECT_EQ(nullptr, SigProcRealFftCreate(-1));
  SigProcRealFft* smallest = SigProcRealFftCreate(0);
  ASSERT_NE(nullptr, smallest);
  EXPECT_EQ(0, smallest->order);
  SigProcRealFftFree(smallest);
  SigProcRealFftFree(nullptr);
}

}  // namespace
}  // namespace webrtc
