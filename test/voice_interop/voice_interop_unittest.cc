// Two voice engines over loopback UDP in a network namespace of the test's
// own: a gated 1 kHz sox tone played as the microphone reaches the far
// engine's playout tap (sox measures it), tshark reads our RTP on the wire,
// ffmpeg decodes our Opus and sends its own into our engine.
#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/child_process.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/sox_tools.h"
#include "test/support/tshark_capture.h"
#include "test/support/wav_file.h"
#include "test/voice_interop/voice_engine_peer.h"
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"
#include "webrtc/modules/media_file/media_file_test_streams.h"

namespace kiv_test {
namespace {

constexpr int kFileRate = 16000;  // Format 7: raw 16-bit PCM at 16 kHz.
constexpr int kOpusPayloadType = 121;
constexpr int kAudioLevelId = 5;
constexpr int16_t kOnsetThreshold = 1000;
constexpr double kToneAmplitude = 8192;  // -12 dBFS peak.
// A pump on time hands a block every 10 ms, give or take a scheduler tick.
constexpr int64_t kOnTimePauseUs = 25000;

// The loopback interface of a namespace of our own: the ports are ours and
// tshark sees only this test's packets.
class VoiceInteropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!namespace_.ok()) GTEST_SKIP() << namespace_.error();
    ASSERT_TRUE(namespace_.Run({"ip", "link", "set", "lo", "up"}));
  }

  ScopedNetNamespace namespace_;
  ScopedTempDir dir_;
};

std::string GatedTone(double silence_s, double tone_s, double frequency_hz = 1000) {
  return GatedTonePcm(kFileRate, silence_s, tone_s, frequency_hz, kToneAmplitude);
}

webrtc::CodecInst OpusCodec() {
  webrtc::CodecInst opus;
  EXPECT_EQ(0, webrtc::AudioCodingModule::CodecByName("opus", &opus, 48000, 2));
  opus.pltype = kOpusPayloadType;
  return opus;
}

std::string WriteAfterOnset(const TapRecording& tap, double from_s, double to_s,
                            const std::string& path) {
  EXPECT_TRUE(WriteTapAfterOnset(tap, kOnsetThreshold, from_s, to_s, path));
  return path;
}

// (a) the tone crosses (and another comes back); (b) tshark sees the audio level under its id, RED
// on payload type 127 and one run of sequence numbers over stop and start.
TEST_F(VoiceInteropTest, GatedToneCrossesTwoEnginesInRedPackets) {
  if (!TsharkCapture::Available()) GTEST_SKIP() << "tshark is not installed";
  TsharkCapture capture("lo", dir_.File("voice.pcapng"), "127.0.0.1");
  ASSERT_TRUE(capture.started()) << capture.error();

  // The microphone is the file, fed as the external PCM engine feeds it; it
  // outlives the engine that reads it.
  webrtc::test::MemoryInStream microphone(GatedTone(1.5, 3.0), false);
  webrtc::test::MemoryInStream far_microphone(GatedTone(1.5, 3.0, 500), false);
  VoiceEnginePeer near;
  VoiceEnginePeer far;
  ASSERT_TRUE(near.ok() && far.ok());
  near.SendTo(far.port());
  far.SendTo(near.port());
  for (VoiceEnginePeer* peer : {&near, &far}) {
    ASSERT_EQ(0, peer->codec()->SetSendCodec(peer->channel(), OpusCodec()));
    ASSERT_EQ(0, peer->codec()->SetRecPayloadType(peer->channel(), OpusCodec()));
  }
  ASSERT_EQ(0, near.rtp()->SetSendAudioLevelIndicationStatus(near.channel(), true, kAudioLevelId));

  ASSERT_EQ(0, near.file()->StartPlayingFileAsMicrophone(-1, &microphone, false,
                                                         webrtc::kFileFormatPcm16kHzFile));
  // The far engine answers with 500 Hz.
  ASSERT_EQ(0, far.file()->StartPlayingFileAsMicrophone(-1, &far_microphone, false,
                                                        webrtc::kFileFormatPcm16kHzFile));
  ASSERT_EQ(0, far.base()->StartPlayout(far.channel()));
  ASSERT_EQ(0, near.base()->StartPlayout(near.channel()));
  ASSERT_EQ(0, far.base()->StartSend(far.channel()));
  ASSERT_EQ(0, near.base()->StartSend(near.channel()));
  // Stop and start again while the file is still silent.
  ASSERT_TRUE(near.WaitForRtpPacketsSent(10, 30000));
  ASSERT_EQ(0, near.base()->StopSend(near.channel()));
  ASSERT_EQ(0, near.base()->StartSend(near.channel()));

  ASSERT_TRUE(far.played().WaitForSamplesAfterOnset(kOnsetThreshold, 2 * 16000, 30000))
      << "no tone reached the far engine's playout tap";
  ASSERT_TRUE(near.played().WaitForSamplesAfterOnset(kOnsetThreshold, 16000, 30000))
      << "no tone came back to the near engine";
  ASSERT_EQ(0, near.base()->StopSend(near.channel()));
  ASSERT_EQ(0, far.base()->StopSend(far.channel()));
  ASSERT_TRUE(capture.Stop());
  const std::string answer = WriteAfterOnset(near.played(), 0.3, 1.0, dir_.File("answer.wav"));
  const double answer_peak_hz = SoxPeakFrequency(answer);
  RecordProperty("answer_peak_hz", std::to_string(answer_peak_hz));
  EXPECT_NEAR(500, answer_peak_hz, 15) << "the far engine's tone, heard near";

  // (a) Frequency and level of the second after the first half second, by
  // sox; the onset delay between what was sent and what was played.
  const std::string played = WriteAfterOnset(far.played(), 0.5, 1.5, dir_.File("played.wav"));
  const double peak_hz = SoxPeakFrequency(played);
  const double played_dbfs = SoxStats(played)["RMS lev dB"];
  const double sent_dbfs = 20 * log10(kToneAmplitude / sqrt(2.0) / 32768);
  RecordProperty("played_peak_hz", std::to_string(peak_hz));
  RecordProperty("played_minus_sent_db", std::to_string(played_dbfs - sent_dbfs));
  EXPECT_NEAR(1000, peak_hz, 15);
  EXPECT_NEAR(sent_dbfs, played_dbfs, 2.0);
  // The delay is measured in real time, so it holds the engine to its bound
  // only while both device pumps kept their 10 ms schedule up to the tone: a
  // starved machine delays the blocks themselves, and NetEq rightly buffers
  // more behind late arrivals.
  const int64_t delay_us =
      far.played().OnsetMicros(kOnsetThreshold) - near.published().OnsetMicros(kOnsetThreshold);
  const int64_t pause_us =
      std::max(near.published().LongestPauseBeforeOnsetMicros(kOnsetThreshold, 10.0),
               far.played().LongestPauseBeforeOnsetMicros(kOnsetThreshold, 10.0));
  RecordProperty("onset_delay_ms", std::to_string(delay_us / 1000));
  RecordProperty("longest_pump_pause_ms", std::to_string(pause_us / 1000));
  EXPECT_GT(delay_us, 0);
  if (pause_us <= kOnTimePauseUs) {
    EXPECT_LT(delay_us, 200000) << "onset delay";
  } else {
    printf("onset delay %lld ms not held to 200 ms: a device pump paused %lld ms\n",
           static_cast<long long>(delay_us / 1000), static_cast<long long>(pause_us / 1000));
  }

  // (b) Our packets on the wire, as tshark reads them.
  const std::string as_rtp = "udp.port==" + std::to_string(far.port()) + ",rtp";
  const auto rows = capture.FieldTable(
      "rtp && udp.dstport==" + std::to_string(far.port()),
      {"rtp.seq", "rtp.p_type", "rtp.ssrc", "rtp.ext.rfc5285.id"}, {as_rtp});
  ASSERT_GE(rows.size(), 100u);
  std::set<std::string> ssrcs;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(4u, rows[i].size());
    EXPECT_EQ("127", rows[i][1]) << "RED";
    EXPECT_EQ(std::to_string(kAudioLevelId), rows[i][3]) << "the audio level under its id";
    ssrcs.insert(rows[i][2]);
    if (i > 0) {
      EXPECT_EQ((std::stoi(rows[i - 1][0]) + 1) % 65536, std::stoi(rows[i][0]))
          << "sequence numbers run on over stop and start";
    }
  }
  EXPECT_EQ(1u, ssrcs.size());
}

// (c) With the web-compatibility switch on, plain Opus packets that ffmpeg
// decodes to the tone; and ffmpeg's Opus RTP played by our engine.
TEST_F(VoiceInteropTest, OpusBothWaysWithFfmpeg) {
  constexpr int kFfmpegPort = 5004;
  const std::string sdp = dir_.Write(
      "s.sdp", "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=voice\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
               "m=audio " + std::to_string(kFfmpegPort) + " RTP/AVP 121\r\n"
               "a=rtpmap:121 opus/48000/2\r\n");
  const std::string decoded = dir_.File("decoded.wav");
  {
    const std::atomic<bool> h5_compatible{true};
    webrtc::ChannelConfig config;
    config.h5_compatible = &h5_compatible;
    webrtc::test::MemoryInStream microphone(GatedTone(0, 20.0), false);
    VoiceEnginePeer near(config);
    ASSERT_TRUE(near.ok());
    near.SendTo(kFfmpegPort, kFfmpegPort + 1);
    ASSERT_EQ(0, near.codec()->SetSendCodec(near.channel(), OpusCodec()));
    ASSERT_EQ(0, near.file()->StartPlayingFileAsMicrophone(-1, &microphone, false,
                                                           webrtc::kFileFormatPcm16kHzFile));
    ChildProcess ffmpeg({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error",
                         "-protocol_whitelist", "file,udp,rtp", "-i", sdp, "-t", "2", "-ac", "1",
                         "-ar", "16000", "-y", decoded});
    ASSERT_TRUE(ffmpeg.started());
    ASSERT_EQ(0, near.base()->StartSend(near.channel()));
    EXPECT_EQ(0, ffmpeg.Wait(60000)) << "ffmpeg decodes 2 s of our Opus";
  }
  WavAudio ours;
  ASSERT_TRUE(ReadWavFile(decoded, &ours));
  EXPECT_GE(ours.samples.size(), 16000u);
  const double decoded_peak_hz = SoxPeakFrequency(decoded);
  RecordProperty("ffmpeg_decoded_peak_hz", std::to_string(decoded_peak_hz));
  EXPECT_NEAR(1000, decoded_peak_hz, 15);

  VoiceEnginePeer far;
  ASSERT_TRUE(far.ok());
  far.SendTo(9);  // RTCP to discard: ffmpeg's sender reads none.
  ASSERT_EQ(0, far.codec()->SetRecPayloadType(far.channel(), OpusCodec()));
  ASSERT_EQ(0, far.base()->StartPlayout(far.channel()));
  ChildProcess ffmpeg({"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-re", "-f",
                       "lavfi", "-i", "sine=f=440:d=3", "-c:a", "libopus", "-payload_type",
                       std::to_string(kOpusPayloadType), "-f", "rtp",
                       "rtp://127.0.0.1:" + std::to_string(far.port())});
  ASSERT_TRUE(ffmpeg.started());
  ASSERT_TRUE(far.played().WaitForSamplesAfterOnset(kOnsetThreshold, 16000, 30000))
      << "ffmpeg's Opus did not reach the playout tap";
  EXPECT_EQ(0, ffmpeg.Wait(30000));
  const std::string played = WriteAfterOnset(far.played(), 0.2, 1.0, dir_.File("played.wav"));
  const double played_peak_hz = SoxPeakFrequency(played);
  RecordProperty("played_ffmpeg_peak_hz", std::to_string(played_peak_hz));
  EXPECT_NEAR(440, played_peak_hz, 10);
}

}  // namespace
}  // namespace kiv_test
