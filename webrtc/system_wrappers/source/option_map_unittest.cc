/*
 * Checks that OptionMapHolds accepts only an exact match and that a later set replaces the earlier
 * value.
 */
#include "webrtc/system_wrappers/include/option_map.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(OptionMapTest, HoldsComparesTheWholeValue) {
  struct Case {
    const char* stored;  // nullptr: never set
    bool holds_true;
  };
  const Case cases[] = {{nullptr, false}, {"true", true}, {"True", false},
                        {"true ", false}, {"tru", false},  {"", false}};
  for (const Case& c : cases) {
    // Each case has its own key because the map keeps values for the life of the process.
    const std::string key = std::string("option_map_test_") + (c.stored ? c.stored : "unset");
    if (c.stored) SetOptionMapValue(key, c.stored);
    EXPECT_EQ(c.holds_true, OptionMapHolds(key.c_str(), "true")) << key;
    // A key that was never set reads as empty.
    EXPECT_EQ(c.stored ? c.stored : "", GetOptionMapValue(key)) << key;
  }
  SetOptionMapValue("option_map_test_replaced", "true");
  SetOptionMapValue("option_map_test_replaced", "false");
  EXPECT_FALSE(OptionMapHolds("option_map_test_replaced", "true"));
}

}  // namespace
}  // namespace webrtc
