// The program's recorders behind the SDK core's recording operations, over
// the real provider and its virtual audio device.
#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/poll_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/video_tools.h"
#include "ua/api/sdk_impl/modules/sdk_recorders.h"
#include "ua/api/sdk_impl/sdk_over_real_provider.h"
#include "ua/recorder/sdk_recorder_factories.h"

namespace {

using sdk_test::BlockRecorder;
using sdk_test::PlayingChannel;
using sdk_test::SdkOverRealProviderTest;

// The program's recorders over the running virtual device: WAV and AAC
// files that ffprobe reads as mono 48 kHz; an unwritable path fails and
// counts as recording until the stop.
TEST_F(SdkOverRealProviderTest, AudioRecordingsOverTheVirtualDeviceAreReadByFfprobe) {
  InstallSdkRecorders();
  kiv_test::ScopedTempDir dir;
  ASSERT_EQ(0, device_->InitRecording());
  ASSERT_EQ(0, device_->StartRecording());
  ASSERT_EQ(0, device_->InitPlayout());
  ASSERT_EQ(0, device_->StartPlayout());
  struct Case {
    const char* name;
    const char* codec;
    size_t bytes;  // a few blocks' worth (silence encodes small as AAC)
  };
  for (const Case& c : {Case{"rec.wav", "pcm_s16le", 16000}, Case{"rec.aac", "aac", 1000}}) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    ASSERT_EQ(0, sdk_->StartAudioRecording(path.c_str(), 48000, 1));
    ASSERT_TRUE(kiv_test::PollUntil(
        [&] { return kiv_test::ReadFileBytes(path).size() > c.bytes; }, 20000));
    EXPECT_EQ(0, sdk_->StopAudioRecording());
    const std::string streams =
        kiv_test::RunTool({"ffprobe", "-v", "error", "-show_streams", path});
    EXPECT_NE(std::string::npos, streams.find(std::string("codec_name=") + c.codec)) << streams;
    EXPECT_NE(std::string::npos, streams.find("channels=1"));
    EXPECT_NE(std::string::npos, streams.find("sample_rate=48000"));
  }
  const std::string unwritable = dir.File("missing/rec.wav");
  EXPECT_EQ(-1, sdk_->StartAudioRecording(unwritable.c_str(), 48000, 1));
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, sdk_->StartAudioRecording(dir.File("next.wav").c_str(), 48000, 1));
  EXPECT_TRUE(log.Contains("StartAudioRecording failed because sdk is already recording!"));
  EXPECT_EQ(-1, sdk_->StopAudioRecording());
  EXPECT_EQ(-1, sdk_->StopAudioRecording());
  SetSdkRecorderFactories(SdkRecorderFactories());
  EXPECT_EQ(0, device_->StopRecording());
  EXPECT_EQ(0, device_->StopPlayout());
}

// The rough frequency of "sox <file> -n stat".
double SoxRoughFrequency(const std::string& wav) {
  const std::string stat = kiv_test::RunCommand("sox " + wav + " -n stat 2>&1");
  const size_t at = stat.find("Rough   frequency:");
  return at == std::string::npos ? 0 : atof(stat.c_str() + at + 18);
}

// A received 1 kHz tone played on the virtual device, recorded by the
// program's recorder at 48 kHz to WAV and to AAC: ffprobe and soxi read
// mono 48 kHz files, and both, decoded by ffmpeg, hold the tone (the rough
// frequency of sox's stat).
TEST_F(SdkOverRealProviderTest, AReceivedToneIsRecordedToWavAndAac) {
  InstallSdkRecorders();
  const std::vector<int16_t> tone = ReceivedTone(4);
  ASSERT_FALSE(tone.empty());
  PlayingChannel channel(device_);
  ASSERT_TRUE(channel.ok());
  AudioDataConfig config;
  config.sample_rate = 16000;
  config.channels = 1;
  // Each playout block asks for the next packet, four packets ahead.
  BlockRecorder sub([&] { channel.ReceiveNext(tone); });
  for (int i = 0; i < 4; ++i) channel.ReceiveNext(tone);
  ASSERT_EQ(0, sdk_->SetAudioConfig(SUB_OBSERVER, config));
  ASSERT_EQ(0, sdk_->RegistAudioObserver(SUB_OBSERVER, &sub));
  sub.WaitFor(50);  // the channel's playout settles
  for (const char* name : {"rec.wav", "rec.aac"}) {
    SCOPED_TRACE(name);
    const std::string path = root_.path() + "/" + name;
    const size_t before = sub.WaitFor(0).size();
    ASSERT_EQ(0, sdk_->StartAudioRecording(path.c_str(), 48000, 1));
    sub.WaitFor(before + 100);  // a second of the tone
    ASSERT_EQ(0, sdk_->StopAudioRecording());
    const bool aac = std::string(name).find(".aac") != std::string::npos;
    const std::string streams =
        kiv_test::RunTool({"ffprobe", "-v", "error", "-show_streams", path});
    EXPECT_NE(std::string::npos, streams.find(aac ? "codec_name=aac" : "codec_name=pcm_s16le"));
    EXPECT_NE(std::string::npos, streams.find("channels=1")) << streams;
    EXPECT_NE(std::string::npos, streams.find("sample_rate=48000")) << streams;
    const std::string decoded = path + ".decoded.wav";
    kiv_test::RunTool({"ffmpeg", "-v", "error", "-y", "-i", path, decoded});
    // sox reads no AAC: its decoded form for soxi.
    const std::string readable = aac ? decoded : path;
    EXPECT_EQ("48000\n", kiv_test::RunTool({"soxi", "-r", readable}));
    EXPECT_EQ("1\n", kiv_test::RunTool({"soxi", "-c", readable}));
    EXPECT_NEAR(1000.0, SoxRoughFrequency(decoded), 50.0);
  }
  ASSERT_EQ(0, sdk_->UnRegistAudioObserver(SUB_OBSERVER));
  SetSdkRecorderFactories(SdkRecorderFactories());
}

}  // namespace
