/*
 * Checks how a stream pairs secondary SSRCs with primaries, picks its primaries and prints itself,
 * using StreamParams filled in by hand.
 */
#include "webrtc/media/base/streamparams.h"

#include <gtest/gtest.h>

namespace cricket {
namespace {

TEST(StreamParamsTest, SecondarySsrcsNeedAKnownPrimary) {
  StreamParams stream;
  stream.ssrcs = {1};
  EXPECT_FALSE(stream.AddSecondarySsrc(kFidSsrcGroupSemantics, 5, 6));
  EXPECT_EQ(std::vector<uint32_t>{1}, stream.ssrcs);
  EXPECT_TRUE(stream.AddSecondarySsrc(kFidSsrcGroupSemantics, 1, 2));
  EXPECT_TRUE(stream.AddSecondarySsrc(kFecFrSsrcGroupSemantics, 1, 3));
  EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), stream.ssrcs);

  uint32_t secondary = 0;
  EXPECT_TRUE(stream.GetSecondarySsrc(kFecFrSsrcGroupSemantics, 1, &secondary));
  EXPECT_EQ(3u, secondary);
  // SSRC 2 belongs to the stream, but only as a secondary, so it has no partner of its own in this
  // group.
  EXPECT_FALSE(stream.GetSecondarySsrc(kFecFrSsrcGroupSemantics, 2, &secondary));
  std::vector<uint32_t> fids;
  // 9 has no partner and is left out with no placeholder, so the result can be shorter than the
  // list asked for.
  stream.GetSecondarySsrcs(kFidSsrcGroupSemantics, {1, 9}, &fids);
  EXPECT_EQ(std::vector<uint32_t>{2}, fids);
}

TEST(StreamParamsTest, PrimarySsrcsComeFromTheSimGroup) {
  StreamParams empty;
  std::vector<uint32_t> primaries;
  empty.GetPrimarySsrcs(&primaries);
  // Without a "SIM" group the fallback is first_ssrc(), which gives 0 for an empty list, so one
  // entry comes back rather than none.
  EXPECT_EQ(std::vector<uint32_t>{0}, primaries);

  StreamParams sim;
  sim.ssrcs = {10, 20, 30};
  sim.ssrc_groups.emplace_back(kSimSsrcGroupSemantics,
                               std::vector<uint32_t>{20, 30});
  primaries.clear();
  sim.GetPrimarySsrcs(&primaries);
  EXPECT_EQ((std::vector<uint32_t>{20, 30}), primaries);
}

TEST(StreamParamsTest, TextFormLeavesOutEmptyTexts) {
  StreamParams stream;
  stream.ssrcs = {1, 2};
  // The ssrc_groups label stays even with no groups, unlike id, cname and sync_label.
  EXPECT_EQ("{ssrcs:[1,2];ssrc_groups:;}", stream.ToString());
  stream.id = "track";
  stream.cname = "cn";
  stream.sync_label = "label";
  stream.ssrc_groups.emplace_back("FID", std::vector<uint32_t>{1, 2});
  EXPECT_EQ(
      "{id:track;ssrcs:[1,2];ssrc_groups:{semantics:FID;ssrcs:[1,2]};"
      "cname:cn;sync_label:label}",
      stream.ToString());
}

}  // namespace
}  // namespace cricket
