#include "ua/api/sdk_impl/sdk_join_leave.h"

#include "ua/api/log_impl/log_serialize/log_uploader.h"
#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/modules/sdk_status.h"
#include "ua/api/sdk_impl/sdk_connection_monitor.h"
#include "ua/api/sdk_impl/sdk_credentials.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/sdk_invoke_contexts.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_media_provider.h"
#include "ua/api/sdk_impl/sdk_remote_config.h"
#include "ua/api/sdk_impl/sdk_statistics_cycle.h"
#include "ua/api/sdk_impl/sdk_stream_operations.h"
#include "ua/api/stats_impl/stats_report.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/helpers.h"

using webrtc::KivGlobalConfig;

SdkJoinLeave::SdkJoinLeave(Owner* owner, const Collaborators& collaborators, bool conf_flag,
                           uint32_t signal_mode)
    : owner_(owner),
      looper_(collaborators.looper),
      events_(collaborators.events),
      provider_(collaborators.provider),
      invoke_contexts_(collaborators.invoke_contexts),
      remote_config_(collaborators.remote_config),
      credentials_(collaborators.credentials),
      statistics_(collaborators.statistics),
      monitor_(collaborators.monitor),
      stream_operations_(collaborators.stream_operations),
      status_(collaborators.status),
      network_quality_(collaborators.network_quality),
      report_(collaborators.report),
      conf_flag_(conf_flag),
      mThisJoinSignalMode(signal_mode) {}

int SdkJoinLeave::JoinRoom(const std::string& display_name) {
  SDK_LOG(LS_INFO) << "JoinRoom---display_name=" << display_name;
  KivGlobalConfig::ResetStatus();
  return JoinRoomInternal(rtc::CreateRandomString(16), display_name);
}

int SdkJoinLeave::JoinRoom(const JoinRequestInfo& request, const std::string& display_name) {
  SDK_LOG(LS_INFO) << "JoinRoom---display_name=" << display_name;
  KivGlobalConfig::ResetStatus();
  const std::string invoke_id = rtc::CreateRandomString(16);
  auto context = std::make_shared<SdkInvokeContexts::Context>();
  context->text = display_name;
  {
    rtc::MutexLock hold(&join_mutex_);
    join_request_ = request;
    join_display_name_ = display_name;
  }
  invoke_contexts_->Add(invoke_id, context);
  owner_->GslbInternal(invoke_id, request);
  return 0;
}

JoinConfig SdkJoinLeave::MakeJoinConfig(const std::string& display_name) {
  const EngineSwitchConfig engine = remote_config_->engine_switches();
  const QualitySwitchConfig quality = remote_config_->quality_switches();
  JoinConfig config;
  config.simulcast = engine.enable_simulcast;
  config.conf_flag = conf_flag_;
  config.display_name = display_name;
  config.singlestream = quality.enable_1v1_singlestream;
  config.bwe_status_report = quality.enable_bwe_status_report;
  config.channel_profile = owner_->channel_profile();
  config.client_role = owner_->client_role();
  config.adapt_nack_rs = quality.enable_video_adapt_nack_rs != 0;
  statistics_->set_join_simulcast(engine.enable_simulcast);
  return config;
}

JoinDirectInfo SdkJoinLeave::MakeJoinDirectInfo(const AuthInfo& auth, const JoinConfig& config) {
  JoinDirectInfo info;
  info.room = auth.channel;
  info.userid = auth.user_id;
  info.appid = auth.appid;
  info.nonce = auth.nonce;
  info.timestamp = auth.timestamp;
  info.token = auth.token;
  info.session = auth.session;
  info.tokenSid = !auth.generate_session;
  info.gslb = auth.gslb;
  info.gslbAddresses = auth.gslbAddresses;
  info.agent = auth.agent;
  info.agentAddresses = auth.agentAddresses;
  info.tcpTurn = auth.tcpTurn;
  info.downlinkSimulcastCamera = config.simulcast;
  info.subSuperStreamEnable = config.conf_flag;
  info.displayName = config.display_name;
  info.enable1v1Singlestream = config.singlestream;
  info.enableBweStatusReport = config.bwe_status_report;
  info.channelProfile = config.channel_profile;
  info.clientRole = config.client_role;
  info.enableVideoAdaptNackRS = config.adapt_nack_rs;
  return info;
}

bool SdkJoinLeave::EnterJoining() {
  // A join may be sent when idle, allocating or after a lost connection.
  const uint32_t state = mState.load();
  if (state != SDK_STATE_IDLE && state != SDK_STATE_ALLOCATING &&
      state != SDK_STATE_CONNECTION_LOST) {
    SDK_LOG(LS_ERROR) << "JoinRoomInternal---mState=" << state;
    return false;
  }
  if (!provider_) {
    SDK_LOG(LS_ERROR) << "JoinRoomInternal---the SDK core has no media provider";
    return false;
  }
  mState = SDK_STATE_JOINING;
  return true;
}

int SdkJoinLeave::JoinRoomInternal(const std::string& invoke_id,
                                   const std::string& display_name) {
  SDK_LOG(LS_INFO) << "JoinRoomInternal---display_name=" << display_name;
  if (!EnterJoining()) return SDK_RESULT_WRONG_STATE_ERROR;
  const JoinConfig config = MakeJoinConfig(display_name);
  report_->EnableStatsTransport(true);
  report_->CollectJoinStart(display_name.c_str(), invoke_id);
  return provider_->JoinChannel(invoke_id, config);
}

int SdkJoinLeave::JoinChannelDirect(const std::string& invoke_id, const AuthInfo& auth) {
  SDK_LOG(LS_INFO) << "JoinChannelDirect---invoke_id=" << invoke_id;
  if (!EnterJoining()) return SDK_RESULT_WRONG_STATE_ERROR;
  std::string display_name;
  if (std::shared_ptr<SdkInvokeContexts::Context> context = invoke_contexts_->Find(invoke_id))
    display_name = context->text;
  const JoinConfig config = MakeJoinConfig(display_name);
  report_->EnableStatsTransport(true);
  report_->CollectJoinStart(display_name.c_str(), invoke_id);
  return provider_->JoinChannelDirect(invoke_id, MakeJoinDirectInfo(auth, config));
}

void SdkJoinLeave::FailJoinAfterAllocation(int code) {
  mState = SDK_STATE_IDLE;
  report_->EnableStatsTransport(false);
  events_->OnJoinChannelResult(code);
  LogUpLoader::Instance()->FinishSessionLog();
}

void SdkJoinLeave::SwitchToHttps(int report_value) {
  mState = SDK_STATE_IDLE;
  mThisJoinSignalMode = 1;
  LogUpLoader::Instance()->FinishSessionLog();
  KivGlobalConfig::signal_mode_ = report_value;
  JoinRequestInfo request;
  std::string display_name;
  {
    rtc::MutexLock hold(&join_mutex_);
    request = join_request_;
    display_name = join_display_name_;
  }
  JoinRoom(request, display_name);
}

void SdkJoinLeave::LeaveOnDestruction() {
  const uint32_t state = mState.load();
  const bool in_channel = state == SDK_STATE_JOINING || state == SDK_STATE_JOINED;
  if (in_channel) report_->MarkLeaveStart();
  if (in_channel && provider_) provider_->LeaveChannel(rtc::CreateRandomString(16));
  mState = SDK_STATE_DESTROYED;
  report_->EnableStatsTransport(false);
}

void SdkJoinLeave::LimitLogUploadAfterLargeCalls() {
  if (provider_ && provider_->MaxClientCount() > kLargeCallClientCount) {
    LogUpLoader::Instance()->SetUploadFileSizeLimit(kLargeCallUploadLimitBytes);
  }
}

int SdkJoinLeave::LeaveChannel() {
  report_->ReportLeave();
  LimitLogUploadAfterLargeCalls();
  Post("KivSDKInterfaceImpl::LeaveChannel", [this] { LeaveChannelTask(); });
  return 0;
}

int SdkJoinLeave::LeaveChannel(int64_t timeout_ms) {
  report_->ReportLeave();
  LimitLogUploadAfterLargeCalls();
  Post("KivSDKInterfaceImpl::LeaveChannel",
       [this, timeout_ms] { LeaveChannelTimeoutTask(timeout_ms); });
  return 0;
}

bool SdkJoinLeave::EnterLeaving() {
  const uint32_t state = mState.load();
  SDK_LOG(LS_INFO) << "LeaveChannel::mState=" << state;
  if (state != SDK_STATE_ALLOCATING && state != SDK_STATE_JOINING &&
      state != SDK_STATE_JOINED && state != SDK_STATE_CONNECTION_LOST) {
    events_->OnLeaveChannelResult(SDK_RESULT_WRONG_STATE_ERROR);
    return false;
  }
  mState = SDK_STATE_LEAVING;
  report_->EnableStatsTransport(true);
  report_->MarkLeaveStart();
  return true;
}

void SdkJoinLeave::LeaveChannelTask() {
  if (!EnterLeaving()) return;
  const int code = provider_ ? provider_->LeaveChannel(rtc::CreateRandomString(16))
                             : SDK_RESULT_WRONG_STATE_ERROR;
  monitor_->CancelConnectionLostCheck();
  monitor_->ResetConnectionMonitors();
  ResetChannelState();
  stream_operations_->ForgetAwaitedResult();
  stream_operations_->ResetStreamsOnLeave(false);
  if (code != 0) events_->OnLeaveChannelResult(code);
}

void SdkJoinLeave::LeaveChannelTimeoutTask(int64_t timeout_ms) {
  if (!EnterLeaving()) return;
  stream_operations_->ForgetAwaitedResult();
  monitor_->CancelConnectionLostCheck();
  monitor_->ResetConnectionMonitors();
  ResetChannelState();
  if (provider_) provider_->LeaveChannel(rtc::CreateRandomString(16), timeout_ms);
  stream_operations_->ResetStreamsOnLeave(true);
}

void SdkJoinLeave::ResetChannelState() {
  owner_->StopRecordingOnLeave();
  statistics_->Stop();
  if (provider_) provider_->ClearStatsList();
  credentials_->Stop();
  remote_config_->StopRemoteConfigFetch();
  stream_operations_->ClearStreamOperations();
  // The publish stream forgets its call id with every reset, the time-out
  // leave's included: a publish after the next join is not "publish already".
  stream_operations_->ResetPublishStream();
  if (status_) status_->Reset();
  if (network_quality_) network_quality_->Reset();
  report_->ClearSamples();
}

void SdkJoinLeave::OnJoinChannelResult(const std::string& invoke_id, int result,
                                       const std::string& transaction_id) {
  Post("KivSDKInterfaceImpl::OnJoinChannelResult", [this, invoke_id, result, transaction_id] {
    JoinResultTask(invoke_id, result, transaction_id);
  });
}

void SdkJoinLeave::OnLeaveChannelResult(const std::string&, int result,
                                        const std::string& transaction_id) {
  Post("KivSDKInterfaceImpl::OnLeaveChannelResult",
       [this, result, transaction_id] { LeaveResultTask(result, transaction_id); });
}

void SdkJoinLeave::JoinResultTask(const std::string& invoke_id, int result,
                                  const std::string& transaction_id) {
  if (mThisJoinSignalMode == 2 && result != 0 && mState.load() <= SDK_STATE_JOINING) {
    SDK_LOG(LS_INFO) << "SwitchToHttps reason result " << result;
    SwitchToHttps(22);
    return;
  }
  report_->ReportGslbResult(result);
  report_->CollectJoinResult(result, transaction_id, invoke_id);
  report_->EnableStatsTransport(result == 0);
  const StsUpdateFlags flags{true, true};
  credentials_->Refresh();
  RTC_LOG_TAG(LS_INFO, "OnJoinChannelResult")
      << "StsUpdateInternal, vesk:" << std::boolalpha << flags.veskToken
      << ", brix:" << flags.brixToken;
  mState = result == 0 ? SDK_STATE_JOINED : SDK_STATE_IDLE;
  events_->OnJoinChannelResult(result);
  if (result != 0) {
    events_->OnConnStatusChange(5, 8);
    LogUpLoader::Instance()->FinishSessionLog();
    return;
  }
  statistics_->Start();
  events_->OnConnStatusChange(3, 9);
}

void SdkJoinLeave::LeaveResultTask(int result, const std::string& transaction_id) {
  report_->CollectLeaveResult(result, transaction_id);
  events_->OnConnStatusChange(1, 10);
  if (mState.load() != SDK_STATE_LEAVING) return;
  report_->EnableStatsTransport(false);
  mState = SDK_STATE_IDLE;
  events_->OnLeaveChannelResult(result);
}

void SdkJoinLeave::Post(const std::string& name, std::function<void()> body) {
  PostNamedTask(looper_, name, std::move(body));
}
