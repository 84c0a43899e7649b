// External sources across a leave: the real engine library and the real core
// service at the room server. A leave unmaps the frame queues on both sides
// and keeps the sources' settings. Once a source is enabled again the
// service takes every frame and block again from the next join on, whether
// the source was enabled again before that join or after it.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/faults/room_participant.h"
#include "test/support/room_server_process.h"

namespace {

using kiv_test::RoomParticipant;
using kiv_test::RoomServerProcess;

// More than a queue holds (32 video slots, 512 PCM slots): they all go in
// only when the service takes them out.
constexpr int kVideoFrames = 80;
constexpr int kPcmBlocks = 1200;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Pushes `count` times; a push refused for a full queue is tried again while
// the service takes slots out. False when a push kept failing for 10 s.
bool PushAll(int count, const std::function<int32_t()>& push) {
  for (int i = 0; i < count; ++i) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (push() != 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "push " << i << " of " << count << " not taken";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  return true;
}

class SourcesAcrossLeaveTest : public ::testing::Test {
 protected:
  SourcesAcrossLeaveTest() : frame_bytes_(kWidth * kHeight * 3 / 2, 0x40), pcm_(1920, 1) {}

  int32_t PushFrame() {
    KivRTCVideoFrame frame = {};
    frame.format = 1;  // I420
    frame.data = frame_bytes_.data();
    frame.data_length = frame_bytes_.size();
    frame.stride_y = kWidth;
    frame.stride_u = kWidth / 2;
    frame.stride_v = kWidth / 2;
    frame.width = kWidth;
    frame.height = kHeight;
    return alice_->engine()->PushExternalVideoFrame(&frame, 0);
  }
  int32_t PushPcm() {
    return alice_->engine()->PushExternalAudioFrameRawData(pcm_.data(),
                                                           static_cast<uint32_t>(pcm_.size()), 0);
  }
  void EnableSources() {
    EXPECT_EQ(0, alice_->engine()->SetExternalVideoSource(true, false, 0, 2));
    EXPECT_EQ(0, alice_->engine()->SetExternalAudioSource(true, 48000, 2));
  }
  ::testing::AssertionResult Join(int nth) {
    if (alice_->Join() != 0) return ::testing::AssertionFailure() << "join refused";
    if (!alice_->observer().WaitForCount("join:0", nth, 15000)) {
      return ::testing::AssertionFailure() << "join " << nth << " not answered with 0";
    }
    return ::testing::AssertionSuccess();
  }
  void Leave(int nth) {
    ASSERT_EQ(0, alice_->engine()->LeaveChannel());
    ASSERT_TRUE(alice_->observer().WaitForCount("leave:0", nth, 15000));
  }
  void ExpectEveryPushTaken() {
    EXPECT_TRUE(PushAll(kVideoFrames, [this] { return PushFrame(); }));
    EXPECT_TRUE(PushAll(kPcmBlocks, [this] { return PushPcm(); }));
  }

  RoomServerProcess room_{{"--hold", "1"}};
  std::unique_ptr<RoomParticipant> alice_;
  std::vector<uint8_t> frame_bytes_;
  std::vector<uint8_t> pcm_;
};

TEST_F(SourcesAcrossLeaveTest, EnabledBeforeOrAfterTheRejoinThePushesAreTakenAgain) {
  ASSERT_TRUE(room_.started());
  alice_.reset(new RoomParticipant(room_, "alice"));
  ASSERT_TRUE(alice_->ok());
  EnableSources();
  ASSERT_TRUE(Join(1));
  ExpectEveryPushTaken();

  Leave(1);
  // Enabled again between the leave and the next join.
  EnableSources();
  ASSERT_TRUE(Join(2));
  ExpectEveryPushTaken();

  Leave(2);
  ASSERT_TRUE(Join(3));
  // Enabled again once joined.
  EnableSources();
  ExpectEveryPushTaken();
  EXPECT_TRUE(alice_->ReleaseAndCheckServiceGone());
}

}  // namespace
