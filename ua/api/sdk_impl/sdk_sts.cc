// Temporary credentials: one refresh chain per participation, and local
// clock changes.
#include <time.h>

#include <stdint.h>

#include <algorithm>
#include <future>

#include "ua/api/ntp_impl/server_ntp_time_impl.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/sdk_log.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr int kMaxStsRetries = 3;
constexpr int64_t kStsRetryStepMs = 30000;
constexpr int64_t kAbnormalExpirationDelaySeconds = 1200;


}  // namespace

void KivSDKInterfaceImpl::StartAsyncStsUpdate(const AuthInfo& auth) {
  // Replacing the future waits for a job still running.
  if (join_future_.valid()) join_future_.wait();
  join_future_ = std::async(std::launch::async, [this, auth] {
    StsUpdateInternal(auth, StsUpdateFlags{true, true});
  });
}

int KivSDKInterfaceImpl::StsUpdateInternal(const AuthInfo& auth, const StsUpdateFlags& flags) {
  SDK_LOG(LS_INFO) << "UpdateSts";
  if (mState.load() == SDK_STATE_DESTROYED) {
    SDK_LOG(LS_INFO) << "StsUpdateInternal sdk state error";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  const std::string invoke_id = rtc::CreateRandomString(16);
  {
    rtc::MutexLock hold(&sts_mutex_);
    sts_invoke_id_ = invoke_id;
  }
  if (!AuthInfoComplete(auth)) {
    SDK_LOG(LS_ERROR) << "StsUpdate Parameter Invalid, channel:" << auth.channel
                      << ", user_id:" << auth.user_id << ", appid:" << auth.appid
                      << ", gslb info size:" << auth.gslb.size()
                      << ", timestamp:" << auth.timestamp;
    OnStsUpdateResult(invoke_id, SDK_RESULT_STS_PARAMETER_INVALID, VeskStsInfo(), BrixStsInfo());
    return SDK_RESULT_INVALID_PARAMETER;
  }
  if (!media_provider_) {
    SDK_LOG(LS_ERROR) << "StsUpdateInternal---media provider not available yet";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  return media_provider_->StsUpdate(auth, invoke_id, flags);
}

void KivSDKInterfaceImpl::OnStsUpdateResult(const std::string& invoke_id, int result,
                                            const VeskStsInfo& vesk, const BrixStsInfo& brix) {
  RTC_CHECK(invoke_id.length() != 0);
  Post("KivSDKInterfaceImpl::OnStsUpdateResult", [this, invoke_id, result, vesk, brix] {
    StsResultTask(invoke_id, result, vesk, brix);
  });
}

void KivSDKInterfaceImpl::ScheduleStsUpdate(int64_t delay_ms) {
  // At most one refresh waits at any time, so a join's two starts (the
  // allocation task and the join result) make one chain, not two.
  Looper::RemoveByName(looper_handle(), "StsUpdateInternal");
  const AuthInfo auth = CurrentAuthInfo();
  // A far expiration must not wrap the looper's 32-bit delay.
  const int64_t bounded_ms = std::min<int64_t>(delay_ms, UINT32_MAX);
  PostNamedTaskDelayed(looper_handle(), "StsUpdateInternal",
                       [this, auth] { StsUpdateInternal(auth, StsUpdateFlags{true, true}); },
                       static_cast<uint32_t>(bounded_ms));
}

void KivSDKInterfaceImpl::StsResultTask(const std::string& invoke_id, int result,
                                        const VeskStsInfo& vesk, const BrixStsInfo&) {
  {
    rtc::MutexLock hold(&sts_mutex_);
    // A newer request supersedes this one: its own result continues the chain.
    if (invoke_id != sts_invoke_id_) {
      SDK_LOG(LS_INFO) << "StsUpdate result of a superseded request dropped";
      return;
    }
  }
  if (result != 0) {
    ++sts_retry_count_;
    SDK_LOG(LS_ERROR) << "StsUpdate failed times: " << sts_retry_count_;
    if (sts_retry_count_ > kMaxStsRetries) return;
    ScheduleStsUpdate(sts_retry_count_ * kStsRetryStepMs);
    return;
  }
  // The credentials go to the statistics transport and the log uploader once
  // those exist; they are never logged.
  int64_t now;
  ServerNtpTimeImpl* ntp = ServerNtpTimeImpl::Instance();
  if (ntp->IsServerTimeValid() == 1) {
    now = ntp->GetServerTimeSeconds();
    SDK_LOG(LS_INFO) << "StsUpdateInternal use ntp time calculate delay: " << now;
  } else {
    now = rtc::TimeUTCMicros() / 1000000;
    SDK_LOG(LS_INFO) << "StsUpdateInternal use local time calculate delay: " << now;
  }
  const int64_t expiration = static_cast<int64_t>(vesk.expiration);
  int64_t delay;
  if (expiration > now) {
    delay = (expiration - now) / 3;
  } else {
    delay = kAbnormalExpirationDelaySeconds;
    SDK_LOG(LS_ERROR) << "StsUpdateInternal vesk expiration abnormal, current timestamp: " << now
                      << " delay: " << delay;
  }
  SDK_LOG(LS_INFO) << "StsUpdateInternal vesk expiration is " << expiration
                   << "current timestamp is " << now;
  SDK_LOG(LS_INFO) << "StsUpdateInternal will called again after: " << delay;
  ScheduleStsUpdate(delay * 1000);
  sts_retry_count_ = 0;
}

void KivSDKInterfaceImpl::NotifyLocalTimeChanged() {
  SDK_LOG(LS_INFO) << "NotifyLocalTimeChanged";
  Post("KivSDKInterfaceImpl::NotifyLocalTimeChanged",
       [] { ServerNtpTimeImpl::Instance()->OnLocalTimeChanged(); });
}
