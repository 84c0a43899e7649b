/*
 * Runs the rewriter over SPS payloads built field by field and compares its output with a payload
 * built the same way from the expected fields. Raw() unescapes both sides first, so a mismatch
 * means differing SPS bits and not differing padding. Optimal() states the expected change, which
 * is the restriction flag and the two reordering values. The remaining tests cover the results
 * that leave the destination alone: an optimal VUI, picture order count type 2 and truncated
 * input.
 */
#include "webrtc/common_video/h264/sps_vui_rewriter.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/common_video/h264/h264_test_bits.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

using h264_test::HrdFields;
using h264_test::SpsFields;
using h264_test::SpsPayload;
using h264_test::SpsPayloadWithVui;
using h264_test::VuiFields;
using Result = SpsVuiRewriter::ParseResult;

// The raw payload without the zero bytes an unaligned end may leave.
std::vector<uint8_t> Raw(const std::vector<uint8_t>& escaped) {
  // The rewriter copies the source's alignment zeros, up to 7, and then pads with up to 7 more, so
  // a whole zero byte can follow the stop bit. Stripping ends at the byte that holds the stop bit.
  std::vector<uint8_t> raw = H264ParseRbsp(escaped.data(), escaped.size());
  while (!raw.empty() && raw.back() == 0) raw.pop_back();
  return raw;
}

SpsFields FourReferenceFrames() {
  SpsFields f;
  f.max_num_ref_frames = 4;
  return f;
}

// Already forbids reordering for four reference frames: buffering 3, no
// reordered frames.
VuiFields NoReorderingVui() {
  VuiFields vui;
  vui.restriction = true;
  // Less than the 4 reference frames, so the rewriter's "at most max_num_ref_frames" test holds
  // without equality; Optimal(vui, 4) gives the equal case.
  vui.max_dec_frame_buffering = 3;
  return vui;
}

// Takes the fields by value, so the caller's copy keeps its own restriction and can serve as the
// input.
VuiFields Optimal(VuiFields vui, uint32_t max_num_ref_frames) {
  vui.restriction = true;
  vui.max_num_reorder_frames = 0;
  vui.max_dec_frame_buffering = max_num_ref_frames;
  return vui;
}

TEST(SpsVuiRewriterTest, AddsOnlyTheRestrictionToAnSpsWithoutVui) {
  SpsFields f;
  // The High profile and the cropping add fields ahead of the VUI, which must come through
  // unchanged.
  f.profile_idc = 100;
  f.max_num_ref_frames = 3;
  f.crop_bottom = 4;
  const std::vector<uint8_t> sps = SpsPayload(f);
  std::optional<SpsParser::SpsState> state;
  std::vector<uint8_t> out = {0xaa};  // Appended to, not replaced.
  ASSERT_EQ(Result::kVuiRewritten,
            SpsVuiRewriter::ParseAndRewriteSps(sps.data(), sps.size(), &state, &out));
  ASSERT_TRUE(state);
  EXPECT_EQ(3u, state->max_num_ref_frames);
  // The state describes the source, so it reports no VUI although the output now has one.
  EXPECT_EQ(0u, state->vui_params_present);
  ASSERT_EQ(0xaa, out[0]);
  out.erase(out.begin());
  // Seven absent VUI parts, no picture structure, then 1, 2, 1, 16, 16, 0, 3.
  EXPECT_EQ(Raw(SpsPayloadWithVui(f, Optimal(VuiFields(), 3))), Raw(out));
}

// Every VUI field before the restriction is copied as it was, the HRD
// parameters with the largest counts and values included; only the
// reordering values change.
TEST(SpsVuiRewriterTest, CopiesTheVuiAndRewritesTheRestriction) {
  VuiFields full;
  // 255 is the value that an explicit 32-bit sample aspect ratio follows; the short case uses 1,
  // which has none.
  full.aspect_ratio_idc = 255;
  full.overscan_appropriate = 1;
  full.video_signal = true;
  full.colour_description = true;
  full.chroma_loc = true;
  full.timing = true;
  full.nal_hrd = true;
  full.vcl_hrd = true;
  full.pic_struct_present = true;
  VuiFields largest_hrd = full;
  // A count of 31 means 32 passes of the HRD loop, and 0xfffffffe takes 63 bits in Exp-Golomb: 31
  // zeros, then the 32 bits of value + 1.
  largest_hrd.hrd = HrdFields{31, 0xfffffffe};
  VuiFields short_vui;
  short_vui.aspect_ratio_idc = 1;
  short_vui.timing = true;
  VuiFields vcl_only;
  // low_delay_hrd_flag follows when either HRD is present, so this needs it with the NAL one
  // absent.
  vcl_only.vcl_hrd = true;
  vcl_only.hrd = HrdFields{3, 77};

  struct Case {
    const char* name;
    VuiFields vui;
  };
  std::vector<Case> cases;
  for (const Case& base : {Case{"full", full}, Case{"largest hrd", largest_hrd},
                           Case{"short", short_vui}, Case{"vcl hrd only", vcl_only}}) {
    Case no_restriction = base;
    no_restriction.vui.restriction = false;
    cases.push_back(no_restriction);
    Case reordering = base;
    reordering.vui.restriction = true;
    // Values unlike the 2 and 16 the rewriter writes itself, so replacing them instead of copying
    // them would show.
    reordering.vui.max_bytes_per_pic_denom = 0;
    reordering.vui.log2_max_mv_length = 9;
    reordering.vui.max_num_reorder_frames = 2;
    reordering.vui.max_dec_frame_buffering = 4;
    cases.push_back(reordering);
    Case too_deep = reordering;
    // Nothing is reordered here, but 5 exceeds both reference counts tried below, so the buffering
    // depth alone forces the rewrite.
    too_deep.vui.max_num_reorder_frames = 0;
    too_deep.vui.max_dec_frame_buffering = 5;
    cases.push_back(too_deep);
  }
  for (const Case& c : cases) {
    // The count changes the width of the rewritten code. In the reordering case the values 2 and 4
    // take 3 + 5 bits; they become 1 + 5 bits for 0 and 4, or 1 + 3 for 0 and 1, so the tail moves
    // by a different number of bits.
    for (uint32_t refs : {1u, 4u}) {
      SpsFields f;
      f.max_num_ref_frames = refs;
      const std::vector<uint8_t> sps = SpsPayloadWithVui(f, c.vui);
      std::optional<SpsParser::SpsState> state;
      std::vector<uint8_t> out;
      ASSERT_EQ(Result::kVuiRewritten,
                SpsVuiRewriter::ParseAndRewriteSps(sps.data(), sps.size(), &state, &out))
          << c.name;
      VuiFields expected = c.vui;
      // With no restriction to copy from, the rewriter supplies these limits itself.
      if (!c.vui.restriction) {
        expected.max_bytes_per_pic_denom = 2;
        expected.max_bits_per_mb_denom = 1;
        expected.log2_max_mv_length = 16;
      }
      EXPECT_EQ(Raw(SpsPayloadWithVui(f, Optimal(expected, refs))), Raw(out)) << c.name << refs;
    }
  }
}

TEST(SpsVuiRewriterTest, LeavesOptimalVuiAndPocType2Alone) {
  kiv_test::CapturingLogSink log;
  SpsFields f = FourReferenceFrames();
  const VuiFields vui = NoReorderingVui();
  for (const std::vector<uint8_t>& sps : {SpsPayloadWithVui(f, vui),
                                          SpsPayloadWithVui(f, Optimal(vui, 4))}) {
    std::optional<SpsParser::SpsState> state;
    std::vector<uint8_t> out;
    EXPECT_EQ(Result::kVuiOk, SpsVuiRewriter::ParseAndRewriteSps(sps.data(), sps.size(), &state, &out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(state);
  }
  // No summary is passed, so both calls log, without a count.
  EXPECT_EQ(2, log.CountExact("VUI bitstream already contains an optimal VUI."));

  // This SPS has no VUI and would be rewritten if the order count type were not checked first.
  f.pic_order_cnt_type = 2;
  const std::vector<uint8_t> sps = SpsPayload(f);
  std::optional<SpsParser::SpsState> state;
  std::vector<uint8_t> out;
  EXPECT_EQ(Result::kPocOk, SpsVuiRewriter::ParseAndRewriteSps(sps.data(), sps.size(), &state, &out));
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(state);
  EXPECT_EQ(2u, state->pic_order_cnt_type);
}

// A sender may repeat its SPS in every padding packet: through a summary
// the line comes once an interval, saying how many it passed over.
TEST(SpsVuiRewriterTest, OptimalVuiLogsOneLineAnIntervalThroughASummary) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceTimeMillis(1000);
  rtc::LogSummary summary(10000);
  kiv_test::CapturingLogSink log;
  const std::vector<uint8_t> sps = SpsPayloadWithVui(FourReferenceFrames(), NoReorderingVui());
  // Counting from 0, calls 0, 10 and 20 log. Nine calls lie between each pair, and the last four
  // show only in total().
  for (int i = 0; i < 25; ++i) {
    std::optional<SpsParser::SpsState> state;
    std::vector<uint8_t> out;
    EXPECT_EQ(Result::kVuiOk,
              SpsVuiRewriter::ParseAndRewriteSps(sps.data(), sps.size(), &state, &out, &summary));
    EXPECT_TRUE(out.empty());
    clock.AdvanceTimeMillis(1000);
  }
  EXPECT_EQ(3, log.Count("VUI bitstream already contains an optimal VUI."));
  EXPECT_EQ(1, log.CountExact("VUI bitstream already contains an optimal VUI."));
  EXPECT_EQ(2, log.CountExact("VUI bitstream already contains an optimal VUI. (9 more since the last line)"));
  EXPECT_EQ(25u, summary.total());
}

TEST(SpsVuiRewriterTest, TruncatedSpsFails) {
  VuiFields vui;
  vui.timing = true;
  vui.nal_hrd = true;
  vui.restriction = true;
  vui.max_num_reorder_frames = 1;
  const std::vector<uint8_t> sps = SpsPayloadWithVui(SpsFields(), vui);
  // Lengths 0 and 3 end before the VUI, so the parser refuses them; the longer two get through the
  // head and fail while the VUI is copied.
  for (size_t length : {size_t{0}, size_t{3}, sps.size() - 4, sps.size() - 2}) {
    kiv_test::CapturingLogSink log;
    std::optional<SpsParser::SpsState> state;
    std::vector<uint8_t> out;
    EXPECT_EQ(Result::kFailure, SpsVuiRewriter::ParseAndRewriteSps(sps.data(), length, &state, &out))
        << length;
    EXPECT_TRUE(out.empty());
    if (length > 3) {
      EXPECT_EQ(1, log.CountExact("Failed to parse/copy SPS VUI.")) << length;
      // At least one, because a failed read is logged again by each caller that checks it.
      EXPECT_LE(1, log.Count(") FAILED: ")) << length;
    }
  }
}

}  // namespace
}  // namespace webrtc
