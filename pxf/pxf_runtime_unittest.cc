/*
 * Runs the log writer end to end, with GoogleTest capturing standard output while a recorder
 * collects what the callback gets. The callback and the line buffer are shared by the whole
 * process, so a test that changes them in this process removes its callback and readies the buffer
 * again before it ends.
 */
#include "pxf/pxf_runtime.h"

#include <gtest/gtest.h>

#include <string>

#include "pxf/pxf_test_support.h"

namespace pxf {
namespace {

// The build number is padded to three digits behind the build date, so 1 appears as 001.
TEST(PxfRuntimeTest, VersionText) { EXPECT_STREQ("1.2.1.210224001", pxf_get_version()); }

TEST(PxfRuntimeTest, LevelZeroIsDroppedAndLevelOneReachesBothOutputs) {
  PxfLogRecorder recorder;
  testing::internal::CaptureStdout();
  pxf_log(kPxfLogDebug, "Quiet", 1, "never %d", 0);
  pxf_log(kPxfLogInfo, "Bide", 15, "init bide, bide_planes = %d", 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ("[PXF-Bide:15]init bide, bide_planes = 1\n", out);
  ASSERT_EQ(1u, recorder.lines().size());
  EXPECT_EQ(kPxfLogInfo, recorder.lines()[0].level);
  EXPECT_EQ("[PXF-Bide:15]init bide, bide_planes = 1", recorder.lines()[0].text);
}

TEST(PxfRuntimeTest, LongMessageIsCutAndStillEndsTheLine) {
  PxfLogRecorder recorder;
  const std::string huge(10000, 'x');
  testing::internal::CaptureStdout();
  pxf_log(kPxfLogWarning, "process_luma", 141, "%s", huge.c_str());
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ('\n', out.back());
  // 4094 bytes of text and the line feed make 4095.
  EXPECT_EQ(static_cast<size_t>(kPxfLogBufferSize - 1), out.size());  // the zero takes the last byte
  EXPECT_EQ(0u, out.find("[PXF-process_luma:141]xxx"));
  ASSERT_EQ(1u, recorder.lines().size());
  EXPECT_EQ(out.substr(0, out.size() - 1), recorder.lines()[0].text);
}

TEST(PxfRuntimeTest, NothingIsWrittenAfterShutdown) {
  PxfLogRecorder recorder;
  pxf_log_shutdown();
  testing::internal::CaptureStdout();
  pxf_log(kPxfLogError, "Gone", 1, "after exit");
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_TRUE(recorder.lines().empty());
  // Without this restart every later test in the process would find its lines dropped.
  pxf_log_startup();
  testing::internal::CaptureStdout();
  pxf_log(kPxfLogError, "Back", 2, "again");
  EXPECT_EQ("[PXF-Back:2]again\n", testing::internal::GetCapturedStdout());
}

void LogBack(void*, int, const char*) { pxf_log(kPxfLogInfo, "Loop", 1, "from the callback"); }

#ifdef NDEBUG
TEST(PxfRuntimeTest, CallbackThatLogsBackIsDroppedInsteadOfDeadlocking) {
  testing::internal::CaptureStdout();
  pxf_set_log_callback(&LogBack);
  pxf_log(kPxfLogInfo, "Outer", 1, "line");
  // Removed before the check, so that later tests do not inherit the looping callback.
  pxf_set_log_callback(nullptr);
  EXPECT_EQ("[PXF-Outer:1]line\n", testing::internal::GetCapturedStdout());
}
#else
// With assertions on, the nested call aborts. The death test runs it in a child process, so the
// callback set there never reaches this one.
TEST(PxfRuntimeDeathTest, CallbackThatLogsBackFailsInsteadOfDeadlocking) {
  EXPECT_DEATH(
      {
        pxf_set_log_callback(&LogBack);
        pxf_log(kPxfLogInfo, "Outer", 1, "line");
      },
      "logged through the library");
}
#endif

}  // namespace
}  // namespace pxf
