#ifndef TEST_SUPPORT_PROCESS_GONE_H_
#define TEST_SUPPORT_PROCESS_GONE_H_

#include <sys/types.h>

namespace kiv_test {

// Waits up to `timeout_ms` (0: looks once) for `pid` to be gone. Gone means
// reaped too: kill(2) still finds a zombie.
bool ProcessGone(pid_t pid, int timeout_ms);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_PROCESS_GONE_H_
