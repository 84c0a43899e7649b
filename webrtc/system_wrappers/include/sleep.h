#ifndef WEBRTC_SYSTEM_WRAPPERS_INCLUDE_SLEEP_H_
#define WEBRTC_SYSTEM_WRAPPERS_INCLUDE_SLEEP_H_

namespace webrtc {

// Suspends the calling thread; an interrupted sleep is not resumed.
void SleepMs(int msecs);

}  // namespace webrtc

#endif  // WEBRTC_SYSTEM_WRAPPERS_INCLUDE_SLEEP_H_
