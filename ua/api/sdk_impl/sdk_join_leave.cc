// Join and leave: the states of a participation and their results.
#include "ua/api/avconf/fetch_conf.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/modules/sdk_status.h"
#include "ua/api/sdk_impl/sdk_event_proxy.h"
#include "ua/api/sdk_impl/sdk_log.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/media/base/kiv_global_config.h"
#include "webrtc/rtc_base/timeutils.h"

using webrtc::KivGlobalConfig;

int KivSDKInterfaceImpl::JoinRoom(const std::string& display_name) {
  SDK_LOG(LS_INFO) << "JoinRoom---display_name=" << display_name;
  KivGlobalConfig::ResetStatus();
  return JoinRoomInternal(rtc::CreateRandomString(16), display_name);
}

int KivSDKInterfaceImpl::JoinRoom(const JoinRequestInfo& request,
                                  const std::string& display_name) {
  SDK_LOG(LS_INFO) << "JoinRoom---display_name=" << display_name;
  KivGlobalConfig::ResetStatus();
  const std::string invoke_id = rtc::CreateRandomString(16);
  auto context = std::make_shared<InvokeContext>();
  context->text = display_name;
  {
    rtc::MutexLock hold(&api_mutex_);
    join_request_ = request;
    join_display_name_ = display_name;
  }
  invoke_contexts_.Add(invoke_id, context);
  GslbInternal(invoke_id, request);
  return 0;
}

JoinConfig KivSDKInterfaceImpl::MakeJoinConfig(const std::string& display_name) {
  const EngineSwitchConfig engine = engine_switches();
  const QualitySwitchConfig quality = quality_switches();
  JoinConfig config;
  config.simulcast = engine.enable_simulcast;
  config.conf_flag = audio_conf_flag_a_;
  config.display_name = display_name;
  config.singlestream = quality.enable_1v1_singlestream;
  config.bwe_status_report = quality.enable_bwe_status_report;
  config.channel_profile = channel_profile_;
  config.client_role = client_role_;
  config.adapt_nack_rs = quality.enable_video_adapt_nack_rs != 0;
  statistics_->set_join_simulcast(engine.enable_simulcast);
  return config;
}

bool KivSDKInterfaceImpl::EnterJoining() {
  // A join may be sent when idle, allocating or after a lost connection.
  const uint32_t state = mState.load();
  if (state != SDK_STATE_IDLE && state != SDK_STATE_ALLOCATING &&
      state != SDK_STATE_CONNECTION_LOST) {
    SDK_LOG(LS_ERROR) << "JoinRoomInternal---mState=" << state;
    return false;
  }
  if (!media_provider_) {
    SDK_LOG(LS_ERROR) << "JoinRoomInternal---media provider not available yet";
    return false;
  }
  mState = SDK_STATE_JOINING;
  return true;
}

int KivSDKInterfaceImpl::JoinRoomInternal(const std::string& invoke_id,
                                          const std::string& display_name) {
  SDK_LOG(LS_INFO) << "JoinRoomInternal---display_name=" << display_name;
  if (!EnterJoining()) return SDK_RESULT_WRONG_STATE_ERROR;
  const JoinConfig config = MakeJoinConfig(display_name);
  return media_provider_->JoinChannel(invoke_id, config);
}

int KivSDKInterfaceImpl::JoinChannelDirect(const std::string& invoke_id, const AuthInfo& auth) {
  SDK_LOG(LS_INFO) << "JoinChannelDirect---invoke_id=" << invoke_id;
  if (!EnterJoining()) return SDK_RESULT_WRONG_STATE_ERROR;
  std::string display_name;
  if (std::shared_ptr<InvokeContext> context = invoke_contexts_.Find(invoke_id))
    display_name = context->text;
  const JoinConfig config = MakeJoinConfig(display_name);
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
  return media_provider_->JoinChannelDirect(invoke_id, info);
}

int KivSDKInterfaceImpl::LeaveChannel() {
  Post("KivSDKInterfaceImpl::LeaveChannel", [this] { LeaveChannelTask(); });
  return 0;
}

int KivSDKInterfaceImpl::LeaveChannel(int64_t timeout_ms) {
  Post("KivSDKInterfaceImpl::LeaveChannel",
       [this, timeout_ms] { LeaveChannelTimeoutTask(timeout_ms); });
  return 0;
}

namespace {

bool LeaveAllowed(uint32_t state) {
  return state == SDK_STATE_ALLOCATING || state == SDK_STATE_JOINING ||
         state == SDK_STATE_JOINED || state == SDK_STATE_CONNECTION_LOST;
}

}  // namespace

void KivSDKInterfaceImpl::LeaveChannelTask() {
  const uint32_t state = mState.load();
  SDK_LOG(LS_INFO) << "LeaveChannel::mState=" << state;
  if (!LeaveAllowed(state)) {
    proxy->OnLeaveChannelResult(SDK_RESULT_WRONG_STATE_ERROR);
    return;
  }
  mState = SDK_STATE_LEAVING;
  const int code =
      media_provider_ ? media_provider_->LeaveChannel(rtc::CreateRandomString(16)) : SDK_RESULT_WRONG_STATE_ERROR;
  connection_monitor_->CancelConnectionLostCheck();
  connection_monitor_->ResetConnectionMonitors();
  ResetChannelState();
  stream_operations_->ForgetAwaitedResult();
  stream_operations_->ResetStreamsOnLeave(false);
  if (code != 0) proxy->OnLeaveChannelResult(code);
}

void KivSDKInterfaceImpl::LeaveChannelTimeoutTask(int64_t timeout_ms) {
  const uint32_t state = mState.load();
  SDK_LOG(LS_INFO) << "LeaveChannel::mState=" << state;
  if (!LeaveAllowed(state)) {
    proxy->OnLeaveChannelResult(SDK_RESULT_WRONG_STATE_ERROR);
    return;
  }
  mState = SDK_STATE_LEAVING;
  stream_operations_->ForgetAwaitedResult();
  connection_monitor_->CancelConnectionLostCheck();
  connection_monitor_->ResetConnectionMonitors();
  ResetChannelState();
  if (media_provider_) media_provider_->LeaveChannel(rtc::CreateRandomString(16), timeout_ms);
  stream_operations_->ResetStreamsOnLeave(true);
}

void KivSDKInterfaceImpl::ResetChannelState() {
  statistics_->Stop();
  if (media_provider_) media_provider_->ClearStatsList();
  credentials_->Stop();
  if (avfuture_.valid()) {
    conf_fetcher_->Stop();
    avfuture_.wait();
  }
  stream_operations_->ClearStreamOperations();
  // The publish stream forgets its call id with every reset, the time-out
  // leave's included: a publish after the next join is not "publish already".
  stream_operations_->ResetPublishStream();
  if (sdk_status_) sdk_status_->Reset();
  if (network_quality_) network_quality_->Reset();
}

void KivSDKInterfaceImpl::OnJoinChannelResult(const std::string& invoke_id, int result,
                                              const std::string& transaction_id) {
  Post("KivSDKInterfaceImpl::OnJoinChannelResult", [this, invoke_id, result, transaction_id] {
    JoinResultTask(invoke_id, result, transaction_id);
  });
}

void KivSDKInterfaceImpl::OnLeaveChannelResult(const std::string& invoke_id, int result,
                                               const std::string& transaction_id) {
  Post("KivSDKInterfaceImpl::OnLeaveChannelResult", [this, invoke_id, result, transaction_id] {
    LeaveResultTask(invoke_id, result, transaction_id);
  });
}

void KivSDKInterfaceImpl::JoinResultTask(const std::string&, int result, const std::string&) {
  if (mThisJoinSignalMode == 2 && result != 0 && mState.load() <= SDK_STATE_JOINING) {
    SDK_LOG(LS_INFO) << "SwitchToHttps reason result " << result;
    mState = SDK_STATE_IDLE;
    mThisJoinSignalMode = 1;
    KivGlobalConfig::signal_mode_report_value = 22;
    JoinRequestInfo request;
    std::string display_name;
    {
      rtc::MutexLock hold(&api_mutex_);
      request = join_request_;
      display_name = join_display_name_;
    }
    JoinRoom(request, display_name);
    return;
  }
  const StsUpdateFlags flags{true, true};
  credentials_->Refresh();
  RTC_LOG_TAG(LS_INFO, "OnJoinChannelResult")
      << "StsUpdateInternal, vesk:" << std::boolalpha << flags.veskToken
      << ", brix:" << flags.brixToken;
  mState = result == 0 ? SDK_STATE_JOINED : SDK_STATE_IDLE;
  proxy->OnJoinChannelResult(result);
  if (result != 0) {
    proxy->OnConnStatusChange(5, 8);
    return;
  }
  statistics_->Start();
  proxy->OnConnStatusChange(3, 9);
}

void KivSDKInterfaceImpl::LeaveResultTask(const std::string&, int result, const std::string&) {
  proxy->OnConnStatusChange(1, 10);
  if (mState.load() != SDK_STATE_LEAVING) return;
  mState = SDK_STATE_IDLE;
  proxy->OnLeaveChannelResult(result);
}
