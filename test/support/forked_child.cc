/*
 * Forks in the constructor and holds the child on a pipe: the byte that Go() writes starts the
 * body, while end-of-file makes the child exit with 125. Wait() polls a pidfd to apply its time
 * limit and then reaps, and the destructor kills a child that was not reaped.
 */
#include "test/support/forked_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kiv_test {

ForkedChild::ForkedChild(std::function<int()> body) {
  int go[2];
  if (pipe2(go, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The child's own copy of the write end would keep its read from ever seeing end-of-file.
    close(go[1]);
    char byte = 0;
    if (read(go[0], &byte, 1) != 1) _exit(125);  // the parent went away
    _exit(body());
  }
  close(go[0]);
  if (pid_ < 0) {
    close(go[1]);
    return;
  }
  go_fd_ = go[1];
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

ForkedChild::~ForkedChild() {
  if (go_fd_ >= 0) close(go_fd_);
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
}

bool ForkedChild::Go() {
  if (go_fd_ < 0) return false;
  const char byte = 1;
  const bool told = write(go_fd_, &byte, 1) == 1;
  close(go_fd_);
  go_fd_ = -1;
  return told;
}

int ForkedChild::Wait(int timeout_ms) {
  if (pid_ <= 0 || reaped_) return -1;
  if (pidfd_ >= 0) {
    struct pollfd exited = {pidfd_, POLLIN, 0};
    if (poll(&exited, 1, timeout_ms) != 1) return -1;
  }
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) return -1;
  // Once reaped, the pid may be reused, so the destructor must not signal it.
  reaped_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunInChild(std::function<int()> body, int timeout_ms) {
  ForkedChild child(std::move(body));
  if (!child.Go()) return -1;
  return child.Wait(timeout_ms);
}

}  // namespace kiv_test
