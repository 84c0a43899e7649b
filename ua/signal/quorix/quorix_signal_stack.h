#ifndef UA_SIGNAL_QUORIX_QUORIX_SIGNAL_STACK_H_
#define UA_SIGNAL_QUORIX_QUORIX_SIGNAL_STACK_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_http_body_codec.h"
#include "ua/signal/quorix/quorix_signal_transport.h"
#include "ua/signal/quorix/quorix_transaction_listener.h"
#include "ua/signal/quorix/quorix_transport_listener.h"
#include "ua/signal/quorix/quorix_uac_transaction.h"
#include "ua/signal/quorix/quorix_uas_transaction.h"

// The transaction layer of the HTTP session: every request becomes a client
// transaction under a fresh 12-character id, every push of a long-poll
// answer a push transaction under its own tid; replies and pushes are routed
// to them. It starts long polling and checks the connection every second:
// 10 s without any answer counts as disconnected, 100 s ends polling with
// kQuorixHeartbeatTimeout, and so does a poll the server refuses (it lost the
// session). Transport callbacks only post tasks; everything else runs on
// the session's looper thread, without locks.
class QuorixSignalStack : public QuorixTransportListener {
 public:
  static constexpr int64_t kDisconnectedAfterMs = 10000;
  static constexpr int64_t kHeartbeatLostAfterMs = 100000;
  static constexpr uint32_t kHeartbeatCheckIntervalMs = 1000;

  QuorixSignalStack(std::vector<int64_t> response_timeouts_ms, int64_t default_timeout_ms,
                    QuorixTransactionListener* listener,
                    std::shared_ptr<QuorixHttpBodyCodec> body_codec,
                    std::shared_ptr<QuorixSignalTransport> transport,
                    std::shared_ptr<QuorixSignalTransport> long_polling_transport,
                    std::shared_ptr<Looper> looper);
  QuorixSignalStack(const QuorixSignalStack&) = delete;
  QuorixSignalStack& operator=(const QuorixSignalStack&) = delete;
  // Takes a scheduled heartbeat check off the looper.
  ~QuorixSignalStack() override;

  // Makes, registers and sends a client transaction; true when the request
  // went to the transport. `content_type`/`content` only for channel messages.
  bool NewUacTransaction(const std::string& call_id, int32_t type, const std::string& server_host,
                         const std::string& server_address, const std::string& query,
                         const std::string& body, const std::string& invoke_id,
                         const std::string& content_type = "", const std::string& content = "");
  // Answers the live push with that tid; false when there is none.
  bool SendUasResponse(const std::string& server_host, const std::string& server_address,
                       const std::string& query, const std::string& tid,
                       const std::string& content_type, const std::string& content);
  // `query` starts with "?"; one check chain runs however often it is called.
  void StartLongPolling(const std::string& server_host, const std::string& server_address,
                        const std::string& query);
  void StopLongPolling();
  // Terminates and forgets every transaction.
  void Reset();

  // QuorixTransportListener: each posts a task of its own name.
  void onMsgRevice(const std::string& text, bool long_poll) override;
  void onSyncMsgRevice(const std::string& text, const std::string& transaction_id,
                       const QuorixConnectInfo& connect_info) override;
  void onTransportError(int32_t code) override;

  // For tests: the live transactions.
  size_t uacCount() const { return uac_.size(); }
  size_t uasCount() const { return uas_.size(); }

 private:
  std::string GenerateTransactionId() const;
  void RecvMessage(const std::string& text, bool long_poll);
  void RecvSyncMessage(const std::string& text, const std::string& transaction_id,
                       QuorixConnectInfo connect_info);
  // Erases finished transactions and notes the time of an answer.
  void OnAnyAnswer();
  void DispatchToUac(const std::shared_ptr<QuorixMessage>& message, bool long_poll);
  // A long-poll answer without tid and with a failure code.
  void OnPollRefused(int32_t code);
  void NewUasTransaction(const std::shared_ptr<QuorixMessage>& message);
  void CheckHeartbeatTimeout();
  void ScheduleHeartbeatCheck();
  std::shared_ptr<QuorixMessage> ParseText(const std::string& text) const;

  QuorixTransactionListener* const listener_;
  const std::shared_ptr<QuorixHttpBodyCodec> body_codec_;
  const std::shared_ptr<QuorixSignalTransport> transport_;
  const std::shared_ptr<QuorixSignalTransport> long_polling_transport_;
  const std::shared_ptr<Looper> looper_;
  const std::shared_ptr<LooperHandle> looper_handle_;
  const std::vector<int64_t> response_timeouts_ms_;
  const int64_t default_timeout_ms_;
  std::map<std::string, std::shared_ptr<QuorixUacTransaction>> uac_;
  std::map<std::string, std::shared_ptr<QuorixUasTransaction>> uas_;
  int64_t last_recv_ms_;
  std::shared_ptr<Looper::Task> heartbeat_checker_;
  bool connected_ = false;
  bool polling_ = false;  // From StartLongPolling to StopLongPolling.
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_SIGNAL_STACK_H_
