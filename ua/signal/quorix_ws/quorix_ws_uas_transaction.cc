#include "ua/signal/quorix_ws/quorix_ws_uas_transaction.h"

#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix_ws/quorix_signal_websocket_transport.h"
#include "ua/base/looper.h"
#include "ua/signal/quorix_ws/quorix_ws_transaction_listener.h"
#include "webrtc/rtc_base/logging.h"

namespace {

std::string Text(const QuorixText& text) { return text ? *text : std::string(); }
int32_t Number(const QuorixInt32& number) { return number ? *number : 0; }

PublishStreamInfo PublishStreamOf(const QuorixPublishStream& s) {
  return {Text(s.mslabel), Text(s.label),          Text(s.type),        Text(s.state),
          Number(s.temporalLayers), Number(s.substreams), Text(s.videoprofile),
          Text(s.audioprofile)};
}

SubscribeStreamInfo SubscribeStreamOf(const QuorixSubscribeStream& s) {
  return {Text(s.mslabel),        Text(s.label),     Text(s.type),        Number(s.temporalLayer),
          Number(s.substream), Text(s.videoprofile), Text(s.audioprofile)};
}

}  // namespace

QuorixWsUasTransaction::QuorixWsUasTransaction(
    const std::string& tid, int32_t type, int64_t lifetime_ms, QuorixWsTransactionListener* listener,
    std::shared_ptr<QuorixSignalWebsocketTransport> transport, std::shared_ptr<Looper> looper,
    std::shared_ptr<LooperHandle> handle)
    : _lifetimeMs(lifetime_ms),
      _tid(tid),
      _type(type),
      _listener(listener),
      _transport(std::move(transport)),
      _looper(std::move(looper)),
      _looperHandle(std::move(handle)) {}

QuorixWsUasTransaction::~QuorixWsUasTransaction() {
  if (_timer) {
    RTC_LOG(LS_VERBOSE) << "Uas[" << _tid << "]" << "remove timer";
    Looper::Remove(_looperHandle.get(), _timer);
  }
}

void QuorixWsUasTransaction::Arm() {
  _armed = true;
  RTC_LOG(LS_VERBOSE) << "set uas transaction timer, tid:[" << _tid << "]";
  std::weak_ptr<QuorixWsUasTransaction> weak = weak_from_this();
  _timer = Looper::ClosureTask::Make("uasTransactionTimeout", [weak] {
    if (auto self = weak.lock()) self->onTimer();
  });
  Looper::PostDelayed(_looperHandle.get(), _timer,
                      static_cast<uint32_t>(_lifetimeMs >= 1 ? _lifetimeMs : kDefaultLifetimeMs));
}

void QuorixWsUasTransaction::onTimer() {
  _state = kUasTerminated;
  if (!_answered) _listener->onUasTransactionTimeout(_type);
}

void QuorixWsUasTransaction::terminate() {
  _state = kUasTerminated;
  if (_timer) {
    RTC_LOG(LS_VERBOSE) << "uas[" << _tid << "]" << "remove timer";
    Looper::Remove(_looperHandle.get(), _timer);
    _timer.reset();
  }
}

void QuorixWsUasTransaction::onRequest(const std::shared_ptr<QuorixMessage>& message) {
  if (!_armed) Arm();
  const char* name = QuorixUasTypeName(_type);
  if (_state == kUasTerminated) {
    RTC_LOG(LS_WARNING) << "recv " << name << " notify in wrong state";
    return;
  }
  if (_type < kQuorixUasPublishers || _type > kQuorixUasStatusNotify) {
    RTC_LOG(LS_ERROR) << "recv undefined notify";
    return;
  }
  if (!Parse(*message)) {
    RTC_LOG(LS_WARNING) << "recv " << name << " notify, wrong format";
    return;
  }
  if (_type != kQuorixUasStatusNotify && _answered) sendResponse(_response);
}

bool QuorixWsUasTransaction::Parse(const QuorixMessage& message) {
  if (!message.GetCode() || *message.GetCode() != 0 || !message.GetData()) return false;
  const QuorixMessageData& d = *message.GetData();
  // The session is told once per push; status lists every time.
  const bool tell = !_notified || _type == kQuorixUasStatusNotify;
  switch (_type) {
    case kQuorixUasPublishers: {
      if (!d.publishers) return false;
      auto list = std::make_shared<std::vector<PublisherInfo>>();
      for (const auto& p : *d.publishers) {
        PublisherInfo info{Text(p->userid), Text(p->session), Text(p->callid),
                           Text(p->displayName), {}};
        if (p->streams) {
          for (const auto& s : *p->streams) info.streams.push_back(PublishStreamOf(*s));
        }
        list->push_back(info);
      }
      RTC_LOG(LS_INFO) << "recv publishers notify success";
      if (tell) _listener->onNotifyPublish(_tid, list);
      break;
    }
    case kQuorixUasUnpublish: {
      if (!d.callid || !d.session || !d.userid) return false;
      auto list = std::make_shared<std::vector<PublisherInfo>>();
      list->push_back({*d.userid, *d.session, *d.callid, "", {}});
      RTC_LOG(LS_INFO) << "recv unpublishers notify success";
      if (tell) _listener->onNotifyUnpublish(_tid, list);
      break;
    }
    case kQuorixUasOffer:
      if (!d.callid || !d.jsep || !d.jsep->sdp) return false;
      RTC_LOG(LS_INFO) << "recv offer notify success";
      if (tell) _listener->onNotifyOffer(_tid, *d.callid, *d.jsep->sdp);
      break;
    case kQuorixUasBye:
      if (!d.code || !d.description) return false;
      RTC_LOG(LS_INFO) << "recv bye notify success";
      if (tell) _listener->onNotifyBye(_tid, *d.code, *d.description);
      break;
    case kQuorixUasMessage:
      if (!d.contentType || !d.content || !d.tid || !d.event) return false;
      RTC_LOG(LS_INFO) << "recv message notify success";
      if (tell) _listener->onNotifyMessage(*d.tid, *d.contentType, *d.content);
      break;
    case kQuorixUasJoin: {
      if (!d.peers) return false;
      auto list = std::make_shared<std::vector<PeerInfo>>();
      for (const auto& p : *d.peers) {
        list->push_back({Text(p->userid), Text(p->displayname), Text(p->session)});
      }
      RTC_LOG(LS_INFO) << "recv join notify success";
      if (tell) _listener->onNotifyJoin(_tid, list, Number(d.sessions));
      break;
    }
    case kQuorixUasLeave: {
      if (!d.session || !d.userid) return false;
      auto list = std::make_shared<std::vector<PeerInfo>>();
      list->push_back({*d.userid, "", *d.session});
      RTC_LOG(LS_INFO) << "recv leave notify success";
      if (tell) _listener->onNotifyLeave(_tid, list);
      break;
    }
    case kQuorixUasSubscribe:
    case kQuorixUasUnsubscribe: {
      if (!d.userid || !d.session || !d.callid || !d.callee) return false;
      auto list = std::make_shared<std::vector<SubscriberInfo>>();
      SubscriberInfo info{*d.userid, *d.session, *d.callid, *d.callee, {}};
      if (_type == kQuorixUasSubscribe && d.streams) {
        for (const auto& s : *d.streams) info.streams.push_back(SubscribeStreamOf(*s));
      }
      list->push_back(info);
      if (_type == kQuorixUasSubscribe) {
        RTC_LOG(LS_INFO) << "recv subscribe notify success";
        if (tell) _listener->onNotifySubscribe(_tid, list);
      } else {
        RTC_LOG(LS_INFO) << "recv unsubscribe notify success";
        if (tell) _listener->onNotifyUnsubscribe(_tid, list);
      }
      break;
    }
    case kQuorixUasStatusNotify: {
      if (!d.status) return false;
      auto list = std::make_shared<std::vector<PeerStatusInfo>>();
      for (const auto& s : *d.status) list->push_back({Text(s->status), Text(s->userid)});
      RTC_LOG(LS_INFO) << "transaction " << "statusnotify" << ", recv response";
      _listener->onNotifyStatus(_tid, list);
      break;
    }
    default:
      return false;
  }
  _notified = true;
  return true;
}

bool QuorixWsUasTransaction::sendResponse(const std::string& text) {
  _answered = true;
  if (_state == kUasTerminated) {
    RTC_LOG(LS_ERROR) << "failed send quorix signal, transaction state error";
    return false;
  }
  _response = text;
  if (_transport && _transport->sendMsg(_response)) {
    RTC_LOG(LS_INFO) << "send message response to transport, tid:[" << _tid << "]";
    _state = kUasResponded;
    return true;
  }
  RTC_LOG(LS_ERROR) << "failed send quorix signal response, transport error";
  terminate();
  return false;
}
