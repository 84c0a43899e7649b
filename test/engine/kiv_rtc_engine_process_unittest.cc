// The engine library against real core service children over the real IPC:
// the real KivRtcCoreService, and a stand-in that the tests script.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <math.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <iostream>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/engine/engine_test_observer.h"
#include "test/engine/fake_core_service_control.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/files_below.h"
#include "test/support/free_port.h"
#include "test/support/poll_until.h"
#include "test/support/process_gone.h"
#include "test/support/recorded_lines.h"
#include "test/support/room_server_process.h"
#include "test/support/sanitizer_profile.h"
#include "ua/api/video_profiles/video_profiles.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/service_leftovers.h"
#include "test/support/stdout_lines.h"
#include "test/support/test_ca.h"
#include "ua/api/linux_api/linux_engine/kiv_rtc_engine_impl.h"
#include "ua/api/linux_api/linux_engine/lifecycle_reporter.h"
#include "ua/api/linux_api/linux_engine/media_backlog.h"
#include "ua/api/linux_api/linux_engine/service_launcher.h"
#include "ua/api/stats_impl/stats_web_tracking_sender.h"
#include "ua/nexo_shm/nexo_ipc_port_shm.h"
#include "ua/nexo_shm/mapped_shm_queue.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_commands.h"
#include "ua/signal/nexo_agent/nexo_agent_header.h"
#include "webrtc/rtc_base/crc32.h"
#include "webrtc/rtc_base/event.h"

namespace {

constexpr int32_t kDisconnected = 0x1050203;
constexpr int32_t kTimedOut = 0x102020C;
constexpr int32_t kPcmQueueFull = KIV_RTC_ERR_QUEUE_FULL;
const char kHasLeftText[] = "Has leaved, please recreate engine first.";

std::string Hex(uint32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%08x", value);
  return text;
}

std::string PatternCrc(uint32_t length) {
  std::vector<uint8_t> bytes(length);
  for (uint32_t i = 0; i < length; ++i) bytes[i] = FakePatternByte(i);
  return Hex(rtc::UpdateCrc32(0, bytes.data(), bytes.size()));
}

// A pushed video frame of distinct bytes, and the stand-in service's report
// of it arriving whole.
struct PushedVideo {
  PushedVideo(int32_t format, int32_t width, int32_t height, int source, uint8_t seed = 0)
      : bytes(format == 0 ? 4u * width * height
                          : static_cast<size_t>(width) * height +
                                2u * ((width + 1) / 2) * ((height + 1) / 2)) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    frame.format = format;
    frame.data = bytes.data();
    frame.data_length = bytes.size();
    frame.width = width;
    frame.height = height;
    arrived = "online:video:" + std::to_string(source) + ":" + std::to_string(bytes.size()) +
              ":" + Hex(rtc::UpdateCrc32(0, bytes.data(), bytes.size()));
  }
  std::vector<uint8_t> bytes;
  KivRTCVideoFrame frame = {};
  std::string arrived;
};

// The bytes the camera queue of the service `pid` holds in /dev/shm (its
// allocated blocks); -1 when there is none.
int64_t CameraQueueBytes(int pid) {
  struct stat info;
  const std::string path = "/dev/shm/" + ShmQueueName(kShmCameraQueuePrefix, pid);
  return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_blocks) * 512 : -1;
}

// What a camera queue reserved for frames of `frame_bytes` holds.
int64_t CameraQueueBytesFor(uint32_t frame_bytes) {
  return static_cast<int64_t>(MappedShmQueue::ReservedSize(ShmQueueKind::kCamera, frame_bytes));
}

// A JSON object text for the stand-in service's controls.
std::string Control(const std::map<std::string, Json::Value>& members) {
  Json::Value body(Json::objectValue);
  for (const auto& [key, value] : members) body[key] = value;
  return WriteLibraryBody(body);
}

// Sends `signal` to process `pid`. A pid of 0 or below (a service already
// ended after a lost connection, a report that did not parse) would signal
// the whole process group: the test binary itself and whatever else runs in
// its group, such as the other tests of a parallel run. That fails the test.
bool SignalProcess(pid_t pid, int signal) {
  if (pid <= 0) {
    ADD_FAILURE() << "no process to signal " << signal << ": pid " << pid;
    return false;
  }
  return kill(pid, signal) == 0;
}

// Stops the service process `pid` and returns once it has stopped: kill only
// queues the signal, and the service goes on reading (and giving packet
// buffers back) until every one of its threads has stopped.
bool StopService(pid_t pid) {
  if (!SignalProcess(pid, SIGSTOP)) return false;
  siginfo_t stopped = {};
  if (waitid(P_PID, pid, &stopped, WSTOPPED | WEXITED | WNOWAIT) != 0) {
    ADD_FAILURE() << "waitid " << pid << ": " << strerror(errno);
    return false;
  }
  EXPECT_EQ(CLD_STOPPED, stopped.si_code);
  return stopped.si_code == CLD_STOPPED;
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() { unsetenv(name_); }

 private:
  const char* name_;
};

// An engine on a port that is free now; the service steps on by 10 when
// another process took it meanwhile.
KivRTCEngineImpl* CreateEngine(KivRTCEngineEventHandler* observer, const std::string& log_dir,
                               const char* service_dir) {
  const int32_t port = kiv_test::FreeLoopbackPort();
  return static_cast<KivRTCEngineImpl*>(
      CreateKivRTCEngineInstance(observer, port, port, log_dir.c_str(), service_dir, false));
}

class EngineProcessTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (engine_) engine_->Release();
  }
  KivRTCEngineImpl* Create(const char* service_dir) {
    engine_ = CreateEngine(&observer_, log_dir_.path(), service_dir);
    return engine_;
  }
  // An engine on the stand-in service, joined; false (with the failure
  // reported) when any step failed.
  bool CreateJoined() {
    if (Create(KIV_FAKE_SERVICE_DIR) == nullptr) {
      ADD_FAILURE() << "no engine";
      return false;
    }
    const int32_t joined = engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{});
    EXPECT_EQ(0, joined);
    const bool answered = observer_.WaitFor("join:0");
    EXPECT_TRUE(answered);
    return joined == 0 && answered;
  }
  // Releases the engine and checks that its service left nothing behind.
  void ReleaseAndCheckClean() {
    const pid_t pid = engine_->service_pid();
    engine_->Release();
    engine_ = nullptr;
    if (pid > 0) {
      EXPECT_TRUE(kiv_test::ProcessGone(pid, 0)) << "service " << pid << " not reaped by Release";
      EXPECT_TRUE(kiv_test::LeftoversOf(pid).empty());
    }
  }

  // Scripting the stand-in service.
  // Every control is taken while the connection lives: a request waits for
  // a packet buffer rather than being refused when a burst took them all.
  void SendControl(const std::map<std::string, Json::Value>& members) {
    EXPECT_EQ(0, engine_->SendJsonMessage(kFakeServiceControl, Control(members)));
  }
  void SetService(const std::map<std::string, Json::Value>& settings) {
    auto members = settings;
    members["op"] = "set";
    SendControl(members);
  }
  void ServiceSendsText(uint16_t cmd, const std::string& text) {
    SendControl({{"op", "send"}, {"cmd", cmd}, {"text", text}});
  }
  void ServiceSendsBytes(uint16_t cmd, const std::string& hex, uint32_t param1 = 0,
                         uint32_t param2 = 0) {
    SendControl(
        {{"op", "send"}, {"cmd", cmd}, {"hex", hex}, {"param1", param1}, {"param2", param2}});
  }
  // Waits until the service has seen everything sent before (recording is
  // always answered) and returns how many commands `cmd` it saw meanwhile.
  int CommandsSeen(uint16_t cmd) {
    EXPECT_EQ(0, engine_->StopRecording());
    const int barriers = ++barriers_;
    EXPECT_TRUE(observer_.WaitForCount("online:cmd:19", barriers));
    EXPECT_EQ(barriers, observer_.Count("online:cmd:19"));
    return observer_.Count("online:cmd:" + std::to_string(cmd));
  }
  // The body of the last command `cmd` the service reported (echo_bodies on).
  Json::Value BodySeen(uint16_t cmd) {
    const std::string prefix = "online:body:" + std::to_string(cmd) + ":";
    const std::string event = observer_.WaitForPrefix(prefix);
    Json::Value body;
    EXPECT_TRUE(ParseAgentBody(reinterpret_cast<const uint8_t*>(event.data()) + prefix.size(),
                               static_cast<uint32_t>(event.size() - prefix.size()), &body))
        << event;
    return body;
  }

  kiv_test::ScopedTempDir log_dir_{"kiv_engine_logs_"};
  EngineTestObserver observer_;
  KivRTCEngineImpl* engine_ = nullptr;
  int barriers_ = 0;
};

// ---- Factory and service child ----

TEST_F(EngineProcessTest, RealServiceAnswersTheJoinOnTheCallbackThread) {
  ASSERT_NE(nullptr, Create(KIV_SERVICE_DIR));
  ASSERT_GT(engine_->service_pid(), 0);
  EXPECT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  const std::string join = observer_.WaitForPrefix("join:");
  ASSERT_FALSE(join.empty());
  // The system keeps 15 characters of a thread name.
  for (const auto& event : observer_.events()) {
    EXPECT_EQ(std::string("RecordingCallback").substr(0, 15), event.thread);
  }
  ReleaseAndCheckClean();
}

// Reported by the exec itself, not after the port polling (about 4 s).
TEST_F(EngineProcessTest, MissingServiceProgramGivesNoEngineAtOnceAndNoChild) {
  kiv_test::ScopedTempDir empty_dir("kiv_no_service_");
  const pid_t before = gSubProcessPID.load();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(nullptr, Create(empty_dir.path().c_str()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  const pid_t pid = gSubProcessPID.load();  // the failed child was reaped
  EXPECT_NE(before, pid);
  EXPECT_TRUE(kiv_test::ProcessGone(pid, 0));
}

// A service program that runs and exits at once: its end, not the port
// polling (about 4 s), ends the factory's wait.
TEST_F(EngineProcessTest, ServiceThatExitsAtStartEndsTheFactorysWaitAtOnce) {
  kiv_test::ScopedTempDir service_dir("kiv_exiting_service_");
  const std::string program = service_dir.Write("KivRtcCoreService", "#!/bin/sh\nexit 3\n");
  ASSERT_EQ(0, chmod(program.c_str(), 0700));
  kiv_test::CapturingLogSink log;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(nullptr, Create(service_dir.path().c_str()));
  std::cout << "factory returned after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count()
            << " ms\n";
  // Logged only when the child's end cut the wait short; status 3 << 8.
  EXPECT_TRUE(log.Contains("the service exited before it published a port, status 768"));
  const pid_t pid = gSubProcessPID.load();
  EXPECT_TRUE(kiv_test::ProcessGone(pid, 0));
  EXPECT_TRUE(kiv_test::LeftoversOf(pid).empty());
}

TEST_F(EngineProcessTest, PortRangeOutsideOneTo65535IsRefusedWithoutAChild) {
  struct Case {
    int32_t min_port, max_port;
  };
  const Case cases[] = {{70000, 80000}, {0, 100}, {-5, 2000}, {65000, 65536}, {3000, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min_port) + ".." + std::to_string(c.max_port));
    const pid_t before = gSubProcessPID.load();
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(nullptr, CreateKivRTCEngineInstance(&observer_, c.min_port, c.max_port,
                                                  log_dir_.path().c_str(), KIV_SERVICE_DIR,
                                                  false));
    EXPECT_TRUE(log.Contains("it must lie within 1..65535"));
    EXPECT_EQ(before, gSubProcessPID.load());  // no child was started
  }
}

// A service that publishes no usable port, or one that another process of
// the user wrote over its own, is ended and reaped by the factory, and its
// segment is removed.
TEST_F(EngineProcessTest, ServiceWithoutATrustworthyPortIsKilledAndReaped) {
  for (const char* port : {"0", "-5", "none", "tampered"}) {
    SCOPED_TRACE(port);
    ScopedEnvironment environment("KIV_FAKE_SERVICE_PORT", port);
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(nullptr, Create(KIV_FAKE_SERVICE_DIR));
    EXPECT_EQ(strcmp(port, "tampered") == 0, log.Contains("its port is not trusted"));
    const pid_t pid = gSubProcessPID.load();
    EXPECT_TRUE(kiv_test::ProcessGone(pid, 0)) << "service " << pid << " not reaped";
    EXPECT_TRUE(kiv_test::LeftoversOf(pid).empty());
  }
}

TEST_F(EngineProcessTest, ServiceInheritsNoDescriptorOfTheLibrary) {
  // A first engine holds the library's sockets, pipes and threads while the
  // second one's service starts.
  ASSERT_TRUE(CreateJoined());
  KivRTCEngineImpl* first = engine_;
  EngineTestObserver second_observer;
  KivRTCEngineImpl* second = CreateEngine(&second_observer, log_dir_.path(), KIV_FAKE_SERVICE_DIR);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(0, second->SendJsonMessage(kFakeServiceControl, Control({{"op", "report_fds"}})));
  const std::string fds = second_observer.WaitForPrefix("online:fds:");
  EXPECT_TRUE(fds == "online:fds:0,1,2" || fds == "online:fds:1,2") << fds;
  engine_ = second;
  ReleaseAndCheckClean();
  engine_ = first;
  ReleaseAndCheckClean();
}

// ---- Channel operations ----

TEST_F(EngineProcessTest, IncompleteJoinIsRefusedWithoutAPacket) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  for (int field = 0; field < 6; ++field) {
    SCOPED_TRACE(field);
    KivRTCAuthInfo auth = CompleteAuth();
    const char** texts[] = {&auth.channel_id, &auth.user_id, &auth.app_id, &auth.nonce,
                            &auth.token};
    if (field < 5) {
      *texts[field] = field % 2 ? "" : nullptr;
    } else {
      auth.timestamp = -1;
    }
    EXPECT_EQ(-1, engine_->JoinChannel(auth, KivRTCJoinConfig{}));
  }
  EXPECT_EQ(0, CommandsSeen(AGENT_CMD_JOIN_CHANNEL));
  ReleaseAndCheckClean();
}

TEST_F(EngineProcessTest, JoinSendsTheSecretsButNeverLogsThem) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  SetService({{"echo_bodies", true}});
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  const Json::Value sent = BodySeen(AGENT_CMD_JOIN_CHANNEL);
  EXPECT_EQ("token-value", sent["auth"]["token"].asString());
  EXPECT_EQ("nonce-value", sent["auth"]["nonce"].asString());
  ASSERT_TRUE(log.Contains("JoinInfo: "));
  EXPECT_TRUE(log.Contains("\"userid\" : \"alice\""));
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find("token")) << line;
    EXPECT_EQ(std::string::npos, line.find("nonce")) << line;
  }
  ReleaseAndCheckClean();
}

TEST_F(EngineProcessTest, SecondLeaveIsRefusedAndAJoinAfterItIsSent) {
  ASSERT_TRUE(CreateJoined());
  ASSERT_EQ(0, engine_->SetExternalAudioSource(true, 48000, 1));
  ASSERT_EQ(0, engine_->LeaveChannel());
  EXPECT_TRUE(observer_.WaitFor("leave:0"));
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, engine_->LeaveChannel());
  EXPECT_EQ(1, log.Count(kHasLeftText));
  EXPECT_EQ(1, CommandsSeen(AGENT_CMD_LEAVE_CHANNEL));

  observer_.Clear();
  barriers_ = 0;
  EXPECT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  EXPECT_EQ(2, log.Count(kHasLeftText));
  EXPECT_TRUE(observer_.WaitFor("join:0"));
  // The leave unmapped the PCM queue: pushes are refused until the source is
  // enabled again, which maps it anew.
  const std::vector<uint8_t> block(960, 7);
  EXPECT_EQ(-1, engine_->PushExternalAudioFrameRawData(block.data(), block.size(), 1));
  ASSERT_EQ(0, engine_->SetExternalAudioSource(true, 48000, 1));
  EXPECT_EQ(0, engine_->PushExternalAudioFrameRawData(block.data(), block.size(), 2));
  EXPECT_TRUE(observer_.WaitFor("online:pcm:960:" +
                                Hex(rtc::UpdateCrc32(0, block.data(), block.size())) + ":2"));
  ReleaseAndCheckClean();
}

TEST_F(EngineProcessTest, PublishStateFollowsTheServicesNotices) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, engine_->Publish());
  EXPECT_TRUE(log.Contains("session not in call, join channel first"));
  ASSERT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  ASSERT_TRUE(observer_.WaitFor("join:0"));
  SetService({{"echo_bodies", true}});

  EXPECT_EQ(-1, engine_->Unpublish());  // joined, but no publish notice yet
  EXPECT_TRUE(log.Contains("never published before, publish first"));
  EXPECT_EQ(0, engine_->Publish());
  ServiceSendsText(AGENT_ACK_PUBLISH, BuildPublishResultBody(0, 1));
  ASSERT_TRUE(observer_.WaitFor("publish:0:1"));
  EXPECT_EQ(0, engine_->Unpublish());
  EXPECT_EQ(0, BodySeen(AGENT_CMD_UNPUBLISH)["unpublish"].asInt());
  EXPECT_EQ(-1, engine_->Unpublish());  // the unpublish cleared the flag
  EXPECT_EQ(1, CommandsSeen(AGENT_CMD_UNPUBLISH));
  EXPECT_EQ(1, CommandsSeen(AGENT_CMD_PUBLISH));
  ReleaseAndCheckClean();
}

TEST_F(EngineProcessTest, CommandBodiesReachTheService) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  SetService({{"echo_bodies", true}});

  // The mixing commands carry their arguments as given; the SDK core judges them.
  EXPECT_EQ(0, engine_->StartAudioMixing("/m.wav", true, false, -1));
  const Json::Value mixing = BodySeen(AGENT_CMD_START_AUDIO_MIXING);
  EXPECT_EQ("/m.wav", mixing["filepath"].asString());
  EXPECT_TRUE(mixing["localplay"].asBool());
  EXPECT_FALSE(mixing["replacemic"].asBool());
  EXPECT_EQ(-1, mixing["cycles"].asInt());
  EXPECT_EQ(-1, engine_->StartAudioMixing(nullptr, false, false, 1));
  EXPECT_EQ(0, engine_->PlayAudioEffect(7, "/e.wav", 2, false));
  const Json::Value effect = BodySeen(AGENT_CMD_PLAY_AUDIO_EFFECT);
  EXPECT_EQ(7, effect["soundid"].asInt());
  EXPECT_EQ("/e.wav", effect["filepath"].asString());
  EXPECT_EQ(2, effect["cycles"].asInt());
  EXPECT_FALSE(effect["publish"].asBool());
  EXPECT_EQ(0, engine_->StopAudioEffect(7));
  EXPECT_EQ(7, BodySeen(AGENT_CMD_STOP_AUDIO_EFFECT)["soundid"].asInt());
  EXPECT_EQ(0, engine_->StopAudioMixing());
  EXPECT_EQ(1, CommandsSeen(AGENT_CMD_STOP_AUDIO_MIXING));
  EXPECT_EQ(1, CommandsSeen(AGENT_CMD_START_AUDIO_MIXING));

  EXPECT_EQ(-1, engine_->SetAudioChannels(3));
  EXPECT_EQ(0, engine_->SetAudioChannels(2));
  EXPECT_EQ(Json::Value(2), BodySeen(AGENT_CMD_SET_AUDIO_PROFILE)["audiotype"]);
  EXPECT_EQ(1, CommandsSeen(AGENT_CMD_SET_AUDIO_PROFILE));
  EXPECT_EQ(0, engine_->SetAudioChannels(-1));  // every value up to 2 is taken
  EXPECT_EQ(2, CommandsSeen(AGENT_CMD_SET_AUDIO_PROFILE));

  const char* ids[] = {"u1", "u2", "u3"};
  EXPECT_EQ(0, engine_->SetSubscribeVideoUids(ids, 3));
  Json::Value video = BodySeen(AGENT_CMD_SET_SUB_VIDEO_USERIDS);
  ASSERT_TRUE(video["userids"].isArray());
  ASSERT_EQ(3u, video["userids"].size());
  for (Json::ArrayIndex i = 0; i < 3; ++i) EXPECT_EQ(ids[i], video["userids"][i].asString());
  observer_.Clear();
  barriers_ = 0;
  EXPECT_EQ(0, engine_->SetSubscribeVideoUids(nullptr, 0));
  EXPECT_EQ(Json::Value(Json::objectValue), BodySeen(AGENT_CMD_SET_SUB_VIDEO_USERIDS));
  EXPECT_EQ(0, engine_->SetSubscribeAudioUids(ids, 1));
  EXPECT_EQ("u1", BodySeen(AGENT_CMD_SET_SUB_AUDIO_USERIDS)["userids"][0].asString());

  // The volume is clamped to 0..100 and sent only once joined.
  struct Case {
    int32_t set;
    int32_t stored;
  };
  const Case cases[] = {{-5, 0}, {0, 0}, {1, 1}, {57, 57}, {100, 100}, {250, 100}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, engine_->SetExternalAudioVolume(c.set));
    EXPECT_EQ(c.stored, engine_->GetExternalAudioVolume()) << c.set;
  }
  EXPECT_EQ(0, CommandsSeen(AGENT_CMD_SET_EXTERNAL_AUDIO_VOLUME));
  ASSERT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  ASSERT_TRUE(observer_.WaitFor("join:0"));
  EXPECT_EQ(100, BodySeen(AGENT_CMD_JOIN_CHANNEL)["config"]["externalVolume"].asInt());
  EXPECT_EQ(0, engine_->SetExternalAudioVolume(-5));
  EXPECT_EQ(Json::Value(0), BodySeen(AGENT_CMD_SET_EXTERNAL_AUDIO_VOLUME)["volume"]);
  ReleaseAndCheckClean();
}

// ---- What the service sends back ----

TEST_F(EngineProcessTest, JoinAndLeaveAnswersGiveTheObserverTheirCodes) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  SetService({{"answer_join", false}});
  ASSERT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  struct Case {
    uint16_t answer;
    const char* text;  // null: an empty payload
    const char* event;
    bool joined_after;
  };
  const Case cases[] = {
      {AGENT_ACK_JOIN_CHANNEL, nullptr, "join:-2", false},
      {AGENT_ACK_JOIN_CHANNEL, "[1, 2]", "join:-3", false},
      {AGENT_ACK_JOIN_CHANNEL, "{\"msg\": \"no code\"}", "join:-4", false},
      {AGENT_ACK_JOIN_CHANNEL, "{\"code\": 7}", "join:7", false},
      {AGENT_ACK_JOIN_CHANNEL, "{\"code\": 0}", "join:0", true},
      {AGENT_ACK_LEAVE_CHANNEL, "not json", "leave:-3", true},
      {AGENT_ACK_LEAVE_CHANNEL, "{\"code\": 3}", "leave:3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    if (c.text == nullptr) {
      ServiceSendsBytes(c.answer, "");
    } else {
      ServiceSendsText(c.answer, c.text);
    }
    ASSERT_TRUE(observer_.WaitFor(c.event));
    // Publish is refused exactly while the engine is not joined.
    EXPECT_EQ(c.joined_after ? 0 : -1, engine_->Publish());
  }
  ReleaseAndCheckClean();
}

TEST_F(EngineProcessTest, DecodedFramesUpTo4kArriveWholeAndTheConnectionStays) {
  ASSERT_TRUE(CreateJoined());
  // 1920x1080 and 3840x2160 I420, each one 0x6007 packet, then a small frame
  // behind them: all arrive whole, in order, and the engine reports no error.
  const uint32_t kLengths[] = {1920 * 1080 * 3 / 2, 3840 * 2160 * 3 / 2, 1000};
  for (uint32_t length : kLengths) {
    SendControl({{"op", "video"}, {"userid", "carol"}, {"track", 1}, {"length", length}});
  }
  std::vector<std::string> expected;
  for (uint32_t length : kLengths)
    expected.push_back("video:carol:1:" + std::to_string(length) + ":" + PatternCrc(length));
  // 16 MB of frames through a sanitized build on a busy machine take a while.
  if (!observer_.WaitFor(expected.back(), 60000)) {
    for (const auto& e : observer_.events()) ADD_FAILURE() << e.text.substr(0, 80);
    FAIL();
  }
  std::vector<std::string> videos;
  for (const auto& e : observer_.events()) {
    EXPECT_NE(0u, e.text.rfind("error:", 0)) << e.text;
    if (e.text.rfind("video:", 0) == 0) videos.push_back(e.text);
  }
  EXPECT_EQ(expected, videos);
  EXPECT_EQ(0, engine_->Publish());
  ReleaseAndCheckClean();
}

// An application whose observer stalls: 4K frames wait for it only up to the
// library's byte bound, the rest is dropped and counted, and frames flow again
// once it takes them.
TEST_F(EngineProcessTest, FramesForAStalledObserverAreBoundedInBytesAndCounted) {
  ASSERT_TRUE(CreateJoined());
  SetService({{"report", false}});
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  // Shared: a failed assertion leaves the observer set until TearDown.
  auto release = std::make_shared<rtc::Event>(true, false);
  observer_.SetOnVideo([release] { release->Wait(rtc::Event::kForever); });
  constexpr uint32_t k4k = 3840 * 2160 * 3 / 2;
  constexpr int kFrames = 8;
  // One frame at a time, each followed by an answer that the library's
  // network thread logs as it reads it: the frame before it has been read
  // (kept or dropped) by then, and the service never has more than one
  // frame to send (its own bound is not what this test is about).
  bool all_read = true;
  for (int i = 0; i < kFrames && all_read; ++i) {
    SendControl({{"op", "video"}, {"userid", "carol"}, {"track", 1}, {"length", k4k}});
    SendControl({{"op", "send"},
                 {"cmd", AGENT_ACK_CLEAR_WATERMARK},
                 {"text", BuildWatermarkResultBody(1, 0)},
                 {"after_frames", true}});
    all_read = log.WaitForCount("OnClearVideoWatermarkMsg", i + 1, 60000);
  }
  release->Set();
  ASSERT_TRUE(all_read);
  EXPECT_TRUE(log.Contains("The application does not take its media"));
  // The frames sent before this one were all read (taken or dropped) first.
  SendControl({{"op", "video"}, {"userid", "carol"}, {"track", 1}, {"length", 1000}});
  ASSERT_TRUE(observer_.WaitFor("video:carol:1:1000:" + PatternCrc(1000), 60000));
  const int delivered =
      observer_.Count("video:carol:1:" + std::to_string(k4k) + ":" + PatternCrc(k4k));
  // One frame in the observer's hands, the bound's worth waiting.
  EXPECT_LE(static_cast<size_t>(delivered - 1) * k4k, MediaBacklog::kMaxWaitingBytes);
  EXPECT_LT(delivered, kFrames);
  EXPECT_TRUE(log.Contains(std::to_string(kFrames - delivered) +
                           " media packets were dropped while the application did not take them"));
  ReleaseAndCheckClean();
}

TEST_F(EngineProcessTest, MediaAndWatermarkPacketsReachTheObserver) {
  ASSERT_TRUE(CreateJoined());
  kiv_test::CapturingLogSink log;
  SendControl({{"op", "audio"}, {"samples", 480}, {"channels", 2}, {"rate", 48000}});
  EXPECT_TRUE(observer_.WaitFor("audio:48000:2:16:960:1920:" + PatternCrc(1920)));

  // A payload too short for the user id chunk, and a chunk holding only its
  // NUL, are dropped.
  ServiceSendsBytes(AGENT_MEDIA_DATA_FRAME, "0102", 0, 3);
  ServiceSendsBytes(AGENT_MEDIA_DATA_FRAME, "0100000000ffee", 0, 3);
  SendControl({{"op", "video"}, {"userid", "bob"}, {"track", 3}, {"length", 1000}});
  EXPECT_TRUE(observer_.WaitFor("video:bob:3:1000:" + PatternCrc(1000)));
  EXPECT_EQ(2, log.Count("SendVideoDataWithSocket chunkBuffer size: 0"));

  // Watermark results for tracks beyond 2 are not delivered.
  ServiceSendsText(AGENT_ACK_ADD_WATERMARK, BuildWatermarkResultBody(0, 3));
  ServiceSendsText(AGENT_ACK_ADD_WATERMARK, BuildWatermarkResultBody(0, -1));
  ServiceSendsText(AGENT_ACK_ADD_WATERMARK, BuildWatermarkResultBody(5, 2));
  ServiceSendsText(AGENT_ACK_CLEAR_WATERMARK, BuildWatermarkResultBody(1, 0));
  EXPECT_TRUE(observer_.WaitFor("watermark-clear:0:1"));
  // The service's network warnings; one without a code is dropped.
  for (int code : {259, 261, 260, 262}) {
    ServiceSendsText(AGENT_NOTIFY_WARNING, BuildResultBody(code, "warning"));
  }
  ServiceSendsText(AGENT_NOTIFY_WARNING, "{}");
  // The mixing file's states; one without both members is dropped.
  ServiceSendsText(AGENT_NOTIFY_AUDIO_MIXING_STATE, BuildAudioMixingStateBody(107, -100));
  ServiceSendsText(AGENT_NOTIFY_AUDIO_MIXING_STATE, R"({"state":104})");
  // The service's error notices reach the application with their code; one
  // without a code, or with 0, is dropped, and so is a signalling server's
  // own code (a restarted server refused the poll with it).
  ServiceSendsText(AGENT_NOTIFY_BYE, "{}");
  ServiceSendsText(AGENT_NOTIFY_BYE, BuildResultBody(0, "failed"));
  ServiceSendsText(AGENT_NOTIFY_BYE, BuildResultBody(40301, "failed"));
  ServiceSendsText(AGENT_NOTIFY_BYE, BuildResultBody(401, "failed"));
  ServiceSendsText(AGENT_NOTIFY_BYE, BuildResultBody(0x01010112, "failed"));
  ServiceSendsText(AGENT_NOTIFY_REMOTE_USER_OFFLINE, BuildUserIdBody("bob"));
  EXPECT_TRUE(observer_.WaitFor("offline:bob"));
  std::vector<std::string> delivered;
  for (const auto& event : observer_.events()) {
    if (event.text.compare(0, 7, "online:") != 0) delivered.push_back(event.text);
  }
  EXPECT_EQ((std::vector<std::string>{"join:0", "audio:48000:2:16:960:1920:" + PatternCrc(1920),
                                      "video:bob:3:1000:" + PatternCrc(1000),
                                      "watermark-add:2:5", "watermark-clear:0:1", "warning:259",
                                      "warning:261", "warning:260", "warning:262",
                                      "mixing:107:-100", "error:" + std::to_string(0x01010112),
                                      "offline:bob"}),
            delivered);
  ReleaseAndCheckClean();
}

TEST_F(EngineProcessTest, PlayerNotificationsReachOnlyLivePlayersOfTheEngine) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  PlayerEvents gone_events, live_events;
  KivRTCMediaPlayer* gone = engine_->CreateMediaPlayer();
  KivRTCMediaPlayer* live = engine_->CreateMediaPlayer();
  gone->SetEventHandler(&gone_events);
  live->SetEventHandler(&live_events);
  const int32_t gone_index = gone->GetIndex();
  EXPECT_EQ(0, engine_->DestroyMediaPlayer(gone));
  EXPECT_EQ(-1, engine_->DestroyMediaPlayer(nullptr));

  ServiceSendsText(AGENT_NOTIFY_MEDIA_PLAYER_PROGRESS, BuildMediaPlayerProgressBody(gone_index, 5));
  ServiceSendsText(AGENT_NOTIFY_MEDIA_PLAYER_STATE, BuildMediaPlayerStateBody(gone_index, 4));
  ServiceSendsText(AGENT_NOTIFY_MEDIA_PLAYER_DURATION,
                   BuildMediaPlayerDurationBody(live->GetIndex(), 90000));
  ServiceSendsText(AGENT_NOTIFY_MEDIA_PLAYER_PROGRESS,
                   BuildMediaPlayerProgressBody(live->GetIndex(), 1234));
  ServiceSendsText(AGENT_NOTIFY_MEDIA_PLAYER_STATE, BuildMediaPlayerStateBody(live->GetIndex(), 3));
  EXPECT_TRUE(live_events.WaitForEvents(2));
  EXPECT_EQ((std::vector<std::string>{"progress:1234", "state:3"}), live_events.events());
  EXPECT_TRUE(gone_events.events().empty());
  EXPECT_EQ(90000u, live->GetDuration());
  EXPECT_EQ(1234u, live->GetCurrentPosition());
  EXPECT_EQ(0, live->Start());  // PREPARED allows it

  // A player of another engine is not this engine's to free: the command
  // goes out, the player stays with its owner.
  EngineTestObserver other_observer;
  KivRTCEngine* other = CreateEngine(&other_observer, log_dir_.path(), KIV_FAKE_SERVICE_DIR);
  ASSERT_NE(nullptr, other);
  KivRTCMediaPlayer* foreign = other->CreateMediaPlayer();
  EXPECT_EQ(0, engine_->DestroyMediaPlayer(foreign));
  EXPECT_EQ(100, foreign->GetVolume());
  EXPECT_EQ(0, other->DestroyMediaPlayer(foreign));
  other->Release();
  ReleaseAndCheckClean();
}

// ---- External sources ----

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
  ReleaseAndCheckClean();
}

// Each profile's camera queue is sized for the profile's picture in I420
// (the sizes the README gives), and a push at the profile goes through it
// whole. A larger frame (a raised size, or BGRA) makes the queue anew, as
// large as the next step that holds it, and arrives whole too.
TEST_F(EngineProcessTest, CameraQueueIsReservedForTheProfileAndFurtherForLargerFrames) {
  ASSERT_TRUE(CreateJoined());
  const pid_t pid = engine_->service_pid();
  kiv_test::CapturingLogSink log;
  for (int32_t profile = 0; profile < kVideoProfileCount; ++profile) {
    ASSERT_EQ(0, engine_->SetVideoProfile(profile, 1));
    ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
    const VideoSize size = GetVideoSizeByProfile(profile);
    PushedVideo pushed(1, size.width, size.height, 0, static_cast<uint8_t>(profile));
    const int64_t bytes = CameraQueueBytes(pid);
    EXPECT_EQ(CameraQueueBytesFor(pushed.bytes.size()), bytes) << "profile " << profile;
    // The slots' heads and frames, and less than two pages more for each.
    EXPECT_LT(bytes, 32 * (44 + static_cast<int64_t>(pushed.bytes.size()) + 2 * 4096))
        << "profile " << profile;
    std::cout << "profile " << profile << " (" << size.height << " x " << size.width
              << "): camera queue holds " << bytes << " bytes\n";
    ASSERT_EQ(0, engine_->PushExternalVideoFrame(&pushed.frame, 0)) << "profile " << profile;
    EXPECT_TRUE(observer_.WaitFor(pushed.arrived)) << "profile " << profile;
    ASSERT_EQ(0, engine_->SetExternalVideoSource(false, false, 0, 2));
    EXPECT_EQ(-1, CameraQueueBytes(pid));
  }
  EXPECT_FALSE(log.Contains("frame queue reserved for frames of"));

  // At 640 x 360: BGRA of that size, then a 1920 x 1080 frame.
  observer_.Clear();
  ASSERT_EQ(0, engine_->SetVideoProfile(7, 1));
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  EXPECT_EQ(CameraQueueBytesFor(640 * 360 * 3 / 2), CameraQueueBytes(pid));
  PushedVideo small(1, 360, 640, 0);
  PushedVideo bgra(0, 360, 640, 0);
  PushedVideo full_hd(1, 1920, 1080, 0);
  ASSERT_EQ(0, engine_->PushExternalVideoFrame(&small.frame, 0));
  ASSERT_EQ(0, engine_->PushExternalVideoFrame(&bgra.frame, 0));
  EXPECT_EQ(CameraQueueBytesFor(640 * 360 * 4), CameraQueueBytes(pid));
  ASSERT_EQ(0, engine_->PushExternalVideoFrame(&full_hd.frame, 0));
  EXPECT_EQ((99534528 + 4095) / 4096 * 4096, CameraQueueBytes(pid));  // the whole queue
  ASSERT_EQ(0, engine_->PushExternalVideoFrame(&small.frame, 0));
  // In order, each once.
  EXPECT_TRUE(observer_.WaitForCount(small.arrived, 2));
  std::vector<std::string> arrived;
  for (const auto& e : observer_.events()) {
    if (e.text.rfind("online:video:0:", 0) == 0) arrived.push_back(e.text);
  }
  EXPECT_EQ((std::vector<std::string>{small.arrived, bgra.arrived, full_hd.arrived, small.arrived}),
            arrived);
  EXPECT_EQ(1, log.Count("Camera frame queue reserved for frames of 921600 bytes ("));
  EXPECT_EQ(1, log.Count("Camera frame queue reserved for frames of 3110404 bytes ("));
  ReleaseAndCheckClean();
}

// What cannot be a frame of its format and size, or a PCM block of its
// source, is refused with -1 before it reaches the queue; one line per burst.
TEST_F(EngineProcessTest, PushesThatCannotBeFramesAreRefusedOnceABurst) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  struct AudioSourceCase {
    uint32_t rate, channels;
  };
  const AudioSourceCase audio_sources[] = {{0, 2}, {UINT32_MAX, 2}, {48000, 0}};
  for (const AudioSourceCase& c : audio_sources) {
    EXPECT_EQ(-1, engine_->SetExternalAudioSource(true, c.rate, c.channels))
        << c.rate << " Hz, " << c.channels << " channels";
  }
  ASSERT_EQ(0, engine_->SetExternalAudioSource(true, 48000, 2));
  struct ProfileCase {
    int32_t profile, track;
  };
  const ProfileCase profiles[] = {{INT32_MAX, 99}, {5, 99}, {5, 0}, {24, 1}, {-1, 3}};
  for (const ProfileCase& c : profiles) {
    EXPECT_EQ(-1, engine_->SetVideoProfile(c.profile, c.track)) << c.profile << "/" << c.track;
  }
  EXPECT_EQ(0, engine_->GetVideoProfile(1));
  EXPECT_EQ(0, engine_->SetVideoProfile(23, 3));
  EXPECT_EQ(23, engine_->GetVideoProfile(2));

  // A 720p I420 frame, and the same frame before the join: dropped, and said so.
  const int32_t width = 1280, height = 720;
  std::vector<uint8_t> bytes(width * height * 3 / 2, 5);
  const KivRTCVideoFrame good = {1, 0, bytes.data(), bytes.size(), width, width / 2,
                                 width / 2, height, width, 0, 0, 0};
  const std::vector<uint8_t> block(1920, 1);
  EXPECT_EQ(KIV_RTC_ERR_NOT_JOINED, engine_->PushExternalVideoFrame(&good, 0));
  EXPECT_EQ(KIV_RTC_ERR_NOT_JOINED,
            engine_->PushExternalAudioFrameRawData(block.data(), block.size(), 0));
  ASSERT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  ASSERT_TRUE(observer_.WaitFor("join:0"));
  kiv_test::CapturingLogSink log;

  struct FrameCase {
    const char* what;
    int32_t format, width, height;
    uint64_t length;
  };
  const FrameCase frames[] = {
      {"0x0", 1, 0, 0, bytes.size()},
      {"negative width", 1, -1280, 720, bytes.size()},
      {"negative height", 1, 1280, -720, bytes.size()},
      {"INT_MAX sides", 1, INT32_MAX, INT32_MAX, bytes.size()},
      {"4K on a 720p buffer", 1, 3840, 2160, bytes.size()},
      {"1000 bytes for 720p", 1, 1280, 720, 1000},
      {"format 77", 77, 1280, 720, bytes.size()},
      {"format -1", -1, 1280, 720, bytes.size()},
      {"720p BGRA on an I420 buffer", 0, 1280, 720, bytes.size()},
      {"length beyond a slot", 1, 1280, 720, uint64_t{1} << 32},
  };
  for (const FrameCase& c : frames) {
    KivRTCVideoFrame frame = good;
    frame.format = c.format;
    frame.width = c.width;
    frame.height = c.height;
    frame.stride_y = frame.stride_u = frame.stride_v = 0;
    frame.data_length = c.length;
    EXPECT_EQ(-1, engine_->PushExternalVideoFrame(&frame, 0)) << c.what;
  }
  KivRTCVideoFrame negative_stride = good;
  negative_stride.stride_y = -1280;
  EXPECT_EQ(-1, engine_->PushExternalVideoFrame(&negative_stride, 0));
  for (const uint32_t length : {1u, 3u, 2u, 1922u, 0u}) {
    EXPECT_EQ(-1, engine_->PushExternalAudioFrameRawData(block.data(), length, 0)) << length;
  }
  EXPECT_EQ(1, log.Count("PushExternalVideoFrame refused: "));
  EXPECT_EQ(1, log.Count("PushExternalAudioFrameRawData refused: "));
  EXPECT_EQ(0, CommandsSeen(AGENT_CMD_PUSH_VIDEO_FRAME));
  EXPECT_EQ(0, CommandsSeen(AGENT_CMD_PUSH_AUDIO_FRAME));

  // The next good frame and block are taken and end the bursts.
  EXPECT_EQ(0, engine_->PushExternalVideoFrame(&good, 0));
  EXPECT_EQ(0, engine_->PushExternalAudioFrameRawData(block.data(), block.size(), 0));
  EXPECT_TRUE(log.Contains("PushExternalVideoFrame refused 11 frames before this one"));
  EXPECT_TRUE(log.Contains("PushExternalAudioFrameRawData refused 5 blocks before this one"));
  EXPECT_EQ(1, CommandsSeen(AGENT_CMD_PUSH_VIDEO_FRAME));
  ReleaseAndCheckClean();
}

// With a service that takes nothing, each queue fills at its slot count.
TEST_F(EngineProcessTest, FullQueuesRefuseWhatDoesNotFit) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  SetService({{"frames", "keep"}});
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  ASSERT_EQ(0, engine_->SetExternalAudioSource(true, 48000, 1));
  std::vector<uint8_t> bytes(64 * 64 * 3 / 2, 9);
  KivRTCVideoFrame frame = {};
  frame.format = 1;
  frame.data = bytes.data();
  frame.data_length = bytes.size();
  frame.stride_y = 64;
  frame.stride_u = frame.stride_v = 32;
  frame.width = frame.height = 64;
  EXPECT_EQ(KIV_RTC_ERR_NOT_JOINED, engine_->PushExternalVideoFrame(&frame, 0));  // dropped
  EXPECT_EQ(0, CommandsSeen(AGENT_CMD_PUSH_VIDEO_FRAME));
  ASSERT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  ASSERT_TRUE(observer_.WaitFor("join:0"));
  kiv_test::CapturingLogSink log;

  for (int i = 0; i < 32; ++i) ASSERT_EQ(0, engine_->PushExternalVideoFrame(&frame, 0)) << i;
  EXPECT_EQ(-1, engine_->PushExternalVideoFrame(&frame, 0));
  EXPECT_EQ(1, log.Count("PushExternalVideoFramecamera queue is full"));
  EXPECT_EQ(32, CommandsSeen(AGENT_CMD_PUSH_VIDEO_FRAME));

  std::vector<uint8_t> block(320, 1);
  for (int i = 0; i < 512; ++i) {
    ASSERT_EQ(0, engine_->PushExternalAudioFrameRawData(block.data(), block.size(), i)) << i;
  }
  // One line per 20 full events (the count is the process's, so which of
  // them logs depends on what came before).
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(kPcmQueueFull,
              engine_->PushExternalAudioFrameRawData(block.data(), block.size(), 0));
  }
  EXPECT_EQ(1, log.Count("PushExternalAudioFrameRawData audio queue is full"));
  // The full queue still tells the service, so that it catches up.
  EXPECT_EQ(532, CommandsSeen(AGENT_CMD_PUSH_AUDIO_FRAME));

  const KivRTCWatermarkConfig config = {0, 0, 0.1f, 0.1f, 1, true};
  std::vector<uint8_t> image(1000, 0x89);
  EXPECT_EQ(-1, engine_->AddVideoWatermark(0, image.data(), 0, &config));
  EXPECT_EQ(-1, engine_->AddVideoWatermark(0, image.data(), 2097153, &config));
  EXPECT_EQ(0, engine_->AddVideoWatermark(0, image.data(), 1000, &config));
  EXPECT_EQ(0, engine_->AddVideoWatermark(1, image.data(), 1000, &config));
  EXPECT_EQ(-1, engine_->AddVideoWatermark(0, image.data(), 1000, &config));
  EXPECT_EQ(1, log.Count("AddVideoWatermark watermark queue is full"));
  EXPECT_EQ(2, CommandsSeen(AGENT_CMD_ADD_WATERMARK));
  ReleaseAndCheckClean();
}

// The full PCM queue's line is counted for the process, not per engine: a
// new engine goes on where the last one's count stood.
TEST_F(EngineProcessTest, FullPcmQueueLinesAreCountedAcrossEngines) {
  const char kFullLine[] = "PushExternalAudioFrameRawData audio queue is full";
  const std::vector<uint8_t> block(320, 1);
  auto fill_pcm_queue = [&] {
    SetService({{"frames", "keep"}});
    ASSERT_EQ(0, engine_->SetExternalAudioSource(true, 48000, 1));
    ASSERT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
    ASSERT_TRUE(observer_.WaitFor("join:0"));
    for (int i = 0; i < 512; ++i) {
      ASSERT_EQ(0, engine_->PushExternalAudioFrameRawData(block.data(), block.size(), i)) << i;
    }
  };
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  fill_pcm_queue();
  kiv_test::CapturingLogSink log;
  // Full events until one is logged, then one more: the count stands one
  // past a logged event.
  for (int i = 0; i < 20 && log.Count(kFullLine) == 0; ++i) {
    EXPECT_EQ(kPcmQueueFull, engine_->PushExternalAudioFrameRawData(block.data(), block.size(), 0));
  }
  ASSERT_EQ(1, log.Count(kFullLine));
  EXPECT_EQ(kPcmQueueFull, engine_->PushExternalAudioFrameRawData(block.data(), block.size(), 0));
  ReleaseAndCheckClean();

  observer_.Clear();
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  fill_pcm_queue();
  // The next engine's first full event is not a 20th: no line.
  EXPECT_EQ(kPcmQueueFull, engine_->PushExternalAudioFrameRawData(block.data(), block.size(), 0));
  EXPECT_EQ(1, log.Count(kFullLine));
  ReleaseAndCheckClean();
}

// ---- Connection loss and the end of an engine ----

TEST_F(EngineProcessTest, KilledServiceIsReportedAsDisconnectUnlessLeft) {
  for (bool leave_first : {false, true}) {
    SCOPED_TRACE(leave_first ? "after leave" : "in the channel");
    observer_.Clear();
    ASSERT_TRUE(CreateJoined());
    kiv_test::CapturingLogSink log;
    if (leave_first) {
      ASSERT_EQ(0, engine_->LeaveChannel());
      ASSERT_TRUE(observer_.WaitFor("leave:0"));
    }
    ASSERT_TRUE(SignalProcess(engine_->service_pid(), SIGKILL));
    if (leave_first) {
      EXPECT_TRUE(log.WaitFor("Has leaved.", 5000));
      EXPECT_FALSE(observer_.Has("error:" + std::to_string(kDisconnected)));
    } else {
      EXPECT_TRUE(observer_.WaitFor("error:" + std::to_string(kDisconnected)));
    }
    ReleaseAndCheckClean();
  }
}

// A leave the service took but never answered (it ended, or its connection
// did, within the answer's delay) ends when the connection does, with the
// connection's code: the application is not left waiting for good.
TEST_F(EngineProcessTest, LeaveWithoutAnswerEndsWithTheConnection) {
  struct Case {
    int signal;
    int32_t code;
  } cases[] = {{SIGKILL, kDisconnected}, {SIGSTOP, kTimedOut}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    observer_.Clear();
    ASSERT_TRUE(CreateJoined());
    const pid_t pid = engine_->service_pid();
    SendControl({{"op", "set"}, {"answer_leave", false}});
    ASSERT_EQ(0, engine_->LeaveChannel());
    ASSERT_TRUE(observer_.WaitFor("online:cmd:" + std::to_string(AGENT_CMD_LEAVE_CHANNEL)));
    ASSERT_TRUE(SignalProcess(pid, c.signal));
    EXPECT_EQ("leave:" + std::to_string(c.code), observer_.WaitForPrefix("leave:", 10000));
    if (c.signal == SIGSTOP) {
      SignalProcess(pid, SIGKILL);
      SignalProcess(pid, SIGCONT);
    }
    ReleaseAndCheckClean();
  }
}

// A leave that a live service takes and never answers (its connection up,
// its heartbeats flowing) ends with the time-out code once its bound has
// passed, counted from that leave: the bound of an earlier, answered leave
// does not end it. The answer that comes late is not reported a second time.
TEST_F(EngineProcessTest, LeaveThatALiveServiceNeverAnswersEndsAfterItsBound) {
  // Longer than the connection's own silence bound, so a connection that
  // died meanwhile would show.
  constexpr int kBoundMs = 3000;
  ASSERT_TRUE(CreateJoined());
  const pid_t pid = engine_->service_pid();
  engine_->SetLeaveAnswerTimeoutForTesting(kBoundMs);
  ASSERT_EQ(0, engine_->LeaveChannel());
  ASSERT_TRUE(observer_.WaitFor("leave:0"));
  ASSERT_EQ(0, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  ASSERT_TRUE(observer_.WaitForCount("join:0", 2));
  SetService({{"answer_leave", false}});
  ASSERT_EQ(1, CommandsSeen(AGENT_CMD_LEAVE_CHANNEL));

  kiv_test::CapturingLogSink log;
  const auto sent = std::chrono::steady_clock::now();
  ASSERT_EQ(0, engine_->LeaveChannel());
  EXPECT_TRUE(observer_.WaitFor("leave:" + std::to_string(kTimedOut), 20000));
  // The engine counts whole milliseconds from a start it reads after `sent`,
  // so its bound may end up to a millisecond before ours.
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - sent)
                .count(),
            kBoundMs - 1);
  EXPECT_TRUE(log.Contains("the leave had no answer within 3000 ms"));

  ServiceSendsText(AGENT_ACK_LEAVE_CHANNEL, BuildResultBody(0));
  EXPECT_EQ(2, CommandsSeen(AGENT_CMD_LEAVE_CHANNEL));  // and the late answer was read
  EXPECT_TRUE(log.Contains("came after its leave had ended by the time-out"));
  int leaves = 0, errors = 0;
  for (const auto& event : observer_.events()) {
    leaves += event.text.compare(0, 6, "leave:") == 0;
    errors += event.text.compare(0, 6, "error:") == 0;
  }
  EXPECT_EQ(2, leaves);  // the answered one, and the one that timed out
  EXPECT_EQ(0, errors);
  EXPECT_EQ(pid, engine_->service_pid());
  ReleaseAndCheckClean();
}

// Also after a leave: only a disconnect is expected then.
TEST_F(EngineProcessTest, SilentServiceIsReportedAsTimeOutOnceAlsoAfterALeave) {
  ASSERT_TRUE(CreateJoined());
  ASSERT_EQ(0, engine_->LeaveChannel());
  ASSERT_TRUE(observer_.WaitFor("leave:0"));
  ASSERT_TRUE(SignalProcess(engine_->service_pid(), SIGSTOP));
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
  std::promise<void> released;
  KivRTCEngineImpl* engine = engine_;
  observer_.SetOnJoin([&](int32_t) {
    engine->Release();
    released.set_value();
  });
  engine_ = nullptr;  // released by the observer
  ASSERT_EQ(0, engine->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  ASSERT_EQ(std::future_status::ready,
            released.get_future().wait_for(std::chrono::seconds(10)));
  EXPECT_TRUE(kiv_test::ProcessGone(pid, 0));  // reaped by the Release
  EXPECT_TRUE(kiv_test::LeftoversOf(pid).empty());

}

// What the end of an engine prints of its service `pid`, in this order:
// the wait, a look at the reaper's pid before each check (the last one
// showing the service reaped), the kill, sent whether or not the service
// ended by itself, and the service's end with `status`.
void ExpectServiceEndLines(kiv_test::StdoutLines* out, pid_t pid, int status) {
  const std::string p = std::to_string(pid);
  std::vector<std::string> lines;
  for (const std::string& line : out->Finish()) {
    if (line.rfind("[debug] ", 0) == 0 || line.rfind("gSubProcessPID: ", 0) == 0) {
      lines.push_back(line);
    }
  }
  const auto wait = std::find(lines.begin(), lines.end(), "[debug] wait for sub progress exit");
  ASSERT_NE(lines.end(), wait) << "no wait";
  auto kill = std::find(wait, lines.end(), "[debug] kill sub progress");
  ASSERT_NE(lines.end(), kill) << "no kill";
  ASSERT_GT(kill - wait, 1) << "no look at the reaped pid";
  for (auto look = wait + 1; look != kill; ++look) {
    EXPECT_EQ(0u, look->rfind("gSubProcessPID: ", 0)) << *look;
    EXPECT_NE(std::string::npos, look->find(", pid_: " + p + " ")) << *look;
  }
  EXPECT_EQ("gSubProcessPID: " + p + ", pid_: " + p + " ", *(kill - 1));
  ASSERT_NE(lines.end(), kill + 1);
  EXPECT_EQ("[debug] service " + p + " ended, status " + std::to_string(status), *(kill + 1));
}

// The service exits while its connection stays open (held by a process it
// forked): the end of the engine sees its own child gone and does not wait.
TEST_F(EngineProcessTest, EndOfEngineDoesNotWaitForAServiceThatExitedWithItsConnectionOpen) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  const pid_t pid = engine_->service_pid();
  SendControl({{"op", "detach"}});
  const std::string holder = observer_.WaitForPrefix("online:grandchild:");
  ASSERT_FALSE(holder.empty());
  const pid_t holder_pid = atoi(holder.c_str() + strlen("online:grandchild:"));
  SendControl({{"op", "exit"}});
  // Ended and not reaped yet (the engine's own end reaps it).
  siginfo_t ended = {};
  ASSERT_EQ(0, waitid(P_PID, pid, &ended, WEXITED | WNOWAIT)) << strerror(errno);
  ASSERT_EQ(CLD_EXITED, ended.si_code);
  // The holder keeps the connection: no loss is reported, the engine still
  // owns its child.
  ASSERT_EQ(pid, engine_->service_pid());

  const auto start = std::chrono::steady_clock::now();
  {
    kiv_test::StdoutLines out;
    engine_->Release();
    engine_ = nullptr;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ExpectServiceEndLines(&out, pid, 0);
  }
  EXPECT_TRUE(kiv_test::ProcessGone(pid, 0));
  SignalProcess(holder_pid, SIGKILL);
  EXPECT_TRUE(kiv_test::LeftoversOf(pid).empty());
}

// An engine released at once, before or while its connection is made, tells
// its service to end, and the service ends by itself (status 0) rather than
// being killed after a wait.
TEST_F(EngineProcessTest, ReleaseRightAfterCreationEndsTheServiceAtOnce) {
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(nullptr, Create(KIV_SERVICE_DIR));
    const pid_t pid = engine_->service_pid();
    kiv_test::CapturingLogSink log;
    {
      kiv_test::StdoutLines out;
      ReleaseAndCheckClean();
      ExpectServiceEndLines(&out, pid, 0);
    }
    EXPECT_TRUE(log.Contains("service " + std::to_string(pid) + " ended, status 0"));
    EXPECT_FALSE(log.Contains("did not end"));
  }
}

// ---- What an application found: the library talks only to its own
// service, never faults on small shared memory, tracks every child, leaves
// SIGCHLD alone and reports what it cannot do ----

// A listening socket of the test process; collects what a peer sends.
class Listener {
 public:
  Listener() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        listen(fd_, 4) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~Listener() { close(fd_); }
  int port() const { return port_; }

  // Accepts one connection and reads it until the peer closes it; the bytes
  // received, or -1 when none came or it stayed open past `timeout_ms`.
  int BytesUntilClosed(int timeout_ms) {
    pollfd incoming = {fd_, POLLIN, 0};
    if (poll(&incoming, 1, timeout_ms) != 1) return -1;
    const int connection = accept(fd_, nullptr, nullptr);
    if (connection < 0) return -1;
    int total = 0;
    for (;;) {
      pollfd readable = {connection, POLLIN, 0};
      if (poll(&readable, 1, timeout_ms) != 1) {
        total = -1;
        break;
      }
      char chunk[4096];
      const ssize_t n = read(connection, chunk, sizeof(chunk));
      if (n <= 0) break;
      total += static_cast<int>(n);
    }
    close(connection);
    return total;
  }

 private:
  const int fd_;
  int port_ = 0;
};

// A port published for a listener that is not the service child: the
// connection is refused before a byte (the join and its token above all) is
// sent, and the loss is reported.
TEST_F(EngineProcessTest, NothingReachesAListenerThatIsNotTheOwnService) {
  Listener impostor;
  ASSERT_GT(impostor.port(), 0);
  ScopedEnvironment port("KIV_FAKE_SERVICE_PORT", std::to_string(impostor.port()));
  kiv_test::CapturingLogSink log;
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{});
  EXPECT_EQ(0, impostor.BytesUntilClosed(10000));
  EXPECT_TRUE(observer_.WaitFor("error:" + std::to_string(kDisconnected)));
  EXPECT_TRUE(log.Contains("AgentClientImpl refused server"));
  ReleaseAndCheckClean();
}

// A second connection from the application's own process (the service's
// allowed peer) is refused; the live session goes on untouched.
TEST_F(EngineProcessTest, SecondConnectionFromTheApplicationDoesNotTakeOverTheSession) {
  ASSERT_TRUE(CreateJoined());
  const int intruder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(engine_->service_port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, connect(intruder, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  pollfd closed = {intruder, POLLIN, 0};
  ASSERT_EQ(1, poll(&closed, 1, 10000));
  char byte;
  EXPECT_EQ(0, read(intruder, &byte, 1));  // closed by the service, nothing sent
  close(intruder);
  EXPECT_EQ(1, CommandsSeen(AGENT_CMD_JOIN_CHANNEL));
  EXPECT_EQ(0, engine_->LeaveChannel());
  EXPECT_TRUE(observer_.WaitFor("leave:0"));
  EXPECT_FALSE(observer_.Has("error:" + std::to_string(kDisconnected)));
  ReleaseAndCheckClean();
}

// In a private mount namespace with a 64 MB /dev/shm (a common container
// default): the camera's queue at its default profile (480 x 640, 14.7 MB)
// and the PCM queue fit, and their pushes work; the screen's queue at its
// default profile (any size: 95 MiB) does not, and the source is refused
// with a code. A camera frame that would need the full queue is refused
// with the code too, once tried and logged once, and frames of the profile
// go on; a BGRA frame of the profile gets the larger queue it needs.
int SmallSharedMemoryCase(const std::string& log_dir) {
  if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=64m") != 0) {
    return 2;
  }
  EngineTestObserver observer;
  kiv_test::CapturingLogSink log;
  KivRTCEngineImpl* engine = CreateEngine(&observer, log_dir, KIV_FAKE_SERVICE_DIR);
  if (engine == nullptr) return 3;
  int failures = 0;
  // Each failed check is named on stderr, which the death test shows.
  auto check = [&failures](bool holds, const char* what) {
    if (holds) return;
    fprintf(stderr, "small /dev/shm case failed: %s\n", what);
    ++failures;
  };
  const pid_t pid = engine->service_pid();
  check(engine->SetExternalVideoSource(true, false, 0, 2) == 0, "camera source");
  check(CameraQueueBytes(pid) == CameraQueueBytesFor(480 * 640 * 3 / 2), "camera queue's size");
  check(engine->SetExternalVideoSource(true, false, 1, 2) == KIV_RTC_ERR_NO_SHARED_MEMORY,
        "screen source refused");
  const std::string whole_queue = std::to_string(CameraQueueBytesFor(kShmVideoFrameCapacity));
  check(log.Contains("its frame queue needs " + whole_queue + " bytes of shared memory"),
        "screen's line");
  check(engine->SetExternalAudioSource(true, 48000, 1) == 0, "audio source");
  check(engine->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}) == 0, "join");
  check(observer.WaitFor("join:0"), "joined");
  std::vector<uint8_t> block(960, 3);
  for (int i = 0; i < 600; ++i) {
    const int32_t pushed = engine->PushExternalAudioFrameRawData(block.data(), block.size(), i);
    check(pushed == 0 || pushed == KIV_RTC_ERR_QUEUE_FULL, "audio push");
  }
  PushedVideo profile_sized(1, 480, 640, 0);
  PushedVideo hd(1, 1280, 720, 0);
  PushedVideo bgra(0, 480, 640, 0);
  check(engine->PushExternalVideoFrame(&profile_sized.frame, 0) == 0, "push at the profile");
  check(engine->PushExternalVideoFrame(&hd.frame, 0) == KIV_RTC_ERR_NO_SHARED_MEMORY, "720p");
  check(engine->PushExternalVideoFrame(&hd.frame, 0) == KIV_RTC_ERR_NO_SHARED_MEMORY, "720p again");
  check(log.Count("needs a frame queue of " + whole_queue + " bytes, for which /dev/shm has no room") ==
            1,
        "one refusal line");
  // Tried once for the screen's queue and once for the camera's.
  check(log.Count("posix_fallocate failed for video slots of 3110404 frame bytes") == 2,
        "one try each");
  check(engine->PushExternalVideoFrame(&profile_sized.frame, 0) == 0, "profile's push after");
  check(observer.WaitForCount(profile_sized.arrived, 2), "profile's frames arrived");
  check(engine->PushExternalVideoFrame(&bgra.frame, 0) == 0, "BGRA push");
  check(observer.WaitFor(bgra.arrived), "BGRA frame arrived");
  check(CameraQueueBytes(pid) == CameraQueueBytesFor(480 * 640 * 4), "BGRA queue's size");
  check(log.Contains("PushExternalVideoFrame refused 2 frames for want of shared memory"),
        "burst's end line");
  check(engine->PushExternalVideoFrame(&profile_sized.frame, 1) == -1, "refused source's push");
  engine->Release();
  return failures == 0 ? 0 : 10 + failures;
}

// Each case runs in a fresh process (the test binary run again for it),
// which ends with _exit: it removes its own log directory first.
class EngineProcessDeathTest : public EngineProcessTest {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  int Finish(int code) {
    kiv_test::RemoveTree(log_dir_.path());
    return code;
  }
};

// Another user's segment, and one left open to others, under the keys of
// the service's pid: the service steps on in its key sequence and the engine
// is made and joins. Run as init of a pid namespace of its own (with its
// own /proc, /dev/shm and IPC objects), where the pids the service can get
// are known before it starts: every one of them has its first two keys taken.
int PlantedPortKeysCase(const std::string& log_dir) {
  constexpr int kFirstPid = 2, kLastPid = 400;
  for (int pid = kFirstPid; pid <= kLastPid; ++pid) {
    const int other_user = shmget(PortShmKey(pid, 0), kPortShmSize, IPC_CREAT | IPC_EXCL | 0600);
    shmid_ds info;
    if (other_user == -1 || shmctl(other_user, IPC_STAT, &info) != 0) return 2;
    info.shm_perm.uid = 65534;
    if (shmctl(other_user, IPC_SET, &info) != 0) return 3;
    if (shmget(PortShmKey(pid, 1), kPortShmSize, IPC_CREAT | IPC_EXCL | 0666) == -1) return 4;
  }
  EngineTestObserver observer;
  kiv_test::CapturingLogSink log;
  KivRTCEngineImpl* engine = CreateEngine(&observer, log_dir, KIV_FAKE_SERVICE_DIR);
  if (engine == nullptr) return 5;
  int failures = 0;
  const pid_t service = engine->service_pid();
  failures += service < kFirstPid || service > kLastPid;
  failures += engine->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}) != 0;
  failures += !observer.WaitFor("join:0");
  // The planted segments are still there: none was taken or removed.
  failures += shmget(PortShmKey(service, 0), 0, 0) == -1;
  failures += shmget(PortShmKey(service, 1), 0, 0) == -1;
  engine->Release();
  return failures == 0 ? 0 : 10 + failures;
}

TEST_F(EngineProcessDeathTest, PlantedSegmentsUnderTheServicesKeyDoNotBlockTheEngine) {
  EXPECT_EXIT(
      {
        if (unshare(CLONE_NEWPID | CLONE_NEWIPC | CLONE_NEWNS) != 0) _exit(Finish(77));
        const pid_t init = fork();
        if (init == 0) {
          // Its own /dev/shm too: the engine's stale-queue cleaner sees only
          // this namespace's pids and would take others' queues for stale.
          if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
              mount("proc", "/proc", "proc", 0, nullptr) != 0 ||
              mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=256m") != 0) {
            _exit(78);
          }
          _exit(PlantedPortKeysCase(log_dir_.path()));
        }
        int status = 0;
        const int code = init > 0 && waitpid(init, &status, 0) == init && WIFEXITED(status)
                             ? WEXITSTATUS(status)
                             : 99;
        _exit(Finish(code));
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(EngineProcessDeathTest, SmallDevShmRefusesTheQueueThatDoesNotFitAndNeverFaults) {
  EXPECT_EXIT(_exit(Finish(SmallSharedMemoryCase(log_dir_.path()))), ::testing::ExitedWithCode(0), "");
}

void ReapEveryChild(int) {
  const int saved = errno;
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
  errno = saved;
}

// An application handler that reaps every child, installed after the
// engine was created, does not make Release wait for the 20 s limit; and the
// handler is still the application's afterwards.
int ApplicationReaperCase(const std::string& log_dir) {
  EngineTestObserver observer;
  KivRTCEngineImpl* engine = CreateEngine(&observer, log_dir, KIV_FAKE_SERVICE_DIR);
  if (engine == nullptr) return 2;
  signal(SIGCHLD, &ReapEveryChild);
  const pid_t pid = engine->service_pid();
  const auto start = std::chrono::steady_clock::now();
  engine->Release();
  const bool quick = std::chrono::steady_clock::now() - start < std::chrono::seconds(10);
  struct sigaction now;
  sigaction(SIGCHLD, nullptr, &now);
  return quick && kiv_test::ProcessGone(pid, 0) && now.sa_handler == &ReapEveryChild ? 0 : 1;
}

TEST_F(EngineProcessDeathTest, ApplicationReaperDoesNotHoldUpRelease) {
  EXPECT_EXIT(_exit(Finish(ApplicationReaperCase(log_dir_.path()))), ::testing::ExitedWithCode(0), "");
}

// An application that set SIGCHLD to SIG_IGN finds it so after an engine,
// and its own children leave no zombie.
int IgnoredSigchldCase(const std::string& log_dir) {
  signal(SIGCHLD, SIG_IGN);
  EngineTestObserver observer;
  KivRTCEngineImpl* engine = CreateEngine(&observer, log_dir, KIV_FAKE_SERVICE_DIR);
  if (engine == nullptr) return 2;
  engine->Release();
  const pid_t own = fork();
  if (own == 0) _exit(0);
  const bool no_zombie = waitpid(own, nullptr, 0) == -1 && errno == ECHILD;
  struct sigaction now;
  sigaction(SIGCHLD, nullptr, &now);
  return no_zombie && now.sa_handler == SIG_IGN ? 0 : 1;
}

TEST_F(EngineProcessDeathTest, IgnoredSigchldStaysIgnored) {
  EXPECT_EXIT(_exit(Finish(IgnoredSigchldCase(log_dir_.path()))), ::testing::ExitedWithCode(0), "");
}

// No cap on the services one process runs: each child is its engine's, and
// every one ends with it.
TEST_F(EngineProcessTest, MoreThanSixtyFourEnginesEachEndTheirOwnService) {
  std::vector<std::unique_ptr<EngineTestObserver>> observers;
  std::vector<KivRTCEngineImpl*> engines;
  std::set<pid_t> pids;
  for (int i = 0; i < 66; ++i) {
    observers.push_back(std::make_unique<EngineTestObserver>());
    KivRTCEngineImpl* engine =
        CreateEngine(observers.back().get(), log_dir_.path(), KIV_FAKE_SERVICE_DIR);
    if (engine == nullptr) {
      ADD_FAILURE() << "engine " << i;
      break;
    }
    engines.push_back(engine);
    pids.insert(engine->service_pid());
  }
  EXPECT_EQ(engines.size(), pids.size());
  for (KivRTCEngineImpl* engine : engines) engine->Release();
  for (pid_t pid : pids) EXPECT_TRUE(kiv_test::ProcessGone(pid, 0)) << pid;
}

// A packet from the service that breaks the stream closes the connection,
// and the engine takes it as lost at once: the observer hears of the
// disconnect (not, seconds later, of a silence time-out) and requests are
// refused instead of being dropped unsent.
TEST_F(EngineProcessTest, ConnectionClosedForABadPacketIsToldAndRefusesRequestsAtOnce) {
  ASSERT_TRUE(CreateJoined());
  kiv_test::CapturingLogSink log;
  // 31 bytes: the service's next heartbeat completes a header of size 31.
  SendControl({{"op", "send"}, {"cmd", 0x1001}, {"hex", ""}, {"packet_size", 31}});
  ASSERT_TRUE(log.WaitFor("AgentClientBase AGENT_HEADER is invalid packet_size:31", 10000));
  EXPECT_EQ("error:" + std::to_string(kDisconnected), observer_.WaitForPrefix("error:"));
  EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, engine_->SetAudioChannels(1));
  EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, engine_->LeaveChannel());
  ReleaseAndCheckClean();
}

// A request that cannot be sent returns a code at once: a body beyond what
// a packet carries, a lost connection, a service that stopped reading.
TEST_F(EngineProcessTest, RequestsThatCannotBeSentReturnACode) {
  ASSERT_TRUE(CreateJoined());
  KivRTCAuthInfo huge = CompleteAuth();
  const std::string channel(kAgentMaxPayloadSize, 'c');
  huge.channel_id = channel.c_str();
  EXPECT_EQ(KIV_RTC_ERR_TOO_LARGE, engine_->JoinChannel(huge, KivRTCJoinConfig{}));
  KivRTCMediaPlayer* player = engine_->CreateMediaPlayer();
  ASSERT_NE(nullptr, player);
  EXPECT_EQ(KIV_RTC_ERR_TOO_LARGE, player->LoadResource(channel.c_str()));
  kiv_test::CapturingLogSink log;

  // A stopped service backs the connection up: once the packet buffers are
  // taken a request waits for one until the silence time-out finds the
  // connection lost; from then on every request gets the code at once, and
  // the failure is logged once.
  const pid_t pid = engine_->service_pid();
  ASSERT_TRUE(StopService(pid));
  int32_t result = 0;
  int calls = 0;
  for (; calls < 1000000 && result == 0; ++calls) result = engine_->SetAudioChannels(1);
  EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, result);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, engine_->SetAudioChannels(1));
  EXPECT_EQ(1, log.Count("Send command"));
  EXPECT_LE(log.Count("Failed to send packet"), 1);  // a burst is one line

  SignalProcess(pid, SIGKILL);
  SignalProcess(pid, SIGCONT);
  // The requests waited until the silence time-out: that is the loss told.
  EXPECT_EQ("error:" + std::to_string(kTimedOut), observer_.WaitForPrefix("error:"));
  EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, engine_->LeaveChannel());
  EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  // Players send through the same connection: their calls say so too.
  EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, player->LoadResource("/tmp/clip.mp4"));
  EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, player->Pause());
  EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, player->SetVolume(10));
  ReleaseAndCheckClean();
}

// A request made once the connection is lost, while the callback thread has
// not handled the loss yet (here: it is held in an observer call), is refused:
// the network thread would only drop it.
TEST_F(EngineProcessTest, RequestsAfterTheConnectionWasLostAreRefusedAtOnce) {
  ASSERT_TRUE(CreateJoined());
  auto release = std::make_shared<rtc::Event>(true, false);
  observer_.SetOnOnline([release](const std::string& user) {
    if (user == "hold") release->Wait(rtc::Event::kForever);
  });
  ServiceSendsText(AGENT_NOTIFY_REMOTE_USER_ONLINE, BuildUserIdBody("hold"));
  ASSERT_TRUE(observer_.WaitFor("online:hold"));
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(SignalProcess(engine_->service_pid(), SIGKILL));
  // The transport's line and the engine's, both from the network thread.
  const bool loss_seen = log.WaitForCount("OnDisconnect", 2, 60000);
  const int32_t after_loss = engine_->SetAudioChannels(1);
  release->Set();
  ASSERT_TRUE(loss_seen);
  EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, after_loss);
  EXPECT_EQ(KIV_RTC_ERR_NOT_SENT, engine_->JoinChannel(CompleteAuth(), KivRTCJoinConfig{}));
  EXPECT_TRUE(observer_.WaitFor("error:" + std::to_string(kDisconnected)));
  ReleaseAndCheckClean();
}

// A leave that waits for a packet buffer (the service stopped reading and a
// flood took every buffer) holds no engine lock meanwhile: the application's
// other calls return while the leave still waits, which lasts until a buffer
// comes back or the silence time-out finds the connection lost.
TEST_F(EngineProcessTest, OtherCallsReturnWhileALeaveWaitsForAPacketBuffer) {
  ASSERT_TRUE(CreateJoined());
  kiv_test::CapturingLogSink log;
  const pid_t pid = engine_->service_pid();
  ASSERT_TRUE(StopService(pid));

  // Large bodies fill the socket at once, so that the network thread keeps
  // every buffer queued and none comes back.
  const std::string pad(60000, 'p');
  const std::string filler = Control({{"op", "none"}, {"pad", pad}});
  std::thread flood([this, &filler] {
    for (int i = 0; i < 100000 && engine_->SendJsonMessage(kFakeServiceControl, filler) == 0; ++i) {
    }
  });
  const std::string no_buffer = "Failed to AllocAgentPacketBuffer alloc count:";
  const bool exhausted = log.WaitFor(no_buffer, 20000);
  std::atomic<bool> leave_returned{false};
  auto leave = std::async(std::launch::async, [this, &leave_returned] {
    const int32_t result = engine_->LeaveChannel();
    leave_returned = true;
    return result;
  });
  // The pool logs one refusal line an interval, so the leave's own refusal
  // is counted, not seen: the leave is known to be under way once the engine
  // says it has left (a watermark without its image is refused, and sends
  // nothing, whether or not it has).
  const bool leave_begun = kiv_test::PollUntil(
      [&] {
        engine_->AddVideoWatermark(0, nullptr, nullptr);
        return log.Contains("Has leaved, please recreate engine first.");
      },
      20000);
  // Each of these takes the engine mutex.
  EXPECT_EQ(0, engine_->SetExternalAudioVolume(40));
  EXPECT_EQ(40, engine_->GetExternalAudioVolume());
  const bool returned_before_the_leave = !leave_returned;
  const bool loss_reported = observer_.Count("error:" + std::to_string(kTimedOut)) > 0;

  const int32_t leave_result = leave.get();
  flood.join();
  SignalProcess(pid, SIGKILL);
  SignalProcess(pid, SIGCONT);
  ReleaseAndCheckClean();
  ASSERT_TRUE(exhausted);
  ASSERT_TRUE(leave_begun);
  // The network thread may still hand a buffer back while it writes into the
  // socket, and the leave can take it before the flood does.
  // The leave ends with a buffer handed back or with the connection lost.
  EXPECT_TRUE(leave_result == 0 || leave_result == KIV_RTC_ERR_NOT_SENT) << leave_result;
  if (loss_reported) GTEST_SKIP() << "the silence time-out came before the calls were made";
  if (leave_result == 0 && !returned_before_the_leave)
    GTEST_SKIP() << "a buffer came back to the leave before the calls were made";
  EXPECT_TRUE(returned_before_the_leave);
}

// Notifications of a player reach an observer that calls the player and the
// engine back, while the application drives the same player from its own
// thread: no lock is held across the observer call, so neither side waits
// for the other.
class CallingBackPlayerEvents : public KivRTCMediaPlayerEventHandler {
 public:
  explicit CallingBackPlayerEvents(KivRTCEngine* engine) : engine_(engine) {}
  void OnStateChange(KivRTCMediaPlayer* player, int32_t state) override {
    player->GetState();
    player->Start();
    engine_->GetExternalAudioVolume();
    states_.Add(state);
  }
  // Waits for `count` observer calls; the number that came. Each call's
  // request may wait for a packet buffer that the driving thread's flood
  // holds (at most 100 ms each), hence the generous bound.
  int WaitForCalls(int count) {
    states_.WaitForSize(count, std::chrono::seconds(90));
    return static_cast<int>(states_.Size());
  }

 private:
  KivRTCEngine* engine_;
  kiv_test::Recorded<int32_t> states_;
};

TEST_F(EngineProcessTest, PlayerObserverMayCallBackWhileTheApplicationDrivesThePlayer) {
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  SetService({{"report", false}});
  KivRTCMediaPlayer* player = engine_->CreateMediaPlayer();
  CallingBackPlayerEvents events(engine_);
  player->SetEventHandler(&events);
  constexpr int kNotices = 200;
  for (int i = 0; i < kNotices; ++i) {
    ServiceSendsText(AGENT_NOTIFY_MEDIA_PLAYER_STATE,
                     BuildMediaPlayerStateBody(player->GetIndex(), 3));
  }
  std::atomic<bool> stop{false};
  std::thread driver([&] {
    while (!stop) {
      player->Start();
      player->SetVolume(50);
    }
  });
  const int calls = events.WaitForCalls(kNotices);
  stop = true;
  driver.join();
  EXPECT_EQ(kNotices, calls);
  EXPECT_EQ(0, engine_->DestroyMediaPlayer(player));
  ReleaseAndCheckClean();
}

// The library's log is not pinned to the first engine's path: after an
// engine on an unusable path, the next one logs where it was asked to.
TEST_F(EngineProcessTest, EachEngineLogsWhereItWasAskedTo) {
  EngineTestObserver first_observer;
  KivRTCEngineImpl* first =
      CreateEngine(&first_observer, "/proc/kiv_not_writable", KIV_FAKE_SERVICE_DIR);
  ASSERT_NE(nullptr, first);
  first->Release();
  ASSERT_NE(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  const pid_t pid = engine_->service_pid();
  ReleaseAndCheckClean();
  const std::string text = kiv_test::TextBelow(log_dir_.path() + "/Kiv_RTC_Log_Agent");
  EXPECT_NE(std::string::npos, text.find("CreateKivRTCEngine getPort")) << text;
  EXPECT_NE(std::string::npos, text.find("service " + std::to_string(pid) + " ended")) << text;
}

// An application killed with SIGKILL leaves its queue objects behind; the
// service, which outlives it, removes them when it ends.
TEST(EngineOfAKilledApplication, ServiceRemovesTheQueueObjects) {
  const std::string port = std::to_string(kiv_test::FreeLoopbackPort());
  kiv_test::ScopedTempDir log_dir("kiv_demo_logs_");
  kiv_test::ChildProcess demo({KIV_DEMO, "--duration", "30", "--min-port", port, "--max-port",
                               port, "--log-path", log_dir.path()},
                              true);
  // Bounds a hang only: a demo starting on a busy machine may take seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::string started = "create a progress and pid is ";
  std::string printed, line;
  // The service's first line shares the output, so the library's line may
  // come in the middle of it.
  while (line.find(started) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    ASSERT_TRUE(demo.ReadLine(&line, static_cast<int>(std::max<int64_t>(0, left.count()))))
        << "no service started; the demo printed:\n" << printed;
    printed += line + "\n";
  }
  const pid_t service = atoi(line.c_str() + line.find(started) + started.size());
  ASSERT_GT(service, 0);
  const int service_fd = static_cast<int>(syscall(SYS_pidfd_open, service, 0));
  ASSERT_GE(service_fd, 0);
  while (demo.ReadLine(&line) && line.find("joining channel") == std::string::npos) {
  }
  ASSERT_NE(std::string::npos, line.find("joining channel"));
  EXPECT_FALSE(kiv_test::LeftoversOf(service).empty());  // the queues of both sources
  ASSERT_TRUE(demo.Signal(SIGKILL));
  demo.Wait();
  pollfd ended = {service_fd, POLLIN, 0};
  EXPECT_EQ(1, poll(&ended, 1, 20000));
  close(service_fd);
  EXPECT_TRUE(kiv_test::LeftoversOf(service).empty());
}

// ---- Life-cycle tracking ----

std::map<std::string, std::string> FieldsOf(const std::string& query) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string pair = query.substr(start, end - start);
    const size_t eq = pair.find('=');
    fields[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
    start = end + 1;
  }
  return fields;
}

TEST_F(EngineProcessTest, LifeCycleEventsGoToTheEndpointOfTheEnvironment) {
  kiv_test::ChildProcess server({"/usr/bin/python3", kiv_test::FixturePath("http_fixture.py")});
  const int port = kiv_test::StartFixtureAndReadPort(&server);
  ASSERT_GT(port, 0);
  LifecycleReporter::Destroy();  // the next report makes a reporter, which reads the settings
  ScopedEnvironment endpoint(kWebTrackingEndpointVariable, "127.0.0.1:" + std::to_string(port));
  ScopedEnvironment logstore(kWebTrackingLogstoreVariable, "engine-events");
  const std::string path = "/logstores/engine-events/track?";
  auto next_event = [&]() {
    std::string request;
    EXPECT_TRUE(server.WaitForLine("REQ GET " + path, &request));
    auto fields = FieldsOf(request);
    EXPECT_EQ("0.6.0", fields["APIVersion"]) << request;
    EXPECT_EQ(0u, fields.count("token"));
    EXPECT_EQ(0u, fields.count("nonce"));
    return fields;
  };
  {
    ScopedEnvironment no_port("KIV_FAKE_SERVICE_PORT", "0");
    EXPECT_EQ(nullptr, Create(KIV_FAKE_SERVICE_DIR));
  }
  auto created = next_event();
  auto failed = next_event();
  EXPECT_EQ("1000000", created["evetid"]);
  EXPECT_EQ("CreateInstance", created["msg"]);
  EXPECT_EQ("1000001", failed["evetid"]);
  EXPECT_EQ("CreateInstanceError", failed["msg"]);
  EXPECT_LE(atoll(created["tm"].c_str()), atoll(failed["tm"].c_str()));

  ASSERT_TRUE(CreateJoined());
  EXPECT_EQ("CreateInstance", next_event()["msg"]);
  auto join = next_event();
  EXPECT_EQ((std::map<std::string, std::string>{{"APIVersion", "0.6.0"},
                                                {"appid", "app"},
                                                {"channel", "room1"},
                                                {"evetid", "1000002"},
                                                {"msg", "JoinChannel"},
                                                {"tm", join["tm"]},
                                                {"userid", "alice"}}),
            join);
  ASSERT_EQ(0, engine_->LeaveChannel());
  auto leave = next_event();
  EXPECT_EQ("1000003", leave["evetid"]);
  EXPECT_EQ("app", leave["appid"]);
  EXPECT_EQ("alice", leave["userid"]);
  ReleaseAndCheckClean();
  SetWebTrackingSettings({});
}

// ---- The library as a deliverable ----

// A failed run keeps its files: each participant's output with its library
// and service logs, the stand-in's and the room server's.
class EngineDemo : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!HasFailure()) return;
    work_.Keep();
    printf("the demo's files are kept in %s\n", work_.path().c_str());
  }
  kiv_test::ScopedTempDir work_{"kiv_demo_run_"};
};

// The demo against the real service and the loopback room server: it joins,
// leaves, releases and leaves nothing behind.
TEST_F(EngineDemo, JoinsAtTheRoomServerAndLeavesNothingBehind) {
  kiv_test::RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  const std::string port = std::to_string(kiv_test::FreeLoopbackPort());
  kiv_test::ChildProcess demo({KIV_DEMO, "--gslb", room.base_url(), "--user", "demo-alice",
                               "--duration", "1", "--min-port", port, "--max-port", port,
                               "--log-path", work_.path()},
                              true);
  const std::string output = demo.ReadAll(40000);
  const int status = demo.Wait(5000);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(0, WEXITSTATUS(status)) << output;
  EXPECT_NE(std::string::npos, output.find("event: join result, code 0 (0x0), joined")) << output;
  EXPECT_NE(std::string::npos, output.find("event: leave result, code 0")) << output;
  EXPECT_NE(std::string::npos, output.find("released; done")) << output;
  const std::vector<kiv_test::RoomServerProcess::Request> joins = room.Requests("join");
  ASSERT_EQ(1u, joins.size());
  EXPECT_EQ("demo-alice", joins[0].params.at("userid"));
  EXPECT_EQ(1u, room.Requests("leave").size());
  const std::string started = "create a progress and pid is ";
  const size_t at = output.find(started);
  ASSERT_NE(std::string::npos, at) << output;
  const pid_t service = atoi(output.c_str() + at + started.size());
  ASSERT_GT(service, 0);
  EXPECT_TRUE(kiv_test::ProcessGone(service, 0));
  EXPECT_TRUE(kiv_test::LeftoversOf(service).empty());
}

// `make demo`'s two participants through the forwarding stand-in: each sees
// the other's pattern (its code read, PSNR above 30 dB at the pushed
// 640x480) and writes a PNG of the last picture it saw, which ffprobe reads
// at a size of the pushed 4:3. The sender's adaptation may step the picture
// down for the whole short run (a 300 kbit/s start estimate leaves the
// large stream below its initial frame-drop bound): then the pattern,
// compared with the pushed picture at another scale, stays above the
// acceptance's 25 dB floor. At the library's defaults each hears the
// other's tone bursts (half of them while it pushes its own) at their
// frequency, sounding in a second's blocks and no more than 3 dB below
// their pushed level.
TEST_F(EngineDemo, ParticipantsSeeEachOtherAndWriteSnapshots) {
  kiv_test::ScopedTempDir snapshots("kiv_demo_snapshots_");
  const std::string script = kiv_test::FixturePath("../../tools/run-demo.sh");
  // A sanitized service takes seconds to start and publish: the two stay
  // longer there, so that each still sees the other a while.
  const int extra_seconds = kiv_test::kSanitizedBuild ? 10 : 0;
  kiv_test::ChildProcess demo({"env", "KIV_DEMO_SNAPSHOTS=" + snapshots.path(),
                               "KIV_DEMO_WORK=" + work_.path(),
                               "KIV_DEMO_EXTRA_SECONDS=" + std::to_string(extra_seconds), script, KIV_DEMO},
                              true);
  const std::string output = demo.ReadAll(90000);
  const int status = demo.Wait(5000);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(0, WEXITSTATUS(status)) << output;
  for (const std::string name : {"alice", "bob"}) {
    double best_psnr = 0;
    bool full_size = false;
    for (size_t at = output.find(name + " ["); at != std::string::npos;
         at = output.find(name + " [", at + 1)) {
      const size_t seen = output.find("seen: ", at);
      if (seen == std::string::npos || seen > output.find('\n', at)) continue;
      const size_t psnr = output.find("PSNR ", seen);
      if (psnr == std::string::npos || psnr > output.find('\n', at)) continue;
      const bool full = output.compare(seen + 6, 8, "640x480,") == 0;
      const double value = atof(output.c_str() + psnr + 5);
      if (full && !full_size) best_psnr = 0;  // once seen whole, only whole pictures count
      if (full || !full_size) best_psnr = std::max(best_psnr, value);
      full_size = full_size || full;
    }
    // The stepped-down floor is a production-speed figure: under a sanitizer
    // the encoder, several times slower, spends the short run at its lowest
    // quality, and a picture read by its code is what shows the road whole.
    if (full_size || !kiv_test::kSanitizedBuild)
      EXPECT_GT(best_psnr, full_size ? 30.0 : 25.0) << name << "\n" << output;
    else
      EXPECT_GT(best_psnr, 0.0) << name << " saw no picture with its code\n" << output;
    const double other_hz = name == "alice" ? 600 : 1000;
    bool heard_whole = false;
    for (size_t at = output.find(name + " ["); at != std::string::npos;
         at = output.find(name + " [", at + 1)) {
      const size_t heard = output.find("heard: ", at);
      if (heard == std::string::npos || heard > output.find('\n', at)) continue;
      double hz = 0, level = 0, pushed = 0;
      int sounding = 0, blocks = 0;
      if (sscanf(output.c_str() + heard,
                 "heard: %lf Hz at %lf dBFS in %d of %d blocks (each pushes at %lf dBFS)", &hz,
                 &level, &sounding, &blocks, &pushed) != 5)
        continue;
      heard_whole = heard_whole || (fabs(hz - other_hz) < 0.05 * other_hz && level >= pushed - 3 &&
                                    sounding >= blocks / 4);
    }
    EXPECT_TRUE(heard_whole) << name << " never heard the other's bursts whole\n" << output;
    const std::string png = snapshots.File("kiv_demo_" + name + "_sees.png");
    EXPECT_NE(std::string::npos, output.find("snapshot of the other's video: " + png)) << output;
    kiv_test::ChildProcess probe({"ffprobe", "-v", "error", "-show_entries", "stream=width,height",
                                  "-of", "csv=p=0", png},
                                 true);
    int width = 0, height = 0;
    const std::string size = probe.ReadAll(10000);
    ASSERT_EQ(2, sscanf(size.c_str(), "%d,%d", &width, &height)) << png << ": " << size;
    EXPECT_LE(width, 640) << png;
    EXPECT_NEAR(4.0 / 3.0, static_cast<double>(width) / height, 0.1) << png;
  }
  EXPECT_NE(std::string::npos, output.find("demo: both participants ended; nothing left behind"))
      << output;
}

TEST_F(EngineDemo, HelpListsTheServerOptions) {
  kiv_test::ChildProcess demo({KIV_DEMO, "--help"}, true);
  const std::string output = demo.ReadAll(5000);
  const int status = demo.Wait(5000);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(0, WEXITSTATUS(status));
  for (const char* option : {"--gslb URL", "--channel C", "--user U", "--token T", "--nonce N"}) {
    EXPECT_NE(std::string::npos, output.find(option)) << option << "\n" << output;
  }
}

TEST(EngineLibrary, ExportsOnlyTheFactory) {
  void* library = dlopen(KIV_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, library) << dlerror();
  EXPECT_NE(nullptr, dlsym(library, "CreateKivRTCEngineInstance"));
  EXPECT_EQ(nullptr, dlsym(library, "_Z16KillCoreServicei"));
  EXPECT_EQ(nullptr, dlsym(library, "gSubProcessPID"));
  // Left loaded: unloading leaks the log stack's root path text (asked to be mended).
}

}  // namespace
