#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_SIGNAL_STACK_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_SIGNAL_STACK_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_message_codec.h"
#include "ua/signal/quorix/quorix_session_creators.h"
#include "ua/signal/quorix/quorix_signal_config.h"
#include "ua/signal/quorix/quorix_ws_request.h"
#include "ua/signal/quorix_ws/quorix_aes/quorix_aes.h"
#include "ua/signal/quorix_ws/quorix_signal_websocket_transport.h"
#include "ua/signal/quorix_ws/quorix_ws_connection_record.h"
#include "ua/signal/quorix_ws/quorix_ws_payload_key_store.h"
#include "ua/signal/quorix_ws/quorix_ws_transaction_listener.h"
#include "ua/signal/quorix_ws/quorix_ws_transport_listener.h"
#include "ua/signal/quorix_ws/quorix_ws_uac_transaction.h"
#include "ua/signal/quorix_ws/quorix_ws_uas_transaction.h"

// The transaction layer of the WebSocket session: every request becomes a
// message text, is encrypted with the payload key and sent by a new client
// transaction; every received text is decrypted, split and routed to the
// transaction it answers or to a push transaction. It opens the WebSocket on
// join-direct with a key from the key store, and refreshes the key (at most
// three times in a row, not twice within 5 s) when texts stop decrypting.
// Everything runs on the session's looper; the transport's callbacks only
// post tasks there.
class QuorixWsSignalStack : public QuorixWsTransportListener {
 public:
  static constexpr int64_t kDecryptFailureIntervalMs = 5000;
  static constexpr int32_t kMaxKeyRefreshes = 3;

  // `transport` replaces the WebSocket transport (tests) when not null;
  // `storage_root` is the folder under which the key records live.
  QuorixWsSignalStack(const QuorixSignalConfig& config, QuorixWsTransactionListener* listener,
                      std::shared_ptr<Looper> looper, const QuorixClientTexts& client_texts,
                      std::shared_ptr<QuorixSignalWebsocketTransport> transport,
                      const std::string& storage_root);
  ~QuorixWsSignalStack() override;
  QuorixWsSignalStack(const QuorixWsSignalStack&) = delete;
  QuorixWsSignalStack& operator=(const QuorixWsSignalStack&) = delete;

  // True when the new client transaction handed its cipher text to the
  // transport. A join-direct opens the WebSocket first (unless re-sent).
  bool Send(int32_t type, const QuorixWsRequest& request, const std::string& invoke_id,
            bool resend);
  // Answers the live push `tid`: true when the answer left.
  bool SendUasResponse(const std::string& tid, const QuorixWsRequest& request);
  // (Re)opens the WebSocket with a usable key: 0, or -1 without a key.
  int TransportInitialize();
  // Ends every transaction, clears the connection record, closes the transport.
  void Reset();
  // Sends every pending request again as a new transaction.
  void ReSendTransactions();

  QuorixWsPayloadKey GetEncryptKey() { return key_store_.GetEncryptKey(record_); }
  int SaveEncryptKey(const std::string& appid, const std::string& userid,
                     const std::string& text) {
    return key_store_.SaveEncryptKey(appid, userid, text);
  }

  const QuorixWsConnectionRecord& connection_record() const { return record_; }
  size_t pending_transactions() const { return client_transactions_.size(); }

  // QuorixWsTransportListener, on the transport's thread: post only.
  void onTransportEvent(int32_t code) override;
  void onMessageRevice(const std::string& text) override;
  void onConnectInfo(const QuorixConnectInfo& info) override;

 private:
  std::string GenerateTransactionId();
  bool SetKey(const QuorixWsPayloadKey& key);
  // The Base64 cipher text of `plain`; false when it cannot be made.
  bool EncryptText(const std::string& plain, std::string* cipher);
  void RecvMessage(const std::string& text);
  void HandleDecryptFailure(const std::string& text);
  void NewUasTransaction(const std::shared_ptr<QuorixMessage>& message);
  void EraseFinished();

  QuorixWsTransactionListener* const listener_;
  std::shared_ptr<QuorixMessageCodec> codec_;
  std::shared_ptr<QuorixSignalWebsocketTransport> transport_;
  QuorixWsPayloadKeyStore key_store_;
  std::shared_ptr<Looper> looper_;
  std::shared_ptr<LooperHandle> looper_handle_;
  std::vector<int64_t> response_timeouts_;
  std::map<std::string, std::shared_ptr<QuorixWsUacTransaction>> client_transactions_;
  std::map<std::string, std::shared_ptr<QuorixWsUasTransaction>> push_transactions_;
  int64_t last_decrypt_failure_ms_ = 0;
  int32_t key_refresh_count_ = 0;
  std::shared_ptr<AesEncrypt> cipher_;
  std::shared_ptr<QuorixEncryptData> encrypt_data_;
  std::shared_ptr<QuorixEncryptData> decrypt_data_;
  QuorixWsConnectionRecord record_;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_SIGNAL_STACK_H_
