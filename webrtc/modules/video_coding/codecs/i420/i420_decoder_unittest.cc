/*
 * Feeds the I420 decoder payloads built by hand: a four-byte header with the width and height,
 * then the raw Y, U and V planes. Image wraps the bytes as an encoded image, the fixture's Decode
 * passes it to the decoder, and the frames come back through the recorder for the tests to compare
 * with the input. SetUp initialises the decoder and registers the recorder before each test, since
 * a decode needs both. The last test makes its planes with ffmpeg and is skipped without it.
 */
#include "webrtc/modules/video_coding/codecs/i420/i420_decoder.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/i420_bytes.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"

namespace webrtc {
namespace {

// Whichever Decoded overload is called, the frame ends up in the first one, so each delivery adds
// exactly one entry.
class FrameRecorder : public DecodeCompleteCallback {
 public:
  int32_t Decoded(VideoFrame& frame) override {
    frames.push_back(frame);
    return 0;
  }
  int32_t Decoded(VideoFrame& frame, int64_t) override { return Decoded(frame); }
  void Decoded(VideoFrame& frame, std::optional<int32_t>, std::optional<uint8_t>) override {
    Decoded(frame);
  }
  int32_t OnDecodedReferenceFrame(uint64_t) override { return 0; }
  int32_t OnDecodedPictureId(uint64_t) override { return 0; }

  std::vector<VideoFrame> frames;
};

EncodedVideoImage Image(const std::string& bytes, bool complete = true) {
  EncodedVideoImage image;
  // The extra byte stays uninitialised and counts in capacity but not in length: a 10-byte payload
  // gives length 10 and capacity 11.
  image.buffer.reset(new uint8_t[bytes.size() + 1]);
  memcpy(image.buffer.get(), bytes.data(), bytes.size());
  image.length = bytes.size();
  image.capacity = bytes.size() + 1;
  image.timestamp = 90000;
  image.complete = complete;
  return image;
}

std::string Header(int width, int height) {
  // Each dimension takes two bytes, high byte first, as the casts keep the low eight bits: 176
  // becomes 0x00 0xB0. The braces list single chars, so zero bytes stay in the string.
  return {static_cast<char>(width >> 8), static_cast<char>(width), static_cast<char>(height >> 8),
          static_cast<char>(height)};
}

class I420DecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.width = 2;
    settings_.height = 2;
    // A fatal failure in SetUp keeps gtest from running the test body, so no test decodes with a
    // half-prepared decoder.
    ASSERT_EQ(0, decoder_.InitDecode(&settings_, 1));
    ASSERT_EQ(0, decoder_.RegisterDecodeCompleteCallback(&recorder_));
  }
  int32_t Decode(const EncodedVideoImage& image) {
    return decoder_.Decode(image, false, nullptr, nullptr, 0);
  }

  // The settings and the recorder come before the decoder so that they are destroyed after it; the
  // decoder is given pointers to both.
  VideoCodecSettings settings_;
  FrameRecorder recorder_;
  I420Decoder decoder_;
};

TEST_F(I420DecoderTest, PayloadSizeFollowsTheHeader) {
  const std::string planes = "\x10\x20\x30\x40\x80\x90";  // 4 Y, 1 U, 1 V.
  struct Case {
    std::string payload;
    int32_t result;
  };
  // A 2x2 frame takes 4 header bytes and 4 + 1 + 1 plane bytes, 10 in all; the second case has 9.
  // A 4x4 header asks for 16 + 4 + 4 = 24 plane bytes where 6 follow. The last two payloads are
  // shorter than the header itself, and the first of them needs an explicit length because it
  // starts with a zero byte.
  const Case cases[] = {
      {Header(2, 2) + planes, 0},
      {Header(2, 2) + planes.substr(0, 5), -1},
      {Header(4, 4) + planes, -1},
      {Header(0, 0) + planes, -1},
      {Header(0, 2) + planes, -1},
      {Header(65535, 65535) + planes, -1},  // Size past 32 bits.
      {std::string("\x00\x02\x00", 3), -1},
      {std::string(1, '\0'), -1},
  };
  for (const Case& c : cases) {
    // The recorder lives through the whole loop, so the previous case's frame has to go before the
    // count is checked.
    recorder_.frames.clear();
    EXPECT_EQ(c.result, Decode(Image(c.payload))) << c.payload.size();
    EXPECT_EQ(c.result == 0 ? 1u : 0u, recorder_.frames.size());
  }
  // Bytes after the tenth do not matter. The last case of the table delivered nothing, so this
  // frame is at index 0.
  ASSERT_EQ(0, Decode(Image(Header(2, 2) + planes + "extra")));
  const VideoFrame& frame = recorder_.frames[0];
  EXPECT_EQ(2, frame.width());
  EXPECT_EQ(2, frame.height());
  EXPECT_EQ(90000u, frame.timestamp());
  EXPECT_EQ(0, frame.render_time_ms());
  EXPECT_EQ(kVideoRotation_0, frame.rotation());
  EXPECT_EQ(planes, kiv_test::I420Bytes(*frame.video_frame_buffer()));
}

TEST_F(I420DecoderTest, RefusesMissingInputAndStates) {
  const std::string payload = Header(2, 2) + std::string(6, 'x');
  EncodedVideoImage no_buffer;
  no_buffer.length = 10;
  no_buffer.complete = true;
  // Unusable input gives -4: no buffer despite a length of 10, an image not marked complete, and a
  // length of 0 over a filled buffer.
  EXPECT_EQ(-4, Decode(no_buffer));
  EXPECT_EQ(-4, Decode(Image(payload, /*complete=*/false)));
  EncodedVideoImage empty = Image(payload);
  empty.length = 0;
  EXPECT_EQ(-4, Decode(empty));

  EXPECT_EQ(0, decoder_.Release());
  EXPECT_EQ(-7, Decode(Image(payload)));
  // InitDecode alone brings a released decoder back; the callback from SetUp still holds and is
  // not registered again.
  ASSERT_EQ(0, decoder_.InitDecode(&settings_, 1));
  EXPECT_EQ(0, Decode(Image(payload)));

  // Either half of the preparation missing gives -7: first a decoder without a callback, then one
  // with a callback but no InitDecode.
  I420Decoder without_callback;
  ASSERT_EQ(0, without_callback.InitDecode(&settings_, 1));
  EXPECT_EQ(-7, without_callback.Decode(Image(payload), false, nullptr, nullptr, 0));
  I420Decoder uninitialised;
  uninitialised.RegisterDecodeCompleteCallback(&recorder_);
  EXPECT_EQ(-7, uninitialised.Decode(Image(payload), false, nullptr, nullptr, 0));
  EXPECT_EQ(-4, uninitialised.InitDecode(nullptr, 1));
  VideoCodecSettings zero_width = settings_;
  zero_width.width = 0;
  EXPECT_EQ(-4, uninitialised.InitDecode(&zero_width, 1));
}

TEST_F(I420DecoderTest, KeepsNoReferenceState) {
  // The sink has to exist before the getters run: the count below expects four messages for the
  // four getters called.
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0u, decoder_.GetIdrNr());
  EXPECT_EQ(0, decoder_.GetFrameNum());
  EXPECT_EQ(0u, decoder_.GetRpsiNatStr());
  EXPECT_FALSE(decoder_.NeedtoSendRpsi());
  EXPECT_EQ(4, log.CountExact("cannot get value!"));
  EXPECT_STREQ("unknown", decoder_.ImplementationName());
  EXPECT_TRUE(decoder_.PrefersLateDecoding());
}

// ffmpeg's yuv420p bytes of its test pattern (scaled, which keeps odd
// sizes) behind our header decode to the same planes.
TEST_F(I420DecoderTest, DecodesFfmpegRawVideo) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  kiv_test::ScopedTempDir dir;
  for (const auto& size : {std::make_pair(176, 144), std::make_pair(175, 143)}) {
    const std::string path = dir.File("frame.yuv");
    // Both rounds write the same path, and -y lets ffmpeg replace the first round's file without
    // asking.
    kiv_test::RunTool({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc2=size=176x144", "-frames:v", "1", "-vf",
                       "scale=" + std::to_string(size.first) + ":" + std::to_string(size.second) +
                           ",format=yuv420p",
                       "-f", "rawvideo", path});
    const std::string raw = kiv_test::ScopedTempDir::ReadFile(path);
    // Chroma sides round up, so 175x143 has planes of 88 x 72 = 6336 bytes, as 176x144 has. The
    // odd size then takes 25025 + 2 * 6336 = 37697 bytes.
    const size_t chroma = static_cast<size_t>((size.first + 1) / 2) * ((size.second + 1) / 2);
    ASSERT_EQ(static_cast<size_t>(size.first) * size.second + 2 * chroma, raw.size());
    recorder_.frames.clear();
    ASSERT_EQ(0, Decode(Image(Header(size.first, size.second) + raw)));
    ASSERT_EQ(1u, recorder_.frames.size());
    EXPECT_EQ(size.first, recorder_.frames[0].width());
    EXPECT_EQ(size.second, recorder_.frames[0].height());
    EXPECT_EQ(raw, kiv_test::I420Bytes(*recorder_.frames[0].video_frame_buffer()));
  }
}

}  // namespace
}  // namespace webrtc
