#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_TRANSPORT_LISTENER_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_TRANSPORT_LISTENER_H_

#include <cstdint>
#include <string>

#include "ua/signal/quorix/quorix_signal_records.h"

// What the WebSocket transport reports to its stack. Called on the
// transport's thread with its listener lock held: implementations only post
// work elsewhere and never call back into the transport.
class QuorixWsTransportListener {
 public:
  // 1000 connected, 1001 connection lost, 1002 the server closed with 1011.
  virtual void onTransportEvent(int32_t code) = 0;
  // One received text message.
  virtual void onMessageRevice(const std::string& text) = 0;
  // The timings of a new connection, right before event 1000.
  virtual void onConnectInfo(const QuorixConnectInfo& info) = 0;

 protected:
  virtual ~QuorixWsTransportListener() = default;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_TRANSPORT_LISTENER_H_
