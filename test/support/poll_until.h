#ifndef TEST_SUPPORT_POLL_UNTIL_H_
#define TEST_SUPPORT_POLL_UNTIL_H_

#include <functional>

namespace kiv_test {

// Looks at |done| every |interval_ms| of real time until it holds or
// |timeout_ms| passed; whether it held. For readings of other processes
// (their logs, files, counters), which change through no event a test could
// await.
bool PollUntil(const std::function<bool()>& done, int timeout_ms, int interval_ms = 50);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_POLL_UNTIL_H_
