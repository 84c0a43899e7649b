#ifndef TEST_SUPPORT_SERVICE_LEFTOVERS_H_
#define TEST_SUPPORT_SERVICE_LEFTOVERS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace kiv_test {

// Names under /dev/shm and the port hand-off segment that belong to the
// service `pid`: empty once it ended cleanly.
std::vector<std::string> ServiceLeftovers(pid_t pid);

// Waits until `pid` is gone, reaped too (kill(2) still finds a zombie);
// false after `timeout_ms`.
bool ProcessGone(pid_t pid, int timeout_ms = 5000);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SERVICE_LEFTOVERS_H_
