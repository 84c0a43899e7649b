#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_UAS_TRANSACTION_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_UAS_TRANSACTION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_push_decoder.h"
#include "ua/signal/quorix/quorix_transaction_timer.h"

class QuorixSignalWebsocketTransport;
class QuorixWsTransactionListener;

// One server push over the WebSocket, keyed by its tid: parsed by type and
// handed to the session once, answered only when the session asks, the
// answer kept and sent again for a repeated push. A push nobody asked to
// answer within the lifetime is reported as timed out. Push types 0 to 9;
// looper thread only.
class QuorixWsUasTransaction : public std::enable_shared_from_this<QuorixWsUasTransaction> {
 public:
  enum State : int32_t { kUasReceived = 0, kUasResponded = 1, kUasTerminated = 2 };
  static constexpr int64_t kDefaultLifetimeMs = 10000;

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
  void terminate();

  int32_t state() const { return state_; }
  int32_t type() const { return type_; }
  const std::string& tid() const { return tid_; }

 private:
  void onTimer();
  void Arm();

  int32_t state_ = kUasReceived;
  QuorixTransactionTimer timer_;
  int64_t lifetime_ms_;
  bool answered_ = false;
  bool armed_ = false;
  std::string tid_;
  int32_t type_;
  QuorixWsTransactionListener* listener_;
  std::shared_ptr<QuorixSignalWebsocketTransport> transport_;
  std::shared_ptr<Looper> looper_;
  std::string response_;
  QuorixPushDecoder decoder_;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_UAS_TRANSACTION_H_
