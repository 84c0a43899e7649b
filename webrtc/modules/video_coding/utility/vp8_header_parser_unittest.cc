/*
 * Tests vp8::GetQp on frames built here and on frames encoded by libvpx. Frame turns a
 * HeaderFields into a complete frame, coding the first partition with TestBoolEncoder and wrapping
 * it in the tag, the key frame's extra bytes and some filler. The first test expects the exact
 * index back from each header shape, and the second damages the size or tag to reach each refusal
 * and its log line. The last one needs the video tools and is skipped without them.
 */
#include "webrtc/modules/video_coding/utility/vp8_header_parser.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"

namespace webrtc {
namespace {

// The boolean entropy encoder of the VP8 format, to build frame headers.
class TestBoolEncoder {
 public:
  // Splits the range just as the parser's decoder does, a set bit taking the upper part. From
  // range 255 at probability 128 the split is 1 + (254 * 128 >> 8) = 128: a clear bit leaves range
  // 128 with no shift, a set bit leaves 127, which one shift doubles to 254.
  void Bool(int probability, bool bit) {
    const uint32_t split = 1 + (((range_ - 1) * probability) >> 8);
    if (bit) {
      bottom_ += split;
      range_ -= split;
    } else {
      range_ = split;
    }
    while (range_ < 128) {
      range_ <<= 1;
      // The top bit is about to be shifted out. It is a carry from an earlier addition and belongs
      // to the bytes already written, so it has to be added there first.
      if (bottom_ & (1u << 31)) CarryIntoOutput();
      bottom_ <<= 1;
      if (--bit_count_ == 0) {
        out_.push_back(static_cast<uint8_t>(bottom_ >> 24));
        bottom_ &= (1u << 24) - 1;
        bit_count_ = 8;
      }
    }
  }
  void Literal(uint32_t value, int bits) {
    while (bits-- > 0) Bool(128, (value >> bits) & 1);
  }
  // An absent value costs one bit; a present one costs the flag, the magnitude and the sign, so
  // nine bits for a 7-bit magnitude.
  void OptionalSigned(bool present, uint32_t magnitude, int bits, bool negative) {
    Literal(present, 1);
    if (present) {
      Literal(magnitude, bits);
      Literal(negative, 1);
    }
  }
  // Pads with zeros so that every written bit reaches the output.
  std::vector<uint8_t> Finish() {
    for (int i = 0; i < 32; ++i) Bool(128, false);
    return out_;
  }

 private:
  // A carry turns trailing 0xff bytes into zero and adds one to the byte before them: 12 ff ff
  // becomes 13 00 00.
  void CarryIntoOutput() {
    size_t i = out_.size();
    while (i > 0 && out_[i - 1] == 0xff) out_[--i] = 0;
    if (i > 0) ++out_[i - 1];
  }

  std::vector<uint8_t> out_;
  uint32_t range_ = 255;
  uint32_t bottom_ = 0;
  // The first byte leaves after 24 shifts, each later one after 8.
  int bit_count_ = 24;
};

// The two update flags take effect only with segmentation set.
struct HeaderFields {
  bool key = true;
  bool segmentation = false;
  bool update_map = false;
  bool update_data = false;
  bool loop_filter_deltas = false;
  int qp = 0;
};

// The order of the writes must match the order of GetQp's reads. The coded fields carry no
// markers, so one flag too many or too few would shift the index.
std::vector<uint8_t> Frame(const HeaderFields& f) {
  TestBoolEncoder e;
  if (f.key) e.Literal(1, 2);  // color_space 0, clamping_type 1.
  e.Literal(f.segmentation, 1);
  if (f.segmentation) {
    e.Literal(f.update_map, 1);
    e.Literal(f.update_data, 1);
    if (f.update_data) {
      e.Literal(1, 1);
      // Leaving out one entry and negating another exercises both forms of the optional value in
      // one header.
      for (int i = 0; i < 4; ++i) e.OptionalSigned(i != 1, 100 + i, 7, i == 2);
      for (int i = 0; i < 4; ++i) e.OptionalSigned(i != 3, 60 + i, 6, i == 0);
    }
    if (f.update_map) {
      for (int i = 0; i < 3; ++i) {
        e.Literal(i != 0, 1);
        if (i != 0) e.Literal(200 + i, 8);
      }
    }
  }
  e.Literal(1, 1);   // filter_type.
  e.Literal(63, 6);  // loop_filter_level.
  e.Literal(5, 3);   // sharpness_level.
  e.Literal(f.loop_filter_deltas, 1);
  if (f.loop_filter_deltas) {
    e.Literal(1, 1);
    for (int i = 0; i < 8; ++i) e.OptionalSigned(i % 3 != 0, 40 + i, 6, i % 2 == 1);
  }
  e.Literal(3, 2);  // Eight DCT partitions.
  e.Literal(f.qp, 7);
  e.Literal(0x55, 8);  // What follows the quantiser indices.
  const std::vector<uint8_t> partition = e.Finish();

  // A clear bit 0 marks a key frame and the partition size starts at bit 5. A key frame with a
  // 40-byte partition has tag 1280 + 16 = 0x510, stored as 10 05 00.
  const uint32_t tag = (f.key ? 0 : 1) | (1 << 4) | (static_cast<uint32_t>(partition.size()) << 5);
  std::vector<uint8_t> frame = {static_cast<uint8_t>(tag), static_cast<uint8_t>(tag >> 8),
                                static_cast<uint8_t>(tag >> 16)};
  // These seven bytes bring the key frame's header to the ten that GetQp skips.
  if (f.key) frame.insert(frame.end(), {0x9d, 0x01, 0x2a, 176, 0, 144, 0});
  frame.insert(frame.end(), partition.begin(), partition.end());
  frame.insert(frame.end(), 20, 0xa5);  // The other partitions.
  return frame;
}

TEST(Vp8HeaderParserTest, ReadsTheBaseQuantiserIndexBehindEveryHeaderPart) {
  for (bool key : {true, false}) {
    // Shape 0 has no segmentation, 1 has it without updates, 2 updates the data, 3 the map and 4
    // both; 3 and 4 add the loop filter deltas.
    for (int shape = 0; shape < 5; ++shape) {
      for (int qp : {0, 37, 127}) {
        HeaderFields f;
        f.key = key;
        f.qp = qp;
        f.segmentation = shape >= 1;
        f.update_data = shape == 2 || shape == 4;
        f.update_map = shape == 3 || shape == 4;
        f.loop_filter_deltas = shape >= 3;
        const std::vector<uint8_t> frame = Frame(f);
        int parsed = -1;
        ASSERT_TRUE(vp8::GetQp(frame.data(), frame.size(), &parsed)) << key << shape << qp;
        EXPECT_EQ(qp, parsed) << key << " " << shape;
      }
    }
  }
}

TEST(Vp8HeaderParserTest, RefusesFramesShorterThanTheirHeader) {
  kiv_test::CapturingLogSink log;
  int qp = -1;
  const uint8_t two[] = {0x10, 0x02};
  EXPECT_FALSE(vp8::GetQp(two, sizeof(two), &qp));
  EXPECT_EQ(1, log.CountExact("Failed to get QP, invalid length."));

  HeaderFields f;
  f.segmentation = true;
  f.update_data = true;
  std::vector<uint8_t> frame = Frame(f);
  // The tag claims a partition one byte past the buffer.
  const size_t too_long = frame.size() - 10 + 1;
  // Spreads the size over the tag and keeps its five low flag bits. A size of 100 puts 0x80 in the
  // first byte's upper bits, 12 in the second byte and 0 in the third.
  frame[0] = static_cast<uint8_t>((frame[0] & 0x1f) | (too_long << 5));
  frame[1] = static_cast<uint8_t>(too_long >> 3);
  frame[2] = static_cast<uint8_t>(too_long >> 11);
  EXPECT_FALSE(vp8::GetQp(frame.data(), frame.size(), &qp));
  EXPECT_EQ(1, log.CountExact("Failed to get QP, invalid length: " + std::to_string(frame.size())));

  // A two-byte partition ends long before the quantiser index.
  frame[0] = static_cast<uint8_t>((frame[0] & 0x1f) | (2 << 5));
  // With the size now 2 the length check passes, so the refusal has to come from the decoder
  // running out.
  frame[1] = 0;
  frame[2] = 0;
  EXPECT_FALSE(vp8::GetQp(frame.data(), frame.size(), &qp));
  EXPECT_EQ(1, log.CountExact("Failed to get QP, end of file reached."));
  EXPECT_EQ(-1, qp);
}

// libvpx's frames at the quantiser bounds carry the bound's index.
TEST(Vp8HeaderParserTest, LibvpxFramesParse) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  kiv_test::ScopedTempDir dir;
  struct Case {
    std::vector<std::string> options;
    int min_qp;
    int max_qp;
  };
  // The ends of the encoder's 0 to 63 scale map to indices 0 and 127. The cases with a free
  // quantiser check only the range.
  const Case cases[] = {
      {{"-qmin", "0", "-qmax", "0", "-b:v", "2M"}, 0, 0},
      {{"-qmin", "63", "-qmax", "63", "-b:v", "10k"}, 127, 127},
      {{"-b:v", "200k", "-auto-alt-ref", "1", "-lag-in-frames", "8"}, 0, 127},
      {{"-b:v", "100k", "-error-resilient", "1", "-g", "5"}, 0, 127},
  };
  for (const Case& c : cases) {
    const std::string path = kiv_test::MakeVpxIvf(dir.path(), "a.ivf", "libvpx", "176x144", 12, c.options);
    ASSERT_FALSE(path.empty());
    const auto frames = kiv_test::ReadIvfFrames(path);
    ASSERT_GE(frames.size(), 12u);
    for (const std::vector<uint8_t>& frame : frames) {
      int qp = -1;
      ASSERT_TRUE(vp8::GetQp(frame.data(), frame.size(), &qp));
      EXPECT_LE(c.min_qp, qp);
      EXPECT_GE(c.max_qp, qp);
    }
  }
}

}  // namespace
}  // namespace webrtc
