#include "ua/signal/quorix/quorix_signal_session_impl.h"

#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace {

int64_t NowMs() { return webrtc::Clock::GetRealTimeClock()->TimeInMilliseconds(); }

constexpr QuorixSessionTexts kHttpSessionTexts = {
    "listen-",
    "relisten-",
    "unlisten-",
    "answer-",
    ", local subscribe callId ",
    "wrong state",
    "listener not found, callid=",
    "listener is not exist, callId ",
    "listener is not exist, callId ",
    /*wrong_state_tells_state=*/false,
    /*listen_result_details=*/false,
};

}  // namespace

QuorixSignalSessionImpl::QuorixSignalSessionImpl(QuorixSignalSessionListener* listener,
                                                 const QuorixSignalConfig& config,
                                                 const QuorixClientTexts& client_texts)
    : QuorixSessionCore(listener, kHttpSessionTexts), _config(config) {
  _bodyCodec = CreateQuorixHttpBodyCodec();
  _transport = std::make_shared<QuorixSignalTransport>(_config.dnsCacheDurationMs,
                                                       _config.connectTimeoutsMs, client_texts);
  _long_pollig_transport = std::make_shared<QuorixSignalTransport>(
      _config.dnsCacheDurationMs, _config.connectTimeoutsMs, client_texts);
  _stack.reset(new QuorixSignalStack(_config.responseTimeoutsMs, _config.defaultTimeoutMs, this,
                                     _bodyCodec, _transport, _long_pollig_transport, _looper));
  _transport->setListener(_stack.get());
  _long_pollig_transport->setListener(_stack.get());
  reset();
  StartLooper();
}

QuorixSignalSessionImpl::~QuorixSignalSessionImpl() {
  StopLooper();
  _transport->removeListener();
  _long_pollig_transport->removeListener();
  reset();
  _stack.reset();
  RTC_LOG(LS_INFO) << "signal thread stop::_transport->use_count=" << _transport.use_count();
  _transport.reset();
  RTC_LOG(LS_INFO) << "signal thread stop::_long_pollig_transport->use_count="
                   << _long_pollig_transport.use_count();
  _long_pollig_transport.reset();
  RTC_LOG(LS_INFO) << "~QuorixSignalSessionImpl";
}

// ---- operations (caller's thread): copy and post -------------------------

void QuorixSignalSessionImpl::gslbAuth(const AuthInfo& auth, const std::string& invoke_id) {
  Post("gslbAuth", [=] { gslbAuthWorkFunc(auth, invoke_id); });
}

void QuorixSignalSessionImpl::stsUpdate(const AuthInfo& auth, const std::string& invoke_id,
                                        const QuorixStsFlags& flags) {
  Post("stsUpdate", [=] { stsupdateWorkFunc(auth, invoke_id, flags); });
}

void QuorixSignalSessionImpl::join(const QuorixJoinConfig& config,
                                   const std::string& invoke_id) {
  Post("join", [=] { joinWorkFunc(config, invoke_id); });
}

void QuorixSignalSessionImpl::joinDirect(const JoinDirectInfo& info,
                                         const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "joinDirect room " << info.room << ", invoke id " << invoke_id;
}

void QuorixSignalSessionImpl::leave(const std::string& invoke_id) {
  Post("leave(destroy)", [=] { destroyWorkFunc(invoke_id); });
}

// ---- work functions (looper thread) ---------------------------------------

void QuorixSignalSessionImpl::gslbAuthWorkFunc(const AuthInfo& auth,
                                               const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "gslb-" << invoke_id;
  if (_state != kSessionIdle) {
    RTC_LOG(LS_ERROR) << "wrong state in gslbAuthWorkFunc";
    _callback->onGslbResult(kQuorixGslbRefused, nullptr, invoke_id);
    return;
  }
  _channelId = QuorixUrlEncode(auth.channel);
  _userId = QuorixUrlEncode(auth.user_id);
  _appId = QuorixUrlEncode(auth.appid);
  _nonce = QuorixUrlEncode(auth.nonce);
  _timestamp = auth.timestamp;
  _token = QuorixUrlEncode(auth.token);
  _sessionId = QuorixUrlEncode(auth.session);
  _gslbServers = auth.gslb;
  _gslbResolvedHosts = auth.gslbAddresses;
  _channelProfile = auth.channelProfile;
  _tokenSidParam = auth.generate_session ? "&tokensid=false" : "&tokensid=true";
  _tcpTurnParam = auth.tcpTurn ? "&tcpturn=true" : "&tcpturn=false";
  if (!sendGslbRequest(invoke_id)) {
    _callback->onGslbResult(kQuorixGslbNotSent, nullptr, invoke_id);
    return;
  }
  _state = kSessionGslbSent;
}

void QuorixSignalSessionImpl::stsupdateWorkFunc(const AuthInfo& auth,
                                                const std::string& invoke_id,
                                                const QuorixStsFlags& flags) {
  RTC_LOG(LS_INFO) << "stsupdate-" << invoke_id << " ,current state: " << _state;
  if (_state == kSessionLeaving) {
    RTC_LOG(LS_ERROR) << "wrong state in stsupdateWorkFunc";
    return;
  }
  if (!sendStsUpdateRequest(auth, invoke_id, flags)) {
    _callback->onStsUpdateResult(kQuorixStsUpdateNotSent, nullptr, nullptr, invoke_id);
  }
}

void QuorixSignalSessionImpl::joinWorkFunc(const QuorixJoinConfig& config,
                                           const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "join-" << invoke_id;
  if (_state != kSessionGslbReceived) {
    RTC_LOG(LS_ERROR) << "wrong state in joinWorkFunc";
    _callback->onJoinResult(kQuorixJoinRefused, invoke_id, "");
    return;
  }
  if (!sendJoinRequest(config, invoke_id)) {
    _callback->onJoinResult(kQuorixJoinNotSent, invoke_id, "");
    return;
  }
  _state = kSessionJoining;
}

void QuorixSignalSessionImpl::destroyWorkFunc(const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "destroy-" << invoke_id;
  if (_state == kSessionIdle || _state == kSessionLeaving) {
    RTC_LOG(LS_ERROR) << "wrong state";
    _callback->onLeaveResult(kQuorixLeaveRefused, invoke_id, "");
    return;
  }
  calls_.EraseEndedListeners();
  if (_state == kSessionJoining || _state == kSessionJoined) sendLeaveRequest(invoke_id);
  _state = kSessionLeaving;
  onDestroyResult(0, invoke_id, "");
}

std::shared_ptr<QuorixPublisherCall> QuorixSignalSessionImpl::MakePublisher(
    const std::string& call_id) {
  return std::make_shared<QuorixPublisher>(_appId, _sessionId, call_id, _token, _serverHost,
                                           _serverAddress, _servers, _callback, _stack.get(),
                                           _bodyCodec);
}

std::shared_ptr<QuorixListenerCall> QuorixSignalSessionImpl::MakeListener(
    const std::string& call_id, const std::string& remote_call_id) {
  return std::make_shared<QuorixListener>(_appId, _sessionId, call_id, remote_call_id, _token,
                                          _serverHost, _serverAddress, _servers, _callback,
                                          _stack.get(), _bodyCodec);
}

// ---- request builders -------------------------------------------------------

QuorixSessionValues QuorixSignalSessionImpl::Values() const {
  QuorixSessionValues values;
  values.app_id = _appId;
  values.channel_id = _channelId;
  values.user_id = _userId;
  values.nonce = _nonce;
  values.timestamp = _timestamp;
  values.token = _token;
  values.session_id = _sessionId;
  values.token_sid_param = _tokenSidParam;
  values.tcp_turn_param = _tcpTurnParam;
  values.channel_profile = _channelProfile;
  values.servers = _servers;
  return values;
}

bool QuorixSignalSessionImpl::sendGslbRequest(const std::string& invoke_id) {
  std::string host, address;
  if (!ChooseQuorixAllocationServer(_gslbServers, _gslbResolvedHosts, &host, &address)) {
    RTC_LOG(LS_ERROR) << "glsb is empty";
    return false;
  }
  return _stack->NewUacTransaction("", kQuorixUacGslb, host, address, QuorixGslbQuery(Values()),
                                   "", invoke_id);
}

bool QuorixSignalSessionImpl::sendStsUpdateRequest(const AuthInfo& auth,
                                                   const std::string& invoke_id,
                                                   const QuorixStsFlags& flags) {
  std::string host, address;
  if (!ChooseQuorixAllocationServer(auth.gslb, auth.gslbAddresses, &host, &address)) {
    RTC_LOG(LS_ERROR) << "gslb info empty for sts update";
    return false;
  }
  return _stack->NewUacTransaction("", kQuorixUacStsUpdate, host, address,
                                   QuorixStsUpdateQuery(auth, flags), "", invoke_id);
}

bool QuorixSignalSessionImpl::sendJoinRequest(const QuorixJoinConfig& config,
                                              const std::string& invoke_id) {
  return _stack->NewUacTransaction("", kQuorixUacJoin, _serverHost, _serverAddress,
                                   QuorixJoinQuery(Values(), config.displayName),
                                   QuorixJoinBody(config), invoke_id);
}

bool QuorixSignalSessionImpl::sendLeaveRequest(const std::string& invoke_id) {
  return _stack->NewUacTransaction("", kQuorixUacLeave, _serverHost, _serverAddress,
                                   QuorixSessionQuery(Values()), "", invoke_id);
}

bool QuorixSignalSessionImpl::sendUpdateStatus(const QuorixUserStatus& status,
                                               const std::string& invoke_id) {
  return _stack->NewUacTransaction("", kQuorixUacStatusUpdate, _serverHost, _serverAddress,
                                   QuorixRoomQuery(Values()),
                                   _bodyCodec->BuildStatusBody(NowMs(), status), invoke_id);
}

bool QuorixSignalSessionImpl::sendUpdateRole(int32_t role, const std::string& invoke_id) {
  return _stack->NewUacTransaction("", kQuorixUacRoleUpdate, _serverHost, _serverAddress,
                                   QuorixRoomQuery(Values()),
                                   _bodyCodec->BuildRoleUpdateBody(NowMs(), role), invoke_id);
}

bool QuorixSignalSessionImpl::sendUplinkChannelMessage(const std::string& content_type,
                                                       const std::string& content,
                                                       const std::string& invoke_id) {
  return _stack->NewUacTransaction("", kQuorixUacUplinkMessage, _serverHost, _serverAddress,
                                   QuorixSessionQuery(Values()),
                                   _bodyCodec->BuildUplinkMessageBody(content_type, content),
                                   invoke_id, content_type, content);
}

bool QuorixSignalSessionImpl::sendAck(const std::string& tid) {
  return _stack->SendUasResponse(_serverHost, _serverAddress,
                                 QuorixPushAnswerQuery(Values(), tid), tid, "", "");
}

bool QuorixSignalSessionImpl::sendMessageRespond(const std::string& tid,
                                                 const std::string& content_type,
                                                 const std::string& content) {
  return _stack->SendUasResponse(_serverHost, _serverAddress,
                                 QuorixPushAnswerQuery(Values(), tid), tid, content_type,
                                 content);
}

void QuorixSignalSessionImpl::startPolling() {
  _stack->StartLongPolling(_serverHost, _serverAddress, QuorixPollingQuery(Values()));
}

void QuorixSignalSessionImpl::stopPolling() {
  RTC_LOG(LS_INFO) << "stop quorix signal session polling, sessionId " << _sessionId;
  _stack->StopLongPolling();
}

void QuorixSignalSessionImpl::reset() {
  RTC_LOG(LS_INFO) << "reset quorix signal session";
  _stack->Reset();
  _state = kSessionIdle;
  _channelId.clear();
  _userId.clear();
  _appId.clear();
  _nonce.clear();
  _timestamp = 0;
  std::vector<std::string>().swap(_gslbServers);
  _serverHost.clear();
  _serverAddress.clear();
  _servers.reset();
  _token.clear();
  _sessionId.clear();
  _tokenSidParam.clear();
  _tcpTurnParam.clear();
  calls_.Clear();
}

// ---- answers, pushes and time-outs (looper thread) ------------------------

void QuorixSignalSessionImpl::onAllocated(const std::string& server_host,
                                          const std::string& server_address,
                                          const QuorixTextListPtr& servers) {
  _serverHost = server_host;
  _serverAddress = server_address;
  _servers = servers;
  _state = kSessionGslbReceived;
}

void QuorixSignalSessionImpl::onGslbResult(int32_t code, const std::string& server_host,
                                           const std::string& server_address,
                                           const QuorixTextListPtr& routers,
                                           const QuorixTextListPtr& servers,
                                           const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "onGslbResult-" << invoke_id;
  if (_state != kSessionGslbSent) {
    RTC_LOG(LS_WARNING) << "wrong state";
    return;
  }
  if (code == 0) {
    onAllocated(server_host, server_address, servers);
  } else {
    RTC_LOG(LS_ERROR) << "gslb fail";
    reset();
  }
  _callback->onGslbResult(code, routers, invoke_id);
}

void QuorixSignalSessionImpl::onLiveGslbResult(int32_t code, const std::string& server_host,
                                               const std::string& server_address,
                                               const QuorixTextListPtr& routers,
                                               const QuorixTextListPtr& servers,
                                               const std::string& invoke_id,
                                               const QuorixTextListPtr& pull_streams) {
  RTC_LOG(LS_INFO) << "onLiveGslbResult-" << invoke_id;
  if (_state != kSessionGslbSent) {
    RTC_LOG(LS_WARNING) << "wrong state";
    return;
  }
  std::vector<std::string> streams;
  if (code == 0) {
    onAllocated(server_host, server_address, servers);
    if (pull_streams) streams = *pull_streams;
  } else {
    RTC_LOG(LS_ERROR) << "gslb fail";
    reset();
  }
  _callback->onLiveGslbResult(code, routers, invoke_id, streams);
}

void QuorixSignalSessionImpl::onStsUpdateResult(int32_t code,
                                                const std::shared_ptr<VeskStsInfo>& vesk,
                                                const std::shared_ptr<BrixStsInfo>& brix,
                                                const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "onStsUpdateResult-" << invoke_id;
  if (code != 0) RTC_LOG(LS_ERROR) << "update sts fail";
  _callback->onStsUpdateResult(code, vesk, brix, invoke_id);
}

void QuorixSignalSessionImpl::onJoinResult(int32_t code, bool is_ack,
                                           const std::string& invoke_id,
                                           const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onJoinResult-" << invoke_id;
  if (_state != kSessionJoining) {
    RTC_LOG(LS_WARNING) << "wrong state";
    return;
  }
  if (code != 0) {
    RTC_LOG(LS_ERROR) << "join failed";
    reset();
  } else if (is_ack) {
    startPolling();
    return;
  } else {
    _state = kSessionJoined;
  }
  _callback->onJoinResult(code, invoke_id, transaction_id);
}

void QuorixSignalSessionImpl::onUacTransactionTimeout(const std::string& call_id, int32_t type,
                                                      const std::string& content_type,
                                                      const std::string& content,
                                                      const std::string& invoke_id,
                                                      const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onUacTransactionTimeout, callId " << call_id << ", "
                   << QuorixUacTypeName(type) << ", invokeId id " << invoke_id;
  if (call_id.empty()) {
    switch (type) {
      case kQuorixUacGslb:
        if (_state != kSessionGslbSent) break;
        _callback->onGslbResult(kQuorixGslbTimeout, std::make_shared<std::vector<std::string>>(),
                                invoke_id);
        reset();
        return;
      case kQuorixUacJoin:
        if (_state != kSessionJoining) break;
        _callback->onJoinResult(kQuorixJoinTimeout, invoke_id, transaction_id);
        reset();
        return;
      case kQuorixUacStsUpdate:
        if (_state == kSessionIdle || _state == kSessionLeaving) break;
        _callback->onStsUpdateResult(kQuorixStsUpdateTimeout, std::make_shared<VeskStsInfo>(),
                                     std::make_shared<BrixStsInfo>(), invoke_id);
        return;
      default:
        break;
    }
  }
  OnSessionRequestTimeout(call_id, type, content_type, content, invoke_id, transaction_id);
}

void QuorixSignalSessionImpl::onNotifyMSR(
    const std::string& tid, const std::vector<std::shared_ptr<MediaStatusInfo>>& list,
    bool need_ack) {
  RTC_LOG(LS_VERBOSE) << "onNotifyMSR";
  if (!Joined("onNotifyMSR")) return;
  const std::vector<std::shared_ptr<MediaStatusInfo>> copy = list;
  _callback->onMediaStatusReport(tid, copy, need_ack);
}

void QuorixSignalSessionImpl::onError(int32_t code) { _callback->onError(code); }

void QuorixSignalSessionImpl::onConnectionStatusChange(int32_t status, int32_t reason) {
  _callback->onConnectionStatusChange(status, reason);
}

void InstallQuorixHttpSession() {
  SetQuorixSessionCreator(QuorixSessionKind::kHttp,
                          [](QuorixSignalSessionListener* listener,
                             const QuorixSignalConfig& config, const QuorixClientTexts& texts) {
                            return std::unique_ptr<QuorixSignalSession>(
                                new QuorixSignalSessionImpl(listener, config, texts));
                          });
}
