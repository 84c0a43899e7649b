/*
 * Tests the key table through its lookup function: sampled texts, numbers outside the range, the
 * form of every text, and the order in which a record lists its keys.
 */
#include "ua/api/stats_impl/stats_key.h"

#include <cctype>
#include <set>

#include "gtest/gtest.h"

namespace {

TEST(StatsKey, LooksUpTextsByNumberAndGivesEmptyOutsideTheTable) {
  struct Case {
    int32_t key;
    const char* text;
  } const cases[] = {
      {0, "den"},      {13, "statsvrs"}, {23, "evetid"},        {75, "fecde"},
      {132, "alll"},   {141, "glsbconnecttc"}, {199, "crashId"}, {200, "crashTm"},
      {201, "turnip"}, {202, ""},        {-1, ""},              {INT32_MIN, ""},
      {INT32_MAX, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, StatsKeyToString(c.key)) << c.key;
}

// Outgoing events are maps keyed by these texts, so two keys with one text would collide there.
TEST(StatsKey, TextsAreUniqueShortAndLowerCaseButTheTwoCrashKeys) {
  std::set<std::string> seen;
  for (int32_t key = 0; key < kStatsKeyCount; ++key) {
    const std::string text = StatsKeyToString(key);
    EXPECT_TRUE(seen.insert(text).second) << "duplicate " << text;
    EXPECT_GE(text.size(), 2u) << key;
    EXPECT_LE(text.size(), 16u) << key;
    if (key == kCrashId || key == kCrashTm) continue;
    for (char ch : text) EXPECT_FALSE(std::isupper(static_cast<unsigned char>(ch))) << text;
  }
  EXPECT_EQ(202, kStatsKeyCount);
}

TEST(StatsKey, ARecordListsItsKeysInNumberOrder) {
  StatsEventMap record;
  record[kCalid] = "c1";
  record[kUsrid] = "u1";
  record[kRslt] = "0";
  std::string order;
  for (const auto& entry : record) order += StatsKeyToString(entry.first) + ",";
  // The keys went in as calid, usrid, rslt; the map iterates by number, so insertion order has no
  // effect.
  EXPECT_EQ("usrid,rslt,calid,", order);
}

}  // namespace
