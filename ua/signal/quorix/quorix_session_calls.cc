#include "ua/signal/quorix/quorix_session_calls.h"

#include "ua/signal/quorix/quorix_signal_types.h"
#include "webrtc/rtc_base/logging.h"

void QuorixSessionCalls::AddPublisher(
    const std::string& call_id, const std::function<std::shared_ptr<QuorixPublisherCall>()>& make) {
  _publishCallId = call_id;
  RTC_LOG(LS_INFO) << "publisher created, callId " << call_id;
  _publisher = make();
}

std::shared_ptr<QuorixListenerCall> QuorixSessionCalls::FindListener(
    const std::string& call_id) const {
  auto found = _listeners.find(call_id);
  return found == _listeners.end() ? nullptr : found->second;
}

std::shared_ptr<QuorixListenerCall> QuorixSessionCalls::FindOrAddListener(
    const std::string& call_id, const std::function<std::shared_ptr<QuorixListenerCall>()>& make) {
  std::shared_ptr<QuorixListenerCall>& listener = _listeners[call_id];
  if (!listener) {
    RTC_LOG(LS_INFO) << "listener created, callId " << call_id;
    listener = make();
  }
  return listener;
}

void QuorixSessionCalls::EraseEndedListeners() {
  for (auto it = _listeners.begin(); it != _listeners.end();) {
    if (it->second && it->second->state() == kListenerUnlistened) {
      RTC_LOG(LS_VERBOSE) << "erase listener " << it->first;
      it = _listeners.erase(it);
    } else {
      ++it;
    }
  }
}

void QuorixSessionCalls::Clear() {
  _publishCallId.clear();
  _publisher.reset();
  for (const auto& entry : _listeners) RTC_LOG(LS_VERBOSE) << "erase listener " << entry.first;
  _listeners.clear();
}

void QuorixSessionCalls::ToPublisher(
    const std::function<void(QuorixPublisherCall&)>& answer) const {
  // Held for the call: an answer may end the session, which clears the calls.
  if (std::shared_ptr<QuorixPublisherCall> publisher = _publisher) {
    answer(*publisher);
  } else {
    RTC_LOG(LS_ERROR) << "_publisher is not exist!";
  }
}

void QuorixSessionCalls::ToListener(const std::string& call_id,
                                    const std::function<void(QuorixListenerCall&)>& answer) const {
  if (std::shared_ptr<QuorixListenerCall> listener = FindListener(call_id)) {
    answer(*listener);
  } else {
    RTC_LOG(LS_ERROR) << "listener is not exist, callId " << call_id;
  }
}

void QuorixSessionCalls::OnTrickleAnswer(int32_t code, const std::string& call_id,
                                         const std::string& invoke_id,
                                         const std::string& transaction_id) const {
  if (call_id == _publishCallId && _publisher) {
    std::shared_ptr<QuorixPublisherCall> publisher = _publisher;
    publisher->onTrickleResponse(code, invoke_id, transaction_id);
    return;
  }
  ToListener(call_id, [&](QuorixListenerCall& listener) {
    listener.onTrickleResponse(code, invoke_id, transaction_id);
  });
}

void QuorixSessionCalls::OnCallTimeout(const std::string& call_id, int32_t type,
                                       const std::string& invoke_id,
                                       const std::string& transaction_id) const {
  if (call_id == _publishCallId && _publisher) {
    std::shared_ptr<QuorixPublisherCall> publisher = _publisher;
    publisher->onTimeout(type, invoke_id, transaction_id);
  } else if (std::shared_ptr<QuorixListenerCall> listener = FindListener(call_id)) {
    listener->onTimeout(type, invoke_id, transaction_id);
  } else {
    RTC_LOG(LS_WARNING) << "unknowed timeout, callId " << call_id << ", type "
                        << QuorixUacTypeName(type);
  }
}

bool QuorixSessionCalls::SendTrickle(bool completed, const std::string& candidate,
                                     const std::string& call_id,
                                     const std::string& remote_call_id,
                                     const std::string& invoke_id) const {
  if (!remote_call_id.empty()) {
    std::shared_ptr<QuorixListenerCall> listener = FindListener(call_id);
    if (!listener) {
      RTC_LOG(LS_WARNING) << "listener not exist!";
      return false;
    }
    listener->sendTrickle(completed, candidate, remote_call_id, invoke_id);
    return true;
  }
  if (call_id != _publishCallId || !_publisher) {
    RTC_LOG(LS_ERROR) << "publish trickle wrong!";
    return false;
  }
  std::shared_ptr<QuorixPublisherCall> publisher = _publisher;
  publisher->sendTrickle(completed, candidate, invoke_id);
  return true;
}
