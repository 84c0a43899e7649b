// Server allocation: the allocation task and the allocation results.
#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/modules/sdk_status.h"
#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/stats_impl/stats_report.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/timeutils.h"

int KivSDKInterfaceImpl::Gslb(const JoinRequestInfo& request) {
  GslbInternal(rtc::CreateRandomString(16), request);
  return 0;
}

int KivSDKInterfaceImpl::GslbInternal(const std::string& invoke_id,
                                      const JoinRequestInfo& request) {
  Post("KivSDKInterfaceImpl::GslbInternal",
       [this, invoke_id, request] { GslbTask(invoke_id, request); });
  return 0;
}

void KivSDKInterfaceImpl::GslbTask(const std::string& invoke_id,
                                   const JoinRequestInfo& request) {
  const uint32_t state = this->state();
  if (state == SDK_STATE_ALLOCATING || state == SDK_STATE_JOINING ||
      state == SDK_STATE_JOINED) {
    SDK_LOG(LS_ERROR) << "JoinRoom---error mState= " << state;
    return;
  }
  // The join report that opens the participation goes out at once.
  stats_report_->FlushNextEvent();
  SdkAllocation::PrintInfo(request);
  AuthInfo auth = allocation_->MakeAuthInfo(request);
  if (sdk_status_) sdk_status_->UpdateLocalUserid(auth.user_id);
  if (network_quality_) network_quality_->UpdateLocalUserid(auth.user_id);
  const uint32_t mode = signal_mode();
  SDK_LOG(LS_INFO) << "GslbInternal---authInfo.generate_session=" << auth.generate_session
                   << ", authInfo.session=" << auth.session << ",signal mode=" << mode;
  auth.gslb = request.gslb;
  auth.agent = request.agent;
  auth.tcpTurn = engine_switches().enable_tcp_turn;
  auth.channelProfile = channel_profile();
  SDK_LOG(LS_INFO) << "auth info channel profle : " << auth.channelProfile;
  proxy->OnConnStatusChange(2, 11);

  const int64_t dns_start_ms = rtc::TimeMillis();
  const bool resolved = allocation_->ResolveServers(mode, &auth);
  stats_report_->RecordDnsResult(resolved ? 0 : SDK_RESULT_DNS_FAILED,
                                 rtc::TimeMillis() - dns_start_ms);
  stats_report_->EnableStatsTransport(true);
  ShareReportIdentity(auth, mode != 2);
  ReportJoinStart(auth);
  credentials_->StartAsync(auth);
  // The session's log file is named, and uploaded, after this session.
  LogUpLoader* uploader = LogUpLoader::Instance();
  uploader->SetUploadEnabled(true);
  uploader->SetUploadAppID(auth.appid);
  uploader->SetUploadSessionID(auth.session);
  int log_file_error = 0;
  std::string log_file_error_text;
  uploader->TakeLogFileError(&log_file_error, &log_file_error_text);
  if (log_file_error != 0) CollectLogFileError(auth.session, log_file_error, log_file_error_text);

  auto send_request = [&] {
    if (mode != 2) {
      Gslb(invoke_id, auth);
      return;
    }
    const int code = join_leave_->JoinChannelDirect(invoke_id, auth);
    if (code != 0) {
      invoke_contexts_.Take(invoke_id);
      join_leave_->FailJoinAfterAllocation(code);
    }
  };
  if (remote_config_->avconf_ready()) {
    send_request();
    remote_config_->FetchAvConfAsync(auth);
  } else {
    remote_config_->FetchAvConfInternal(auth, true);
    send_request();
  }
}

void KivSDKInterfaceImpl::ShareReportIdentity(const AuthInfo& auth, bool allocation) {
  stats_report_->SetSharedInfo(auth.session, auth.channel, auth.appid, auth.user_id,
                               GetSDKVersion(), GetExtraValue("user_specified_groupid"));
  stats_report_->SetEnvironment(StatsEnvironmentName(environment_));
  SDKEventListener* listener = event_proxy();
  stats_report_->CollectDeviceInfo([listener] { return listener->OnCollectPlatformProfile(); });
  // The load sampling asks the listener only after an allocation; a direct
  // join leaves the callable as it was.
  if (allocation) stats_report_->SetReportCallback([listener] { return listener->GetLoadReport(); });
}

void KivSDKInterfaceImpl::ReportJoinStart(const AuthInfo& auth) {
  StatsJoinInfo join;
  join.channel_id = auth.channel;
  join.user_id = auth.user_id;
  join.app_id = auth.appid;
  join.nonce = auth.nonce;
  join.timestamp = auth.timestamp;
  join.token = auth.token;
  join.session_id = auth.session;
  stats_report_->ReportJoinInfo(join, GetSDKVersion());
}

int KivSDKInterfaceImpl::Gslb(const std::string& invoke_id, const AuthInfo& auth) {
  join_leave_->EnterAllocating();
  SDK_LOG(LS_INFO) << "Gslb";
  if (!SdkAllocation::AuthInfoComplete(auth)) {
    // The line names the request without its nonce and token.
    SDK_LOG(LS_ERROR) << "GSLB Parameter Invalid, channel:" << auth.channel
                      << ", user_id:" << auth.user_id << ", appid:" << auth.appid
                      << ", gslb's size:" << auth.gslb.size() << ", timestamp:" << auth.timestamp;
    OnGslbResult(invoke_id, SDK_RESULT_INVALID_PARAMETER);
    return SDK_RESULT_INVALID_PARAMETER;
  }
  if (!media_provider_) {
    SDK_LOG(LS_ERROR) << "Gslb---the SDK core has no media provider";
    OnGslbResult(invoke_id, SDK_RESULT_WRONG_STATE_ERROR);
    return SDK_RESULT_WRONG_STATE_ERROR;
  }
  stats_report_->MarkGslbStart();
  return media_provider_->Gslb(auth, invoke_id);
}

void KivSDKInterfaceImpl::OnGslbResult(const std::string& invoke_id, int result) {
  Post("KivSDKInterfaceImpl::OnGslbResult",
       [this, invoke_id, result] { GslbResultTask(invoke_id, result); });
}

void KivSDKInterfaceImpl::OnGslbResult(const std::string& invoke_id, int result,
                                       const std::vector<std::string>& pull_streams) {
  Post("KivSDKInterfaceImpl::OnGslbResult", [this, invoke_id, result, pull_streams] {
    LiveGslbResultTask(invoke_id, result, pull_streams);
  });
}

void KivSDKInterfaceImpl::CollectGslbResult(int result) {
  if (result != 0) stats_report_->ReportGslbResult(result);
  stats_report_->CollectGslbResult(result);
  stats_report_->CollectGslbRetryInfo(media_provider_ ? media_provider_->GetEngineStats()
                                                      : QuorixConnectInfo());
}

void KivSDKInterfaceImpl::GslbResultTask(const std::string& invoke_id, int result) {
  std::shared_ptr<InvokeContext> context = invoke_contexts_.Take(invoke_id);
  CollectGslbResult(result);
  if (result != 0) proxy->OnConnStatusChange(5, 6);
  else proxy->OnConnStatusChange(2, 7);
  SDK_LOG(LS_INFO) << "OnGslbResult, result:" << result;
  if (!context) {
    proxy->OnGslbResult(result);
    return;
  }
  if (result != 0) {
    join_leave_->FailJoinAfterAllocation(result);
    return;
  }
  const int code = join_leave_->JoinRoomInternal(invoke_id, context->text);
  if (code != 0) join_leave_->FailJoinAfterAllocation(code);
}

void KivSDKInterfaceImpl::LiveGslbResultTask(const std::string& invoke_id, int result,
                                             const std::vector<std::string>& pull_streams) {
  std::shared_ptr<InvokeContext> context = invoke_contexts_.Take(invoke_id);
  CollectGslbResult(result);
  SDK_LOG(LS_INFO) << "OnLiveGslbResult, result:" << result;
  if (!context) {
    proxy->OnGslbResult(result);
    return;
  }
  if (result != 0) {
    join_leave_->EnterIdle();
    stats_report_->EnableStatsTransport(false);
    proxy->OnLiveStreamingSignalingResult(result);
    return;
  }
  const int code = StartLiveStreamingInternal(pull_streams);
  if (code != 0) {
    join_leave_->EnterIdle();
    proxy->OnLiveStreamingSignalingResult(code);
    SDK_LOG(LS_INFO) << "OnLiveStreamingSignalingResult " << code;
  }
}
