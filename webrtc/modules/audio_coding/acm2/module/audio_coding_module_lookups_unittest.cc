/*
 * Checks the codec table and its lookups, both through the static calls of AudioCodingModule and
 * through RentACodec, so that the two stay in agreement. One test reads rows by index, one finds
 * them by name, rate and channels, and one validates complete codec settings. The last two run
 * lists of cases in which a result is either a table row or a failure.
 */
#include "webrtc/modules/audio_coding/acm2/module/audio_coding_module.h"

#include <string.h>

#include <string>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"

namespace webrtc {
namespace {

CodecInst Inst(int pltype, const char* name, int plfreq, int pacsize, size_t channels,
               int rate) {
  CodecInst inst = {pltype, "", plfreq, pacsize, channels, rate};
  // The "" in the initializer zeroes the whole array and the copy stops one byte short of its end,
  // so a name that is too long is cut but still terminated.
  strncpy(inst.plname, name, sizeof(inst.plname) - 1);
  return inst;
}

TEST(CodecTableTest, RowsByIndex) {
  EXPECT_EQ(21, AudioCodingModule::NumberOfCodecs());
  // Filled with recognizable values, so that the check for 55 below shows that a failed Codec call
  // leaves the struct alone.
  CodecInst inst = Inst(55, "keep", 1, 2, 3, 4);
  EXPECT_EQ(-1, AudioCodingModule::Codec(-1, &inst));
  EXPECT_EQ(-1, AudioCodingModule::Codec(21, &inst));
  EXPECT_EQ(55, inst.pltype);
  // The last of the 21 rows, so indexes run from 0 to 20.
  EXPECT_EQ(0, AudioCodingModule::Codec(20, &inst));
  EXPECT_EQ(127, inst.pltype);
  EXPECT_STREQ("red", inst.plname);
  EXPECT_FALSE(RentACodec::CodecAt(21));
  EXPECT_EQ(102, RentACodec::CodecAt(10)->pltype);
}

TEST(CodecTableTest, LookupByName) {
  struct Case {
    const char* name;
    int freq;
    size_t channels;
    int index;  // -1: not found.
    int pltype;
    int pacsize;
    int rate;
  };
  // A rate of -1 leaves the rate open and the first fitting row wins: opus gives row 11 at 48 kHz,
  // not row 12 at 16 kHz. Both opus channel counts share a row, whereas stereo PCMU has row 8 of
  // its own. Case does not matter in names.
  const Case kCases[] = {
      {"OPUS", 48000, 1, 11, 121, 960, 64000},  {"OPUS", 16000, 1, 12, 120, 640, 16000},
      {"opus", -1, 1, 11, 121, 960, 64000},     {"opus", -1, 2, 11, 121, 960, 64000},
      {"OPUS", 48000, 3, -1, 0, 0, 0},          {"PCMU", 8000, 2, 8, 110, 160, 64000},
      {"pcma", 8000, 1, 7, 8, 160, 64000},      {"L16", 32000, 2, 5, 113, 320, 512000},
      {"L16", 48000, 1, -1, 0, 0, 0},           {"ilbc", 8000, 1, 10, 102, 240, 13300},
      {"cn", 16000, 1, 14, 98, 480, 0},         {"G722", 16000, 1, -1, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    // Starts from values that no case expects, so each field that the lookup writes or leaves can
    // be told apart.
    CodecInst inst = Inst(5, "before", 1, 2, 7, 4);
    const int result = AudioCodingModule::CodecByName(c.name, &inst, c.freq, c.channels);
    const std::optional<int> index = RentACodec::FindCodecIndex(c.name, c.freq, c.channels);
    if (c.index < 0) {
      EXPECT_EQ(-1, result) << c.name;
      EXPECT_FALSE(index);
      EXPECT_STREQ("", inst.plname);
      EXPECT_EQ(-1, inst.pltype);
      EXPECT_EQ(0, inst.pacsize);
      EXPECT_EQ(0, inst.rate);
      EXPECT_EQ(0, inst.plfreq);
      // A failed lookup clears the other fields but keeps the channel count it was given, here 7.
      EXPECT_EQ(7u, inst.channels);
      continue;
    }
    EXPECT_EQ(0, result) << c.name << " " << c.freq;
    // A missing index becomes -1, which equals no row, so the comparison fails without reading an
    // empty optional.
    EXPECT_EQ(c.index, index.value_or(-1)) << c.name << " " << c.freq;
    EXPECT_EQ(c.pltype, inst.pltype);
    EXPECT_EQ(c.pacsize, inst.pacsize);
    EXPECT_EQ(c.rate, inst.rate);
    EXPECT_EQ(c.channels, inst.channels);
  }
}

TEST(CodecTableTest, Validation) {
  struct Case {
    CodecInst inst;
    int result;
  };
  // A result of 0 or more is the table row, a negative one the reason for refusal. iLBC ties rate
  // to packet size: 160 or 320 samples go with 15200, 240 or 480 with 13300. CN and RED are
  // accepted with arbitrary size and rate, and the opus limits 6000 and 510000 are both inside the
  // range.
  const Case kCases[] = {
      {Inst(0, "PCMU", 8000, 160, 1, 64000), 6},
      {Inst(0, "PCMU", 8000, 200, 1, 64000), RentACodec::kBadPacketSize},
      {Inst(0, "PCMU", 8000, 0, 1, 64000), RentACodec::kBadPacketSize},
      {Inst(0, "PCMU", 8000, 160, 1, 56000), RentACodec::kBadRate},
      {Inst(128, "PCMU", 8000, 160, 1, 64000), RentACodec::kBadPayloadType},
      {Inst(-1, "PCMU", 8000, 160, 1, 64000), RentACodec::kBadPayloadType},
      {Inst(0, "PCMU", 16000, 160, 1, 64000), RentACodec::kNoSuchCodec},
      {Inst(13, "CN", 8000, 999, 1, 1), 13},
      {Inst(127, "RED", 8000, 7, 1, 9), 20},
      {Inst(102, "ILBC", 8000, 160, 1, 15200), 10},
      {Inst(102, "ILBC", 8000, 320, 1, 15200), 10},
      {Inst(102, "ILBC", 8000, 480, 1, 13300), 10},
      {Inst(102, "ILBC", 8000, 160, 1, 13300), RentACodec::kBadRate},
      {Inst(102, "ILBC", 8000, 240, 1, 15200), RentACodec::kBadRate},
      {Inst(121, "opus", 48000, 1920, 2, 510000), 11},
      {Inst(121, "opus", 48000, 960, 1, 6000), 11},
      {Inst(121, "opus", 48000, 960, 2, 5999), RentACodec::kBadRate},
      {Inst(121, "opus", 48000, 960, 2, 510001), RentACodec::kBadRate},
      {Inst(120, "opus", 16000, 640, 1, 32000), 12},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.result, RentACodec::ValidateCodec(c.inst))
        << c.inst.plname << " " << c.inst.pltype << " " << c.inst.pacsize << " " << c.inst.rate;
    EXPECT_EQ(c.result >= 0, AudioCodingModule::CheckCodec(c.inst));
    // The same verdict in a third form: the row itself, or no value where ValidateCodec gives an
    // error code.
    EXPECT_EQ(c.result >= 0 ? std::optional<int>(c.result) : std::nullopt,
              RentACodec::CodecIndexOf(c.inst));
  }
  EXPECT_TRUE(RentACodec::IsValidPayloadType(0));
  EXPECT_TRUE(RentACodec::IsValidPayloadType(127));
  EXPECT_FALSE(RentACodec::IsValidPayloadType(128));
}

}  // namespace
}  // namespace webrtc
