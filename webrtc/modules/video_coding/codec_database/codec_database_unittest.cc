#include "webrtc/modules/video_coding/codec_database/codec_database.h"

#include <string.h>

#include <memory>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/codec_database/generic_decoder.h"
#include "webrtc/modules/video_coding/codec_database/generic_encoder.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"

namespace webrtc {
namespace {

template <typename Record>
bool SameBytes(const Record& a, const Record& b) {
  return memcmp(&a, &b, sizeof(Record)) == 0;
}

template <typename Record>
Record Zeroed() {
  Record record;
  memset(static_cast<void*>(&record), 0, sizeof(record));
  return record;
}

TEST(DefaultCodecSettingsTest, Vp8) {
  VideoCodecVP8 expected = Zeroed<VideoCodecVP8>();
  expected.resilience = 1;
  expected.number_of_temporal_layers = 1;
  expected.denoising_on = true;
  expected.frame_dropping_on = true;
  expected.key_frame_interval = 3000;
  const VideoCodecVP8 vp8 = DefaultVp8CodecSettings();
  EXPECT_FALSE(vp8.picture_loss_indication_on);
  EXPECT_FALSE(vp8.feedback_mode_on);
  EXPECT_FALSE(vp8.error_concealment_on);
  EXPECT_FALSE(vp8.automatic_resize_on);
  EXPECT_EQ(nullptr, vp8.temporal_layers_factory);
  EXPECT_TRUE(SameBytes(expected, vp8));
}

TEST(DefaultCodecSettingsTest, Vp9) {
  VideoCodecVP9 expected = Zeroed<VideoCodecVP9>();
  expected.resilience_on = true;
  expected.number_of_temporal_layers = 1;
  expected.denoising_on = true;
  expected.frame_dropping_on = true;
  expected.key_frame_interval = 3000;
  expected.adaptive_qp_on = true;
  expected.automatic_resize_on = true;
  expected.number_of_spatial_layers = 1;
  const VideoCodecVP9 vp9 = DefaultVp9CodecSettings();
  EXPECT_EQ(0, vp9.complexity);
  EXPECT_FALSE(vp9.flexible_mode);
  EXPECT_TRUE(SameBytes(expected, vp9));
}

TEST(DefaultCodecSettingsTest, H264AndAReceiveStreamSettingOnlyTheProfile) {
  VideoCodecH264 expected = Zeroed<VideoCodecH264>();
  expected.frame_dropping_on = true;
  expected.key_frame_interval = 3000;
  expected.numTempLayer = 3;
  const VideoCodecH264 h264 = DefaultH264CodecSettings();
  EXPECT_EQ(nullptr, h264.sps_data);
  EXPECT_EQ(0u, h264.sps_length);
  EXPECT_EQ(nullptr, h264.pps_data);
  EXPECT_EQ(0u, h264.pps_length);
  EXPECT_EQ(0, h264.profile);
  EXPECT_TRUE(SameBytes(expected, h264));

  // A receive stream starts from the defaults and takes only the profile
  // from the peer's parameters.
  VideoCodecSettings receive;
  receive.codec_type = kVideoCodecH264;
  receive.codec_specific.H264 = DefaultH264CodecSettings();
  receive.codec_specific.H264.profile = 2;
  EXPECT_TRUE(receive.codec_specific.H264.frame_dropping_on);
  EXPECT_EQ(3, receive.codec_specific.H264.numTempLayer);
  EXPECT_EQ(3000, receive.codec_specific.H264.key_frame_interval);
}

TEST(CodecDatabaseTest, StartsWithNoCoresTheDefaultPayloadAndAPendingReset) {
  CodecDatabase database(nullptr);
  EXPECT_EQ(0, database.number_of_cores());
  EXPECT_EQ(1440u, database.max_payload_size());
  EXPECT_TRUE(database.pending_encoder_reset());
  EXPECT_EQ(0, database.history_highest_width());
  EXPECT_EQ(0, database.history_highest_height());
}

// What the database's destruction relies on: releasing and deleting a
// generic decoder deletes an internal decoder and leaves an external one.
TEST(VCMGenericDecoderTest, DeletesOnlyAnInternalDecoder) {
  for (bool external : {true, false}) {
    SCOPED_TRACE(external ? "external" : "internal");
    FakeCodecCounts counts;
    auto* decoder = new FakeVideoDecoder(&counts);
    {
      VCMGenericDecoder generic(decoder, external);
      EXPECT_EQ(external, generic.IsExternal());
      EXPECT_EQ(0, generic.Release());
    }
    EXPECT_EQ(1, counts.releases);
    EXPECT_EQ(external ? 0 : 1, counts.deletions);
    if (external) delete decoder;
  }
}

TEST(VCMGenericEncoderTest, ReleasesButNeverDeletesTheBorrowedEncoder) {
  FakeCodecCounts counts;
  FakeVideoEncoder encoder(&counts);
  {
    VCMGenericEncoder generic(&encoder, true);
    EXPECT_TRUE(generic.InternalSource());
    EXPECT_EQ(0, generic.Release());
  }
  EXPECT_EQ(1, counts.releases);
  EXPECT_EQ(0, counts.deletions);
}

}  // namespace
}  // namespace webrtc
