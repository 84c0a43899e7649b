/*
 * Runs the source against a fake capturer and checks the format it is started with, the resulting
 * state, the logged warnings and the threads involved. The thread of the test body creates each
 * source and so acts as the signalling thread, while the fixture supplies a real worker thread.
 * Reports made on the worker take effect only when a test runs the posted work, which lets the
 * tests look at the state before and after delivery.
 */
#include "webrtc/pc/videocapturertracksource.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/api/mediaconstraints/fakeconstraints.h"
#include "webrtc/media/base/fakevideocapturer.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {
namespace {

using cricket::FakeVideoCapturer;
using cricket::VideoFormat;

// A list of pairs rather than a map, because order matters and a key may occur twice, as maxWidth
// does in the screencast case.
typedef std::vector<std::pair<std::string, std::string>> ConstraintList;

FakeConstraints MakeConstraints(const ConstraintList& mandatory,
                                const ConstraintList& optional) {
  FakeConstraints constraints;
  for (const auto& entry : mandatory)
    constraints.mandatory.emplace_back(entry.first, entry.second);
  for (const auto& entry : optional)
    constraints.optional.emplace_back(entry.first, entry.second);
  return constraints;
}

// The default interval equals the source's target of 1000000000 / 30 after truncation, so formats
// built without one compare equal to the built-in defaults.
VideoFormat Format(int width, int height, int64_t interval = 33333333) {
  return VideoFormat(width, height, interval, cricket::FOURCC_ANY);
}

// The worker must be running before a source is made, since Initialize blocks on it. As a fixture
// member it also outlives the sources local to a test body, whose destructors call Stop on it.
class VideoCapturerTrackSourceTest : public ::testing::Test {
 protected:
  VideoCapturerTrackSourceTest() : worker_(rtc::Thread::Create()) {
    worker_->Start();
  }

  // A source over a new capturer that the test keeps a pointer to.
  rtc::scoped_refptr<VideoCapturerTrackSource> Make(
      std::unique_ptr<FakeVideoCapturer> capturer,
      const MediaConstraintsInterface* constraints) {
    // Taken before the move. The source owns the capturer, so this pointer is valid only while
    // that source lives, and the next Make replaces it.
    capturer_ = capturer.get();
    return VideoCapturerTrackSource::Create(worker_.get(), std::move(capturer),
                                            constraints);
  }

  std::unique_ptr<rtc::Thread> worker_;
  FakeVideoCapturer* capturer_ = nullptr;
};

TEST_F(VideoCapturerTrackSourceTest, ChoosesTheFormatNearest640x480At30) {
  struct Case {
    const char* name;
    bool screencast;
    std::vector<VideoFormat> formats;  // empty: the defaults
    ConstraintList mandatory;
    ConstraintList optional;
    VideoFormat expected;  // width 0: no format, the source ends
  };
  // Worked examples: maxWidth 400 leaves 320x240 and 320x180, and 76800 pixels lie nearer to
  // 307200 than 57600 do. minAspectRatio 1.7 leaves the 16:9 sizes, of which 640x360 is nearest.
  // In the minimum rate case, 100000000 ns is 10 fps and fails 20, so the smaller format wins
  // despite its area.
  const Case cases[] = {
      {"defaults", false, {}, {}, {}, Format(640, 480)},
      {"max width", false, {}, {{"maxWidth", "400"}}, {}, Format(320, 240)},
      {"min width", false, {}, {{"minWidth", "1280"}}, {}, Format(1280, 720)},
      {"optional impossible", false, {}, {}, {{"minWidth", "4000"}}, Format(640, 480)},
      {"optional 0 fps", false, {}, {}, {{"maxFrameRate", "0"}},
       Format(640, 480, 1000000000)},
      {"optional 15 fps", false, {}, {}, {{"maxFrameRate", "15"}},
       Format(640, 480, 66666666)},
      {"mandatory 0 fps", false, {}, {{"maxFrameRate", "0"}}, {}, Format(0, 0)},
      {"mandatory unknown", false, {}, {{"maxPixels", "1"}}, {}, Format(0, 0)},
      {"optional unknown", false, {}, {}, {{"maxPixels", "1"}}, Format(640, 480)},
      {"aspect", false, {}, {{"minAspectRatio", "1.7"}}, {}, Format(640, 360)},
      {"min fps", false, {Format(640, 480, 100000000), Format(320, 240)},
       {{"minFrameRate", "20"}}, {}, Format(320, 240)},
      {"screencast size", true, {},
       {{"maxWidth", "1280"}, {"maxWidth", "800"}, {"maxHeight", "600"}}, {},
       Format(800, 600)},
      {"screencast default", true, {}, {}, {}, Format(640, 480)},
      // A tie of areas goes to a later format only with an interval nearer
      // than 33333333 ns.
      {"tie kept", false, {Format(640, 480, 100000000), Format(640, 480, 66666666)},
       {}, {}, Format(640, 480, 100000000)},
      {"tie won", false, {Format(640, 480, 100000000), Format(640, 480, 50000000)},
       {}, {}, Format(640, 480, 50000000)},
  };
  for (const Case& c : cases) {
    // Made anew for each case so that warnings from one do not add to the count of the next.
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    auto capturer = std::make_unique<FakeVideoCapturer>(c.screencast, c.formats);
    capturer->start_result = cricket::CS_STARTING;
    FakeConstraints constraints = MakeConstraints(c.mandatory, c.optional);
    auto source = Make(std::move(capturer), &constraints);
    if (c.expected.width == 0) {
      EXPECT_EQ(MediaSourceInterface::kEnded, source->state()) << c.name;
      EXPECT_EQ(1, log.CountExact("Failed to find a suitable video format."))
          << c.name;
      // No recorded start thread shows that Initialize returned before it asked the capturer to
      // begin.
      EXPECT_EQ(nullptr, capturer_->start_thread.load()) << c.name;
      continue;
    }
    // Posted work is not run in this test, so this is the state as Create left it, before a report
    // from the worker could be applied.
    EXPECT_EQ(MediaSourceInterface::kInitializing, source->state()) << c.name;
    EXPECT_TRUE(c.expected == capturer_->started_format)
        << c.name << ": " << capturer_->started_format.width << "x"
        << capturer_->started_format.height << " @"
        << capturer_->started_format.interval;
    EXPECT_EQ(worker_.get(), capturer_->start_thread.load()) << c.name;
    EXPECT_EQ(c.screencast, source->is_screencast());
  }
}

TEST_F(VideoCapturerTrackSourceTest, UnknownOptionalConstraintWarnsPerFormat) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  FakeConstraints constraints = MakeConstraints({}, {{"maxPixels", "1"}});
  auto source = Make(std::make_unique<FakeVideoCapturer>(), &constraints);
  // One warning for each of the seven default camera formats, because the filter tries the
  // constraint on each in turn. The emptied copy is then discarded, so the source still starts.
  EXPECT_EQ(7, log.CountExact(
                   "Found unknown MediaStream constraint. Name:maxPixels Value:1"));
  EXPECT_EQ(MediaSourceInterface::kInitializing, source->state());
}

// Separates three outcomes: a readable value becomes the wish, an unreadable optional value leaves
// it unset, and an unreadable mandatory value ends the source with one warning. An explicit false
// must come back as false, not as unset.
TEST_F(VideoCapturerTrackSourceTest, NoiseReductionIsAWishOrAMandatoryFailure) {
  struct Case {
    ConstraintList mandatory;
    ConstraintList optional;
    bool ends;
    std::optional<bool> wish;
  };
  const Case cases[] = {
      {{{"googNoiseReduction", "maybe"}}, {}, true, std::nullopt},
      // A mandatory entry is final even when the optional one reads.
      {{{"googNoiseReduction", "maybe"}}, {{"googNoiseReduction", "true"}}, true,
       std::nullopt},
      {{}, {{"googNoiseReduction", "maybe"}}, false, std::nullopt},
      {{}, {{"googNoiseReduction", "true"}}, false, true},
      {{{"googNoiseReduction", "false"}}, {}, false, false},
      {{}, {}, false, std::nullopt},
  };
  for (const Case& c : cases) {
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    FakeConstraints constraints = MakeConstraints(c.mandatory, c.optional);
    auto source = Make(std::make_unique<FakeVideoCapturer>(), &constraints);
    EXPECT_EQ(c.ends, source->state() == MediaSourceInterface::kEnded);
    EXPECT_EQ(c.ends ? 1 : 0,
              log.CountExact("Invalid mandatory value forgoogNoiseReduction"));
    EXPECT_EQ(c.wish, source->needs_denoising());
  }
}

// Create returns with the running report still queued, so an observer registered afterwards does
// not miss the change to live. If the report were applied on the worker instead, the state would
// already have changed and the recorder would note nothing.
TEST_F(VideoCapturerTrackSourceTest, RunningReportedFromTheWorkerAppliesAfterInitialize) {
  auto capturer = std::make_unique<FakeVideoCapturer>();
  capturer->start_result = cricket::CS_RUNNING;  // reported inside the start
  auto source = Make(std::move(capturer), nullptr);
  struct StateRecorder : ChangeObserver {
    void OnChanged() override {
      states.push_back(source->state());
      threads.push_back(rtc::Thread::Current());
    }
    VideoTrackSourceInterface* source;
    std::vector<MediaSourceInterface::SourceState> states;
    std::vector<rtc::Thread*> threads;
  } recorder;
  recorder.source = source.get();
  source->RegisterObserver(&recorder);
  EXPECT_EQ(MediaSourceInterface::kInitializing, source->state());
  EXPECT_EQ(worker_.get(), capturer_->start_thread.load());

  ASSERT_TRUE(kiv_test::RunPosted());
  EXPECT_EQ(std::vector<MediaSourceInterface::SourceState>{MediaSourceInterface::kLive},
            recorder.states);
  EXPECT_EQ(rtc::Thread::Current(), recorder.threads[0]);

  // Starting again and failing, reported on the signalling thread itself.
  capturer_->ReportState(cricket::CS_STARTING);
  capturer_->ReportState(cricket::CS_FAILED);
  // The two later reports were made on the signalling thread, so OnStateChange applied them
  // directly and they show up without running posted work again.
  EXPECT_EQ((std::vector<MediaSourceInterface::SourceState>{
                MediaSourceInterface::kLive, MediaSourceInterface::kInitializing,
                MediaSourceInterface::kEnded}),
            recorder.states);
  source->UnregisterObserver(&recorder);
}

TEST_F(VideoCapturerTrackSourceTest, StopsOnTheWorkerAndDropsLateReports) {
  // A capturer that outlives its check: it counts its stops in |stops|.
  struct CountingCapturer : FakeVideoCapturer {
    // Results go through pointers to the test's own variables, because the capturer is destroyed
    // with the source before they are read.
    CountingCapturer(int* stops, rtc::Thread** thread) : stops(stops), thread(thread) {}
    void Stop() override {
      ++*stops;
      *thread = rtc::Thread::Current();
      FakeVideoCapturer::Stop();
    }
    int* stops;
    rtc::Thread** thread;
  };
  int stops = 0;
  rtc::Thread* stop_thread = nullptr;
  auto capturer = std::make_unique<CountingCapturer>(&stops, &stop_thread);
  CountingCapturer* raw = capturer.get();
  auto source = VideoCapturerTrackSource::Create(worker_.get(), std::move(capturer));
  // A report queued for the signalling thread is dropped with the source.
  worker_->Invoke<void>(RTC_FROM_HERE, [raw] { raw->ReportState(cricket::CS_FAILED); });
  // Drops the only reference, so the destructor runs here and has finished, including the blocking
  // stop, before the next line.
  source = nullptr;
  EXPECT_EQ(1, stops);
  EXPECT_EQ(worker_.get(), stop_thread);
  // Gives the queued failure report its chance to run. It captured the bare source pointer, so it
  // must have been cancelled by the destructor.
  ASSERT_TRUE(kiv_test::RunPosted());

  // A refused start ends the source and is never stopped.
  auto refusing = std::make_unique<FakeVideoCapturer>();
  refusing->start_result = cricket::CS_FAILED;
  source = Make(std::move(refusing), nullptr);
  // A failed start sets this state directly in Initialize, so no posted work has to run first.
  EXPECT_EQ(MediaSourceInterface::kEnded, source->state());
}

}  // namespace
}  // namespace webrtc
