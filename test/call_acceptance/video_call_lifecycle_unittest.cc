// Two applications of the engine library (production services, the
// library's defaults, host candidates) in a video call through the
// forwarding stand-in, changing the call while the pictures flow: one leaves
// and joins again, one joins late, one stops its camera track and starts it
// again. Each change ends in the state it should (what each side sees of the
// other), every new picture road starts at a key frame, and the run leaves
// no process, namespace or shared memory behind.
#include <signal.h>
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/call_acceptance/two_application_call.h"
#include "test/support/files_below.h"
#include "test/support/frame_number_code.h"
#include "test/support/scoped_temp_dir.h"

namespace kiv_test {
namespace {

using Name = TwoApplicationCall::Name;
constexpr Name kAlice = TwoApplicationCall::kAlice;
constexpr Name kBob = TwoApplicationCall::kBob;
constexpr const char* kNames[] = {"alice", "bob"};
constexpr int kWidth = 640;
constexpr int kHeight = 360;
// 20 s at 30 fps: each push outlasts the changes a case makes.
constexpr int kFrames = 600;
constexpr int kStepMs = 60000;
// How many pictures of the other make a picture road that works.
constexpr size_t kFlowing = 15;
// The publisher logs the first key frame request it gets of each stream.
constexpr char kKeyRequestLine[] = "first_key_request_recv_time";

bool SeesAtLeast(ParticipantProcess* app, const std::string& prefix, size_t n) {
  return !app->WaitForEventPrefix(prefix, n, kStepMs).empty();
}

// Whether no event starting with |prefix| comes for a while, once those on
// their way arrived.
bool StaysQuiet(ParticipantProcess* app, const std::string& prefix) {
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const size_t before = app->CountEvents(prefix);
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  return app->CountEvents(prefix) == before;
}

// The NAL unit types of an Annex B access unit.
std::vector<int> NalTypes(const std::string& unit) {
  std::vector<int> types;
  for (size_t at = unit.find(std::string("\0\0\1", 3)); at != std::string::npos;
       at = unit.find(std::string("\0\0\1", 3), at + 3)) {
    if (at + 3 < unit.size()) types.push_back(unit[at + 3] & 0x1F);
  }
  return types;
}

// The |nth| (from 0) video frame of a recording (participant_app's
// recordvideo files); empty when it holds fewer.
std::string RecordedFrame(const std::string& raw_path, const std::string& index_path, size_t nth) {
  std::ifstream index(index_path);
  long long offset = 0;
  std::string line;
  for (size_t i = 0; std::getline(index, line); ++i) {
    std::istringstream fields(line);
    long long ns = 0, bytes = 0;
    fields >> ns >> bytes;
    if (i == nth) {
      const std::string raw = ScopedTempDir::ReadFile(raw_path);
      if (offset + bytes > static_cast<long long>(raw.size())) return std::string();
      return raw.substr(offset, bytes);
    }
    offset += bytes;
  }
  return std::string();
}

// An IDR picture with its parameter sets.
bool IsKeyFrame(const std::string& unit) {
  const std::vector<int> types = NalTypes(unit);
  auto has = [&](int type) { return std::find(types.begin(), types.end(), type) != types.end(); };
  return has(5) && has(7) && has(8);
}

class VideoCallLifecycleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    material_ = new ScopedTempDir("kiv_lifecycle_material_");
    std::string why;
    video_ = MakeNumberedVideo(material_->path(), "testsrc2.yuv", "testsrc2", kWidth, kHeight,
                               kFrames, &why);
    if (video_.empty()) fprintf(stderr, "no material: %s\n", why.c_str());
  }
  static void TearDownTestSuite() {
    delete material_;
    material_ = nullptr;
  }

  void SetUp() override {
    const std::string missing = TwoApplicationCall::MissingTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    ASSERT_FALSE(video_.empty());
    TwoApplicationCall::Options options;
    options.connect_mode = 2;
    options.video = true;
    call_ = std::make_unique<TwoApplicationCall>(options);
    if (!call_->network_ok()) GTEST_SKIP() << "no namespaces here: " << call_->error();
    peer_namespace_ = call_->network().peer_namespace();
    ASSERT_TRUE(call_->Start()) << call_->error();
  }

  // Ends the call and checks that nothing of it is left.
  void TearDown() override {
    if (!call_) return;
    call_->StopAll();
    EXPECT_EQ(std::vector<std::string>(), call_->Leftovers());
    call_.reset();
    EXPECT_FALSE(TwoNamespaceNetwork::NamespaceExists(peer_namespace_));
  }

  ParticipantProcess* app(Name name) { return call_->app(name); }
  std::string File(Name name, const std::string& what) const {
    return call_->dir().File(std::string(kNames[name]) + "." + what);
  }

  bool Join(Name name) {
    return app(name)->Join(TwoApplicationCall::Channel(), kNames[name], call_->room()->base_url());
  }
  // Its |nth| join and publish succeeded.
  bool Joined(Name name, size_t nth) {
    return SeesAtLeast(app(name), "join:0", nth) && SeesAtLeast(app(name), "publish:0:1", nth);
  }
  bool Left(Name name, size_t nth) {
    return app(name)->Leave() && SeesAtLeast(app(name), "leave:0", nth);
  }
  // Records every picture it receives and pushes the material as its camera.
  bool RecordAndPush(Name name) {
    return app(name)->Call("recordvideo " + File(name, "received.yuv") + " " +
                           File(name, "received.txt")) == 0 &&
           app(name)->Call("streamvideo " + video_ + " 1 " + std::to_string(kWidth) + " " +
                           std::to_string(kHeight) + " 0 " + File(name, "pushed.txt")) == 0;
  }
  // The |nth| (from 0) picture |name| received, an IDR with its parameter
  // sets (once the recording is closed: LeaveAndRelease).
  ::testing::AssertionResult ReceivedKeyFrameAt(Name name, size_t nth) {
    const std::string unit =
        RecordedFrame(File(name, "received.yuv"), File(name, "received.txt"), nth);
    if (unit.empty()) return ::testing::AssertionFailure() << "no picture " << nth;
    if (IsKeyFrame(unit)) return ::testing::AssertionSuccess();
    std::ostringstream types;
    for (int type : NalTypes(unit)) types << type << " ";
    return ::testing::AssertionFailure() << "picture " << nth << " has NAL units " << types.str();
  }
  // Once its push ended: leaves (its |nth| leave), releases the engine and
  // checks that its service ended cleanly.
  void LeaveAndRelease(Name name, size_t leaves) {
    EXPECT_TRUE(SeesAtLeast(app(name), "video-pushed:", 1)) << kNames[name];
    EXPECT_TRUE(Left(name, leaves)) << kNames[name];
    EXPECT_GE(app(name)->Call("stoprecordvideo"), 0) << kNames[name];
    EXPECT_TRUE(app(name)->Release()) << kNames[name];
    EXPECT_EQ(0, app(name)->ServiceExitStatus().value_or(-1)) << kNames[name];
  }
  size_t KeyRequestsLogged(Name name) {
    const std::string logs = TextBelow(app(name)->log_path());
    size_t n = 0;
    for (size_t at = logs.find(kKeyRequestLine); at != std::string::npos;
         at = logs.find(kKeyRequestLine, at + 1))
      ++n;
    return n;
  }

  static ScopedTempDir* material_;
  static std::string video_;
  std::unique_ptr<TwoApplicationCall> call_;
  std::string peer_namespace_;
};

ScopedTempDir* VideoCallLifecycleTest::material_ = nullptr;
std::string VideoCallLifecycleTest::video_;

// Bob leaves while both push, then joins again: alice stops seeing him and
// he her, and once back each sees the other again from a key frame.
TEST_F(VideoCallLifecycleTest, LeaveAndRejoinMidStream) {
  ASSERT_TRUE(call_->JoinAndConnect()) << call_->error();
  ASSERT_TRUE(RecordAndPush(kAlice) && RecordAndPush(kBob));
  ASSERT_TRUE(SeesAtLeast(app(kAlice), "video:bob:", kFlowing));
  ASSERT_TRUE(SeesAtLeast(app(kBob), "video:alice:", kFlowing));

  ASSERT_TRUE(Left(kBob, 1));
  EXPECT_TRUE(SeesAtLeast(app(kAlice), "offline:bob", 1));
  EXPECT_TRUE(StaysQuiet(app(kAlice), "video:bob:"));
  EXPECT_TRUE(StaysQuiet(app(kBob), "video:alice:"));
  const size_t alice_saw = app(kAlice)->CountEvents("video:bob:");
  const size_t bob_saw = app(kBob)->CountEvents("video:alice:");

  ASSERT_TRUE(Join(kBob));
  ASSERT_TRUE(Joined(kBob, 2));
  // A leave unmaps the external sources' queues: an application enables
  // them again to push into the new call (until then its pushes get -1).
  ASSERT_EQ(0, app(kBob)->Call("extvideo 0 1"));
  ASSERT_EQ(0, app(kBob)->Call("source 48000 1"));
  EXPECT_TRUE(SeesAtLeast(app(kAlice), "online:bob", 2));
  EXPECT_TRUE(SeesAtLeast(app(kAlice), "video:bob:", alice_saw + kFlowing));
  EXPECT_TRUE(SeesAtLeast(app(kBob), "video:alice:", bob_saw + kFlowing));

  LeaveAndRelease(kBob, 2);
  LeaveAndRelease(kAlice, 1);
  EXPECT_TRUE(ReceivedKeyFrameAt(kAlice, 0));
  EXPECT_TRUE(ReceivedKeyFrameAt(kBob, 0));
  // Bob's new publish and his new subscription to alice start at key frames.
  EXPECT_TRUE(ReceivedKeyFrameAt(kAlice, alice_saw));
  EXPECT_TRUE(ReceivedKeyFrameAt(kBob, bob_saw));
}

// Alice's service dies mid-call (SIGKILL, as a crash ends it): her engine
// hears its service gone, and bob, his subscription of her still up,
// releases his engine without leaving; his service ends cleanly (it once
// took the subscription's sink off a worker thread it had already deleted).
TEST_F(VideoCallLifecycleTest, APeersServiceLostMidStreamLeavesTheOtherToEndCleanly) {
  ASSERT_TRUE(call_->JoinAndConnect()) << call_->error();
  ASSERT_TRUE(RecordAndPush(kAlice) && RecordAndPush(kBob));
  ASSERT_TRUE(SeesAtLeast(app(kBob), "video:alice:", kFlowing));
  ASSERT_EQ(0, kill(app(kAlice)->service_pid(), SIGKILL));
  EXPECT_TRUE(SeesAtLeast(app(kAlice), "error:", 1));
  EXPECT_TRUE(SeesAtLeast(app(kBob), "video-pushed:", 1));
  EXPECT_GE(app(kBob)->Call("stoprecordvideo"), 0);
  EXPECT_TRUE(app(kBob)->Release());
  EXPECT_EQ(0, app(kBob)->ServiceExitStatus().value_or(-1));
  EXPECT_TRUE(app(kAlice)->Release());
}

// Alice has published for seconds when bob joins: her first key frame is
// long gone, so bob's subscription asks for one, and the first picture he
// gets is that key frame.
TEST_F(VideoCallLifecycleTest, LateSubscriberStartsAtTheKeyFrameItAskedFor) {
  ASSERT_TRUE(Join(kAlice));
  ASSERT_TRUE(Joined(kAlice, 1));
  ASSERT_TRUE(RecordAndPush(kAlice));
  std::this_thread::sleep_for(std::chrono::seconds(4));
  // Nobody watched her camera yet: nobody asked it for a key frame.
  EXPECT_EQ(0u, KeyRequestsLogged(kAlice));

  ASSERT_TRUE(RecordAndPush(kBob));
  ASSERT_TRUE(Join(kBob));
  ASSERT_TRUE(Joined(kBob, 1));
  ASSERT_TRUE(SeesAtLeast(app(kBob), "video:alice:", kFlowing));
  ASSERT_TRUE(SeesAtLeast(app(kAlice), "video:bob:", kFlowing));
  EXPECT_GE(KeyRequestsLogged(kAlice), 1u);

  LeaveAndRelease(kBob, 1);
  LeaveAndRelease(kAlice, 1);
  EXPECT_TRUE(ReceivedKeyFrameAt(kBob, 0));
  EXPECT_TRUE(ReceivedKeyFrameAt(kAlice, 0));
}

// Alice stops publishing her camera (she publishes her audio alone) and
// starts it again: bob sees nothing of her meanwhile, stays in the call,
// and sees her again from a key frame.
TEST_F(VideoCallLifecycleTest, PublisherStopsAndStartsItsCameraTrack) {
  ASSERT_TRUE(call_->JoinAndConnect()) << call_->error();
  ASSERT_TRUE(RecordAndPush(kAlice) && RecordAndPush(kBob));
  ASSERT_TRUE(SeesAtLeast(app(kBob), "video:alice:", kFlowing));

  ASSERT_EQ(0, app(kAlice)->Call("unpublish"));
  ASSERT_TRUE(SeesAtLeast(app(kAlice), "publish:0:0", 1));
  ASSERT_EQ(0, app(kAlice)->Call("tracks 0 0"));
  ASSERT_EQ(0, app(kAlice)->Call("publish"));
  ASSERT_TRUE(SeesAtLeast(app(kAlice), "publish:0:1", 2));
  EXPECT_TRUE(StaysQuiet(app(kBob), "video:alice:"));
  // Bob still sees her in the call, and she still sees him.
  EXPECT_EQ(0u, app(kBob)->CountEvents("offline:alice"));
  const size_t alice_saw = app(kAlice)->CountEvents("video:bob:");
  EXPECT_TRUE(SeesAtLeast(app(kAlice), "video:bob:", alice_saw + kFlowing));
  const size_t bob_saw = app(kBob)->CountEvents("video:alice:");

  ASSERT_EQ(0, app(kAlice)->Call("unpublish"));
  ASSERT_TRUE(SeesAtLeast(app(kAlice), "publish:0:0", 2));
  ASSERT_EQ(0, app(kAlice)->Call("tracks 1 0"));
  ASSERT_EQ(0, app(kAlice)->Call("publish"));
  ASSERT_TRUE(SeesAtLeast(app(kAlice), "publish:0:1", 3));
  EXPECT_TRUE(SeesAtLeast(app(kBob), "video:alice:", bob_saw + kFlowing));

  LeaveAndRelease(kBob, 1);
  LeaveAndRelease(kAlice, 1);
  EXPECT_TRUE(ReceivedKeyFrameAt(kBob, bob_saw));
}

}  // namespace
}  // namespace kiv_test
