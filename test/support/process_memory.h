#ifndef TEST_SUPPORT_PROCESS_MEMORY_H_
#define TEST_SUPPORT_PROCESS_MEMORY_H_

#include <sys/types.h>

namespace kiv_test {

// The resident set of process `pid` in KiB (VmRSS of /proc/<pid>/status);
// -1 when the process or the line is gone.
long ResidentKib(pid_t pid);

// How many threads process `pid` has (Threads of /proc/<pid>/status); -1
// when the process or the line is gone.
long ThreadCount(pid_t pid);

// How many descriptors process `pid` holds open (the entries of
// /proc/<pid>/fd); -1 when they cannot be listed.
long OpenDescriptors(pid_t pid);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_PROCESS_MEMORY_H_
