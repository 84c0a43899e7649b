#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_UAC_TRANSACTION_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_UAC_TRANSACTION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_client_transaction_core.h"
#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_ws_request.h"

class QuorixSignalWebsocketTransport;
class QuorixWsTransactionListener;

// One request over the WebSocket, from its first send to its answer or its
// time-out. The identical cipher text is sent again at every step of the
// time-out schedule (a join-direct waits once, 8 s); after the last step the
// time-out is reported. Every answer is final; it is read by request type and
// reported once. Runs on the session's looper thread only.
class QuorixWsUacTransaction : public QuorixClientTransactionCore,
                               public std::enable_shared_from_this<QuorixWsUacTransaction> {
 public:
  static constexpr int64_t kJoinDirectTimeoutMs = 8000;

  QuorixWsUacTransaction(const QuorixWsRequest& request, const std::string& transaction_id,
                         const std::string& invoke_id, int32_t type,
                         const std::vector<int64_t>& response_timeouts,
                         QuorixWsTransactionListener* listener,
                         std::shared_ptr<QuorixSignalWebsocketTransport> transport,
                         std::shared_ptr<Looper> looper, std::shared_ptr<LooperHandle> handle);
  ~QuorixWsUacTransaction();
  QuorixWsUacTransaction(const QuorixWsUacTransaction&) = delete;
  QuorixWsUacTransaction& operator=(const QuorixWsUacTransaction&) = delete;

  // Sends (or sends again) the cipher text: true when the transport took it.
  bool send(const std::string& text);
  // The answer to this request; the WebSocket stack always passes true.
  void onResponse(const std::shared_ptr<QuorixMessage>& message, bool from_long_poll);

  const QuorixWsRequest& request() const { return request_; }

 private:
  void onTimer();
  // The reply's code, or 0x01020502 when it has none.
  static int32_t CodeOf(const QuorixMessage& message);
  void ReadReply(const QuorixMessage& message);
  void ReadJoinDirect(const QuorixMessage& message);

  QuorixWsRequest request_;
  QuorixWsTransactionListener* listener_;
  std::shared_ptr<QuorixSignalWebsocketTransport> transport_;
  std::shared_ptr<Looper> looper_;
  std::string sent_text_;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_UAC_TRANSACTION_H_
