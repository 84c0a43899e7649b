/*
 * Keeps two outage start times and one plain flag for the whole process. Setters store a value;
 * the two disconnect queries compare the stored start with the current time on each call, so their
 * answer turns true without another write.
 */
#include "webrtc/api/connection_flags.h"

#include <atomic>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr int64_t kIceDisconnectMs = 8000;
constexpr int64_t kRemoteDisconnectMs = 12000;

// Atomics: the flags are written and read on different threads.
std::atomic<int64_t> ice_disconnect_start_ms{0};
std::atomic<bool> network_disconnect_flag{false};
std::atomic<int64_t> remote_disconnect_start_ms{0};

bool LongerAgoThan(int64_t start_ms, int64_t limit_ms) {
  // The start is passed by value, so both tests see one reading of the atomic. With start 1000 and
  // limit 8000, time 9000 gives false and 9001 true.
  return start_ms != 0 && rtc::TimeMillis() - start_ms > limit_ms;
}

}  // namespace

void SetIceDisconnectStartTime(int64_t time_ms) { ice_disconnect_start_ms = time_ms; }

bool is_ice_network_disconnect() {
  const bool value = LongerAgoThan(ice_disconnect_start_ms, kIceDisconnectMs);
  RTC_LOG(LS_VERBOSE) << "is_ice_network_disconnect---ret=" << (value ? 1 : 0);
  return value;
}

void SetNetworkDisconnectFlag(bool flag) { network_disconnect_flag = flag; }

bool GetNetworkDisconnectFlag() { return network_disconnect_flag; }

void SetRemoteDisconnectStartTime(int64_t time_ms) { remote_disconnect_start_ms = time_ms; }

bool is_remote_network_disconnect() {
  const bool value = LongerAgoThan(remote_disconnect_start_ms, kRemoteDisconnectMs);
  RTC_LOG(LS_VERBOSE) << "is_remote_network_disconnect---ret=" << (value ? 1 : 0);
  return value;
}
