/*
 * Tests vp9::GetQp against headers written bit by bit and against frames from libvpx-vp9. Header
 * writes a FrameFields in bitstream order, so a test states only what differs from a plain key
 * frame. The first test reads the index back from many header shapes and checks that a shortened
 * header fails; the second expects a refusal, with its exact warning or none, for each bad field.
 * The last compares whole encoded files with ffmpeg's trace and is skipped when the tools are
 * missing.
 */
#include "webrtc/modules/video_coding/utility/vp9_uncompressed_header_parser.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_bit_writer.h"
#include "test/support/video_tools.h"

namespace webrtc {
namespace {

using kiv_test::TestBitWriter;

// The defaults make a shown profile 0 key frame that parses. intra_only needs key and show_frame
// both false, because Header writes its bit only for hidden frames that are not key frames.
struct FrameFields {
  int profile = 0;
  bool reserved_profile_bit = false;
  bool show_existing_frame = false;
  bool key = true;
  bool show_frame = true;
  bool intra_only = false;
  bool error_resilient = false;
  uint32_t sync_code = 0x498342;
  uint32_t color_space = 1;
  bool reserved_color_bit = false;
  bool render_size = false;
  int found_ref = -1;  // Index of the set found_ref bit, -1 none.
  bool switchable_filter = false;
  bool mode_ref_deltas = false;
  uint32_t base_q_idx = 0;
};

// Mirrors the branches of GetQp; a field added to one side alone shifts every later bit.
std::vector<uint8_t> Header(const FrameFields& f) {
  TestBitWriter w;
  w.Bits(2, 2);
  w.Bits(f.profile & 1, 1);
  w.Bits(f.profile >> 1, 1);
  if (f.profile == 3) w.Bits(f.reserved_profile_bit, 1);
  w.Bits(f.show_existing_frame, 1);
  // Only a three-bit frame index follows, so the header ends here without a quantiser.
  if (f.show_existing_frame) {
    w.Bits(3, 3);
    return w.Bytes(false);
  }
  // The coded frame type is 0 for a key frame, hence the negation.
  w.Bits(!f.key, 1);
  w.Bits(f.show_frame, 1);
  w.Bits(f.error_resilient, 1);
  // Shared by key frames and by intra-only frames above profile 0.
  auto color_config = [&] {
    if (f.profile >= 2) w.Bits(1, 1);
    w.Bits(f.color_space, 3);
    if (f.color_space != 7) {
      w.Bits(1, 1);
      if (f.profile == 1 || f.profile == 3) {
        w.Bits(2, 2);
        w.Bits(f.reserved_color_bit, 1);
      }
    } else if (f.profile == 1 || f.profile == 3) {
      w.Bits(f.reserved_color_bit, 1);
    }
  };
  auto sizes = [&] {
    // Sizes are coded minus one, so this is 176 by 144.
    w.Bits(175, 16);
    w.Bits(143, 16);
    w.Bits(f.render_size, 1);
    if (f.render_size) w.Bits(0x12345678, 32);
  };
  if (f.key) {
    w.Bits(f.sync_code, 24);
    color_config();
    sizes();
  } else {
    if (!f.show_frame) w.Bits(f.intra_only, 1);
    if (!f.error_resilient) w.Bits(1, 2);
    if (f.intra_only) {
      w.Bits(f.sync_code, 24);
      if (f.profile > 0) color_config();
      w.Bits(0xff, 8);
      sizes();
    } else {
      w.Bits(0x81, 8);
      // The upper three bits hold the reference index and the lowest the sign bias, giving 1, 3
      // and 5.
      for (int i = 0; i < 3; ++i) w.Bits(i * 2 + 1, 4);
      // Writing stops at the set flag, as the parser's reading does: found_ref 2 gives 0 0 1,
      // while -1 gives 0 0 0 and an explicit size.
      for (int i = 0; i < 3; ++i) {
        w.Bits(i == f.found_ref, 1);
        if (i == f.found_ref) break;
      }
      if (f.found_ref < 0) {
        w.Bits(175, 16);
        w.Bits(143, 16);
      }
      w.Bits(f.render_size, 1);
      if (f.render_size) w.Bits(0x12345678, 32);
      w.Bits(1, 1);
      w.Bits(f.switchable_filter, 1);
      if (!f.switchable_filter) w.Bits(2, 2);
    }
  }
  if (!f.error_resilient) w.Bits(2, 2);
  w.Bits(1, 2);
  w.Bits(40, 6);
  w.Bits(3, 3);
  w.Bits(f.mode_ref_deltas, 1);
  if (f.mode_ref_deltas) {
    w.Bits(1, 1);
    for (int i = 0; i < 6; ++i) {
      // The third delta is left out so that both the coded and the absent form are parsed.
      w.Bits(i != 2, 1);
      if (i != 2) w.Bits(0x55 + i, 7);
    }
  }
  w.Bits(f.base_q_idx, 8);
  // A full byte after the index. With less than a byte of padding behind it, cutting two bytes off
  // the end always removes at least one bit of base_q_idx.
  w.Bits(0x3c, 8);
  return w.Bytes(false);
}

TEST(Vp9UncompressedHeaderParserTest, ReadsBaseQIndexOfEveryFrameShape) {
  std::vector<FrameFields> shapes;
  // Each profile gives a key frame, an intra-only frame and three inter frames, and the odd
  // profiles add an sRGB key frame: 4 * 5 + 2 = 22 shapes, each tried with three indices.
  for (int profile = 0; profile < 4; ++profile) {
    FrameFields key;
    key.profile = profile;
    key.render_size = profile % 2 == 1;
    key.mode_ref_deltas = profile >= 2;
    shapes.push_back(key);
    FrameFields srgb = key;
    srgb.color_space = 7;
    if (profile == 1 || profile == 3) shapes.push_back(srgb);
    FrameFields intra = key;
    intra.key = false;
    intra.show_frame = false;
    intra.intra_only = true;
    shapes.push_back(intra);
    // The reference choice also varies two other fields: 0 goes with a switchable filter, 2 with
    // error resilience and -1 with neither.
    for (int found_ref : {-1, 0, 2}) {
      FrameFields inter = key;
      inter.key = false;
      inter.found_ref = found_ref;
      inter.switchable_filter = found_ref == 0;
      inter.error_resilient = found_ref == 2;
      shapes.push_back(inter);
    }
  }
  for (const FrameFields& shape : shapes) {
    for (uint32_t q : {0u, 111u, 255u}) {
      FrameFields f = shape;
      f.base_q_idx = q;
      const std::vector<uint8_t> header = Header(f);
      int qp = -1;
      ASSERT_TRUE(vp9::GetQp(header.data(), header.size(), &qp)) << f.profile << f.key;
      EXPECT_EQ(static_cast<int>(q), qp);
      // Every shorter header lacks base_q_idx.
      EXPECT_FALSE(vp9::GetQp(header.data(), header.size() - 2, &qp));
    }
  }
}

TEST(Vp9UncompressedHeaderParserTest, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    FrameFields fields;
    const char* warning;  // Null: refused without a log line.
  };
  std::vector<Case> cases;
  FrameFields f;
  f.show_existing_frame = true;
  cases.push_back({"show existing", f, nullptr});
  f = FrameFields();
  f.profile = 3;
  f.reserved_profile_bit = true;
  cases.push_back({"profile 3 reserved", f, "Failed to get QP. Unsupported bitstream profile."});
  f = FrameFields();
  f.sync_code = 0x498343;
  cases.push_back({"key sync", f, "Failed to get QP. Invalid sync code."});
  // The bad sync code is still set in f, so this reaches the same check through the intra-only
  // branch.
  f.key = false;
  f.show_frame = false;
  f.intra_only = true;
  cases.push_back({"intra sync", f, "Failed to get QP. Invalid sync code."});
  f = FrameFields();
  f.color_space = 7;
  cases.push_back({"srgb profile 0", f, "Failed to get QP. 4:4:4 color not supported in profile 0 or 2."});
  // f keeps sRGB, which profile 1 accepts, so parsing gets as far as the reserved bit.
  f.profile = 1;
  f.reserved_color_bit = true;
  cases.push_back({"srgb reserved", f, "Failed to get QP. Reserved bit set."});
  // Leaving sRGB moves the reserved bit behind the two subsampling bits, which tests the other
  // place it is read.
  f.color_space = 2;
  cases.push_back({"subsampling reserved", f, "Failed to get QP. Reserved bit set."});
  for (const Case& c : cases) {
    // A new sink for each case keeps one header's warnings out of the next one's count.
    kiv_test::CapturingLogSink log;
    const std::vector<uint8_t> header = Header(c.fields);
    int qp = -1;
    EXPECT_FALSE(vp9::GetQp(header.data(), header.size(), &qp)) << c.name;
    EXPECT_EQ(-1, qp);
    if (c.warning != nullptr) {
      EXPECT_EQ(1, log.CountExact(c.warning)) << c.name;
    } else {
      EXPECT_EQ(0, log.Count("Failed to get QP")) << c.name;
    }
  }
  kiv_test::CapturingLogSink log;
  // The top two bits of 0x40 are 01, a frame marker of 1.
  const uint8_t marker_1[] = {0x40, 0, 0, 0};
  int qp = -1;
  EXPECT_FALSE(vp9::GetQp(marker_1, sizeof(marker_1), &qp));
  EXPECT_EQ(1, log.CountExact("Failed to get QP. Frame marker should be 2."));
  // With length zero the very first read fails, before the marker can be judged.
  EXPECT_FALSE(vp9::GetQp(marker_1, 0, &qp));
}

// libvpx-vp9's frames, each split out of its superframe, against the
// base_q_idx ffmpeg's trace_headers reads.
TEST(Vp9UncompressedHeaderParserTest, LibvpxFramesEqualTheTrace) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  kiv_test::ScopedTempDir dir;
  const std::vector<std::vector<std::string>> cases = {
      {"-b:v", "300k", "-auto-alt-ref", "1", "-lag-in-frames", "10", "-g", "6"},
      {"-b:v", "150k", "-error-resilient", "1"},
      {"-b:v", "200k", "-pix_fmt", "yuv444p"},  // Profile 1.
  };
  for (const std::vector<std::string>& options : cases) {
    const std::string path =
        kiv_test::MakeVpxIvf(dir.path(), "a.ivf", "libvpx-vp9", "176x144", 14, options);
    ASSERT_FALSE(path.empty());
    std::vector<int64_t> traced;
    for (const kiv_test::TraceSection& section : kiv_test::TraceHeaders(path, "ivf")) {
      if (section.title != "Frame") continue;
      // Both lists use -1 for a frame that shows an earlier one. A trace without base_q_idx
      // becomes -2, which the parsed list never holds, so it cannot pass for a match.
      traced.push_back(section.Get("show_existing_frame") == 1 ? -1
                                                                : section.Get("base_q_idx").value_or(-2));
    }
    std::vector<int64_t> parsed;
    for (const std::vector<uint8_t>& frame : kiv_test::ReadIvfFrames(path)) {
      int qp = -1;
      parsed.push_back(vp9::GetQp(frame.data(), frame.size(), &qp) ? qp : -1);
    }
    // Two empty lists would compare equal, so the count is checked first. It is a lower bound
    // because hidden alt-ref frames can add to the 14.
    EXPECT_GE(parsed.size(), 14u);
    EXPECT_EQ(traced, parsed) << options[0] << options[1] << options[2];
  }
}

}  // namespace
}  // namespace webrtc
