#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/audio_measure.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_buffer.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_tone_generator.h"

namespace webrtc {
namespace {

DtmfBuffer::DtmfEvent Event(uint32_t timestamp, int event_no, int duration, bool end_bit = false,
                int volume = 10) {
  DtmfBuffer::DtmfEvent e;
  e.timestamp = timestamp;
  e.event_no = event_no;
  e.volume = volume;
  e.duration = duration;
  e.end_bit = end_bit;
  return e;
}

TEST(DtmfBufferTest, ParsesRfc4733Payloads) {
  DtmfBuffer::DtmfEvent event;
  kiv_test::CapturingLogSink log;
  const uint8_t short_payload[3] = {1, 2, 3};
  EXPECT_EQ(DtmfBuffer::kPayloadTooShort, DtmfBuffer::ParseEvent(0, short_payload, 3, &event));
  EXPECT_EQ(DtmfBuffer::kPayloadTooShort, DtmfBuffer::ParseEvent(0, nullptr, 4, &event));
  EXPECT_EQ(2, log.CountExact("ParseEvent payload too short"));
  const uint8_t payload[4] = {11, 0xCA, 0x01, 0xE0};  // Reserved bit 6 set: ignored.
  EXPECT_EQ(DtmfBuffer::kOK, DtmfBuffer::ParseEvent(1234, payload, 4, &event));
  EXPECT_EQ(11, event.event_no);
  EXPECT_TRUE(event.end_bit);
  EXPECT_EQ(10, event.volume);
  EXPECT_EQ(480, event.duration);
  EXPECT_EQ(1234u, event.timestamp);
}

TEST(DtmfBufferTest, RefusesOutOfRangeEventsAndRates) {
  DtmfBuffer buffer(8000);
  kiv_test::CapturingLogSink log;
  for (const DtmfBuffer::DtmfEvent& bad : {Event(0, 16, 160), Event(0, -1, 160), Event(0, 1, 160, false, 64),
                               Event(0, 1, 0), Event(0, 1, 65536)})
    EXPECT_EQ(DtmfBuffer::kInvalidEventParameters, buffer.InsertEvent(bad));
  EXPECT_EQ(5, log.CountExact("InsertEvent invalid parameters"));
  EXPECT_TRUE(buffer.Empty());
  EXPECT_EQ(DtmfBuffer::kInvalidSampleRate, buffer.SetSampleRate(44100));
  EXPECT_EQ(DtmfBuffer::kOK, buffer.SetSampleRate(48000));
}

TEST(DtmfBufferTest, RepeatedPacketsOfOneEventMerge) {
  DtmfBuffer buffer(8000);
  EXPECT_EQ(0, buffer.InsertEvent(Event(1000, 5, 160)));
  EXPECT_EQ(0, buffer.InsertEvent(Event(1000, 5, 320)));
  EXPECT_EQ(0, buffer.InsertEvent(Event(1000, 5, 480, true)));
  EXPECT_EQ(0, buffer.InsertEvent(Event(1000, 5, 400)));  // Late repeat: no change.
  EXPECT_EQ(0, buffer.InsertEvent(Event(1000, 5, 800)));  // Ended: not lengthened.
  ASSERT_EQ(1u, buffer.Length());
  DtmfBuffer::DtmfEvent out;
  ASSERT_TRUE(buffer.GetEvent(1000, &out));
  EXPECT_EQ(480, out.duration);
  EXPECT_TRUE(out.end_bit);
}

TEST(DtmfBufferTest, GetEventFollowsTheWindowAndOrder) {
  // Without end bit: played up to 1000 + 160 + 560 at 8 kHz.
  {
    DtmfBuffer buffer(8000);
    buffer.InsertEvent(Event(1000, 1, 160));
    DtmfBuffer::DtmfEvent out;
    EXPECT_FALSE(buffer.GetEvent(999, &out));
    EXPECT_TRUE(buffer.GetEvent(1000, &out));
    EXPECT_TRUE(buffer.GetEvent(1720, &out));
    EXPECT_EQ(1u, buffer.Length());
    // Past its end, and the last one: reported once more and dropped.
    EXPECT_TRUE(buffer.GetEvent(1721, &out));
    EXPECT_EQ(1, out.event_no);
    EXPECT_TRUE(buffer.Empty());
    EXPECT_FALSE(buffer.GetEvent(1721, &out));
  }
  // An ended event goes in the block that finishes it.
  {
    DtmfBuffer buffer(8000);
    buffer.InsertEvent(Event(1000, 2, 400, true));
    EXPECT_TRUE(buffer.GetEvent(1300, nullptr));
    EXPECT_EQ(1u, buffer.Length());
    EXPECT_TRUE(buffer.GetEvent(1320, nullptr));  // 1320 + 80 >= 1400.
    EXPECT_TRUE(buffer.Empty());
  }
  // Extrapolation stops at the next event; an expired one before another is dropped silently.
  {
    DtmfBuffer buffer(8000);
    buffer.InsertEvent(Event(3000, 7, 160));
    buffer.InsertEvent(Event(1000, 4, 160));
    buffer.InsertEvent(Event(1000, 3, 160));  // Equal timestamps: by event number.
    DtmfBuffer::DtmfEvent out;
    ASSERT_TRUE(buffer.GetEvent(1000, &out));
    EXPECT_EQ(3, out.event_no);
    // 3 and 4 expired (capped at 1000 and 3000) and are dropped; 7 starts later.
    EXPECT_FALSE(buffer.GetEvent(2500, &out));
    EXPECT_EQ(1u, buffer.Length());
    ASSERT_TRUE(buffer.GetEvent(3000, &out));
    EXPECT_EQ(7, out.event_no);
  }
}

TEST(DtmfBufferTest, StaysBoundedWhateverAPeerSends) {
  DtmfBuffer buffer(8000);
  for (uint32_t i = 0; i < 10000; ++i) buffer.InsertEvent(Event(i * 1000, i % 16, 160));
  EXPECT_EQ(DtmfBuffer::kMaxEvents, buffer.Length());
}

TEST(DtmfToneGeneratorTest, TablesFollowTheirRule) {
  const int freqs[16][2] = {{941, 1336}, {697, 1209}, {697, 1336}, {697, 1477}, {770, 1209},
                            {770, 1336}, {770, 1477}, {852, 1209}, {852, 1336}, {852, 1477},
                            {941, 1209}, {941, 1477}, {697, 1633}, {770, 1633}, {852, 1633},
                            {941, 1633}};
  const int rates[4] = {8000, 16000, 32000, 48000};
  for (int row = 0; row < 4; ++row) {
    for (int event = 0; event < 16; ++event) {
      for (int tone = 0; tone < 2; ++tone) {
        const double w = 2 * M_PI * freqs[event][tone] / rates[row];
        EXPECT_EQ(std::lround(2 * std::cos(w) * 16384), DtmfToneGenerator::kCoeff[row][event][tone]);
        EXPECT_EQ(std::lround(std::sin(w) * 16384), DtmfToneGenerator::kInitValue[row][event][tone]);
      }
    }
  }
  for (int a = 0; a < 64; ++a)
    EXPECT_EQ(std::lround(16141 * std::pow(10.0, -a / 20.0)), DtmfToneGenerator::kAmplitude[a]);
  EXPECT_EQ(27980, DtmfToneGenerator::kCoeff[0][1][0]);
  EXPECT_EQ(19073, DtmfToneGenerator::kCoeff[0][1][1]);
  EXPECT_EQ(8528, DtmfToneGenerator::kInitValue[0][1][0]);
  EXPECT_EQ(13323, DtmfToneGenerator::kInitValue[0][1][1]);
  EXPECT_EQ(11, DtmfToneGenerator::kAmplitude[63]);
}

TEST(DtmfToneGeneratorTest, RefusesBadUseAndWritesNothing) {
  DtmfToneGenerator generator;
  AudioMultiVector out(1);
  EXPECT_EQ(DtmfToneGenerator::kNotInitialized, generator.Generate(80, &out));
  EXPECT_EQ(0u, out.Size());
  EXPECT_EQ(DtmfToneGenerator::kParameterError, generator.Init(8000, 16, 10));
  EXPECT_EQ(DtmfToneGenerator::kParameterError, generator.Init(8000, 1, 64));
  EXPECT_FALSE(generator.initialized());
  ASSERT_EQ(0, generator.Init(8000, 1, 10));
  EXPECT_EQ(DtmfToneGenerator::kParameterError, generator.Generate(80, nullptr));
  generator.Reset();
  EXPECT_EQ(DtmfToneGenerator::kNotInitialized, generator.Generate(80, &out));
}

// What a generator made of event 5 at full level (770 and 1336 Hz at a
// table's rate) is that pair and nothing else, the low tone 3 dB under the
// high one, at |fs| where the tones fall at |scale| times their frequency.
void ExpectEventFive(const std::vector<int16_t>& samples, int fs, double scale) {
  const double low = kiv_test::ToneAmplitude(samples.data(), samples.size(), fs, 770 * scale);
  const double high = kiv_test::ToneAmplitude(samples.data(), samples.size(), fs, 1336 * scale);
  EXPECT_NEAR(DtmfToneGenerator::kAmplitude[0], high, 0.05 * DtmfToneGenerator::kAmplitude[0]);
  EXPECT_NEAR(std::sqrt(0.5), low / high, 0.03);
  // The two tones hold 98 % of the power.
  const double rms = kiv_test::Rms(samples.data(), samples.size());
  EXPECT_GE((low * low + high * high) / 2, 0.98 * rms * rms);
}

std::vector<int16_t> ChannelSamples(const AudioMultiVector& audio, size_t channel) {
  std::vector<int16_t> samples;
  for (size_t i = 0; i < audio.Size(); ++i) samples.push_back(audio[channel][i]);
  return samples;
}

// 100 ms made in one call and in blocks of uneven sizes are the same tone
// pair, on every channel.
TEST(DtmfToneGeneratorTest, BlocksJoinAndChannelsAgree) {
  for (int fs : {8000, 16000, 32000, 48000}) {
    SCOPED_TRACE(fs);
    const size_t length = fs / 10;
    DtmfToneGenerator whole, split;
    ASSERT_EQ(0, whole.Init(fs, 5, 0));
    ASSERT_EQ(0, split.Init(fs, 5, 0));
    AudioMultiVector one_call(2);
    ASSERT_EQ(static_cast<int>(length), whole.Generate(length, &one_call));
    const std::vector<int16_t> made = ChannelSamples(one_call, 0);
    EXPECT_EQ(made, ChannelSamples(one_call, 1));
    ExpectEventFive(made, fs, 1.0);

    std::vector<int16_t> joined;
    for (size_t block : {size_t{1}, size_t{79}, size_t{80}, size_t{160}}) {
      AudioMultiVector part(2);
      ASSERT_EQ(static_cast<int>(block), split.Generate(block, &part));
      const std::vector<int16_t> samples = ChannelSamples(part, 0);
      EXPECT_EQ(samples, ChannelSamples(part, 1));
      joined.insert(joined.end(), samples.begin(), samples.end());
    }
    AudioMultiVector rest(2);
    split.Generate(length - joined.size(), &rest);
    const std::vector<int16_t> last = ChannelSamples(rest, 0);
    joined.insert(joined.end(), last.begin(), last.end());
    EXPECT_EQ(made, joined);
  }
  // A rate without a table of its own takes the 16 kHz one: at 44.1 kHz the
  // pair comes out at 44.1 / 16 times its frequencies.
  DtmfToneGenerator at_44k;
  ASSERT_EQ(0, at_44k.Init(44100, 5, 0));
  AudioMultiVector audio(1);
  at_44k.Generate(4410, &audio);
  ExpectEventFive(ChannelSamples(audio, 0), 44100, 44100.0 / 16000);
}

}  // namespace
}  // namespace webrtc
