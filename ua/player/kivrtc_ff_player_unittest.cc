/*
 * Plays generated clips through a real FFPlayer and compares what it delivers with the output of
 * ffmpeg and ffprobe. A Recorder serves as both event and data handler: the player's threads
 * append to it, and the test thread waits on its condition variable and then reads copies. The
 * fixture supplies one initialised player and a cache of clips shared by the suite, while tests
 * that run through several sources make a new recorder and player for each, so that counts start
 * at zero. Pictures may be dropped under load, so they are matched by timestamp, whereas PCM has
 * to match in full.
 */
#include "ua/player/kivrtc_ff_player.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/player/test_support/ffmpeg_test_clips.h"

namespace {

// A bound on waits for what a real source does in real time.
constexpr auto kWait = std::chrono::seconds(30);

// A delivered picture reduced to what the tests compare. The digest covers the visible bytes only,
// so the strides the player chose do not matter; expected_size is worked out from those strides to
// check the size it reported.
struct Picture {
  uint64_t timestamp_ms;
  int width, height;
  std::string md5;  // of the rows repacked to the width
  uint32_t size;
  uint32_t expected_size;
  int64_t last_audio_ms;  // of the PCM delivered before it, -1 before any
};

// Records what a player reports; waits for states and messages.
class Recorder : public FFPlayerEventHandler, public FFPlayerDataHandler {
 public:
  // Messages are kept in the order of arrival, across all threads that send them, which the check
  // of buffering spells depends on.
  void OnMsgNotify(int msg, int arg) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({msg, arg});
    changed_.notify_all();
  }
  void OnCodecMsgNotify(const PlayerCodecParams* params) override {
    std::lock_guard<std::mutex> lock(mutex_);
    codec_params_.push_back(*params);
  }
  // The return value settles who owns the buffer. A refusal with -1 leaves frame.data untouched
  // for the player, while 0 takes it over, so it is freed below once the rows are copied.
  int OnVideoData(PlayerVideoFrame frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refuse_video_ > 0) {
      --refuse_video_;
      return -1;
    }
    std::vector<uint8_t> packed;
    const uint8_t* plane = frame.data;
    // Chroma sizes round up, so an odd width of 5 has 3 chroma samples in a row.
    int chroma_h = (frame.height + 1) / 2, chroma_w = (frame.width + 1) / 2;
    // Copies only the visible part of each row and steps over the padding up to the stride, which
    // would otherwise get into the digest.
    for (int y = 0; y < frame.height; ++y)
      packed.insert(packed.end(), plane + y * frame.stride_y, plane + y * frame.stride_y + frame.width);
    plane += frame.stride_y * frame.height;
    for (int stride : {frame.stride_u, frame.stride_v}) {
      for (int y = 0; y < chroma_h; ++y)
        packed.insert(packed.end(), plane + y * stride, plane + y * stride + chroma_w);
      plane += stride * chroma_h;
    }
    // The three planes lie one after another. For 320x240 with strides 320, 160 and 160 this is
    // 76800 + 320 * 120 = 115200 bytes.
    uint32_t expected = frame.stride_y * frame.height + (frame.stride_u + frame.stride_v) * chroma_h;
    // The last audio timestamp is taken under the same lock that OnAudioData uses, so it tells
    // which PCM had arrived before this picture.
    pictures_.push_back({frame.timestamp_ms, frame.width, frame.height,
                         Md5Hex(packed.data(), packed.size()), frame.size, expected,
                         audio_timestamps_.empty() ? -1 : static_cast<int64_t>(audio_timestamps_.back())});
    free(frame.data);
    changed_.notify_all();
    return 0;
  }
  int OnAudioData(PlayerAudioFrame frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // The samples are copied and the buffer is not freed here, unlike that of an accepted picture.
    pcm_.insert(pcm_.end(), frame.data, frame.data + frame.size);
    channels_ = frame.channels;
    sample_rate_ = frame.sample_rate;
    audio_timestamps_.push_back(frame.timestamp_ms);
    return 0;
  }
  int OnVideoInfoChange(int width, int height, int fps) override {
    std::lock_guard<std::mutex> lock(mutex_);
    video_infos_.push_back({width, height, fps});
    return 0;
  }

  // True once `count` messages (msg, arg) arrived; arg -1 matches any.
  bool WaitFor(int msg, int arg = -1, int count = 1) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Counts from the recorder's creation, not from this call, so a message that has already come
    // satisfies the wait at once. To wait for a repeat, pass the higher count.
    return changed_.wait_for(lock, kWait, [&] { return CountLocked(msg, arg) >= count; });
  }
  bool WaitForState(int32_t state) { return WaitFor(kFfpMsgPlaybackStateChanged, state); }
  bool WaitForPictures(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] { return pictures_.size() >= n; });
  }
  int Count(int msg, int arg = -1) {
    std::lock_guard<std::mutex> lock(mutex_);
    return CountLocked(msg, arg);
  }
  // Returns a copy made under the lock, so a test can walk through a list while the player's
  // threads go on appending to the original.
  template <typename T>
  T Get(T Recorder::*member) {
    std::lock_guard<std::mutex> lock(mutex_);
    return this->*member;
  }
  void RefuseVideo(int n) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuse_video_ = n;
  }

  // Public so that tests can name them as member pointers for Get; they are guarded by mutex_ like
  // the rest.
  std::vector<std::pair<int, int>> messages_;
  std::vector<PlayerCodecParams> codec_params_;
  std::vector<Picture> pictures_;
  std::vector<uint8_t> pcm_;
  std::vector<uint64_t> audio_timestamps_;
  std::vector<std::vector<int>> video_infos_;
  int channels_ = 0, sample_rate_ = 0;

 private:
  // The caller holds mutex_, which is not recursive. Since -1 stands for any argument, messages
  // whose argument is really -1 cannot be counted apart.
  int CountLocked(int msg, int arg) {
    int n = 0;
    for (auto& m : messages_)
      n += m.first == msg && (arg == -1 || m.second == arg);
    return n;
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  int refuse_video_ = 0;
};

class FFPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player_.SetEventHandler(&recorder_);
    player_.SetDataHandler(&recorder_);
    ASSERT_EQ(0, player_.Init());
  }
  // The result of Stop is ignored because it is -1 when the test has stopped the player already or
  // never opened a source. It comes first since Uninit does not end playback.
  void TearDown() override {
    player_.Stop();
    player_.Uninit();
  }
  // Prepares `path` and waits for PREPARED.
  void Open(const std::string& path) {
    // The count is taken before Prepare and one more is awaited, so the PREPARED of an earlier
    // open in the same test does not end the wait.
    int prepared = recorder_.Count(kFfpMsgPlaybackStateChanged, kMediaPlayerStatePrepared);
    ASSERT_EQ(0, player_.Prepare(path.c_str()));
    ASSERT_TRUE(recorder_.WaitFor(kFfpMsgPlaybackStateChanged, kMediaPlayerStatePrepared,
                                  prepared + 1))
        << path;
  }
  // Suits the first run of a recorder: a COMPLETED from an earlier run would end the wait
  // immediately.
  void PlayToEnd(const std::string& path) {
    Open(path);
    ASSERT_EQ(0, player_.Start());
    ASSERT_TRUE(recorder_.WaitForState(kMediaPlayerStateCompleted)) << path;
  }

  static TestClips* clips_;
  // Declared before player_ and so destroyed after it, which keeps the handler alive for whatever
  // the player reports while it is destroyed.
  Recorder recorder_;
  FFPlayer player_;

 public:
  static void SetUpTestSuite() { clips_ = new TestClips; }
  static void TearDownTestSuite() {
    delete clips_;
    // The cached paths name clips made by the object just deleted, so they go with it.
    made_.clear();
  }
  // The clip `name`, made once per suite.
  static const std::string& Clip(const std::string& name, const std::string& args) {
    // The name alone is the key: a second call with the same name returns the first file whatever
    // its arguments. Tests that share a name must therefore pass the same arguments, and a
    // different clip needs a new name.
    auto it = made_.find(name);
    if (it == made_.end())
      it = made_.emplace(name, clips_->Make(name, args)).first;
    return it->second;
  }
  static std::map<std::string, std::string> made_;
};

TestClips* FFPlayerTest::clips_ = nullptr;
std::map<std::string, std::string> FFPlayerTest::made_;

// One second at 25 pictures a second: 25 pictures, 40 ms apart. The timestamps and counts expected
// by the tests follow from this.
const char kVideo[] = "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 ";
const char kStereo44[] = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -ac 2 ";
// With -g 10 a key frame comes at least every 10 pictures, 400 ms at this rate, so a seek inside
// the short clip has one near.
const char kH264Aac[] = "-c:v libx264 -pix_fmt yuv420p -g 10 -c:a aac ";

struct ClipCase {
  const char* name;
  std::string args;
  int channels;  // 0: no audio
  int sample_rate;
  bool video;
};

// The same audio and video in three containers, then video alone and audio alone. Between them the
// cases cover mono and stereo, 44100 and 48000 Hz, and both uncompressed and AAC sound.
std::vector<ClipCase> PlayedClips() {
  std::string av = std::string(kVideo) + kStereo44 + kH264Aac;
  return {
      {"av.mp4", av, 2, 44100, true},
      {"av.flv", av, 2, 44100, true},
      {"av.ts", av, 2, 44100, true},
      {"video.mp4", std::string(kVideo) + "-c:v libx264 -pix_fmt yuv420p", 0, 0, true},
      {"mono48.wav", "-f lavfi -i sine=frequency=300:sample_rate=48000:duration=1 -ac 1", 1, 48000,
       false},
      {"stereo48.mp4", "-f lavfi -i sine=frequency=500:sample_rate=48000:duration=1 -ac 2 -c:a aac",
       2, 48000, false},
  };
}

// Every delivered picture equals ffmpeg's picture of its pts (within 1 ms,
// of `expected`, ffmpeg's pictures by pts); the pts of those delivered.
std::set<int64_t> ExpectEachPictureOfFfmpeg(const std::map<int64_t, std::string>& expected,
                                            const std::vector<Picture>& pictures) {
  std::set<int64_t> delivered;
  for (const Picture& p : pictures) {
    EXPECT_EQ(p.expected_size, p.size);
    // Finds the first ffmpeg picture at or after the timestamp less 1 ms; the next check sets the
    // upper bound. A picture at 40 finds 40, while one at 42 searches from 41, finds 80 and fails.
    // With 40 ms between pictures the window holds one at most.
    auto it = expected.lower_bound(static_cast<int64_t>(p.timestamp_ms) - 1);
    if (it == expected.end() || it->first > static_cast<int64_t>(p.timestamp_ms) + 1) {
      // A non-fatal failure, so the remaining pictures are still compared.
      ADD_FAILURE() << "no ffmpeg picture at " << p.timestamp_ms;
      continue;
    }
    EXPECT_EQ(it->second, p.md5) << "picture at " << p.timestamp_ms;
    // Stores ffmpeg's pts rather than the delivered timestamp, which may be 1 ms off, so sets from
    // several runs can be merged and counted against `expected`.
    delivered.insert(it->first);
  }
  return delivered;
}

// As above; late pictures may be dropped under load: they are counted, not
// hidden.
void ExpectPicturesOfFfmpeg(const std::string& path, const std::vector<Picture>& pictures) {
  auto expected = FfmpegPictureMd5s(path);
  ASSERT_FALSE(expected.empty());
  ExpectEachPictureOfFfmpeg(expected, pictures);
  // Drops are tolerated up to about half: of 25 pictures, 12 are enough.
  EXPECT_GE(pictures.size(), expected.size() / 2);
  if (pictures.size() != expected.size())
    printf("%s: %zu of %zu pictures dropped\n", path.c_str(), expected.size() - pictures.size(),
           expected.size());
}

// Every delivered picture equals ffmpeg's decode of the same pts, the PCM
// equals ffmpeg's sample for sample, and the duration is ffprobe's.
TEST_F(FFPlayerTest, PlaysClipsEqualToFfmpegDecode) {
  for (const ClipCase& c : PlayedClips()) {
    SCOPED_TRACE(c.name);
    std::string path = Clip(c.name, c.args);
    // New for each clip, so the waits below cannot be met by messages of the clip before, and the
    // list of codec notices holds this run's alone.
    Recorder recorder;
    FFPlayer player;
    player.SetEventHandler(&recorder);
    player.SetDataHandler(&recorder);
    ASSERT_EQ(0, player.Init());
    ASSERT_EQ(0, player.Prepare(path.c_str()));
    ASSERT_TRUE(recorder.WaitForState(kMediaPlayerStatePrepared));
    EXPECT_NEAR(FfprobeDurationMs(path), player.GetDuration(), 1);
    ASSERT_EQ(0, player.Start());
    ASSERT_TRUE(recorder.WaitForState(kMediaPlayerStateCompleted));
    // COMPLETED is still a state that Stop accepts; the run is closed before the recorded data is
    // compared.
    EXPECT_EQ(0, player.Stop());
    player.Uninit();

    if (c.video)
      ExpectPicturesOfFfmpeg(path, recorder.Get(&Recorder::pictures_));
    if (c.channels) {
      auto codec = recorder.Get(&Recorder::codec_params_);
      ASSERT_EQ(1u, codec.size());
      EXPECT_EQ(c.sample_rate, codec[0].sample_rate);
      EXPECT_EQ(c.channels, codec[0].channels);
      EXPECT_EQ(c.channels, recorder.Get(&Recorder::channels_));
      EXPECT_EQ(c.sample_rate, recorder.Get(&Recorder::sample_rate_));
      auto pcm = recorder.Get(&Recorder::pcm_);
      auto reference = FfmpegPcm(path, c.channels);
      // Has to be fatal, because the loop below indexes the reference by the length of the PCM.
      ASSERT_EQ(reference.size(), pcm.size());
      size_t differing = 0;
      // Two bytes make one 16-bit sample, which counts once even if both bytes differ. Writing the
      // bound as i + 1 keeps an empty buffer from wrapping the unsigned size.
      for (size_t i = 0; i + 1 < pcm.size(); i += 2)
        differing += pcm[i] != reference[i] || pcm[i + 1] != reference[i + 1];
      EXPECT_EQ(0u, differing) << "samples differing from ffmpeg's decode";
    }
  }
}

// The read thread's failures and refusals: a source with neither audio nor
// video, a file that does not exist.
TEST_F(FFPlayerTest, SourcesWithoutMediaEndInError) {
  // A subtitle file can be opened but holds nothing to play, while the missing one fails at the
  // open itself; both must end in the same error message.
  std::string srt = clips_->dir() + "/only.srt";
  FILE* f = fopen(srt.c_str(), "w");
  ASSERT_TRUE(f);
  fputs("1\n00:00:00,000 --> 00:00:01,000\nhello\n", f);
  fclose(f);
  for (const std::string& path : {srt, clips_->dir() + "/missing.mp4"}) {
    Recorder recorder;
    FFPlayer player;
    player.SetEventHandler(&recorder);
    player.Init();
    ASSERT_EQ(0, player.Prepare(path.c_str()));
    ASSERT_TRUE(recorder.WaitFor(kFfpMsgError, kMediaPlayerErrorStreamFailed)) << path;
    EXPECT_EQ(kMediaPlayerStateError, player.state());
    // Start accepts ERROR: it closes the failed run, opens the path again and returns -1 because
    // PREPARED never comes.
    EXPECT_EQ(-1, player.Start());  // the reopen fails again
    player.Uninit();
  }
}

TEST_F(FFPlayerTest, RefusesOperationsOutsideTheirStates) {
  std::string path = Clip("av.mp4", std::string(kVideo) + kStereo44 + kH264Aac);
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, player_.Prepare(nullptr));
  EXPECT_EQ(-1, player_.Start());
  EXPECT_EQ(-1, player_.Pause());
  EXPECT_EQ(-1, player_.SeekTo(0));
  EXPECT_EQ(-1, player_.GetCurrentPosition());
  EXPECT_EQ(-1, player_.GetDuration());
  // Each names itself at entry, then its refusal with the state's name.
  for (const char* op : {"Prepare", "Start", "Pause", "SeekTo", "GetCurrentPosition", "GetDuration"})
    EXPECT_EQ(1, log.CountExact(std::string("FFPlayer::") + op + "()")) << op;
  // The gap after "path =" in the first line is the empty text logged for a null path.
  for (const char* line : {"FFPlayer::Prepare() error with path =  player_state = INITED",
                           "FFPlayer::Start() error with invalid state  = INITED",
                           "FFPlayer::Pause() error with invalid state  = INITED",
                           "FFPlayer::SeekTo() error with invalid state  = INITED",
                           "FFPlayer::GetCurrentPosition() error with invalid state  = INITED",
                           "FFPlayer::GetDuration() error with invalid state  = INITED"})
    EXPECT_EQ(1, log.CountExact(line)) << line;
  // From here on the player is PREPARED, where a further Prepare and a Resume are out of place.
  Open(path);
  EXPECT_EQ(-1, player_.Prepare(path.c_str()));
  EXPECT_EQ(-1, player_.Resume());
  int64_t duration = player_.GetDuration();
  ASSERT_GT(duration, 0);
  // The limit itself is a valid target, as only a position beyond the duration is refused.
  EXPECT_EQ(0, player_.SeekTo(duration));
  EXPECT_EQ(-1, player_.SeekTo(duration + 1));
  ASSERT_EQ(0, player_.Start());
  ASSERT_TRUE(recorder_.WaitForState(kMediaPlayerStateStarted));
  EXPECT_EQ(-1, player_.Start());
  // Pause, Resume and Stop change the state before they return, so the next call can follow
  // without a wait.
  EXPECT_EQ(0, player_.Pause());
  EXPECT_EQ(-1, player_.Pause());
  EXPECT_EQ(0, player_.Resume());
  EXPECT_EQ(0, player_.Stop());
  EXPECT_EQ(kMediaPlayerStateStopped, player_.state());
  // STOPPED lies outside the range Stop accepts, so stopping twice is reported.
  EXPECT_EQ(-1, player_.Stop());
}

TEST_F(FFPlayerTest, PauseBeforeTheFirstFrameIsRefused) {
  std::string path = Clip("av.mp4", std::string(kVideo) + kStereo44 + kH264Aac);
  Open(path);
  // No playback thread runs before Start: nothing can be delivered yet.
  EXPECT_EQ(-1, player_.Pause());
  EXPECT_EQ(kMediaPlayerStatePrepared, player_.state());
}

TEST_F(FFPlayerTest, HttpSourcesGetTimeoutAndReconnect) {
  struct Case {
    std::string path;
    bool http;
  } cases[] = {{"https://127.0.0.1:1/none.mp4", true},
               {"http://127.0.0.1:1/none.mp4", true},
               {clips_->dir() + "/none.mp4", false}};
  for (const Case& c : cases) {
    Recorder recorder;
    FFPlayer player;
    player.SetEventHandler(&recorder);
    player.Init();
    ASSERT_EQ(0, player.Prepare(c.path.c_str()));
    // Prepare fills the options before it starts the open, so they can be read here whether or not
    // the source turns out to be reachable.
    const AVDictionaryEntry* timeout = av_dict_get(player.format_options(), "timeout", nullptr, 0);
    const AVDictionaryEntry* reconnect = av_dict_get(player.format_options(), "reconnect", nullptr, 0);
    // Works both ways: the two URLs must have the option with this value, and the plain path must
    // not.
    EXPECT_EQ(c.http, timeout && !strcmp(timeout->value, "30000000")) << c.path;
    EXPECT_EQ(c.http, reconnect && !strcmp(reconnect->value, "1")) << c.path;
    EXPECT_TRUE(recorder.WaitFor(kFfpMsgError));
    player.Uninit();
  }
}

// A listener that accepts and never answers: Stop ends the blocked open
// without ERROR.
TEST_F(FFPlayerTest, StopDuringBlockedUrlOpenEndsWithoutError) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
  ASSERT_EQ(0, listen(listener, 4));
  socklen_t len = sizeof(addr);
  // The address was bound with port 0, which lets the system choose a free port; this reads back
  // which one it was.
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/clip.mp4";
  ASSERT_EQ(0, player_.Prepare(url.c_str()));
  // Wait until the open has connected (the connection is queued).
  int client = accept(listener, nullptr, nullptr);
  ASSERT_GE(client, 0);
  // With no answer from the listener the player is still PREPARING, the lowest state that Stop
  // accepts.
  EXPECT_EQ(0, player_.Stop());
  EXPECT_EQ(0, recorder_.Count(kFfpMsgError));
  EXPECT_EQ(0, recorder_.Count(kFfpMsgPlaybackStateChanged, kMediaPlayerStateError));
  close(client);
  close(listener);
}

TEST_F(FFPlayerTest, SeekReportsTargetAndCompletes) {
  std::string path = Clip("av.mp4", std::string(kVideo) + kStereo44 + kH264Aac);
  Open(path);
  ASSERT_EQ(0, player_.Start());
  ASSERT_TRUE(recorder_.WaitForState(kMediaPlayerStateStarted));
  ASSERT_EQ(0, player_.SeekTo(600));
  // The tolerance is 0: while the seek is pending the position comes from its target, 600 ms kept
  // as 600000 microseconds and divided back.
  EXPECT_NEAR(600, player_.GetCurrentPosition(), 0);
  ASSERT_TRUE(recorder_.WaitFor(kFfpMsgSeekComplete));
  ASSERT_TRUE(recorder_.WaitForState(kMediaPlayerStateCompleted));
  // After COMPLETED a seek plays again, a Start reopens.
  ASSERT_EQ(0, player_.SeekTo(0));
  // SeekTo itself changes the state, so no wait is needed here.
  EXPECT_EQ(kMediaPlayerStateStarted, player_.state());
  // The first seek has already left one such message, so the second is asked for by count.
  EXPECT_TRUE(recorder_.WaitFor(kFfpMsgSeekComplete, -1, 2));
  // Buffering is reported once per spell: every start is ended before the
  // next one.
  bool buffering = false;
  // Walks the messages in order of arrival and requires starts and ends to alternate. A spell
  // still open at the end of the list is allowed, since the player is still running.
  for (const auto& m : recorder_.Get(&Recorder::messages_)) {
    if (m.first == kFfpMsgBufferingStart) {
      EXPECT_FALSE(buffering) << "a second start within one spell";
      buffering = true;
    } else if (m.first == kFfpMsgBufferingEnd) {
      EXPECT_TRUE(buffering) << "an end without a start";
      buffering = false;
    }
  }
  EXPECT_GE(recorder_.Count(kFfpMsgBufferingStart), 1) << "the seek starts a spell";
}

TEST_F(FFPlayerTest, StartAfterCompletedReopensTheSource) {
  std::string path = Clip("av.mp4", std::string(kVideo) + kStereo44 + kH264Aac);
  PlayToEnd(path);
  size_t first_run = recorder_.Get(&Recorder::pictures_).size();
  ASSERT_EQ(0, player_.Start());
  // 0 comes only once the reopened source is PREPARED again.
  EXPECT_EQ(2, recorder_.Count(kFfpMsgPlaybackStateChanged, kMediaPlayerStatePrepared));
  // The recorder adds up the pictures of both runs, so the first run's total is the base and the
  // five more must come from the reopened source.
  ASSERT_TRUE(recorder_.WaitForPictures(first_run + 5));
}

// Without audio the video clock is the master and moves with the pictures.
TEST_F(FFPlayerTest, VideoOnlyPositionAdvances) {
  std::string path = Clip("video2.mp4", "-f lavfi -i testsrc2=size=160x120:rate=25:duration=2 "
                                        "-c:v libx264 -pix_fmt yuv420p");
  Open(path);
  ASSERT_EQ(0, player_.Start());
  // Picture 30 has a pts of at least 29 * 40 = 1160 ms, and a later one if some were dropped. The
  // lower bound of 1000 leaves a margin for the clock, and the upper one is the length of the
  // clip.
  ASSERT_TRUE(recorder_.WaitForPictures(30));
  int64_t position = player_.GetCurrentPosition();
  EXPECT_GE(position, 1000);
  EXPECT_LE(position, 2000);
}

// A refused picture comes again in a new buffer.
TEST_F(FFPlayerTest, RefusedPictureIsOfferedAgain) {
  std::string path = Clip("video.mp4", std::string(kVideo) + "-c:v libx264 -pix_fmt yuv420p");
  // Set before the open, so the refusals meet the very first offers of the run.
  recorder_.RefuseVideo(3);
  Open(path);
  ASSERT_EQ(0, player_.Start());
  ASSERT_TRUE(recorder_.WaitForPictures(1));
  auto pictures = recorder_.Get(&Recorder::pictures_);
  // The first picture accepted is still the one at 0. Had the three refused ones been skipped, it
  // would be at 120 ms or later.
  EXPECT_EQ(0u, pictures[0].timestamp_ms);
}

// Cover art is one picture after the open; a subtitle stream plays along.
TEST_F(FFPlayerTest, CoverArtAndSubtitleStreams) {
  std::string cover = clips_->Make("cover.png", "-f lavfi -i testsrc2=size=64x64 -frames:v 1");
  std::string mp3 = Clip("cover.mp3", "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -i '" +
                                          cover + "' -map 0 -map 1 -c:a libmp3lame -c:v png "
                                          "-disposition:v attached_pic -id3v2_version 3");
  PlayToEnd(mp3);
  // The cover is delivered once, not repeated for the length of the sound.
  EXPECT_EQ(1u, recorder_.Get(&Recorder::pictures_).size());
  EXPECT_EQ(1, recorder_.Get(&Recorder::channels_));
  // The PCM is compared in full, which shows that the single picture neither ends the run early
  // nor costs any sound.
  EXPECT_EQ(FfmpegPcm(mp3, 1), recorder_.Get(&Recorder::pcm_));

  std::string srt = clips_->dir() + "/sub.srt";
  FILE* f = fopen(srt.c_str(), "w");
  ASSERT_TRUE(f);
  fputs("1\n00:00:00,000 --> 00:00:00,800\nhello\n", f);
  fclose(f);
  // The subtitles are input 0, the video 1 and the audio 2; the -map options put them into the
  // file as video, audio, subtitles.
  std::string mkv = Clip("sub.mkv", "-i '" + srt + "' " + kVideo + kStereo44 +
                                        "-map 1 -map 2 -map 0 " + kH264Aac + "-c:s srt");
  // A second pair, because the fixture's recorder already holds the COMPLETED and the PCM of the
  // MP3.
  Recorder recorder;
  FFPlayer player;
  player.SetEventHandler(&recorder);
  player.SetDataHandler(&recorder);
  player.Init();
  ASSERT_EQ(0, player.Prepare(mkv.c_str()));
  ASSERT_TRUE(recorder.WaitForState(kMediaPlayerStatePrepared));
  ASSERT_EQ(0, player.Start());
  ASSERT_TRUE(recorder.WaitForState(kMediaPlayerStateCompleted));
  EXPECT_EQ(FfmpegPcm(mkv, 2), recorder.Get(&Recorder::pcm_));
  ExpectPicturesOfFfmpeg(mkv, recorder.Get(&Recorder::pictures_));
  player.Stop();
  player.Uninit();
}

}  // namespace

namespace {

// Pictures with non-square pixels go out at their square-pixel size, after
// the coded size was announced; a 4:2:2 one is converted before it is scaled.
TEST_F(FFPlayerTest, NonSquarePixelsAreCorrected) {
  // `infos` lists the expected size announcements in order. The corrected width is the coded width
  // times the pixel aspect: 720 * 64 / 45 = 1024, and 720 * 32 / 27 = 853.3, which goes out as the
  // even 854. The height stays the same.
  struct Case {
    const char* name;
    const char* args;
    std::vector<std::vector<int>> infos;
  } cases[] = {
      {"sar420.mp4",
       "-f lavfi -i testsrc2=size=720x576:rate=25:duration=0.4 -vf setsar=64/45 -c:v libx264 "
       "-pix_fmt yuv420p",
       {{720, 576, 25}, {1024, 576, 25}}},
      {"sar422.mp4",
       "-f lavfi -i testsrc2=size=720x480:rate=25:duration=0.4 -vf setsar=32/27 -c:v libx264 "
       "-pix_fmt yuv422p",
       {{720, 480, 25}, {854, 480, 25}}},
      {"square.mp4",
       "-f lavfi -i testsrc2=size=320x240:rate=25:duration=0.4 -c:v libx264 -pix_fmt yuv420p",
       {{320, 240, 25}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Clip(c.name, c.args);
    Recorder recorder;
    FFPlayer player;
    player.SetEventHandler(&recorder);
    player.SetDataHandler(&recorder);
    player.Init();
    ASSERT_EQ(0, player.Prepare(path.c_str()));
    ASSERT_TRUE(recorder.WaitForState(kMediaPlayerStatePrepared));
    ASSERT_EQ(0, player.Start());
    ASSERT_TRUE(recorder.WaitForState(kMediaPlayerStateCompleted));
    player.Stop();
    player.Uninit();
    // Compares the whole list, so a repeated announcement fails too; the clip with square pixels
    // must have just one.
    EXPECT_EQ(c.infos, recorder.Get(&Recorder::video_infos_));
    auto pictures = recorder.Get(&Recorder::pictures_);
    ASSERT_FALSE(pictures.empty());
    // Pictures have to carry the size announced last, not the coded one.
    EXPECT_EQ(c.infos.back()[0], pictures[0].width);
    EXPECT_EQ(c.infos.back()[1], pictures[0].height);
  }
}

// The MP4 over HTTP from a local server plays as the file does.
TEST_F(FFPlayerTest, PlaysOverHttp) {
  std::string path = Clip("av.mp4", std::string(kVideo) + kStereo44 + kH264Aac);
  // Bound only to learn a free port number. It never listens and is closed again so that the
  // server can take the port.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(probe, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
  socklen_t len = sizeof(addr);
  getsockname(probe, reinterpret_cast<sockaddr*>(&addr), &len);
  int port = ntohs(addr.sin_port);
  close(probe);
  // The server runs in the background with its output discarded, so the only thing the command
  // prints is the process id from $!.
  std::string pid = RunCommand("cd '" + clips_->dir() + "' && (/usr/bin/python3 -m http.server " +
                               std::to_string(port) +
                               " --bind 127.0.0.1 >/dev/null 2>&1 & echo $!)");
  ASSERT_FALSE(pid.empty());
  // The destructor ends the server on every way out of the test, including the early return of a
  // failed ASSERT.
  struct KillServer {
    ~KillServer() { RunCommand("kill " + pid); }
    std::string pid;
  } kill_server{pid};
  // Ready once it accepts a connection.
  bool ready = false;
  // Up to 500 tries with 10 ms between them, about 5 seconds of waiting in all. Each try takes a
  // new socket, as one whose connect failed is not reused.
  for (int i = 0; i < 500 && !ready; ++i) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    ready = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(s);
    if (!ready)
      usleep(10000);
  }
  ASSERT_TRUE(ready);
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/av.mp4";
  Open(url);
  EXPECT_NEAR(FfprobeDurationMs(path), player_.GetDuration(), 1);
  // The player drops the pictures that come late against the audio, as a
  // loaded machine makes them, a different few in each run: the test plays
  // the source again, for at most kWait, until every picture of ffmpeg's
  // was delivered in one of the runs (a start from COMPLETED opens the URL
  // anew). Each run's PCM is ffmpeg's sample for sample.
  const std::map<int64_t, std::string> expected = FfmpegPictureMd5s(path);
  ASSERT_FALSE(expected.empty());
  const std::vector<uint8_t> pcm = FfmpegPcm(path, 2);
  const auto end = std::chrono::steady_clock::now() + kWait;
  std::set<int64_t> delivered;
  int runs = 0;
  // The first pass starts from the PREPARED left by Open, and later ones from COMPLETED, so each
  // pass is one whole run of the source.
  while (delivered.size() < expected.size() && std::chrono::steady_clock::now() < end) {
    // The recorder keeps the data of all runs; these sizes mark where the coming run's share
    // begins.
    const size_t heard_before = recorder_.Get(&Recorder::pcm_).size();
    const size_t shown_before = recorder_.Get(&Recorder::pictures_).size();
    ASSERT_EQ(0, player_.Start());
    ++runs;
    // `runs` is also the count awaited: the second run waits for the second COMPLETED, as the
    // first is already recorded.
    ASSERT_TRUE(recorder_.WaitFor(kFfpMsgPlaybackStateChanged, kMediaPlayerStateCompleted, runs));
    const std::vector<uint8_t> heard = recorder_.Get(&Recorder::pcm_);
    // Sound is never excused by load, so one missing or extra byte in any run fails.
    EXPECT_EQ(pcm, std::vector<uint8_t>(heard.begin() + heard_before, heard.end())) << "run " << runs;
    const std::vector<Picture> shown = recorder_.Get(&Recorder::pictures_);
    // Merges the runs: if the first lacks 40 and 80 and the second lacks 120, the two together are
    // complete. A picture dropped in every run stays missing and fails the final check.
    for (int64_t pts : ExpectEachPictureOfFfmpeg(
             expected, std::vector<Picture>(shown.begin() + shown_before, shown.end())))
      delivered.insert(pts);
  }
  printf("%s: %zu of %zu pictures delivered in %d runs\n", url.c_str(), delivered.size(),
         expected.size(), runs);
  EXPECT_EQ(expected.size(), delivered.size()) << "pictures never delivered in " << runs << " runs";
}

}  // namespace

namespace {

// Controls in quick succession while every thread runs, and Stop in the
// middle of an open, a seek and the end of the file: nothing hangs, crashes
// or reports an error.
TEST_F(FFPlayerTest, ControlStormsAndStopsAnywhere) {
  std::string path = Clip("av.mp4", std::string(kVideo) + kStereo44 + kH264Aac);
  Open(path);
  ASSERT_EQ(0, player_.Start());
  ASSERT_TRUE(recorder_.WaitForState(kMediaPlayerStateStarted));
  // The clip may reach its end between two rounds, so the state is looked up before Pause and
  // Resume; a seek then takes a COMPLETED player back to STARTED.
  for (int i = 0; i < 50; ++i) {
    if (player_.state() == kMediaPlayerStateStarted)
      EXPECT_EQ(0, player_.Pause());
    // Targets run 0, 37, 74 and so on, wrapping below 900 ms, so they stay inside the one-second
    // clip. A seek leaves PAUSED as it is, which lets the Resume below follow.
    player_.SeekTo((i * 37) % 900);
    player_.GetCurrentPosition();
    if (player_.state() == kMediaPlayerStatePaused)
      EXPECT_EQ(0, player_.Resume());
  }
  EXPECT_EQ(0, player_.Stop());
  // Stop during the open.
  ASSERT_EQ(0, player_.Prepare(path.c_str()));
  // Nothing waits for PREPARED here; Stop accepts the player before and after that point.
  EXPECT_EQ(0, player_.Stop());
  // Stop right after a seek request.
  Open(path);
  ASSERT_EQ(0, player_.Start());
  // The playback thread may not have reported STARTED yet, but SeekTo takes PREPARED as well.
  ASSERT_EQ(0, player_.SeekTo(500));
  EXPECT_EQ(0, player_.Stop());
  // Stop at the end of the file.
  Recorder recorder;
  // A new pair, since the storm above may have left a COMPLETED in recorder_ that would end the
  // wait too soon.
  FFPlayer player;
  player.SetEventHandler(&recorder);
  player.SetDataHandler(&recorder);
  player.Init();
  ASSERT_EQ(0, player.Prepare(path.c_str()));
  ASSERT_TRUE(recorder.WaitForState(kMediaPlayerStatePrepared));
  ASSERT_EQ(0, player.Start());
  ASSERT_TRUE(recorder.WaitForState(kMediaPlayerStateCompleted));
  EXPECT_EQ(0, player.Stop());
  player.Uninit();
  EXPECT_EQ(0, recorder_.Count(kFfpMsgError));
  EXPECT_EQ(0, recorder.Count(kFfpMsgError));
}

// One player's Uninit keeps the network layer for another: the second still
// opens a URL.
TEST_F(FFPlayerTest, UninitKeepsTheNetworkForOtherPlayers) {
  // The fixture's player is already counted, so this one takes the count from 1 to 2 and back to
  // 1. It never reaches 0, the point at which the network layer is torn down.
  FFPlayer other;
  other.Init();
  other.Uninit();
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
  ASSERT_EQ(0, listen(listener, 1));
  socklen_t len = sizeof(addr);
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x.mp4";
  ASSERT_EQ(0, player_.Prepare(url.c_str()));
  // Returns only when a connection arrives, which is the proof sought; no reply is ever sent, so
  // the open is still pending at the Stop below.
  int client = accept(listener, nullptr, nullptr);
  EXPECT_GE(client, 0) << "the player reached the listener";
  player_.Stop();
  close(client);
  close(listener);
}

}  // namespace

namespace {

// Audio that starts half a second after the video holds the pictures back:
// none goes out more than two picture durations ahead of the PCM delivered.
TEST_F(FFPlayerTest, PicturesWaitForLateAudio) {
  // -itsoffset applies to the input after it, so the sound covers 0.5 to 1.5 seconds while the
  // video covers 0 to 1.5.
  std::string path = Clip("late_audio.mp4",
                          "-f lavfi -i testsrc2=size=160x120:rate=25:duration=1.5 -itsoffset 0.5 "
                          "-f lavfi -i sine=sample_rate=48000:duration=1 -c:v libx264 "
                          "-pix_fmt yuv420p -c:a aac");
  PlayToEnd(path);
  auto pictures = recorder_.Get(&Recorder::pictures_);
  ASSERT_FALSE(pictures.empty());
  // Two pictures at 25 a second, 40 ms each.
  const int64_t two_durations = 80;
  int held = 0;
  for (const Picture& p : pictures) {
    // Before any PCM the recorded value is -1, which counts as position 0. The pictures at 0, 40
    // and 80 may then go out, but one at 120 exceeds the limit of 81, where the extra 1 allows for
    // rounding to milliseconds.
    int64_t audio = std::max<int64_t>(p.last_audio_ms, 0);
    EXPECT_LE(static_cast<int64_t>(p.timestamp_ms), audio + two_durations + 1)
        << "picture " << p.timestamp_ms << " went out with audio at " << p.last_audio_ms;
    // Counts pictures past the free two that came once the late sound had begun. Without any, the
    // loop could pass on a few early pictures and prove nothing about the waiting.
    held += p.timestamp_ms > two_durations && p.last_audio_ms >= 500;
  }
  EXPECT_GT(held, 0) << "the late audio let pictures through";
}

}  // namespace
