#include "ua/signal/quorix/quorix_client_transaction_core.h"

#include "webrtc/rtc_base/logging.h"

QuorixClientTransactionCore::QuorixClientTransactionCore(
    const std::string& transaction_id, const std::string& invoke_id, int32_t type,
    std::vector<int64_t> response_timeouts_ms, std::shared_ptr<LooperHandle> looper_handle)
    : timer_("uac", transaction_id, std::move(looper_handle)),
      schedule_(std::move(response_timeouts_ms)),
      transaction_id_(transaction_id),
      invoke_id_(invoke_id),
      type_(type) {}

QuorixClientTransactionCore::~QuorixClientTransactionCore() = default;

void QuorixClientTransactionCore::terminate() {
  state_ = kTerminated;
  timer_.Cancel();
}

bool QuorixClientTransactionCore::Sendable() const {
  if (state_ < kTerminated) return true;
  RTC_LOG(LS_ERROR) << "failed send quorix signal, transaction state error";
  return false;
}

bool QuorixClientTransactionCore::RefusedByTransport() {
  RTC_LOG(LS_ERROR) << "failed send quorix signal, transport error";
  terminate();
  return false;
}

void QuorixClientTransactionCore::Waiting(int64_t delay_ms, std::function<void()> on_timer) {
  state_ = kWaiting;
  timer_.Arm(delay_ms, std::move(on_timer));
}

bool QuorixClientTransactionCore::NextAttempt() {
  timer_.Forget();
  if (schedule_.Advance()) return true;
  state_ = kTerminated;
  return false;
}
