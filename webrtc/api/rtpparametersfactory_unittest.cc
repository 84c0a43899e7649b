/*
 * Checks that the factory's record differs from a default one only by its single encoding, and
 * that this encoding has its default values.
 */
#include "webrtc/api/rtpparametersfactory.h"

#include "gtest/gtest.h"

namespace cricket {
namespace {

TEST(RtpParametersFactoryTest, OneDefaultEncoding) {
  const webrtc::RtpParameters parameters = CreateRtpParametersWithOneEncoding();
  EXPECT_TRUE(parameters.transaction_id.empty());
  EXPECT_TRUE(parameters.mid.empty());
  EXPECT_TRUE(parameters.codecs.empty());
  EXPECT_TRUE(parameters.header_extensions.empty());
  EXPECT_EQ(webrtc::DegradationPreference::BALANCED,
            parameters.degradation_preference);
  // ASSERT ends the test on a wrong size, so encodings[0] is not read from an empty vector.
  ASSERT_EQ(1u, parameters.encodings.size());
  const webrtc::RtpEncodingParameters& encoding = parameters.encodings[0];
  // Each optional tests as true when it holds a value, even 0, so one set field fails the check.
  EXPECT_FALSE(encoding.ssrc || encoding.codec_payload_type || encoding.fec ||
               encoding.rtx || encoding.dtx || encoding.max_bitrate_bps ||
               encoding.max_framerate || encoding.min_bitrate_bps);
  EXPECT_EQ(1.0, encoding.scale_resolution_down_by);
  EXPECT_EQ(1.0, encoding.scale_framerate_down_by);
  EXPECT_TRUE(encoding.active);
  EXPECT_TRUE(encoding.rid.empty());
  EXPECT_TRUE(encoding.dependency_rids.empty());
}

}  // namespace
}  // namespace cricket
