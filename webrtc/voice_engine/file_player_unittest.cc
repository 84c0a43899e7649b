/*
 * Plays small synthetic files through the file player and checks samples, lengths, rates, log
 * warnings and the end of playback. The file bytes are built in memory and served by an in-memory
 * stream, except for the raw PCM test, which writes a real file. A test starts a player and then
 * pulls 10 ms blocks, choosing the output rate anew with each call. Decoding goes either through a
 * test coding module handed to the factory or through the production one. The stereo test switches
 * the global engine mode and sets it back at its end.
 */
#include "webrtc/voice_engine/file_player.h"

#include <math.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_coding/codecs/g711/g711.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"
#include "webrtc/voice_engine/g711_coding_module_for_test.h"

namespace webrtc {
namespace {

using test::Chunk;
using test::FmtBody;
using test::MemoryInStream;
using test::PcmWav;
using test::Wav;

// The player takes ownership of the module, so the pointer given out through the parameter is good
// only while the player lives.
std::unique_ptr<FilePlayer> WavPlayer(test::G711CodingModule** module = nullptr) {
  auto* fake = new test::G711CodingModule();
  if (module) *module = fake;
  return FilePlayer::CreateFilePlayer(5, kFileFormatWavFile,
                                      std::unique_ptr<FileCodingModule>(fake));
}

TEST(FilePlayerTest, CreatesPlayersForTheFileFormatsOnly) {
  for (int format : {1, 2, 4, 7, 8, 9, 10}) {
    EXPECT_NE(nullptr, FilePlayer::CreateFilePlayer(1, static_cast<FileFormats>(format))) << format;
  }
  // The gaps in the accepted set and its neighbours at both ends.
  for (int format : {0, 3, 5, 6, 11}) {
    EXPECT_EQ(nullptr, FilePlayer::CreateFilePlayer(1, static_cast<FileFormats>(format))) << format;
  }
}

TEST(FilePlayerTest, ScalingIsBoundedAndSaturates) {
  std::unique_ptr<FilePlayer> player = WavPlayer();
  EXPECT_EQ(0, player->SetAudioScaling(2.0f));
  EXPECT_EQ(-1, player->SetAudioScaling(2.01f));
  EXPECT_EQ(-1, player->SetAudioScaling(-0.1f));
  EXPECT_EQ(0, player->SetAudioScaling(0.0f));

  std::vector<int16_t> samples(160, 0);
  samples[0] = 20000;
  samples[1] = -20000;
  samples[2] = 1000;
  samples[3] = -7;
  MemoryInStream full(PcmWav(16000, 1, samples));
  int16_t out[1920];
  size_t length = 0;
  // The volume given at the start replaces the factor 0 set above; otherwise all samples would
  // come out as 0.
  ASSERT_EQ(0, player->StartPlayingFile(&full, 0, 2.0f, 0, 0, nullptr));
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 16000));
  ASSERT_EQ(160u, length);
  // 20000 * 2 = 40000 does not fit into 16 bits and is clamped; wrapping would give 40000 - 65536
  // = -25536.
  EXPECT_EQ(32767, out[0]) << "not the wrapped -25536";
  EXPECT_EQ(-32768, out[1]);
  EXPECT_EQ(2000, out[2]);
  EXPECT_EQ(-14, out[3]);
}

// The reported rate is one of 8, 16, 32 and 48 kHz. 11025 and 22050 go up to the next of them,
// while 44100 goes down to 32000.
TEST(FilePlayerTest, FrequencyByFileRate) {
  struct Case {
    uint32_t rate;
    int frequency;
  } cases[] = {{8000, 8000},   {11025, 16000}, {16000, 16000}, {22050, 32000},
               {32000, 32000}, {44100, 32000}, {48000, 48000}};
  for (const Case& c : cases) {
    std::unique_ptr<FilePlayer> player = WavPlayer();
    EXPECT_EQ(-1, player->Frequency());
    // 100 ms of silence; the rate is known from the header, so no block has to be read.
    MemoryInStream in(PcmWav(c.rate, 1, std::vector<int16_t>(c.rate / 10)));
    ASSERT_EQ(0, player->StartPlayingFile(&in, 0, 1.0f, 0, 0, nullptr)) << c.rate;
    EXPECT_EQ(c.frequency, player->Frequency()) << c.rate;
    CodecInst codec;
    player->AudioCodec(&codec);
    // The codec record holds 44000 for such a file, which gives the resampler the fixed ratio 11:8
    // to 32 kHz.
    if (c.rate == 44100) {
      EXPECT_EQ(44000, codec.plfreq);
    }
  }
}

TEST(FilePlayerTest, ReadsBeforeStartAreRefused) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  std::unique_ptr<FilePlayer> player = WavPlayer();
  int16_t out[1920];
  size_t length = 0;
  // The codec rate in the message is 0 because no start has filled the codec record yet.
  EXPECT_EQ(-1, player->Get10msAudioFromFile(out, &length, 16000));
  EXPECT_TRUE(log.Contains(
      "Get10msAudioFromFile() playing not started! codec freq = 0, wanted freq = 16000"));
}

// A packet of 160 samples at 8 kHz lasts 20 ms, or two blocks, so the file is read at half the
// pace of the calls.
TEST(FilePlayerTest, TwentyMsCodecReadsAPacketEverySecondCall) {
  test::G711CodingModule* module = nullptr;
  std::unique_ptr<FilePlayer> player = FilePlayer::CreateFilePlayer(
      5, kFileFormatPreencodedFile,
      std::unique_ptr<FileCodingModule>(module = new test::G711CodingModule()));
  // Pre-encoded PCMU: the id byte 8, then 20 ms frames of 160 bytes.
  std::string file("\x08", 1);
  // Each frame is a 16-bit little-endian length followed by that many bytes. Four frames are one
  // more than the six calls use, so the end of the file plays no part.
  for (int i = 0; i < 4; ++i) file += test::Le16(160) + std::string(160, '\x80');
  MemoryInStream in(file);
  const CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
  ASSERT_EQ(0, player->StartPlayingFile(&in, 0, 1.0f, 0, 0, &pcmu));
  int16_t out[1920];
  size_t length = 0;
  std::vector<int> inserted;
  for (int call = 0; call < 6; ++call) {
    ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 16000));
    // This is 10 ms at the output rate of 16 kHz, unrelated to the packet's 160 bytes, and holds
    // for calls that insert nothing too.
    EXPECT_EQ(160u, length);
    inserted.push_back(module->payloads_inserted);
  }
  // Packets go in on the second, fourth and sixth call. The first call already returns a full
  // block, before any packet was inserted.
  EXPECT_EQ((std::vector<int>{0, 1, 1, 2, 2, 3}), inserted);
}

TEST(FilePlayerTest, StereoFileInStereoModeReportsSamplesPerChannel) {
  const int previous = KivGlobalConfig::GetEngineMode();
  KivGlobalConfig::SetEngineMode(17);
  // 320 stereo frames, 20 ms: one block for the read at 16 kHz and one for the read at 48 kHz.
  std::vector<int16_t> samples(640);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 ? 100 : -100;
  MemoryInStream in(PcmWav(16000, 2, samples));
  std::unique_ptr<FilePlayer> player = WavPlayer();
  ASSERT_EQ(0, player->StartPlayingFile(&in, 0, 1.0f, 0, 0, nullptr));
  int16_t out[1920];
  size_t length = 0;
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 16000));
  EXPECT_EQ(160u, length);
  EXPECT_EQ(-100, out[0]);
  // The last right sample: 160 frames of two channels fill out[0] to out[319], although the length
  // says 160.
  EXPECT_EQ(100, out[319]);
  // Resampled per channel: the channels stay apart.
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 48000));
  EXPECT_EQ(480u, length);
  // Starts at frame 200 of 480 to leave out the resampler's settling. An even index is the left
  // channel, and had the channels been mixed, -100 and 100 would cancel.
  for (int i = 400; i < 960; i += 2) {
    EXPECT_LT(out[i], 0) << i;
    EXPECT_GT(out[i + 1], 0) << i;
  }
  KivGlobalConfig::SetEngineMode(previous);
}

TEST(FilePlayerTest, EndOfAStreamThatCannotRewindEndsPlayback) {
  class EndCounter : public FileCallback {
   public:
    void PlayNotification(int32_t, uint32_t) override {}
    void RecordNotification(int32_t, uint32_t) override {}
    void PlayFileEnded(int32_t) override { ++ended; }
    void RecordFileEnded(int32_t) override {}
    int ended = 0;
  } callback;
  std::unique_ptr<FilePlayer> player = WavPlayer();
  player->RegisterModuleFileCallback(&callback);
  // 160 samples are two blocks at 8 kHz; the false makes the stream one that cannot rewind.
  MemoryInStream in(PcmWav(8000, 1, std::vector<int16_t>(160, 5)), false);
  ASSERT_EQ(0, player->StartPlayingFile(&in, 0, 1.0f, 0, 0, nullptr));
  int16_t out[1920];
  size_t length = 0;
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 8000));
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 8000));
  EXPECT_EQ(80u, length);
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 8000));
  // The end is reported as success with length 0, and playback has already stopped when that call
  // returns. Only the call after it gets -1.
  EXPECT_EQ(0u, length);
  EXPECT_FALSE(player->IsPlayingFile());
  EXPECT_EQ(1, callback.ended);
  EXPECT_EQ(-1, player->Get10msAudioFromFile(out, &length, 8000));
}

TEST(FilePlayerTest, RatesWithoutAFixedRatioGiveSilenceWithAWarning) {
  // 44 kHz into 48 kHz is 11:12, which the fixed-ratio resampler has no mode for.
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  std::unique_ptr<FilePlayer> player = WavPlayer();
  MemoryInStream in(PcmWav(44100, 1, std::vector<int16_t>(4410, 1000)));
  // The start succeeds, because the output rate comes with each read and the missing ratio shows
  // only there.
  ASSERT_EQ(0, player->StartPlayingFile(&in, 0, 1.0f, 0, 0, nullptr));
  int16_t out[1920];
  size_t length = 0;
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 48000));
  // The block still has its full length, so a caller keeps its 10 ms pace. The file holds a
  // constant 1000, so a 0 is silence and not file content.
  EXPECT_EQ(480u, length);
  EXPECT_EQ(0, out[100]);
  EXPECT_TRUE(log.Contains("Get10msAudioFromFile() unexpected codec."));
  // The failed ratio does not stop the player: 440 samples at 11:8 give 320.
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 32000));
  EXPECT_EQ(320u, length);
}

// The production player decodes G.711 through its private audio coding
// module: a mu-law WAV of a constant plays that constant (after the jitter
// buffer's first blocks of silence).
TEST(FilePlayerTest, ProductionPlayerDecodesThroughTheAudioCodingModule) {
  const int16_t constant = 1000;
  uint8_t mu_law_1000 = 0;
  WebRtcG711_EncodeU(&constant, 1, &mu_law_1000);
  int16_t decoded = 0;
  int16_t speech_type = 0;
  // Mu-law is lossy, so the expected value is what the codec makes of 1000, not 1000 itself.
  WebRtcG711_DecodeU(&mu_law_1000, 1, &decoded, &speech_type);
  std::unique_ptr<FilePlayer> player = FilePlayer::CreateFilePlayer(5, kFileFormatWavFile);
  // Format 7 is mu-law in a WAV header. The 8000 bytes last 1 s, twice what the 50 blocks below
  // use.
  MemoryInStream in(Wav(Chunk("fmt ", FmtBody(7, 1, 8000, 8)) +
                        Chunk("data", std::string(8000, static_cast<char>(mu_law_1000)))));
  ASSERT_EQ(0, player->StartPlayingFile(&in, 0, 1.0f, 0, 0, nullptr));
  EXPECT_EQ(8000, player->Frequency());
  int16_t out[1920];
  size_t length = 0;
  int16_t last = 0;
  for (int block = 0; block < 50; ++block) {
    ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 8000));
    ASSERT_EQ(80u, length);
    // Overwritten by each block, so that the check sees only the last one, well after the initial
    // silence.
    last = out[40];
  }
  EXPECT_EQ(decoded, last);

}

// A pre-encoded file played under a record that no decoder plays does not
// start; under the same codec at its own rate it does.
TEST(FilePlayerTest, PreEncodedFileUnderAnUndecodableRecordDoesNotStart) {
  struct Case {
    CodecInst codec;
    // Null marks the record that must start; the expected result and playing state follow from it.
    const char* warning;
  };
  const Case kCases[] = {
      {{0, "PCMU", 16000, 320, 1, 128000}, "SetUpAudioDecoder() codec PCMU not supported."},
      {{0, "PCMU", 8000, 160, 1, 64000}, nullptr},
  };
  for (const Case& c : kCases) {
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    std::unique_ptr<FilePlayer> player = FilePlayer::CreateFilePlayer(5, kFileFormatPreencodedFile);
    // Pre-encoded PCMU (id byte 8), one 20 ms frame.
    MemoryInStream in(std::string("\x08", 1) + test::Le16(160) + std::string(160, '\x80'));
    EXPECT_EQ(c.warning ? -1 : 0, player->StartPlayingFile(&in, 0, 1.0f, 0, 0, &c.codec))
        << c.codec.plname;
    // The media file may already be open when the decoder is refused, so a failed start must also
    // leave the player stopped.
    EXPECT_EQ(c.warning != nullptr, !player->IsPlayingFile()) << c.codec.plname;
    if (c.warning) EXPECT_TRUE(log.Contains(c.warning)) << c.codec.plname;
  }
}

TEST(FilePlayerTest, RawPcmFileByName) {
  kiv_test::ScopedTempDir dir;
  std::vector<int16_t> samples(3200);
  // A sample's value is its index, so any output sample tells its place in the file.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i);
  const std::string path = dir.Write("speech.pcm", test::Samples(samples));
  std::unique_ptr<FilePlayer> player = FilePlayer::CreateFilePlayer(5, kFileFormatPcm32kHzFile);
  // Raw PCM has no header and no codec record is passed, so the 32 kHz rate comes from the format
  // alone.
  ASSERT_EQ(0, player->StartPlayingFile(path.c_str(), false, 20, 1.0f, 0, 0, nullptr));
  EXPECT_EQ(32000, player->Frequency());
  int16_t out[1920];
  size_t length = 0;
  ASSERT_EQ(0, player->Get10msAudioFromFile(out, &length, 32000));
  EXPECT_EQ(320u, length);
  // 20 ms at 32 samples per ms is index 640.
  EXPECT_EQ(640, out[0]) << "started at 20 ms";
  uint32_t position = 0;
  EXPECT_EQ(0, player->GetPlayoutPosition(&position));
  // The start offset counts as played: 20 ms plus the one block read.
  EXPECT_EQ(30u, position);
}

}  // namespace
}  // namespace webrtc
