#include "ua/signal/quorix/quorix_session_creators.h"

#include <mutex>
#include <utility>

#include "ua/signal/quorix/quorix_unavailable_session.h"
#include "webrtc/rtc_base/logging.h"

namespace {

struct Creators {
  std::mutex mutex;
  QuorixSessionCreator http;
  QuorixSessionCreator websocket;
};

Creators& GetCreators() {
  static Creators* creators = new Creators();
  return *creators;
}

}  // namespace

QuorixSessionCreator SetQuorixSessionCreator(QuorixSessionKind kind,
                                             QuorixSessionCreator creator) {
  Creators& creators = GetCreators();
  std::lock_guard<std::mutex> lock(creators.mutex);
  QuorixSessionCreator& slot =
      kind == QuorixSessionKind::kHttp ? creators.http : creators.websocket;
  std::swap(slot, creator);
  return creator;
}

std::unique_ptr<QuorixSignalSession> CreateQuorixSession(
    QuorixSessionKind kind, QuorixSignalSessionListener* listener,
    const QuorixSignalConfig& config, const QuorixClientTexts& client_texts) {
  const bool websocket = kind == QuorixSessionKind::kWebSocket;
  QuorixSessionCreator creator;
  {
    Creators& creators = GetCreators();
    std::lock_guard<std::mutex> lock(creators.mutex);
    creator = websocket ? creators.websocket : creators.http;
  }
  std::unique_ptr<QuorixSignalSession> session;
  if (creator)
    session = creator(listener, config, client_texts);
  if (session)
    return session;
  return std::make_unique<QuorixUnavailableSession>(
      listener, websocket ? "websocket" : "http", websocket);
}
