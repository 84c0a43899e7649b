/*
 * Checks the playout stage end to end with a real conference mixer and one channel that delivers a
 * constant. The fixture registers that channel, and Playout() runs the three playout calls in the
 * order the mixer needs, so a test only sets the volume, the muting or the device format and looks
 * at the returned frame. Refused or repeated requests are checked through their return codes, the
 * statistics' last error and the recorded trace. Recordings are checked by file size, which
 * follows from the two blocks each Playout() makes.
 */
#include "webrtc/voice_engine/output_mixer.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/recorded_trace.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"

namespace webrtc {
namespace {

// A voice channel as the conference mixer sees it: a constant at 16 kHz.
class ConstantChannel : public MixerParticipant {
 public:
  explicit ConstantChannel(int16_t value) : value(value) {}
  AudioFrameInfo GetAudioFrameWithMuted(int32_t /*id*/, AudioFrame* frame) override {
    std::vector<int16_t> samples(160, value);
    // A null data pointer makes the frame a muted one, in step with the kMuted answer below.
    frame->UpdateFrame(0, muted ? nullptr : samples.data(), 160, 16000, AudioFrame::kNormalSpeech,
                       AudioFrame::kVadActive);
    return muted ? kMuted : kNormal;
  }
  int32_t NeededFrequency(int32_t /*id*/) const override { return 16000; }
  int16_t value;
  bool muted = false;
};

class OutputMixerTest : public ::testing::Test {
 protected:
  OutputMixerTest() : statistics_(2), mixer_(OutputMixer::Create(2)), channel_(1000) {
    mixer_->SetEngineInformation(&statistics_);
    EXPECT_EQ(0, mixer_->SetMixabilityStatus(&channel_, true));
  }
  // The mixer was given a plain pointer to channel_, and members are destroyed in reverse order,
  // channel_ before mixer_. The channel is therefore taken out here, while both still exist.
  ~OutputMixerTest() override { mixer_->SetMixabilityStatus(&channel_, false); }

  // One playout request; the second of two, after the channel's fade-in.
  const AudioFrame& Playout(int rate = 16000, size_t channels = 1) {
    // Two passes also mean two recorded blocks, on which the file sizes in the recording tests
    // depend. The returned reference is to out_, so the next call overwrites it.
    for (int i = 0; i < 2; ++i) {
      mixer_->MixActiveChannels();
      mixer_->DoOperationsOnCombinedSignal(false);
      mixer_->GetMixedAudio(rate, channels, &out_);
    }
    return out_;
  }

  // Declared first so that it exists before the mixer is built and outlives it. statistics_
  // likewise has to outlive mixer_, which gets its address.
  kiv_test::RecordedTrace trace_;
  VoiceStatistics statistics_;
  std::unique_ptr<OutputMixer> mixer_;
  ConstantChannel channel_;
  AudioFrame out_;
};

// The scale is not linear in the percentage: 50 turns 1000 into 84, not 500. At 400 the factor is
// about 3.948, so 9000 would become about 35534 and has to stop at 32767. The rows with -1, 100
// and 401 must come out unchanged.
TEST_F(OutputMixerTest, PlayoutVolumeTable) {
  struct Case {
    int percent;
    int16_t value;
    int16_t expected;
  } cases[] = {
      {-1, 1000, 1000},   {100, 1000, 1000},
      {401, 1000, 1000},  {400, 1000, 3948},  // 3 + 31073 / 32768
      {400, 9000, 32767}, {400, -9000, -32768},
      {0, 1000, 0},       {50, 1000, 84},
  };
  for (const Case& c : cases) {
    channel_.value = c.value;
    mixer_->SetPlayoutVolumePercent(c.percent);
    // Sample 100 lies inside the 160 samples of a 16 kHz mono block.
    EXPECT_EQ(c.expected, Playout().data()[100]) << c.percent << "% of " << c.value;
  }
}

TEST_F(OutputMixerTest, MutedMixAtHalfVolumeIsSilence) {
  channel_.muted = true;
  mixer_->SetPlayoutVolumePercent(50);
  const AudioFrame& frame = Playout();
  EXPECT_FALSE(frame.muted()) << "zero-filled, then scaled";
  for (size_t i = 0; i < frame.samples_per_channel_; ++i) ASSERT_EQ(0, frame.data()[i]);
}

TEST_F(OutputMixerTest, MixIsConvertedToTheDeviceFormat) {
  const AudioFrame& frame = Playout(48000, 2);
  EXPECT_EQ(48000, frame.sample_rate_hz_);
  EXPECT_EQ(2u, frame.num_channels_);
  EXPECT_EQ(480u, frame.samples_per_channel_);
  // Index 400 is the left sample of stereo pair 200 and index 401 its right one. The tolerance of
  // 5 leaves room for the resampler, while the two sides must match exactly because both come from
  // one mono mix.
  EXPECT_NEAR(1000, frame.data()[400], 5);
  EXPECT_EQ(frame.data()[400], frame.data()[401]);
  mixer_->DoOperationsOnCombinedSignal(false);
  // The mixing rate follows the channel's 16 kHz, not the 48 kHz the device asked for.
  EXPECT_TRUE(
      trace_.Contains("OutputMixer::DoOperationsOnCombinedSignal() => mixing frequency = 16000"));
}

TEST_F(OutputMixerTest, SecondRecordingStartKeepsTheFirstRecorder) {
  kiv_test::ScopedTempDir dir;
  const std::string first = dir.File("first.pcm");
  const std::string second = dir.File("second.pcm");
  ASSERT_EQ(0, mixer_->StartRecordingPlayout(first.c_str(), nullptr));
  EXPECT_EQ(0, mixer_->StartRecordingPlayout(second.c_str(), nullptr));
  EXPECT_TRUE(trace_.Contains("StartRecordingPlayout() is already recording"));
  Playout();
  ASSERT_EQ(0, mixer_->StopRecordingPlayout());
  // Without a codec the file is raw 16 kHz PCM with no header: 2 blocks of 160 samples at 2 bytes
  // each are 640 bytes.
  EXPECT_EQ(640u, kiv_test::ScopedTempDir::ReadFile(first).size()) << "two 16 kHz blocks";
  EXPECT_TRUE(kiv_test::ScopedTempDir::ReadFile(second).empty());
  // The successful stop has already ended the recording, so a further one is an error.
  EXPECT_EQ(-1, mixer_->StopRecordingPlayout());
  EXPECT_TRUE(trace_.Contains("StopRecordingPlayout() file isnot recording"));
}

TEST_F(OutputMixerTest, RecordingRequestsAreCheckedAndCoded) {
  test::MemoryOutStream out;
  const CodecInst stereo = {-1, "L16", 16000, 160, 2, 512000};
  // The same two channels are accepted for a file at the end of this test; only the stream limits
  // them to one.
  EXPECT_EQ(-1, mixer_->StartRecordingPlayout(&out, &stereo)) << "streams take mono only";
  EXPECT_EQ(10021, statistics_.LastError());
  const CodecInst three = {-1, "L16", 16000, 160, 3, 512000};
  kiv_test::ScopedTempDir dir;
  EXPECT_EQ(-1, mixer_->StartRecordingPlayout(dir.File("x.wav").c_str(), &three));
  const CodecInst pcmu = {0, "PCMU", 8000, 100, 1, 64000};
  EXPECT_EQ(-1, mixer_->StartRecordingPlayout(dir.File("x.wav").c_str(), &pcmu))
      << "a packet size the coding module refuses";
  EXPECT_EQ(10016, statistics_.LastError());
  const CodecInst l16 = {-1, "L16", 16000, 160, 2, 512000};
  ASSERT_EQ(0, mixer_->StartRecordingPlayout(dir.File("stereo.wav").c_str(), &l16));
  Playout();
  ASSERT_EQ(0, mixer_->StopRecordingPlayout());
  const std::string wav = kiv_test::ScopedTempDir::ReadFile(dir.File("stereo.wav"));
  // 44 bytes of header, then 2 blocks of 160 sample pairs at 4 bytes a pair, 1280 bytes in all.
  ASSERT_EQ(44u + 2 * 640u, wav.size()) << "a WAV file, mono mix doubled to stereo";
}

}  // namespace
}  // namespace webrtc
