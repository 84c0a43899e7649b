/*
 * Checks that the lookups by SSRC and by ids return the first matching stream or null, and that
 * removal by SSRC takes out each holder. One helper builds the streams, and their order is chosen
 * so that a wrong match or a wrong pick among duplicates shows in the id or SSRC that comes back.
 */
#include "webrtc/media/base/streamparams.h"

#include <gtest/gtest.h>

namespace cricket {
namespace {

StreamParams Stream(const std::string& groupid, const std::string& id,
                    std::vector<uint32_t> ssrcs) {
  StreamParams stream;
  stream.groupid = groupid;
  stream.id = id;
  stream.ssrcs = std::move(ssrcs);
  return stream;
}

// SSRC 5 is held by "c" and "d", so "c" must come back. SSRC 0 must find "d", which lists it, and
// not "a", whose empty list makes first_ssrc() return 0.
TEST(StreamLookupsTest, BySsrcAnySsrcMatchesAndTheFirstEntryWins) {
  const StreamParamsVec streams = {Stream("g", "a", {}),
                                   Stream("g", "b", {1, 2}),
                                   Stream("g", "c", {5}),
                                   Stream("g", "d", {0, 5})};
  struct Case {
    uint32_t ssrc;
    const char* expected_id;  // null: none
  } cases[] = {{1, "b"}, {2, "b"}, {5, "c"}, {0, "d"}, {7, nullptr}};
  for (const Case& c : cases) {
    const StreamParams* found = GetStreamBySsrc(streams, c.ssrc);
    if (!c.expected_id) {
      EXPECT_EQ(nullptr, found) << c.ssrc;
    } else {
      ASSERT_NE(nullptr, found) << c.ssrc;
      EXPECT_EQ(c.expected_id, found->id) << c.ssrc;
    }
  }
  EXPECT_EQ(nullptr, GetStreamBySsrc(StreamParamsVec(), 0));
}

// An empty group id is a value like the others, not a wildcard: ("", "track") skips the earlier
// "other" entry and gives SSRC 2. ("g", "track") fits two entries and gives 4, the earlier one.
TEST(StreamLookupsTest, ByIdsBothIdsMustBeExactlyEqual) {
  const StreamParamsVec streams = {Stream("other", "track", {1}),
                                   Stream("", "track", {2}),
                                   Stream("g", "Track", {3}),
                                   Stream("g", "track", {4}),
                                   Stream("g", "track", {5})};
  struct Case {
    const char* groupid;
    const char* id;
    uint32_t expected_ssrc;  // 0: none
  } cases[] = {{"", "track", 2},  {"g", "track", 4}, {"g", "Track", 3},
               {"G", "track", 0}, {"g", "", 0},      {"other", "track", 1}};
  for (const Case& c : cases) {
    const StreamParams* found = GetStreamByIds(streams, c.groupid, c.id);
    if (c.expected_ssrc == 0) {
      EXPECT_EQ(nullptr, found) << c.groupid << "/" << c.id;
    } else {
      ASSERT_NE(nullptr, found) << c.groupid << "/" << c.id;
      EXPECT_EQ(c.expected_ssrc, found->first_ssrc());
    }
  }
  EXPECT_EQ(nullptr, GetStreamByIds(StreamParamsVec(), "", ""));
}

// SSRC 5 is the only one of "a" and the second one of "c"; both streams go whole, so SSRC 2 leaves
// along with "c".
TEST(StreamLookupsTest, RemoveTakesEveryHolderAndKeepsTheOrder) {
  StreamParamsVec streams = {Stream("", "a", {5}), Stream("", "b", {1}),
                             Stream("", "c", {2, 5}), Stream("", "d", {3})};
  RemoveStreamBySsrc(&streams, 5);
  ASSERT_EQ(2u, streams.size());
  EXPECT_EQ("b", streams[0].id);
  EXPECT_EQ("d", streams[1].id);

  RemoveStreamBySsrc(&streams, 9);
  EXPECT_EQ(2u, streams.size());

  StreamParamsVec three = {Stream("", "x", {1}), Stream("", "y", {2}),
                           Stream("", "z", {3})};
  RemoveStreamBySsrc(&three, 2);
  ASSERT_EQ(2u, three.size());
  EXPECT_EQ("x", three[0].id);
  EXPECT_EQ("z", three[1].id);

  StreamParamsVec empty;
  RemoveStreamBySsrc(&empty, 1);
  EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace cricket
