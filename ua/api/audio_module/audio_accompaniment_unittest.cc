/*
 * Tests the playing of a file into the stream object, first with a decoder that follows a script
 * shared with the test, then with the WAV reader on files made by sox. The test itself reads the
 * mixed sound from the stream object, and that reading makes room for pushes that were refused.
 * The sending threads are real, so tests wait for listener states, log lines or read counts
 * instead of sleeping. A playing that was stopped has its thread joined, so the script can then be
 * changed for another start.
 */
#include "ua/api/audio_module/audio_accompaniment.h"

#include <string.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/private_tmp.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "ua/api/audio_module/scripted_audio_file_decoder.h"
#include "ua/api/sdk_impl/sdk_test_peers.h"
#include "ua/provider/modules/audio_dump_file.h"
#include "ua/provider/modules/audio_output_stream_impl.h"
#include "ua/provider/test_support/test_shared_voice_engine.h"
#include "webrtc/api/kiv_global_config.h"

namespace {

// The text the recording listener keeps for a state; the default sound id is the one Make() gives.
std::string State(int state, int sound_id = 3) { return PlayingStateEvent(state, sound_id); }

// The stream object's layout is fixed by init even when no voice engine
// answers, so streams are made, fed and drained by the test's own pump.
class AccompanimentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine mode is global to the process, so it is set here and put back in TearDown. Mode 1
    // takes the default branch of the target format, 16 kHz mono.
    webrtc::KivGlobalConfig::SetEngineMode(1);
    ASSERT_EQ(-4, streams_.init(16000, 1, true));
  }
  void TearDown() override { webrtc::KivGlobalConfig::SetEngineMode(1); }

  // Without a worker thread, starts and stops run directly on the test's thread. The decoder works
  // from script_, which the test keeps a share of, so it can alter the script or read its counters
  // after the object is made.
  std::unique_ptr<Accompaniment> Make(int32_t sound_id = 3) {
    return std::make_unique<Accompaniment>(&streams_, nullptr, &listener_, sound_id, false,
                                           ScriptedAudioFileDecoder::Factory(script_));
  }
  // Pumps 10 ms frames until `frames` of them carried sound (bounded).
  int PumpSoundingFrames(int frames) {
    // A frame is 160 samples, 10 ms at 16 kHz. One sample from its middle is enough to tell sound
    // from silence because the scripted decoder gives one constant sample value. At the deadline
    // the count so far is returned, so callers compare it with what they asked for.
    int sounding = 0;
    std::vector<int16_t> frame(160);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sounding < frames && std::chrono::steady_clock::now() < deadline) {
      streams_.Read(frame.data(), frame.size() * 2);
      if (frame[80] != 0) {
        ++sounding;
      } else {
        std::this_thread::yield();
      }
    }
    return sounding;
  }

  // Declared before streams_, which keeps its address, and so destroyed after it. The
  // accompaniments are locals of the tests and are gone before either.
  TestSharedVoiceEngine access_{false};
  audioOutputStreamImpl streams_{&access_};
  sdk_test::RecordingListener listener_;
  std::shared_ptr<DecoderScript> script_ = std::make_shared<DecoderScript>();
};

TEST_F(AccompanimentTest, TargetFormatFollowsTheEngineMode) {
  struct Case {
    int mode;
    int16_t channels;
    int32_t rate;
  };
  const Case cases[] = {{16, 1, 48000}, {17, 2, 48000}, {1, 1, 16000}, {5, 1, 16000}};
  for (const Case& c : cases) {
    webrtc::KivGlobalConfig::SetEngineMode(c.mode);
    // A failing open is enough here: the decoder has noted the target by then, and no stream or
    // thread is made. Mode 5 stands for the modes without a case of their own.
    script_->open_result = 3;
    Make()->StartAudioMixingInternal("a.wav", false, false, 1);
    ASSERT_FALSE(script_->opened_targets.empty());
    const AudioFileFormat target = script_->opened_targets.back();
    EXPECT_EQ(c.channels, target.channels) << c.mode;
    EXPECT_EQ(16, target.bits_per_sample) << c.mode;
    EXPECT_EQ(c.rate, target.sample_rate) << c.mode;
  }
}

TEST_F(AccompanimentTest, RefusedStartsReportTheFailureAndLeaveNoStream) {
  struct Case {
    const char* name;
    int32_t open, start;
    AudioFileFormat info;
    const char* log;
  };
  // Each row breaks one step and leaves the earlier ones good, so the log line shows which check
  // refused. Nine channels and 192 kHz lie above the limits of 8 and 96000, and the zeros fall to
  // the lower bound.
  const Case cases[] = {
      {"open fails", 3, 0, {2, 16, 44100}, "audio file init failed"},
      {"decoder start fails", 0, -1, {2, 16, 44100}, "start decoder error"},
      {"nine channels", 0, 0, {9, 16, 96000}, "audio format error"},
      {"192 kHz", 0, 0, {2, 16, 192000}, "audio format error"},
      {"no channels", 0, 0, {0, 16, 44100}, "audio format error"},
      {"no rate", 0, 0, {2, 16, 0}, "audio format error"},
      // Samples are handed on as 16-bit: other depths would play as noise.
      {"8-bit", 0, 0, {2, 8, 44100}, "audio format error"},
      {"24-bit", 0, 0, {2, 24, 44100}, "audio format error"},
      {"float", 0, 0, {2, 32, 44100}, "audio format error"},
  };
  for (const Case& c : cases) {
    // A new sink and a cleared listener for each row keep the line or state of an earlier row from
    // passing a later one.
    kiv_test::CapturingLogSink log;
    listener_.Clear();
    script_->open_result = c.open;
    script_->start_result = c.start;
    script_->info = c.info;
    auto accompaniment = Make();
    EXPECT_EQ(-1, accompaniment->StartAudioMixingInternal("a.wav", false, false, 1)) << c.name;
    EXPECT_TRUE(log.Contains(c.log)) << c.name;
    EXPECT_EQ(std::vector<std::string>{State(107)}, listener_.events()) << c.name;
    EXPECT_FALSE(accompaniment->running()) << c.name;
    // Each of these refusals comes before createStream, so there is nothing to free.
    EXPECT_EQ(0u, streams_.stream_count()) << c.name;
  }
}

TEST_F(AccompanimentTest, AnEighteenthStreamIsRefused) {
  // Fills the stream object to its limit. The scripted open, start and format all pass, which
  // leaves createStream as the only step that can fail.
  for (int i = 0; i < audioOutputStreamImpl::kMaxStreams; ++i) {
    ASSERT_GT(streams_.createStream(16000, 1), 0);
  }
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, Make()->StartAudioMixingInternal("a.wav", false, false, 1));
  EXPECT_TRUE(log.Contains("add audio stream error"));
  EXPECT_EQ(std::vector<std::string>{State(107)}, listener_.events());
}

TEST_F(AccompanimentTest, StartAppliesTheStoredVolumesAndReadsHundredMillisecondPieces) {
  struct Case {
    AudioFileFormat info;
    size_t piece;
  };
  // 44.1 kHz counts 44 samples a millisecond.
  const Case cases[] = {{{2, 16, 44100}, 17600}, {{1, 16, 16000}, 3200}, {{2, 16, 96000}, 38400}};
  // The expected sizes are whole samples per millisecond times channels times 200: 44 * 2 * 200 =
  // 17600, 16 * 1 * 200 = 3200 and 96 * 2 * 200 = 38400.
  for (const Case& c : cases) {
    listener_.Clear();
    script_->info = c.info;
    // The script is shared by the rows, so the sizes read in the last row must go before
    // first_read_size() can speak for this one.
    script_->read_sizes.clear();
    auto accompaniment = Make();
    // Both volumes are set while no stream exists, and both differ from the default of 50, so
    // finding them on the new handle shows that the start applied the stored values.
    accompaniment->SetAudioMixingPublishVolume(20);
    accompaniment->StorePlayoutVolume(70);
    const int handle = accompaniment->StartAudioMixingInternal("a.wav", false, false, -1);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(20, streams_.GetStreamPublishVolScal(handle));
    EXPECT_EQ(70, streams_.GetStreamPlayoutVolScal(handle));
    ASSERT_TRUE(listener_.WaitFor(State(100)));
    ASSERT_TRUE(script_->WaitForReads(1));
    EXPECT_EQ(c.piece, script_->first_read_size());
    accompaniment->StopAudioMixingInternal();
  }
}

TEST_F(AccompanimentTest, TheLargestAdmittedPieceFitsTheBuffer) {
  // 8 channels at 96 kHz pass the format check and get their stream.
  script_->info = {8, 16, 96000};
  kiv_test::CapturingLogSink log;
  auto accompaniment = Make();
  EXPECT_GT(accompaniment->StartAudioMixingInternal("a.wav", false, false, -1), 0);
  EXPECT_FALSE(log.Contains("audio format error"));
  EXPECT_FALSE(log.Contains("add audio stream error"));
  EXPECT_TRUE(listener_.WaitFor(State(100)));
  // A step in that format fills the whole piece, 153,600 bytes (checked by
  // the address sanitizer), and the stream takes it down-mixed.
  ASSERT_TRUE(script_->WaitForReads(1));
  const size_t piece = script_->first_read_size();
  EXPECT_EQ(153600u, piece);
  // 96 * 8 * 200 is exactly kBufferBytes, so a higher limit in the format check would need a
  // larger buffer.
  EXPECT_LE(piece, Accompaniment::kBufferBytes);
  // Ten frames of 10 ms are the length of one piece once it is brought to the stream object's 16
  // kHz mono.
  EXPECT_EQ(10, PumpSoundingFrames(10));
  accompaniment->StopAudioMixingInternal();
}

TEST_F(AccompanimentTest, RefusedPushesAreRetriedUntilTheWholeFileIsHeard) {
  // Two seconds: far more than the stream's buffer takes at once.
  script_->pieces = 20;
  auto accompaniment = Make();
  ASSERT_GT(accompaniment->StartAudioMixingInternal("a.wav", false, false, 1), 0);
  // 20 pieces of 100 ms make 200 frames. If a refused piece were dropped instead of offered again,
  // the count would stay below 200 and the pump would run to its deadline.
  EXPECT_EQ(200, PumpSoundingFrames(200)) << "every 10 ms of the file is heard";
  ASSERT_TRUE(script_->WaitForRewinds(1));
  EXPECT_TRUE(listener_.WaitFor(State(104)));
}

TEST_F(AccompanimentTest, OneCycleRewindsOnceThenTheThreadEnds) {
  kiv_test::CapturingLogSink log;
  // Nothing reads the stream in this test, so the script's three pieces must fit into its buffer:
  // a refused push would be retried until the wait for the log line gives up.
  auto accompaniment = Make();
  ASSERT_GT(accompaniment->StartAudioMixingInternal("a.wav", false, false, 1), 0);
  ASSERT_TRUE(listener_.WaitFor(State(104)));
  ASSERT_TRUE(log.WaitFor(" break from getting data thread", 10000));
  // The end of the file lowers the count from 1 to 0, and the step after it finds the 0 and
  // returns -1 before it reads again. That is why the reads stay at four.
  EXPECT_TRUE(log.Contains("Accompaniment::SendAudioData: Not legal cycles:0"));
  EXPECT_EQ(1, listener_.Count(State(104)));
  EXPECT_EQ(4u, script_->reads()) << "three pieces and the end";
  EXPECT_TRUE(accompaniment->running()) << "until a stop frees the stream";
  accompaniment->StopAudioMixingInternal();
  EXPECT_EQ(0u, streams_.stream_count());
}

// With the audio dump switch on, every piece read from the file goes to
// /tmp/convert.pcm as it was read, between the file's open and close lines.
TEST_F(AccompanimentTest, TheDumpSwitchKeepsWhatTheFileGave) {
  kiv_test::CapturingLogSink log;
  std::vector<int16_t> dumped;
  const std::string skipped = kiv_test::WithPrivateTmp([&] {
    // The switch must be on before Make(), because the dump file is opened in the constructor and
    // nowhere else.
    AudioDumpSwitch::SetAudioDumpEnabled(true);
    auto accompaniment = Make();
    ASSERT_GT(accompaniment->StartAudioMixingInternal("a.wav", false, false, 1), 0);
    ASSERT_TRUE(log.WaitFor(" break from getting data thread", 10000));
    // The destructor closes the file and logs the close line, so it has to run before the file is
    // read and the lines are counted.
    accompaniment.reset();
    AudioDumpSwitch::SetAudioDumpEnabled(false);
    std::ifstream file("/tmp/convert.pcm", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    dumped.resize(bytes.size() / 2);
    memcpy(dumped.data(), bytes.data(), dumped.size() * 2);
  });
  // A non-empty answer is the reason why the private /tmp could not be used; the body's results
  // would mean nothing then.
  if (!skipped.empty()) GTEST_SKIP() << skipped;
  EXPECT_EQ(1, log.Count("DUMP::convert.pcm is stored in /tmp/convert.pcm"));
  EXPECT_EQ(1, log.Count("CREATE CONVERT FILE SUCCESS"));
  EXPECT_EQ(1, log.Count("CLOSE CONVERTER FILE SUCCESS"));
  // Three pieces of 100 ms at 16 kHz.
  EXPECT_EQ(std::vector<int16_t>(3 * 1600, script_->sample), dumped);
}

TEST_F(AccompanimentTest, EndlessCyclesRewindAtEveryEnd) {
  // With one piece a cycle, three rewinds come after only 300 ms of sound, and nothing has to read
  // the stream. A count of -1 is never lowered, so the thread goes on until the stop.
  script_->pieces = 1;
  auto accompaniment = Make();
  ASSERT_GT(accompaniment->StartAudioMixingInternal("a.wav", false, false, -1), 0);
  ASSERT_TRUE(listener_.WaitForCount(State(104), 3));
  ASSERT_TRUE(script_->WaitForRewinds(3));
  accompaniment->StopAudioMixingInternal();
}

TEST_F(AccompanimentTest, StarvationIsReportedOnceAndItsEndToo) {
  // The report compares the number of earlier empty reads with 100, so the 101st read is the first
  // that can cause it. The piece after it brings state 106.
  script_->empty_reads = 101;
  script_->pieces = 2;
  auto accompaniment = Make();
  ASSERT_GT(accompaniment->StartAudioMixingInternal("a.wav", false, false, 1), 0);
  ASSERT_TRUE(listener_.WaitFor(State(104)));
  std::vector<std::string> events = listener_.events();
  // Keeps the first three states; the rewind and whatever follows are cut off.
  events.resize(3);
  EXPECT_EQ((std::vector<std::string>{State(100), State(105), State(106)}), events);
  EXPECT_EQ(1, listener_.Count(State(105)));
  accompaniment->StopAudioMixingInternal();

  // The same object starts again with one empty read fewer: the hundredth sees 99 before it and
  // stays below the limit. The stop above joined the thread, so the script can be changed here.
  script_->empty_reads = 100;
  listener_.Clear();
  ASSERT_GT(accompaniment->StartAudioMixingInternal("a.wav", false, false, 1), 0);
  ASSERT_TRUE(listener_.WaitFor(State(104)));
  EXPECT_EQ(0, listener_.Count(State(105))) << "a hundred empty reads are no starvation";
  accompaniment->StopAudioMixingInternal();
}

TEST_F(AccompanimentTest, PauseStopsTheReadingAndResumeReportsOnlyAfterAPause) {
  script_->pieces = 1000;
  auto accompaniment = Make();
  // Neither this resume nor the one after the start may report: the first finds nothing running,
  // the second finds no pause. The exact list of events below would show either.
  accompaniment->ResumeAudioMixing();
  ASSERT_GT(accompaniment->StartAudioMixingInternal("a.wav", false, false, -1), 0);
  accompaniment->ResumeAudioMixing();
  ASSERT_TRUE(script_->WaitForReads(1));
  accompaniment->PauseAudioMixing();
  const size_t reads = script_->reads();
  // The step is called on the test's thread while the sending thread still runs. That works
  // because a paused step returns at the flag, before it touches the buffer or the counters.
  EXPECT_EQ(-2, accompaniment->SendAudioData());
  EXPECT_EQ(reads, script_->reads()) << "no read while paused";
  accompaniment->ResumeAudioMixing();
  ASSERT_TRUE(listener_.WaitFor(State(103)));
  EXPECT_EQ((std::vector<std::string>{State(100), State(102), State(103)}), listener_.events());
  accompaniment->StopAudioMixingInternal();
}

TEST_F(AccompanimentTest, APauseDuringAReadIsNoEndOfTheFile) {
  script_->pieces = 1000;
  auto accompaniment = Make();
  // The pause lands after the step's check, while the decoder reads.
  script_->on_read = [&](int count) {
    // The hook runs on the sending thread, inside GetOutputData. It can pause from there because
    // SendAudioData reads without holding control_mutex_, which the pause takes.
    if (count == 2) accompaniment->PauseAudioMixing();
  };
  ASSERT_GT(accompaniment->StartAudioMixingInternal("a.wav", false, false, -1), 0);
  ASSERT_TRUE(listener_.WaitFor(State(102)));
  ASSERT_TRUE(script_->WaitForReads(2));
  // A step that took the decoder's refusal for the end would have rewound the file and sent state
  // 104, which the two counts below rule out.
  EXPECT_EQ(-2, accompaniment->SendAudioData());
  EXPECT_EQ(0, script_->rewinds);
  EXPECT_EQ(0, listener_.Count(State(104)));
  accompaniment->StopAudioMixingInternal();
}

// Run under the thread sanitizer too: the sending thread reads the flags
// while the caller's thread pauses, seeks, resumes and finally stops.
TEST_F(AccompanimentTest, ControlsDuringSendingReportEachChangeOnce) {
  // Far more pieces than the test can play, so the real end is never reached and a state 104 could
  // only come from a pause mistaken for it.
  script_->pieces = 1000000;
  auto accompaniment = Make();
  ASSERT_GT(accompaniment->StartAudioMixingInternal("a.wav", false, false, -1), 0);
  constexpr int kRounds = 200;
  for (int round = 0; round < kRounds; ++round) {
    accompaniment->PauseAudioMixing();
    accompaniment->SetAudioMixingPosition(round);
    accompaniment->ResumeAudioMixing();
    accompaniment->GetAudioMixingCurrentPosition();
    // The remainder keeps the volume within 0 to 100 over the 200 rounds.
    accompaniment->SetAudioMixingPublishVolume(round % 101);
  }
  // Frames with sound after the last resume show that the stream was not left paused or empty by
  // the rounds.
  PumpSoundingFrames(5);
  accompaniment->StopAudioMixingInternal();
  EXPECT_EQ(kRounds, listener_.Count(State(102)));
  EXPECT_EQ(kRounds, listener_.Count(State(103)));
  EXPECT_EQ(0, listener_.Count(State(104))) << "no pause was taken for the end";
  EXPECT_EQ(0u, streams_.stream_count());
}

TEST_F(AccompanimentTest, ASecondStartFreesTheFirstStreamAndStopEmptiesIt) {
  script_->pieces = 1000;
  auto accompaniment = Make();
  const int first = accompaniment->StartAudioMixingInternal("one.wav", false, false, -1);
  ASSERT_GT(first, 0);
  // Started without a stop in between, so the start has to do the stopping itself. With local play
  // on, the request to replace the microphone is dropped.
  const int second = accompaniment->StartAudioMixingInternal("two.wav", true, true, -1);
  ASSERT_GT(second, 0);
  // The query answers -1 for a handle that has no stream, so this also needs the second stream to
  // have a handle of its own.
  EXPECT_EQ(-1, streams_.GetStreamPublishVolScal(first)) << "the first stream is freed";
  EXPECT_EQ(1u, streams_.stream_count());
  EXPECT_EQ((std::vector<std::string>{"one.wav", "two.wav"}), script_->opened_paths);
  EXPECT_EQ(1, script_->closes) << "the first file closed before the second opened";
  accompaniment->StopAudioMixingInternal();
  EXPECT_EQ(0u, streams_.stream_count());
  EXPECT_FALSE(accompaniment->running());
}

TEST_F(AccompanimentTest, APostedStartOfAMissingFileAnswersZeroThenReportsTheFailure) {
  auto worker = rtc::Thread::Create();
  worker->Start();
  {
    // The built decoder of this system.
    Accompaniment accompaniment(&streams_, worker.get(), &listener_, -1, true);
    // A sound id of 0 or below takes the posted path, so 0 is answered before the file is tried.
    // The failure can reach the caller only through the listener, called on the worker thread.
    EXPECT_EQ(0, accompaniment.StartAudioMixing("/nonexistent.wav", false, false, -1));
    EXPECT_TRUE(listener_.WaitFor(State(107, -1)));
  }
  // The inner scope ends first because the destructor invokes its stop on the worker, which must
  // still be running to answer.
  worker->Stop();
}

}  // namespace

// The production decoder reads sox-made WAV files.
class AccompanimentWavTest : public AccompanimentTest {
 protected:
  std::unique_ptr<Accompaniment> MakeWithReader() {
    // Leaving out the factory selects the default, CreateWavWrapper.
    return std::make_unique<Accompaniment>(&streams_, nullptr, &listener_, 3, false);
  }
  std::string MakeTone(const std::string& name, const std::vector<std::string>& format) {
    const std::string path = dir_.File(name);
    // One second of a 1000 Hz sine. sox applies options to the file named after them, so the
    // format options must stand before the path to describe the written file.
    std::vector<std::string> argv = {"sox", "-n", "-r", "44100", "-c", "2"};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.insert(argv.end(), {path, "synth", "1", "sine", "1000"});
    kiv_test::RunTool(argv);
    return path;
  }
  kiv_test::ScopedTempDir dir_;
};

TEST_F(AccompanimentWavTest, ASoxToneIsHeardAtItsFrequencyAndLevel) {
  // 16 bits named: sox's own default here is 32-bit extensible, which the
  // reader's header check refuses.
  const std::string path = MakeTone("tone.wav", {"-b", "16"});
  const std::string raw = dir_.File("tone.raw");
  kiv_test::RunTool({"sox", path, "-t", "raw", "-c", "1", raw});
  const std::vector<uint8_t> file_bytes = kiv_test::ReadFileBytes(raw);
  // The level is measured on sox's own mono mix of the file, since the stream object hands out
  // mono too. Its 16-bit samples take two bytes each, hence the division.
  const double file_rms = kiv_test::RmsDbfs(reinterpret_cast<const int16_t*>(file_bytes.data()),
                                            file_bytes.size() / 2);
  auto accompaniment = MakeWithReader();
  accompaniment->StorePlayoutVolume(100);  // unscaled
  ASSERT_GT(accompaniment->StartAudioMixingInternal(path, false, false, 1), 0);
  ASSERT_TRUE(listener_.WaitFor(State(100)));
  // Half a second of sounding frames at the stream object's 16 kHz: the pump
  // runs faster than the pushes, so frames between pieces are empty.
  std::vector<int16_t> heard;
  std::vector<double> frame_levels;
  std::vector<int16_t> frame(160);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (heard.size() < 8000 && std::chrono::steady_clock::now() < deadline) {
    streams_.Read(frame.data(), frame.size() * 2);
    // Only frames that are silent throughout are skipped. At 16 kHz a 1000 Hz period is 16
    // samples, so a frame holds ten whole periods and its level does not depend on where it
    // begins.
    if (std::all_of(frame.begin(), frame.end(), [](int16_t x) { return x == 0; })) {
      std::this_thread::yield();
      continue;
    }
    heard.insert(heard.end(), frame.begin(), frame.end());
    frame_levels.push_back(kiv_test::RmsDbfs(frame.data(), frame.size()));
  }
  accompaniment->StopAudioMixingInternal();
  ASSERT_EQ(8000u, heard.size());
  const std::vector<double> power = kiv_test::PowerSpectrum(heard.data(), heard.size(), 4096);
  const size_t peak = std::max_element(power.begin(), power.end()) - power.begin();
  // A bin is 16000 / 4096 = 3.9 Hz wide, so 1000 Hz falls on bin 256 and the tolerance allows
  // about two bins to either side.
  EXPECT_NEAR(1000.0, peak * 16000.0 / 4096, 8.0);
  // The median of the 50 frame levels keeps frames only partly filled at the edge of a piece from
  // pulling the result down.
  EXPECT_NEAR(file_rms, kiv_test::Median(frame_levels), 1.0);
}

// Eight channels at 96 kHz, even with a plain PCM header (sox's default for
// more than two channels is the extensible one): the WAV reader takes mono
// and stereo only, so the file fails at its open, though the format check
// and the stream object would take it.
TEST_F(AccompanimentWavTest, AnEightChannelFileFailsAtTheReader) {
  const std::string path = dir_.File("eight.wav");
  kiv_test::RunTool({"sox", "-n", "-r", "96000", "-c", "8", "-b", "16", "-t", "wavpcm", path,
                     "synth", "1", "sine", "1000"});
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, MakeWithReader()->StartAudioMixingInternal(path, false, false, 1));
  // The reader's own line, not "audio format error", shows that the open refused the file before
  // the format check ran.
  EXPECT_TRUE(log.Contains("Not a valid WAV file!"));
  EXPECT_EQ(std::vector<std::string>{State(107)}, listener_.events());
}

TEST_F(AccompanimentWavTest, SoxFilesOfOtherSampleFormatsAreRefused) {
  // 8-bit PCM passes the reader's header and fails the format check; 24-bit
  // (extensible) and float headers the reader refuses itself.
  struct Case {
    std::vector<std::string> format;
    const char* line;
  };
  const Case cases[] = {{{"-b", "8"}, "audio format error"},
                        {{"-b", "24"}, "Not a valid WAV file!"},
                        {{"-e", "floating-point", "-b", "32"}, "Not a valid WAV file!"}};
  for (const Case& c : cases) {
    listener_.Clear();
    kiv_test::CapturingLogSink log;
    // The name is built from the last and first option, as in tone8-b.wav, so each row writes a
    // file of its own.
    const std::string path = MakeTone("tone" + c.format.back() + c.format.front() + ".wav", c.format);
    EXPECT_EQ(-1, MakeWithReader()->StartAudioMixingInternal(path, false, false, 1)) << path;
    EXPECT_TRUE(log.Contains(c.line)) << path;
    EXPECT_EQ(std::vector<std::string>{State(107)}, listener_.events()) << path;
  }
}
