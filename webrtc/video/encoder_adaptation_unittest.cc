/*
 * Drives the adaptation controller and checks what its video source is told. The fixture joins a
 * real proxy and real statistics to a recording source and a recording overuse detector, on a
 * simulated clock. A test calls Create, feeds frames so that size and input rate are known, sends
 * down or up requests, and then reads the newest wants and the step counters. Further tests take
 * the proxy or the step counter alone, one of them with a second thread. The last group switches
 * on the bitrate ladder, which is destroyed after each of its tests.
 */
#include "webrtc/video/encoder_adaptation.h"

#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/bitrate_controller_lib/adaptive_resolution_and_framerate.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/overuse_frame_detector.h"

namespace webrtc {
namespace {

constexpr int kNoLimit = std::numeric_limits<int>::max();
using Reason = AdaptationObserverInterface::AdaptReason;
using Preference = VideoDegradationPreference;

// Keeps every wants update the controller pushes.
class RecordingSource : public FrameSourceProxy::Source {
 public:
  void AddOrUpdateSink(FrameSourceProxy::Sink*, const rtc::VideoSinkWants& wants) override { pushed.push_back(wants); }
  void RemoveSink(FrameSourceProxy::Sink*) override { ++removed; }
  // Both readers look at the newest push, so at least one must have arrived; SetSource with a
  // non-null source provides it.
  int max_pixels() const { return pushed.back().max_pixel_count.value_or(kNoLimit); }
  int max_fps() const { return pushed.back().max_framerate_fps; }

  std::vector<rtc::VideoSinkWants> pushed;
  int removed = 0;
};

class NullSink : public FrameSourceProxy::Sink {
 public:
  void OnFrame(const VideoFrame&) override {}
};

// Records the target frame rates without passing them to the base class, so a test can read which
// rate the detector was last told.
class RecordingOveruseDetector : public OveruseFrameDetector {
 public:
  RecordingOveruseDetector() : OveruseFrameDetector(OveruseOptions(), nullptr, nullptr, nullptr) {}
  void SetTargetFramerate(int fps) override { targets.push_back(fps); }
  std::vector<int> targets;
};

// Takes the place of the receiver of quality requests and does nothing with them, so the steps a
// test counts are those it asked for itself.
class NullAdaptationObserver : public AdaptationObserverInterface {
 public:
  bool AdaptUp(AdaptReason) override { return false; }
  void AdaptDown(AdaptReason) override {}
};

class EncoderAdaptationTest : public ::testing::Test {
 protected:
  // Sets the source first, so the first push already follows the preference, and then gives the
  // controller the same preference. The codec rate is 30 fps in all tests. The 1280x720 size is
  // passed just when the ladder is on, where it becomes the resolution cap.
  void Create(Preference preference, const EncoderAdaptation::Switches& switches = {},
              const VideoEncoder::ScalingSettings& scaling = {}) {
    adaptation_ = std::make_unique<EncoderAdaptation>(&clock_, &proxy_, &overuse_, &stats_, &quality_observer_,
                                                      switches, scaling, kVideoCodecH264);
    proxy_.SetSource(&source_, preference);
    adaptation_->SetPreference(preference);
    adaptation_->OnReconfigured(30, switches.adapt_resolution_framerate ? std::optional<int>(1280 * 720)
                                                                         : std::nullopt);
  }

  // Frames at `fps` for two seconds, so the statistics see that input rate.
  void FeedFrames(int width, int height, int fps) {
    adaptation_->OnFrameSize(width, height);
    for (int i = 0; i < 2 * fps; ++i) {
      stats_.OnIncomingFrame(width, height);
      // The clock moves by one frame interval per frame: at 30 fps that is 60 frames of 33333 us,
      // just under two seconds.
      clock_.AdvanceTimeMicroseconds(1000000 / fps);
    }
  }

  // Declaration order matters: the statistics hold the clock's address and the proxy the sink's,
  // so both must be built after what they point to.
  SimulatedClock clock_{1000000000};
  SendStatisticsProxy stats_{&clock_, SendStatisticsProxy::Config(), SendStatisticsProxy::ContentType::kRealtimeVideo};
  NullSink sink_;
  FrameSourceProxy proxy_{&sink_};
  RecordingSource source_;
  RecordingOveruseDetector overuse_;
  NullAdaptationObserver quality_observer_;
  // Declared last and so destroyed first, while the clock, proxy, detector and statistics it
  // points to still exist.
  std::unique_ptr<EncoderAdaptation> adaptation_;
};

TEST_F(EncoderAdaptationTest, MaintainFramerateStepsResolutionTwiceForCpu) {
  kiv_test::CapturingLogSink log;
  Create(Preference::kMaintainFramerate);
  FeedFrames(640, 480, 30);
  adaptation_->AdaptDown(Reason::kCpu);
  // 640x480 is 307200 pixels, and three fifths of that is 184320. The 10 fps beside it is the
  // fixed rate the proxy reports under this preference, not a frame-rate step.
  EXPECT_EQ(184320, source_.max_pixels());
  EXPECT_EQ(10, source_.max_fps());
  EXPECT_EQ(1, log.CountExact("Downgrade counts: fps: {quality:0 cpu:0 bandwidth:0}, resolution: "
                              "{quality:0 cpu:1 bandwidth:0}"));
  EXPECT_EQ(1, stats_.GetStats().cpu_adapt_changes);

  // The same input size again: the request is already pending.
  const size_t pushes = source_.pushed.size();
  // Had the step been taken, the counter would have moved without the source having delivered a
  // smaller picture yet. The unchanged push count shows that the request ended before reaching the
  // source.
  adaptation_->AdaptDown(Reason::kCpu);
  EXPECT_EQ(pushes, source_.pushed.size());

  FeedFrames(480, 360, 30);
  adaptation_->AdaptDown(Reason::kCpu);
  // 480x360 is 172800 pixels, so the second limit is 103680, below the first one of 184320.
  EXPECT_EQ(172800 * 3 / 5, source_.max_pixels());
  EXPECT_TRUE(stats_.GetStats().cpu_adapted_resolution);

  // Two cpu resolution steps are the most.
  FeedFrames(320, 240, 30);
  // 76800 pixels would give a limit of 46080, which the proxy itself would accept. The limit
  // staying at 103680 therefore shows that the step count, not the proxy's bounds, stops the third
  // request.
  adaptation_->AdaptDown(Reason::kCpu);
  EXPECT_EQ(172800 * 3 / 5, source_.max_pixels());
  EXPECT_EQ(2, adaptation_->counter().resolution(Reason::kCpu));
}

TEST_F(EncoderAdaptationTest, MaintainResolutionLowersFramerateByAThird) {
  Create(Preference::kMaintainResolution);
  FeedFrames(640, 480, 30);
  adaptation_->AdaptDown(Reason::kCpu);
  // Two thirds of the 30 fps input is 20. The overuse detector has to hear the same rate, since it
  // would otherwise go on judging load against 30 fps.
  EXPECT_EQ(20, source_.max_fps());
  EXPECT_EQ(kNoLimit, source_.max_pixels());
  EXPECT_EQ(20, overuse_.targets.back());

  // At one frame per second after a down request nothing changes.
  FeedFrames(640, 480, 1);
  const size_t pushes = source_.pushed.size();
  adaptation_->AdaptDown(Reason::kCpu);
  EXPECT_EQ(pushes, source_.pushed.size());
  EXPECT_EQ(1, adaptation_->counter().framerate(Reason::kCpu));

  // One step up removes the frame-rate limit.
  FeedFrames(640, 480, 20);
  // The single counted step is given back, so the limit disappears entirely instead of rising by a
  // fraction.
  adaptation_->AdaptUp(Reason::kCpu);
  EXPECT_EQ(kNoLimit, source_.max_fps());
  EXPECT_EQ(0, adaptation_->counter().TotalFramerate());
}

TEST_F(EncoderAdaptationTest, BalancedLowersFramerateFirstThenResolution) {
  Create(Preference::kBalanced);
  FeedFrames(320, 240, 30);
  adaptation_->AdaptDown(Reason::kQuality);
  // At 76800 pixels the balanced mode asks for 7 fps and leaves the resolution alone.
  EXPECT_EQ(7, source_.max_fps());
  EXPECT_EQ(kNoLimit, source_.max_pixels());
  // The proxy refuses a frame rate that is not below the current limit, so asking for 7 fps again
  // cannot count as a step. The resolution goes down instead, to 46080 pixels, and each counter
  // ends at one.
  adaptation_->AdaptDown(Reason::kQuality);
  EXPECT_EQ(7, source_.max_fps());
  EXPECT_EQ(76800 * 3 / 5, source_.max_pixels());
  EXPECT_EQ(1, adaptation_->counter().framerate(Reason::kQuality));
  EXPECT_EQ(1, adaptation_->counter().resolution(Reason::kQuality));

  // Up: the frame rate first (10 fps at this size), then the rest of it.
  adaptation_->AdaptUp(Reason::kQuality);
  EXPECT_EQ(kNoLimit, source_.max_fps());
  EXPECT_EQ(0, adaptation_->counter().TotalFramerate());
  // The frame rate has no step left to return, so this request reaches the resolution and lifts
  // its limit.
  adaptation_->AdaptUp(Reason::kQuality);
  EXPECT_EQ(kNoLimit, source_.max_pixels());
  EXPECT_EQ(0, adaptation_->counter().TotalResolution());
}

TEST_F(EncoderAdaptationTest, OneResolutionStepUpRemovesThePixelLimit) {
  kiv_test::CapturingLogSink log;
  Create(Preference::kMaintainFramerate);
  FeedFrames(1280, 720, 30);
  adaptation_->AdaptDown(Reason::kQuality);
  // 1280x720 is 921600 pixels, and three fifths of that is 552960.
  EXPECT_EQ(552960, source_.max_pixels());
  // Nothing to give back for another reason.
  adaptation_->AdaptUp(Reason::kCpu);
  EXPECT_EQ(552960, source_.max_pixels());
  // The source now delivers 518400 pixels, which is within the limit, so the step down has taken
  // effect before the step up is asked for.
  FeedFrames(960, 540, 30);
  adaptation_->AdaptUp(Reason::kQuality);
  EXPECT_EQ(kNoLimit, source_.max_pixels());
  // A target left behind would still steer the source towards a certain size, so lifting the limit
  // must clear it as well.
  EXPECT_FALSE(source_.pushed.back().target_pixel_count.has_value());
  EXPECT_EQ(1, log.Count("Removing resolution down-scaling setting."));
}

TEST_F(EncoderAdaptationTest, DisabledPreferenceNeverAdapts) {
  Create(Preference::kDisabled);
  FeedFrames(640, 480, 30);
  const size_t pushes = source_.pushed.size();
  // All three reasons are tried in both directions, and the push count taken before the loop must
  // not move.
  for (Reason reason : {Reason::kQuality, Reason::kCpu, Reason::kBandwidth}) {
    adaptation_->AdaptDown(reason);
    adaptation_->AdaptUp(reason);
  }
  EXPECT_EQ(pushes, source_.pushed.size());
  EXPECT_EQ(kNoLimit, source_.max_pixels());
  // A new source is capped at the configured frame rate (15 before any codec).
  EXPECT_EQ(15, source_.max_fps());
}

TEST_F(EncoderAdaptationTest, QualityPreferenceSwitchMakesCpuRequestsMaintainResolution) {
  kiv_test::CapturingLogSink log;
  EncoderAdaptation::Switches switches;
  switches.enable_quality_preference_mode = true;
  Create(Preference::kBalanced, switches);
  FeedFrames(640, 480, 30);
  adaptation_->AdaptDown(Reason::kCpu);
  EXPECT_EQ(1, log.Count(" quality_preferece_mode, maintain resolution "));
  // The balanced preference would otherwise be free to choose its own rate for this size. 20 fps
  // is the two-thirds step of the maintain-resolution path, taken for this request while the
  // stored preference stays balanced.
  EXPECT_EQ(20, source_.max_fps());
  EXPECT_EQ(kNoLimit, source_.max_pixels());
  EXPECT_EQ(Preference::kBalanced, adaptation_->preference());
}

TEST_F(EncoderAdaptationTest, LeavingBalancedClearsCountersAndLimits) {
  Create(Preference::kBalanced);
  FeedFrames(320, 240, 30);
  adaptation_->AdaptDown(Reason::kCpu);
  EXPECT_EQ(7, source_.max_fps());
  // Same order as in Create: the proxy learns the preference first, then the controller, which
  // notices the change away from balanced and resets.
  proxy_.SetSource(&source_, Preference::kMaintainFramerate);
  adaptation_->SetPreference(Preference::kMaintainFramerate);
  EXPECT_EQ(0, adaptation_->counter().TotalFramerate());
  EXPECT_EQ(kNoLimit, source_.max_pixels());
  // No limit rather than 10: the proxy's reset sends its stored wants without the adjustment for
  // the preference.
  EXPECT_EQ(kNoLimit, source_.max_fps());
  // The detector goes back to the codec's 30 fps, since the 7 fps it was judged by no longer
  // holds.
  EXPECT_EQ(30, overuse_.targets.back());
}

// A quality scaler exists when the encoder allows scaling and the preference lets the resolution
// change. Without one, the initial ramp-up count is 4 instead of 0 and the active resolution count
// for quality reads -1, which sets "not in use" apart from "no steps yet".
TEST_F(EncoderAdaptationTest, QualityScalerFollowsPreferenceAndEncoder) {
  VideoEncoder::ScalingSettings enabled;
  enabled.enabled = true;
  enabled.thresholds = VideoEncoder::ScalingSettings::Thresholds{24, 37};
  struct Case {
    Preference preference;
    bool encoder_allows;
    bool scaler;
    int rampup;
  };
  const Case cases[] = {
      {Preference::kMaintainFramerate, true, true, 0},
      {Preference::kBalanced, true, true, 0},
      {Preference::kMaintainResolution, true, false, 4},
      {Preference::kMaintainFramerate, false, false, 4},
  };
  // The scaler's checks run on the queue that makes it.
  rtc::TaskQueue queue("EncoderQueue");
  for (const Case& c : cases) {
    rtc::Event done(false, false);
    // The task captures the loop variable and the event by reference, so the loop has to wait for
    // it before moving on.
    queue.PostTask([&] {
      Create(c.preference, {}, c.encoder_allows ? enabled : VideoEncoder::ScalingSettings());
      EXPECT_EQ(c.scaler, adaptation_->quality_scaler() != nullptr) << static_cast<int>(c.preference);
      if (c.scaler && adaptation_->quality_scaler()) {
        EXPECT_EQ(37, adaptation_->quality_scaler()->thresholds().high);
      }
      EXPECT_EQ(c.rampup, adaptation_->initial_rampup());
      EXPECT_EQ(c.scaler ? 0 : -1, adaptation_->GetActiveCounts(Reason::kQuality).resolution);
      // Destroys the controller, and with it the scaler, on the queue that made it, before the
      // next case builds a new one.
      adaptation_.reset();
      done.Set();
    });
    ASSERT_TRUE(done.Wait(10000));
  }
}

TEST(FrameSourceProxyTest, ScaleOperationsKeepTheirBounds) {
  NullSink sink;
  FrameSourceProxy proxy(&sink);
  RecordingSource first;
  RecordingSource second;
  // Nothing without a source.
  EXPECT_FALSE(proxy.ScaleDownFramerate(10));
  proxy.SetSource(&first, Preference::kBalanced);
  // SetSource sends the configured frame rate, 15 here, whatever limit is stored.
  EXPECT_EQ(15, first.max_fps());
  // Below 24000 pixels the resolution stays.
  EXPECT_FALSE(proxy.ScaleDownResolution(23999));
  // The bound is inclusive: 23999 fails and 24000 passes, giving 24000 * 3 / 5 = 14400.
  EXPECT_TRUE(proxy.ScaleDownResolution(24000));
  EXPECT_EQ(14400, first.max_pixels());
  // Frame rates go no lower than 2.
  EXPECT_TRUE(proxy.ScaleDownFramerate(1));
  EXPECT_EQ(2, first.max_fps());
  // Zero is raised to 2 as well, which equals the limit in force and therefore is not a step down.
  EXPECT_FALSE(proxy.ScaleDownFramerate(0));
  EXPECT_TRUE(proxy.ScaleUpResolution(14400));
  // A step up allows four times the given size, 57600, and aims at five thirds of it, 24000, the
  // size the step down started from.
  EXPECT_EQ(57600, first.max_pixels());
  EXPECT_EQ(24000, first.pushed.back().target_pixel_count.value_or(-1));
  // The same request again would set the limit it already has, so it is refused.
  EXPECT_FALSE(proxy.ScaleUpResolution(14400));
  proxy.RestrictMaxFramerate(0);
  EXPECT_EQ(2, first.max_fps());

  // The old source loses the sink; the new one gets the wants.
  proxy.SetSource(&second, Preference::kMaintainResolution);
  EXPECT_EQ(1, first.removed);
  // The 57600 limit is still stored in the proxy, but maintain-resolution hides it from the source
  // and also refuses new resolution steps.
  EXPECT_EQ(kNoLimit, second.max_pixels());
  EXPECT_FALSE(proxy.ScaleDownResolution(307200));
  proxy.SetSource(nullptr, Preference::kDisabled);
  EXPECT_EQ(1, second.removed);
}

// A source that, like a track proxy, runs its calls on another thread: the
// wants update waits (bounded) for a source change made there meanwhile.
class CrossThreadSource : public FrameSourceProxy::Source {
 public:
  explicit CrossThreadSource(FrameSourceProxy* proxy) : proxy_(proxy) {}
  void AddOrUpdateSink(FrameSourceProxy::Sink*, const rtc::VideoSinkWants&) override {
    ++added;
    // Starting a thread on later calls too would assign over one that has not been joined, which
    // ends the process.
    if (added != 2) return;  // the first is SetSource's own
    worker = std::thread([this] {
      proxy_->SetSource(nullptr, Preference::kDisabled);
      source_changed.Set();
    });
    // The wait is bounded, so a proxy that held its lock during this call would make the test fail
    // after five seconds instead of hanging.
    changed_in_time = source_changed.Wait(5000);
  }
  void RemoveSink(FrameSourceProxy::Sink*) override { ++removed; }

  FrameSourceProxy* const proxy_;
  std::thread worker;
  rtc::Event source_changed{false, false};
  bool changed_in_time = false;
  int added = 0;
  int removed = 0;
};

TEST(FrameSourceProxyTest, AWantsUpdateDoesNotHoldTheLockASourceChangeNeeds) {
  NullSink sink;
  FrameSourceProxy proxy(&sink);
  CrossThreadSource source(&proxy);
  proxy.SetSource(&source, Preference::kBalanced);
  // Under the lock this waited for the change, which waited for the lock.
  proxy.RestrictMaxFramerate(5);
  // Joining comes before the checks, so the worker has finished with the source, and the thread
  // object can be destroyed.
  source.worker.join();
  EXPECT_TRUE(source.changed_in_time);
  // The update put the controller back on the source it had just left: it
  // is taken off again.
  EXPECT_EQ(2, source.added);
  // One removal comes from the source change on the worker, the other from the update that finds
  // its source replaced once the call returns.
  EXPECT_EQ(2, source.removed);
}

TEST(DowngradeCounterTest, StepBackWithoutOwnStepMovesStepsAlongReasons) {
  DowngradeCounter counter;
  counter.AddResolutionStep(Reason::kCpu);
  counter.AddFramerateStep(Reason::kBandwidth);
  // cpu has no frame-rate step: a resolution step moves cpu -> bandwidth
  // and a frame-rate step bandwidth -> quality before cpu's is taken back.
  counter.RemoveFramerateStep(Reason::kCpu);
  // In total one frame-rate step is gone, as with a plain step back: quality 1 and cpu -1 sum to
  // 0, while the resolution total stays at 1. A single reason's count may thus be negative while
  // the total is not.
  EXPECT_EQ(0, counter.resolution(Reason::kCpu));
  EXPECT_EQ(1, counter.resolution(Reason::kBandwidth));
  EXPECT_EQ(1, counter.framerate(Reason::kQuality));
  EXPECT_EQ(0, counter.framerate(Reason::kBandwidth));
  EXPECT_EQ(-1, counter.framerate(Reason::kCpu));
  EXPECT_EQ("Downgrade counts: fps: {quality:1 cpu:-1 bandwidth:0}, resolution: {quality:0 cpu:0 bandwidth:1}",
            counter.ToString());
}

class EncoderLadderTest : public EncoderAdaptationTest {
 protected:
  // The ladder is shared by the process, so without this its state would carry over from one test
  // to the next.
  void TearDown() override { DestroyAdaptiveResolutionAndFramerate(); }
  EncoderAdaptation::Switches Ladder(int mode) {
    EncoderAdaptation::Switches switches;
    switches.adapt_resolution_framerate = true;
    switches.video_quality_mode = mode;
    return switches;
  }
};

TEST_F(EncoderLadderTest, SameBitrateTwiceAdaptsDownOnce) {
  kiv_test::CapturingLogSink log;
  Create(Preference::kMaintainFramerate, Ladder(0));
  FeedFrames(1280, 720, 30);
  adaptation_->OnBitrateUpdated(300000);
  adaptation_->AdaptDown(Reason::kBandwidth);
  const size_t pushes = source_.pushed.size();
  EXPECT_LT(source_.max_pixels(), 1280 * 720);
  // A ladder step names an exact size, so limit and target are the same value; the fixed-ratio
  // step down leaves the target empty.
  EXPECT_EQ(source_.max_pixels(), source_.pushed.back().target_pixel_count.value_or(-1));
  EXPECT_GE(source_.max_fps(), 7);
  EXPECT_EQ(1, log.Count(" adaptdown rease 9 set  Resolution\t"));
  // Another reason makes no difference here: the bitrate has not changed since the last ladder
  // decision, so nothing is pushed.
  adaptation_->AdaptDown(Reason::kQuality);
  EXPECT_EQ(pushes, source_.pushed.size());
  // CPU requests are ignored while the ladder decides.
  adaptation_->AdaptDown(Reason::kCpu);
  adaptation_->AdaptUp(Reason::kCpu);
  EXPECT_EQ(pushes, source_.pushed.size());
}

TEST_F(EncoderLadderTest, BandwidthAdaptUpWaitsFourSecondsAfterADownSwitch) {
  Create(Preference::kMaintainFramerate, Ladder(0));
  FeedFrames(1280, 720, 30);
  adaptation_->OnBitrateUpdated(300000);
  adaptation_->AdaptDown(Reason::kBandwidth);
  const int lowered = source_.max_pixels();
  ASSERT_LT(lowered, 1280 * 720);

  adaptation_->OnBitrateUpdated(3000000);
  // Exactly 4000 ms is still too early, and one millisecond more is enough. The rate is already
  // high at this point, so time alone holds the step back.
  clock_.AdvanceTimeMilliseconds(4000);
  adaptation_->AdaptUp(Reason::kBandwidth);
  EXPECT_EQ(lowered, source_.max_pixels());
  clock_.AdvanceTimeMilliseconds(1);
  // Taken between the two requests, so whatever the refused one reported does not count below.
  const size_t targets = overuse_.targets.size();
  adaptation_->AdaptUp(Reason::kBandwidth);
  // Raised up to the cap, the highest stream's size: no limit left.
  EXPECT_EQ(kNoLimit, source_.max_pixels());
  EXPECT_EQ(30, source_.max_fps());
  // The ladder has a larger step for the rate: the overuse detector is told
  // the frame rate it affords at the cap, at most the codec's.
  ASSERT_EQ(targets + 1, overuse_.targets.size());
  EXPECT_EQ(30, overuse_.targets.back());
}

TEST_F(EncoderLadderTest, InputAboveTheLadderUsesTheStandardPath) {
  Create(Preference::kMaintainFramerate, Ladder(0));
  FeedFrames(2560, 1440, 30);
  adaptation_->AdaptDown(Reason::kCpu);
  // 2560x1440 is 3686400 pixels, which gives 2211840. The cpu reason is used on purpose: the
  // ladder would have ignored it, so a changed limit proves the other path.
  EXPECT_EQ(3686400 * 3 / 5, source_.max_pixels());
}

TEST_F(EncoderLadderTest, QualityModeTwoKeepsTheCapAndChangesOnlyFramerate) {
  Create(Preference::kMaintainFramerate, Ladder(2));
  FeedFrames(1280, 720, 30);
  // Each bitrate differs from the one before, as a repeated one would be skipped. At 1280x720 the
  // floor of this mode is 5 fps and the codec's 30 is the ceiling.
  for (uint32_t bitrate : {400000u, 200000u, 100000u, 50000u}) {
    adaptation_->OnBitrateUpdated(bitrate);
    adaptation_->AdaptDown(Reason::kBandwidth);
    EXPECT_EQ(kNoLimit, source_.max_pixels()) << bitrate;
    EXPECT_LE(source_.max_fps(), 30) << bitrate;
    EXPECT_GE(source_.max_fps(), 5) << bitrate;
  }
  // At the last and lowest rate the frame rate must really have dropped, which the ranges inside
  // the loop alone would not show.
  EXPECT_LT(source_.max_fps(), 30);
}

}  // namespace
}  // namespace webrtc
