#ifndef TEST_SUPPORT_LIVE_THREADS_H_
#define TEST_SUPPORT_LIVE_THREADS_H_

#include <string>

namespace kiv_test {

// How many threads of this process carry `name` (cut to 15 characters, as
// the system keeps it) and have not begun to exit; -1 when /proc cannot be
// read. A thread that was joined a moment ago may still be listed by the
// kernel while it finishes its exit, so listed threads that are exiting are
// not counted.
int LiveThreadsNamed(const std::string& name);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_LIVE_THREADS_H_
