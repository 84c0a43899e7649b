/*
 * Checks the conversion between SDP formats and legacy codec records in both directions, row by
 * row against tables of inputs and expected results. Each row also asks the matching CanConvert
 * function, since a value it refuses would end the process in the conversion itself. Values
 * outside the tables are first shown to be refused, then a death test shows that converting such
 * values anyway is fatal. Records come from one helper, which also fills in a packet size and rate
 * that the SDP results do not carry.
 */
#include "webrtc/modules/audio_coding/codecs/format_conversion/audio_format_conversion.h"

#include <string.h>

#include <string>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// Starts from a zeroed record and copies at most sizeof - 1 characters, because strncpy adds no
// terminator to a name that fills its limit.
CodecInst Inst(const char* name, int frequency, size_t channels) {
  CodecInst ci = {};
  ci.pltype = 111;
  strncpy(ci.plname, name, sizeof(ci.plname) - 1);
  ci.plfreq = frequency;
  ci.channels = channels;
  ci.pacsize = 960;
  ci.rate = 32000;
  return ci;
}

// The names of G.722 and Opus come out in lower case whatever the record's spelling, while PCMU
// and L16 keep theirs.
TEST(AudioFormatConversionTest, CodecInstToSdpFollowsTheTable) {
  struct Case {
    CodecInst in;
    AudioSdpFormat expected;
  };
  // For Opus at 48000 the SDP channel count is 2 in both rows, so the mono record differs from the
  // stereo one only by lacking stereo=1.
  const Case cases[] = {
      {Inst("G722", 16000, 1), {"g722", 8000, 1}},
      {Inst("g722", 16000, 2), {"g722", 8000, 2}},
      {Inst("opus", 16000, 1), {"opus", 16000, 1}},
      {Inst("OPUS", 8000, 1), {"opus", 8000, 1}},
      {Inst("opus", 48000, 1), {"opus", 48000, 2}},
      {Inst("opus", 48000, 2), {"opus", 48000, 2, {{"stereo", "1"}}}},
      {Inst("PCMU", 8000, 1), {"PCMU", 8000, 1}},
      {Inst("L16", 32000, 2), {"L16", 32000, 2}},
  };
  for (const Case& c : cases) {
    const AudioSdpFormat out = CodecInstToAudioSdpFormat(c.in);
    EXPECT_EQ(c.expected, out) << c.in.plname << "/" << c.in.plfreq << "/" << c.in.channels;
    // The parameters get their own comparison, so a wrong "stereo" value shows up by itself in the
    // failure output.
    EXPECT_EQ(c.expected.parameters, out.parameters);
    EXPECT_TRUE(CanConvertCodecInst(c.in));
  }
}

// This direction loses detail: opus/16000/2 becomes a mono record, and opus/48000/2 is stereo only
// with stereo=1, so both stereo=0 and no parameter give one channel.
TEST(AudioFormatConversionTest, SdpToCodecInstFollowsTheTable) {
  struct Case {
    AudioSdpFormat in;
    const char* name;
    int frequency;
    size_t channels;
  };
  const Case cases[] = {
      {{"g722", 8000, 1}, "g722", 16000, 1},
      {{"G722", 8000, 2}, "g722", 16000, 2},
      {{"opus", 16000, 2}, "opus", 16000, 1},
      {{"opus", 8000, 1}, "opus", 8000, 1},
      {{"OPUS", 48000, 2, {{"stereo", "1"}}}, "opus", 48000, 2},
      {{"opus", 48000, 2, {{"stereo", "0"}}}, "opus", 48000, 1},
      {{"opus", 48000, 2}, "opus", 48000, 1},
      {{"telephone-event", 8000, 1}, "telephone-event", 8000, 1},
      // A long name is cut to 31 characters and stays terminated.
      {{std::string(40, 'x'), 9000, 3}, "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 9000, 3},
  };
  for (const Case& c : cases) {
    // ASSERT stops the test here, because converting a refused format on the next line would kill
    // the whole test process.
    ASSERT_TRUE(CanConvertAudioSdpFormat(c.in)) << c.in;
    const CodecInst ci = AudioSdpFormatToCodecInst(97, c.in);
    EXPECT_EQ(97, ci.pltype);
    EXPECT_STREQ(c.name, ci.plname) << c.in;
    EXPECT_EQ(c.frequency, ci.plfreq) << c.in;
    EXPECT_EQ(c.channels, ci.channels) << c.in;
    EXPECT_EQ(0, ci.pacsize);
    EXPECT_EQ(0, ci.rate);
  }
}

TEST(AudioFormatConversionTest, G722RoundTripsThroughItsRtpClock) {
  const CodecInst in = Inst("g722", 16000, 1);
  // The rate goes from 16000 to 8000 and back to 16000. Skipping the adjustment on one side would
  // halve or double it.
  const CodecInst back = AudioSdpFormatToCodecInst(9, CodecInstToAudioSdpFormat(in));
  EXPECT_STREQ("g722", back.plname);
  EXPECT_EQ(16000, back.plfreq);
  EXPECT_EQ(1u, back.channels);
}

// What a peer may negotiate outside the table is recognised before it can
// reach a fatal check.
TEST(AudioFormatConversionTest, FormatsOutsideTheTableAreNotConvertible) {
  // Each row breaks one rule: Opus at 48000 must name two channels, stereo must be 0 or 1, and
  // G.722 needs a clock of 8000 with one or two channels.
  const AudioSdpFormat formats[] = {
      {"opus", 48000, 1},
      {"opus", 48000, 2, {{"stereo", "2"}}},
      {"opus", 44100, 2},
      {"g722", 16000, 1},
      {"g722", 8000, 3},
      {"G722", 8000, 0},
  };
  for (const AudioSdpFormat& f : formats) EXPECT_FALSE(CanConvertAudioSdpFormat(f)) << f;
  // The record side has the opposite G.722 rule: 8000 is refused here although it is the right
  // clock in SDP.
  const CodecInst insts[] = {Inst("g722", 8000, 1), Inst("g722", 16000, 3), Inst("opus", 16000, 2),
                             Inst("opus", 44100, 1), Inst("Opus", 48000, 3)};
  for (const CodecInst& ci : insts) EXPECT_FALSE(CanConvertCodecInst(ci)) << ci.plname << ci.plfreq;
}

TEST(AudioFormatConversionDeathTest, LocalInvariantViolationsAreFatalWithTheirTexts) {
  struct Case {
    AudioSdpFormat in;
    const char* text;
  };
  const Case cases[] = {
      {{"g722", 16000, 1}, "8000 == audio_format.clockrate_hz"},
      {{"g722", 8000, 3},
       "Check failed: audio_format.num_channels == 1 || audio_format.num_channels == 2"},
      {{"opus", 44100, 2}, "48000 == audio_format.clockrate_hz"},
      {{"opus", 48000, 1}, "Check failed: 2 == audio_format.num_channels"},
      {{"opus", 48000, 2, {{"stereo", "2"}}}, "Check failed: false"},
  };
  // EXPECT_DEATH runs the conversion in a child process, so the fatal check ends only the child
  // and the loop goes on.
  for (const Case& c : cases) EXPECT_DEATH(AudioSdpFormatToCodecInst(1, c.in), c.text) << c.in;
  EXPECT_DEATH(CodecInstToAudioSdpFormat(Inst("g722", 8000, 1)), "16000 == ci.plfreq");
  EXPECT_DEATH(CodecInstToAudioSdpFormat(Inst("opus", 16000, 2)), "Check failed: ci.channels == 1");
  EXPECT_DEATH(CodecInstToAudioSdpFormat(Inst("opus", 32000, 1)), "48000 == ci.plfreq");
}

}  // namespace
}  // namespace webrtc
