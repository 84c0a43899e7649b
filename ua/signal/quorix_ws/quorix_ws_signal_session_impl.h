#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_SIGNAL_SESSION_IMPL_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_SIGNAL_SESSION_IMPL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_session_core.h"
#include "ua/signal/quorix/quorix_session_creators.h"
#include "ua/signal/quorix/quorix_signal_config.h"
#include "ua/signal/quorix/quorix_signal_session.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix_ws/quorix_ws_listener.h"
#include "ua/signal/quorix_ws/quorix_ws_publisher.h"
#include "ua/signal/quorix_ws/quorix_ws_signal_stack.h"
#include "ua/signal/quorix_ws/quorix_ws_transaction_listener.h"

// The WebSocket signalling session: join-direct on an agent server (no
// allocation), then publish, subscribe, answer, candidates, status, role,
// channel messages and leave as encrypted messages over one WebSocket, with
// a heartbeat every 15 s, a transport rebuild after 45 s without a good
// heartbeat answer (and on every lost connection, with a growing back-off),
// a reconnect request on every new connection while joined, and the
// heartbeat time-out 0x0102020C after 100 s. Public operations post named
// tasks to the session's "Looper" thread; every handler runs there.
// States: 0 idle, 3 joining, 4 joined, 5 leaving.
class QuorixWsSignalSessionImpl : public QuorixSessionCore<QuorixWsTransactionListener> {
 public:
  static constexpr int64_t kHeartbeatPeriodMs = 15000;
  static constexpr int64_t kRebuildAfterMs = 45000;
  static constexpr int64_t kHeartbeatTimeoutMs = 100000;
  // Rebuilds after lost connections wait 1 s, 2 s, 4 s ... up to this.
  static constexpr int64_t kMaxRebuildBackoffMs = 30000;

  // `transport` replaces the stack's own (tests) when not null;
  // `storage_root` is the folder under which the payload key records live.
  QuorixWsSignalSessionImpl(QuorixSignalSessionListener* callback, const QuorixSignalConfig& config,
                            const QuorixClientTexts& client_texts,
                            std::shared_ptr<QuorixSignalWebsocketTransport> transport,
                            const std::string& storage_root);
  ~QuorixWsSignalSessionImpl() override;
  QuorixWsSignalSessionImpl(const QuorixWsSignalSessionImpl&) = delete;
  QuorixWsSignalSessionImpl& operator=(const QuorixWsSignalSessionImpl&) = delete;

  // Installs this session as the facade's WebSocket session; each session
  // asks `storage_root` for its key-record folder when it is made.
  static void Register(std::function<std::string()> storage_root);

  // QuorixSignalSession.
  void gslbAuth(const AuthInfo&, const std::string&) override {}
  void stsUpdate(const AuthInfo& auth, const std::string& invoke_id,
                 const StsUpdateFlags& flags) override;
  void join(const JoinChannelConfig&, const std::string&) override {}
  void joinDirect(const JoinDirectInfo& info, const std::string& invoke_id) override;
  void leave(const std::string& invoke_id) override;

  // QuorixWsTransactionListener beyond the shared core (looper thread).
  void onStsUpdateResult(int32_t code, const std::shared_ptr<VeskStsInfo>& vesk,
                         const std::shared_ptr<BrixStsInfo>& brix,
                         const std::string& invoke_id) override;
  void onJoinResult(int32_t code, bool is_ack, const std::string& invoke_id,
                    const std::string& transaction_id) override;
  void onJoinDirectResult(int32_t code, const QuorixServerList& routers,
                          const std::vector<std::string>& servers, const std::string& agent_uid,
                          const std::string& invoke_id, const std::string& transaction_id) override;
  void onHeartBearingResult(int32_t code, const std::string& invoke_id,
                            const std::string& transaction_id) override;
  void onReconnectResult(int32_t code, const std::string& invoke_id,
                         const std::string& transaction_id) override;
  void onUacTransactionTimeout(const std::string& call_id, int32_t type,
                               const std::string& content_type, const std::string& content,
                               const std::string& invoke_id,
                               const std::string& transaction_id) override;
  void onError(int32_t code) override;

 private:
  std::shared_ptr<QuorixPublisherCall> MakePublisher(const std::string& call_id) override;
  std::shared_ptr<QuorixListenerCall> MakeListener(const std::string& call_id,
                                                   const std::string& remote_call_id) override;
  void StopSessionUpkeep() override { stotHeartBeat(); }
  bool sendUpdateStatus(const StatusInfo& status, const std::string& invoke_id) override;
  bool sendUpdateRole(int32_t role, const std::string& invoke_id) override;
  bool sendUplinkChannelMessage(const std::string& content_type, const std::string& content,
                                const std::string& invoke_id) override;
  bool sendAck(const std::string& tid) override;
  bool sendMessageRespond(const std::string& tid, const std::string& content_type,
                          const std::string& content) override;
  void reset() override;
  void PrintInfo(const JoinDirectInfo& info);
  void joinDirectWorkFunc(const std::string& invoke_id, const JoinDirectInfo& info);
  void destroyWorkFunc(const std::string& invoke_id);
  void startHeartBeat();
  void stotHeartBeat();
  void checkHeartbeatTimeout();
  void reconnect(bool change_address);
  void RebuildTransport();

  std::string _appId;
  std::string _token;
  std::string _sessionId;
  std::string _agentHost;
  std::vector<std::string> _agentAddresses;
  QuorixSignalConfig _config;
  std::unique_ptr<QuorixWsSignalStack> _stack;
  int64_t _heartbeatTimestamp = 0;
  std::shared_ptr<Looper::Task> _heartbeatTask;
  int32_t _agentAddressIndex = 0;
  std::vector<std::string> _servers;
  int64_t last_rebuild_ms_ = 0;
  int64_t rebuild_backoff_ms_ = 0;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_SIGNAL_SESSION_IMPL_H_
