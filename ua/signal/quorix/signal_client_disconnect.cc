/*
 * Keeps one atomic flag, so threads can set and read it without a lock.
 */
#include "ua/signal/quorix/signal_client_disconnect.h"

#include <atomic>

#include "webrtc/rtc_base/logging.h"

namespace {
std::atomic<bool> signal_client_disconnect_{false};
}  // namespace

void SetSignalClientDisconnect(bool disconnected) { signal_client_disconnect_ = disconnected; }

bool GetSignalClientDisconnect() {
  // Loaded once, so the logged and returned values agree.
  const bool disconnected = signal_client_disconnect_;
  RTC_LOG(LS_VERBOSE) << "signal_client_disconnect_---ret=" << disconnected;
  return disconnected;
}
