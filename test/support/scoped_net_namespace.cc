/*
 * Switches the calling thread into a fresh network namespace, keeping a descriptor of the old one
 * for the way back, and runs commands inside as child processes. Since the switch applies to one
 * thread, the object has to be destroyed on the thread that made it.
 */
#include "test/support/scoped_net_namespace.h"

#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "test/support/child_process.h"

namespace kiv_test {

ScopedNetNamespace::ScopedNetNamespace() {
  previous_fd_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  if (previous_fd_ < 0) {
    error_ = std::string("cannot open the current network namespace: ") +
             strerror(errno);
    return;
  }
  if (unshare(CLONE_NEWNET) != 0) {
    error_ = std::string("network namespaces are not permitted here (") +
             strerror(errno) + ")";
    // With -1 the destructor has nothing to restore, as the thread never moved.
    close(previous_fd_);
    previous_fd_ = -1;
    return;
  }
  ok_ = true;
}

ScopedNetNamespace::~ScopedNetNamespace() {
  if (previous_fd_ < 0)
    return;
  if (setns(previous_fd_, CLONE_NEWNET) != 0)
    perror("ScopedNetNamespace: setns back");
  close(previous_fd_);
}

bool ScopedNetNamespace::Run(const std::vector<std::string>& argv,
                             bool report_failure) {
  if (!ok_)
    return false;
  ChildProcess child(argv, /*merge_stderr=*/true);
  if (!child.started())
    return false;
  // Output is read to its end before waiting, so that a talkative command cannot block on a full
  // pipe.
  const std::string output = child.ReadAll();
  const int status = child.Wait();
  const bool success = status >= 0 && WIFEXITED(status) &&
                       WEXITSTATUS(status) == 0;
  if (!success && report_failure) {
    std::string command;
    for (const std::string& arg : argv)
      command += arg + " ";
    fprintf(stderr, "command failed: %s\n%s", command.c_str(), output.c_str());
  }
  return success;
}

}  // namespace kiv_test
