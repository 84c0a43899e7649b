#include "webrtc/call/send_side/bitrate_allocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

const std::map<std::string, uint16_t> kPublishRanks = {
    {"quorix_audio", 0},
    {"quorix_video_camera_large", 1},
    {"quorix_video_screen_share", 2},
    {"quorix_video_camera_small", 3},
    {"quorix_video_camera_super", 4},
};

class RecordingLimits : public AllocationLimitObserver {
 public:
  void OnAllocationLimits(uint32_t min_bps, uint32_t padding_bps) override {
    last_min_bps = min_bps;
    last_padding_bps = padding_bps;
    ++calls;
  }
  uint32_t last_min_bps = 0;
  uint32_t last_padding_bps = 0;
  int calls = 0;
};

// Records its shares; spends `protection_bps` of each on protection. Every
// update is also appended to the shared `order` so that tests see the
// allocator's entry order.
class RecordingObserver : public BitrateAllocatorObserver {
 public:
  RecordingObserver(std::string name, std::vector<std::string>* order)
      : name(std::move(name)), order_(order) {}
  uint32_t OnBitrateUpdated(uint32_t bitrate_bps, uint8_t, uint8_t, uint8_t, int64_t rtt_ms,
                            int64_t) override {
    last_bitrate_bps = bitrate_bps;
    last_rtt_ms = rtt_ms;
    ++updates;
    if (order_) order_->push_back(name);
    return protection_bps;
  }
  const std::string name;
  uint32_t last_bitrate_bps = 12345;
  int64_t last_rtt_ms = -7;
  int updates = 0;
  uint32_t protection_bps = 0;

 private:
  std::vector<std::string>* const order_;
};

class BitrateAllocatorTest : public ::testing::Test {
 protected:
  BitrateAllocatorTest() : clock_(1000000) {
    switches_.adapt_start_bitrate = &adapt_start_bitrate_;
    allocator_ = std::make_unique<BitrateAllocator>(&limits_, &clock_, switches_);
  }
  void Estimate(uint32_t bps) { allocator_->OnNetworkEstimate(bps, 0, 0, 0, 50, 3000); }

  SimulatedClock clock_;
  std::atomic<bool> adapt_start_bitrate_{false};
  CallSwitches switches_;
  RecordingLimits limits_;
  std::unique_ptr<BitrateAllocator> allocator_;
};

TEST_F(BitrateAllocatorTest, EntriesAreServedInRankOrder) {
  std::vector<std::string> order;
  RecordingObserver super_layer("super", &order), audio("audio", &order), large("large", &order),
      unranked_a("a", &order), unranked_b("b", &order), small("small", &order);
  allocator_->SetTrackRanks(kPublishRanks);
  allocator_->AddObserver(&super_layer, 10000, 100000, 0, true, "quorix_video_camera_super");
  allocator_->AddObserver(&audio, 10000, 100000, 0, true, "quorix_audio");
  allocator_->AddObserver(&large, 10000, 100000, 0, true, "quorix_video_camera_large");
  order.clear();
  Estimate(1000000);
  EXPECT_EQ((std::vector<std::string>{"audio", "large", "super"}), order);

  // Labels without a rank go last and get the next rank numbers (5, then
  // 6), so a ranked label inserted later still goes before them.
  allocator_->AddObserver(&unranked_a, 10000, 100000, 0, true, "extra_a");
  allocator_->AddObserver(&unranked_b, 10000, 100000, 0, true, "extra_b");
  allocator_->AddObserver(&small, 10000, 100000, 0, true, "quorix_video_camera_small");
  order.clear();
  Estimate(1000000);
  EXPECT_EQ((std::vector<std::string>{"audio", "large", "small", "super", "a", "b"}), order);
}

TEST_F(BitrateAllocatorTest, SharesFollowTheMinimumsMaximumsAndTheDoubleMaximumCap) {
  RecordingObserver low("low", nullptr), high("high", nullptr);
  allocator_->AddObserver(&low, 30000, 50000, 0, true, "quorix_audio");
  allocator_->AddObserver(&high, 100000, 1000000, 0, true, "quorix_video_camera_large");
  EXPECT_EQ(130000u, limits_.last_min_bps);
  EXPECT_EQ(1050000u, limits_.last_padding_bps) << "the maximums are reported as padding";

  struct Case {
    uint32_t estimate;
    uint32_t low;
    uint32_t high;
  };
  const Case cases[] = {
      // Above the sum of maximums: each up to twice its maximum, the rest
      // (400,000 here) is given to nobody.
      {2500000, 100000, 2000000},
      // Between: the minimums, then the extra spread from the smallest
      // maximum up, each capped at its maximum.
      {530000, 50000, 480000},
      // Below the minimums: the enforced minimums anyway.
      {50000, 30000, 100000},
  };
  for (const Case& c : cases) {
    Estimate(c.estimate);
    EXPECT_EQ(c.low, low.last_bitrate_bps) << c.estimate;
    EXPECT_EQ(c.high, high.last_bitrate_bps) << c.estimate;
    EXPECT_EQ(50, high.last_rtt_ms);
  }
}

TEST_F(BitrateAllocatorTest, AStreamBelowItsMinimumPausesAndResumesWithHysteresis) {
  metrics::Enable();
  metrics::Reset();
  RecordingObserver video("video", nullptr);
  allocator_->AddObserver(&video, 100000, 500000, 0, false, "quorix_video_camera_large");
  struct Step {
    uint32_t estimate;
    uint32_t expected;
  };
  const Step steps[] = {
      {300000, 300000},
      {90000, 0},        // paused
      {110000, 0},       // not yet: the minimum plus 20,000 is needed
      {120000, 120000},  // resumed
      {0, 0},            // a zero estimate stops it, but counts no pause
  };
  for (const Step& step : steps) {
    Estimate(step.estimate);
    EXPECT_EQ(step.expected, video.last_bitrate_bps) << step.estimate;
  }
  EXPECT_EQ(0u, limits_.last_min_bps) << "the minimum is not enforced";
  allocator_.reset();
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Call.NumberOfPauseEvents", 2));
}

TEST_F(BitrateAllocatorTest, ProtectionRaisesTheResumeThreshold) {
  RecordingObserver video("video", nullptr);
  video.protection_bps = 100000;  // half of 200,000 goes to protection
  allocator_->AddObserver(&video, 100000, 1000000, 0, false, "quorix_video_camera_large");
  Estimate(200000);
  Estimate(90000);
  ASSERT_EQ(0u, video.last_bitrate_bps);
  // (100,000 + 20,000) x (2 - 0.5) = 180,000 before it may resume.
  Estimate(179999);
  EXPECT_EQ(0u, video.last_bitrate_bps);
  Estimate(180000);
  EXPECT_EQ(180000u, video.last_bitrate_bps);
}

TEST_F(BitrateAllocatorTest, StartWindowGivesFixedSharesForTwoSeconds) {
  adapt_start_bitrate_ = true;
  RecordingObserver large("large", nullptr), super_layer("super", nullptr),
      audio("audio", nullptr);
  allocator_->SetTrackRanks(kPublishRanks);
  // No estimate yet: the new stream is told 0.
  allocator_->AddObserver(&audio, 20000, 64000, 0, true, "quorix_audio");
  EXPECT_EQ(0u, audio.last_bitrate_bps);
  EXPECT_EQ(1, audio.updates);

  Estimate(700000);
  clock_.AdvanceTimeMilliseconds(1999);
  allocator_->AddObserver(&large, 100000, 1500000, 0, true, "quorix_video_camera_large");
  allocator_->AddObserver(&super_layer, 100000, 2000000, 0, true, "quorix_video_camera_super");
  EXPECT_EQ(900000u, large.last_bitrate_bps);
  EXPECT_EQ(400000u, super_layer.last_bitrate_bps);
  EXPECT_EQ(64000u, audio.last_bitrate_bps) << "other labels get their maximum";

  // The window is over: shares follow the estimate again.
  clock_.AdvanceTimeMilliseconds(1);
  Estimate(700000);
  EXPECT_EQ(64000u, audio.last_bitrate_bps);
  EXPECT_EQ(318000u, large.last_bitrate_bps);
  EXPECT_EQ(318000u, super_layer.last_bitrate_bps);
}

TEST_F(BitrateAllocatorTest, RemovalAndStartBitrates) {
  RecordingObserver a("a", nullptr), b("b", nullptr), c("c", nullptr), stranger("s", nullptr);
  allocator_->AddObserver(&a, 10000, 100000, 0, false, "x");
  allocator_->AddObserver(&b, 10000, 100000, 0, false, "y");
  allocator_->AddObserver(&c, 10000, 100000, 0, false, "z");
  // No estimate so far: an even share of the initial 300,000.
  EXPECT_EQ(100000u, allocator_->StartBitrateFor(&a));
  EXPECT_EQ(75000u, allocator_->StartBitrateFor(&stranger));

  // Never allocated (-1): a timed-out encoder stays, a forced or plain
  // removal erases it.
  allocator_->RemoveObserverWithReason(&a, false);
  EXPECT_EQ(3u, allocator_->ObserverCount());
  allocator_->RemoveObserverWithReason(&a, true);
  EXPECT_EQ(2u, allocator_->ObserverCount());

  Estimate(0);  // all allocated 0
  allocator_->RemoveObserverWithReason(&b, false);
  EXPECT_EQ(2u, allocator_->ObserverCount());
  allocator_->RemoveObserver(&b);
  EXPECT_EQ(1u, allocator_->ObserverCount());

  Estimate(60000);
  EXPECT_EQ(60000u, allocator_->StartBitrateFor(&c));
  allocator_->RemoveObserverWithReason(&c, false);
  EXPECT_EQ(0u, allocator_->ObserverCount()) << "a running stream leaves on time-out";
  EXPECT_EQ(0u, limits_.last_padding_bps);
}

TEST_F(BitrateAllocatorTest, ReRegistrationUpdatesInPlace) {
  std::vector<std::string> order;
  RecordingObserver audio("audio", &order), video("video", &order);
  allocator_->SetTrackRanks(kPublishRanks);
  allocator_->AddObserver(&audio, 10000, 50000, 0, true, "quorix_audio");
  allocator_->AddObserver(&video, 10000, 500000, 0, true, "quorix_video_camera_small");
  // New limits and a lower-ranked label keep the entry where it is.
  allocator_->AddObserver(&audio, 20000, 60000, 0, true, "quorix_video_camera_super");
  EXPECT_EQ(2u, allocator_->ObserverCount());
  EXPECT_EQ(30000u, limits_.last_min_bps);
  order.clear();
  Estimate(100000);
  EXPECT_EQ((std::vector<std::string>{"audio", "video"}), order);
}

}  // namespace
}  // namespace webrtc
