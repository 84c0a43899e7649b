#include "webrtc/common_video/incoming_video_stream.h"

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/common_video/render_test_frames.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

constexpr int64_t kStreamNowMs = 1000000;
constexpr int kWaitMs = 10000;
const bool kIncomingVideoStreamTraceHooks = kiv_test::InstallTraceRecordingHooks();

// The RTP timestamps of the frames the sink got and, for each access unit,
// how many holders had been released when it came (its own must not be).
class TimestampSink : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  explicit TimestampSink(const std::atomic<int>* releases) : releases_(releases) {}
  void OnFrame(const VideoFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    timestamps_.push_back(frame.timestamp());
    if (frame.encoded_data() && releases_) releases_at_delivery_.push_back(releases_->load());
    changed_.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kWaitMs),
                             [&] { return timestamps_.size() >= count; });
  }
  std::vector<uint32_t> timestamps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timestamps_;
  }
  std::vector<int> releases_at_delivery() {
    std::lock_guard<std::mutex> lock(mutex_);
    return releases_at_delivery_;
  }

 private:
  const std::atomic<int>* const releases_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<uint32_t> timestamps_;
  std::vector<int> releases_at_delivery_;
};

class IncomingVideoStreamTest : public ::testing::Test {
 protected:
  IncomingVideoStreamTest() { clock_.SetTimeNanos(kStreamNowMs * 1000000); }


  // Returns once the queue ran every frame handed over so far: a frame too
  // old to queue is refused with a warning after them (the queue must hold
  // a frame for that). After a delivery, it also waits out the delivering
  // pass, which then sets its next wake-up by the clock: a clock moved
  // before that would put the wake-up past the frame's time.
  void Barrier(IncomingVideoStream* stream) {
    const uint32_t marker = next_marker_++;
    stream->OnFrame(RenderTestFrames::Decoded(rtc::TimeMillis() - 10000, marker));
    ASSERT_TRUE(log_.WaitFor("Too old frame, timestamp=" + std::to_string(marker), kWaitMs));
  }

  rtc::ScopedFakeClock clock_;
  kiv_test::CapturingLogSink log_{rtc::LS_WARNING};
  uint32_t next_marker_ = 1000;
  RenderTestFrames frames_;
  std::atomic<int>& releases_ = frames_.releases;
  TimestampSink sink_{&releases_};
};

TEST_F(IncomingVideoStreamTest, HoldsEachFrameUntilItsRenderTimeLessTheDelay) {
  IncomingVideoStream stream(30, &sink_);
  stream.OnFrame(RenderTestFrames::Decoded(kStreamNowMs - 5000, 1));  // the first goes at once
  ASSERT_TRUE(sink_.WaitFor(1));
  stream.OnFrame(RenderTestFrames::Decoded(kStreamNowMs + 100, 2));
  stream.OnFrame(RenderTestFrames::Decoded(kStreamNowMs + 200, 3));
  Barrier(&stream);
  clock_.AdvanceTimeMillis(69);
  EXPECT_EQ(1u, sink_.timestamps().size());
  clock_.AdvanceTimeMillis(1);  // 2 is due: render time - 30 ms
  ASSERT_TRUE(sink_.WaitFor(2));
  Barrier(&stream);
  clock_.AdvanceTimeMillis(100);
  ASSERT_TRUE(sink_.WaitFor(3));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), sink_.timestamps());
}

TEST_F(IncomingVideoStreamTest, HandOversAndDeliveriesAreTraced) {
  kiv_test::RecordedTraceEvents events;
  {
    IncomingVideoStream stream(30, &sink_);
    stream.OnFrame(RenderTestFrames::Decoded(kStreamNowMs - 5000, 1));
    ASSERT_TRUE(sink_.WaitFor(1));
  }  // the queue's thread ends with the stream
  const std::vector<std::string> texts = events.Texts();
  for (const char* event : {"IncomingVideoStream::OnFrame", "IncomingVideoStream::Dequeue"}) {
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), std::string("B webrtc ") + event)) << event;
    EXPECT_EQ(1, std::count(texts.begin(), texts.end(), std::string("E webrtc ") + event)) << event;
  }
}

TEST_F(IncomingVideoStreamTest, ARefusedAccessUnitGoesOutBeforeTheNextRenderedFrame) {
  IncomingVideoStream stream(10, &sink_);
  stream.OnFrame(RenderTestFrames::Decoded(kStreamNowMs + 500, 1));
  stream.OnFrame(frames_.AccessUnit(kStreamNowMs + 300, 2));  // out of order: set aside
  stream.OnFrame(RenderTestFrames::Decoded(kStreamNowMs + 600, 3));
  Barrier(&stream);
  EXPECT_TRUE(log_.Contains("AddIgnoredFrame"));
  clock_.AdvanceTimeMillis(490);
  // The ignored unit is not later than frame 1, so it goes just before it.
  ASSERT_TRUE(sink_.WaitFor(2));
  EXPECT_EQ((std::vector<uint32_t>{2, 1}), sink_.timestamps());
  EXPECT_EQ(1, releases_);
  Barrier(&stream);
  clock_.AdvanceTimeMillis(100);
  ASSERT_TRUE(sink_.WaitFor(3));
  EXPECT_EQ(1, releases_);
}

TEST_F(IncomingVideoStreamTest, AnIgnoredUnitWaitsForARenderedFrameNotEarlierThanItself) {
  IncomingVideoStream stream(10, &sink_);
  stream.OnFrame(RenderTestFrames::Decoded(kStreamNowMs + 100, 1));
  stream.OnFrame(RenderTestFrames::Decoded(kStreamNowMs + 400, 2));
  stream.OnFrame(frames_.AccessUnit(kStreamNowMs + 200, 3));  // behind 2: set aside
  Barrier(&stream);
  clock_.AdvanceTimeMillis(90);
  ASSERT_TRUE(sink_.WaitFor(1));
  Barrier(&stream);
  clock_.AdvanceTimeMillis(300);
  ASSERT_TRUE(sink_.WaitFor(3));
  EXPECT_EQ((std::vector<uint32_t>{1, 3, 2}), sink_.timestamps());
}

TEST_F(IncomingVideoStreamTest, EveryAccessUnitIsReleasedOnceWhateverBecomesOfIt) {
  {
    IncomingVideoStream stream(10, &sink_);
    stream.OnFrame(frames_.AccessUnit(kStreamNowMs, 1));  // rendered at once
    ASSERT_TRUE(sink_.WaitFor(1));
    stream.OnFrame(RenderTestFrames::Decoded(kStreamNowMs + 900, 2));
    stream.OnFrame(frames_.AccessUnit(kStreamNowMs + 950, 3));    // queued at the end
    stream.OnFrame(frames_.AccessUnit(kStreamNowMs + 500, 4));    // ignored, never rendered
    stream.OnFrame(frames_.AccessUnit(kStreamNowMs + 20000, 5));  // too far ahead: ignored
    Barrier(&stream);
    EXPECT_EQ(1, releases_);
  }
  EXPECT_EQ(4, releases_);
  EXPECT_EQ((std::vector<uint32_t>{1}), sink_.timestamps());
  EXPECT_EQ((std::vector<int>{0}), sink_.releases_at_delivery());
}

// Two threads in OnFrame at once is a fatal error.
TEST(IncomingVideoStreamDeathTest, TwoDecodingThreadsAtOnceStopTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        TimestampSink sink(nullptr);
        IncomingVideoStream stream(10, &sink);
        const VideoFrame frame(I420Buffer::Create(2, 2), 1, 0, kVideoRotation_0);
        auto flood = [&] {
          for (;;) stream.OnFrame(frame);
        };
        std::thread first(flood);
        std::thread second(flood);
        std::this_thread::sleep_for(std::chrono::seconds(20));
        _exit(0);
      },
      "Check failed: !race_checker.RaceDetected\\(\\)");
}

}  // namespace
}  // namespace webrtc
