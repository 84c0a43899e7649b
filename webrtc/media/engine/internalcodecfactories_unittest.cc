#include <memory>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/media/engine/internaldecoderfactory.h"
#include "webrtc/media/engine/internalencoderfactory.h"
#include "webrtc/media/engine/nullvideodecoder.h"
#include "webrtc/modules/video_coding/codecs/fakeh264/fake_openh264_decoder_impl.h"
#include "webrtc/modules/video_coding/codecs/h264/openh264_decoder_impl.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"

namespace cricket {
namespace {

TEST(InternalEncoderFactoryTest, OnlyH264HasAnEncoder) {
  InternalEncoderFactory factory(true);
  EXPECT_EQ(nullptr, factory.CreateVideoEncoder(VideoCodec(96, "VP8")));
  EXPECT_EQ(nullptr, factory.CreateVideoEncoder(VideoCodec(98, "red")));
  webrtc::VideoEncoder* encoder = factory.CreateVideoEncoder(VideoCodec(96, "h264"));
  ASSERT_NE(nullptr, encoder);
  EXPECT_STREQ("OpenH264", encoder->ImplementationName());
  factory.DestroyVideoEncoder(encoder);
  factory.DestroyVideoEncoder(nullptr);
  EXPECT_FALSE(factory.EncoderTypeHasInternalSource(webrtc::kVideoCodecH264));
}

struct NullDecoderCase {
  webrtc::VideoCodecType type;
  bool h264_supported;
  const char* line;
};

TEST(InternalDecoderFactoryTest, TypesWithoutADecoderGetANullDecoder) {
  const NullDecoderCase kCases[] = {
      {webrtc::kVideoCodecVP8, true, "Creating NullVideoDecoder for unsupported codec."},
      {webrtc::kVideoCodecVP9, true, "Creating NullVideoDecoder for unsupported codec."},
      {webrtc::kVideoCodecUnknown, true, "Creating NullVideoDecoder for unsupported codec."},
      {webrtc::kVideoCodecH264, false,
       "Unable to create an H.264 decoder fallback. Decoding of this stream will be broken."}};
  for (const NullDecoderCase& c : kCases) {
    kiv_test::CapturingLogSink log;
    InternalDecoderFactory factory(c.h264_supported);
    webrtc::VideoDecoder* decoder = factory.CreateVideoDecoder(c.type);
    ASSERT_NE(nullptr, decoder) << c.type;
    EXPECT_STREQ("NullVideoDecoder", decoder->ImplementationName());
    EXPECT_EQ(1, log.CountExact(c.line)) << c.type;
    factory.DestroyVideoDecoder(decoder);
  }
}

TEST(InternalDecoderFactoryTest, H264FollowsThePassThroughSwitch) {
  InternalDecoderFactory factory(true);
  const bool was_enabled = webrtc::KivGlobalConfig::IsFake264DecoderEnabled();
  for (bool pass_through : {false, true}) {
    webrtc::KivGlobalConfig::EnableFake264Decoder(pass_through);
    std::unique_ptr<webrtc::VideoDecoder> decoder(
        factory.CreateVideoDecoderWithParams(webrtc::kVideoCodecH264, VideoDecoderParams{"r"}));
    EXPECT_EQ(pass_through,
              dynamic_cast<webrtc::FakeOpenh264DecoderImpl*>(decoder.get()) != nullptr);
    EXPECT_EQ(!pass_through, dynamic_cast<webrtc::Openh264DecoderImpl*>(decoder.get()) != nullptr);
  }
  webrtc::KivGlobalConfig::EnableFake264Decoder(was_enabled);
}

TEST(NullVideoDecoderTest, EverythingSucceedsAndNothingComesOut) {
  kiv_test::CapturingLogSink log;
  NullVideoDecoder decoder;
  webrtc::RecordingDecodeCallback callback;
  EXPECT_EQ(0, decoder.InitDecode(nullptr, 1));
  EXPECT_EQ(0, decoder.RegisterDecodeCompleteCallback(&callback));
  webrtc::EncodedVideoImage image = webrtc::MakeEncodedImage({0, 0, 0, 1, 0x65, 0x88}, 90);
  image.frame_type = webrtc::VideoFrameType::kKey;
  EXPECT_EQ(0, decoder.Decode(image, false, nullptr, nullptr, 0));
  EXPECT_TRUE(callback.frames.empty());
  EXPECT_EQ(0, decoder.Release());
  EXPECT_TRUE(decoder.PrefersLateDecoding());
  EXPECT_EQ(0u, decoder.GetIdrNr());
  EXPECT_EQ(0, decoder.GetFrameNum());
  EXPECT_EQ(0u, decoder.GetRpsiNatStr());
  EXPECT_FALSE(decoder.NeedtoSendRpsi());
  EXPECT_EQ(1, log.CountExact("Can't initialize NullVideoDecoder."));
  EXPECT_EQ(1, log.CountExact("Can't register decode complete callback on NullVideoDecoder."));
  EXPECT_EQ(1, log.CountExact("The NullVideoDecoder doesn't support decoding."));
  EXPECT_EQ(4, log.CountExact("Can't get value"));
}

}  // namespace
}  // namespace cricket
