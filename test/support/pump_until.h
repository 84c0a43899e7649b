#ifndef TEST_SUPPORT_PUMP_UNTIL_H_
#define TEST_SUPPORT_PUMP_UNTIL_H_

#include <functional>

namespace kiv_test {

// Runs the calling thread's messages and socket events until |done| holds
// or |timeout_ms| of real time have passed; whether |done| held. Works
// under a fake clock too.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 10000);

// Runs every message posted to the calling thread before the call, in
// order. ProcessMessages(0) alone may stop after the first one once a
// millisecond of real time has passed, as it does on a loaded machine.
bool RunPosted();

// Runs what is due now in |hops| rounds, a millisecond of real time apart,
// so that a loopback request, its answer and the answer's handling all get
// their turn while a fake clock stands still.
void RunDueHops(int hops = 4);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_PUMP_UNTIL_H_
