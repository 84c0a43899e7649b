#include "webrtc/voice_engine/file_recorder.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"
#include "webrtc/voice_engine/g711_coding_module_for_test.h"

namespace webrtc {
namespace {

using test::MemoryOutStream;

const CodecInst kL16Mono16k = {-1, "L16", 16000, 160, 1, 256000};
const CodecInst kL16Stereo16k = {-1, "L16", 16000, 160, 2, 512000};

void Fill(AudioFrame* frame, int rate, size_t channels, const std::vector<int16_t>& pattern) {
  const size_t samples = static_cast<size_t>(rate / 100);
  std::vector<int16_t> data(samples * channels);
  for (size_t i = 0; i < data.size(); ++i) data[i] = pattern[i % pattern.size()];
  frame->UpdateFrame(0, data.data(), samples, rate, AudioFrame::kNormalSpeech,
                     AudioFrame::kVadActive, channels);
}

std::vector<int16_t> WrittenSamples(const MemoryOutStream& out, size_t header) {
  const std::string& bytes = out.bytes();
  std::vector<int16_t> samples((bytes.size() - header) / 2);
  memcpy(samples.data(), bytes.data() + header, samples.size() * 2);
  return samples;
}

TEST(FileRecorderTest, ChannelsAreAdaptedToTheFile) {
  struct Case {
    size_t frame_channels;
    CodecInst codec;
    std::vector<int16_t> pattern;
    std::vector<int16_t> written;  // The first samples.
  } cases[] = {
      {2, kL16Mono16k, {1000, 3001}, {2000, 2000}},
      {1, kL16Stereo16k, {7, 9}, {7, 7, 9, 9}},
      {2, kL16Stereo16k, {7, 9}, {7, 9, 7, 9}},
  };
  for (const Case& c : cases) {
    MemoryOutStream out;
    std::unique_ptr<FileRecorder> recorder =
        FileRecorder::CreateFileRecorder(1, kFileFormatWavFile);
    ASSERT_EQ(0, recorder->StartRecordingAudioFile(&out, c.codec, 0));
    AudioFrame frame;
    Fill(&frame, 16000, c.frame_channels, c.pattern);
    ASSERT_EQ(0, recorder->RecordAudioToFile(frame));
    const std::vector<int16_t> written = WrittenSamples(out, 44);
    ASSERT_EQ(160u * c.codec.channels, written.size());
    EXPECT_EQ(c.written, std::vector<int16_t>(written.begin(), written.begin() + c.written.size()));
  }
}

TEST(FileRecorderTest, L16IsResampledToTheFileRateAndMutedFramesRecordSilence) {
  MemoryOutStream out;
  std::unique_ptr<FileRecorder> recorder =
      FileRecorder::CreateFileRecorder(1, kFileFormatPcm16kHzFile);
  ASSERT_EQ(0, recorder->StartRecordingAudioFile(&out, kL16Mono16k, 0));
  AudioFrame frame;
  Fill(&frame, 48000, 1, {5000});
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(0, recorder->RecordAudioToFile(frame));
    EXPECT_EQ(320u * (i + 1), out.bytes().size());
  }
  frame.Mute();
  ASSERT_EQ(0, recorder->RecordAudioToFile(frame));
  ASSERT_EQ(1280u, out.bytes().size());
  const std::vector<int16_t> written = WrittenSamples(out, 0);
  EXPECT_EQ(0, written.back());
  EXPECT_NEAR(5000, written[400], 50);
}

TEST(FileRecorderTest, TwentyMsCodecWritesOnePacketPerTwoFrames) {
  MemoryOutStream out;
  auto* module = new test::G711CodingModule();
  std::unique_ptr<FileRecorder> recorder = FileRecorder::CreateFileRecorder(
      1, kFileFormatWavFile, std::unique_ptr<FileCodingModule>(module));
  const CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
  ASSERT_EQ(0, recorder->StartRecordingAudioFile(&out, pcmu, 0));
  AudioFrame frame;
  Fill(&frame, 8000, 1, {1000, -1000});
  ASSERT_EQ(0, recorder->RecordAudioToFile(frame));
  EXPECT_EQ(44u, out.bytes().size()) << "nothing after the first frame";
  ASSERT_EQ(0, recorder->RecordAudioToFile(frame));
  EXPECT_EQ(44u + 160u, out.bytes().size());
  frame.Mute();
  ASSERT_EQ(0, recorder->RecordAudioToFile(frame));
  ASSERT_EQ(0, recorder->RecordAudioToFile(frame));
  EXPECT_EQ(44u + 320u, out.bytes().size()) << "muted frames encode silence";
  EXPECT_EQ(4, module->frames_added);
  ASSERT_EQ(0, recorder->StopRecording());
  EXPECT_EQ(test::Le32(320), out.bytes().substr(40, 4));
}

TEST(FileRecorderTest, RefusalsLeaveTheRecorderStopped) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  // The streams outlive the recorder, which finishes the file when it goes.
  MemoryOutStream out;
  MemoryOutStream second;
  std::unique_ptr<FileRecorder> recorder = FileRecorder::CreateFileRecorder(1, kFileFormatWavFile);
  AudioFrame frame;
  Fill(&frame, 16000, 1, {1});
  EXPECT_EQ(-1, recorder->RecordAudioToFile(frame));
  EXPECT_TRUE(log.Contains("RecordAudioToFile() recording audio is not turned on."));

  // A codec the audio coding module refuses (no G.711 packet of 12.5 ms)
  // leaves nothing open.
  const CodecInst pcmu = {0, "PCMU", 8000, 100, 1, 64000};
  EXPECT_EQ(-1, recorder->StartRecordingAudioFile(&out, pcmu, 0));
  EXPECT_TRUE(log.Contains("SetUpAudioEncoder() codec PCMU not supported."));
  EXPECT_FALSE(recorder->IsRecording());
  CodecInst codec;
  EXPECT_EQ(-1, recorder->codec_info(&codec));
  EXPECT_EQ(0, recorder->StartRecordingAudioFile(&second, kL16Mono16k, 0));
  EXPECT_EQ(0, recorder->codec_info(&codec));
  EXPECT_EQ(0, recorder->RecordAudioToFile(frame));
}

}  // namespace
}  // namespace webrtc
