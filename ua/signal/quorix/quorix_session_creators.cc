#include "ua/signal/quorix/quorix_session_creators.h"

#include <utility>

#include "ua/signal/quorix/quorix_unavailable_session.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace {

struct Creators {
  rtc::Mutex mutex;
  QuorixSessionCreator http RTC_GUARDED_BY(mutex);
  QuorixSessionCreator websocket RTC_GUARDED_BY(mutex);
};

Creators& GetCreators() {
  static Creators* creators = new Creators();
  return *creators;
}

}  // namespace

QuorixSessionCreator SetQuorixSessionCreator(QuorixSessionKind kind,
                                             QuorixSessionCreator creator) {
  Creators& creators = GetCreators();
  rtc::MutexLock lock(&creators.mutex);
  if (kind == QuorixSessionKind::kHttp) {
    std::swap(creators.http, creator);
  } else {
    std::swap(creators.websocket, creator);
  }
  return creator;
}

std::unique_ptr<QuorixSignalSession> CreateQuorixSession(
    QuorixSessionKind kind, QuorixSignalSessionListener* listener,
    const QuorixSignalConfig& config, const QuorixClientTexts& client_texts) {
  const bool websocket = kind == QuorixSessionKind::kWebSocket;
  QuorixSessionCreator creator;
  {
    Creators& creators = GetCreators();
    rtc::MutexLock lock(&creators.mutex);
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
