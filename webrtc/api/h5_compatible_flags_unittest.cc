/*
 * Checks that flag calls leave the expected log lines and values.
 */
#include "webrtc/api/h5_compatible_flags.h"

#include <gtest/gtest.h>

#include "test/support/capturing_log_sink.h"

namespace {

TEST(H5CompatibleFlagsTest, EachReadAndWriteIsLogged) {
  // The flags outlive this test, so their values are saved here and put back at the end.
  const bool h5 = GetH5CompatibleFlag();
  const bool async_fec = GetAsyncFecDecodeFlag();
  kiv_test::CapturingLogSink log;
  SetH5CompatibleFlag(true);
  EXPECT_TRUE(GetH5CompatibleFlag());
  SetAsyncFecDecodeFlag(true);
  EXPECT_TRUE(GetAsyncFecDecodeFlag());
  SetH5CompatibleFlag(false);
  EXPECT_FALSE(GetH5CompatibleFlag());
  // No old value is expected here because it depends on what ran before; the next line can expect
  // 1.
  EXPECT_TRUE(log.Contains("set _h5_compatible_flag :1 old flag:"));
  EXPECT_TRUE(log.Contains("set _h5_compatible_flag :0 old flag:1"));
  EXPECT_TRUE(log.Contains("check _h5_compatible_flag :1"));
  EXPECT_TRUE(log.Contains("check _h5_compatible_flag :0"));
  EXPECT_TRUE(log.Contains("check _async_fec_decode_flag :1"));
  SetH5CompatibleFlag(h5);
  SetAsyncFecDecodeFlag(async_fec);
}

}  // namespace
