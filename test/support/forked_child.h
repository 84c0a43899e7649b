#ifndef TEST_SUPPORT_FORKED_CHILD_H_
#define TEST_SUPPORT_FORKED_CHILD_H_

#include <sys/types.h>

#include <functional>

namespace kiv_test {

// A function run in a forked copy of the test process, for tests that need
// another process (another pid, a private mount namespace). The child runs
// `body` once the parent calls Go() and ends with _exit(its result); it
// must only use what is safe after fork in a threaded process (system calls,
// no locks another thread may hold). The destructor kills (SIGKILL) and
// reaps a child still running.
class ForkedChild {
 public:
  explicit ForkedChild(std::function<int()> body);
  ~ForkedChild();
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  // Positive once forked.
  pid_t pid() const { return pid_; }
  // Lets the child run its body; false when it cannot be told.
  bool Go();
  // Waits for the child to end; its exit code, or -1 on time-out or when it
  // was killed by a signal.
  int Wait(int timeout_ms = 10000);

 private:
  pid_t pid_ = -1;
  int pidfd_ = -1;
  int go_fd_ = -1;
  bool reaped_ = false;
};

// Runs `body` in a forked child and waits for it; its exit code, or -1.
int RunInChild(std::function<int()> body, int timeout_ms = 10000);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_FORKED_CHILD_H_
