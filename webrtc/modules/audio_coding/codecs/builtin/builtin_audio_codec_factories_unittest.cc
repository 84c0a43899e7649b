/*
 * Checks that the built-in factories offer the expected formats and can make a codec for each
 * format they offer. The encoder tests drive the process-wide Opus switches, either one by one or
 * through SetFrom, and compare the offered list with short text forms. The decoder tests go
 * through tables of formats, with the capabilities or the channel count each must give. Switches
 * and engine mode are shared by the whole process, so the tests put them back when they are done.
 */
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/api/audio_codecs/audio_encoder_format_switches.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_decoder_factory.h"
#include "webrtc/modules/audio_coding/codecs/builtin/builtin_audio_encoder_factory.h"

namespace webrtc {
namespace {

// Gives name/rate/channels and adds only the "stereo" parameter, as in "opus/48000/2 stereo=1".
// The other parameters are left out, so comparisons of this text don't cover them.
std::string Describe(const AudioCodecSpec& spec) {
  std::string text = spec.format.name + "/" + std::to_string(spec.format.clockrate_hz) + "/" +
                     std::to_string(spec.format.num_channels);
  const auto stereo = spec.format.parameters.find("stereo");
  if (stereo != spec.format.parameters.end())
    text += " stereo=" + stereo->second;
  return text;
}

class SwitchesFixture : public ::testing::Test {
 protected:
  // Turns all four switches off after each test, so that no choice leaks into the next one.
  ~SwitchesFixture() override { Set(false, false, false, false); }
  void Set(bool nb, bool wb, bool fb, bool stereo) {
    auto& s = AudioEncoderFormatSwitchesGlobal;
    s.opus_nb_only = nb;
    s.opus_wb_only = wb;
    s.opus_fb_only = fb;
    s.opus_stereo_only = stereo;
  }
  // Reads the list anew on each call, so it reflects the switches as they are at that moment.
  std::vector<std::string> Offered() {
    std::vector<std::string> out;
    for (const auto& spec : BuiltinAudioEncoderFactory::SupportedEncoders())
      out.push_back(Describe(spec));
    return out;
  }
};

TEST_F(SwitchesFixture, SwitchesChooseTheOpusFormatsOffered) {
  // These follow the Opus formats in every case, because the switches don't affect them.
  const std::vector<std::string> rest = {"ILBC/8000/1", "PCMU/8000/1", "PCMA/8000/1"};
  const struct {
    const char* name;
    bool nb, wb, fb, stereo;
    std::vector<std::string> opus;
  } cases[] = {
      {"fb", false, false, true, false, {"opus/48000/2"}},
      {"fb + stereo", false, false, true, true, {"opus/48000/2 stereo=1"}},
      {"nb", true, false, false, false, {"opus/8000/1"}},
      {"wb", false, true, false, false, {"opus/16000/1"}},
      {"nb + fb", true, false, true, false, {}},
  };
  // The order counts as well as the content. In the "nb + fb" case each switch rules out the
  // other's format, so no Opus format is left and only the three others are expected.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Set(c.nb, c.wb, c.fb, c.stereo);
    std::vector<std::string> expected = c.opus;
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(expected, Offered());
  }
}

TEST_F(SwitchesFixture, ProviderRuleSetsTheSwitches) {
  auto& s = AudioEncoderFormatSwitchesGlobal;
  // The switches are not cleared between these calls, so each SetFrom must also turn off what the
  // one before turned on. Mode 1 gives opus_wb_only, or opus_fb_only once the second argument is
  // true.
  s.SetFrom(0, false);
  EXPECT_TRUE(s.opus_nb_only && !s.opus_wb_only && !s.opus_fb_only && !s.opus_stereo_only);
  s.SetFrom(1, false);
  EXPECT_TRUE(!s.opus_nb_only && s.opus_wb_only && !s.opus_fb_only);
  s.SetFrom(1, true);
  EXPECT_TRUE(!s.opus_wb_only && s.opus_fb_only);
  s.SetFrom(17, false);
  EXPECT_TRUE(s.opus_fb_only && s.opus_stereo_only);
}

TEST(BuiltinAudioDecoderFactoryTest, SevenSupportedDecoders) {
  const auto& specs = BuiltinAudioDecoderFactory::SupportedDecoders();
  // Stops here on a wrong count, since the loop below indexes the expected table by the position
  // in specs.
  ASSERT_EQ(7u, specs.size());
  const struct {
    std::string format;
    int rate;
    size_t channels;
    int bitrate, min, max;
    bool cn;
  } expected[] = {
      {"opus/16000/1", 16000, 1, 15600, 8000, 16000, false},
      {"opus/8000/1", 8000, 1, 12288, 8192, 49152, false},
      {"opus/48000/2", 48000, 1, 48000, 8192, 49152, false},
      {"opus/48000/2 stereo=1", 48000, 2, 64000, 8192, 65536, false},
      {"ILBC/8000/1", 8000, 1, 13300, 13300, 13300, true},
      {"PCMU/8000/1", 8000, 1, 64000, 64000, 64000, true},
      {"PCMA/8000/1", 8000, 1, 64000, 64000, 64000, true},
  };
  // The format text holds the SDP channel count, while the channels column holds what is decoded:
  // "opus/48000/2" without stereo=1 decodes to one channel.
  for (size_t i = 0; i < specs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i].format, Describe(specs[i]));
    EXPECT_EQ(expected[i].rate, specs[i].info.sample_rate_hz);
    EXPECT_EQ(expected[i].channels, specs[i].info.num_channels);
    EXPECT_EQ(expected[i].bitrate, specs[i].info.default_bitrate_bps);
    EXPECT_EQ(expected[i].min, specs[i].info.min_bitrate_bps);
    EXPECT_EQ(expected[i].max, specs[i].info.max_bitrate_bps);
    EXPECT_EQ(expected[i].cn, specs[i].info.allow_comfort_noise);
    // Comfort noise and network adaption exclude each other: the Opus formats have the second, the
    // rest the first.
    EXPECT_EQ(!expected[i].cn, specs[i].info.supports_network_adaption);
  }
}

// The cases cover names in any letter case, "stereo" values other than 0 and 1, and rates or
// channel counts that a codec refuses. A "mode" parameter does not stop iLBC from being made.
TEST(BuiltinAudioDecoderFactoryTest, WhichFormatsMakeDecoders) {
  const struct {
    AudioSdpFormat format;
    bool made;
    size_t channels;
  } cases[] = {
      {{"opus", 48000, 2}, true, 1},
      {{"opus", 48000, 2, {{"stereo", "1"}}}, true, 2},
      {{"opus", 48000, 2, {{"stereo", "0"}}}, true, 1},
      {{"opus", 48000, 2, {{"stereo", "yes"}}}, false, 0},
      {{"OPUS", 16000, 1}, true, 1},
      {{"opus", 16000, 2}, false, 0},
      {{"opus", 48000, 1}, false, 0},
      {{"L16", 44100, 2}, true, 2},
      {{"L16", 11025, 1}, false, 0},  // 10 ms is no whole number of samples
      {{"PCMU", 16000, 1}, false, 0},
      {{"pcma", 8000, 2}, true, 2},
      {{"G722", 8000, 1}, false, 0},
      {{"ILBC", 8000, 1}, true, 1},
      {{"iLBC", 8000, 1, {{"mode", "20"}}}, true, 1},
      {{"ILBC", 8000, 2}, false, 0},
      {{"ILBC", 16000, 1}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.name + "/" + std::to_string(c.format.clockrate_hz));
    // The query and the creation must agree for every format.
    EXPECT_EQ(c.made, BuiltinAudioDecoderFactory::SupportsDecoder(c.format));
    const auto decoder = BuiltinAudioDecoderFactory::CreateDecoder(c.format);
    ASSERT_EQ(c.made, decoder != nullptr);
    if (decoder) {
      EXPECT_EQ(c.channels, decoder->Channels());
      // Holds for Opus too: at 16000 the decoder puts out 16000 Hz and not a fixed 48000.
      EXPECT_EQ(c.format.clockrate_hz, decoder->SampleRateHz());
    }
  }
}

TEST(BuiltinAudioEncoderFactoryTest, MakesTheEncodersItOffers) {
  // Kept so that the mode can be put back below, as it is process-wide.
  const int engine = KivGlobalConfig::GetEngineMode();
  KivGlobalConfig::SetEngineMode(1);
  const auto factory = CreateAudioEncoderFactory();
  const auto opus = factory->MakeAudioEncoder(111, {"opus", 48000, 2});
  ASSERT_TRUE(opus);
  EXPECT_EQ(1u, opus->NumChannels());  // the engine mode, not the SDP, decides
  EXPECT_EQ(48000, opus->SampleRateHz());
  EXPECT_EQ(16000, factory->MakeAudioEncoder(96, {"L16", 16000, 1})->SampleRateHz());
  EXPECT_EQ(8000, factory->MakeAudioEncoder(0, {"PCMU", 8000, 1})->SampleRateHz());
  // A known name with a rate it can't use gives null, just as an unknown name does.
  EXPECT_EQ(nullptr, factory->MakeAudioEncoder(0, {"PCMU", 16000, 1}));
  EXPECT_EQ(nullptr, factory->MakeAudioEncoder(9, {"G722", 8000, 1}));
  EXPECT_EQ(nullptr, factory->MakeAudioEncoder(111, {"opus", 44100, 2}));
  EXPECT_FALSE(factory->QueryAudioEncoder({"G722", 8000, 1}));
  // The encoder reports 13333 where the decoder list has 13300; the two tables are separate.
  EXPECT_EQ(13333, factory->QueryAudioEncoder({"ILBC", 8000, 1})->default_bitrate_bps);
  EXPECT_EQ(8000, factory->MakeAudioEncoder(102, {"ILBC", 8000, 1})->SampleRateHz());
  EXPECT_EQ(nullptr, factory->MakeAudioEncoder(102, {"ILBC", 8000, 2}));
  KivGlobalConfig::SetEngineMode(engine);
  const auto decoders = CreateAudioDecoderFactory();
  EXPECT_EQ(7u, decoders->GetSupportedDecoders().size());
}

// What goes into an SDP is what the factories can make: every format
// offered for sending (under each engine mode's switches) makes an encoder,
// every format offered for receiving makes a decoder.
TEST_F(SwitchesFixture, EveryOfferedFormatCanBeMade) {
  const int engine = KivGlobalConfig::GetEngineMode();
  for (int mode : {0, 1, 16, 17}) {
    SCOPED_TRACE(mode);
    // The mode is set along with the switches, since the encoder reads the mode itself while the
    // offered list follows the switches.
    KivGlobalConfig::SetEngineMode(mode);
    AudioEncoderFormatSwitchesGlobal.SetFrom(mode, false);
    for (const AudioCodecSpec& spec : BuiltinAudioEncoderFactory::SupportedEncoders())
      EXPECT_TRUE(BuiltinAudioEncoderFactory::CreateEncoder(100, spec.format)) << Describe(spec);
  }
  KivGlobalConfig::SetEngineMode(engine);
  for (const AudioCodecSpec& spec : BuiltinAudioDecoderFactory::SupportedDecoders())
    EXPECT_TRUE(BuiltinAudioDecoderFactory::CreateDecoder(spec.format)) << Describe(spec);
}

}  // namespace
}  // namespace webrtc
