#ifndef UA_SIGNAL_QUORIX_QUORIX_UAC_TRANSACTION_H_
#define UA_SIGNAL_QUORIX_QUORIX_UAC_TRANSACTION_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_client_transaction_core.h"
#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_signal_transport.h"
#include "ua/signal/quorix/quorix_transaction_listener.h"

// The URL path of a request type ("/gslb/v1/allocate", "/signaling/v1/join",
// ...); "" outside the table.
const char* QuorixUacPath(int32_t type);
// The path of push answers and of long polls.
extern const char kQuorixResponsePath[];
extern const char kQuorixPollingPath[];

// One request of the HTTP session, from its first send to its final answer
// or time-out. It sends through the request transport and re-sends on the
// response time-out schedule (a quarter of each time-out while the quarter
// timer is on); the direct answer of a request that is answered finally
// through the long poll is only an acknowledgement. Every operation runs on
// the session's looper thread. States: 0 created, 1 sent, 2 terminated.
class QuorixUacTransaction : public QuorixClientTransactionCore {
 public:
  QuorixUacTransaction(const std::string& call_id, const std::string& transaction_id,
                       const std::string& invoke_id, int32_t type,
                       std::vector<int64_t> response_timeouts_ms,
                       QuorixTransactionListener* listener,
                       std::shared_ptr<QuorixSignalTransport> transport,
                       std::shared_ptr<Looper> looper, std::shared_ptr<LooperHandle> looper_handle);
  QuorixUacTransaction(const QuorixUacTransaction&) = delete;
  QuorixUacTransaction& operator=(const QuorixUacTransaction&) = delete;
  ~QuorixUacTransaction();

  // Stores the request and sends it; false when terminated or refused by the
  // transport (the transaction then terminates, and reports nothing).
  bool send(const std::string& server_url, const std::string& pinned_address,
            const std::string& query, const std::string& body,
            const std::string& content_type, const std::string& content);
  // A reply, through the long poll or as the direct answer.
  void onResponse(const std::shared_ptr<QuorixMessage>& message, bool from_long_poll);
  // The timing record of an allocation answer.
  void onConnectInfo(QuorixConnectInfo info);

  const std::string& callId() const { return call_id_; }

 private:
  void onTimer();
  // Terminates on the final answer and drops the transport's copies.
  void Complete();
  // The readers; each terminates before its final report.
  void onProcGslb(const QuorixMessage& message);
  void onProcStsUpdate(const QuorixMessage& message);
  void onProcJoin(const QuorixMessage& message, bool from_long_poll);
  void onProcLeave(const QuorixMessage& message, bool from_long_poll);
  void onProcPublish(const QuorixMessage& message, bool from_long_poll);
  void onProcCallReply(const QuorixMessage& message, bool from_long_poll, const char* ack_log);
  void onProcUplinkMessage(const QuorixMessage& message, bool from_long_poll);
  void onProcDirectFinal(const QuorixMessage& message);
  // The final report of a request type that carries only a code.
  void ReportCode(int32_t code);
  void WrongFormat();

  bool ack_reported_ = false;
  std::string server_url_;
  std::string pinned_address_;
  std::string query_;
  std::string body_;
  std::string content_type_;
  std::string content_;
  const std::string call_id_;
  QuorixTransactionListener* const listener_;
  const std::shared_ptr<QuorixSignalTransport> transport_;
  const std::shared_ptr<Looper> looper_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_UAC_TRANSACTION_H_
