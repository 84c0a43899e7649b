#include "webrtc/modules/video_coding/codec_database/codec_database.h"

#include <string.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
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
    VCMGenericEncoder generic(&encoder, nullptr, true);
    EXPECT_TRUE(generic.InternalSource());
    EXPECT_EQ(0, generic.Release());
  }
  EXPECT_EQ(1, counts.releases);
  EXPECT_EQ(0, counts.deletions);
}

class NoPostEncode : public EncodeCompleteCallback {
 public:
  Result Encoded(const EncodedVideoImage&, const CodecSpecificFrameInfo*,
                 const RTPFragmentationHeader*) override {
    return Result();
  }
};

VideoCodecSettings Send(VideoCodecType type, int width, int height,
                        VideoCodecMode mode = kRealtimeVideo) {
  VideoCodecSettings settings;
  settings.codec_type = type;
  settings.payload_type = 100;
  settings.width = static_cast<uint16_t>(width);
  settings.height = static_cast<uint16_t>(height);
  settings.start_bitrate_kbps = 300;
  settings.max_bitrate_kbps = 2000;
  settings.max_framerate = 30;
  settings.mode = mode;
  return settings;
}

class CodecDatabaseSendTest : public ::testing::Test {
 protected:
  CodecDatabaseSendTest() { database_.RegisterExternalEncoder(&encoder_, 100, false); }

  // Whether setting `settings` initialised the encoder again.
  bool Reinitialises(const VideoCodecSettings& settings, size_t payload = 1200) {
    const int before = counts_.inits;
    EXPECT_TRUE(database_.SetSendCodec(settings, 1, payload));
    return counts_.inits != before;
  }

  FakeCodecCounts counts_;
  FakeVideoEncoder encoder_{&counts_};  // outlives the database, which releases it
  NoPostEncode post_encode_;
  VCMEncodedFrameCallback callback_{&post_encode_, nullptr};
  CodecDatabase database_{&callback_};
};

TEST_F(CodecDatabaseSendTest, H264FollowsSmallerSizesWithoutReinitialising) {
  kiv_test::CapturingLogSink log;
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecH264, 1280, 720)));
  EXPECT_FALSE(database_.pending_encoder_reset());
  EXPECT_FALSE(Reinitialises(Send(kVideoCodecH264, 640, 360)));
  EXPECT_TRUE(database_.MatchesCurrentResolution(640, 360));
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecH264, 1920, 1080)));
  EXPECT_TRUE(log.Contains("history_highest_width_ 1280history_highest_height_ 720"
                           "new_send_codec->width 1920new_send_codec->height 1080"));
  EXPECT_EQ(1920, database_.history_highest_width());
  EXPECT_EQ(1080, database_.history_highest_height());
  EXPECT_FALSE(Reinitialises(Send(kVideoCodecH264, 1280, 720)));
  // Same size, another H.264 setting.
  VideoCodecSettings other = Send(kVideoCodecH264, 1280, 720);
  other.codec_specific.H264.key_frame_interval = 60;
  EXPECT_TRUE(Reinitialises(other));
  // The encoder is only released at a rebuild: one per re-initialisation
  // after the first.
  EXPECT_EQ(counts_.inits - 1, counts_.releases);
}

// Every encoder initialised is told to keep periodic key frames off, once;
// one that is not initialised, or not again, is told nothing.
TEST_F(CodecDatabaseSendTest, EachInitialisedEncoderHasPeriodicKeyFramesSwitchedOff) {
  encoder_.init_result = -1;
  EXPECT_FALSE(database_.SetSendCodec(Send(kVideoCodecH264, 1280, 720), 1, 1200));
  EXPECT_TRUE(encoder_.periodic_key_frames.empty());
  encoder_.init_result = 0;
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecH264, 1280, 720)));
  EXPECT_EQ(std::vector<bool>{false}, encoder_.periodic_key_frames);
  EXPECT_FALSE(Reinitialises(Send(kVideoCodecH264, 640, 360)));
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecH264, 1920, 1080)));
  EXPECT_EQ((std::vector<bool>{false, false}), encoder_.periodic_key_frames);
}

TEST_F(CodecDatabaseSendTest, ScreenSharingAndVp8ReinitialiseOnAnySizeChange) {
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecH264, 1280, 720, kScreensharing)));
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecH264, 640, 360, kScreensharing)));
  EXPECT_FALSE(Reinitialises(Send(kVideoCodecH264, 640, 360, kScreensharing)));
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecVP8, 640, 360)));
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecVP8, 320, 180)));
  EXPECT_FALSE(Reinitialises(Send(kVideoCodecVP8, 320, 180)));
  VideoCodecSettings rate = Send(kVideoCodecVP8, 320, 180);
  rate.min_bitrate_kbps = 50;
  EXPECT_TRUE(Reinitialises(rate));
}

TEST_F(CodecDatabaseSendTest, MaximumBitrateDefaultsToOneBitPerPixelAndFrame) {
  VideoCodecSettings settings = Send(kVideoCodecH264, 640, 480);
  settings.max_bitrate_kbps = 0;
  ASSERT_TRUE(database_.SetSendCodec(settings, 1, 1200));
  EXPECT_EQ(9216u, database_.send_codec().max_bitrate_kbps);
  EXPECT_EQ(300u, database_.send_codec().start_bitrate_kbps);
  settings.start_bitrate_kbps = 10000;
  database_.SetSendCodec(settings, 1, 1200);
  EXPECT_EQ(10000u, database_.send_codec().max_bitrate_kbps);
  settings.max_bitrate_kbps = 2000;
  database_.SetSendCodec(settings, 1, 1200);
  EXPECT_EQ(2000u, database_.send_codec().start_bitrate_kbps);
}

TEST_F(CodecDatabaseSendTest, PayloadSizeZeroIsTheDefaultAndCoresOrRegistrationRebuild) {
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecH264, 640, 360), 1440));
  EXPECT_FALSE(Reinitialises(Send(kVideoCodecH264, 640, 360), 0));
  EXPECT_EQ(1440u, database_.max_payload_size());
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecH264, 640, 360), 1200));
  const int before = counts_.inits;
  ASSERT_TRUE(database_.SetSendCodec(Send(kVideoCodecH264, 640, 360), 2, 1200));
  EXPECT_EQ(before + 1, counts_.inits);
  database_.RegisterExternalEncoder(&encoder_, 100, false);
  EXPECT_TRUE(database_.pending_encoder_reset());
  EXPECT_EQ(0, database_.history_highest_width());
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecH264, 640, 360)));
}

TEST_F(CodecDatabaseSendTest, AFailedInitialisationKeepsTheCodecAndRebuildsNextTime) {
  kiv_test::CapturingLogSink log;
  encoder_.init_result = -1;
  EXPECT_FALSE(database_.SetSendCodec(Send(kVideoCodecH264, 1280, 720), 1, 1200));
  EXPECT_TRUE(log.Contains("Failed to initialize video encoder."));
  EXPECT_EQ(nullptr, database_.GetEncoder());
  EXPECT_EQ(1280, database_.send_codec().width);
  EXPECT_EQ(1280, database_.history_highest_width());
  encoder_.init_result = 0;
  EXPECT_TRUE(Reinitialises(Send(kVideoCodecH264, 1280, 720)));
  EXPECT_NE(nullptr, database_.GetEncoder());

  bool was_send_codec = false;
  EXPECT_FALSE(database_.DeregisterExternalEncoder(101, &was_send_codec));
  EXPECT_TRUE(database_.DeregisterExternalEncoder(100, &was_send_codec));
  EXPECT_TRUE(was_send_codec);
  EXPECT_EQ(nullptr, database_.GetEncoder());
  EXPECT_EQ(0, counts_.deletions);
}

}  // namespace
}  // namespace webrtc
