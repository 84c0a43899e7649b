// The engine library's code in an application that ends normally: the log
// component's exit handler, which the library registers, ends the log
// managers still alive, so that what they queued reaches the log service.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/log_service_standin.h"
#include "test/support/scoped_temp_dir.h"

namespace {

TEST(EngineExitTest, AnApplicationThatEndsNormallySendsWhatTheLogManagersQueued) {
  kiv_test::LogServiceStandin log_service{"app-key-id", "app-key-secret"};
  kiv_test::ScopedTempDir logs;
  kiv_test::ChildProcess app(
      {KIV_ENGINE_EXIT_APP, logs.path(), std::to_string(log_service.port())});
  ASSERT_TRUE(app.started());
  // The event is queued last thing before main returns; only the end of its
  // manager's producer sends it before the process is gone.
  EXPECT_EQ(0, app.Wait(20000)) << "the event was queued and the exit did not hang";
  ASSERT_TRUE(log_service.WaitForGroups(1, 5000));
  EXPECT_EQ(std::vector<std::string>{"application ends"}, log_service.RecordValues("log"));
}

}  // namespace
