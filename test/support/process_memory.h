#ifndef TEST_SUPPORT_PROCESS_MEMORY_H_
#define TEST_SUPPORT_PROCESS_MEMORY_H_

#include <sys/types.h>

namespace kiv_test {

// The resident set of process `pid` in KiB (VmRSS of /proc/<pid>/status);
// -1 when the process or the line is gone.
long ResidentKib(pid_t pid);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_PROCESS_MEMORY_H_
