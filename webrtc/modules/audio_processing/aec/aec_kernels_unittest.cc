/*
 * Checks the SSE2 kernels of the echo canceller against their portable counterparts. One test
 * feeds the same seeded random data to both forms of a kernel and compares the results, with
 * tolerances that run from exact equality to a small relative error. Others pin down tie-breaking
 * in the partition search, the accuracy of the vector power function and the values of the shared
 * tables. The last test swaps the global CPU feature hook to run the whole canceller on each
 * kernel set, then puts the hook and the kernel table back.
 */
#include "webrtc/modules/audio_processing/aec/aec_kernels.h"

#include <math.h>
#include <string.h>

#include <random>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/echo_scenario.h"
#include "webrtc/common_audio/fft128.h"
#include "webrtc/modules/audio_processing/aec/aec_instance.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {
namespace {

// Reports every CPU feature as missing, which makes the kernel selection choose the portable set.
int NoFeatures(int) { return 0; }

// Seeded random inputs shared by both forms; the seed is printed on failure.
class KernelInputs {
 public:
  explicit KernelInputs(unsigned seed) : random_(seed) {}
  float Uniform(float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random_);
  }
  // The array size is deduced, so this overload takes real one-dimensional arrays and not
  // pointers.
  template <size_t N>
  void Fill(float (&values)[N], float low, float high) {
    for (float& v : values) v = Uniform(low, high);
  }
  void Fill(AecSpectrum s, float low, float high) {
    for (int p = 0; p < 2; ++p) {
      for (int k = 0; k < kAecBins; ++k) s[p][k] = Uniform(low, high);
    }
  }
  void Fill(AecPartitions& s, float low, float high) {
    for (int p = 0; p < 2; ++p) {
      for (float& v : s[p]) v = Uniform(low, high);
    }
  }

 private:
  std::mt19937 random_;
};

// |a - b| within a relative bound of float rounding (plus a floor for values near 0).
void ExpectClose(const float* a, const float* b, int n, float relative, float floor,
                 const char* what, unsigned seed) {
  // The bound scales with a, so callers pass the portable result first. A call on row 0 with twice
  // the row length runs on into row 1, which follows it in memory. With both tolerances 0 the
  // values must be equal. A failed ASSERT leaves only this helper, and the test goes on to the
  // next kernel.
  for (int i = 0; i < n; ++i) {
    ASSERT_NEAR(a[i], b[i], relative * fabsf(a[i]) + floor)
        << what << " index " << i << " seed " << seed;
  }
}

TEST(AecKernelsTest, VectorFormsMatchThePortableOnes) {
  const Fft128 fft;
  for (unsigned seed = 1; seed <= 20; ++seed) {
    KernelInputs in(seed);
    // Odd seeds use the normal partition count and even seeds the extended one, while the start
    // position moves with the seed.
    const int partitions = seed % 2 ? kAecNormalPartitions : kAecExtendedPartitions;
    const int x_pos = static_cast<int>(seed) % partitions;
    // Static storage keeps these large arrays off the stack. Each seed overwrites them in full, so
    // nothing carries over from the seed before.
    static AecPartitions x, h, h_portable, h_vector;
    in.Fill(x, -1000.f, 1000.f);
    in.Fill(h, -1.f, 1.f);

    AecSpectrum y_portable = {}, y_vector = {};
    aec_portable::FilterFar(partitions, x_pos, x, h, y_portable);
    aec_sse2::FilterFar(partitions, x_pos, x, h, y_vector);
    // The terms reach 1000 in size and can cancel in the sum, which leaves a small result with a
    // comparatively large rounding error. The absolute floor of 0.01 allows for that.
    ExpectClose(y_portable[0], y_vector[0], 2 * kAecBins, 1e-5f, 1e-2f, "filter far", seed);

    AecSpectrum e_portable, e_vector;
    float x_pow[kAecBins];
    in.Fill(e_portable, -1000.f, 1000.f);
    in.Fill(x_pow, 1e3f, 1e8f);
    // The scaling works in place, so the vector form needs its own copy of the input, taken before
    // the portable call changes it.
    memcpy(e_vector, e_portable, sizeof(e_vector));
    aec_portable::ScaleErrorSignal(0.5f, 1.5e-6f, x_pow, e_portable);
    aec_sse2::ScaleErrorSignal(0.5f, 1.5e-6f, x_pow, e_vector);
    ExpectClose(e_portable[0], e_vector[0], 2 * kAecBins, 1e-6f, 0.f, "scale error", seed);

    memcpy(h_portable, h, sizeof(h));
    memcpy(h_vector, h, sizeof(h));
    // Both forms get e_portable. Using e_vector for the second call would mix rounding differences
    // of the scaling step into this comparison.
    aec_portable::FilterAdaptation(&fft, partitions, x_pos, x, e_portable, h_portable);
    aec_sse2::FilterAdaptation(&fft, partitions, x_pos, x, e_portable, h_vector);
    // The whole storage is compared, not just the partitions in use, so a stray write past the
    // active count shows up too.
    ExpectClose(h_portable[0], h_vector[0], 2 * kAecMaxPartitionBins, 1e-5f, 1e-6f,
                "filter adaptation", seed);

    float gains[kAecBins];
    in.Fill(gains, 0.f, 1.f);
    AecSpectrum s_portable, s_vector;
    in.Fill(s_portable, -1000.f, 1000.f);
    memcpy(s_vector, s_portable, sizeof(s_vector));
    aec_portable::Suppress(gains, s_portable);
    aec_sse2::Suppress(gains, s_vector);
    ExpectClose(s_portable[0], s_vector[0], 2 * kAecBins, 0.f, 0.f, "suppress", seed);

    CoherenceSpectra c_portable, c_vector;
    in.Fill(c_portable.sde, -1e6f, 1e6f);
    in.Fill(c_portable.sxd, -1e6f, 1e6f);
    in.Fill(c_portable.sxx, 1e3f, 1e7f);
    in.Fill(c_portable.sdd, 1e3f, 1e7f);
    in.Fill(c_portable.see, 1e3f, 1e7f);
    c_vector = c_portable;
    float cohde_p[kAecBins], cohxd_p[kAecBins], cohde_v[kAecBins], cohxd_v[kAecBins];
    aec_portable::ComputeCoherence(&c_portable, cohde_p, cohxd_p);
    aec_sse2::ComputeCoherence(&c_vector, cohde_v, cohxd_v);
    ExpectClose(cohde_p, cohde_v, kAecBins, 1e-6f, 0.f, "coherence de", seed);
    ExpectClose(cohxd_p, cohxd_v, kAecBins, 1e-6f, 0.f, "coherence xd", seed);

    AecSpectrum error, near, far;
    in.Fill(error, -3000.f, 3000.f);
    in.Fill(near, -3000.f, 3000.f);
    in.Fill(far, -3000.f, 3000.f);
    // The first three varied inputs are the multiplier choice, the flag and the starting
    // divergence state. They depend on the seed modulo 2, 4 and 3, so the first 12 seeds already
    // cover all eight combinations.
    int divergence_p = seed % 3 == 0, divergence_v = divergence_p, extreme_p = 0, extreme_v = 0;
    aec_portable::UpdateCoherenceSpectra(1 + seed % 2, seed % 4 < 2, error, near, far,
                                         &c_portable, &divergence_p, &extreme_p);
    aec_sse2::UpdateCoherenceSpectra(1 + seed % 2, seed % 4 < 2, error, near, far, &c_vector,
                                     &divergence_v, &extreme_v);
    ExpectClose(c_portable.sde[0], c_vector.sde[0], 2 * kAecBins, 1e-6f, 1e-3f, "sde", seed);
    ExpectClose(c_portable.sxd[0], c_vector.sxd[0], 2 * kAecBins, 1e-6f, 1e-3f, "sxd", seed);
    ExpectClose(c_portable.see, c_vector.see, kAecBins, 1e-6f, 0.f, "see", seed);
    EXPECT_EQ(divergence_p, divergence_v) << seed;
    EXPECT_EQ(extreme_p, extreme_v) << seed;

    float packed[kAecBlock2];
    in.Fill(packed, -1e4f, 1e4f);
    AecSpectrum complex_p, complex_v;
    aec_portable::StoreAsComplex(packed, complex_p);
    aec_sse2::StoreAsComplex(packed, complex_v);
    ExpectClose(complex_p[0], complex_v[0], 2 * kAecBins, 0.f, 0.f, "store as complex", seed);

    // h is still the unadapted filter here, because the adaptation above ran on copies.
    EXPECT_EQ(aec_portable::PartitionDelay(partitions, h),
              aec_sse2::PartitionDelay(partitions, h))
        << seed;

    float block[kAecBlock2], windowed_p[kAecBlock2], windowed_v[kAecBlock2];
    in.Fill(block, -32768.f, 32767.f);
    aec_portable::WindowData(windowed_p, block);
    aec_sse2::WindowData(windowed_v, block);
    ExpectClose(windowed_p, windowed_v, kAecBlock2, 0.f, 0.f, "window", seed);
  }
}

TEST(AecKernelsTest, PartitionDelayIsTheFirstLoudestPartition) {
  static AecPartitions h = {};
  // An all-zero filter has no loudest partition, and the answer is then 0.
  EXPECT_EQ(0, aec_sse2::PartitionDelay(kAecNormalPartitions, h));
  h[1][5 * kAecBins + 64] = 2.f;  // the last bin counts too
  // Partitions 5 and 9 now hold one value of 2 each, so they tie and the lower index wins. The two
  // values sit in different rows: if row 1 were ignored, the result would be 9.
  h[0][9 * kAecBins + 3] = 2.f;
  EXPECT_EQ(5, aec_portable::PartitionDelay(kAecNormalPartitions, h));
  EXPECT_EQ(5, aec_sse2::PartitionDelay(kAecNormalPartitions, h));
}

TEST(AecKernelsTest, VectorOverdriveStaysWithinOnePercentOfThePower) {
  const float* curve = AecOverdriveCurve();
  // The step 0.125 is exact in binary, so the loop takes five values and does reach 1.0.
  for (float overdrive = 0.5f; overdrive <= 1.0f; overdrive += 0.125f) {  // powers up to 2
    for (float gain = 0.01f; gain <= 1.f; gain *= 1.1f) {
      float gains[kAecBins];
      for (float& g : gains) g = gain;
      // A fallback above every gain leaves the gains as they are.
      aec_sse2::Overdrive(overdrive, 2.f, gains);
      for (int k = 0; k < kAecBlock; ++k) {
        const double exact = pow(gain, overdrive * curve[k]);
        ASSERT_NEAR(exact, gains[k], 0.01 * exact) << gain << " " << overdrive << " bin " << k;
      }
      // The last bin is left out of the loop above because it has a stricter rule: it must equal
      // powf exactly.
      EXPECT_EQ(powf(gain, overdrive * curve[kAecBlock]), gains[kAecBlock]);
    }
  }
}

TEST(AecKernelsTest, TablesFollowTheirRules) {
  const float* w = AecWeightCurve();
  const float* v = AecOverdriveCurve();
  const float* window = AecSqrtHanning();
  // The expected weights fit 0.1 + 0.3 * sqrt((k - 1) / 63) from bin 1 on, rounded to four
  // decimals: bin 2 gives 0.1 + 0.3 * 0.12599 = 0.1378. Bin 0 is 0 apart from that rule. The
  // overdrive values fit 1 + sqrt(k / 64): bin 2 gives 1.1768.
  EXPECT_EQ(0.f, w[0]);
  EXPECT_FLOAT_EQ(0.1f, w[1]);
  EXPECT_FLOAT_EQ(0.1378f, w[2]);
  EXPECT_FLOAT_EQ(0.1535f, w[3]);
  EXPECT_FLOAT_EQ(0.4f, w[64]);
  EXPECT_FLOAT_EQ(1.0f, v[0]);
  EXPECT_FLOAT_EQ(1.125f, v[1]);
  EXPECT_FLOAT_EQ(1.1768f, v[2]);
  EXPECT_FLOAT_EQ(2.0f, v[64]);
  for (int k = 1; k < kAecBins; ++k) {
    EXPECT_GT(w[k], w[k - 1]);
    EXPECT_GT(v[k], v[k - 1]);
    // Four decimals exactly.
    EXPECT_NEAR(w[k] * 1e4, round(w[k] * 1e4), 1e-2);
    // Float rounding near 2 shifts the scaled value by less than 0.001, well inside the tolerance.
    // A fifth decimal would fail: 1.17678 scales to 11767.8, which is 0.2 from a whole number.
    EXPECT_NEAR(v[k] * 1e4, round(v[k] * 1e4), 1e-2);
  }
  EXPECT_EQ(0.f, window[0]);
  EXPECT_FLOAT_EQ(1.f, window[64]);
  // The rising half follows sin(pi * k / 128), so bin 32 is sin(pi / 4), about 0.7071.
  EXPECT_FLOAT_EQ(static_cast<float>(sin(M_PI / 4)), window[32]);
}

// The whole canceller on each kernel set: the same ERLE within 0.5 dB.
TEST(AecKernelsTest, BothKernelSetsCancelAlike) {
  kiv_test::EchoScenarioOptions options;
  options.seconds = 12;
  const kiv_test::EchoScenario s = kiv_test::MakeEchoScenario(options);
  ASSERT_FALSE(s.far.empty());
  double medians[2];
  const CpuInfoFunction saved = CpuHasFeature;
  for (int portable = 0; portable < 2; ++portable) {
    // Round 0 keeps the real feature check and round 1 hides all features. The hook must be set
    // before Create, since the table is checked right after it.
    CpuHasFeature = portable ? &NoFeatures : saved;
    std::unique_ptr<AecInstance> aec = AecInstance::Create();
    // Proves that the switch took effect. Without this check both rounds could run the same
    // kernels and agree trivially.
    EXPECT_EQ(portable ? aec_portable::Overdrive : aec_sse2::Overdrive,
              AecKernelTable().overdrive.load());
    ASSERT_EQ(0, aec->Init(16000, 48000));
    aec->core()->enable_extended_filter(false);
    std::vector<int16_t> out;
    float far[160], near[160], processed[160];
    const float* near_bands[1] = {near};
    float* out_bands[1] = {processed};
    // Each step is 160 samples, 10 ms at 16 kHz, and a shorter remainder at the end is dropped.
    // The far end is buffered before the near end of the same step is processed.
    for (size_t start = 0; start + 160 <= s.far.size(); start += 160) {
      for (size_t i = 0; i < 160; ++i) {
        far[i] = s.far[start + i];
        near[i] = s.near[start + i];
      }
      aec->BufferFarEnd(far, 160);
      aec->Process(near_bands, 1, out_bands, 160, 60, 0);
      for (float v : processed) out.push_back(static_cast<int16_t>(lrintf(v)));
    }
    medians[portable] = kiv_test::Median(
        kiv_test::ErlePerSecond(s.near.data(), out.data(), out.size(), 16000, 3));
  }
  CpuHasFeature = saved;
  // Restoring the hook alone would leave the portable kernels in the table for later tests, so the
  // table is filled again.
  InstallAecKernels();
  EXPECT_NEAR(medians[0], medians[1], 0.5) << medians[0] << " " << medians[1];
  // The floor is tested on the portable run. Together with the 0.5 dB bound above, it holds the
  // vector run to at least 14.5 dB.
  EXPECT_GE(medians[1], 15);
}

}  // namespace
}  // namespace webrtc
