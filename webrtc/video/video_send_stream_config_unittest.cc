/*
 * Pins down the exact text of a send-stream configuration, once with nearly every printed part set
 * and once with the defaults. Whole strings are compared, so a renamed label, a changed order or a
 * different separator fails the test.
 */
#include "webrtc/video/video_send_stream_config.h"

#include "gtest/gtest.h"
#include "webrtc/common_video/include/encoded_frame_observer.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"

namespace webrtc {
namespace {

// Does nothing with frames; the test needs only a non-null address for the callback field.
struct NullSink : rtc::VideoSinkInterface<VideoFrame> {
  void OnFrame(const VideoFrame&) override {}
};

struct NullObserver : EncodedFrameObserver {
  void OnEncodeTiming(int64_t, int) override {}
};

TEST(VideoSendStreamConfigTest, TextNamesEveryFieldInOrder) {
  // The encoder keeps company with these counts by address, so they are declared first and outlive
  // it.
  FakeCodecCounts counts;
  FakeVideoEncoder encoder(&counts);
  NullSink sink;
  NullObserver observer;
  VideoSendStreamConfig config;
  config.encoder_settings.payload_name = "H264";
  config.encoder_settings.payload_type = 107;
  config.encoder_settings.encoder = &encoder;
  config.rtp.ssrcs = {11, 12};
  config.rtp.max_packet_size = 1100;
  // Two extensions are needed to show the separator and that the list keeps its order.
  config.rtp.extensions = {RtpExtension(RtpExtension::kMediaExtensionDataUri, 14),
                           RtpExtension(RtpExtension::kVideoRotationUri, 4)};
  config.rtp.nack.rtp_history_ms = 1000;
  // Filled by position: the expected text shows 97 as the ULPFEC type, 96 as RED and 98 as the RTX
  // type of RED.
  config.rtp.ulpfec = {97, 96, 98};
  config.rtp.rsfec = {100, 101};
  config.rtp.flexfec.payload_type = 118;
  config.rtp.flexfec.ssrc = 20;
  config.rtp.flexfec.protected_media_ssrcs = {11};
  config.rtp.rtx_ssrcs = {21, 22};
  config.rtp.rtx_payload_type = 108;
  config.rtp.c_name = "cname";
  config.pre_encode_callback = &sink;
  config.post_encode_callback = &observer;
  config.render_delay_ms = 10;
  config.target_delay_ms = 20;
  config.suspend_below_min_bitrate = true;

  // The extensions' own text comes from RtpExtension::ToString, so a change of that format does
  // not break this test; only the brackets, order and separator around it are fixed here.
  EXPECT_EQ(config.ToString(),
            "{encoder_settings: {payload_name: H264, payload_type: 107, encoder: (VideoEncoder)}"
            ", rtp: {ssrcs: [11, 12], rtcp_mode: RtcpMode::kCompound, max_packet_size: 1100"
            ", extensions: [" +
                RtpExtension(RtpExtension::kMediaExtensionDataUri, 14).ToString() + ", " +
                RtpExtension(RtpExtension::kVideoRotationUri, 4).ToString() +
                "], nack: {rtp_history_ms: 1000}"
                ", ulpfec: {ulpfec_payload_type: 97, red_payload_type: 96, red_rtx_payload_type: 98}"
                ", rsfec: {rsfec_payload_type: 100, red_rtx_payload_type: 101}"
                ", flexfec: {payload_type: 118, ssrc: 20, protected_media_ssrcs: [11]}"
                ", rtx: {ssrcs: [21, 22], payload_type: 108}, c_name: cname}"
                ", pre_encode_callback: (VideoSinkInterface)"
                ", post_encode_callback: (EncodedFrameObserver)"
                ", render_delay_ms: 10, target_delay_ms: 20, suspend_below_min_bitrate: on}");
}

TEST(VideoSendStreamConfigTest, DefaultsPrintAbsentPartsAndEveryModeButCompoundAsReducedSize) {
  VideoSendStreamConfig config;
  // An unset payload type prints as -1, an empty string as nothing after its label, and an empty
  // list as "[]".
  EXPECT_EQ(config.ToString(),
            "{encoder_settings: {payload_name: , payload_type: -1, encoder: nullptr}"
            ", rtp: {ssrcs: [], rtcp_mode: RtcpMode::kCompound, max_packet_size: 1200, extensions: []"
            ", nack: {rtp_history_ms: 0}"
            ", ulpfec: {ulpfec_payload_type: -1, red_payload_type: -1, red_rtx_payload_type: -1}"
            ", rsfec: {rsfec_payload_type: -1, red_rtx_payload_type: -1}"
            ", flexfec: {payload_type: -1, ssrc: 0, protected_media_ssrcs: []}"
            ", rtx: {ssrcs: [], payload_type: -1}, c_name: }"
            ", pre_encode_callback: nullptr, post_encode_callback: nullptr"
            ", render_delay_ms: 0, target_delay_ms: 0, suspend_below_min_bitrate: off}");

  // kOff has no text of its own and is expected to read like kReducedSize.
  for (RtcpMode mode : {RtcpMode::kOff, RtcpMode::kReducedSize}) {
    config.rtp.rtcp_mode = mode;
    // The commas on both sides make the search match the complete field.
    EXPECT_NE(config.rtp.ToString().find(", rtcp_mode: RtcpMode::kReducedSize, "), std::string::npos)
        << static_cast<int>(mode);
  }
}

}  // namespace
}  // namespace webrtc
