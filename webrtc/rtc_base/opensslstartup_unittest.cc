#include "webrtc/rtc_base/opensslstartup.h"

#include "gtest/gtest.h"

namespace rtc {
namespace {

bool AcceptEverything(void*) {
  return true;
}

TEST(OpenSSLStartupTest, CleanupNeedsAPrecedingInitialize) {
  CleanupSSL();  // Whatever an earlier test left.
  EXPECT_FALSE(CleanupSSL());
  ASSERT_TRUE(InitializeSSL(&AcceptEverything));
  EXPECT_EQ(&AcceptEverything, GetSSLVerificationCallback());
  EXPECT_TRUE(CleanupSSL());
  EXPECT_FALSE(CleanupSSL());
  // A later start replaces the callback.
  ASSERT_TRUE(InitializeSSL());
  EXPECT_EQ(nullptr, GetSSLVerificationCallback());
}

}  // namespace
}  // namespace rtc
