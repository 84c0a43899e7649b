/*
 * Checks the role conversions in both directions, then checks that failed conversions return false
 * and leave the output argument as it was.
 */
#include "webrtc/rtc_base/connectionrole.h"

#include <strings.h>

#include "gtest/gtest.h"

namespace cricket {
namespace {

TEST(ConnectionRoleTest, TextsMapBothWays) {
  struct Case {
    const char* text;
    ConnectionRole role;
  } cases[] = {
      {"active", CONNECTIONROLE_ACTIVE},
      {"passive", CONNECTIONROLE_PASSIVE},
      {"ACTPASS", CONNECTIONROLE_ACTPASS},
      {"HoldConn", CONNECTIONROLE_HOLDCONN},
  };
  // The output is the table's own spelling, such as "actpass" for the input "ACTPASS", so the
  // texts are compared by length and without regard to case.
  for (const Case& c : cases) {
    ConnectionRole role = CONNECTIONROLE_NONE;
    EXPECT_TRUE(StringToConnectionRole(c.text, &role)) << c.text;
    EXPECT_EQ(c.role, role);
    std::string text;
    EXPECT_TRUE(ConnectionRoleToString(c.role, &text));
    EXPECT_EQ(std::string(c.text).size(), text.size());
    EXPECT_EQ(0, strcasecmp(c.text, text.c_str()));
  }
}

TEST(ConnectionRoleTest, UnknownTextsAndRolesLeaveOutputAlone) {
  // These inputs show that the whole text must match: a prefix, a trailing space or an extra
  // letter is rejected.
  for (const char* text : {"", "none", "act", "actpass ", "activex"}) {
    ConnectionRole role = CONNECTIONROLE_PASSIVE;
    EXPECT_FALSE(StringToConnectionRole(text, &role)) << text;
    EXPECT_EQ(CONNECTIONROLE_PASSIVE, role);
  }
  std::string text = "untouched";
  EXPECT_FALSE(ConnectionRoleToString(CONNECTIONROLE_NONE, &text));
  // 5 is the first value past HOLDCONN, so this tests the upper bound while NONE tests the lower
  // one.
  EXPECT_FALSE(ConnectionRoleToString(static_cast<ConnectionRole>(5), &text));
  EXPECT_EQ("untouched", text);
}

}  // namespace
}  // namespace cricket
