/*
 * Runs one signalling session over the WebSocket. Public operations copy their arguments and post
 * work, the work checks the session state and hands a request record to the stack, and the stack
 * reports replies, timeouts and transport events to the on... methods, which check the state again
 * before they tell the listener. A successful direct join starts a chain of heartbeat checks;
 * silence first leads to a rebuilt transport and in the end to a reported loss. When the transport
 * connects again while the session is joined, a reconnect request is sent. A failed or timed-out
 * join goes back to idle through reset().
 */
#include "ua/signal/quorix_ws/quorix_ws_signal_session_impl.h"

#include <sstream>

#include "ua/base/http_utils.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/signal_client_disconnect.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/system_wrappers/include/clock.h"


namespace {

constexpr size_t kEncodeBuffer = 1024;

std::string UrlEncode(const std::string& text) {
  char buffer[kEncodeBuffer];
  const size_t n = rtc::url_encode(buffer, sizeof(buffer), text.data(), text.size());
  return std::string(buffer, n);
}

// Elapsed times and the seq numbers of updates both come from this one clock, so its values can be
// subtracted from each other.
int64_t NowMs() { return webrtc::Clock::GetRealTimeClock()->TimeInMilliseconds(); }

// An invoke id for the requests that the session sends on its own, heartbeat and reconnect, where
// no caller supplied one.
std::string RandomId() { return CreateRandomIdString(0, 12, ""); }

// Filled by position, so the order must follow the fields of QuorixSessionTexts. Two swapped texts
// would still compile and merely show up in the wrong messages.
constexpr QuorixSessionTexts kWebSocketSessionTexts = {
    "listenWorkFunc::listen-",
    "relistenWorkFunc::relisten-",
    "unlistenWorkFunc::invokeId=",
    "answerWorkFunc::invokeId=",
    ", local subscribe callId =",
    "answerWorkFunc::wrong state",
    "relistenWorkFunc::listen not found, callid=",
    "unlistenWorkFunc::listener is not exist, callId ",
    "answerWorkFunc::listener is not exist, callId ",
    /*wrong_state_tells_state=*/true,
    /*listen_result_details=*/true,
};

}  // namespace

// The storage root is passed as a function and called when a session is created, not at
// registration, so the path need not be known yet when this runs. Sessions made this way pass no
// transport of their own to the constructor.
void QuorixWsSignalSessionImpl::Register(std::function<std::string()> storage_root) {
  SetQuorixSessionCreator(
      QuorixSessionKind::kWebSocket,
      [storage_root](QuorixSignalSessionListener* listener, const QuorixSignalConfig& config,
                     const QuorixClientTexts& texts) -> std::unique_ptr<QuorixSignalSession> {
        return std::unique_ptr<QuorixSignalSession>(
            new QuorixWsSignalSessionImpl(listener, config, texts, nullptr, storage_root()));
      });
}

QuorixWsSignalSessionImpl::QuorixWsSignalSessionImpl(
    QuorixSignalSessionListener* callback, const QuorixSignalConfig& config,
    const QuorixClientTexts& client_texts,
    std::shared_ptr<QuorixSignalWebsocketTransport> transport, const std::string& storage_root)
    : QuorixSessionCore(callback, kWebSocketSessionTexts), _config(config) {
  // The stack must exist before reset(), which calls into it, and the looper starts last so that
  // its tasks find the session fully set up.
  _stack.reset(new QuorixWsSignalStack(_config, this, _looper, client_texts, std::move(transport),
                                       storage_root));
  reset();
  StartLooper();
}

// The order matters. Posted tasks capture `this`, so the looper is stopped first. reset() then
// drops the session's calls, which hold a raw pointer to the stack, and still needs the stack
// itself; the stack goes last.
QuorixWsSignalSessionImpl::~QuorixWsSignalSessionImpl() {
  StopLooper();
  reset();
  _stack.reset();
  RTC_LOG(LS_INFO) << "~QuorixWsSignalSessionImpl";
}

// Brings the session back to idle, and is used at construction, at destruction and after a failed
// or timed-out join. _servers keeps its value: the next successful join overwrites it before a
// reconnect makes use of it.
void QuorixWsSignalSessionImpl::reset() {
  RTC_LOG(LS_INFO) << "reset quorix signal session";
  _stack->Reset();
  _state = kSessionIdle;
  _appId.clear();
  _sessionId.clear();
  _token.clear();
  _agentHost.clear();
  _agentAddresses.clear();
  calls_.Clear();
  _heartbeatTimestamp = 0;
  _heartbeatTask.reset();
  _agentAddressIndex = 0;
}

// Public operations: copy and post.

void QuorixWsSignalSessionImpl::stsUpdate(const AuthInfo&, const std::string& invoke_id,
                                          const StsUpdateFlags& flags) {
  Post("stsUpdate", [this, flags, invoke_id] {
    RTC_LOG(LS_INFO) << "stsupdate-" << invoke_id;
    // Allowed from the moment the gslb answer is there, so also while a join is still running.
    // onStsUpdateResult accepts the same three states; change both together.
    if (_state != kSessionGslbReceived && _state != kSessionJoining &&
        _state != kSessionJoined) {
      RTC_LOG(LS_ERROR) << "wrong state in stsupdateWorkFunc";
      _callback->onStsUpdateResult(kQuorixStsUpdateRefused, nullptr, nullptr, invoke_id);
      return;
    }
    QuorixWsRequest request;
    request.veskToken = flags.veskToken;
    request.brixToken = flags.brixToken;
    // An update that the stack did not take gets its failure result here, under the caller's
    // invoke id.
    if (!_stack->Send(kQuorixUacStsUpdate, request, invoke_id, false)) {
      _callback->onStsUpdateResult(kQuorixStsUpdateNotSent, nullptr, nullptr, invoke_id);
    }
  });
}

void QuorixWsSignalSessionImpl::joinDirect(const JoinDirectInfo& info, const std::string& invoke_id) {
  Post("join", [this, invoke_id, info] { joinDirectWorkFunc(invoke_id, info); });
}

void QuorixWsSignalSessionImpl::joinDirectWorkFunc(const std::string& invoke_id,
                                                   const JoinDirectInfo& info) {
  RTC_LOG(LS_INFO) << "join-" << invoke_id;
  PrintInfo(info);
  // These members hold the URL-encoded forms, while the request below carries `info` as the caller
  // gave it.
  _appId = UrlEncode(info.appid);
  _sessionId = UrlEncode(info.session);
  _token = UrlEncode(info.token);
  // The first entry of agentAddresses gives the host together with its addresses and wins over the
  // plain agent list. With the list alone just the host is set.
  if (!info.agentAddresses.empty()) {
    _agentHost = info.agentAddresses.begin()->first;
    _agentAddresses = info.agentAddresses.begin()->second;
  } else if (!info.agent.empty()) {
    _agentHost = info.agent.front();
  }
  QuorixWsRequest request;
  request.agentHost = _agentHost;
  // The check also covers an empty address list: agentIp then stays unset and the request names
  // the host alone.
  if (_agentAddressIndex >= 0 && _agentAddressIndex < static_cast<int32_t>(_agentAddresses.size())) {
    request.agentIp = _agentAddresses[_agentAddressIndex];
  }
  request.joinInfo = info;
  // The state moves on only when the stack took the request. Otherwise it stays as it was and the
  // failure is reported at once.
  if (_stack->Send(kQuorixUacJoinDirect, request, invoke_id, false)) {
    _state = kSessionJoining;
  } else {
    _callback->onJoinResult(kQuorixJoinNotSent, invoke_id, "");
  }
}

void QuorixWsSignalSessionImpl::PrintInfo(const JoinDirectInfo& info) {
  std::ostringstream text;
  // Puts a comma after each entry, the last one too: "a" and "b" give "a,b,".
  auto list = [&text](const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) text << entry << ",";
  };
  // The token, the nonce and the TURN password are left out.
  text << "PrintInfo::" << "room=" << info.room << ",userid=" << info.userid
       << ",appid=" << info.appid << ",nonce=" << ",timestamp=" << info.timestamp
       << ",session=" << info.session << ",tokenSid=" << (info.tokenSid ? 1 : 0) << ",gslb=";
  list(info.gslb);
  text << ",agent=";
  list(info.agent);
  text << ",turnCredentialInfo.username=" << info.turnCredentialInfo.username
       << ",downlinkSimulcastCamera=" << (info.downlinkSimulcastCamera ? 1 : 0)
       << ",subSuperStreamEnable=" << (info.subSuperStreamEnable ? 1 : 0)
       << ",displayName=" << info.displayName
       << ",enable1v1Singlestream=" << (info.enable1v1Singlestream ? 1 : 0)
       << ",enableBweStatusReport=" << (info.enableBweStatusReport ? 1 : 0)
       << ",channelProfile=" << info.channelProfile << ",clientRole=" << info.clientRole
       << ",enableVideoAdaptNackRS=" << (info.enableVideoAdaptNackRS ? 1 : 0);
  RTC_LOG(LS_INFO) << text.str();
}

void QuorixWsSignalSessionImpl::leave(const std::string& invoke_id) {
  Post("leave(destroy)", [this, invoke_id] { destroyWorkFunc(invoke_id); });
}

// Leaving makes sense while a join is running or done; in other states it is refused. After a
// request was sent the state is kSessionLeaving, so a second leave is refused too, while a leave
// that could not be sent keeps the state and may be tried again.
void QuorixWsSignalSessionImpl::destroyWorkFunc(const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "destroy-" << invoke_id;
  if (_state != kSessionJoining && _state != kSessionJoined) {
    RTC_LOG(LS_ERROR) << "wrong state";
    _callback->onLeaveResult(kQuorixLeaveRefused, invoke_id, "");
    return;
  }
  calls_.EraseEndedListeners();
  if (_stack->Send(kQuorixUacLeave, QuorixWsRequest(), invoke_id, false)) {
    _state = kSessionLeaving;
  } else {
    _callback->onLeaveResult(kQuorixLeaveNotSent, invoke_id, "");
  }
}

// The call gets a raw pointer to the stack that this session owns, so it must not be used after
// the session has destroyed the stack.
std::shared_ptr<QuorixPublisherCall> QuorixWsSignalSessionImpl::MakePublisher(
    const std::string& call_id) {
  return std::make_shared<QuorixWsPublisher>(call_id, _callback, _stack.get());
}

std::shared_ptr<QuorixListenerCall> QuorixWsSignalSessionImpl::MakeListener(
    const std::string& call_id, const std::string& remote_call_id) {
  return std::make_shared<QuorixWsListener>(call_id, remote_call_id, _callback, _stack.get());
}

// Results.

bool QuorixWsSignalSessionImpl::sendUpdateStatus(const StatusInfo& status,
                                                 const std::string& invoke_id) {
  QuorixWsRequest request;
  request.status = status.status;
  request.userId = status.userid;
  // The current time serves as the sequence number: it grows from one update to the next without a
  // counter to keep, but two updates within the same millisecond get the same number.
  request.seq = static_cast<uint64_t>(NowMs());
  return _stack->Send(kQuorixUacStatusUpdate, request, invoke_id, false);
}

bool QuorixWsSignalSessionImpl::sendUpdateRole(int32_t role, const std::string& invoke_id) {
  QuorixWsRequest request;
  request.role = role;
  request.seq = static_cast<uint64_t>(NowMs());
  return _stack->Send(kQuorixUacRoleUpdate, request, invoke_id, false);
}

bool QuorixWsSignalSessionImpl::sendUplinkChannelMessage(const std::string& content_type,
                                                         const std::string& content,
                                                         const std::string& invoke_id) {
  QuorixWsRequest request;
  request.contentType = content_type;
  request.content = content;
  return _stack->Send(kQuorixUacUplinkMessage, request, invoke_id, false);
}

// Answers a server push with an empty record; the transaction id is what ties the answer to the
// push.
bool QuorixWsSignalSessionImpl::sendAck(const std::string& tid) {
  return _stack->SendUasResponse(tid, QuorixWsRequest());
}

bool QuorixWsSignalSessionImpl::sendMessageRespond(const std::string& tid,
                                                   const std::string& content_type,
                                                   const std::string& content) {
  QuorixWsRequest request;
  request.contentType = content_type;
  request.content = content;
  return _stack->SendUasResponse(tid, request);
}

void QuorixWsSignalSessionImpl::onStsUpdateResult(int32_t result,
                                                  const std::shared_ptr<VeskStsInfo>& vesk,
                                                  const std::shared_ptr<BrixStsInfo>& brix,
                                                  const std::string& invoke_id) {
  RTC_LOG(LS_INFO) << "onStsUpdateResult-" << invoke_id;
  // Answered in every state that may send the request, joining included.
  if (_state != kSessionGslbReceived && _state != kSessionJoining && _state != kSessionJoined) {
    WarnWrongState(nullptr);
    return;
  }
  // A failed update is passed on as well, with its code; only a wrong state keeps the result from
  // the listener.
  if (result != 0) RTC_LOG(LS_ERROR) << "update sts fail";
  _callback->onStsUpdateResult(result, vesk, brix, invoke_id);
}

// Logged and nothing more: this session becomes joined through onJoinDirectResult.
void QuorixWsSignalSessionImpl::onJoinResult(int32_t, bool, const std::string& invoke_id,
                                             const std::string&) {
  RTC_LOG(LS_INFO) << "onJoinResult-" << invoke_id;
}

void QuorixWsSignalSessionImpl::onJoinDirectResult(int32_t result, const QuorixServerList& routers,
                                                   const std::vector<std::string>& servers,
                                                   const std::string&,
                                                   const std::string& invoke_id,
                                                   const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onJoinDirectResult-code=" << result << ",invokeId=" << invoke_id
                   << ",transactionId=" << transaction_id;
  // A reply that comes after the join has timed out finds the session idle again and is dropped,
  // so the listener does not get a second result for that join.
  if (_state != kSessionJoining) {
    WarnWrongState(nullptr);
    return;
  }
  if (result == 0) {
    // Kept for reconnect(), which sends the list back to the agent.
    _servers = servers;
    // Set before the heartbeat starts, because heartbeat replies and the reconnect after a lost
    // connection both depend on the joined state.
    _state = kSessionJoined;
    startHeartBeat();
  } else {
    RTC_LOG(LS_ERROR) << "join failed";
    // Done before the callback, so the listener is told when the session is already idle again.
    reset();
  }
  _callback->onJoinDirectResult(result, routers, invoke_id, transaction_id);
}

// Only a good reply moves the timestamp. An error reply is reported but still counts as silence,
// so repeated errors reach the rebuild and timeout limits of checkHeartbeatTimeout().
void QuorixWsSignalSessionImpl::onHeartBearingResult(int32_t result, const std::string& invoke_id,
                                                     const std::string& transaction_id) {
  if (!Joined("onHeartBearingResult")) return;
  if (result == 0) {
    _heartbeatTimestamp = NowMs();
  } else {
    _callback->onError(kQuorixHeartbeatFailed);
  }
  RTC_LOG(LS_INFO) << "onHeartBearingResult-" << invoke_id << ",code=" << result
                   << ",transactionId=" << transaction_id
                   << ",_heartbeatTimestamp=" << _heartbeatTimestamp;
}

void QuorixWsSignalSessionImpl::onReconnectResult(int32_t result, const std::string& invoke_id,
                                                  const std::string& transaction_id) {
  RTC_LOG(LS_INFO) << "onReconnectResult-" << invoke_id << ",code=" << result
                   << ",transactionId=" << transaction_id;
  if (result == 0) return;
  // Sent for each refusal. The timeout error further down follows once at most, since stopping the
  // heartbeat clears _heartbeatTask, and a later refusal returns at that test.
  _callback->onError(kQuorixReconnectFailed);
  // The server refused to take the session up again (a restarted server does
  // not know it). Nothing would bring it back, and the heartbeat check would
  // tell of the loss only after 100 s: the loss is reported now, once, and the
  // heartbeat ends with it.
  if (_state != kSessionJoined || !_heartbeatTask) return;
  RTC_LOG(LS_ERROR) << "reconnect refused, the connection is lost";
  stotHeartBeat();
  _callback->onError(kQuorixHeartbeatTimeout);
}

void QuorixWsSignalSessionImpl::onUacTransactionTimeout(const std::string& call_id, int32_t type,
                                                        const std::string& content_type,
                                                        const std::string& content,
                                                        const std::string& invoke_id,
                                                        const std::string& transaction_id) {
  const char* name = QuorixUacTypeName(type);
  RTC_LOG(LS_ERROR) << "onUacTransactionTimeout, callId " << call_id << ", type=" << type << name
                    << ", invokeId id " << invoke_id;
  // An empty call id marks a request of the session itself rather than of one call. Cases that
  // break out of the switch, and timeouts of calls, go on to the shared handler at the end.
  if (call_id.empty()) {
    switch (type) {
      case kQuorixUacJoin:
      case kQuorixUacJoinDirect:
        // A timeout that no longer finds the session joining does not reset it; this protects a
        // session that has joined or left in the meantime.
        if (_state != kSessionJoining) break;
        if (type == kQuorixUacJoin) {
          _callback->onJoinResult(kQuorixJoinTimeout, invoke_id, transaction_id);
        } else {
          // The listener gets an empty router list here, not a null one.
          _callback->onJoinDirectResult(kQuorixJoinTimeout,
                                        std::make_shared<std::vector<std::string>>(), invoke_id,
                                        transaction_id);
        }
        reset();
        return;
      case kQuorixUacStsUpdate:
        // The states in which an update may not be sent, so a timeout found in one of them is not
        // reported as an update result.
        if (_state == kSessionIdle || _state == kSessionGslbSent || _state == kSessionLeaving) {
          break;
        }
        _callback->onStsUpdateResult(kQuorixStsUpdateTimeout, nullptr, nullptr, invoke_id);
        return;
      default:
        break;
    }
  }
  OnSessionRequestTimeout(call_id, type, content_type, content, invoke_id, transaction_id);
}

// Heartbeat, transport events and reconnection.

void QuorixWsSignalSessionImpl::startHeartBeat() {
  RTC_LOG(LS_INFO) << "startHeartBeat";
  // One chain per session: a new start replaces the running one.
  stotHeartBeat();
  // Starts the count at now. From the 0 that reset() leaves, the first check would measure the
  // whole clock value and could report a timeout at once.
  _heartbeatTimestamp = NowMs();
  _heartbeatTask =
      Looper::ClosureTask::Make("checkHeartbeatTimeout", [this] { checkHeartbeatTimeout(); });
  // Posted without delay, so the first heartbeat goes out right after the join and not one period
  // later.
  Looper::Post(_looperHandle.get(), _heartbeatTask);
}

// Takes the waiting check out of the looper and clears the pointer. An empty _heartbeatTask
// therefore means that no chain is running, which onReconnectResult() relies on. Calling it twice
// does no harm.
void QuorixWsSignalSessionImpl::stotHeartBeat() {
  if (!_heartbeatTask) return;
  RTC_LOG(LS_INFO) << "stotHeartBeat";
  Looper::Remove(_looperHandle.get(), _heartbeatTask);
  _heartbeatTask.reset();
}

// One link of the chain: measure the silence since the last good reply, act on it, post the next
// check, send a heartbeat. At kHeartbeatTimeoutMs the loss is reported and the chain ends; from
// kRebuildAfterMs on the transport is rebuilt while the chain goes on.
void QuorixWsSignalSessionImpl::checkHeartbeatTimeout() {
  const int64_t elapsed = NowMs() - _heartbeatTimestamp;
  RTC_LOG(LS_INFO) << "checkHeartbeatTimeout--time_interval=" << elapsed / 1000;
  if (elapsed >= kHeartbeatTimeoutMs) {
    RTC_LOG(LS_ERROR) << "signal heartbeat timeout";
    _callback->onError(kQuorixHeartbeatTimeout);
    stotHeartBeat();
    return;
  }
  if (elapsed >= kRebuildAfterMs) {
    RTC_LOG(LS_WARNING) << "start to reconnect,signal heartbeat timeout=" << elapsed / 1000;
    // Takes the same path as a loss told by the transport, so the back-off of RebuildTransport()
    // applies to both.
    onError(kQuorixWsConnectionLost);
  }
  // The new task is stored before it is posted, so that stotHeartBeat() can find and remove it.
  _heartbeatTask =
      Looper::ClosureTask::Make("checkHeartbeatTimeout", [this] { checkHeartbeatTimeout(); });
  Looper::PostDelayed(_looperHandle.get(), _heartbeatTask, kHeartbeatPeriodMs);
  // The result of Send is not needed: a heartbeat that did not go out brings no reply, the silence
  // grows, and the next check deals with it.
  _stack->Send(kQuorixUacHeartbeat, QuorixWsRequest(), RandomId(), false);
}

void QuorixWsSignalSessionImpl::onError(int32_t error) {
  switch (error) {
    case kQuorixWsConnected:
      // A new connection does not carry the session by itself; a joined session has to be taken up
      // again with a reconnect request. Before the join there is nothing to take up.
      if (_state == kSessionJoined) {
        RTC_LOG(LS_ERROR) << "onError::reconnect";
        reconnect(false);
      }
      // With no wait left, the next loss is answered by a rebuild at once.
      rebuild_backoff_ms_ = 0;
      SetSignalClientDisconnect(false);
      break;
    case kQuorixWsConnectionLost:
      RebuildTransport();
      SetSignalClientDisconnect(true);
      break;
    case kQuorixWsServerError:
      // Told to the listener only while joining; in other states the event is dropped here.
      if (_state == kSessionJoining) _callback->onError(kQuorixServerClosed1011);
      break;
    default:
      RTC_LOG(LS_ERROR) << "onError::code=" << error;
      _callback->onError(error);
      break;
  }
}

void QuorixWsSignalSessionImpl::RebuildTransport() {
  // The transport repeats a lost connection every second; rebuilding on each
  // would hammer the agent. Rebuilds back off (1 s doubling up to 30 s)
  // until a connection stands again.
  const int64_t now = NowMs();
  // With a loss each second, rebuilds happen at 0, 1, 3, 7, 15 and 31 s after the first one and
  // then every 30 s. A loss in between is only logged: half a second after the first rebuild the
  // wait left is 500 ms.
  if (last_rebuild_ms_ != 0 && now - last_rebuild_ms_ < rebuild_backoff_ms_) {
    RTC_LOG(LS_INFO) << "onError::rebuild transport backing off, wait "
                     << rebuild_backoff_ms_ - (now - last_rebuild_ms_) << "ms";
    return;
  }
  RTC_LOG(LS_INFO) << "onError::Start rebuild transport initialize";
  // Time and wait are stored before the transport is started, so an event raised during the start
  // already finds the new values, and a connection made there can set the wait back to 0 without
  // being overwritten.
  last_rebuild_ms_ = now;
  rebuild_backoff_ms_ =
      rebuild_backoff_ms_ == 0 ? 1000 : std::min(rebuild_backoff_ms_ * 2, kMaxRebuildBackoffMs);
  _stack->TransportInitialize();
}

// Asks the agent to take the joined session up again over the new connection, at the current
// address or, with change_address, at the next one.
void QuorixWsSignalSessionImpl::reconnect(bool change_address) {
  RTC_LOG(LS_INFO) << "reconnect---change_address" << (change_address ? 1 : 0);
  if (change_address) {
    // Past the last address it starts again at the first.
    ++_agentAddressIndex;
    // With three addresses, index 2 becomes 3 and wraps to 0. With none the index returns to 0 as
    // well, and the range check below leaves agentIp unset.
    if (_agentAddressIndex >= static_cast<int32_t>(_agentAddresses.size())) _agentAddressIndex = 0;
  }
  QuorixWsRequest request;
  request.agentHost = _agentHost;
  if (_agentAddressIndex >= 0 && _agentAddressIndex < static_cast<int32_t>(_agentAddresses.size())) {
    request.agentIp = _agentAddresses[_agentAddressIndex];
  }
  request.servers = _servers;
  // A refusal comes back through onReconnectResult(), which ends the heartbeat and reports the
  // loss.
  _stack->Send(kQuorixUacReconnect, request, RandomId(), false);
}
