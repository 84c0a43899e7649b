/*
 * Exercises the non-virtual entry points of the decoder and encoder base classes through two small
 * fakes, then the value types passed around them. The fakes implement the codec side with fixed
 * answers, so what is tested is the base classes' own work: size checks, default answers,
 * forwarding and trace events. The remaining tests cover moving an encode result, printing and
 * comparing SDP formats, and the capability helpers.
 */
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/api/audio_codecs/audio_codec_caps.h"
#include "webrtc/api/audio_codecs/audio_decoder.h"
#include "webrtc/api/audio_codecs/audio_encoder.h"
#include "webrtc/api/audio_codecs/audio_sdp_format.h"
#include "webrtc/api/audio_codecs/encoded_audio_frame.h"

namespace webrtc {
namespace {

// In place before the first encode or decode looks its trace category up.
const bool kAudioCodecInterfaceTraceHooks = kiv_test::InstallTraceRecordingHooks();

// A decoder whose packet duration is scripted; decoding writes one sample.
class ScriptedDecoder : public AudioDecoder {
 public:
  ScriptedDecoder(int duration, size_t channels) : duration_(duration), channels_(channels) {}
  std::vector<EncodedAudioFrameResult> ParsePayload(rtc::Buffer&&, uint32_t) override {
    return {};
  }
  void Reset() override {}
  // PacketDurationRedundant is not overridden, so it keeps answering -2 whatever duration is
  // scripted here.
  int PacketDuration(const uint8_t*, size_t) const override { return duration_; }
  int SampleRateHz() const override { return 48000; }
  size_t Channels() const override { return channels_; }
  int decode_calls = 0;

 protected:
  int DecodeInternal(const uint8_t*, size_t, int, int16_t* decoded, SpeechType* type) override {
    ++decode_calls;
    decoded[0] = 1;
    *type = kSpeech;
    return 1;
  }

 private:
  const int duration_;
  const size_t channels_;
};

// A packet needs duration x channels x 2 bytes: 960 x 2 x 2 = 3840. A duration of 0 needs no room,
// so it passes even with a limit of 0 and the decoder still runs.
TEST(AudioDecoderTest, RefusesAnOutputBufferTooSmallForAKnownDuration) {
  // Without the hooks no event would be recorded, and the comparison at the end would fail for an
  // unrelated reason.
  ASSERT_TRUE(kAudioCodecInterfaceTraceHooks);
  kiv_test::RecordedTraceEvents events;
  struct Case {
    int duration;
    size_t channels;
    size_t max_bytes;
    int expected;
  } cases[] = {
      {960, 2, 3840, 1},   // 20 ms stereo at 48 kHz fits exactly
      {960, 2, 3839, -1},  // one byte short
      {-2, 2, 2, 1},       // duration unknown: any size decodes
      {0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    ScriptedDecoder decoder(c.duration, c.channels);
    // One element is enough although max_bytes goes up to 3840: the limit is only compared, and
    // the fake writes a single sample.
    int16_t output[1] = {0};
    AudioDecoder::SpeechType type;
    const uint8_t payload[1] = {0};
    EXPECT_EQ(c.expected, decoder.Decode(payload, 1, 48000, c.max_bytes, output, &type))
        << c.duration << " x " << c.channels << " into " << c.max_bytes;
    // A refused packet must not reach DecodeInternal. The count is read before DecodeRedundant,
    // which ends in the same method and raises it.
    EXPECT_EQ(c.expected == -1 ? 0 : 1, decoder.decode_calls);
    // The redundant form reads its own (default, unknown) duration.
    EXPECT_EQ(1, decoder.DecodeRedundant(payload, 1, 48000, c.max_bytes, output, &type));
  }
  // Every call is traced, refused ones too.
  const std::vector<std::string> one_case = {
      "B webrtc AudioDecoder::Decode", "E webrtc AudioDecoder::Decode",
      "B webrtc AudioDecoder::DecodeRedundant", "E webrtc AudioDecoder::DecodeRedundant"};
  // Two calls per row with a begin and an end each: 4 rows give 16 texts, in call order.
  std::vector<std::string> expected;
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    expected.insert(expected.end(), one_case.begin(), one_case.end());
  EXPECT_EQ(expected, events.Texts());
}

// A 16 kHz mono encoder that emits its input unchanged, hence 16000 x 16 = 256000 bit/s. FEC, DTX
// and the other optional settings are left to the base class.
class PlainEncoder : public AudioEncoder {
 public:
  int SampleRateHz() const override { return 16000; }
  size_t NumChannels() const override { return 1; }
  size_t Num10MsFramesInNextPacket() const override { return 1; }
  size_t Max10MsFramesInAPacket() const override { return 1; }
  int GetTargetBitrate() const override { return 256000; }
  void Reset() override {}
  void OnReceivedUplinkBandwidth(int bitrate, std::optional<int64_t> period) override {
    last_bitrate = bitrate;
    last_period = period;
  }
  int last_bitrate = 0;
  // Starts with a value, so that finding it empty later proves the callback was passed no period.
  std::optional<int64_t> last_period = 5;
  // Added to the reported size but not to the bytes appended, to make the two disagree.
  size_t report_extra = 0;

 protected:
  AudioEncodedInfo EncodeImpl(uint32_t timestamp, const int16_t* audio, size_t samples,
                              rtc::Buffer* encoded) override {
    encoded->AppendData(reinterpret_cast<const uint8_t*>(audio), samples * 2);
    AudioEncodedInfo info;
    info.encoded_bytes = samples * 2 + report_extra;
    info.encoded_timestamp = timestamp;
    return info;
  }
};

TEST(AudioEncoderTest, DefaultsAcceptOnlyOffAndForwardTheTargetBitrate) {
  PlainEncoder encoder;
  EXPECT_TRUE(encoder.SetFec(false));
  EXPECT_FALSE(encoder.SetFec(true));
  EXPECT_TRUE(encoder.SetDtx(false));
  EXPECT_FALSE(encoder.SetDtx(true));
  EXPECT_FALSE(encoder.GetDtx());
  EXPECT_FALSE(encoder.SetApplication(AudioEncoder::Application::kAudio));
  EXPECT_FALSE(encoder.EnableAudioNetworkAdaptor("", nullptr));
  EXPECT_TRUE(encoder.ReclaimContainedEncoders().empty());
  EXPECT_EQ(16000, encoder.RtpTimestampRateHz());
  // The base class passes a target bitrate on as an uplink bandwidth without a period, so an
  // encoder overriding only the latter still hears of it.
  encoder.OnReceivedTargetAudioBitrate(32000);
  EXPECT_EQ(32000, encoder.last_bitrate);
  EXPECT_FALSE(encoder.last_period.has_value());
}

TEST(AudioEncoderTest, EncodeAppendsTenMilliseconds) {
  ASSERT_TRUE(kAudioCodecInterfaceTraceHooks);
  kiv_test::RecordedTraceEvents events;
  PlainEncoder encoder;
  // 10 ms of mono at 16 kHz: 16000 / 100 = 160 samples, which become 320 bytes.
  std::vector<int16_t> block(160, 3);
  rtc::Buffer out;
  // Bytes already in the buffer must survive and stay out of the count: the buffer ends at 322
  // while the info reports 320.
  out.AppendData(reinterpret_cast<const uint8_t*>("ab"), 2);
  const AudioEncodedInfo info = encoder.Encode(90, block.data(), block.size(), &out);
  EXPECT_EQ(320u, info.encoded_bytes);
  EXPECT_EQ(90u, info.encoded_timestamp);
  EXPECT_EQ(322u, out.size());
  EXPECT_EQ(
      (std::vector<std::string>{"B webrtc AudioEncoder::Encode", "E webrtc AudioEncoder::Encode"}),
      events.Texts());
}

TEST(AudioEncoderDeathTest, EncodeStopsOnAWrongBlockOrAWrongByteCount) {
  PlainEncoder encoder;
  // One sample more than the 160 that Encode demands.
  std::vector<int16_t> block(161, 0);
  rtc::Buffer out;
  EXPECT_DEATH(encoder.Encode(0, block.data(), block.size(), &out),
               "audio.size\\(\\) == static_cast<size_t>\\(NumChannels\\(\\) \\* SampleRateHz\\(\\) "
               "/ 100\\)");
  // EXPECT_DEATH runs its statement in a child process, so encoder and buffer are still usable
  // here. A valid block now appends 320 bytes but reports 321.
  encoder.report_extra = 1;
  EXPECT_DEATH(encoder.Encode(0, block.data(), 160, &out),
               "encoded->size\\(\\) - old_size == info.encoded_bytes");
}

TEST(AudioEncodedInfoTest, MovingLeavesTheSourceListEmpty) {
  AudioEncodedInfo info;
  info.redundant.resize(2);
  // Only the redundant list is moved; the leaf's plain fields are copied and stay readable in the
  // source.
  AudioEncodedInfo moved(std::move(info));
  EXPECT_EQ(2u, moved.redundant.size());
  EXPECT_TRUE(info.redundant.empty());  // NOLINT(bugprone-use-after-move)
}

// The last row lists useinbandfec before minptime and expects them the other way round, so the
// output does not depend on the order of insertion.
TEST(AudioSdpFormatTest, PrintsNameRateChannelsAndParametersInKeyOrder) {
  struct Case {
    AudioSdpFormat format;
    const char* text;
  } cases[] = {
      {{"opus", 48000, 2, {{"stereo", "1"}}},
       "{name: opus, clockrate_hz: 48000, num_channels: 2, parameters: {stereo: 1}}"},
      {{"PCMU", 8000, 1}, "{name: PCMU, clockrate_hz: 8000, num_channels: 1, parameters: {}}"},
      {{"opus", 48000, 2, {{"useinbandfec", "1"}, {"minptime", "10"}}},
       "{name: opus, clockrate_hz: 48000, num_channels: 2, parameters: {minptime: 10, "
       "useinbandfec: 1}}"},
  };
  for (const Case& c : cases) {
    std::ostringstream text;
    text << c.format;
    EXPECT_EQ(c.text, text.str());
  }
}

TEST(AudioSdpFormatTest, NamesCompareIgnoringCaseAndParametersExactly) {
  const AudioSdpFormat lower("opus", 48000, 2, {{"stereo", "1"}});
  const AudioSdpFormat upper("OPUS", 48000, 2, {{"stereo", "1"}});
  const AudioSdpFormat other_value("OPUS", 48000, 2, {{"stereo", "0"}});
  EXPECT_TRUE(lower == upper);
  EXPECT_TRUE(lower != other_value);
  // Matches despite the differing stereo value, as this comparison leaves parameters out.
  EXPECT_TRUE(CodecNameRateChannelsMatch("Opus", 48000, 2, other_value));
  EXPECT_FALSE(CodecNameRateChannelsMatch("opus", 16000, 2, other_value));
  EXPECT_FALSE(AudioSdpFormat("opus", 48000, 1) == AudioSdpFormat("opus", 48000, 2));
  // A name that is merely a prefix of the other must not count as equal.
  EXPECT_FALSE(AudioSdpFormat("opu", 48000, 2) == AudioSdpFormat("opus", 48000, 2));
}

TEST(AudioCodecCapsTest, FixedBitrateAndChannelRule) {
  const AudioCodecCaps fixed(8000, 1, 64000);
  EXPECT_EQ(64000, fixed.default_bitrate_bps);
  EXPECT_EQ(64000, fixed.min_bitrate_bps);
  EXPECT_EQ(64000, fixed.max_bitrate_bps);
  EXPECT_TRUE(fixed.allow_comfort_noise);
  EXPECT_FALSE(fixed.supports_network_adaption);
  EXPECT_EQ(2u, MonoOrStereoChannels(2));
  EXPECT_EQ(1u, MonoOrStereoChannels(1));
  // Any count other than 2 falls back to mono, so 6 gives 1 and not 2.
  EXPECT_EQ(1u, MonoOrStereoChannels(6));
}

}  // namespace
}  // namespace webrtc
