#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_UAS_TRANSACTION_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_UAS_TRANSACTION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_push_transaction_core.h"

class QuorixSignalWebsocketTransport;
class QuorixWsTransactionListener;

// One server push over the WebSocket, keyed by its tid: parsed by type and
// handed to the session once, answered only when the session asks, the
// answer kept and sent again for a repeated push. A push nobody asked to
// answer within the lifetime is reported as timed out. Push types 0 to 9;
// looper thread only.
class QuorixWsUasTransaction : public QuorixPushTransactionCore,
                               public std::enable_shared_from_this<QuorixWsUasTransaction> {
 public:
  QuorixWsUasTransaction(const std::string& tid, int32_t type, int64_t lifetime_ms,
                         QuorixWsTransactionListener* listener,
                         std::shared_ptr<QuorixSignalWebsocketTransport> transport,
                         std::shared_ptr<Looper> looper, std::shared_ptr<LooperHandle> handle);
  ~QuorixWsUasTransaction();
  QuorixWsUasTransaction(const QuorixWsUasTransaction&) = delete;
  QuorixWsUasTransaction& operator=(const QuorixWsUasTransaction&) = delete;

  // One received push with this tid (the first one arms the lifetime).
  void onRequest(const std::shared_ptr<QuorixMessage>& message);
  // Sends the encrypted answer: true when the transport took it.
  bool sendResponse(const std::string& text);

 private:
  // The lifetime starts with the first delivery.
  void Arm();

  bool armed_ = false;
  std::shared_ptr<QuorixSignalWebsocketTransport> transport_;
  std::shared_ptr<Looper> looper_;
  std::string response_;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_UAS_TRANSACTION_H_
