// The engine library against real core service children over the real IPC.
#include <dirent.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/engine/engine_test_observer.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/test_ca.h"
#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"
#include "ua/api/linux_api/linux_engine/service_launcher.h"
#include "webrtc/rtc_base/crc32.h"

namespace {

constexpr int32_t kDisconnected = 0x1050203;
constexpr int32_t kTimedOut = 0x102020C;

// Ports of this test binary's services; other test binaries use other ranges.
constexpr int32_t kMinPort = 42000;
constexpr int32_t kMaxPort = 42400;

KivRTCAuthInfo CompleteAuth() {
  KivRTCAuthInfo auth = {};
  auth.channel_id = "room1";
  auth.user_id = "alice";
  auth.user_name = "";
  auth.app_id = "app";
  auth.nonce = "nonce-value";
  auth.token = "token-value";
  auth.timestamp = 1700000000;
  return auth;
}

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%08x", value);
  return text;
}

// Names under /dev/shm and the hand-off segment that belong to `pid`.
std::vector<std::string> LeftoversOf(pid_t pid) {
  std::vector<std::string> found;
  const std::string suffix = "_" + std::to_string(pid);
  if (DIR* dir = opendir("/dev/shm")) {
    while (struct dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (name.size() > suffix.size() &&
          name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        found.push_back(name);
      }
    }
    closedir(dir);
  }
  const key_t key = ftok("/tmp", pid);
  if (key != -1 && shmget(key, 0, 0) != -1) found.push_back("port segment");
  return found;
}

bool ProcessGone(pid_t pid, int timeout_ms = 5000) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    usleep(20 * 1000);
  }
  return false;
}

class EngineProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { log_dir_ = kiv_test::MakeTempDir("kiv_engine_logs_"); }
  void TearDown() override {
    if (engine_) engine_->Release();
    kiv_test::RemoveTree(log_dir_);
  }
  KivRTCEngineImpl* Create(const char* service_dir) {
    engine_ = static_cast<KivRTCEngineImpl*>(CreateKivRTCEngineInstance(
        &observer_, kMinPort, kMaxPort, log_dir_.c_str(), service_dir, false));
    return engine_;
  }
  // Releases the engine and checks that its service left nothing behind.
  void ReleaseAndCheckClean() {
    const pid_t pid = engine_->service_pid();
    engine_->Release();
    engine_ = nullptr;
    if (pid > 0) {
      EXPECT_TRUE(ProcessGone(pid)) << "service " << pid << " still there";
      EXPECT_TRUE(IsCoreServiceReaped(pid));
    }
  }

  std::string log_dir_;
  EngineTestObserver observer_;
  KivRTCEngineImpl* engine_ = nullptr;
};

TEST_F(EngineProcessTest, RealServiceAnswersTheJoinOnTheCallbackThread) {
  ASSERT_NE(nullptr, Create(KIV_SERVICE_DIR));
  const pid_t pid = engine_->service_pid();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  const std::string join = observer_.WaitForPrefix("join:");
  ASSERT_FALSE(join.empty());
  // The system keeps 15 characters of a thread name.
  for (const auto& event : observer_.events()) {
    EXPECT_EQ(std::string("RecordingCallback").substr(0, 15), event.thread);
  }
  ReleaseAndCheckClean();
  EXPECT_TRUE(LeftoversOf(pid).empty());
}

TEST_F(EngineProcessTest, MissingServiceProgramGivesNoEngineAndNoChild) {
  const std::string empty_dir = kiv_test::MakeTempDir("kiv_no_service_");
  EXPECT_EQ(nullptr, Create(empty_dir.c_str()));
  EXPECT_NE(0, gSubProcessPID.load());  // the failed child was reaped
  kiv_test::RemoveTree(empty_dir);
}

TEST_F(EngineProcessTest, IncompleteJoinIsRefusedWithoutAPacket) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  struct Case {
    const char* what;
    KivRTCAuthInfo auth;
  };
  std::vector<Case> cases;
  for (int field = 0; field < 6; ++field) {
    KivRTCAuthInfo auth = CompleteAuth();
    const char** texts[] = {&auth.channel_id, &auth.user_id, &auth.app_id, &auth.nonce,
                            &auth.token};
    if (field < 5) {
      *texts[field] = field % 2 ? "" : nullptr;
    } else {
      auth.timestamp = -1;
    }
    cases.push_back({"field", auth});
  }
  for (const Case& c : cases) EXPECT_EQ(-1, engine_->JoinChannel(c.auth, KivRTCJoinConfig{}));
  engine_->StartRecording();  // the first packet the service sees
  ASSERT_TRUE(observer_.WaitFor("online:cmd:18"));
  for (const auto& event : observer_.events()) EXPECT_NE("online:cmd:17", event.text);
  ReleaseAndCheckClean();
}

TEST_F(EngineProcessTest, PushedFramesAndBlocksArriveIntact) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  EXPECT_EQ(0, engine_->SetExternalVideoSource(true, false, 1, 2));
  EXPECT_EQ(0, engine_->SetExternalAudioSource(true, 48000, 2));
  ASSERT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  ASSERT_TRUE(observer_.WaitFor("join:0"));

  const int width = 1920, height = 1080;
  std::vector<uint8_t> frame_bytes(width * height * 3 / 2);
  for (size_t i = 0; i < frame_bytes.size(); ++i) frame_bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  KivRTCVideoFrame frame = {};
  frame.format = 1;
  frame.data = frame_bytes.data();
  frame.data_length = frame_bytes.size();
  frame.stride_y = width;
  frame.stride_u = frame.stride_v = width / 2;
  frame.width = width;
  frame.height = height;
  EXPECT_EQ(-1, engine_->PushExternalVideoFrame(&frame, 0));  // camera source not enabled
  EXPECT_EQ(-1, engine_->PushExternalVideoFrame(&frame, 2));
  ASSERT_EQ(0, engine_->PushExternalVideoFrame(&frame, 1));
  const std::string expected_video =
      "online:video:1:" + std::to_string(frame_bytes.size()) + ":" +
      Hex(rtc::UpdateCrc32(0, frame_bytes.data(), frame_bytes.size()));
  EXPECT_TRUE(observer_.WaitFor(expected_video));

  std::vector<uint8_t> pcm(1920);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i ^ 0x5A);
  ASSERT_EQ(0, engine_->PushExternalAudioFrameRawData(pcm.data(), pcm.size(), 77));
  EXPECT_TRUE(observer_.WaitFor("online:pcm:1920:" +
                                Hex(rtc::UpdateCrc32(0, pcm.data(), pcm.size())) + ":77"));
  std::vector<uint8_t> too_big(32773);
  EXPECT_EQ(-1, engine_->PushExternalAudioFrameRawData(too_big.data(), too_big.size(), 0));
  frame.data_length = 3110405;
  EXPECT_EQ(-1, engine_->PushExternalVideoFrame(&frame, 1));

  const pid_t pid = engine_->service_pid();
  ReleaseAndCheckClean();
  EXPECT_TRUE(LeftoversOf(pid).empty());
}

TEST_F(EngineProcessTest, KilledServiceIsReportedAsDisconnectUnlessLeft) {
  for (bool leave_first : {false, true}) {
    SCOPED_TRACE(leave_first ? "after leave" : "in the channel");
    observer_.Clear();
    ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
    ASSERT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
    ASSERT_TRUE(observer_.WaitFor("join:0"));
    kiv_test::CapturingLogSink log;
    if (leave_first) {
      ASSERT_EQ(0, engine_->LeaveChannel());
      ASSERT_TRUE(observer_.WaitFor("leave:0"));
    }
    const pid_t pid = engine_->service_pid();
    kill(pid, SIGKILL);
    if (leave_first) {
      EXPECT_TRUE(log.WaitFor("Has leaved.", 5000));
      EXPECT_FALSE(observer_.Has("error:" + std::to_string(kDisconnected)));
    } else {
      EXPECT_TRUE(observer_.WaitFor("error:" + std::to_string(kDisconnected)));
    }
    ReleaseAndCheckClean();
    EXPECT_TRUE(LeftoversOf(pid).empty());
  }
}

TEST_F(EngineProcessTest, SilentServiceIsReportedAsTimeOutOnce) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  const pid_t pid = engine_->service_pid();
  kill(pid, SIGSTOP);
  EXPECT_TRUE(observer_.WaitFor("error:" + std::to_string(kTimedOut), 6000));
  usleep(2000 * 1000);  // further silent ticks are not reported again
  int reports = 0;
  for (const auto& event : observer_.events()) reports += event.text.compare(0, 6, "error:") == 0;
  EXPECT_EQ(1, reports);
  ReleaseAndCheckClean();
}

TEST_F(EngineProcessTest, ReleaseFromInsideAnObserverCall) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  const pid_t pid = engine_->service_pid();
  std::atomic<bool> released{false};
  KivRTCEngineImpl* engine = engine_;
  observer_.on_join = [&](int32_t) {
    engine->Release();
    released = true;
  };
  engine_ = nullptr;  // released by the observer
  ASSERT_EQ(0, engine->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  for (int i = 0; i < 500 && !released; ++i) usleep(10 * 1000);
  EXPECT_TRUE(released);
  EXPECT_TRUE(ProcessGone(pid));
  EXPECT_TRUE(LeftoversOf(pid).empty());
}

TEST(EngineLibrary, ExportsOnlyTheFactory) {
  void* library = dlopen(KIV_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, library) << dlerror();
  EXPECT_NE(nullptr, dlsym(library, "CreateKivRTCEngineInstance"));
  EXPECT_EQ(nullptr, dlsym(library, "_Z16KillCoreServicei"));
  EXPECT_EQ(nullptr, dlsym(library, "gSubProcessPID"));
  dlclose(library);
}

}  // namespace
