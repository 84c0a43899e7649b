// The engine's media players over the scripted player: commands by index,
// the players' reports as the carrier's notifications, and the players taking
// over the external camera, screen and audio sources.
#include <fstream>
#include <sstream>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/linux_api/linux_client_api/linux_engine_test_fixture.h"
#include "ua/device_manager/recording_video_sink.h"
#include "ua/player/test_support/scripted_media_player.h"

namespace {

// Runs each test against a real engine whose players are scripted ones. A test steers a player
// through its script file or by `DeliverMedia`, and checks three sides: the engine's return
// values, the lines `carrier_` recorded and what reached the SDK's inputs.
class EnginePlayersTest : public linux_engine_test::LinuxEngineTest {
 protected:
  void SetUp() override {
    // Set before the base fixture sets up, so that no player can come from the default factory.
    MediaPlayer::SetFactory(&ScriptedMediaPlayer::Create);
    LinuxEngineTest::SetUp();
  }
  void TearDown() override {
    // The base goes first, so the scripted factory stays in place until its teardown is over;
    // nullptr then restores the default for other tests.
    LinuxEngineTest::TearDown();
    MediaPlayer::SetFactory(nullptr);
  }

  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = files_.path() + "/" + name;
    // The temporary stream closes at the end of this statement, so the script is completely on
    // disk before a player is given its path.
    std::ofstream(path) << text;
    return path;
  }
  // The scripted player made last: the one the newest create made.
  static ScriptedMediaPlayer* Newest() {
    // The pointer is borrowed. It dangles once the index is destroyed or created again, or the
    // engine goes.
    const auto live = ScriptedMediaPlayer::Live();
    return live.empty() ? nullptr : live.back();
  }
  // Creates `index` and loads `script` into it; waits for PREPARED.
  ScriptedMediaPlayer* Prepared(int index, const std::string& script) {
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one.
    EXPECT_EQ(0, engine_->MediaPlayerCreate(index));
    // Taken before anything else can create a player, or it would name the wrong one.
    ScriptedMediaPlayer* player = Newest();
    EXPECT_EQ(0, engine_->MediaPlayerLoadResource(index, script));
    EXPECT_TRUE(carrier_.WaitForSequence({"state " + std::to_string(index) + " 3"}));
    return player;
  }
  VideoDataInputProxy* CameraInput() {
    // Null while the camera has no input, which the tests use to see that it was removed.
    return engine_->sdk_for_testing()->media_io()->video_input(0);
  }
  // Records what reaches the input of `type` from now on.
  std::shared_ptr<kiv_test::RecordingVideoSink> Watch(int type) {
    // The sink belongs to the input present at this moment. After a switch of the source a test
    // has to call this again, or it may be watching an input that is gone.
    return kiv_test::RecordingVideoSink::On(engine_->sdk_for_testing()->media_io()->video_input(type));
  }

  // Destroyed after TearDown, so the scripts stay readable for as long as the engine's players may
  // use them.
  kiv_test::ScopedTempDir files_{"kiv_player_scripts_"};
};

TEST_F(EnginePlayersTest, CommandsReachThePlayerOfTheirIndexAndItsReportsCarryIt) {
  const std::string script =
      Script("clip", "duration=4000\nwidth=640\nheight=480\nfps=25\nsample_rate=48000\n");
  ASSERT_EQ(0, engine_->MediaPlayerCreate(3));
  // Read before `Prepared` creates index 5, after which `Newest` returns that player.
  ScriptedMediaPlayer* other = Newest();
  ScriptedMediaPlayer* player = Prepared(5, script);
  ASSERT_NE(other, player);
  EXPECT_TRUE(carrier_.WaitForSequence({"state 5 2", "state 5 3", "duration 5 4000"}));

  ASSERT_EQ(0, engine_->MediaPlayerStart(5));
  EXPECT_TRUE(carrier_.WaitForSequence({"videoinfo 5 640x480@25", "state 5 4", "progress 5 1000"}));
  EXPECT_EQ(0, engine_->MediaPlayerPause(5));
  EXPECT_EQ(0, engine_->MediaPlayerResume(5));
  EXPECT_EQ(0, engine_->MediaPlayerSeek(5, 2500));
  // One past the script's duration of 4000, the smallest position that has to be refused.
  EXPECT_EQ(-1, engine_->MediaPlayerSeek(5, 4001)) << "the player's refusal is the answer";
  // In a state line the first number is the index and the second the state: 5 answers the pause, 4
  // the resume. The event and the progress of 2500 belong to the accepted seek.
  EXPECT_TRUE(carrier_.WaitForSequence({"state 5 5", "state 5 4", "event 5 300 0",
                                        "progress 5 2500"}));
  EXPECT_EQ(0, engine_->MediaPlayerStop(5));
  EXPECT_TRUE(carrier_.WaitForSequence({"state 5 7"}));
  // The player of index 3 heard none of it: still INITED, so it refuses.
  EXPECT_EQ(kMediaPlayerStateInited, other->state());
  EXPECT_EQ(-1, engine_->MediaPlayerStart(3));
  // The player exists, so an empty path has an answer of its own, apart from the -1 of an unknown
  // index or a refusing player.
  EXPECT_EQ(-2, engine_->MediaPlayerLoadResource(3, ""));
  // Reports still under way must be in before the loop, or a stray line for another index could be
  // missed.
  player->Flush();
  for (const std::string& line : carrier_.Lines()) {
    std::istringstream words(line);
    std::string kind, index;
    // The second word of a line is its index: "progress 5 2500" gives "5". One line about index 3
    // fails the test.
    words >> kind >> index;
    EXPECT_EQ("5", index) << line;
  }
}

TEST_F(EnginePlayersTest, CommandsForAnUnknownIndexAnswerMinusOne) {
  // A live player at another index shows whether a command for 9 falls through to it. The commands
  // run while the table below is being built, in the order written.
  ASSERT_EQ(0, engine_->MediaPlayerCreate(1));
  struct Case {
    const char* name;
    int result;
  } cases[] = {
      {"load", engine_->MediaPlayerLoadResource(9, "/tmp/x")},
      {"start", engine_->MediaPlayerStart(9)},
      {"stop", engine_->MediaPlayerStop(9)},
      {"pause", engine_->MediaPlayerPause(9)},
      {"resume", engine_->MediaPlayerResume(9)},
      {"seek", engine_->MediaPlayerSeek(9, 10)},
      {"video source", engine_->MediaPlayerSetVideoSource(9, true, 0, 2)},
      {"audio source", engine_->MediaPlayerEnableAudioSource(9, true)},
      {"volume", engine_->MediaPlayerSetVolume(9, 50)},
  };
  for (const Case& c : cases) EXPECT_EQ(-1, c.result) << c.name;
  EXPECT_EQ(1u, ScriptedMediaPlayer::Live().size());
  EXPECT_EQ(kMediaPlayerStateInited, Newest()->state()) << "index 1 was reached";
}

TEST_F(EnginePlayersTest, CreatingAnIndexTwiceReplacesItsPlayerAndDestroyingTwiceIsRefused) {
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, engine_->MediaPlayerCreate(3));
  // Kept only to compare addresses: the next create destroys this player, so it must not be
  // dereferenced.
  ScriptedMediaPlayer* first = Newest();
  ASSERT_EQ(0, engine_->MediaPlayerCreate(3));
  ASSERT_EQ(1u, ScriptedMediaPlayer::Live().size()) << "the first player was not destroyed";
  EXPECT_NE(first, Newest());
  EXPECT_EQ(0, engine_->MediaPlayerDestroy(3));
  EXPECT_TRUE(ScriptedMediaPlayer::Live().empty());
  EXPECT_EQ(-1, engine_->MediaPlayerDestroy(3));
  EXPECT_TRUE(log.Contains("MediaPlayerDestroy can not find the player: 3"));
}

TEST_F(EnginePlayersTest, DefaultFactoryMakesTheFFmpegPlayer) {
  MediaPlayer::SetFactory(nullptr);
  ASSERT_EQ(0, engine_->MediaPlayerCreate(0));
  // `Live` lists scripted players only, so a successful create with an empty list means that
  // another kind was made.
  EXPECT_TRUE(ScriptedMediaPlayer::Live().empty());
  EXPECT_EQ(0, engine_->MediaPlayerDestroy(0));
}

TEST_F(EnginePlayersTest, PathIsOpenedAsAFileAndNeverRun) {
  // This file can appear only if a shell interprets one of the paths, which try a separator, both
  // forms of command substitution and a pipe.
  const std::string marker = files_.path() + "/ran";
  const std::string paths[] = {"/nonexistent; touch " + marker, "$(touch " + marker + ")",
                               "`touch " + marker + "`", "/nonexistent | touch " + marker};
  int index = 0;
  for (const std::string& path : paths) {
    // Each path gets a fresh index, so the wait below cannot be satisfied by the failure of an
    // earlier path.
    ASSERT_EQ(0, engine_->MediaPlayerCreate(index));
    ASSERT_EQ(0, engine_->MediaPlayerLoadResource(index, path));
    // The load itself answers 0; that the file cannot be opened arrives later as a notification.
    EXPECT_TRUE(carrier_.WaitForSequence({"state " + std::to_string(index) + " 8",
                                          "event " + std::to_string(index) + " 900 " +
                                              std::to_string(kMediaPlayerErrorStreamFailed)}))
        << path;
    ++index;
  }
  EXPECT_NE(0, access(marker.c_str(), F_OK)) << "a path was run as a command";
}

TEST_F(EnginePlayersTest, PlayerVideoTakesOverTheCameraAndASecondPlayerTakesItFromTheFirst) {
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  // Each switch may give the camera a new input: it is watched anew.
  auto camera_frames = Watch(0);
  const std::string script = Script("video", "width=64\nheight=48\nfps=15\nframes=1\n");
  ScriptedMediaPlayer* first = Prepared(0, script);
  ScriptedMediaPlayer* second = Prepared(1, script);

  // Not published yet: the picture is taken (and freed) without reaching the input.
  first->DeliverMedia();
  // Without the flush the check for no frames could pass merely because the picture had not been
  // handled yet.
  first->Flush();
  EXPECT_EQ(0u, camera_frames->Take(0).size());

  ASSERT_EQ(0, engine_->MediaPlayerSetVideoSource(0, true, 0, 2));
  camera_frames = Watch(0);
  // The application's camera source is off: its frames stay in the queue.
  auto camera = MappedShmQueue::Map(ShmQueueKind::kCamera, getpid());
  ASSERT_TRUE(camera);
  // An I420 picture of 16x16: 256 bytes of luma and 64 for each chroma plane, 384 in all, which
  // fits the strides 16, 8 and 8 below.
  const uint8_t pixels[16 * 16 * 3 / 2] = {};
  ShmVideoFrame frame = {};
  frame.format = 1;
  frame.width = frame.height = frame.stride_y = 16;
  frame.stride_u = frame.stride_v = 8;
  frame.data = pixels;
  frame.data_length = sizeof(pixels);
  // A frame has to be waiting: with an empty queue the consume answers -1 before it looks at
  // whether the source is enabled, and the -2 below would not be reached.
  ASSERT_TRUE(WriteShmVideoFrameSlot(camera->ring().SlotToWrite(), frame));
  camera->ring().CommitWrite();
  EXPECT_EQ(-2, engine_->ConsumeExternalVideoFrame(0));

  first->DeliverMedia();
  first->Flush();
  EXPECT_EQ(1u, camera_frames->Take(1).size());

  ASSERT_EQ(0, engine_->MediaPlayerSetVideoSource(1, true, 0, 2));
  camera_frames = Watch(0);
  first->DeliverMedia();
  first->Flush();
  EXPECT_EQ(0u, camera_frames->Take(0).size()) << "the first player still publishes";
  second->DeliverMedia();
  second->Flush();
  EXPECT_EQ(1u, camera_frames->Take(1).size());
  // Its three pictures came before, during and after its publication. Those that were not
  // published are still taken with 0, not refused.
  EXPECT_EQ((std::vector<int>{0, 0, 0}), first->video_results());

  // The first player giving up what it no longer publishes leaves the
  // second one's input alone.
  ASSERT_EQ(0, engine_->MediaPlayerSetVideoSource(0, false, 0, 2));
  camera_frames = Watch(0);
  second->DeliverMedia();
  second->Flush();
  EXPECT_EQ(1u, camera_frames->Take(1).size());
  ASSERT_EQ(0, engine_->MediaPlayerSetVideoSource(1, false, 0, 2));
  // When the publishing player gives the camera up the input is removed; the application's earlier
  // source does not come back by itself.
  EXPECT_EQ(nullptr, CameraInput());
}

TEST_F(EnginePlayersTest, ScreenPublishingKeepsTheCameraOfTheApplication) {
  ASSERT_EQ(0, engine_->SetExternalVideoSource(true, false, 0, 2));
  ScriptedMediaPlayer* player = Prepared(0, Script("video", "width=32\nheight=16\nfps=10\n"));
  // The third argument chooses the source, 1 for the screen and 0 for the camera.
  ASSERT_EQ(0, engine_->MediaPlayerSetVideoSource(0, true, 1, 2));
  const auto screen_frames = Watch(1);
  player->DeliverMedia();
  player->Flush();
  EXPECT_EQ(1u, screen_frames->Take(1).size());
  EXPECT_NE(nullptr, CameraInput());
}

TEST_F(EnginePlayersTest, VideoInfoCapsThePublishedVideoAtTheLowerBitrateAndIsRelayed) {
  kiv_test::CapturingLogSink log;
  ScriptedMediaPlayer* player =
      Prepared(2, Script("vga", "width=640\nheight=480\nfps=15\nframes=0\n"));
  // Published before the start, so that the video info finds a publication to cap.
  ASSERT_EQ(0, engine_->MediaPlayerSetVideoSource(2, true, 0, 2));
  ASSERT_EQ(0, engine_->MediaPlayerStart(2));
  EXPECT_TRUE(carrier_.WaitForSequence({"videoinfo 2 640x480@15"}));
  player->Flush();
  EXPECT_TRUE(log.Contains("minBitrate=" + std::to_string(330 * 1024) + ",maxBitrate=" +
                           std::to_string(660 * 1024)));
  const std::string cap = "UpdateBitrateInfo---sourceType=0,maxBitrate_bps=" +
                          std::to_string(330 * 1024) + ",maxFramerate=15";
  // The cap is the lower bitrate, 330 * 1024 = 337920, not the upper 675840, and the frame rate is
  // the script's 15.
  EXPECT_EQ(1, log.Count(cap));
  // A new publication takes the cap again.
  engine_->OnPublishResult(0, "call-1");
  // One from the video info and one from the publish result: the cap is remembered, as no second
  // video info came.
  EXPECT_EQ(2, log.Count(cap));
}

TEST_F(EnginePlayersTest, PublishedAudioTakesOverTheExternalStreamOnceForItsFormat) {
  ASSERT_EQ(0, engine_->SetExternalAudioSource(true, 16000, 1));
  ScriptedMediaPlayer* player =
      Prepared(0, Script("song", "sample_rate=44100\nchannels=2\nframes=3\n"));
  // Installed after the application's source was enabled, so only what the player causes is
  // counted.
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, engine_->MediaPlayerEnableAudioSource(0, true));
  ASSERT_EQ(0, engine_->MediaPlayerStart(0));
  EXPECT_TRUE(carrier_.WaitForSequence({"state 0 4", "progress 0 1000"}));
  player->Flush();
  // Three blocks of samples, but one update: the stream changes from 16000 Hz mono to the song's
  // format once and is then kept.
  EXPECT_EQ(1, log.Count("update audio source sampleRate 44100, audioSample.channels 2"));
  EXPECT_EQ((std::vector<int>{0, 0, 0}), player->audio_results());
  // The application's PCM source is off now: its blocks wait in the queue.
  auto pcm = MappedShmQueue::Map(ShmQueueKind::kPcm, getpid());
  ASSERT_TRUE(pcm);
  const int16_t block[160] = {};
  // As with the camera, a block must be waiting, or the consume answers -1 for an empty queue
  // instead of -2.
  ASSERT_TRUE(WriteShmPcmFrameSlot(pcm->ring().SlotToWrite(), 1, block, sizeof(block)));
  pcm->ring().CommitWrite();
  EXPECT_EQ(-2, engine_->ConsumeExternalAudioFrame());

  // Not published: samples are not taken into the stream.
  ASSERT_EQ(0, engine_->MediaPlayerEnableAudioSource(0, false));
  player->DeliverMedia();
  player->Flush();
  // The shorter text matches an update to any format, so a count still at 1 shows that the
  // unpublished samples changed nothing.
  EXPECT_EQ(1, log.Count("update audio source sampleRate"));
}

TEST_F(EnginePlayersTest, PlayersReportWhileCommandsChangeTheMap) {
  ScriptedMediaPlayer* player =
      Prepared(0, Script("steady", "width=16\nheight=16\nsample_rate=16000\n"));
  ASSERT_EQ(0, engine_->MediaPlayerSetVideoSource(0, true, 1, 2));
  constexpr int kRounds = 30, kPerRound = 10, kDeliveries = kRounds * kPerRound;
  // The map changes under the reports' lookups, round after round.
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kPerRound; ++i) player->DeliverMedia();
    // Only indexes 1 to 8 come and go. Index 0 is left alone, so `player` stays valid throughout.
    for (int index = 1; index <= 8; ++index) ASSERT_EQ(0, engine_->MediaPlayerCreate(index));
    for (int index = 8; index >= 1; --index) ASSERT_EQ(0, engine_->MediaPlayerDestroy(index));
  }
  player->Flush();
  const std::vector<int> video = player->video_results();
  // 30 rounds of 10 deliveries give 300 results, so no picture was lost or answered twice.
  ASSERT_EQ(static_cast<size_t>(kDeliveries), video.size());
  // Every picture found its record: taken (0), or refused by a full input (-2).
  for (int result : video) EXPECT_TRUE(result == 0 || result == -2) << result;
  // Audio is not published here, so no full input can refuse it and 0 is the one allowed answer.
  EXPECT_EQ(std::vector<int>(kDeliveries, 0), player->audio_results());
}

TEST_F(EnginePlayersTest, EngineGoesWhilePlayersReport) {
  const std::string script = Script("busy", "width=64\nheight=48\nsample_rate=16000\nframes=20\n");
  for (int index = 0; index < 3; ++index) {
    Prepared(index, script);
    // Indexes 0 and 2 both ask for the camera and 1 for the screen, so the teardown also meets a
    // source that has changed hands.
    ASSERT_EQ(0, engine_->MediaPlayerSetVideoSource(index, true, index % 2, 2));
    ASSERT_EQ(0, engine_->MediaPlayerEnableAudioSource(index, true));
    ASSERT_EQ(0, engine_->MediaPlayerStart(index));
  }
  // No flush comes first, so reports may be in progress while the engine destroys its players; it
  // has to return with none of them left alive.
  engine_.reset();
  EXPECT_TRUE(ScriptedMediaPlayer::Live().empty());
}

}  // namespace
