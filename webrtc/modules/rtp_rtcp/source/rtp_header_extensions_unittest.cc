/*
 * Checks the header extension classes against exact bytes: values are written, compared with bytes
 * spelled out by hand and parsed back, and inputs that a class has to refuse are tried as well.
 * Classes with a single value go through CheckRoundTrip; those with two values, flags, text or raw
 * arrays have their own tests. Write gets a pointer without a size, so the caller must provide a
 * large enough buffer first. The tests share no state and can run in any order.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes `value` with Extension::Write, checks the bytes, reads them back
// and checks that one byte more or less is refused, leaving the output.
template <typename Extension, typename Value>
void CheckRoundTrip(const Value& value, const Bytes& expected) {
  // Names the extension in failure messages, since many types run through these same lines.
  SCOPED_TRACE(Extension::Uri());
  // Has to stop the check on a mismatch: Write below would otherwise run past the end of
  // `written`.
  ASSERT_EQ(expected.size(), Extension::ValueSize(value));
  // Filled with 0xCC so that a byte Write skips shows up in the comparison, which a zero might
  // hide.
  Bytes written(expected.size(), 0xCC);
  ASSERT_TRUE(Extension::Write(written.data(), value));
  EXPECT_EQ(expected, written);
  Value read{};
  ASSERT_TRUE(Extension::Parse(expected.data(), expected.size(), &read));
  EXPECT_TRUE(read == value);
  Bytes longer = expected;
  longer.push_back(0);
  Value untouched{};
  EXPECT_FALSE(Extension::Parse(longer.data(), longer.size(), &untouched));
  // For one-byte values this is a length of 0.
  EXPECT_FALSE(Extension::Parse(expected.data(), expected.size() - 1, &untouched));
  EXPECT_TRUE(untouched == Value{});
}

TEST(RtpHeaderExtensionsTest, SingleValuesRoundTripAndRefuseOtherLengths) {
  // -2 in 24 bits is 0xFFFFFE. Parse has to extend the sign, or the value would come back as
  // 16777214.
  CheckRoundTrip<TransmissionOffset>(int32_t{-2}, {0xFF, 0xFF, 0xFE});
  // The largest positive 24-bit value: its top bit is clear, so sign extension must leave it
  // alone.
  CheckRoundTrip<TransmissionOffset>(int32_t{0x7FFFFF}, {0x7F, 0xFF, 0xFF});
  CheckRoundTrip<AbsoluteSendTime>(uint32_t{0xABCDEF}, {0xAB, 0xCD, 0xEF});
  CheckRoundTrip<TransportSequenceNumber>(uint16_t{0xFEDC}, {0xFE, 0xDC});
  // Rotation travels as quarter turns: 270 / 90 = 3 and 90 / 90 = 1.
  CheckRoundTrip<VideoOrientation>(270, {0x03});
  CheckRoundTrip<VideoOrientation>(90, {0x01});
  CheckRoundTrip<VideoContentTypeExtension>(uint8_t{1}, {0x01});
  PlayoutDelay delay;
  delay.min_ms = 10;
  delay.max_ms = 100;
  // Two 12-bit fields in steps of 10 ms: 10 ms gives 0x001 and 100 ms gives 0x00A, joined to
  // 0x00100A.
  CheckRoundTrip<PlayoutDelayLimits>(delay, {0x00, 0x10, 0x0A});
  // Fills the 12 bits of the maximum: 0xFFF steps of 10 ms are 40950 ms.
  delay.max_ms = PlayoutDelayLimits::kMaxMs;
  CheckRoundTrip<PlayoutDelayLimits>(delay, {0x00, 0x1F, 0xFF});
}

TEST(RtpHeaderExtensionsTest, PairValuesRoundTrip) {
  Bytes byte(1);
  ASSERT_TRUE(AudioLevel::Write(byte.data(), true, 0x55));
  // The flag is the top bit and the level the seven below it: 0x80 | 0x55 = 0xD5.
  EXPECT_EQ(Bytes{0xD5}, byte);
  bool voice = false;
  uint8_t level = 0;
  ASSERT_TRUE(AudioLevel::Parse(byte.data(), 1, &voice, &level));
  EXPECT_TRUE(voice);
  EXPECT_EQ(0x55, level);
  EXPECT_FALSE(AudioLevel::Parse(byte.data(), 2, &voice, &level));

  ASSERT_TRUE(AudioRankingLevel::Write(byte.data(), true, 17));
  // Same layout as above: 17 is 0x11, and 0x80 | 0x11 = 0x91.
  EXPECT_EQ(Bytes{0x91}, byte);
  bool flag = false;
  ASSERT_TRUE(AudioRankingLevel::Parse(byte.data(), 1, &flag, &level));
  EXPECT_TRUE(flag);
  EXPECT_EQ(17, level);
  EXPECT_FALSE(AudioRankingLevel::Parse(byte.data(), 0, &flag, &level));
}

TEST(RtpHeaderExtensionsTest, RefusesValuesOutOfRange) {
  // Splits into 0x00A and 0x001, that is a minimum of 100 ms and a maximum of 10 ms.
  const Bytes backwards = {0x00, 0xA0, 0x01};  // Maximum below minimum.
  PlayoutDelay delay;
  EXPECT_FALSE(PlayoutDelayLimits::Parse(backwards.data(), backwards.size(), &delay));
  // Still the value a new PlayoutDelay starts with, so the refused parse stored nothing.
  EXPECT_EQ(-1, delay.min_ms);
  // An arbitrary start value that shows whether a refused parse touches its output.
  uint8_t content_type = 9;
  const uint8_t two = 2;
  EXPECT_FALSE(VideoContentTypeExtension::Parse(&two, 1, &content_type));
  EXPECT_EQ(9, content_type);
  const uint8_t other_bits = 0x07;  // Bits above 1-0 are ignored.
  int rotation = 0;
  ASSERT_TRUE(VideoOrientation::Parse(&other_bits, 1, &rotation));
  EXPECT_EQ(270, rotation);
  // Starts as 0xFF so that the 0 below must come from Write; 45 is no quarter turn and is stored
  // as rotation 0.
  uint8_t written = 0xFF;
  VideoOrientation::Write(&written, 45);
  EXPECT_EQ(0, written);
}

TEST(RtpHeaderExtensionsDeathTest, AudioLevelAbove127StopsTheProcess) {
  uint8_t byte;
  // EXPECT_DEATH runs the call in a child process and matches the text against its error output.
  // 128 would need the eighth bit, which holds the voice flag.
  EXPECT_DEATH(AudioLevel::Write(&byte, false, 128), "audio_level <= 0x7f");
}

TEST(RtpHeaderExtensionsTest, PictureIdMatchesItsLayout) {
  PictureIdInfo info;
  info.picid = 300;
  info.has_tid = true;
  info.tid = 1;
  info.has_real_seq_num = true;
  info.real_seq_num = 7;
  Bytes written(6);
  ASSERT_TRUE(PictureIdExtension::Write(written.data(), info));
  // 300 is 0x012C in the first two bytes and the counter 7 fills the last two. The top bit of the
  // fourth byte flags the counter: set in 0x80 here, clear in the 0x78 further down.
  EXPECT_EQ(Bytes({0x01, 0x2C, 0x90, 0x80, 0x00, 0x07}), written);
  PictureIdInfo read;
  ASSERT_TRUE(PictureIdExtension::Parse(written.data(), written.size(), &read));
  EXPECT_EQ(300, read.picid);
  EXPECT_TRUE(read.has_tid);
  EXPECT_EQ(1, read.tid);
  EXPECT_FALSE(read.has_rpicdelta);
  EXPECT_EQ(0, read.rpicdelta);  // Taken whatever its flag says.
  EXPECT_EQ(7, read.real_seq_num);

  // Sets neighbouring bit fields to all ones, so that a wrong shift or mask would spill into the
  // next field.
  PictureIdInfo all;
  all.picid = 0x7ABC;
  all.has_rpicdelta = true;
  all.rpicdelta = 0xF;
  all.d_bit = true;
  all.e_bit = true;
  all.w_value = 3;
  all.has_tid = true;
  all.tid = 3;
  ASSERT_TRUE(PictureIdExtension::Write(written.data(), all));
  EXPECT_EQ(Bytes({0x7A, 0xBC, 0xFF, 0x78, 0x00, 0x00}), written);
  ASSERT_TRUE(PictureIdExtension::Parse(written.data(), written.size(), &read));
  // `read` still held the first packet's values, such as picture id 300, so Parse has to overwrite
  // them.
  EXPECT_TRUE(read == all);

  // No picture id: 0x7FFF with every flag clear; a counter without its flag reads as 0.
  ASSERT_TRUE(PictureIdExtension::Write(written.data(), PictureIdInfo()));
  EXPECT_EQ(Bytes({0x7F, 0xFF, 0x00, 0x00, 0x00, 0x00}), written);
  const Bytes stray_counter = {0x00, 0x01, 0x00, 0x00, 0x12, 0x34};
  ASSERT_TRUE(PictureIdExtension::Parse(stray_counter.data(), 6, &read));
  EXPECT_EQ(0, read.real_seq_num);
  EXPECT_FALSE(PictureIdExtension::Parse(stray_counter.data(), 5, &read));
}

TEST(RtpHeaderExtensionsTest, TimingWritesFourDeltasAndStampsOneField) {
  VideoSendTiming timing;
  timing.encode_start_delta_ms = 1;
  timing.encode_finish_delta_ms = 2;
  timing.packetization_finish_delta_ms = 3;
  timing.pacer_exit_delta_ms = 4;
  timing.network_timestamp_delta_ms = 5;
  Bytes written(12);
  ASSERT_TRUE(VideoTimingExtension::Write(written.data(), timing));
  // Six 16-bit fields, of which Write carries over the first four: the network delta of 5 does not
  // reach bytes 8 and 9.
  EXPECT_EQ(Bytes({0, 1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0}), written);
  // Goes to the last two bytes; the two halves of 0x0102 differ, so a swapped byte order would be
  // noticed.
  ASSERT_TRUE(VideoTimingExtension::WriteField(written.data(), 0x0102,
                                               VideoTimingExtension::kNetwork2TimestampDeltaIndex));
  VideoSendTiming read;
  ASSERT_TRUE(VideoTimingExtension::Parse(written.data(), 12, &read));
  EXPECT_TRUE(read.is_timing_frame);
  EXPECT_EQ(4, read.pacer_exit_delta_ms);
  EXPECT_EQ(0, read.network_timestamp_delta_ms);
  EXPECT_EQ(0x0102, read.network2_timestamp_delta_ms);
  EXPECT_FALSE(VideoTimingExtension::Parse(written.data(), 11, &read));
}

TEST(RtpHeaderExtensionsTest, StreamIdsTakeOneToSixteenBytesOfText) {
  const std::string sixteen = "abcdefghijklmnop";
  std::string text;
  StreamId id;
  ASSERT_TRUE(RtpStreamId::Parse(reinterpret_cast<const uint8_t*>(sixteen.data()), 16, &id));
  EXPECT_EQ(sixteen, id.ToString());
  // Text ends at the first zero byte, so the 'x' is dropped although the length covers it.
  const uint8_t with_nul[] = {'h', 'i', 0, 'x'};
  ASSERT_TRUE(RepairedRtpStreamId::Parse(with_nul, 4, &text));
  EXPECT_EQ("hi", text);
  // Would give an empty id, which is refused just like a length of 0.
  const uint8_t leading_nul[] = {0, 'a'};
  EXPECT_FALSE(RtpStreamId::Parse(leading_nul, 2, &text));
  EXPECT_FALSE(RtpStreamId::Parse(with_nul, 0, &text));
  // One more than the 16 bytes a one-byte header element can hold.
  const std::string seventeen = sixteen + "q";
  EXPECT_FALSE(RtpStreamId::Parse(reinterpret_cast<const uint8_t*>(seventeen.data()), 17, &text));
  Bytes written(3);
  ASSERT_TRUE(RtpStreamId::Write(written.data(), std::string("rid")));
  EXPECT_EQ(Bytes({'r', 'i', 'd'}), written);
}

TEST(RtpHeaderExtensionsTest, MediaExtensionDataIsCopiedUnchanged) {
  const uint8_t value[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t written[8] = {};
  ASSERT_TRUE(MediaExtensionData::Write(written, value));
  uint8_t read[8] = {};
  ASSERT_TRUE(MediaExtensionData::Parse(written, 8, read));
  // Compared as vectors, because == on two arrays would compare their addresses.
  EXPECT_EQ(Bytes(value, value + 8), Bytes(read, read + 8));
  EXPECT_FALSE(MediaExtensionData::Parse(written, 7, read));
}

}  // namespace
}  // namespace webrtc
