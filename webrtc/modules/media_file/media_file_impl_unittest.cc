/*
 * Drives one MediaFileImpl through playing, recording and duration queries, using WAV and PCM
 * files in a temporary directory and streams held in memory. The tests call PlayoutData and
 * IncomingData themselves, so 10 ms of audio pass per block without a clock or a second thread.
 * What happened is judged from return values, the recorded trace text, the counts kept by a
 * callback and the bytes an output stream collected. Because several refusals share the result -1,
 * the trace text is what tells them apart.
 */
#include "webrtc/modules/media_file/media_file_impl.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/recorded_trace.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"

namespace webrtc {
namespace {

using test::MemoryInStream;
using test::MemoryOutStream;
using test::PcmWav;
using test::Samples;

// Keeps the notification times in order of arrival and counts the ends, so a test can tell one
// call from two. Only the two end callbacks set last_id.
class RecordingCallback : public FileCallback {
 public:
  void PlayNotification(int32_t /*id*/, uint32_t ms) override { play_notifications.push_back(ms); }
  void RecordNotification(int32_t /*id*/, uint32_t ms) override {
    record_notifications.push_back(ms);
  }
  void PlayFileEnded(int32_t id) override {
    ++play_ended;
    last_id = id;
  }
  void RecordFileEnded(int32_t id) override {
    ++record_ended;
    last_id = id;
  }
  std::vector<uint32_t> play_notifications;
  std::vector<uint32_t> record_notifications;
  int play_ended = 0;
  int record_ended = 0;
  int32_t last_id = 0;
};

// 10 ms of 16-bit mono: 160 samples a packet, and 16000 * 16 = 256000 bits a second.
const CodecInst kL16_16k = {-1, "L16", 16000, 160, 1, 256000};

// Gives each test a fresh object with id 33, the value the callbacks are expected to hand back,
// and a WAV of 16000 samples at 16 kHz, which is exactly one second.
class MediaFileTest : public ::testing::Test {
 protected:
  MediaFileTest() : media_file_(33) {
    wav_ = dir_.Write("tone.wav", PcmWav(16000, 1, std::vector<int16_t>(16000, 9)));
  }
  // Members are destroyed in reverse order, so the trace and the directory outlive media_file_,
  // which may still have a file open when a test ends.
  kiv_test::RecordedTrace trace_;
  kiv_test::ScopedTempDir dir_;
  std::string wav_;
  MediaFileImpl media_file_;
};

// Both sides of each limit are tried. From 1000 ms, a stop at 1019 leaves 19 ms and is refused,
// while 1020 leaves the required 20. A stop of 0 means no stop point, so 500 to 0 is not a
// reversed range. A notification at 5000 ms passes with 0 to 3000, fails with 100 to 300, and
// passes for that same range once it loops.
TEST_F(MediaFileTest, PlayRequestsAreCheckedBeforeTheFileIsOpened) {
  struct Case {
    const char* name;
    uint32_t notification;
    bool loop;
    FileFormats format;
    const CodecInst* codec;
    uint32_t start;
    uint32_t stop;
    int32_t result;
    const char* trace;
  } cases[] = {
      {"", 0, false, kFileFormatWavFile, nullptr, 0, 0, -1, "FileName not specified!"},
      {"tone.wav", 0, false, kFileFormatWavFile, nullptr, 1000, 1019, -1,
       "minimum play duration for files is 20 ms!"},
      {"tone.wav", 0, false, kFileFormatWavFile, nullptr, 1000, 1020, 0, nullptr},
      {"tone.wav", 0, false, kFileFormatWavFile, nullptr, 2000, 1000, -1,
       "startPointMs must be less than stopPointMs!"},
      {"tone.wav", 0, false, kFileFormatWavFile, nullptr, 500, 0, 0, nullptr},
      {"tone.wav", 5000, false, kFileFormatWavFile, nullptr, 0, 3000, 0, nullptr},
      {"tone.wav", 5000, false, kFileFormatWavFile, nullptr, 100, 300, -1,
       "specified notification time is longer than amount of ms that will be played"},
      {"tone.wav", 5000, true, kFileFormatWavFile, nullptr, 100, 300, 0, nullptr},
      {"tone.wav", 0, false, kFileFormatPcm16kHzFile, nullptr, 0, 0, -1,
       "Codec info required for file format specified!"},
      {"tone.wav", 0, false, kFileFormatPreencodedFile, nullptr, 0, 0, -1,
       "Codec info required for file format specified!"},
      {"missing.wav", 0, false, kFileFormatWavFile, nullptr, 0, 0, -1, "Could not open input file"},
      {"tone.wav", 0, false, static_cast<FileFormats>(3), nullptr, 0, 0, -1,
       "Failed to retrieve codec info!"},
  };
  for (const Case& c : cases) {
    // Without clearing, a message left by an earlier row could satisfy this one.
    trace_.Clear();
    // The empty name must arrive empty, not as a path inside the directory, or the check for a
    // missing name would not be reached.
    const std::string name = c.name[0] ? dir_.File(c.name) : "";
    EXPECT_EQ(c.result, media_file_.StartPlayingAudioFile(name.c_str(), c.notification, c.loop,
                                                          c.format, c.codec, c.start, c.stop))
        << c.name << " " << c.start << "-" << c.stop;
    if (c.trace) {
      EXPECT_TRUE(trace_.Contains(c.trace)) << c.trace;
    }
    // A refused request must leave the object idle, and an accepted one must leave it playing.
    EXPECT_EQ(c.result == 0, media_file_.IsPlaying());
    // Ends an accepted row so that the next start is not refused as already playing. For refused
    // rows it returns -1, which is ignored.
    media_file_.StopPlaying();
  }
}

// Raw PCM has no header to state a rate, so the rate in the codec decides. 44100 is outside the
// accepted four, and both the frequency check and the format check leave a message.
TEST_F(MediaFileTest, RawPcmAtAnUnsupportedRateIsRefused) {
  const CodecInst l16_44k = {-1, "L16", 44100, 441, 1, 705600};
  EXPECT_EQ(-1, media_file_.StartPlayingAudioFile(wav_.c_str(), 0, false, kFileFormatPcm16kHzFile,
                                                  &l16_44k, 0, 0));
  EXPECT_TRUE(trace_.Contains("Frequency should be 8000, 16000 or 32000 ,48000 (Hz)"));
  EXPECT_TRUE(trace_.Contains("Not a valid raw 8 or 16 KHz PCM file!"));
  EXPECT_FALSE(media_file_.IsPlaying());
}

// One object does one thing at a time: a second play request and a record request both fail while
// a file plays.
TEST_F(MediaFileTest, PlayingAndRecordingExcludeEachOther) {
  ASSERT_EQ(0, media_file_.StartPlayingAudioFile(wav_.c_str(), 0, false, kFileFormatWavFile,
                                                 nullptr, 0, 0));
  EXPECT_EQ(-1, media_file_.StartPlayingAudioFile(wav_.c_str(), 0, false, kFileFormatWavFile,
                                                  nullptr, 0, 0));
  EXPECT_TRUE(trace_.Contains("StartPlaying called, but already playing or recording file"));
  MemoryOutStream out;
  EXPECT_EQ(-1, media_file_.StartRecordingAudioStream(out, kFileFormatWavFile, kL16_16k, 0));
  CodecInst codec;
  // The refused requests must not have disturbed the running playback, so its codec, set from the
  // WAV header, can still be asked for.
  ASSERT_EQ(0, media_file_.codec_info(codec));
  EXPECT_STREQ("L16", codec.plname);
  EXPECT_EQ(0, media_file_.StopPlaying());
  // Stopping is not idempotent: the second call reports -1, and from then on there is no codec to
  // return.
  EXPECT_EQ(-1, media_file_.StopPlaying());
  EXPECT_TRUE(trace_.Contains("playing is not active!"));
  EXPECT_EQ(-1, media_file_.codec_info(codec));
  EXPECT_TRUE(trace_.Contains("Neither playout nor recording has been initialized!"));
}

TEST_F(MediaFileTest, EndOfDataStopsPlayingAndTellsTheCallbackOnce) {
  RecordingCallback callback;
  media_file_.SetModuleFileCallback(&callback);
  // 480 samples are 960 bytes, or three blocks of 320. The stream refuses to rewind, so the fourth
  // read cannot start over and meets the end of the data.
  MemoryInStream in(PcmWav(16000, 1, std::vector<int16_t>(480, 3)), false);
  ASSERT_EQ(0, media_file_.StartPlayingAudioStream(in, 20, kFileFormatWavFile, nullptr, 0, 0));
  int8_t buffer[640];
  for (int i = 0; i < 3; ++i) {
    // The length goes in as the room and comes out as the bytes read, so it has to be set again
    // before each call.
    size_t length = sizeof(buffer);
    ASSERT_EQ(0, media_file_.PlayoutData(buffer, length));
    EXPECT_EQ(320u, length);
  }
  // 30 ms have been played by now, yet the 20 ms notification came only once.
  EXPECT_EQ(std::vector<uint32_t>{20}, callback.play_notifications);
  size_t length = sizeof(buffer);
  // The end is reported as success with no bytes. That same call stops playing and informs the
  // callback.
  EXPECT_EQ(0, media_file_.PlayoutData(buffer, length));
  EXPECT_EQ(0u, length);
  EXPECT_FALSE(media_file_.IsPlaying());
  EXPECT_EQ(1, callback.play_ended);
  EXPECT_EQ(33, callback.last_id);
  length = sizeof(buffer);
  // Reading after the end is an error, and must not announce the end a second time.
  EXPECT_EQ(-1, media_file_.PlayoutData(buffer, length));
  EXPECT_EQ(1, callback.play_ended);
  EXPECT_TRUE(trace_.Contains("Not currently playing!"));
}

// The engine mode is global state, not part of media_file_, so it is saved first and put back at
// the end for the tests that follow.
TEST_F(MediaFileTest, WavPlaysAsStereoInTheStereoEngineMode) {
  const int previous = KivGlobalConfig::GetEngineMode();
  KivGlobalConfig::SetEngineMode(17);
  ASSERT_EQ(0, media_file_.StartPlayingAudioFile(wav_.c_str(), 0, false, kFileFormatWavFile,
                                                 nullptr, 0, 0));
  EXPECT_TRUE(media_file_.IsStereo());
  // Exactly one widened block: 160 samples * 2 bytes * 2 channels = 640.
  int8_t buffer[640];
  size_t length = sizeof(buffer);
  ASSERT_EQ(0, media_file_.PlayoutData(buffer, length));
  EXPECT_EQ(640u, length) << "the mono file is widened";
  // Playing has to stop before the next start, which would otherwise be refused. The same file
  // then plays as mono in mode 1.
  media_file_.StopPlaying();
  KivGlobalConfig::SetEngineMode(1);
  ASSERT_EQ(0, media_file_.StartPlayingAudioFile(wav_.c_str(), 0, false, kFileFormatWavFile,
                                                 nullptr, 0, 0));
  EXPECT_FALSE(media_file_.IsStereo());
  media_file_.StopPlaying();
  KivGlobalConfig::SetEngineMode(previous);
}

// The format and the codec are judged together. 32 kHz L16 is refused under the 32 kHz PCM format
// but accepted under the 16 kHz one. Two channels pass for PCMU in a WAV, but not for raw PCM.
// G722 is not among the names ModuleFileUtility knows, so its WAV and pre-encoded rows fail.
TEST_F(MediaFileTest, RecordRequestsByFormatAndChannels) {
  const CodecInst l16_32k = {-1, "L16", 32000, 320, 1, 512000};
  const CodecInst pcmu_stereo = {0, "PCMU", 8000, 160, 2, 64000};
  const CodecInst g722_stereo = {9, "G722", 16000, 320, 2, 64000};
  const CodecInst l16_stereo = {-1, "L16", 16000, 160, 2, 512000};
  struct Case {
    FileFormats format;
    const CodecInst* codec;
    int32_t result;
    const char* trace;
  } cases[] = {
      {kFileFormatPcm32kHzFile, &l16_32k, -1, "Invalid file format 9 specified!"},
      {kFileFormatPcm16kHzFile, &l16_32k, 0, nullptr},
      {kFileFormatWavFile, &pcmu_stereo, 0, nullptr},
      {kFileFormatWavFile, &g722_stereo, -1, "codecInst identifies unsupported codec!"},
      {kFileFormatPcm16kHzFile, &l16_stereo, -1, "Stereo is only allowed for WAV files"},
      {kFileFormatPreencodedFile, &g722_stereo, -1, "Failed to initialize Pre-Encoded file!"},
      {kFileFormatCompressedFile, &g722_stereo, -1, "Failed to initialize Compressed file!"},
  };
  for (const Case& c : cases) {
    trace_.Clear();
    // A new stream for each row keeps a header written by one row out of the next.
    MemoryOutStream out;
    EXPECT_EQ(c.result, media_file_.StartRecordingAudioStream(out, c.format, *c.codec, 0))
        << c.format << " " << c.codec->plname;
    if (c.trace) {
      EXPECT_TRUE(trace_.Contains(c.trace)) << c.trace;
    }
    EXPECT_EQ(c.result == 0, media_file_.IsRecording());
    // Stereo may be reported only after an accepted two-channel request, here the PCMU row. A
    // refused stereo row must not leave the flag set.
    EXPECT_EQ(c.result == 0 && c.codec->channels == 2, media_file_.IsStereo());
    media_file_.StopRecording();
  }
}

// A failed start has to release what it created, so the same object and stream can be used again
// at once.
TEST_F(MediaFileTest, RefusedStereoRecordingLeavesNothingBehind) {
  // PCM16B-style L16 would be accepted; a stereo PCM (non-WAV) request is not.
  const CodecInst l16_stereo = {-1, "L16", 16000, 160, 2, 512000};
  MemoryOutStream out;
  ASSERT_EQ(-1, media_file_.StartRecordingAudioStream(out, kFileFormatPcm16kHzFile, l16_stereo, 0));
  ASSERT_EQ(0, media_file_.StartRecordingAudioStream(out, kFileFormatWavFile, l16_stereo, 0));
  // The trace was not cleared in between, so this covers both requests.
  EXPECT_FALSE(trace_.Contains("fileUtilityObj already exists"));
  EXPECT_TRUE(media_file_.IsStereo());
  EXPECT_EQ(0, media_file_.StopRecording());
}

// Each 320-byte block is 10 ms at 16 kHz, so five give 50 ms, and the notification at 20 ms must
// not repeat at 30, 40 or 50.
TEST_F(MediaFileTest, RecordingCountsDurationNotifiesOnceAndFinishesTheHeader) {
  RecordingCallback callback;
  media_file_.SetModuleFileCallback(&callback);
  MemoryOutStream out;
  ASSERT_EQ(0, media_file_.StartRecordingAudioStream(out, kFileFormatWavFile, kL16_16k, 20));
  std::vector<int8_t> block(320, 1);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(0, media_file_.IncomingData(block.data(), block.size()));
  uint32_t duration = 0;
  ASSERT_EQ(0, media_file_.RecordDurationMs(duration));
  EXPECT_EQ(50u, duration);
  EXPECT_EQ(std::vector<uint32_t>{20}, callback.record_notifications);
  // Recording must stop before the bytes are examined, because the header is first written for no
  // samples and gets its real size at the end.
  ASSERT_EQ(0, media_file_.StopRecording());
  // The header is rewritten in place, so the total remains 44 + 1600 = 1644 bytes. The data size
  // is stored in bytes 40 to 43.
  ASSERT_EQ(44u + 5 * 320u, out.bytes().size());
  EXPECT_EQ(test::Le32(5 * 320), out.bytes().substr(40, 4));
  // Duration belongs to a running recording, hence the -1 once it has stopped.
  EXPECT_EQ(-1, media_file_.RecordDurationMs(duration));
  EXPECT_EQ(-1, media_file_.IncomingData(block.data(), block.size()));
  EXPECT_TRUE(trace_.Contains("Not currently recording!"));
}

TEST_F(MediaFileTest, ShortWriteStopsRecordingAndEndsTheFile) {
  RecordingCallback callback;
  media_file_.SetModuleFileCallback(&callback);
  MemoryOutStream out;
  ASSERT_EQ(0, media_file_.StartRecordingAudioStream(out, kFileFormatPcm16kHzFile, kL16_16k, 0));
  // Set after the start, so the failure strikes the first audio block and not the request itself.
  out.fail_writes = true;
  std::vector<int8_t> block(320, 1);
  EXPECT_EQ(-1, media_file_.IncomingData(block.data(), block.size()));
  EXPECT_TRUE(trace_.Contains("Failed to write all requested bytes!"));
  // The failed write alone ends the recording; nothing here calls StopRecording.
  EXPECT_FALSE(media_file_.IsRecording());
  EXPECT_EQ(1, callback.record_ended);
}

// Only the file size matters, so zero bytes will do: 320000 bytes at 32 bytes a millisecond are
// 10000 ms.
TEST_F(MediaFileTest, FileDurationOfRawPcm) {
  const std::string pcm = dir_.Write("speech.pcm", std::string(320000, '\0'));
  uint32_t duration = 0;
  ASSERT_EQ(0, media_file_.FileDurationMs(pcm.c_str(), duration, kFileFormatPcm16kHzFile, 16000));
  EXPECT_EQ(10000u, duration);
  // ModuleFileUtility::FileDurationMs ignores the rate, so this refusal has to come from
  // MediaFileImpl checking its arguments.
  EXPECT_EQ(-1, media_file_.FileDurationMs(pcm.c_str(), duration, kFileFormatPcm16kHzFile, 44100));
  EXPECT_EQ(-1, media_file_.FileDurationMs("", duration, kFileFormatPcm16kHzFile, 16000));
}

}  // namespace
}  // namespace webrtc
