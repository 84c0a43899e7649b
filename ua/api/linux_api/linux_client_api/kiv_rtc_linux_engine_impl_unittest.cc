#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine_impl.h"

#include <atomic>
#include <future>
#include <mutex>
#include <numeric>
#include <thread>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/linux_api/linux_client_api/linux_engine_test_fixture.h"
#include "ua/api/sdk_impl/audio_data_observer.h"
#include "ua/device_manager/recording_video_sink.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

// A join completion that hands its code to a promise.
void CompleteJoin(void* user, int code) { static_cast<std::promise<int>*>(user)->set_value(code); }

class KivRtcLinuxEngineImplTest : public linux_engine_test::LinuxEngineTest {
 protected:
  LinuxAuthInfo Auth() {
    const JoinRequestInfo request = Request();
    LinuxAuthInfo auth;
    auth.channel = request.channel;
    auth.user_id = request.user_id;
    auth.app_id = request.appid;
    auth.nonce = request.nonce;
    auth.token = request.token;
    auth.gslb = request.gslb;
    auth.agent = request.agent;
    auth.timestamp = request.timestamp;
    return auth;
  }

  // Joins through the scripted provider; the join's answer code.
  int Join(int provider_join_result) {
    std::promise<int> answer;
    const int gslbs = script_.Count("Gslb"), joins = script_.Count("JoinChannel");
    engine_->JoinChannel(Auth(), "alice", &CompleteJoin, &answer);
    EXPECT_TRUE(script_.WaitFor("Gslb", gslbs + 1));
    script_.listener->OnGslbResult(script_.Last("Gslb").invoke_id, 0);
    EXPECT_TRUE(script_.WaitFor("JoinChannel", joins + 1));
    script_.listener->OnJoinRoomResult(script_.Last("JoinChannel").invoke_id,
                                       provider_join_result, "tid-join");
    std::future<int> code = answer.get_future();
    EXPECT_EQ(std::future_status::ready, code.wait_for(std::chrono::seconds(5)));
    return code.get();
  }

  // Runs a task on the SDK looper and waits for it: events queued before ran.
  void FlushLooper() {
    std::promise<void> done;
    PostNamedTask(engine_->sdk_for_testing()->looper_handle(), "test::Flush",
                  [&] { done.set_value(); });
    done.get_future().wait();
  }
};

TEST_F(KivRtcLinuxEngineImplTest, JoinAnswersAndAutoPublishReportsTheRealPublishOutcome) {
  LinuxJoinConfig config;
  config.publish_mode = 0;
  config.recording_mode = 0;
  engine_->ApplyJoinConfig(config);
  // The provider cannot publish without a media transport.
  const int kNoTransport = 0x01070001;
  script_.SetCode("Publish", kNoTransport);
  EXPECT_EQ(0, Join(0));
  ASSERT_TRUE(carrier_.WaitFor("publish " + std::to_string(kNoTransport) + " false"));
  FlushLooper();
  // Without a media transport the publish fails; it must say so, never 0.
  std::vector<std::string> publishes;
  for (const std::string& line : carrier_.Lines()) {
    if (line.compare(0, 8, "publish ") == 0) publishes.push_back(line);
  }
  ASSERT_EQ(1u, publishes.size()) << testing::PrintToString(carrier_.Lines());
  EXPECT_NE("publish 0 true", publishes[0]);
  EXPECT_NE("publish 0 false", publishes[0]);
}

// Video format 0 asks for remote video as H.264 access units: the join
// configuration turns the pass-through decoder on, and a later join asking
// for decoded frames does not turn it off.
TEST_F(KivRtcLinuxEngineImplTest, JoinConfigForEncodedVideoTurnsThePassThroughDecoderOn) {
  kiv_test::CapturingLogSink log;
  LinuxJoinConfig config;
  config.video_format = 1;
  engine_->ApplyJoinConfig(config);
  EXPECT_FALSE(log.Contains("EnableFake264Decoder :"));
  EXPECT_FALSE(webrtc::KivGlobalConfig::IsFake264DecoderEnabled());
  config.video_format = 0;
  engine_->ApplyJoinConfig(config);
  EXPECT_TRUE(log.Contains("EnableFake264Decoder :1"));
  EXPECT_TRUE(webrtc::KivGlobalConfig::IsFake264DecoderEnabled());
  config.video_format = 1;
  engine_->ApplyJoinConfig(config);
  EXPECT_TRUE(webrtc::KivGlobalConfig::IsFake264DecoderEnabled());
}

TEST_F(KivRtcLinuxEngineImplTest, FailedJoinIsAnsweredWithItsCodeAndNoLeaveAnswerFollows) {
  const int kRefused = 0x0102010A;
  EXPECT_EQ(kRefused, Join(kRefused));
  // The engine leaves by itself; answer what the provider reports for it.
  if (script_.WaitFor("LeaveChannelTimeout", 1, 2000)) {
    script_.listener->OnLeaveChannelResult(script_.Last("LeaveChannelTimeout").invoke_id, 0,
                                           "tid-leave");
  }
  FlushLooper();
  FlushLooper();
  EXPECT_FALSE(carrier_.Has("leave ")) << "an unrequested leave answer followed the failure";
  EXPECT_FALSE(carrier_.Has("publish "));
}

// The library may join again as soon as its refused join is answered, while
// the engine's own leave and its answer still wait on the looper: that answer
// stays the own leave's, and the leave the library asks for later is answered.
TEST_F(KivRtcLinuxEngineImplTest, JoinRightAfterARefusalGetsNoAnswerOfTheOwnLeave) {
  const int kRefused = 0x0102010A;
  struct Rejoin {
    KivRtcLinuxEngineImpl* engine;
    LinuxAuthInfo auth;
    std::promise<int> refused, joined;
  } rejoin{engine_.get(), Auth(), {}, {}};
  // The refusal's completion runs on the looper ahead of the own leave's
  // task: the second join comes in there, as early as a library can send it.
  const LinuxEngineCompletion join_again = [](void* user, int code) {
    Rejoin* r = static_cast<Rejoin*>(user);
    r->refused.set_value(code);
    r->engine->JoinChannel(r->auth, "alice", &CompleteJoin, &r->joined);
  };
  engine_->JoinChannel(Auth(), "alice", join_again, &rejoin);
  ASSERT_TRUE(script_.WaitFor("Gslb", 1));
  script_.listener->OnGslbResult(script_.Last("Gslb").invoke_id, 0);
  ASSERT_TRUE(script_.WaitFor("JoinChannel", 1));
  script_.listener->OnJoinRoomResult(script_.Last("JoinChannel").invoke_id, kRefused, "tid-1");
  std::future<int> refused = rejoin.refused.get_future();
  ASSERT_EQ(std::future_status::ready, refused.wait_for(std::chrono::seconds(5)));
  EXPECT_EQ(kRefused, refused.get());
  ASSERT_TRUE(script_.WaitFor("Gslb", 2));
  script_.listener->OnGslbResult(script_.Last("Gslb").invoke_id, 0);
  ASSERT_TRUE(script_.WaitFor("JoinChannel", 2));
  script_.listener->OnJoinRoomResult(script_.Last("JoinChannel").invoke_id, 0, "tid-2");
  std::future<int> joined = rejoin.joined.get_future();
  ASSERT_EQ(std::future_status::ready, joined.wait_for(std::chrono::seconds(5)));
  EXPECT_EQ(0, joined.get());
  FlushLooper();
  EXPECT_FALSE(carrier_.Has("leave ")) << testing::PrintToString(carrier_.Lines());

  engine_->LeaveChannel();
  ASSERT_TRUE(script_.WaitFor("LeaveChannelTimeout", 1));
  script_.listener->OnLeaveChannelResult(script_.Last("LeaveChannelTimeout").invoke_id, 0,
                                         "tid-leave");
  EXPECT_TRUE(carrier_.WaitFor("leave 0")) << testing::PrintToString(carrier_.Lines());
  FlushLooper();
  int leaves = 0;
  for (const std::string& line : carrier_.Lines()) leaves += line.rfind("leave ", 0) == 0;
  EXPECT_EQ(1, leaves);
}

TEST_F(KivRtcLinuxEngineImplTest, PublishBeforeJoinFailsAtOnce) {
  std::promise<int> answer;
  engine_->Publish(&CompleteJoin, &answer);
  EXPECT_EQ(-1, answer.get_future().get());
  EXPECT_EQ(std::vector<std::string>{"publish -1 false"}, carrier_.Lines());
}

TEST_F(KivRtcLinuxEngineImplTest, RemoteUsersComeOnlineWhenTheyPublishAndGoWhenTheyLeave) {
  PublishFeedInfo feeds[2];
  feeds[0].user_id = "bob";
  feeds[0].call_id = "call-bob";
  feeds[0].stream_label = "quorix_stream";
  feeds[0].audio_track = "quorix_audio";
  feeds[1].user_id = "carol";
  feeds[1].call_id = "call-carol";
  feeds[1].stream_label = "quorix_stream";
  feeds[1].screen_share_track = "quorix_video_screen_share";
  SDKEventListener* proxy = engine_->sdk_for_testing()->event_proxy();
  proxy->OnParticipantPublishNotify(feeds, 2);
  FeedInfo left[1] = {{"bob", "session", "call-bob"}};
  proxy->OnParticipantLeaveNotify(left, 1);
  proxy->OnBye(-1);
  FlushLooper();
  EXPECT_EQ((std::vector<std::string>{"online bob", "online carol", "offline bob", "bye -1"}),
            carrier_.Lines());
  // Video of a known call goes to its user; of an unknown call nowhere.
  const uint8_t bytes[4] = {1, 2, 3, 4};
  VideoFrameSample sample;
  sample.data = bytes;
  sample.data_length = 4;
  engine_->OnVideoData("call-carol", 3, sample);
  engine_->OnVideoData("call-nobody", 0, sample);
  EXPECT_TRUE(carrier_.Has("video carol 3 4"));
  EXPECT_FALSE(carrier_.Has("video  "));
  EXPECT_EQ(5u, carrier_.Lines().size());
}

TEST_F(KivRtcLinuxEngineImplTest, NetworkWarningsOfTheSdkReachTheCarrier) {
  SDKEventListener* proxy = engine_->sdk_for_testing()->event_proxy();
  proxy->OnWarning(259, 0);
  proxy->OnWarning(262, 0);
  FlushLooper();
  EXPECT_EQ((std::vector<std::string>{"warning 259", "warning 262"}), carrier_.Lines());
}

// A publisher announcement as the provider reports it: audio and the large camera.
std::unique_ptr<RemotePublisherInfo> Publisher(const std::string& user, const std::string& call) {
  auto publisher = std::make_unique<RemotePublisherInfo>();
  publisher->user_id = user;
  publisher->call_id = call;
  publisher->stream_count = 1;
  RemoteStreamInfo& stream = publisher->streams[0];
  stream.stream_label = "quorix_stream";
  stream.track_count = 2;
  stream.tracks[0] = {"quorix_audio", "audio", 0, 0, 1, "", "ap"};
  stream.tracks[1] = {"quorix_video_camera_large", "video", 1, 1, 1, "vp", ""};
  return publisher;
}

TEST_F(KivRtcLinuxEngineImplTest, PublisherWhoRepublishesUnderANewCallIsSubscribedAgainWithVideo) {
  EXPECT_EQ(0, Join(0));
  for (const char* call : {"call-1", "call-2"}) {
    SCOPED_TRACE(call);
    const int subscribes = script_.Count("Subscribe");
    std::unique_ptr<RemotePublisherInfo> bob = Publisher("bob", call);
    RemotePublisherInfo* list[] = {bob.get()};
    script_.listener->OnParticipantPublishNotify(list, 1);
    ASSERT_TRUE(script_.WaitFor("Subscribe", subscribes + 1));
    const sdk_test::ProviderScript::Call subscribe = script_.Last("Subscribe");
    EXPECT_EQ(call, subscribe.detail);
    const SubscribeStreamEntry& entry = subscribe.subscribe->streams[0];
    EXPECT_EQ(1, entry.audio_track_count);
    ASSERT_EQ(1, entry.video_track_count);
    EXPECT_EQ("quorix_video_camera_large", entry.video_tracks[0].track_label);
    script_.listener->OnSubscribeResult(subscribe.invoke_id, 0, std::string("sub-") + call, "t");
    FlushLooper();
  }
  EXPECT_EQ(2, script_.Count("Subscribe"));
  EXPECT_EQ(0, script_.Count("Resubscribe"));
}

TEST_F(KivRtcLinuxEngineImplTest, PublisherAnnouncedAgainAfterARejoinIsSubscribedAnew) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(0, Join(0));
    const int subscribes = script_.Count("Subscribe");
    std::unique_ptr<RemotePublisherInfo> bob = Publisher("bob", "call-bob");
    RemotePublisherInfo* list[] = {bob.get()};
    script_.listener->OnParticipantPublishNotify(list, 1);
    ASSERT_TRUE(script_.WaitFor("Subscribe", subscribes + 1));
    script_.listener->OnSubscribeResult(script_.Last("Subscribe").invoke_id, 0, "sub-bob", "t");
    FlushLooper();
    engine_->LeaveChannel();
  }
  EXPECT_EQ(2, script_.Count("Subscribe"));
  EXPECT_EQ(0, script_.Count("Resubscribe"));
}

// Writes `count` frames of `width`x`height` I420 with distinct bytes into the
// queue as the library does; their checksums in order.
std::vector<uint64_t> WriteFrames(MappedShmQueue* queue, int count, uint32_t width,
                                  uint32_t height, uint8_t seed) {
  std::vector<uint64_t> sums;
  const uint32_t length = width * height * 3 / 2;
  std::vector<uint8_t> bytes(length);
  for (int i = 0; i < count; ++i) {
    for (uint32_t b = 0; b < length; ++b) bytes[b] = static_cast<uint8_t>(seed + i * 7 + b * 13);
    ShmVideoFrame frame = {};
    frame.format = 1;
    frame.width = width;
    frame.height = height;
    frame.stride_y = width;
    frame.stride_u = frame.stride_v = width / 2;
    frame.data_length = length;
    frame.data = bytes.data();
    uint8_t* slot = queue->ring().SlotToWrite();
    EXPECT_TRUE(slot && WriteShmVideoFrameSlot(slot, frame));
    queue->ring().CommitWrite();
    sums.push_back(kiv_test::RecordingVideoSink::Checksum(bytes.data(), bytes.size()));
  }
  return sums;
}

// Records what reaches the input of `type` from now on.
// The frames of the slots as the input hands them on. The input's aspect
// adaptation to the publication's profile is switched off: these tests
// follow the bytes, the adaptation has tests of its own.
std::shared_ptr<kiv_test::RecordingVideoSink> Watch(KivRtcLinuxEngineImpl* engine, int type) {
  VideoDataInputProxy* input = engine->sdk_for_testing()->media_io()->video_input(type);
  if (input) input->SetTargetResolution(0, 0);
  return kiv_test::RecordingVideoSink::On(input);
}

TEST_F(KivRtcLinuxEngineImplTest, CameraAndScreenFramesReachTheirOwnInputOnceEach) {
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 1, 2));
  auto camera = MappedShmQueue::Map(ShmQueueKind::kCamera, getpid());
  auto screen = MappedShmQueue::Map(ShmQueueKind::kScreen, getpid());
  ASSERT_TRUE(camera && screen);
  const auto camera_frames = Watch(engine_.get(), 0);
  const auto screen_frames = Watch(engine_.get(), 1);

  // Two camera frames and a screen frame a round, each to its own input.
  for (int round = 0; round < 3; ++round) {
    const auto camera_sums = WriteFrames(camera.get(), 2, 64, 48, 10 + round);
    const auto screen_sums = WriteFrames(screen.get(), 1, 32, 16, 90 + round);
    EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(1));
    EXPECT_EQ(-1, engine_->ConsumeExternalVideoFrame(1)) << "a screen push took a camera slot";
    EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(0));
    EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(0));
    EXPECT_EQ(-1, engine_->ConsumeExternalVideoFrame(0));
    EXPECT_EQ(camera_sums, camera_frames->Take(camera_sums.size()));
    EXPECT_EQ(screen_sums, screen_frames->Take(screen_sums.size()));
  }
}

// Strides of 0 are packed rows, as the library checked the frame: it reaches
// the input whatever its format (the input refused such strides). The
// recording sink wants I420; the others stop at the capture conversion.
TEST_F(KivRtcLinuxEngineImplTest, PackedRowsReachTheInput) {
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  auto camera = MappedShmQueue::Map(ShmQueueKind::kCamera, getpid());
  ASSERT_TRUE(camera);
  const auto frames = Watch(engine_.get(), 0);
  kiv_test::CapturingLogSink log;
  // 16 x 9: I420 (two 8 x 5 chroma planes), BGRA, NV12 (one 16 x 5 plane).
  const uint32_t cases[][2] = {{1, 16 * 9 + 2 * 8 * 5}, {0, 16 * 9 * 4}, {3, 16 * 9 + 16 * 5}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(c[1], static_cast<uint8_t>(c[0] + 1));
    ShmVideoFrame frame = {};
    frame.format = c[0];
    frame.width = 16;
    frame.height = 9;
    frame.data_length = c[1];
    frame.data = bytes.data();
    uint8_t* slot = camera->ring().SlotToWrite();
    ASSERT_TRUE(slot && WriteShmVideoFrameSlot(slot, frame)) << c[0];
    camera->ring().CommitWrite();
    EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(0)) << c[0];
    if (c[0] == 1) {
      EXPECT_EQ(std::vector<uint64_t>{kiv_test::RecordingVideoSink::Checksum(bytes.data(), c[1])},
                frames->Take(1));
    }
  }
  // BGRA and NV12 end one conversion burst: one line.
  ASSERT_TRUE(log.WaitFor("Failed to convert capture frame from type 15", 10000));
  EXPECT_EQ(1, log.Count("Failed to convert capture frame from type "));
  EXPECT_FALSE(log.Contains("a stride is shorter than its row"));
}

TEST_F(KivRtcLinuxEngineImplTest, SwitchedOffSourceKeepsItsSlotForALaterPush) {
  // The input and its queue without the application's switch (as a media
  // player sets them up): pushes are answered -2 and leave the slot.
  ASSERT_EQ(0, engine_->SetExternalVideoSourceInternal(true, false, 0, 2));
  auto camera = MappedShmQueue::Map(ShmQueueKind::kCamera, getpid());
  const auto frames = Watch(engine_.get(), 0);
  const auto kept = WriteFrames(camera.get(), 1, 16, 16, 3);
  EXPECT_EQ(-2, engine_->ConsumeExternalVideoFrame(0));
  EXPECT_EQ(-2, engine_->ConsumeExternalVideoFrame(0));
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(0));
  EXPECT_EQ(kept, frames->Take(kept.size()));
}

TEST_F(KivRtcLinuxEngineImplTest, SlotWithALyingHeadIsDroppedWithoutReadingPastIt) {
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  auto camera = MappedShmQueue::Map(ShmQueueKind::kCamera, getpid());
  const auto frames = Watch(engine_.get(), 0);
  kiv_test::CapturingLogSink log;
  // 4K I420 claimed in a slot that holds 1080p at most, then 0x0 and an
  // unknown format: one burst, one line.
  const uint32_t lies[][3] = {{1, 3840, 2160}, {1, 0, 0}, {77, 64, 48}};
  for (const auto& lie : lies) {
    uint8_t* slot = camera->ring().SlotToWrite();
    ShmVideoFrameSlot head = {};
    memcpy(slot, &head, kShmVideoFrameHeadSize);
    ShmVideoFrameSlot* typed = reinterpret_cast<ShmVideoFrameSlot*>(slot);
    typed->format = lie[0];
    typed->width = lie[1];
    typed->height = lie[2];
    typed->data_length = 3840 * 2160 * 3 / 2;
    camera->ring().CommitWrite();
    EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(0));
  }
  EXPECT_EQ(-1, engine_->ConsumeExternalVideoFrame(0)) << "the bad slots were not consumed";
  EXPECT_EQ(1, log.Count("ConsumeExternalVideoFrame dropped a frame: "));
  const auto sums = WriteFrames(camera.get(), 1, 16, 16, 5);
  EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(0));
  // Frames arrive in order: a bad slot handed on would come first.
  EXPECT_EQ(sums, frames->Take(sums.size()));
  EXPECT_TRUE(log.Contains("ConsumeExternalVideoFrame dropped 3 frames before this one"));
}

// A source of 0 Hz or no channels is refused; blocks that are no whole
// number of 16-bit sample frames of the source are dropped, one line a burst.
TEST_F(KivRtcLinuxEngineImplTest, PcmThatCannotBeAudioOfTheSourceIsRefused) {
  EXPECT_EQ(-1, engine_->SetExternalAudioSource(true, 0, 2));
  EXPECT_EQ(-1, engine_->SetExternalAudioSource(true, UINT32_MAX, 2));
  EXPECT_EQ(-1, engine_->SetExternalAudioSource(true, 48000, 0));
  ASSERT_EQ(0, engine_->SetExternalAudioSource(true, 48000, 2));
  auto pcm = MappedShmQueue::Map(ShmQueueKind::kPcm, getpid());
  kiv_test::CapturingLogSink log;
  const int16_t block[160] = {1, 2, 3};
  for (const uint32_t length : {1u, 3u, 2u, 0u}) {
    ASSERT_TRUE(WriteShmPcmFrameSlot(pcm->ring().SlotToWrite(), 1, block, length));
    pcm->ring().CommitWrite();
    EXPECT_EQ(0, engine_->ConsumeExternalAudioFrame()) << length;
  }
  EXPECT_EQ(-1, engine_->ConsumeExternalAudioFrame()) << "the bad blocks were not consumed";
  EXPECT_EQ(1, log.Count("ConsumeExternalAudioFrame dropped a block: "));
  ASSERT_TRUE(WriteShmPcmFrameSlot(pcm->ring().SlotToWrite(), 2, block, sizeof(block)));
  pcm->ring().CommitWrite();
  EXPECT_EQ(0, engine_->ConsumeExternalAudioFrame());
  EXPECT_TRUE(log.Contains("ConsumeExternalAudioFrame dropped 4 blocks before this one"));
}

TEST_F(KivRtcLinuxEngineImplTest, LeaveThenRejoinMapsTheQueuesAnew) {
  ASSERT_EQ(0, Join(0));
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  engine_->LeaveChannel();
  EXPECT_EQ(-1, engine_->ConsumeExternalVideoFrame(0)) << "the queue survived the leave";
  ASSERT_EQ(0, Join(0));
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  auto camera = MappedShmQueue::Map(ShmQueueKind::kCamera, getpid());
  const auto frames = Watch(engine_.get(), 0);
  const auto sums = WriteFrames(camera.get(), 1, 16, 16, 5);
  EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(0));
  EXPECT_EQ(sums, frames->Take(sums.size()));
}

TEST_F(KivRtcLinuxEngineImplTest, EverySourceWorksAgainAfterEachRejoin) {
  const int16_t block[160] = {4, 5, 6};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(0, Join(0));
    ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
    ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 1, 2));
    engine_->SetExternalAudioSource(true, 16000, 1);  // -1 once enabled: the queue is mapped
    auto camera = MappedShmQueue::Map(ShmQueueKind::kCamera, getpid());
    auto screen = MappedShmQueue::Map(ShmQueueKind::kScreen, getpid());
    auto pcm = MappedShmQueue::Map(ShmQueueKind::kPcm, getpid());
    ASSERT_TRUE(camera && screen && pcm);
    const auto camera_frames = Watch(engine_.get(), 0);
    const auto screen_frames = Watch(engine_.get(), 1);
    const auto camera_sums = WriteFrames(camera.get(), 2, 32, 16, 40 + round);
    const auto screen_sums = WriteFrames(screen.get(), 1, 16, 16, 70 + round);
    ASSERT_TRUE(WriteShmPcmFrameSlot(pcm->ring().SlotToWrite(), round, block, sizeof(block)));
    pcm->ring().CommitWrite();
    EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(0));
    EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(0));
    EXPECT_EQ(0, engine_->ConsumeExternalVideoFrame(1));
    EXPECT_EQ(-1, engine_->ConsumeExternalVideoFrame(0));
    EXPECT_EQ(0, engine_->ConsumeExternalAudioFrame());
    EXPECT_EQ(-1, engine_->ConsumeExternalAudioFrame()) << "the block was not taken once";
    EXPECT_EQ(camera_sums, camera_frames->Take(camera_sums.size()));
    EXPECT_EQ(screen_sums, screen_frames->Take(screen_sums.size()));
    engine_->LeaveChannel();
    // What is written into the old mappings now is not read by the engine.
    WriteFrames(screen.get(), 1, 16, 16, 99);
    ASSERT_TRUE(WriteShmPcmFrameSlot(pcm->ring().SlotToWrite(), 9, block, sizeof(block)));
    pcm->ring().CommitWrite();
    EXPECT_EQ(-1, engine_->ConsumeExternalVideoFrame(1)) << "the screen queue survived the leave";
    EXPECT_EQ(-1, engine_->ConsumeExternalAudioFrame()) << "the PCM queue survived the leave";
  }
}

TEST_F(KivRtcLinuxEngineImplTest, PcmBlocksAreConsumedOnceAndDroppedUntilPublished) {
  ASSERT_EQ(0, engine_->SetExternalAudioSource(true, 16000, 1));
  EXPECT_EQ(-1, engine_->SetExternalAudioSource(true, 16000, 1)) << "second enable";
  auto pcm = MappedShmQueue::Map(ShmQueueKind::kPcm, getpid());
  const int16_t block[160] = {1, 2, 3};
  uint8_t* slot = pcm->ring().SlotToWrite();
  ASSERT_TRUE(WriteShmPcmFrameSlot(slot, 7, block, sizeof(block)));
  pcm->ring().CommitWrite();
  EXPECT_EQ(0, engine_->ConsumeExternalAudioFrame());
  EXPECT_EQ(-1, engine_->ConsumeExternalAudioFrame());
  struct Case { int volume; int stored; } cases[] = {{150, 100}, {-5, 0}, {40, 40}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, engine_->SetExternalAudioVolume(c.volume));
    EXPECT_EQ(c.stored, engine_->GetExternalAudioVolume()) << c.volume;
  }
}

TEST_F(KivRtcLinuxEngineImplTest, WatermarkRequestsAreCheckedAgainstTheSlot) {
  auto marks = MappedShmQueue::Map(ShmQueueKind::kWatermark, getpid());
  const uint8_t image[16] = {0x89, 'P', 'N', 'G'};
  ASSERT_TRUE(WriteShmWatermarkSlot(marks->ring().SlotToWrite(), image, sizeof(image)));
  marks->ring().CommitWrite();
  const LinuxWatermarkOptions options;
  struct Case { int type; int64_t marker; int length; } refused[] = {
      {2, 1, 16}, {-1, 1, 16}, {0, 0, 16}, {0, 1, 0},
      {0, 1, static_cast<int>(kShmWatermarkCapacity) + 1}};
  for (const Case& c : refused) {
    EXPECT_EQ(-1, engine_->AddVideoWatermark(c.type, c.marker, c.length, options)) << c.length;
  }
  EXPECT_EQ(-1, engine_->AddVideoWatermark(0, std::string(), options));
  // A source that is neither camera nor screen would reach the camera's mark.
  EXPECT_EQ(-1, engine_->AddVideoWatermark(-1, std::string("file:///mark.png"), options));
  EXPECT_EQ(-1, engine_->ClearVideoWatermark(2));
  EXPECT_EQ(-1, engine_->ClearVideoWatermark(-1));
  // The refusals left the image waiting; a valid request takes it.
  ASSERT_NE(nullptr, marks->ring().SlotToRead());
  engine_->AddVideoWatermark(0, 1, 16, options);
  EXPECT_EQ(nullptr, marks->ring().SlotToRead());
}

// The provider's audio settings run on a thread of their own while the
// caller waits; that thread may reach the engine (a player's report does),
// so the engine calls the SDK core without holding its lock.
TEST_F(KivRtcLinuxEngineImplTest, AudioProfileReachesTheProviderWithoutTheEngineLock) {
  script_.on_call = [this](const std::string& operation) {
    if (operation != "SetAudioProfile") return;
    std::thread provider_thread([this] { engine_->GetExternalAudioVolume(); });
    provider_thread.join();
  };
  EXPECT_EQ(0, engine_->SetAudioProfile(2));
  EXPECT_EQ(1, script_.Count("SetAudioProfile"));
  script_.on_call = nullptr;
}

TEST_F(KivRtcLinuxEngineImplTest, DestructionWithEventsStillQueuedDoesNotDeadlock) {
  ASSERT_EQ(0, Join(0));
  KivSDKInterfaceImpl* sdk = engine_->sdk_for_testing();
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::once_flag open_once;
  const auto open_gate = [&] { std::call_once(open_once, [&] { gate.set_value(); }); };
  PostNamedTask(sdk->looper_handle(), "test::Hold", [opened] { opened.wait(); });
  // Queued behind the held task: each takes the engine mutex when it runs.
  sdk->event_proxy()->OnJoinChannelResult(0);
  sdk->event_proxy()->OnPublishResult(0, "call-1");
  // The looper opens only once the destruction waits for it: the events then
  // run while the destructor is inside that wait, every time.
  std::atomic<bool> waiting{false};
  KivSDKInterfaceImpl::SetDestroyWaitHookForTesting([&] {
    waiting = true;
    open_gate();
  });
  std::promise<void> destroyed;
  std::thread destroyer([&] {
    engine_.reset();
    destroyed.set_value();
  });
  const bool done = destroyed.get_future().wait_for(std::chrono::seconds(10)) ==
                    std::future_status::ready;
  KivSDKInterfaceImpl::SetDestroyWaitHookForTesting(nullptr);
  open_gate();  // Frees the looper should the destruction never have waited.
  EXPECT_TRUE(waiting) << "the destruction did not wait for the looper";
  EXPECT_TRUE(done) << "the engine's destruction deadlocked with queued events";
  if (done) {
    destroyer.join();
  } else {
    destroyer.detach();
  }
}

// The mixed playout reaches the library as 16 kHz mono while recording
// (from the join on): a 10 ms block of 48 kHz stereo becomes 160 samples of
// 2 bytes.
TEST_F(KivRtcLinuxEngineImplTest, RecordedPlayoutIsConvertedForTheLibrary) {
  AudioDataObserver* tap = engine_->sdk_for_testing()->audio_data_observer(257);
  ASSERT_NE(nullptr, tap);
  const std::vector<int16_t> block(960, 1200);
  tap->OnRenderData(block.data(), 480, 4, 2, 48000);
  ASSERT_EQ(0, Join(0));
  tap->OnRenderData(block.data(), 480, 4, 2, 48000);
  ASSERT_EQ(0, engine_->StopRecording());
  tap->OnRenderData(block.data(), 480, 4, 2, 48000);
  std::vector<std::string> audio;
  for (const std::string& line : carrier_.Lines()) {
    if (line.rfind("audio ", 0) == 0) audio.push_back(line);
  }
  EXPECT_EQ(std::vector<std::string>{"audio 160 2 1 16000"}, audio);
}

}  // namespace
