#include "webrtc/media/engine/payload_type_mapper.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace cricket {
namespace {

using webrtc::AudioSdpFormat;

TEST(PayloadTypeMapperTest, TableFormatsKeepTheirPayloadTypes) {
  PayloadTypeMapper mapper;
  struct Case {
    AudioSdpFormat format;
    int payload_type;
  } cases[] = {
      {{"PCMU", 8000, 1}, 0},
      {{"cn", 8000, 1}, 13},
      {{"telephone-event", 8000, 1}, 126},
      {{"telephone-event", 48000, 1}, 110},
      {{"OPUS", 48000, 2, {{"minptime", "10"}, {"useinbandfec", "1"}}}, 111},
      {{"opus", 48000, 2, {{"minptime", "10"}, {"useinbandfec", "1"}, {"stereo", "1"}}}, 115},
      {{"opus", 8000, 1, {{"minptime", "10"}, {"useinbandfec", "1"}}}, 112},
      {{"MPA", 90000, 0}, 14},
      {{"MPA", 90000, 1}, 14},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.payload_type, mapper.GetMappingFor(c.format)) << c.format.name;
}

TEST(PayloadTypeMapperTest, OtherFormatsTakeTheFreeDynamicNumbersInOrderUntilNoneIsLeft) {
  PayloadTypeMapper mapper;
  // opus/48000/2 with one parameter more or less than the table's is new.
  EXPECT_EQ(96, mapper.GetMappingFor({"opus", 48000, 2, {{"minptime", "10"}}}));
  EXPECT_EQ(97, mapper.GetMappingFor(
                    {"opus", 48000, 2, {{"minptime", "10"}, {"useinbandfec", "1"}, {"x", "1"}}}));
  const int expected[] = {98, 99, 100, 101, 107, 114, 116, 117, 118, 119,
                          120, 121, 122, 123, 124, 125, 127};
  for (size_t i = 0; i < sizeof(expected) / sizeof(expected[0]); ++i)
    EXPECT_EQ(expected[i], mapper.GetMappingFor({"format" + std::to_string(i), 48000, 1}));
  EXPECT_EQ(std::nullopt, mapper.GetMappingFor({"one-too-many", 48000, 1}));
  EXPECT_EQ(std::nullopt, mapper.ToAudioCodec({"one-too-many", 48000, 1}));
  // Known formats keep answering.
  EXPECT_EQ(96, mapper.GetMappingFor({"OPUS", 48000, 2, {{"minptime", "10"}}}));
  EXPECT_EQ(0, mapper.GetMappingFor({"PCMU", 8000, 1}));
}

// The table names 112 for opus/8000/1 and for telephone-event/32000: the
// second format gets a number of its own.
TEST(PayloadTypeMapperTest, NoPayloadTypeServesTwoFormats) {
  PayloadTypeMapper mapper;
  const std::optional<int> opus8k =
      mapper.GetMappingFor({"opus", 8000, 1, {{"minptime", "10"}, {"useinbandfec", "1"}}});
  const std::optional<int> dtmf32k = mapper.GetMappingFor({"telephone-event", 32000, 1});
  EXPECT_EQ(112, opus8k);
  ASSERT_TRUE(dtmf32k);
  EXPECT_EQ(96, *dtmf32k);
  EXPECT_EQ(dtmf32k, mapper.GetMappingFor({"telephone-event", 32000, 1}));

  std::set<int> seen;
  for (const AudioSdpFormat& format :
       {AudioSdpFormat("telephone-event", 16000, 1), AudioSdpFormat("CN", 16000, 1),
        AudioSdpFormat("G722", 8000, 1), AudioSdpFormat("ISAC", 32000, 1),
        AudioSdpFormat("telephone-event", 32000, 1),
        AudioSdpFormat("opus", 8000, 1, {{"minptime", "10"}, {"useinbandfec", "1"}})}) {
    std::optional<int> pt = mapper.GetMappingFor(format);
    ASSERT_TRUE(pt);
    EXPECT_TRUE(seen.insert(*pt).second) << format.name << " " << *pt;
  }
}

TEST(PayloadTypeMapperTest, ToAudioCodecCarriesTheFormat) {
  PayloadTypeMapper mapper;
  std::optional<AudioCodec> codec =
      mapper.ToAudioCodec({"opus", 48000, 2, {{"minptime", "10"}, {"useinbandfec", "1"}}});
  ASSERT_TRUE(codec);
  EXPECT_EQ(111, codec->id);
  EXPECT_EQ("opus", codec->name);
  EXPECT_EQ(48000, codec->clockrate);
  EXPECT_EQ(2u, codec->channels);
  EXPECT_EQ(0, codec->bitrate);
  EXPECT_EQ("10", codec->params["minptime"]);
}

}  // namespace
}  // namespace cricket
