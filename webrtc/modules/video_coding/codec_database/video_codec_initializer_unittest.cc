/*
 * Checks how a configuration and a list of layers turn into one codec record: the type follows the
 * payload name, bits per second become kilobits, layers add up, and the codec-specific part comes
 * from defaults or from the configuration. Stream() builds a layer, Make() runs the conversion,
 * and the tests read fields of the record it returns. The last but one test calls SetupCodec
 * instead, because only that entry point refuses an empty list. No state is shared between tests.
 */
#include "webrtc/modules/video_coding/codec_database/video_codec_initializer.h"

#include <string.h>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/video_coding/codec_database/codec_database.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// Takes the maximum in kilobits but fills the layer in bits per second: 800 gives a maximum of
// 800000 and a target of 640000, four fifths of it. Passing 0 makes a layer with a zero maximum,
// which BitrateFloors relies on. The tests expect one temporal layer more than there are
// thresholds for VP8 and VP9.
VideoStreamLayer Stream(size_t width, size_t height, int max_kbps,
                        std::vector<int> thresholds = {}) {
  VideoStreamLayer stream;
  stream.width = width;
  stream.height = height;
  stream.max_framerate = 30;
  stream.min_bitrate_bps = 30000;
  stream.target_bitrate_bps = max_kbps * 800;
  stream.max_bitrate_bps = max_kbps * 1000;
  stream.max_qp = 56;
  stream.temporal_layer_thresholds_bps = thresholds;
  return stream;
}

// `streams` must not be empty, since the conversion called here needs a first layer. The default
// configuration is real-time video with neither specific settings nor spatial layers.
VideoCodecSettings Make(const std::string& name, std::vector<VideoStreamLayer> streams,
                        const VideoEncoderSettings& config = VideoEncoderSettings(),
                        bool nack = false) {
  return VideoCodecInitializer::VideoEncoderConfigToVideoCodec(config, streams, name, 100, nack);
}

TEST(VideoCodecInitializerTest, Vp8WithoutTemporalLayersAndNackTurnsResilienceOff) {
  kiv_test::CapturingLogSink log;
  VideoCodecSettings codec = Make("VP8", {Stream(640, 360, 800)}, VideoEncoderSettings(), true);
  EXPECT_EQ(codec.codec_type, kVideoCodecVP8);
  EXPECT_EQ(codec.codec_specific.VP8.number_of_temporal_layers, 1);
  EXPECT_EQ(codec.codec_specific.VP8.resilience, 0);
  // Counted before the second conversion, so the one line belongs to the layer without thresholds.
  EXPECT_EQ(log.CountExact("No temporal layers and nack enabled -> resilience off"), 1);
  // With temporal layers the defaults' resilience stays.
  codec = Make("vp8", {Stream(640, 360, 800, {100000, 200000})}, VideoEncoderSettings(), true);
  // Two thresholds separate three layers; the lower-case name must still select VP8, or this
  // member would not be filled.
  EXPECT_EQ(codec.codec_specific.VP8.number_of_temporal_layers, 3);
  EXPECT_EQ(codec.codec_specific.VP8.resilience, DefaultVp8CodecSettings().resilience);
  // Without this check the equality above would also hold if the default itself were zero, and
  // would prove nothing.
  EXPECT_NE(codec.codec_specific.VP8.resilience, 0);
}

TEST(VideoCodecInitializerTest, SimulcastStreamsSumUpToTheCodec) {
  VideoCodecSettings codec = Make("VP8", {Stream(640, 360, 800), Stream(1280, 720, 1500)});
  EXPECT_EQ(codec.width, 1280);
  EXPECT_EQ(codec.height, 720);
  // 800 + 1500 kbps; the record's maximum is the sum over the layers, while its size is that of
  // the larger one.
  EXPECT_EQ(codec.max_bitrate_kbps, 2300u);
  EXPECT_EQ(codec.number_of_simulcast_streams, 2);
  EXPECT_EQ(codec.simulcast_stream[0].width, 640);
  EXPECT_EQ(codec.simulcast_stream[0].max_bitrate_kbps, 800u);
  // Stream() sets 800 * 800 = 640000 bps, which is 640 kbps.
  EXPECT_EQ(codec.simulcast_stream[0].target_bitrate_kbps, 640u);
  EXPECT_EQ(codec.simulcast_stream[0].min_bitrate_kbps, 30u);
  EXPECT_EQ(codec.simulcast_stream[1].height, 720);
  EXPECT_EQ(codec.simulcast_stream[1].qp_max, 56u);
  EXPECT_EQ(codec.qp_max, 56u);
  EXPECT_EQ(codec.max_framerate, 30u);
  // Neither the layers nor the configuration carry these two thresholds, so they hold without the
  // caller's doing.
  EXPECT_EQ(codec.timing_frame_thresholds.delay_ms, 200);
  EXPECT_EQ(codec.timing_frame_thresholds.outlier_ratio_percent, 250);
  EXPECT_EQ(codec.payload_type, 100);
}

TEST(VideoCodecInitializerTest, ScreenContentTakesItsTargetFromTheOneThreshold) {
  VideoEncoderSettings config;
  config.content_type = VideoEncoderSettings::ContentType::kScreen;
  VideoCodecSettings codec = Make("VP8", {Stream(1280, 720, 1000, {200000})}, config);
  EXPECT_EQ(codec.mode, kScreensharing);
  // The threshold of 200000 bps wins over the layer's own target of 800 kbps.
  EXPECT_EQ(codec.target_bitrate_kbps, 200u);
  codec = Make("VP8", {Stream(1280, 720, 1000, {200000, 400000})}, config);
  EXPECT_EQ(codec.target_bitrate_kbps, 0u) << "only with exactly one threshold";
  // Same layer and threshold under the default content type: the mode follows the configuration,
  // not the shape of the layers.
  EXPECT_EQ(Make("VP8", {Stream(1280, 720, 1000, {200000})}).mode, kRealtimeVideo);
}

// In the first case 5000 bps would be 5 kbps and is raised to 10. In the second a zero maximum is
// replaced by width * height * frame rate / 1000, here 640 * 360 * 30 / 1000 = 6912 kbps.
TEST(VideoCodecInitializerTest, BitrateFloors) {
  struct Case {
    const char* name;
    int min_bps;
    int max_kbps;
    uint32_t min_kbps, max_out_kbps;
  } cases[] = {
      {"small minimum", 5000, 800, 10, 800},
      {"no maximum: one bit a pixel", 30000, 0, 30, 640 * 360 * 30 / 1000},
  };
  for (const Case& c : cases) {
    VideoStreamLayer stream = Stream(640, 360, c.max_kbps);
    stream.min_bitrate_bps = c.min_bps;
    VideoCodecSettings codec = Make("H264", {stream});
    EXPECT_EQ(codec.min_bitrate_kbps, c.min_kbps) << c.name;
    EXPECT_EQ(codec.max_bitrate_kbps, c.max_out_kbps) << c.name;
  }
  VideoStreamLayer tiny = Stream(8, 8, 0);
  // 8 * 8 * 30 / 1000 comes to 1 kbps, so the floor of 10 applies to a computed maximum too.
  EXPECT_EQ(Make("H264", {tiny}).max_bitrate_kbps, 10u) << "below 10";
  // The product is taken in 64 bits.
  VideoStreamLayer huge = Stream(65535, 65535, 0);
  // A rate of 1000 cancels the division by 1000, leaving 65535 * 65535 = 4294836225, which just
  // fits an unsigned 32-bit field although the product before the division does not.
  huge.max_framerate = 1000;
  EXPECT_EQ(Make("H264", {huge}).max_bitrate_kbps, 65535u * 65535u);
}

TEST(VideoCodecInitializerTest, UnknownNamesMakeAGenericCodecWithoutSpecificPart) {
  VideoCodecSettings codec = Make("MysteryCodec", {Stream(640, 360, 800)});
  EXPECT_EQ(codec.codec_type, kVideoCodecGeneric);
  VideoCodecUnion empty;
  memset(&empty, 0, sizeof(empty));
  // Compares the whole union bytewise, so the conversion has to leave it zeroed throughout and not
  // merely skip the specific settings.
  EXPECT_EQ(memcmp(&codec.codec_specific, &empty, sizeof(empty)), 0);
  EXPECT_STREQ(codec.payload_name, "MysteryCodec");
  const std::string long_name(40, 'x');
  // A 40-character name is cut to 31 characters and stays null-terminated, which building a
  // std::string from the field depends on.
  EXPECT_EQ(std::string(Make(long_name, {Stream(640, 360, 800)}).payload_name),
            std::string(31, 'x'));
}

TEST(VideoCodecInitializerTest, H264DefaultsKeepThreeTemporalLayers) {
  VideoCodecSettings codec = Make("H264", {Stream(640, 360, 800, {100000})});
  EXPECT_EQ(codec.codec_type, kVideoCodecH264);
  // One threshold would mean two layers by the VP8 rule; for H.264 the default of three stands
  // whatever the thresholds say.
  EXPECT_EQ(codec.codec_specific.H264.numTempLayer, 3);
  EXPECT_EQ(codec.codec_specific.H264.key_frame_interval,
            DefaultH264CodecSettings().key_frame_interval);
  // Specific settings replace the defaults.
  VideoCodecH264 own = DefaultH264CodecSettings();
  own.numTempLayer = 1;
  own.packetization_mode = 1;
  VideoEncoderSettings config;
  // RefCountedObject supplies the counting that the abstract holder lacks; the configuration's
  // scoped_refptr keeps the holder alive and frees it with the last reference.
  config.encoder_specific_settings = new rtc::RefCountedObject<H264EncoderSpecificSettings>(own);
  codec = Make("H264", {Stream(640, 360, 800)}, config);
  EXPECT_EQ(codec.codec_specific.H264.numTempLayer, 1);
  EXPECT_EQ(codec.codec_specific.H264.packetization_mode, 1);
}

TEST(VideoCodecInitializerTest, Vp9ScreenWithSpecificSettingsIsFlexibleAndGetsItsSpatialLayers) {
  VideoCodecVP9 own = DefaultVp9CodecSettings();
  // Set to false so that the true expected below can only come from the conversion, not from the
  // settings passed in.
  own.flexible_mode = false;
  own.number_of_spatial_layers = 2;
  VideoEncoderSettings config;
  config.content_type = VideoEncoderSettings::ContentType::kScreen;
  config.encoder_specific_settings = new rtc::RefCountedObject<Vp9EncoderSpecificSettings>(own);
  // In each entry the second value is the scaling denominator and the third the target in bits per
  // second, as the expectations below read them back.
  config.spatial_layers = {{1, 2, 150000}, {1, 1, 500000}};
  VideoCodecSettings codec = Make("VP9", {Stream(1280, 720, 1000, {100000})}, config);
  EXPECT_TRUE(codec.codec_specific.VP9.flexible_mode);
  EXPECT_EQ(codec.codec_specific.VP9.number_of_spatial_layers, 2);
  EXPECT_EQ(codec.codec_specific.VP9.number_of_temporal_layers, 2);
  EXPECT_EQ(codec.spatial_layers[0].scaling_factor_den, 2);
  EXPECT_EQ(codec.spatial_layers[1].target_bitrate_bps, 500000);
  // Real-time video, or no specific settings: the mode as given.
  config.content_type = VideoEncoderSettings::ContentType::kRealtimeVideo;
  EXPECT_FALSE(Make("VP9", {Stream(1280, 720, 1000)}, config).codec_specific.VP9.flexible_mode);
  EXPECT_EQ(Make("VP9", {Stream(1280, 720, 1000)}).codec_specific.VP9.flexible_mode,
            DefaultVp9CodecSettings().flexible_mode);
}

TEST(VideoCodecInitializerTest, SetupCodecRefusesAnEmptyStreamList) {
  VideoCodecSettings codec;
  // An arbitrary marker: if the refused call wrote to the record, the width would no longer be
  // 123.
  codec.width = 123;
  EXPECT_FALSE(VideoCodecInitializer::SetupCodec(VideoEncoderSettings(), "VP8", 100, {}, false,
                                                 &codec));
  EXPECT_EQ(codec.width, 123) << "untouched";
  EXPECT_TRUE(VideoCodecInitializer::SetupCodec(VideoEncoderSettings(), "VP8", 100,
                                                {Stream(640, 360, 800)}, false, &codec));
  EXPECT_EQ(codec.width, 640);
}

TEST(VideoCodecInitializerTest, StreamsBeyondTheRecordAreNotDescribed) {
  std::vector<VideoStreamLayer> streams(6, Stream(320, 180, 100));
  VideoCodecSettings codec = Make("VP8", streams);
  EXPECT_EQ(codec.number_of_simulcast_streams, VideoCodecSettings::kMaxSimulcastStreams);
  // Four layers of 100 kbps each; the two beyond the limit are left out of the sum as well, which
  // would otherwise be 600.
  EXPECT_EQ(codec.max_bitrate_kbps, 400u);
}

}  // namespace
}  // namespace webrtc
