/*
 * Calls the echo canceller submodule directly, with no audio module around it, and checks its
 * return codes, its stored settings and what arrives in the core. The fixture initialises one 16
 * kHz channel each way while the canceller is still off, so tests switch it on themselves and
 * Enable already has a stream format to build from. Settings are read back through the getters
 * and, where it matters, from the core too, because a value can be stored without having been
 * applied.
 */
#include "webrtc/modules/audio_processing/echo_cancellation_impl.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_processing/audio_buffer.h"
#include "webrtc/modules/audio_processing/audio_processing.h"
#include "webrtc/modules/audio_processing/option_config.h"

namespace webrtc {
namespace {

class EchoCancellationImplTest : public ::testing::Test {
 protected:
  // At 16 kHz, 160 samples make one 10 ms frame, and the format given to Initialize has to agree
  // with this buffer.
  EchoCancellationImplTest() : aec_(&render_lock_, &capture_lock_), capture_(160, 1, 160, 1, 160) {
    aec_.Initialize(16000, 1, 1, 1);
  }
  int ProcessCapture(int delay_ms = 60) { return aec_.ProcessCaptureAudio(&capture_, delay_ms); }

  // The locks stand before aec_ because it keeps pointers to them: members are built in this order
  // and destroyed in reverse.
  rtc::CriticalSection render_lock_;
  rtc::CriticalSection capture_lock_;
  EchoCancellationImpl aec_;
  AudioBuffer capture_;
};

// A refused level leaves the stored one at 1. Metrics and delay logging are switched on before the
// level changes, so that a level change which dropped them would show in the core.
TEST_F(EchoCancellationImplTest, SuppressionLevelThreeIsKeptAndSuppressesAsTwo) {
  ASSERT_EQ(0, aec_.Enable(true));
  EXPECT_EQ(AudioProcessing::kBadParameterError, aec_.SetSuppressionLevel(4));
  EXPECT_EQ(1, aec_.GetSuppressionLevel());
  ASSERT_EQ(0, aec_.EnableMetrics(true));
  ASSERT_EQ(0, aec_.EnableDelayLogging(true));
  EXPECT_EQ(0, aec_.SetSuppressionLevel(3));
  EXPECT_EQ(3, aec_.GetSuppressionLevel());
  // The configuration reached the canceller whole.
  AecCore* core = aec_.GetCore();
  ASSERT_TRUE(core);
  EXPECT_EQ(2, core->nlp_mode());
  EXPECT_TRUE(core->metrics_mode());
  EXPECT_TRUE(core->delay_logging_enabled());
}

// One drift value serves one frame. A refused frame does not count as supplying it, so the second
// call fails like the first.
TEST_F(EchoCancellationImplTest, DriftCompensationNeedsAFreshDriftEveryFrame) {
  ASSERT_EQ(0, aec_.Enable(true));
  ASSERT_EQ(0, aec_.EnableDriftCompensation(true));
  EXPECT_EQ(AudioProcessing::kStreamParameterNotSetError, ProcessCapture());
  EXPECT_EQ(AudioProcessing::kStreamParameterNotSetError, ProcessCapture());
  aec_.SetStreamDriftSamples(3);
  EXPECT_EQ(0, ProcessCapture());
  EXPECT_EQ(AudioProcessing::kStreamParameterNotSetError, ProcessCapture());
  // Only the mark that a drift was set is used up; the value itself stays readable.
  EXPECT_EQ(3, aec_.StreamDriftSamples());
}

TEST_F(EchoCancellationImplTest, OneCancellerPerOutputAndReverseChannel) {
  AudioBuffer stereo(320, 2, 320, 2, 320);  // 32 kHz: two bands of 160
  aec_.Initialize(32000, 2, 2, 2);
  ASSERT_EQ(0, aec_.Enable(true));
  EXPECT_EQ(4u, aec_.canceller_count());
  std::vector<float> packed;
  // The split has to come before packing, which reads the lowest band: 2 outputs times 2 reverse
  // channels give 4 blocks of 160 samples, 640 floats.
  stereo.SplitIntoFrequencyBands();
  aec_.PackRenderAudio(&stereo, 2, 2, &packed);
  EXPECT_EQ(4u * 160, packed.size());
  aec_.ProcessRenderAudio(packed.data(), packed.size());
  EXPECT_EQ(0, aec_.ProcessCaptureAudio(&stereo, 60));
  // The vector never shrinks.
  aec_.Initialize(16000, 1, 1, 1);
  EXPECT_EQ(4u, aec_.canceller_count());
}

// A delay far above the usual 60 ms and a negative one must both come back as success, not as a
// failed call.
TEST_F(EchoCancellationImplTest, DelayWarningsStillCompleteTheFrame) {
  ASSERT_EQ(0, aec_.Enable(true));
  EXPECT_EQ(0, ProcessCapture(600));
  EXPECT_EQ(0, ProcessCapture(-20));
}

TEST_F(EchoCancellationImplTest, QueriesNeedTheirSwitchAndPointers) {
  int median, std_ms;
  float fraction;
  EchoCancellation::Metrics metrics;
  EXPECT_EQ(AudioProcessing::kNotEnabledError, aec_.GetDelayMetrics(&median, &std_ms));
  EXPECT_EQ(AudioProcessing::kNotEnabledError, aec_.GetMetrics(&metrics));
  EXPECT_FALSE(aec_.GetCore());
  ASSERT_EQ(0, aec_.Enable(true));
  EXPECT_EQ(AudioProcessing::kNotEnabledError, aec_.GetDelayMetrics(&median, &std_ms));
  EXPECT_EQ(AudioProcessing::kNotEnabledError, aec_.GetMetrics(&metrics));
  ASSERT_EQ(0, aec_.EnableDelayLogging(true));
  ASSERT_EQ(0, aec_.EnableMetrics(true));
  EXPECT_EQ(AudioProcessing::kNullPointerError, aec_.GetDelayMetrics(&median, nullptr));
  EXPECT_EQ(AudioProcessing::kNullPointerError, aec_.GetMetrics(nullptr));
  EXPECT_EQ(0, aec_.GetDelayMetrics(&median, &std_ms, &fraction));
  EXPECT_EQ(0, aec_.GetMetrics(&metrics));
  EXPECT_EQ(-100, metrics.echo_return_loss_enhancement.average);  // nothing measured yet
}

// The second option set carries only the reinit option, yet the filter options survive it. The
// empty set at the end does clear them.
TEST_F(EchoCancellationImplTest, ReinitOptionKeepsTheFilterOptions) {
  OptionConfig options;
  options.Set(new ExtendedFilterOption{true});
  options.Set(new DelayAgnosticOption{true});
  options.Set(new RefinedAdaptiveFilterOption{true});
  aec_.SetExtraOptions(options);
  EXPECT_TRUE(aec_.IsExtendedFilterEnabled());
  EXPECT_EQ("RefinedAdaptiveFilter;", aec_.ExperimentText());
  OptionConfig reinit;
  reinit.Set(new AecReinitOption{true});
  aec_.SetExtraOptions(reinit);
  EXPECT_TRUE(aec_.IsExtendedFilterEnabled());
  EXPECT_TRUE(aec_.IsDelayAgnosticEnabled());
  // The options were set while the canceller was off, so enabling has to carry them into the new
  // core.
  ASSERT_EQ(0, aec_.Enable(true));
  EXPECT_TRUE(aec_.GetCore()->extended_filter_enabled());
  EXPECT_TRUE(aec_.GetCore()->refined_adaptive_filter_enabled());
  OptionConfig none;
  aec_.SetExtraOptions(none);
  EXPECT_FALSE(aec_.IsExtendedFilterEnabled());
  EXPECT_EQ("", aec_.ExperimentText());
  // Here the canceller is already running, so the change must reach its core without another
  // Enable.
  EXPECT_FALSE(aec_.GetCore()->extended_filter_enabled());
}

TEST_F(EchoCancellationImplTest, EnableBeforeAnyInitializeOnlyStores) {
  EchoCancellationImpl fresh(&render_lock_, &capture_lock_);
  EXPECT_EQ(0, fresh.Enable(true));
  EXPECT_TRUE(fresh.is_enabled());
  EXPECT_EQ(0u, fresh.canceller_count());
  fresh.Initialize(16000, 1, 1, 1);
  EXPECT_EQ(1u, fresh.canceller_count());
}

// Three instance codes have a module code of their own; the other three listed all fall back to
// -1.
TEST(EchoCancellationErrorsTest, InstanceCodesMapToModuleCodes) {
  const struct {
    int instance;
    int module;
  } cases[] = {{12001, -4}, {12004, -6}, {12050, -13}, {12000, -1}, {12002, -1}, {12003, -1}};
  for (const auto& c : cases) EXPECT_EQ(c.module, EchoCancellationImpl::MapError(c.instance));
}

}  // namespace
}  // namespace webrtc
