// Media players end to end: the engine library's player commands travel to
// the real core service, whose engine drives scripted players there, and the
// players' states, progress, duration and video format come back to the
// application's player observer; the real service plays a real clip.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>
#include <string>

#include "gtest/gtest.h"
#include "test/engine/engine_test_observer.h"
#include "test/support/files_below.h"
#include "test/support/free_port.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/api/linux_api/linux_engine/include/kiv_rtc_engine.h"

namespace {

// Runs one engine and its service per test and checks what a player reports back against the
// commands sent to it. SetUp starts the scripted service, and a test that wants the real one calls
// Create again, which swaps the engine. Reports arrive asynchronously as text entries in a
// PlayerEvents list, so the tests wait for a given entry before they issue the next dependent
// command or compare the whole list. Commands without a report of their own are checked in the
// service's log, which is read after the engine is released.
class MediaPlayerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(nullptr, Create(KIV_SCRIPTED_PLAYER_SERVICE_DIR)); }
  // Releases the current engine before making the next, so the fixture holds one at a time. A
  // failed creation leaves null in engine_, which callers must assert on and TearDown tolerates.
  KivRTCEngine* Create(const char* service_dir) {
    if (engine_) engine_->Release();
    const int32_t port = kiv_test::FreeLoopbackPort();
    engine_ = CreateKivRTCEngineInstance(&observer_, port, port, log_dir_.path().c_str(),
                                         service_dir, false);
    return engine_;
  }
  void TearDown() override {
    if (engine_) engine_->Release();
  }

  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = files_.path() + "/" + name;
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the path is handed to a player.
    std::ofstream(path) << text;
    return path;
  }
  // Everything the service logged; complete once the engine was released.
  std::string ServiceLog() { return kiv_test::TextBelow(log_dir_.path() + "/Kiv_RTC_Log_Client"); }

  kiv_test::ScopedTempDir log_dir_{"kiv_player_logs_"};
  kiv_test::ScopedTempDir files_{"kiv_player_files_"};
  EngineTestObserver observer_;
  // Null means there is nothing to release. A test that releases the engine itself must reset
  // this, or TearDown would release it a second time.
  KivRTCEngine* engine_ = nullptr;
};

TEST_F(MediaPlayerProcessTest, PlayerCommandsDriveTheServicesPlayerAndItsReportsComeBack) {
  KivRTCMediaPlayer* player = engine_->CreateMediaPlayer();
  ASSERT_NE(nullptr, player);
  PlayerEvents events;
  // Attached before LoadResource so that the first report, state:2, is caught.
  player->SetEventHandler(&events);
  const std::string script = Script(
      "clip", "duration=4000\nwidth=640\nheight=480\nfps=25\nsample_rate=48000\nchannels=2\n");

  ASSERT_EQ(0, player->LoadResource(script.c_str()));
  ASSERT_TRUE(events.WaitFor("state:3"));
  ASSERT_EQ(0, player->EnableAudioSource(true));
  ASSERT_EQ(0, player->SetVideoSource(true, 0, 2));
  ASSERT_EQ(0, player->SetVolume(30));
  ASSERT_EQ(0, player->Start());
  ASSERT_TRUE(events.WaitFor("progress:1000"));
  EXPECT_EQ(4000u, player->GetDuration()) << "the duration follows PREPARED";
  EXPECT_EQ(1000u, player->GetCurrentPosition());
  EXPECT_EQ(4, player->GetState());  // STARTED

  // Marks where the later waits begin, so an entry from before the controls cannot satisfy them.
  // By the list expected below, five entries precede Pause.
  const size_t before_controls = events.events().size();
  ASSERT_EQ(0, player->Pause());
  ASSERT_TRUE(events.WaitFor("state:5", before_controls));
  // Not waited for separately: the state:4 after state:5 in the full list proves that the resume
  // took effect before the seek.
  ASSERT_EQ(0, player->Resume());
  ASSERT_EQ(0, player->SeekTo(2500));
  ASSERT_TRUE(events.WaitFor("progress:2500", before_controls));
  ASSERT_EQ(0, player->Stop());
  ASSERT_TRUE(events.WaitFor("state:7", before_controls));
  // Comparing the whole list also catches extra, repeated or reordered reports. It is done after
  // state:7, the last entry expected.
  EXPECT_EQ((std::vector<std::string>{"state:2", "state:3", "video:640x480@25", "state:4",
                                      "progress:1000", "state:5", "state:4", "event:300:0",
                                      "progress:2500", "state:7"}),
            events.events());
  EXPECT_EQ(0, engine_->DestroyMediaPlayer(player));

  // The service's engine took the commands that have no notice of their own
  // for this player: its video as the camera, its audio in the player's format.
  engine_->Release();
  engine_ = nullptr;
  const std::string log = ServiceLog();
  // These values mirror SetVideoSource(true, 0, 2): enable 1, sourceType 0, renderMode 2.
  EXPECT_NE(std::string::npos,
            log.find("SetExternalVideoSourceInternal: enable: 1, useTexture: 0, sourceType: 0, "
                     "renderMode: 2"));
  // The 48000 and 2 come from sample_rate and channels in the script, not from an argument of
  // EnableAudioSource.
  EXPECT_NE(std::string::npos,
            log.find("update audio source sampleRate 48000, audioSample.channels 2"));
  EXPECT_NE(std::string::npos, log.find("OnCodecParamtersNotify sampleRate: 48000, channels: 2"));
}

// The two scripts differ in duration and the players get different commands, so a report delivered
// to the wrong player shows up as a foreign entry or a wrong duration.
TEST_F(MediaPlayerProcessTest, TwoPlayersAreKeptApartByTheirIndex) {
  KivRTCMediaPlayer* first = engine_->CreateMediaPlayer();
  KivRTCMediaPlayer* second = engine_->CreateMediaPlayer();
  PlayerEvents first_events, second_events;
  first->SetEventHandler(&first_events);
  second->SetEventHandler(&second_events);
  ASSERT_EQ(0, first->LoadResource(Script("a", "duration=1000\n").c_str()));
  ASSERT_EQ(0, second->LoadResource(Script("b", "duration=7000\n").c_str()));
  ASSERT_TRUE(first_events.WaitFor("state:3"));
  ASSERT_TRUE(second_events.WaitFor("state:3"));
  ASSERT_EQ(0, second->Start());
  // Each report comes from its player's thread after the duration that
  // followed its PREPARED, so the durations are in by then.
  ASSERT_TRUE(second_events.WaitFor("progress:1000"));
  // Seeking without Start yields a progress entry but no state:4, which keeps the first player's
  // list distinct from the second's.
  ASSERT_EQ(0, first->SeekTo(500));
  ASSERT_TRUE(first_events.WaitFor("progress:500"));
  EXPECT_EQ(7000u, second->GetDuration());
  EXPECT_EQ(1000u, first->GetDuration());
  EXPECT_EQ((std::vector<std::string>{"state:2", "state:3", "event:300:0", "progress:500"}),
            first_events.events());
  EXPECT_EQ((std::vector<std::string>{"state:2", "state:3", "state:4", "progress:1000"}),
            second_events.events());
  EXPECT_EQ(0, engine_->DestroyMediaPlayer(first));
  EXPECT_EQ(0, engine_->DestroyMediaPlayer(second));
}

TEST_F(MediaPlayerProcessTest, SourceThatCannotBeOpenedIsReportedAndItsPathNeverRun) {
  KivRTCMediaPlayer* player = engine_->CreateMediaPlayer();
  PlayerEvents events;
  player->SetEventHandler(&events);
  const std::string marker = files_.path() + "/ran";
  // Both the semicolon and the $(...) form would create the marker file if a shell ever
  // interpreted this path.
  const std::string path = "/nonexistent/clip.mp4; touch " + marker + " $(touch " + marker + ")";
  ASSERT_EQ(0, player->LoadResource(path.c_str()));
  // The hexadecimal code equals the decimal 17367043 in the list below. Waiting for it ensures the
  // failed open is over before the marker is looked for.
  ASSERT_TRUE(events.WaitFor("event:900:" + std::to_string(0x01090003)));
  EXPECT_EQ((std::vector<std::string>{"state:2", "state:8", "event:900:17367043"}),
            events.events());
  EXPECT_NE(0, access(marker.c_str(), F_OK)) << "the path was run as a command";
  EXPECT_EQ(0, engine_->DestroyMediaPlayer(player));
}

// The real service plays an ffmpeg-made clip through its FFmpeg player: the
// states, the duration, the video format and the progress come back.
TEST_F(MediaPlayerProcessTest, RealServicePlaysAnFfmpegClip) {
  const std::string clip = files_.path() + "/clip.mp4";
  // Makes 2.5 seconds of 320x240 video at 25 frames per second with stereo sound, the source of
  // the numbers expected below. The test needs an ffmpeg with libx264 on the path; a non-zero exit
  // stops it here.
  ASSERT_EQ(0, system(("ffmpeg -nostdin -loglevel error -f lavfi -i "
                       "testsrc2=size=320x240:rate=25:duration=2.5 -f lavfi -i "
                       "sine=sample_rate=48000:duration=2.5 -ac 2 -c:v libx264 -pix_fmt yuv420p "
                       "-c:a aac '" + clip + "'").c_str()));
  // Replaces the scripted service that SetUp started.
  ASSERT_NE(nullptr, Create(KIV_SERVICE_DIR));
  KivRTCMediaPlayer* player = engine_->CreateMediaPlayer();
  ASSERT_NE(nullptr, player);
  PlayerEvents events;
  player->SetEventHandler(&events);
  ASSERT_EQ(0, player->LoadResource(clip.c_str()));
  ASSERT_TRUE(events.WaitFor("state:3"));
  ASSERT_EQ(0, player->Start());
  ASSERT_TRUE(events.WaitFor("state:4"));
  // No command leads to this state; the player reaches it by itself after playing, so the reports
  // checked below are in by then.
  ASSERT_TRUE(events.WaitFor("state:6"));
  // The margin allows 2470 to 2530, since audio is coded in whole AAC frames of 1024 samples,
  // about 21 ms at 48000 Hz, and can run past the video.
  EXPECT_NEAR(2500, static_cast<int64_t>(player->GetDuration()), 30);
  // One copy gives the searches below a begin and end from the same container. Real playback has
  // no fixed number of progress reports, so single entries are checked instead of the full list.
  const std::vector<std::string> seen = events.events();
  EXPECT_EQ("state:2", seen.front());
  EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), "video:320x240@25"));
  EXPECT_NE(seen.end(), std::find_if(seen.begin(), seen.end(), [](const std::string& e) {
              // Searching backwards from position 0 can match only at the start, which makes this
              // a prefix test for any progress value.
              return e.rfind("progress:", 0) == 0;
            }));
  ASSERT_EQ(0, player->Stop());
  ASSERT_TRUE(events.WaitFor("state:7"));
  EXPECT_EQ(0, engine_->DestroyMediaPlayer(player));
  engine_->Release();
  engine_ = nullptr;
}

}  // namespace
