#ifndef TEST_SUPPORT_SERVICE_LEFTOVERS_H_
#define TEST_SUPPORT_SERVICE_LEFTOVERS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace kiv_test {

// What a core service with this pid left behind: its frame queues
// ("/dev/shm/*_<pid>") and its port hand-off segment. Empty when nothing.
std::vector<std::string> LeftoversOf(pid_t pid);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_SERVICE_LEFTOVERS_H_
