#include "webrtc/modules/audio_coding/acm2/rent_a_codec.h"

#include <string.h>

#include <string>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/acm2/decoder_kind_to_format.h"

namespace webrtc {
namespace {

CodecInst Inst(int pltype, const char* name, int plfreq, int pacsize, size_t channels,
               int rate) {
  CodecInst inst = {pltype, "", plfreq, pacsize, channels, rate};
  strncpy(inst.plname, name, sizeof(inst.plname) - 1);
  return inst;
}


TEST(CodecTableTest, ChannelsAndDecoderKinds) {
  EXPECT_FALSE(*RentACodec::SupportsChannels(12, 2));
  EXPECT_TRUE(*RentACodec::SupportsChannels(11, 2));
  EXPECT_FALSE(RentACodec::SupportsChannels(-1, 1));
  EXPECT_EQ(AudioDecoderKind::kOpus2ch, RentACodec::DecoderKindOf(11, 2));
  EXPECT_EQ(AudioDecoderKind::kOpus, RentACodec::DecoderKindOf(11, 1));
  EXPECT_EQ(AudioDecoderKind::kOpus16kHz, RentACodec::DecoderKindOf(12, 2));
  EXPECT_EQ(AudioDecoderKind::kPcmU2ch, RentACodec::DecoderKindOf(8, 2));
  EXPECT_FALSE(RentACodec::DecoderKindOf(21, 1));

  EXPECT_EQ(AudioSdpFormat("opus", 48000, 2), DecoderKindToFormat(AudioDecoderKind::kOpus));
  EXPECT_EQ(AudioSdpFormat("opus", 16000, 1), DecoderKindToFormat(AudioDecoderKind::kOpus16kHz));
  const std::optional<AudioSdpFormat> stereo = DecoderKindToFormat(AudioDecoderKind::kOpus2ch);
  ASSERT_TRUE(stereo);
  EXPECT_EQ(AudioSdpFormat::Parameters({{"stereo", "1"}}), stereo->parameters);
  EXPECT_EQ(AudioSdpFormat("g722", 8000, 2), DecoderKindToFormat(AudioDecoderKind::kG722_2ch));
  EXPECT_EQ(AudioSdpFormat("l16", 8000, 5), DecoderKindToFormat(AudioDecoderKind::kPcm16B5ch));
  EXPECT_FALSE(DecoderKindToFormat(AudioDecoderKind::kArbitrary));
  EXPECT_FALSE(DecoderKindToFormat(static_cast<AudioDecoderKind>(31)));
  // Every row's kind has a format named like the row.
  for (int i = 0; i < 21; ++i) {
    const std::optional<AudioSdpFormat> format =
        DecoderKindToFormat(*RentACodec::DecoderKindOf(i, 1));
    ASSERT_TRUE(format) << i;
    EXPECT_EQ(0, strcasecmp(format->name.c_str(), RentACodec::CodecAt(i)->plname)) << i;
  }
}

TEST(CodecTableTest, PayloadMaps) {
  RentACodec::CngPayloadMap cng;
  RentACodec::RedPayloadMap red;
  RentACodec::DefaultPayloadMaps(&cng, &red);
  EXPECT_EQ((RentACodec::CngPayloadMap{{8000, 13}, {16000, 98}, {32000, 99}}), cng);
  EXPECT_EQ((RentACodec::RedPayloadMap{{8000, 127}}), red);

  using R = RentACodec::RegistrationResult;
  EXPECT_EQ(R::kBadFrequency, RentACodec::AddRedPayloadType(&red, Inst(100, "RED", 16000, 0, 1, 0)));
  EXPECT_EQ((RentACodec::RedPayloadMap{{8000, 127}}), red);
  EXPECT_EQ(R::kNotThisKind, RentACodec::AddRedPayloadType(&red, Inst(100, "CN", 8000, 0, 1, 0)));
  EXPECT_EQ(R::kRegistered, RentACodec::AddCngPayloadType(&cng, Inst(100, "cn", 48000, 0, 1, 0)));
  EXPECT_EQ(100, cng[48000]);
  EXPECT_EQ(R::kRegistered, RentACodec::AddCngPayloadType(&cng, Inst(101, "CN", 8000, 0, 1, 0)));
  EXPECT_EQ(101, cng[8000]);
  EXPECT_EQ(R::kBadFrequency, RentACodec::AddCngPayloadType(&cng, Inst(1, "CN", 11025, 0, 1, 0)));
  EXPECT_EQ(0, static_cast<int>(R::kRegistered));
  EXPECT_EQ(2, static_cast<int>(R::kBadFrequency));
}

}  // namespace
}  // namespace webrtc
