/*
 * Tests the media player twice over: against a scripted pipeline, where the test decides states,
 * results and positions, and once against the real one with a generated clip. The scripted tests
 * send messages through the handler pointers the player registered and look at what reaches the
 * recording handler. Progress arrives on the player's own thread, so the tests wait for it on a
 * condition variable, and recorded values are copied out under the handler's lock.
 */
#include "ua/player/ff_media_player.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <tuple>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/player/test_support/ffmpeg_test_clips.h"

namespace {

// An upper bound for a failing run; the waits return as soon as their condition holds.
constexpr auto kEventWait = std::chrono::seconds(30);

// A pipeline whose results and positions the test scripts.
class ScriptedPipeline : public FFPlayer {
 public:
  // Reports the state from inside Init, which works because the player's constructor has already
  // set the event handler.
  int Init() override { return Notify(kMediaPlayerStateInited); }
  int Uninit() override { return 0; }
  int Prepare(const char*) override {
    ++prepares;
    return 0;
  }
  int Start() override { return start_result; }
  int Stop() override { return 0; }
  int SeekTo(uint64_t) override { return 0; }
  // Called from the progress thread as well as the test. The last position is kept and repeated,
  // so polling can go on for any time; the list must not be empty, as front() needs an element.
  int64_t GetCurrentPosition() override {
    std::lock_guard<std::mutex> lock(mutex);
    int64_t position = positions.front();
    if (positions.size() > 1)
      positions.pop_front();
    return position;
  }
  void SetEventHandler(FFPlayerEventHandler* handler) override { events = handler; }
  void SetDataHandler(FFPlayerDataHandler* handler) override { data = handler; }

  int Notify(int state) {
    events->OnMsgNotify(kFfpMsgPlaybackStateChanged, state);
    return 0;
  }
  void SetPositions(std::deque<int64_t> p) {
    std::lock_guard<std::mutex> lock(mutex);
    positions = std::move(p);
  }

  FFPlayerEventHandler* events = nullptr;
  FFPlayerDataHandler* data = nullptr;
  int prepares = 0;
  int start_result = 0;
  std::mutex mutex;
  std::deque<int64_t> positions{0};
};

// Records what the player reports. The fields are public, but while callbacks may run a test reads
// them through Get.
class Handler : public MediaPlayerEventHandler, public MediaPlayerDataHandler {
 public:
  void OnStateChange(MediaPlayer* player, int32_t state) override {
    std::lock_guard<std::mutex> lock(mutex_);
    states.push_back(state);
    // Asks the player from inside its own callback, with mutex_ held, so GetDuration must neither
    // block on that callback nor call this handler back.
    if (state == kMediaPlayerStatePrepared)
      duration_at_prepared = player->GetDuration();
    changed_.notify_all();
  }
  // Does not wake anyone, as the two waits look at progress and states alone.
  void OnEventNotify(MediaPlayer*, int32_t event, int32_t code) override {
    std::lock_guard<std::mutex> lock(mutex_);
    events.emplace_back(event, code);
  }
  void OnPlayingProgress(MediaPlayer*, uint64_t position_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    progress.push_back(position_ms);
    changed_.notify_all();
  }
  void OnCodecParamtersNotify(MediaPlayer*, const PlayerCodecParams* params) override {
    std::lock_guard<std::mutex> lock(mutex_);
    codecs.push_back(*params);
  }
  int OnMediaPlayerVideoData(MediaPlayer*, PlayerVideoFrame frame) override {
    // The picture buffer is handed over to the handler, which frees it; the audio buffer is merely
    // counted.
    free(frame.data);
    std::lock_guard<std::mutex> lock(mutex_);
    ++pictures;
    return 0;
  }
  int OnMediaPlayerAudioData(MediaPlayer*, PlayerAudioFrame frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    pcm_bytes += frame.size;
    return 0;
  }
  int OnMediaPlayerVideoInfoChange(MediaPlayer*, int, int, int) override { return 0; }

  // Counts reports since the handler was made, so a later wait has to ask for the running total.
  bool WaitProgress(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kEventWait, [&] { return progress.size() >= n; });
  }
  // True once the state has been seen, even if the player has moved on since.
  bool WaitState(int32_t state) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kEventWait, [&] {
      return std::find(states.begin(), states.end(), state) != states.end();
    });
  }
  // Returns a copy, so the caller can look at it after the lock is gone.
  template <typename T>
  T Get(T Handler::*member) {
    std::lock_guard<std::mutex> lock(mutex_);
    return this->*member;
  }

  std::vector<int32_t> states;
  std::vector<std::pair<int, int>> events;
  std::vector<uint64_t> progress;
  std::vector<PlayerCodecParams> codecs;
  int pictures = 0;
  int64_t pcm_bytes = 0;
  // Differs from the -1 that GetDuration can return, which tells an unasked duration from an
  // unknown one.
  int64_t duration_at_prepared = -2;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

class FFMediaPlayerTest : public ::testing::Test {
 protected:
  FFMediaPlayerTest() {
    auto pipeline = std::make_unique<ScriptedPipeline>();
    pipeline_ = pipeline.get();
    player_ = std::make_unique<FFMediaPlayer>(std::move(pipeline));
    // Runs before the handlers are set, so the INITED message changes the state and is recorded
    // nowhere.
    player_->Init();
    player_->SetEventHandler(&handler_);
    player_->SetDataHandler(&handler_);
  }
  // Starts with the pipeline STARTED and the positions given.
  void StartWith(std::deque<int64_t> positions) {
    pipeline_->SetPositions(std::move(positions));
    // The scripted Start sends no state message, so the test sends it. Without it the progress
    // thread would not poll.
    pipeline_->Notify(kMediaPlayerStateStarted);
    ASSERT_EQ(0, player_->Start());
  }

  // Members are destroyed in reverse order: the player goes first and joins its thread while
  // handler_ still exists. pipeline_ points into the player and is valid as long as the player is.
  Handler handler_;
  ScriptedPipeline* pipeline_;
  std::unique_ptr<FFMediaPlayer> player_;
};

TEST_F(FFMediaPlayerTest, NullPathIsRefusedWithoutThePipeline) {
  EXPECT_EQ(-1, player_->Prepare(nullptr));
  EXPECT_EQ(0, pipeline_->prepares);
  EXPECT_EQ(0, player_->Prepare("clip.mp4"));
  EXPECT_EQ(1, pipeline_->prepares);
}

// Each operation names itself and the pipeline's answer at info level.
TEST_F(FFMediaPlayerTest, OperationsLogTheirNameAndThePipelinesAnswer) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  pipeline_->SetPositions({1234});
  player_->Prepare(nullptr);
  player_->GetDuration();
  player_->GetCurrentPosition();
  player_->SeekTo(700);
  for (const char* line :
       {"MediaPlayer::Prepare()", "MediaPlayer::Prepare() path is NULL",
        "MediaPlayer::GetDuration()", "MediaPlayer::GetDuration() player return duration = -1",
        "MediaPlayer::GetCurrentPosition()",
        "MediaPlayer::GetCurrentPosition() player return pos = 1234", "MediaPlayer::SeekTo()",
        "MediaPlayer::SeekTo() millisecond = 700", "MediaPlayer::SeekTo() player SeekTo ret = 0"})
    EXPECT_EQ(1, log.CountExact(line)) << line;
}

TEST_F(FFMediaPlayerTest, InitedBeforeTheHandlersReachesNone) {
  EXPECT_EQ(kMediaPlayerStateInited, player_->state());
  EXPECT_TRUE(handler_.Get(&Handler::states).empty());
}

// Position 0 is never reported; a report needs a second's advance.
TEST_F(FFMediaPlayerTest, ReportsPositionsASecondApart) {
  // 1500 is the first report; 2000 is less than 1500 + 1000 and is skipped, 2600 is past 2500 and
  // goes out.
  StartWith({0, 0, 1500, 1500, 2000, 2000, 2600});
  ASSERT_TRUE(handler_.WaitProgress(2));
  EXPECT_EQ((std::vector<uint64_t>{1500, 2600}), handler_.Get(&Handler::progress));
  // A successful backward seek makes the next position a report.
  pipeline_->SetPositions({-1, 300});
  // Until the seek succeeds, 300 is below the last report and stays unreported, so it does not
  // matter when the thread first polls it. The -1 must not be reported at all.
  ASSERT_EQ(0, player_->SeekTo(300));
  ASSERT_TRUE(handler_.WaitProgress(3));
  EXPECT_EQ(300u, handler_.Get(&Handler::progress)[2]);
  player_->Stop();
}

TEST_F(FFMediaPlayerTest, StartAfterCompletedRestartsProgressOnlyOnSuccess) {
  StartWith({2000});
  ASSERT_TRUE(handler_.WaitProgress(1));
  // A refused Start leaves the running progress thread alone.
  pipeline_->start_result = -1;
  EXPECT_EQ(-1, player_->Start());
  // Exactly 1000 above the last report, which is enough.
  pipeline_->SetPositions({3000});
  ASSERT_TRUE(handler_.WaitProgress(2));
  // In COMPLETED the old thread ends; a refused restart starts none.
  pipeline_->Notify(kMediaPlayerStateCompleted);
  EXPECT_EQ(-1, player_->Start());
  pipeline_->SetPositions({500});
  pipeline_->Notify(kMediaPlayerStateStarted);
  // The restart that succeeds reports the smaller position at once.
  pipeline_->Notify(kMediaPlayerStateCompleted);
  pipeline_->start_result = 0;
  size_t before = handler_.Get(&Handler::progress).size();
  EXPECT_EQ(2u, before);
  ASSERT_EQ(0, player_->Start());
  // Sent after Start, since the new thread polls nothing while the state is COMPLETED.
  pipeline_->Notify(kMediaPlayerStateStarted);
  ASSERT_TRUE(handler_.WaitProgress(3));
  EXPECT_EQ(500u, handler_.Get(&Handler::progress)[2]);
  player_->Stop();
}

// The cases build on each other: the first moves the state to PREPARED and the later ones expect
// it to stay there. Values 9 and -1 are no states, so the handler hears the old state again.
// Completion and buffering messages reach it as nothing.
TEST_F(FFMediaPlayerTest, RelaysPipelineMessages) {
  struct Case {
    int msg, arg;
    int32_t state_after;
    std::vector<int32_t> states;
    std::vector<std::pair<int, int>> events;
  } cases[] = {
      {kFfpMsgPlaybackStateChanged, kMediaPlayerStatePrepared, kMediaPlayerStatePrepared, {3}, {}},
      {kFfpMsgPlaybackStateChanged, 9, kMediaPlayerStatePrepared, {3}, {}},
      {kFfpMsgPlaybackStateChanged, -1, kMediaPlayerStatePrepared, {3}, {}},
      {kFfpMsgSeekComplete, 0, kMediaPlayerStatePrepared, {}, {{300, 0}}},
      {kFfpMsgError, kMediaPlayerErrorStreamFailed, kMediaPlayerStatePrepared, {},
       {{900, 0x01090003}}},
      {kFfpMsgCompleted, 0, kMediaPlayerStatePrepared, {}, {}},
      {kFfpMsgBufferingStart, 0, kMediaPlayerStatePrepared, {}, {}},
      {kFfpMsgBufferingEnd, 0, kMediaPlayerStatePrepared, {}, {}},
  };
  for (const Case& c : cases) {
    // A new handler per case holds that case's calls and no others.
    Handler handler;
    player_->SetEventHandler(&handler);
    pipeline_->events->OnMsgNotify(c.msg, c.arg);
    EXPECT_EQ(c.state_after, player_->state()) << c.msg << " " << c.arg;
    EXPECT_EQ(c.states, handler.Get(&Handler::states)) << c.msg << " " << c.arg;
    EXPECT_EQ(c.events, handler.Get(&Handler::events)) << c.msg << " " << c.arg;
  }
  // The last handler of the loop is gone by now, so the player must not keep its address.
  player_->SetEventHandler(&handler_);
}

TEST_F(FFMediaPlayerTest, MediaWithoutDataHandlerIsRefused) {
  PlayerAudioFrame audio;
  EXPECT_EQ(0, pipeline_->data->OnAudioData(audio));
  player_->SetDataHandler(nullptr);
  EXPECT_EQ(-1, pipeline_->data->OnAudioData(audio));
  EXPECT_EQ(-1, pipeline_->data->OnVideoData(PlayerVideoFrame()));
  EXPECT_EQ(-1, pipeline_->data->OnVideoInfoChange(1, 1, 1));
}

// The engine's road: the default factory's player plays an ffmpeg-made clip
// through every state, with its duration read from inside PREPARED.
TEST(MediaPlayerFactoryTest, DefaultPlayerPlaysAClip) {
  TestClips clips;
  std::string path = clips.Make("clip.mp4",
                                "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2.5 -f lavfi -i "
                                "sine=sample_rate=48000:duration=2.5 -c:v libx264 -pix_fmt yuv420p -c:a aac");
  std::unique_ptr<MediaPlayer> player = MediaPlayer::Create();
  ASSERT_TRUE(player);
  Handler handler;
  ASSERT_EQ(0, player->Init());
  player->SetDataHandler(&handler);
  player->SetEventHandler(&handler);
  ASSERT_EQ(0, player->Prepare(path.c_str()));
  ASSERT_TRUE(handler.WaitState(kMediaPlayerStatePrepared));
  EXPECT_NEAR(FfprobeDurationMs(path), handler.Get(&Handler::duration_at_prepared), 1);
  // The codec parameters have to arrive before PREPARED is reported, and once.
  ASSERT_EQ(1u, handler.Get(&Handler::codecs).size());
  ASSERT_EQ(0, player->Start());
  ASSERT_TRUE(handler.WaitState(kMediaPlayerStateStarted));
  // A clip of 2.5 seconds leaves room for two reports a second apart.
  ASSERT_TRUE(handler.WaitProgress(2));
  ASSERT_TRUE(handler.WaitState(kMediaPlayerStateCompleted));
  auto progress = handler.Get(&Handler::progress);
  EXPECT_GE(progress[1], progress[0] + 1000);
  // At 25 pictures a second the clip has about 62, so some may be dropped. The audio below must
  // match to the byte.
  EXPECT_GT(handler.Get(&Handler::pictures), 40);
  EXPECT_EQ(static_cast<int64_t>(FfmpegPcm(path, 1).size()), handler.Get(&Handler::pcm_bytes));
  // The handler is declared after the player and so is destroyed before it. Playback is ended
  // first and the pointers are cleared next, so the player's destructor has no handler left to
  // call.
  EXPECT_EQ(0, player->Uninit());
  player->SetEventHandler(nullptr);
  player->SetDataHandler(nullptr);
}

}  // namespace
