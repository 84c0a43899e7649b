/*
 * Gives one thread a mount namespace of its own and a fresh /tmp before it runs the caller's
 * function.
 */
#include "test/support/private_tmp.h"

#include <errno.h>
#include <sched.h>
#include <string.h>
#include <sys/mount.h>

#include <thread>

namespace kiv_test {

std::string WithPrivateTmp(const std::function<void()>& body) {
  std::string failure;
  std::thread isolated([&] {
    // Mounts are made private before the tmpfs is mounted, or it could propagate to the parent
    // namespace.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", 0, "size=64m") != 0) {
      failure = std::string("no private /tmp: ") + strerror(errno);
      return;
    }
    body();
  });
  isolated.join();
  return failure;
}

}  // namespace kiv_test
