/*
 * Runs the bounding set search over a table of request lists, then checks the owner and minimum
 * lookups. Items turns short pairs into requests and Pairs turns results back, so the expected
 * sets can be written in the same form as the input.
 */
#include "webrtc/modules/rtp_rtcp/source/tmmbr_help.h"

#include <limits>
#include <utility>
#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

using rtcp::TmmbItem;

// (overhead, bitrate) pairs; the SSRC is the position in the list.
std::vector<TmmbItem> Items(const std::vector<std::pair<uint16_t, uint64_t>>& pairs) {
  std::vector<TmmbItem> items;
  // The item takes its bitrate before its overhead, the reverse of the pair's order.
  for (size_t i = 0; i < pairs.size(); ++i)
    items.emplace_back(static_cast<uint32_t>(i), pairs[i].second, pairs[i].first);
  return items;
}

// Drops the SSRC, so the table compares overheads and bitrates only, in the order the search
// returns them.
std::vector<std::pair<uint16_t, uint64_t>> Pairs(const std::vector<TmmbItem>& items) {
  std::vector<std::pair<uint16_t, uint64_t>> pairs;
  for (const TmmbItem& item : items)
    pairs.emplace_back(item.packet_overhead(), item.bitrate_bps());
  return pairs;
}

TEST(TmmbrHelpTest, BoundingSetTable) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint16_t, uint64_t>> candidates;
    std::vector<std::pair<uint16_t, uint64_t>> bounding_set;
  };
  // Worked rates: (10, 100k) gives way at 100000 / 10 = 10000 packets. (20, 300k) crosses it at
  // 200000 / 10 = 20000, too late to bound, but (30, 200k) crosses at 100000 / 20 = 5000 and
  // joins. In the dominated case (30, 120k) meets (20, 150k) at -30000 / 10 = -3000, which removes
  // that member, then crosses the first at 20000 / 20 = 1000.
  const Case kCases[] = {
      {"none", {}, {}},
      {"zero bitrates leave", {{10, 0}, {20, 0}}, {}},
      {"one", {{10, 100000}}, {{10, 100000}}},
      {"second crosses beyond the first's packet rate", {{10, 100000}, {20, 300000}}, {{10, 100000}}},
      {"both bound", {{10, 100000}, {30, 200000}}, {{10, 100000}, {30, 200000}}},
      {"equal overhead keeps the lower bitrate", {{10, 200000}, {10, 100000}}, {{10, 100000}}},
      {"lower overhead than the lowest bitrate leaves", {{5, 150000}, {10, 100000}}, {{10, 100000}}},
      // (30, 120k) dominates (20, 150k): the signed difference removes it.
      {"dominated member leaves",
       {{10, 100000}, {20, 150000}, {30, 120000}},
       {{10, 100000}, {30, 120000}}},
      {"order does not matter",
       {{30, 120000}, {10, 100000}, {20, 150000}},
       {{10, 100000}, {30, 120000}}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Pairs(TMMBRHelp::FindBoundingSet(Items(c.candidates))), c.bounding_set) << c.name;
  }
}

TEST(TmmbrHelpTest, OwnerAndMinimum) {
  // The two items get SSRCs 0 and 1, so 2 is the first without an owner.
  std::vector<TmmbItem> set = Items({{10, 100000}, {30, 50000}});
  EXPECT_TRUE(TMMBRHelp::IsOwner(set, 1));
  EXPECT_FALSE(TMMBRHelp::IsOwner(set, 2));
  EXPECT_EQ(TMMBRHelp::CalcMinBitrateBps(set), 50000u);
  EXPECT_EQ(TMMBRHelp::CalcMinBitrateBps({}), std::numeric_limits<uint64_t>::max());
}

}  // namespace
}  // namespace webrtc
