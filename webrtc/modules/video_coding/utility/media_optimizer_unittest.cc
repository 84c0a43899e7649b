/*
 * Drives the optimizer through its public methods under a fake clock and checks the target cap,
 * the input rate, the sent rates and the dropping. The tests advance time by hand, so the expected
 * rates follow from exact frame spacings.
 */
#include "webrtc/modules/video_coding/utility/media_optimizer.h"

#include "gtest/gtest.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

class MediaOptimizerTest : public ::testing::Test {
 protected:
  // Starting at 1000 s keeps frame times above zero, since the optimizer reads a time of zero or
  // less as an empty slot.
  MediaOptimizerTest()
      : fake_clock_(1000 * rtc::kNumNanosecsPerSec), optimizer_(Clock::GetRealTimeClock()) {
    optimizer_.Reset();
  }

  void Encoded(size_t length, uint32_t timestamp,
               VideoFrameType type = VideoFrameType::kDelta) {
    EncodedVideoImage image;
    image.length = length;
    image.timestamp = timestamp;
    image.frame_type = type;
    EXPECT_EQ(optimizer_.UpdateWithEncodedData(image), 0);
  }

  // Offers `count` input frames `interval_ms` apart.
  void OfferFrames(int count, int64_t interval_ms) {
    for (int i = 0; i < count; ++i) {
      fake_clock_.AdvanceTimeMillis(interval_ms);
      optimizer_.DropFrame();
    }
  }

  // Declared before the optimizer, so the fake clock is in place first and goes away last.
  rtc::ScopedFakeClock fake_clock_;
  VCMMediaOptimizer optimizer_;
};

TEST_F(MediaOptimizerTest, TheTargetIsCappedAtTheCodecMaximum) {
  EXPECT_EQ(optimizer_.SetTargetRates(5000000), 5000000u) << "no maximum after Reset";
  optimizer_.SetEncodingData(500000, 300000, 640, 480, 30, 1, 1200);
  EXPECT_EQ(optimizer_.SetTargetRates(800000), 500000u);
  EXPECT_EQ(optimizer_.SetTargetRates(500000), 500000u);
  EXPECT_EQ(optimizer_.SetTargetRates(400000), 400000u);
  // Reset also removes the maximum, so 800000 now passes whole.
  optimizer_.Reset();
  EXPECT_EQ(optimizer_.SetTargetRates(800000), 800000u);
  EXPECT_EQ(optimizer_.InputFrameRate(), 0u);
  EXPECT_EQ(optimizer_.SentBitRate(), 0u);
  EXPECT_EQ(optimizer_.SentFrameRate(), 0u);
}

TEST_F(MediaOptimizerTest, TheInputRateCoversTwoSecondsAndKeepsItsValueOnALoneFrame) {
  OfferFrames(1, 40);
  EXPECT_EQ(optimizer_.InputFrameRate(), 0u) << "one frame gives no rate";
  // The 51 frames span exactly the 2000 ms window: 50 intervals give 25 fps.
  OfferFrames(50, 40);
  EXPECT_EQ(optimizer_.InputFrameRate(), 25u);
  // 50 fps for three seconds: more frames than slots.
  OfferFrames(150, 20);
  // The count stops at 89 slots: 88 intervals over 1760 ms are still 50 fps.
  EXPECT_EQ(optimizer_.InputFrameRate(), 50u);
  // One frame after a pause: the only one in the window.
  fake_clock_.AdvanceTimeMillis(5000);
  OfferFrames(1, 0);
  EXPECT_EQ(optimizer_.InputFrameRate(), 50u);
}

TEST_F(MediaOptimizerTest, SentRatesCountTheLastSecondAndLayersOfAFrameOnce) {
  // 10 frames of 1000 bytes at 30 fps, each in two layers of 500 bytes.
  for (int i = 0; i < 10; ++i) {
    Encoded(500, 3000 * i);
    Encoded(500, 3000 * i);
    fake_clock_.AdvanceTimeMillis(33);
  }
  // Ten samples, not twenty: nine intervals of 3000 ticks give 30.
  EXPECT_EQ(optimizer_.SentFrameRate(), (90000u * 9 + 27000 / 2) / 27000);
  // 10000 bytes since the first frame completed, 330 ms ago.
  EXPECT_EQ(optimizer_.SentBitRate(), static_cast<uint32_t>(10000 * 8 * 1000 / 330.0 + 0.5));
  // The last frame completed at 297 ms and it is now 1330 ms, so even that sample is more than a
  // second old.
  fake_clock_.AdvanceTimeMillis(1000);
  EXPECT_EQ(optimizer_.SentBitRate(), 0u);
  EXPECT_EQ(optimizer_.SentFrameRate(), 0u);
}

TEST_F(MediaOptimizerTest, EncodedFramesFillTheDropperItAsksForEachInputFrame) {
  optimizer_.SetEncodingData(0, 100000, 640, 480, 30, 1, 1200);
  // Gives the optimizer a measured input rate of about 30 fps before anything is encoded.
  OfferFrames(30, 33);
  int dropped = 0;
  for (int i = 0; i < 60; ++i) {
    fake_clock_.AdvanceTimeMillis(33);
    if (optimizer_.DropFrame()) {
      ++dropped;
      // A dropped frame is never encoded, so it must not fill the dropper.
      continue;
    }
    Encoded(2000, 3000 * i);  // 16 kbit a frame: 480 kbps against 100.
  }
  // 60 frames last 1.98 s, in which 100 kbps carries about 198 kbit, or some 12 frames of 16 kbit.
  EXPECT_GT(dropped, 30);
  optimizer_.EnableFrameDropper(false);
  for (int i = 0; i < 30; ++i) {
    fake_clock_.AdvanceTimeMillis(33);
    EXPECT_FALSE(optimizer_.DropFrame());
  }
}

}  // namespace
}  // namespace webrtc
