#include "ua/api/log_impl/log_component/log_task_worker.h"

#include <future>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/recorded_lines.h"

namespace {

std::shared_ptr<LogTask> Task(std::function<void(uint64_t)> function) {
  auto task = std::make_shared<LogTask>();
  task->name = "testTask";
  task->function = std::move(function);
  return task;
}

TEST(LogTaskWorkerTest, RunsTasksInOrderWithTheirNumbers) {
  LogTaskWorker worker;
  kiv_test::RecordedLines ran;
  for (int i = 0; i < 3; ++i) {
    worker.post(Task([&, i](uint64_t seq) {
      ran.Add(std::to_string(i) + ":" + std::to_string(seq));
    }));
  }
  worker.start();
  ASSERT_TRUE(ran.WaitForSize(3));
  EXPECT_EQ(ran.Lines(), (std::vector<std::string>{"0:1", "1:2", "2:3"}));
}

TEST(LogTaskWorkerTest, InvalidatesWhatWasPostedSoFar) {
  LogTaskWorker worker;
  kiv_test::RecordedLines ran;
  auto record = [&](uint64_t seq) {
    ran.Add(std::to_string(seq) + (worker.isValid(seq) ? " valid" : " invalid"));
  };
  for (int i = 0; i < 3; ++i) worker.post(Task(record));
  worker.invalidateAll();
  EXPECT_FALSE(worker.isValid(3));
  worker.post(Task(record));
  EXPECT_TRUE(worker.isValid(4));
  worker.start();
  ASSERT_TRUE(ran.WaitForSize(4));
  EXPECT_EQ(ran.Lines(), (std::vector<std::string>{"1 invalid", "2 invalid",
                                                   "3 invalid", "4 valid"}));
}

TEST(LogTaskWorkerTest, StopDropsTheQueueAndLaterPosts) {
  LogTaskWorker worker;
  kiv_test::RecordedLines ran;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  worker.post(Task([&](uint64_t) {
    ran.Add("running");
    released.wait();
    ran.Add("ended");
  }));
  auto captured = std::make_shared<int>(7);
  worker.post(Task([&, captured](uint64_t) { ran.Add("queued"); }));
  worker.start();
  ASSERT_TRUE(ran.WaitFor("running"));
  worker.stop();
  // The dropped task's captures are released at once.
  EXPECT_EQ(captured.use_count(), 1);
  worker.post(Task([&](uint64_t) { ran.Add("late"); }));
  release.set_value();
  // A late task wrongly taken would run after "ended": the comparison waits
  // for the thread's end.
  worker.JoinForTesting();
  EXPECT_EQ(ran.Lines(), (std::vector<std::string>{"running", "ended"}));
}

// The owner's release task drops the last reference to its owner, which
// destroys the worker on the worker's own thread; the loop must end
// without touching freed state (run under ASan).
TEST(LogTaskWorkerTest, AReleaseTaskMayDestroyTheOwner) {
  struct Owner {
    explicit Owner(kiv_test::RecordedLines* gone) : gone(gone) {}
    ~Owner() { gone->Add("owner gone"); }
    LogTaskWorker worker;
    kiv_test::RecordedLines* gone;
  };
  kiv_test::RecordedLines gone;
  auto owner = std::make_shared<Owner>(&gone);
  owner->worker.start();
  LogTaskWorker* worker = &owner->worker;
  worker->post(Task([keep = owner](uint64_t) {}));
  worker->post(Task([keep = std::move(owner)](uint64_t) mutable {
    keep.reset();
  }));
  ASSERT_TRUE(gone.WaitFor("owner gone"));
}

}  // namespace
