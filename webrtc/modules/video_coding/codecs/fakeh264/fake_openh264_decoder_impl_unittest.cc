/*
 * Runs the pass-through decoder against a recording callback and checks what each frame carries,
 * where its size comes from and which calls are refused. Frames carry a reference-counted holder
 * that the receiver has to release, so tests that get a frame end by passing it to TakeBytes().
 * The metrics test depends on its order of calls, since it walks one decoder through its states.
 */
#include "webrtc/modules/video_coding/codecs/fakeh264/fake_openh264_decoder_impl.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/modules/video_coding/test/fake_video_codecs.h"
#include "webrtc/system_wrappers/include/metrics.h"

namespace webrtc {
namespace {

const std::vector<uint8_t> kTenBytes = {0, 0, 0, 1, 0x65, 1, 2, 3, 4, 5};

// The bytes a pass-through frame carries; releases its holder.
std::vector<uint8_t> TakeBytes(const VideoFrame& frame) {
  auto* holder = static_cast<EncodedDataHolder*>(frame.encoded_data());
  if (!holder) return {};
  // Copied out before Release, which may free the holder and its bytes.
  std::vector<uint8_t> bytes(holder->data(), holder->data() + frame.encoded_size());
  holder->Release();
  return bytes;
}

TEST(FakeOpenh264DecoderImplTest, HandsTheAccessUnitOnUnchanged) {
  FakeOpenh264DecoderImpl decoder;
  RecordingDecodeCallback callback;
  ASSERT_EQ(0, decoder.InitDecode(nullptr, 1));
  decoder.RegisterDecodeCompleteCallback(&callback);
  EncodedVideoImage image = MakeEncodedImage(kTenBytes, 90000);
  image.receive_finish_time_ms = 4321;
  ASSERT_EQ(0, decoder.Decode(image, false, nullptr, nullptr, 77));
  ASSERT_EQ(1u, callback.frames.size());
  const VideoFrame& frame = callback.frames[0].frame;
  EXPECT_EQ(nullptr, frame.video_frame_buffer());
  EXPECT_EQ(10, frame.encoded_size());
  EXPECT_EQ(90000u, frame.timestamp());
  // Stays 0 although Decode was given a render time of 77: that argument is not used.
  EXPECT_EQ(0, frame.render_time_ms());
  EXPECT_EQ(0, frame.ntp_time_ms());
  EXPECT_EQ(kVideoRotation_0, frame.rotation());
  EXPECT_EQ(4321, frame.receive_finish_time_ms());
  // InitDecode got no settings, so the frame has the default 1280 by 720.
  EXPECT_EQ(1280, frame.width());
  EXPECT_EQ(720, frame.height());
  // A private copy: the input may go.
  EXPECT_NE(image.buffer.get(), static_cast<EncodedDataHolder*>(frame.encoded_data())->data());
  EXPECT_EQ(kTenBytes, TakeBytes(frame));
  // The parser finds no slice QP in these ten bytes, and the frame is delivered all the same.
  EXPECT_FALSE(callback.frames[0].qp.has_value());
}

TEST(FakeOpenh264DecoderImplTest, TakesTheSizeOfItsSettings) {
  FakeOpenh264DecoderImpl decoder;
  RecordingDecodeCallback callback;
  VideoCodecSettings settings;
  settings.codec_type = kVideoCodecH264;
  settings.width = 640;
  settings.height = 360;
  ASSERT_EQ(0, decoder.InitDecode(&settings, 1));
  decoder.RegisterDecodeCompleteCallback(&callback);
  ASSERT_EQ(0, decoder.Decode(MakeEncodedImage(kTenBytes, 1), false, nullptr, nullptr, 0));
  ASSERT_EQ(1u, callback.frames.size());
  EXPECT_EQ(640, callback.frames[0].frame.width());
  EXPECT_EQ(360, callback.frames[0].frame.height());
  // Called only to release the holder; the returned bytes do not matter here.
  TakeBytes(callback.frames[0].frame);
}

TEST(FakeOpenh264DecoderImplTest, RefusesWhatItCannotDeliver) {
  metrics::Enable();
  // Histogram counts are shared by the whole process, so samples from decoders in earlier tests
  // must go before counting.
  metrics::Reset();
  FakeOpenh264DecoderImpl decoder;
  RecordingDecodeCallback callback;
  EXPECT_EQ(-7, decoder.Decode(MakeEncodedImage(kTenBytes, 1), false, nullptr, nullptr, 0));
  VideoCodecSettings vp8;
  vp8.codec_type = kVideoCodecVP8;
  // Refused before the decoder is marked initialised; the valid call that follows is what makes it
  // ready.
  EXPECT_EQ(-4, decoder.InitDecode(&vp8, 1));
  ASSERT_EQ(0, decoder.InitDecode(nullptr, 1));
  {
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(-7, decoder.Decode(MakeEncodedImage(kTenBytes, 1), false, nullptr, nullptr, 0));
    EXPECT_TRUE(log.Contains("InitDecode() has been called, but a callback function has not "
                             "been set with RegisterDecodeCompleteCallback()"));
    // Deliver makes its own callback check, and unlike Decode it neither logs nor reports an error
    // event.
    EXPECT_EQ(-7, decoder.Deliver(MakeEncodedImage(kTenBytes, 1)));
  }
  decoder.RegisterDecodeCompleteCallback(&callback);
  EXPECT_EQ(-4, decoder.Decode(MakeEncodedImage({}, 1), false, nullptr, nullptr, 0));
  CodecSpecificFrameInfo vp8_info;
  vp8_info.codec_type = kVideoCodecVP8;
  // The bytes are the ones accepted elsewhere; the other codec's information alone causes the
  // refusal.
  EXPECT_EQ(-4, decoder.Decode(MakeEncodedImage(kTenBytes, 1), false, nullptr, &vp8_info, 0));
  EXPECT_TRUE(callback.frames.empty());
  EXPECT_EQ(0, decoder.Release());
  // The callback is still registered, so this -7 shows that Release took back the initialised
  // state.
  EXPECT_EQ(-7, decoder.Decode(MakeEncodedImage(kTenBytes, 1), false, nullptr, nullptr, 0));
  EXPECT_TRUE(callback.frames.empty());
  // InitDecode ran twice on this decoder, but its reporter lets one sample of each kind through.
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Video.H264DecoderImpl.Event", 0));
  // Six refusals reported an error, the first Decode through the one after Release, and they too
  // collapse into one sample.
  EXPECT_EQ(1, metrics::NumEvents("WebRTC.Video.H264DecoderImpl.Event", 1));

  EXPECT_STREQ("FFmpeg", decoder.ImplementationName());
  EXPECT_EQ(0u, decoder.GetIdrNr());
  EXPECT_EQ(0, decoder.GetFrameNum());
  EXPECT_EQ(0u, decoder.GetRpsiNatStr());
  EXPECT_FALSE(decoder.NeedtoSendRpsi());
}

}  // namespace
}  // namespace webrtc
