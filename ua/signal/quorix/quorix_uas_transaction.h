#ifndef UA_SIGNAL_QUORIX_QUORIX_UAS_TRANSACTION_H_
#define UA_SIGNAL_QUORIX_QUORIX_UAS_TRANSACTION_H_

#include <cstdint>
#include <memory>
#include <string>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_push_transaction_core.h"
#include "ua/signal/quorix/quorix_signal_transport.h"
#include "ua/signal/quorix/quorix_transaction_listener.h"

// One server push, keyed by its "data.tid": parses it by its type, tells the
// session once, sends the answer on request and keeps it, so that a repeated
// push is answered again with the same texts. Lives for a fixed lifetime;
// when that ends and no answer was requested the push is reported as timed
// out. Every operation runs on the session's looper thread.
// States: 0 received, 1 responded, 2 terminated.
class QuorixUasTransaction : public QuorixPushTransactionCore {
 public:
  QuorixUasTransaction(const std::string& tid, int32_t type, int64_t lifetime_ms,
                       QuorixTransactionListener* listener,
                       std::shared_ptr<QuorixSignalTransport> transport,
                       std::shared_ptr<Looper> looper, std::shared_ptr<LooperHandle> looper_handle);
  QuorixUasTransaction(const QuorixUasTransaction&) = delete;
  QuorixUasTransaction& operator=(const QuorixUasTransaction&) = delete;
  ~QuorixUasTransaction();

  // Parses one delivery of the push and tells the session.
  void onRequest(const QuorixMessage& message);
  // Sends (and keeps) the answer; false when terminated or refused.
  bool sendResponse(const std::string& server_host, const std::string& server_address,
                    const std::string& query, const std::string& body);

 private:
  void ParseMediaStatusReport(const QuorixMessage& message);

  std::string response_host_;
  std::string response_address_;
  std::string response_query_;
  std::string response_body_;
  QuorixTransactionListener* const listener_;
  const std::shared_ptr<QuorixSignalTransport> transport_;
  const std::shared_ptr<Looper> looper_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_UAS_TRANSACTION_H_
