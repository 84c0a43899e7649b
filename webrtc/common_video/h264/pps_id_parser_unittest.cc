/*
 * Checks PPS parsing, id extraction and first-macroblock detection on payloads built in memory.
 * Whole sets come from PpsPayload, which turns a PpsFields into bytes; forged or partial ones are
 * written value by value with TestBitWriter in the order the parser reads them. The tests cover
 * field values after skipped data, range limits, counts far larger than the payload and input that
 * ends early.
 */
#include "webrtc/common_video/h264/pps_id_parser.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/common_video/h264/h264_test_bits.h"

namespace webrtc {
namespace {

using h264_test::PpsFields;
using h264_test::PpsPayload;
using h264_test::TestBitWriter;

// Any count of slice groups is taken: eight and nine (more than a profile
// allows), and 300 with ids of nine bits.
TEST(PpsIdParserTest, KeepsTheFieldsOverEverySliceGroupMap) {
  // Eight groups need ids of 3 bits and nine need 4, so the first two counts lie on either side of
  // a change in id width.
  for (uint32_t groups_minus1 : {7u, 8u, 299u})
  for (uint32_t map_type = 0; map_type <= 6; ++map_type) {
    SCOPED_TRACE(groups_minus1);
    PpsFields f;
    // The numeric fields hold different values, so two that were swapped or read at a shifted bit
    // would show up.
    f.id = 200;
    f.sps_id = 31;
    f.entropy_coding_mode_flag = true;
    f.bottom_field_pic_order_in_frame_present_flag = true;
    f.num_slice_groups_minus1 = groups_minus1;
    f.slice_group_map_type = map_type;
    // Means 99 map units. For map type 6 the parser has to step over 297 bits with eight groups
    // and 891 with 300.
    f.pic_size_in_map_units_minus1 = 98;
    f.num_ref_idx_l0_default_active_minus1 = 3;
    f.num_ref_idx_l1_default_active_minus1 = 1;
    f.weighted_pred_flag = true;
    f.weighted_bipred_idc = 2;
    f.pic_init_qp_minus26 = -26;
    f.redundant_pic_cnt_present_flag = true;
    const std::vector<uint8_t> payload = PpsPayload(f);
    const std::optional<PpsIdParser::PpsState> pps = PpsIdParser::ParsePps(payload.data(), payload.size());
    ASSERT_TRUE(pps) << map_type;
    EXPECT_EQ(200u, pps->id);
    EXPECT_EQ(31u, pps->sps_id);
    EXPECT_TRUE(pps->entropy_coding_mode_flag);
    EXPECT_TRUE(pps->bottom_field_pic_order_in_frame_present_flag);
    EXPECT_EQ(3u, pps->num_ref_idx_l0_default_active_minus1);
    EXPECT_EQ(1u, pps->num_ref_idx_l1_default_active_minus1);
    EXPECT_TRUE(pps->weighted_pred_flag);
    EXPECT_EQ(2u, pps->weighted_bipred_idc);
    EXPECT_EQ(-26, pps->pic_init_qp_minus26);
    // This flag lies behind the map and the other skipped fields, so it also checks that their
    // lengths were right.
    EXPECT_TRUE(pps->redundant_pic_cnt_present_flag) << map_type;
  }
}

TEST(PpsIdParserTest, RefusesInitialQpOutsideTheRangeAndForgedSliceGroupMaps) {
  struct Case {
    int32_t pic_init_qp_minus26;
    uint32_t num_slice_groups_minus1;
    bool parsed;
  };
  // The QP rows sit on both sides of each limit. The rows with 7 and 8 show that nine groups parse
  // as well as eight; the two huge counts fail because the payload ends, not because of a limit on
  // groups.
  const Case cases[] = {{25, 0, true}, {26, 0, false}, {-26, 0, true}, {-27, 0, false},
                        {0, 7, true},  {0, 8, true},   {0, 4000000000u, false}, {0, 0xfffffffeu, false}};
  for (const Case& c : cases) {
    PpsFields f;
    f.pic_init_qp_minus26 = c.pic_init_qp_minus26;
    // For the forged counts this payload is replaced below, so the builder just gets 0.
    f.num_slice_groups_minus1 = c.num_slice_groups_minus1 > 8 ? 0 : c.num_slice_groups_minus1;
    f.slice_group_map_type = 6;
    std::vector<uint8_t> payload = PpsPayload(f);
    if (c.num_slice_groups_minus1 > 8) {
      // A forged count with nothing behind it.
      TestBitWriter w;
      w.Ue(0);
      w.Ue(0);
      // Stands for the two one-bit flags between the ids and the slice group count.
      w.Bits(0, 2);
      w.Ue(c.num_slice_groups_minus1);
      w.Ue(6);
      w.Ue(0xfffffffe);
      payload = w.Bytes();
    }
    EXPECT_EQ(c.parsed, PpsIdParser::ParsePps(payload.data(), payload.size()).has_value())
        << c.pic_init_qp_minus26 << " " << c.num_slice_groups_minus1;
  }
}

// Eight groups make each id 3 bits, so the 16 bits behind the size hold five whole ids. The parser
// must give up there instead of going through the 4294967295 units the size announces.
TEST(PpsIdParserTest, ForgedMapUnitCountEndsAtThePayload) {
  TestBitWriter w;
  w.Ue(0);
  w.Ue(0);
  w.Bits(0, 2);
  w.Ue(7);
  w.Ue(6);
  w.Ue(0xfffffffe);
  w.Bits(0x5555, 16);
  const std::vector<uint8_t> payload = w.Bytes();
  EXPECT_FALSE(PpsIdParser::ParsePps(payload.data(), payload.size()));
}

TEST(PpsIdParserTest, ReadsIdsOfPpsAndSlice) {
  PpsFields f;
  f.id = 9;
  f.sps_id = 3;
  const std::vector<uint8_t> pps = PpsPayload(f);
  uint32_t pps_id = 0;
  uint32_t sps_id = 0;
  ASSERT_TRUE(PpsIdParser::ParseSpsPpsIds(pps.data(), pps.size(), &pps_id, &sps_id));
  EXPECT_EQ(9u, pps_id);
  EXPECT_EQ(3u, sps_id);
  // The pointer is valid but the length is 0, so the first read already fails.
  EXPECT_FALSE(PpsIdParser::ParseSpsPpsIds(pps.data(), 0, &pps_id, &sps_id));

  TestBitWriter slice;
  slice.Ue(12);
  slice.Ue(7);
  slice.Ue(41);
  const std::vector<uint8_t> header = slice.Bytes();
  EXPECT_EQ(41u, PpsIdParser::ParsePpsIdFromSlice(header.data(), header.size()));
  // The value 12 takes 7 bits (0001101), so one byte holds first_mb_in_slice but not slice_type.
  EXPECT_FALSE(PpsIdParser::ParsePpsIdFromSlice(header.data(), 1));
}

TEST(PpsIdParserTest, FirstMacroblockOfSlice) {
  kiv_test::CapturingLogSink log;
  EXPECT_TRUE(IsFirstMBOfSlice(nullptr, 0));
  // After the header byte, 0x88 starts with a 1 bit, which alone is ue(v) 0.
  const uint8_t first[] = {0x65, 0x88};     // first_mb_in_slice 0.
  const uint8_t later[] = {0x41, 0x22};     // first_mb_in_slice 3.
  const uint8_t header_only[] = {0x41};
  EXPECT_TRUE(IsFirstMBOfSlice(first, sizeof(first)));
  EXPECT_FALSE(IsFirstMBOfSlice(later, sizeof(later)));
  // Neither the empty unit nor the two readable ones may log; only the failed read below does,
  // although the empty unit gives the same answer.
  EXPECT_EQ(0, log.Count("FAILED"));
  EXPECT_TRUE(IsFirstMBOfSlice(header_only, sizeof(header_only)));
  EXPECT_EQ(1, log.CountExact(
                   "IsFirstMBOfSlice: FAILED: slice_reader.ReadExponentialGolomb(&golomb_tmp)"));
}

}  // namespace
}  // namespace webrtc
