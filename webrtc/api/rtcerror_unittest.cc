#include "webrtc/api/rtcerror.h"

#include <gtest/gtest.h>

#include <sstream>

namespace webrtc {
namespace {

TEST(RTCErrorTest, DefaultIsSuccessWithEmptyMessage) {
  RTCError error;
  EXPECT_TRUE(error.ok());
  EXPECT_EQ(RTCErrorType::NONE, error.type());
  EXPECT_STREQ("", error.message());
  EXPECT_TRUE(RTCError::OK().ok());
}

TEST(RTCErrorTest, MovesKeepTheMessageWhereverItLives) {
  RTCError owned(RTCErrorType::SYNTAX_ERROR, std::string("bad line"));
  RTCError constant(RTCErrorType::INVALID_RANGE, "fixed");
  constant = std::move(owned);
  EXPECT_EQ(RTCErrorType::SYNTAX_ERROR, constant.type());
  EXPECT_STREQ("bad line", constant.message());

  RTCError other_owned(RTCErrorType::INTERNAL_ERROR, std::string("x"));
  RTCError target(RTCErrorType::NETWORK_ERROR, std::string("old"));
  target = std::move(other_owned);
  EXPECT_STREQ("x", target.message());

  RTCError fixed(RTCErrorType::INVALID_STATE, "fixed text");
  target = std::move(fixed);
  EXPECT_EQ(RTCErrorType::INVALID_STATE, target.type());
  EXPECT_STREQ("fixed text", target.message());

  RTCError moved(std::move(target));
  EXPECT_STREQ("fixed text", moved.message());
  RTCError from_owned(std::move(constant));
  EXPECT_STREQ("bad line", from_owned.message());
  EXPECT_FALSE(from_owned.ok());
}

TEST(RTCErrorTest, TypesWriteTheirNames) {
  struct Case {
    RTCErrorType type;
    const char* name;
  } cases[] = {{RTCErrorType::NONE, "NONE"},
               {RTCErrorType::UNSUPPORTED_OPERATION, "UNSUPPORTED_OPERATION"},
               {RTCErrorType::UNSUPPORTED_PARAMETER, "UNSUPPORTED_PARAMETER"},
               {RTCErrorType::INVALID_PARAMETER, "INVALID_PARAMETER"},
               {RTCErrorType::INVALID_RANGE, "INVALID_RANGE"},
               {RTCErrorType::SYNTAX_ERROR, "SYNTAX_ERROR"},
               {RTCErrorType::INVALID_STATE, "INVALID_STATE"},
               {RTCErrorType::INVALID_MODIFICATION, "INVALID_MODIFICATION"},
               {RTCErrorType::NETWORK_ERROR, "NETWORK_ERROR"},
               {RTCErrorType::RESOURCE_EXHAUSTED, "RESOURCE_EXHAUSTED"},
               {RTCErrorType::INTERNAL_ERROR, "INTERNAL_ERROR"}};
  for (const Case& c : cases) {
    std::ostringstream os;
    os << c.type;
    EXPECT_EQ(c.name, os.str());
  }
}

}  // namespace
}  // namespace webrtc
