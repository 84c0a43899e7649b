/*
 * Drives the decoder proxy, its sink and its factory against a scripted application decoder and
 * checks what reaches the engine's side. Decode hands the encoded frame to the scripted decoder,
 * which calls the sink before it returns; the sink's frame then lands in a recording callback.
 * That whole path runs inside the Decode call on the test's thread, so counts and results can be
 * read straight after it. The proxy works on a plain pointer to the decoder, so each test declares
 * the decoder first and it outlives the proxy.
 */
#include "ua/provider/modules/video_decoder_proxy.h"

#include <cstring>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"

namespace {

// An application decoder that, on each frame, hands back one scripted picture
// through the sink it was given.
class ScriptedDecoder : public ExternalVideoDecoder {
 public:
  int32_t Init(const ExternalVideoCodecSettings* settings, int32_t cores) override {
    ++inits;
    // Copied by value, so tests can read the settings after InitDecode has returned. The pointer
    // is not checked and must not be null.
    last_settings = *settings;
    last_cores = cores;
    return init_result;
  }
  int32_t Decode(const ExternalEncodedFrame* frame) override {
    ++decodes;
    last_length = frame->length;
    last_rtp = frame->rtp_timestamp;
    last_type = frame->frame_type;
    // The frame is counted and recorded before this check, so `decodes` also rises for a frame
    // that finds no sink.
    if (!sink) return -1;
    ExternalVideoFrame picture;
    picture.planes[0] = y.data();
    picture.planes[1] = u.data();
    picture.planes[2] = v.data();
    picture.strides[0] = 8;
    picture.strides[1] = 4;
    picture.strides[2] = 4;
    // Taken from a field, so a test can make the picture wider than its strides without touching
    // the planes.
    picture.width = width;
    picture.height = 4;
    // A 7 above the 32 timestamp bits shows whether the upper half is cut off: 0xABCD1234 goes out
    // as 0x7ABCD1234.
    picture.timestamp = (int64_t{7} << 32) | frame->rtp_timestamp;
    picture.rotation = 90;
    // Kept apart from the return value: Decode reports 0 even when the sink refuses the picture.
    sink_result = sink->OnDecoded(&picture);
    return 0;
  }
  int32_t RegisterSink(ExternalDecoderSink* s) override {
    // Null is stored too, which is how the release test sees that the sink was taken back.
    sink = s;
    return 0;
  }
  int32_t Release() override {
    ++releases;
    return 0;
  }

  int inits = 0, decodes = 0, releases = 0;
  // `sink_result` starts at 99, a value the tests never expect from the sink, so a sink that was
  // not called cannot pass for one that was.
  int32_t init_result = 0, last_cores = 0, last_type = 0, sink_result = 99;
  int32_t width = 8;
  uint64_t last_length = 0;
  uint32_t last_rtp = 0;
  ExternalVideoCodecSettings last_settings;
  ExternalDecoderSink* sink = nullptr;
  // Sized for 8x4 I420: luma 8 * 4 = 32 bytes, each chroma plane 4 * 2 = 8. The fill byte differs
  // per plane, so swapped planes would show in the callback.
  std::vector<uint8_t> y = std::vector<uint8_t>(32, 0x51), u = std::vector<uint8_t>(8, 0x62),
                       v = std::vector<uint8_t>(8, 0x73);
};

// Returns the same borrowed decoder on each call; the test keeps ownership.
class Source : public ExternalVideoDecoderSource {
 public:
  explicit Source(ExternalVideoDecoder* d) : decoder(d) {}
  ExternalVideoDecoder* CreateDecoder() override { return decoder; }
  ExternalVideoDecoder* decoder;
};

// Keeps the last frame's properties and the first sample of each plane. Both longer overloads
// forward to the first, so one delivery raises `count` by one whichever of them is called.
class Callback : public webrtc::DecodeCompleteCallback {
 public:
  int32_t Decoded(webrtc::VideoFrame& frame) override {
    ++count;
    width = frame.width();
    height = frame.height();
    rotation = frame.rotation();
    rtp = frame.timestamp();
    // The local holds a reference to the I420 buffer, so the sample pointers stay valid for the
    // three reads.
    auto i420 = frame.video_frame_buffer()->ToI420();
    y0 = i420->DataY()[0];
    u0 = i420->DataU()[0];
    v0 = i420->DataV()[0];
    return 0;
  }
  int32_t Decoded(webrtc::VideoFrame& frame, int64_t) override { return Decoded(frame); }
  void Decoded(webrtc::VideoFrame& frame, std::optional<int32_t>, std::optional<uint8_t>) override {
    Decoded(frame);
  }
  int32_t OnDecodedReferenceFrame(uint64_t) override { return 0; }
  int32_t OnDecodedPictureId(uint64_t) override { return 0; }
  int count = 0, width = 0, height = 0;
  webrtc::VideoRotation rotation = webrtc::kVideoRotation_0;
  uint32_t rtp = 0;
  uint8_t y0 = 0, u0 = 0, v0 = 0;
};

// Builds a zero-filled key frame. Eight spare bytes mean that even a length of 0 comes with a real
// buffer, so a refusal of Image(0, ...) is due to the length, not to a missing buffer.
webrtc::EncodedVideoImage Image(size_t length, uint32_t rtp) {
  webrtc::EncodedVideoImage image;
  image.buffer.reset(new uint8_t[length + 8]());
  image.length = length;
  image.capacity = length + 8;
  image.timestamp = rtp;
  image.frame_type = webrtc::VideoFrameType::kKey;
  return image;
}

TEST(VideoDecoderFactoryTest, OffersOneH264CodecWithoutParametersAndProxiesOnlyH264) {
  ScriptedDecoder decoder;
  VideoDecoderFactory factory(std::make_unique<Source>(&decoder));
  ASSERT_EQ(factory.supported_codecs().size(), 1u);
  EXPECT_EQ(factory.supported_codecs()[0].name, "H264");
  EXPECT_TRUE(factory.supported_codecs()[0].params.empty());
  EXPECT_EQ(factory.CreateVideoDecoder(webrtc::kVideoCodecVP8), nullptr);
  EXPECT_EQ(factory.CreateVideoDecoder(webrtc::kVideoCodecUnknown), nullptr);
  webrtc::VideoDecoder* proxy = factory.CreateVideoDecoder(webrtc::kVideoCodecH264);
  ASSERT_NE(proxy, nullptr);
  EXPECT_STREQ(proxy->ImplementationName(), "VideoDecoderProxy");
  EXPECT_TRUE(proxy->PrefersLateDecoding());
  // The proxy is a raw pointer that the caller must hand back here; the decoder behind it lives on
  // this test's stack.
  factory.DestroyVideoDecoder(proxy);
  EXPECT_EQ(decoder.releases, 0);  // the application's decoder is not destroyed or released
}

TEST(VideoDecoderProxyTest, InitCopiesTheSettingsAndMapsFailure) {
  ScriptedDecoder decoder;
  VideoDecoderProxy proxy(&decoder);
  webrtc::VideoCodecSettings settings;
  settings.codec_type = webrtc::kVideoCodecH264;
  settings.width = 640;
  settings.height = 360;
  settings.max_bitrate_kbps = 1200;
  settings.qp_max = 51;
  settings.max_framerate = 30;
  settings.codec_specific.H264.key_frame_interval = 90;
  EXPECT_EQ(proxy.InitDecode(&settings, 3), webrtc::kVideoCodecOk);
  EXPECT_EQ(decoder.last_settings.width, 640);
  EXPECT_EQ(decoder.last_settings.height, 360);
  EXPECT_EQ(decoder.last_settings.max_bitrate_kbps, 1200u);
  EXPECT_EQ(decoder.last_settings.max_qp, 51u);
  EXPECT_EQ(decoder.last_settings.key_frame_interval, 90);
  // The application's record carries the codec type as a number; H.264 has to arrive as 2.
  EXPECT_EQ(decoder.last_settings.codec_type, 2);
  EXPECT_EQ(decoder.last_cores, 3);
  // The application's own code 5 must not leak out: the engine sees kVideoCodecError.
  decoder.init_result = 5;
  EXPECT_EQ(proxy.InitDecode(nullptr, 1), webrtc::kVideoCodecError);
  VideoDecoderProxy none(nullptr);
  EXPECT_EQ(none.InitDecode(&settings, 1), webrtc::kVideoCodecError);
  // No callback is registered here either, yet the missing decoder decides the result; with a
  // decoder present the same call gives kVideoCodecUninitialized, as the next test shows.
  EXPECT_EQ(none.Decode(Image(4, 1), false, nullptr, nullptr, 0), webrtc::kVideoCodecError);
  EXPECT_EQ(none.Release(), webrtc::kVideoCodecError);
}

TEST(VideoDecoderProxyTest, RefusesBeforeTheCallbackAndEmptyImages) {
  ScriptedDecoder decoder;
  VideoDecoderProxy proxy(&decoder);
  EXPECT_EQ(proxy.Decode(Image(4, 1), false, nullptr, nullptr, 0),
            webrtc::kVideoCodecUninitialized);
  Callback callback;
  proxy.RegisterDecodeCompleteCallback(&callback);
  EXPECT_EQ(proxy.Decode(Image(0, 1), false, nullptr, nullptr, 0),
            webrtc::kVideoCodecErrParameter);
  webrtc::EncodedVideoImage no_buffer;
  // A length without a buffer, the reverse of the case above.
  no_buffer.length = 4;
  EXPECT_EQ(proxy.Decode(no_buffer, false, nullptr, nullptr, 0), webrtc::kVideoCodecErrParameter);
  webrtc::CodecSpecificFrameInfo vp8;
  vp8.codec_type = webrtc::kVideoCodecVP8;
  EXPECT_EQ(proxy.Decode(Image(4, 1), false, nullptr, &vp8, 0), webrtc::kVideoCodecErrParameter);
  // None of the four refusals above got as far as the application's decoder.
  EXPECT_EQ(decoder.decodes, 0);
  webrtc::CodecSpecificFrameInfo h264;
  h264.codec_type = webrtc::kVideoCodecH264;
  // The same image passes once its info says H.264, so the refusal above was due to the codec
  // type.
  EXPECT_EQ(proxy.Decode(Image(4, 1), false, nullptr, &h264, 0), webrtc::kVideoCodecOk);
  EXPECT_EQ(decoder.decodes, 1);
}

TEST(VideoDecoderProxyTest, PicturesReachTheCallbackWithRotationAndRtpTimestamp) {
  ScriptedDecoder decoder;
  VideoDecoderProxy proxy(&decoder);
  Callback callback;
  ASSERT_EQ(proxy.RegisterDecodeCompleteCallback(&callback), webrtc::kVideoCodecOk);
  ASSERT_NE(decoder.sink, nullptr);
  ASSERT_EQ(proxy.Decode(Image(12, 0xABCD1234u), false, nullptr, nullptr, 0),
            webrtc::kVideoCodecOk);
  EXPECT_EQ(decoder.last_length, 12u);
  EXPECT_EQ(decoder.last_rtp, 0xABCD1234u);
  // Image() marks its frames kKey, which the application sees as 3.
  EXPECT_EQ(decoder.last_type, 3);
  EXPECT_EQ(decoder.sink_result, 0);
  ASSERT_EQ(callback.count, 1);
  EXPECT_EQ(callback.width, 8);
  EXPECT_EQ(callback.height, 4);
  EXPECT_EQ(callback.rotation, webrtc::kVideoRotation_90);
  EXPECT_EQ(callback.rtp, 0xABCD1234u);  // only the low 32 bits of the picture's stamp
  EXPECT_EQ(callback.y0, 0x51);
  EXPECT_EQ(callback.u0, 0x62);
  EXPECT_EQ(callback.v0, 0x73);

  // A picture wider than its strides is refused without reading the planes.
  decoder.width = 9;
  // Width 9 exceeds the luma stride of 8. Decode still succeeds because the decoder itself
  // returned 0; the refusal shows only in `sink_result`.
  ASSERT_EQ(proxy.Decode(Image(12, 2), false, nullptr, nullptr, 0), webrtc::kVideoCodecOk);
  EXPECT_EQ(decoder.sink_result, -1);
  EXPECT_EQ(callback.count, 1);
}

TEST(VideoDecoderProxyTest, ReleaseDropsTheSinkAndCanBeCalledTwice) {
  ScriptedDecoder decoder;
  VideoDecoderProxy proxy(&decoder);
  Callback callback;
  proxy.RegisterDecodeCompleteCallback(&callback);
  EXPECT_EQ(proxy.Release(), webrtc::kVideoCodecOk);
  EXPECT_EQ(decoder.sink, nullptr);  // it no longer holds the sink that went
  EXPECT_EQ(proxy.Release(), webrtc::kVideoCodecOk);
  EXPECT_EQ(decoder.releases, 2);
  // After a release the proxy answers as it did before the first registration.
  EXPECT_EQ(proxy.Decode(Image(4, 1), false, nullptr, nullptr, 0),
            webrtc::kVideoCodecUninitialized);
  // Registering again gives the decoder a live sink.
  proxy.RegisterDecodeCompleteCallback(&callback);
  ASSERT_EQ(proxy.Decode(Image(4, 1), false, nullptr, nullptr, 0), webrtc::kVideoCodecOk);
  EXPECT_EQ(callback.count, 1);
}

TEST(VideoDecoderSinkTest, WithoutACallbackOrWithNullPlanesNothingIsDelivered) {
  VideoDecoderSinkImpl sink;
  ExternalVideoFrame frame;
  // No callback is set yet, so this call fails whatever the frame holds; the two refusals further
  // down happen with a callback in place.
  EXPECT_EQ(sink.OnDecoded(&frame), -1);
  Callback callback;
  sink.SetDecodedCallBack(&callback);
  EXPECT_EQ(sink.OnDecoded(nullptr), -1);
  EXPECT_EQ(sink.OnDecoded(&frame), -1);
  EXPECT_EQ(callback.count, 0);
}

}  // namespace
