#include "ua/signal/quorix/quorix_transaction_timer.h"

#include <cctype>

#include "webrtc/rtc_base/logging.h"

QuorixTransactionTimer::QuorixTransactionTimer(const char* kind, const std::string& tid,
                                               std::shared_ptr<LooperHandle> looper_handle)
    : kind_(kind), tid_(tid), looper_handle_(std::move(looper_handle)) {}

QuorixTransactionTimer::~QuorixTransactionTimer() {
  std::string capitalised = kind_;
  capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
  Remove(capitalised);
}

void QuorixTransactionTimer::Arm(int64_t delay_ms, std::function<void()> on_timer) {
  RTC_LOG(LS_VERBOSE) << "set " << kind_ << " transaction timer, tid:[" << tid_ << "]";
  if (timer_) Looper::Remove(looper_handle_.get(), timer_);
  timer_ = Looper::ClosureTask::Make(kind_ + "TransactionTimeout", std::move(on_timer));
  Looper::PostDelayed(looper_handle_.get(), timer_, static_cast<uint32_t>(delay_ms));
}

void QuorixTransactionTimer::Cancel() { Remove(kind_); }

void QuorixTransactionTimer::Remove(const std::string& prefix) {
  if (!timer_) return;
  RTC_LOG(LS_VERBOSE) << prefix << "[" << tid_ << "]" << "remove timer";
  Looper::Remove(looper_handle_.get(), timer_);
  timer_.reset();
}
