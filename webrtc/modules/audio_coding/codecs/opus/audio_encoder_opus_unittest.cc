#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/api/audio_codecs/opus_speech_activity.h"
#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_coding/codecs/audio_network_adaptor/controller_manager_factory.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_dynamic_control.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

using Mode = AudioEncoderOpusConfig::ApplicationMode;

// Sets the process-wide modes the policy reads and puts them back after.
class GlobalModes {
 public:
  // The initializers save the old modes before the body overwrites them. Scene mode and DTX are
  // set even when left out, so a test does not inherit them from whatever ran before.
  GlobalModes(int engine_mode, int scene_mode = 0, bool dtx = false)
      : engine_(KivGlobalConfig::GetEngineMode()),
        scene_(KivGlobalConfig::GetSceneMode()),
        dtx_(KivGlobalConfig::IsAudioDtxEnabled()) {
    KivGlobalConfig::SetEngineMode(engine_mode);
    KivGlobalConfig::SetSceneMode(scene_mode);
    KivGlobalConfig::SetAudioDtxEnabled(dtx);
  }
  // A failing ASSERT returns from the test, and the modes are still put back on that path.
  ~GlobalModes() {
    KivGlobalConfig::SetEngineMode(engine_);
    KivGlobalConfig::SetSceneMode(scene_);
    KivGlobalConfig::SetAudioDtxEnabled(dtx_);
  }

 private:
  int engine_, scene_;
  bool dtx_;
};

AudioSdpFormat Opus(int rate, size_t channels, AudioSdpFormat::Parameters params = {}) {
  return AudioSdpFormat("opus", rate, channels, params);
}

// Each row offers the same two-channel format, so differences come from the global modes alone.
// Engine mode 1 gives one channel and 32000 bps, 17 gives two and 64000. Scene mode 512 brings the
// audio application, with or without 256 added (768 = 512 + 256), while 256 alone stays with VoIP.
TEST(AudioEncoderOpusTest, SdpToConfigByEngineAndSceneMode) {
  const struct {
    int engine, scene;
    bool dtx;
    size_t channels;
    Mode application;
    int bitrate;
  } cases[] = {
      {1, 0, false, 1, Mode::kVoip, 32000},  {1, 0, true, 1, Mode::kVoip, 32000},
      {17, 0, false, 2, Mode::kAudio, 64000}, {1, 768, false, 1, Mode::kAudio, 32000},
      {1, 512, false, 1, Mode::kAudio, 32000}, {1, 256, false, 1, Mode::kVoip, 32000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.engine) + "/" + std::to_string(c.scene));
    GlobalModes modes(c.engine, c.scene, c.dtx);
    // Upper case on purpose: the codec name is matched without regard to case.
    const auto config = AudioEncoderOpus::SdpToConfig(AudioSdpFormat("OPUS", 48000, 2));
    ASSERT_TRUE(config);
    EXPECT_EQ(c.channels, config->num_channels);
    EXPECT_EQ(c.application, config->application);
    EXPECT_EQ(c.bitrate, config->bitrate_bps);
    EXPECT_EQ(20, config->frame_size_ms);
    EXPECT_FALSE(config->fec_enabled);
    EXPECT_TRUE(config->cbr_enabled);
    EXPECT_EQ(c.dtx, config->dtx_enabled);
    EXPECT_EQ(48000, config->sample_freq);
    EXPECT_EQ((std::vector<int>{20, 60}), config->supported_frame_lengths_ms);
  }
  // The modes set in the loop end with each pass, so the checks below need their own.
  GlobalModes modes(1);
  EXPECT_FALSE(AudioEncoderOpus::SdpToConfig(Opus(44100, 1)));
  EXPECT_FALSE(AudioEncoderOpus::SdpToConfig(Opus(48000, 3)));
  EXPECT_FALSE(AudioEncoderOpus::SdpToConfig(AudioSdpFormat("PCMU", 8000, 1)));
  // The sampling rate is taken from the format's clock rate.
  EXPECT_EQ(16000, AudioEncoderOpus::SdpToConfig(Opus(16000, 1))->sample_freq);
  // The SDP's in-band FEC, CBR and DTX wishes do not count.
  const auto config = AudioEncoderOpus::SdpToConfig(
      Opus(48000, 2, {{"useinbandfec", "1"}, {"cbr", "0"}, {"usedtx", "1"}, {"stereo", "1"}}));
  EXPECT_FALSE(config->fec_enabled);
  EXPECT_TRUE(config->cbr_enabled);
  EXPECT_FALSE(config->dtx_enabled);
  // Neither the format's two channels nor stereo=1 outweighs engine mode 1.
  EXPECT_EQ(1u, config->num_channels);
}

// Each row sets one parameter and lists the whole outcome, so a side effect on another setting
// shows up. ptime takes the shortest packet length that is long enough: 25 gives 40, 0 gives 10,
// and 61 stops at the longest, 60. Text that is no number, or does not fit an int, leaves the
// default of 20.
TEST(AudioEncoderOpusTest, SdpParameters) {
  GlobalModes modes(1);
  const struct {
    const char* name;
    const char* value;
    int frame_size_ms, max_playback_rate_hz, bitrate;
    // Narrowed by minptime and maxptime but not by ptime: a minimum of 30 drops 20, a maximum of
    // 50 drops 60.
    std::vector<int> frame_lengths;
  } cases[] = {
      {"ptime", "25", 40, 48000, 32000, {20, 60}},
      {"ptime", "61", 60, 48000, 32000, {20, 60}},
      {"ptime", "0", 10, 48000, 32000, {20, 60}},
      {"ptime", "x", 20, 48000, 32000, {20, 60}},
      {"ptime", "99999999999", 20, 48000, 32000, {20, 60}},
      {"maxplaybackrate", "7999", 20, 48000, 32000, {20, 60}},
      {"maxplaybackrate", "16000", 20, 16000, 20000, {20, 60}},
      {"maxplaybackrate", "8000", 20, 8000, 12000, {20, 60}},
      {"maxaveragebitrate", "5000", 20, 48000, 6000, {20, 60}},
      {"maxaveragebitrate", "600000", 20, 48000, 510000, {20, 60}},
      {"maxaveragebitrate", "abc", 20, 48000, 32000, {20, 60}},
      {"minptime", "30", 20, 48000, 32000, {60}},
      {"maxptime", "50", 20, 48000, 32000, {20}},
      {"minptime", "10", 20, 48000, 32000, {20, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    const auto config = AudioEncoderOpus::SdpToConfig(Opus(48000, 1, {{c.name, c.value}}));
    ASSERT_TRUE(config);
    EXPECT_EQ(c.frame_size_ms, config->frame_size_ms);
    EXPECT_EQ(c.max_playback_rate_hz, config->max_playback_rate_hz);
    // Without a bitrate parameter the default follows the playback rate: 12000 at 8000 Hz, 20000
    // at 16000 and 32000 at 48000. A playback rate of 7999 is below the range and ignored, so
    // 32000 remains.
    EXPECT_EQ(c.bitrate, config->bitrate_bps);
    EXPECT_EQ(c.frame_lengths, config->supported_frame_lengths_ms);
  }
  // Neither 20 nor 60 lies within 30..50. The list ends up empty, yet the format is still
  // accepted.
  const auto both = AudioEncoderOpus::SdpToConfig(
      Opus(48000, 1, {{"minptime", "30"}, {"maxptime", "50"}}));
  EXPECT_TRUE(both->supported_frame_lengths_ms.empty());
}

TEST(AudioEncoderOpusTest, BitrateLogTexts) {
  kiv_test::CapturingLogSink log;
  // A number out of range is clamped, not replaced by the default, which would be 32000 here.
  EXPECT_EQ(6000, AudioEncoderOpus::CalculateBitrate(48000, 1, std::string("5000")));
  EXPECT_EQ(1, log.Count("Invalid maxaveragebitrate 5000 clamped to 6000"));
  // Text that does not parse gives the default, counted per channel: 2 x 20000 at 16000 Hz.
  EXPECT_EQ(40000, AudioEncoderOpus::CalculateBitrate(16000, 2, std::string("x1")));
  EXPECT_EQ(1, log.Count("Invalid maxaveragebitrate \"x1\" replaced by default bitrate 40000"));
  // With no text there is nothing to complain about: 2 x 12000, and no log line.
  EXPECT_EQ(24000, AudioEncoderOpus::CalculateBitrate(8000, 2, std::nullopt));
  EXPECT_EQ(7000, AudioEncoderOpus::CalculateBitrate(8000, 2, std::string("7000")));
  // The common prefix matches the two lines above and proves that the last two calls logged
  // nothing.
  EXPECT_EQ(2, log.Count("Invalid maxaveragebitrate"));
}

// The announced channels follow the engine mode, not the format: a mono format becomes two
// channels in mode 17, and a stereo one becomes mono in mode 1. Acceptance still looks at the
// format, as 16000 Hz passes with one channel and fails with two.
TEST(AudioEncoderOpusTest, QueryAudioEncoder) {
  const struct {
    int engine, rate;
    size_t channels;
    bool made;
    size_t announced_channels;
    int bitrate;
  } cases[] = {
      {1, 16000, 2, false, 0, 0},  {1, 16000, 1, true, 1, 24567}, {0, 8000, 1, true, 1, 12288},
      {1, 8000, 1, true, 1, 32000}, {17, 8000, 2, true, 2, 64000}, {16, 48000, 1, true, 1, 48000},
      {17, 48000, 1, true, 2, 64000}, {1, 48000, 2, true, 1, 32000}, {1, 48000, 3, false, 0, 0},
      {1, 32000, 1, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.engine) + " " + std::to_string(c.rate) + "/" +
                 std::to_string(c.channels));
    GlobalModes modes(c.engine);
    const auto caps = AudioEncoderOpus::QueryAudioEncoder(Opus(c.rate, c.channels));
    // Must stop the test on a mismatch, since the checks below dereference the caps.
    ASSERT_EQ(c.made, caps.has_value());
    if (!caps)
      continue;
    EXPECT_EQ(c.rate, caps->sample_rate_hz);
    EXPECT_EQ(c.announced_channels, caps->num_channels);
    EXPECT_EQ(c.bitrate, caps->default_bitrate_bps);
    EXPECT_EQ(6000, caps->min_bitrate_bps);
    EXPECT_EQ(510000, caps->max_bitrate_bps);
    EXPECT_FALSE(caps->allow_comfort_noise);
    EXPECT_TRUE(caps->supports_network_adaption);
  }
  GlobalModes modes(1);
  // The same rate and channel count are accepted under the name opus in this mode, so the name
  // alone causes the refusal.
  EXPECT_FALSE(AudioEncoderOpus::QueryAudioEncoder(AudioSdpFormat("G722", 8000, 1)));
}

// Moving up to a step needs a margin above it, and staying there allows the same margin below. For
// 10 % the margin is 0.01: from 0 a rate of 0.10 gives only 0.05 and 0.11 gives 0.10, while from
// 0.10 the step holds down to 0.09 and is lost at 0.089. For 20 % it is 0.02, hence 0.22 and 0.18.
// Comparisons with NaN are false, so NaN ends at 0.
TEST(AudioEncoderOpusTest, PacketLossRateSteps) {
  const struct {
    float new_rate, old_rate, result;
  } cases[] = {
      {0.10f, 0.0f, 0.05f},   {0.10f, 0.10f, 0.10f}, {0.11f, 0.0f, 0.10f}, {0.09f, 0.10f, 0.10f},
      {0.089f, 0.10f, 0.05f}, {0.22f, 0.10f, 0.20f}, {0.21f, 0.10f, 0.10f}, {0.18f, 0.20f, 0.20f},
      {0.06f, 0.0f, 0.05f},   {0.04f, 0.05f, 0.05f}, {0.04f, 0.0f, 0.01f},  {0.005f, 0.0f, 0.0f},
      {NAN, 0.05f, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, AudioEncoderOpus::OptimizePacketLossRate(c.new_rate, c.old_rate))
        << c.new_rate << " from " << c.old_rate;
}

// One channel, 32000 bps, 20 ms packets, and FEC, DTX and CBR off all come from the struct's
// defaults; tests below rely on them.
AudioEncoderOpusConfig MonoConfig(int rate = 48000) {
  AudioEncoderOpusConfig config;
  config.sample_freq = rate;
  return config;
}

// The window is 12500 +/- 1500, so 11000 to 14000. The two complexities differ here to make the
// switch visible.
TEST(AudioEncoderOpusTest, ComplexityWindow) {
  AudioEncoderOpusConfig config = MonoConfig();
  config.complexity = 9;
  config.low_rate_complexity = 3;
  config.bitrate_bps = 12000;
  AudioEncoderOpus encoder(config, 111);
  EXPECT_EQ(9, encoder.complexity());  // inside the window: the configured one
  // Just below the window, where the low-rate complexity takes over.
  encoder.SetTargetBitrate(10999);
  EXPECT_EQ(3, encoder.complexity());
  // The same bitrate gave 9 at construction. Inside the window the last choice stays, which keeps
  // small bitrate changes from flipping the complexity back and forth.
  encoder.SetTargetBitrate(12000);
  EXPECT_EQ(3, encoder.complexity());
  // Just above the upper edge of 14000.
  encoder.SetTargetBitrate(14001);
  EXPECT_EQ(9, encoder.complexity());
  encoder.SetTargetBitrate(1000000);
  EXPECT_EQ(510000, encoder.GetTargetBitrate());
  encoder.SetTargetBitrate(-5);
  EXPECT_EQ(6000, encoder.GetTargetBitrate());
}

TEST(AudioEncoderOpusTest, TwentyMsStereoPacketFromTwoBlocks) {
  AudioEncoderOpusConfig config = MonoConfig();
  config.num_channels = 2;
  config.application = Mode::kAudio;
  AudioEncoderOpus encoder(config, 111);
  // 10 ms at 48000 Hz: 480 samples for each of two interleaved channels.
  std::vector<int16_t> block(960);
  // i / 2 gives both channels of a pair the same sample of a 440 Hz tone.
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * 440 * (i / 2) / 48000.0));
  rtc::Buffer out;
  // Half a packet: the block is buffered and nothing is written.
  AudioEncodedInfo info = encoder.Encode(1000, block.data(), block.size(), &out);
  EXPECT_EQ(0u, info.encoded_bytes);
  EXPECT_EQ(0u, out.size());
  // 10 ms later is 480 ticks of the 48000 Hz RTP clock.
  info = encoder.Encode(1480, block.data(), block.size(), &out);
  EXPECT_GT(info.encoded_bytes, 2u);
  EXPECT_LE(info.encoded_bytes, 200u);  // (32000 / 8000 + 1) x 2 x 20
  EXPECT_EQ(info.encoded_bytes, out.size());
  // The first block's timestamp, not the 1480 of the call that completed the packet.
  EXPECT_EQ(1000u, info.encoded_timestamp);
  EXPECT_EQ(111, info.payload_type);
  EXPECT_EQ(1, info.encoder_type);
  EXPECT_TRUE(info.send_even_if_empty);
  EXPECT_TRUE(info.speech);
  // Two channels reach the decoder: the TOC's stereo bit.
  EXPECT_NE(0, out[0] & 0x04);
}

TEST(AudioEncoderOpusTest, FirstFrameLogAndSpeechActivity) {
  kiv_test::CapturingLogSink log;
  AudioEncoderOpusConfig config = MonoConfig(16000);
  AudioEncoderOpus encoder(config, 111);
  std::vector<int16_t> block(160);
  rtc::Buffer out;
  // A value that silence would not give, so the check below can tell that encoding overwrote it.
  OpusSpeechActivityGlobal = 5.0f;
  encoder.Encode(0, block.data(), 160, &out);
  encoder.Encode(160, block.data(), 160, &out);
  EXPECT_EQ(0.0f, OpusSpeechActivityGlobal.load());
  // A second full packet after Reset() must not bring the log line back.
  encoder.Reset();
  encoder.Encode(320, block.data(), 160, &out);
  encoder.Encode(480, block.data(), 160, &out);
  // The size counts samples: two blocks of 160.
  EXPECT_EQ(1, log.Count("AudioEncoderOpus: first frame encoded! input buffer size: 320, "
                         "encoded size: "));
  EXPECT_EQ(1, log.Count(", channels: 1, fs: 16000, inbandfec: 0"));
}

// Silence with DTX on gives runs of frames of at most 2 bytes, broken by a larger refresh every
// 400 ms, which is 20 packets. The refresh must not be reported as speech despite its size.
TEST(AudioEncoderOpusTest, DtxRefreshFrameIsNotSpeech) {
  AudioEncoderOpusConfig config = MonoConfig(16000);
  config.dtx_enabled = true;
  config.cbr_enabled = true;
  // A full 20 ms packet at this constant rate is 16000 / 8 x 0.02 = 40 bytes, far from the 2-byte
  // limit.
  config.bitrate_bps = 16000;
  AudioEncoderOpus encoder(config, 111);
  std::vector<int16_t> block(160);
  std::vector<size_t> sizes;
  std::vector<bool> speech;
  for (int i = 0; i < 2 * 60; ++i) {
    rtc::Buffer out;
    const AudioEncodedInfo info = encoder.Encode(i * 160, block.data(), 160, &out);
    // Odd calls complete a packet. The even ones return zero bytes and would be mistaken for DTX
    // frames.
    if (i % 2 == 1) {
      sizes.push_back(info.encoded_bytes);
      speech.push_back(info.speech);
    }
  }
  // Find a refresh: a frame over 2 bytes after exactly 20 DTX frames.
  int dtx_run = 0;
  bool refresh_seen = false;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] > 2) {
      // Larger frames elsewhere, such as those before DTX sets in, do count as speech.
      EXPECT_EQ(dtx_run != 20, speech[i]) << i;
      refresh_seen |= dtx_run == 20;
      dtx_run = 0;
    } else {
      EXPECT_FALSE(speech[i]);
      ++dtx_run;
    }
  }
  // Without this the test would also pass if no refresh ever came.
  EXPECT_TRUE(refresh_seen);
}

// At 20 ms there are 50 packets a second, so 10 bytes cost 4000 bps and 20000 becomes 16000. 40
// bytes cost 16000, and the remaining 4000 is raised to the minimum of 6000. With the trial on but
// the overhead unknown, the target is dropped and the default 32000 stays.
TEST(AudioEncoderOpusTest, OverheadTrial) {
  const struct {
    const char* trial;
    std::optional<size_t> overhead;
    int target, result;
  } cases[] = {
      {"WebRTC-SendSideBwe-WithOverhead/Enabled/", 10, 20000, 16000},
      {"WebRTC-SendSideBwe-WithOverhead/Enabled/", 40, 20000, 6000},
      {"WebRTC-SendSideBwe-WithOverhead/Enabled/", std::nullopt, 20000, 32000},
      {"", 10, 20000, 20000},
  };
  for (const auto& c : cases) {
    // Must exist before the encoder, which keeps the trial's state in a const member set at
    // construction.
    kiv_test::ScopedFieldTrials trials(c.trial);
    kiv_test::CapturingLogSink log;
    AudioEncoderOpus encoder(MonoConfig(), 111);
    if (c.overhead)
      encoder.OnReceivedOverhead(*c.overhead);
    encoder.OnReceivedTargetAudioBitrate(c.target);
    EXPECT_EQ(c.result, encoder.GetTargetBitrate()) << c.trial;
    // The log line is expected only when the trial is on and no overhead was reported.
    EXPECT_EQ(c.overhead || !*c.trial ? 0 : 1,
              log.Count("AudioEncoderOpus: Overhead unknown, target audio bitrate 20000 bps is "
                        "ignored."));
  }
}

TEST(AudioEncoderOpusTest, CreateConfigFromCodecInst) {
  const CodecInst mono = {120, "opus", 16000, 320, 1, 24000};
  AudioEncoderOpusConfig config = AudioEncoderOpus::CreateConfig(mono);
  EXPECT_EQ(20, config.frame_size_ms);
  EXPECT_EQ(1u, config.num_channels);
  EXPECT_EQ(24000, config.bitrate_bps);
  EXPECT_EQ(Mode::kVoip, config.application);
  // A codec record allows just its own packet length, not the 20 and 60 that SDP gives.
  EXPECT_EQ(std::vector<int>{20}, config.supported_frame_lengths_ms);
  EXPECT_EQ(16000, config.sample_freq);
  // 1920 samples at 48 per ms are 40 ms, counted per channel. Two channels also select the audio
  // application.
  const CodecInst stereo = {120, "opus", 48000, 1920, 2, 64000};
  config = AudioEncoderOpus::CreateConfig(stereo);
  EXPECT_EQ(40, config.frame_size_ms);
  EXPECT_EQ(Mode::kAudio, config.application);
  EXPECT_TRUE(config.IsOk());
  const CodecInst odd = {120, "opus", 48000, 1000, 1, 32000};  // 20.83 ms
  // CreateConfig returns normally even here; the bad length is found by IsOk().
  EXPECT_FALSE(AudioEncoderOpus::CreateConfig(odd).IsOk());
  AudioEncoderOpus encoder(mono);
  EXPECT_EQ(16000, encoder.SampleRateHz());
  // 320 samples are two blocks of 160.
  EXPECT_EQ(2u, encoder.Num10MsFramesInNextPacket());
}

// Changes are made on one encoder in sequence, so later checks also show that earlier settings
// survive.
TEST(AudioEncoderOpusTest, SettersAndRecreation) {
  AudioEncoderOpus encoder(MonoConfig(), 111);
  EXPECT_TRUE(encoder.SetFec(true));
  EXPECT_TRUE(encoder.config().fec_enabled);
  EXPECT_TRUE(encoder.SetDtx(true));
  EXPECT_TRUE(encoder.GetDtx());
  EXPECT_TRUE(encoder.SetApplication(AudioEncoder::Application::kAudio));
  EXPECT_EQ(Mode::kAudio, encoder.config().application);
  EXPECT_TRUE(encoder.config().fec_enabled);  // kept through re-creation
  // Replaces the list of lengths: of 20 and 60, only 60 lies within 30..70.
  encoder.SetReceiverFrameLengthRange(30, 70);
  EXPECT_EQ(std::vector<int>{60}, encoder.config().supported_frame_lengths_ms);
  // Above the highest step, so Opus is told 20 % and not 30 %.
  encoder.OnReceivedUplinkPacketLossFraction(0.3f);
  EXPECT_EQ(0.20f, encoder.packet_loss_rate());
}

// With no creator passed, the encoder uses its default one. That yields no adaptor here, and
// enabling must report this rather than leave the encoder half set up.
TEST(AudioEncoderOpusTest, NoControllerManagerMeansNoAdaptor) {
  EXPECT_EQ(nullptr, ControllerManagerFactory::Create("cfg", 2, {20, 60}, 6000, 1, 20, 32000,
                                                      true, false));
  AudioEncoderOpus encoder(MonoConfig(), 111);
  EXPECT_FALSE(encoder.EnableAudioNetworkAdaptor("", nullptr));
  encoder.OnReceivedRtt(100);  // nothing to forward to
  encoder.OnReceivedUplinkRecoverablePacketLossFraction(0.1f);
  EXPECT_EQ(32000, encoder.GetTargetBitrate());
}

// Writes down each forwarded value as text, in order of arrival, and answers with whatever the
// test has put in next. The two loss calls note just that they happened, without the fraction.
class ScriptedAdaptor : public AudioNetworkAdaptor {
 public:
  void SetUplinkBandwidth(int bps) override { calls.push_back("bandwidth " + std::to_string(bps)); }
  void SetUplinkPacketLossFraction(float) override { calls.push_back("loss"); }
  void SetUplinkRecoverablePacketLossFraction(float) override { calls.push_back("recoverable"); }
  void SetRtt(int ms) override { calls.push_back("rtt " + std::to_string(ms)); }
  void SetTargetAudioBitrate(int bps) override { calls.push_back("target " + std::to_string(bps)); }
  void SetOverhead(size_t bytes) override { calls.push_back("overhead " + std::to_string(bytes)); }
  // Not recorded in calls, so how often the encoder asks does not affect the comparison.
  EncoderRuntimeConfig GetEncoderRuntimeConfig() override { return next; }
  void StartDebugDump(FILE*) override {}
  void StopDebugDump() override {}
  std::vector<std::string> calls;
  EncoderRuntimeConfig next;
};

TEST(AudioEncoderOpusTest, AdaptorDecisionsAreApplied) {
  // Time moves only when the test advances it, so the interval for bandwidth updates does not
  // depend on how fast the machine is.
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000);
  ScriptedAdaptor* adaptor = nullptr;
  AudioEncoderOpusConfig config = MonoConfig();
  config.num_channels = 2;
  // The encoder owns the adaptor; the lambda keeps a raw pointer so the test can script it. It
  // stays null until EnableAudioNetworkAdaptor runs the lambda, so next can be filled only after
  // that.
  AudioEncoderOpus encoder(config, 111, [&](const std::string& text, RtcEventLog*) {
    EXPECT_EQ("cfg", text);
    auto made = std::make_unique<ScriptedAdaptor>();
    adaptor = made.get();
    return made;
  });
  ASSERT_TRUE(encoder.EnableAudioNetworkAdaptor("cfg", nullptr));
  adaptor->next.bitrate_bps = 24000;
  adaptor->next.frame_length_ms = 60;
  adaptor->next.enable_fec = true;
  // Lies between 0.11, needed to reach the 10 % step, and 0.22, needed for 20 %, hence the 0.10
  // below.
  adaptor->next.uplink_packet_loss_fraction = 0.12f;
  adaptor->next.enable_dtx = true;
  adaptor->next.num_channels = 1;
  // A report of any one value makes the encoder fetch the decisions and apply them all.
  encoder.OnReceivedRtt(50);
  EXPECT_EQ(24000, encoder.GetTargetBitrate());
  EXPECT_TRUE(encoder.config().fec_enabled);
  EXPECT_TRUE(encoder.GetDtx());
  EXPECT_EQ(0.10f, encoder.packet_loss_rate());
  EXPECT_EQ(1u, encoder.num_channels_to_encode());
  EXPECT_EQ(2u, encoder.Num10MsFramesInNextPacket());  // 60 ms from the next packet on
  std::vector<int16_t> block(960);
  rtc::Buffer out;
  encoder.OnReceivedUplinkBandwidth(40000, 1000);
  // Blocks keep 960 samples: the input is still stereo although one channel is encoded.
  encoder.Encode(0, block.data(), block.size(), &out);
  encoder.Encode(480, block.data(), block.size(), &out);
  // The packet just finished was still 20 ms; from here on 60 / 10 = 6 blocks are needed.
  EXPECT_EQ(6u, encoder.Num10MsFramesInNextPacket());
  // Comparing the whole list catches extra or reordered calls. The bandwidth appears once, though
  // two blocks were encoded.
  EXPECT_EQ((std::vector<std::string>{"rtt 50", "target 40000", "bandwidth 40000"}),
            adaptor->calls);
  // Comes last, because adaptor points to an object owned by the encoder and must not be used
  // afterwards.
  encoder.DisableAudioNetworkAdaptor();
}

class ScriptedDynamicControl : public AudioDynamicControl {
 public:
  int GetAudioBitrate() const override { return bitrate; }
  // -1 means that no bitrate has been computed yet.
  int bitrate = -1;
};

TEST(AudioEncoderOpusTest, DynamicControlBitrateUnlessNotComputedYet) {
  ScriptedDynamicControl control;
  // A process-wide pointer to a local object, so it has to be cleared before control goes out of
  // scope.
  AudioDynamicControlGlobal = &control;
  SetH5CompatibleFlag(false);
  AudioEncoderOpus encoder(MonoConfig(16000), 111);
  std::vector<int16_t> block(160);
  rtc::Buffer out;
  encoder.Encode(0, block.data(), 160, &out);
  EXPECT_EQ(32000, encoder.GetTargetBitrate());  // -1 is ignored, not clamped to 6000
  control.bitrate = 18000;
  encoder.Encode(160, block.data(), 160, &out);
  EXPECT_EQ(18000, encoder.GetTargetBitrate());
  // With this flag on, the control's bitrate is not taken over: 18000 stays although 20000 is
  // offered.
  SetH5CompatibleFlag(true);
  control.bitrate = 20000;
  encoder.Encode(320, block.data(), 160, &out);
  EXPECT_EQ(18000, encoder.GetTargetBitrate());
  // Lets the control's bitrate through again while the flag remains on.
  QosOptimizeH5Global = 1;
  encoder.Encode(480, block.data(), 160, &out);
  EXPECT_EQ(20000, encoder.GetTargetBitrate());
  // These globals outlive the test, and the checks above do not return early, so the cleanup is
  // reached even when one fails.
  QosOptimizeH5Global = 0;
  SetH5CompatibleFlag(false);
  AudioDynamicControlGlobal = nullptr;
}

}  // namespace
}  // namespace webrtc
