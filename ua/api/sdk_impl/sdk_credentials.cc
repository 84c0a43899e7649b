#include "ua/api/sdk_impl/sdk_credentials.h"

#include <algorithm>
#include <utility>

#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/ntp_impl/server_ntp_time_impl.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/sdk_allocation.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

constexpr int kMaxStsRetries = 3;
constexpr int64_t kStsRetryStepMs = 30000;
constexpr int64_t kAbnormalExpirationDelaySeconds = 1200;
constexpr char kTimerTaskName[] = "StsUpdateInternal";

}  // namespace

SdkCredentials::SdkCredentials(const LooperHandle* looper, SdkMediaProvider* provider,
                               std::function<bool()> destroyed)
    : looper_(looper), provider_(provider), destroyed_(std::move(destroyed)) {}

SdkCredentials::~SdkCredentials() {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  if (job_.valid()) job_.wait();
}

void SdkCredentials::StartAsync(const AuthInfo& auth) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  {
    rtc::MutexLock hold(&mutex_);
    auth_info_ = auth;
  }
  // Replacing the future waits for a job still running.
  if (job_.valid()) job_.wait();
  job_ = std::async(std::launch::async,
                    [this, auth] { StsUpdateInternal(auth, StsUpdateFlags{true, true}); });
}

void SdkCredentials::Refresh() { StsUpdateInternal(auth(), StsUpdateFlags{true, true}); }

void SdkCredentials::Stop() {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  Looper::RemoveByName(looper_, kTimerTaskName);
  if (job_.valid()) job_.wait();
}

AuthInfo SdkCredentials::auth() const {
  rtc::MutexLock hold(&mutex_);
  return auth_info_;
}

int SdkCredentials::StsUpdateInternal(const AuthInfo& auth, const StsUpdateFlags& flags) {
  SDK_LOG(LS_INFO) << "UpdateSts";
  if (destroyed_()) {
    SDK_LOG(LS_INFO) << "StsUpdateInternal sdk state error";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  const std::string invoke_id = rtc::CreateRandomString(16);
  {
    rtc::MutexLock hold(&mutex_);
    sts_invoke_id_ = invoke_id;
  }
  if (!SdkAllocation::AuthInfoComplete(auth)) {
    SDK_LOG(LS_ERROR) << "StsUpdate Parameter Invalid, channel:" << auth.channel
                      << ", user_id:" << auth.user_id << ", appid:" << auth.appid
                      << ", gslb info size:" << auth.gslb.size()
                      << ", timestamp:" << auth.timestamp;
    OnStsUpdateResult(invoke_id, SDK_RESULT_STS_PARAMETER_INVALID, VeskStsInfo(), BrixStsInfo());
    return SDK_RESULT_INVALID_PARAMETER;
  }
  if (!provider_) {
    SDK_LOG(LS_ERROR) << "StsUpdateInternal---the SDK core has no media provider";
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  return provider_->StsUpdate(auth, invoke_id, flags);
}

void SdkCredentials::OnStsUpdateResult(const std::string& invoke_id, int result,
                                       const VeskStsInfo& vesk, const BrixStsInfo& brix) {
  RTC_CHECK(invoke_id.length() != 0);
  PostNamedTask(looper_, "KivSDKInterfaceImpl::OnStsUpdateResult",
                [this, invoke_id, result, vesk, brix] {
                  StsResultTask(invoke_id, result, vesk, brix);
                });
}

void SdkCredentials::ScheduleStsUpdate(int64_t delay_ms) {
  // At most one refresh waits at any time, so a join's two starts (the
  // allocation task and the join result) make one chain, not two.
  Looper::RemoveByName(looper_, kTimerTaskName);
  const AuthInfo record = auth();
  // A far expiration must not wrap the looper's 32-bit delay.
  const int64_t bounded_ms = std::min<int64_t>(delay_ms, UINT32_MAX);
  PostNamedTaskDelayed(looper_, kTimerTaskName,
                       [this, record] { StsUpdateInternal(record, StsUpdateFlags{true, true}); },
                       static_cast<uint32_t>(bounded_ms));
}

void SdkCredentials::StsResultTask(const std::string& invoke_id, int result,
                                   const VeskStsInfo& vesk, const BrixStsInfo& brix) {
  RTC_DCHECK_RUN_ON(&looper_checker_);
  if (stats_report_) stats_report_->ReportStsResult(result, 1);
  {
    rtc::MutexLock hold(&mutex_);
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
  // The credentials go to the statistics and the log uploader; they are
  // never logged.
  LogUpLoader::Instance()->SetSecurityToken(brix.access_key_id, brix.access_key_secret,
                                            brix.security_token, brix.region_endpoint,
                                            brix.bucket_name);
  if (stats_report_) {
    stats_report_->SetBrixTarget(brix.bucket_name, brix.region_endpoint);
    stats_report_->SetLogCredentials(vesk.access_key_id, vesk.access_key_secret,
                                     vesk.security_token, vesk.region_endpoint, vesk.project,
                                     vesk.log_store_stats);
  }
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
