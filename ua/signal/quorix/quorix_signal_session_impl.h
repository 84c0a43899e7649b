#ifndef UA_SIGNAL_QUORIX_QUORIX_SIGNAL_SESSION_IMPL_H_
#define UA_SIGNAL_QUORIX_QUORIX_SIGNAL_SESSION_IMPL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/base/looper.h"
#include "ua/signal/quorix/quorix_http_body_codec.h"
#include "ua/signal/quorix/quorix_listener.h"
#include "ua/signal/quorix/quorix_publisher.h"
#include "ua/signal/quorix/quorix_session_core.h"
#include "ua/signal/quorix/quorix_session_creators.h"
#include "ua/signal/quorix/quorix_session_queries.h"
#include "ua/signal/quorix/quorix_signal_config.h"
#include "ua/signal/quorix/quorix_signal_session.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_signal_stack.h"
#include "ua/signal/quorix/quorix_signal_transport.h"
#include "ua/signal/quorix/quorix_transaction_listener.h"

// The HTTP long-poll signalling session: allocation, then join (acknowledged
// at once, answered finally through the long poll), publish and subscribe
// calls, status, role and channel messages, push answers, leave. Operations
// run on the caller's thread and only post a task to the session's "Looper"
// thread, where the work, every answer, push and time-out handler and the
// listener calls run one at a time. A leave completes at once: polling stops,
// the session resets and the leave is reported with 0.
class QuorixSignalSessionImpl : public QuorixSessionCore<QuorixTransactionListener> {
 public:
  QuorixSignalSessionImpl(QuorixSignalSessionListener* listener, const QuorixSignalConfig& config,
                          const QuorixClientTexts& client_texts);
  QuorixSignalSessionImpl(const QuorixSignalSessionImpl&) = delete;
  QuorixSignalSessionImpl& operator=(const QuorixSignalSessionImpl&) = delete;
  // Stops the looper (queued operations never run), detaches the transports,
  // resets; in-flight transfers end unreported.
  ~QuorixSignalSessionImpl() override;

  // QuorixSignalSession.
  void gslbAuth(const AuthInfo& auth, const std::string& invoke_id) override;
  void stsUpdate(const AuthInfo& auth, const std::string& invoke_id,
                 const QuorixStsFlags& flags) override;
  void join(const QuorixJoinConfig& config, const std::string& invoke_id) override;
  void joinDirect(const JoinDirectInfo& info, const std::string& invoke_id) override;
  void leave(const std::string& invoke_id) override;

  // QuorixTransactionListener beyond the shared core: answers, pushes and
  // time-outs (looper thread).
  void onGslbResult(int32_t code, const std::string& server_host,
                    const std::string& server_address, const QuorixTextListPtr& routers,
                    const QuorixTextListPtr& servers, const std::string& invoke_id) override;
  void onLiveGslbResult(int32_t code, const std::string& server_host,
                        const std::string& server_address, const QuorixTextListPtr& routers,
                        const QuorixTextListPtr& servers, const std::string& invoke_id,
                        const QuorixTextListPtr& pull_streams) override;
  void onStsUpdateResult(int32_t code, const std::shared_ptr<VeskStsInfo>& vesk,
                         const std::shared_ptr<BrixStsInfo>& brix,
                         const std::string& invoke_id) override;
  void onJoinResult(int32_t code, bool is_ack, const std::string& invoke_id,
                    const std::string& transaction_id) override;
  void onUacTransactionTimeout(const std::string& call_id, int32_t type,
                               const std::string& content_type, const std::string& content,
                               const std::string& invoke_id,
                               const std::string& transaction_id) override;
  void onNotifyMSR(const std::string& tid,
                   const std::vector<std::shared_ptr<MediaStatusInfo>>& list,
                   bool need_ack) override;
  void onError(int32_t code) override;
  void onConnectionStatusChange(int32_t status, int32_t reason) override;

 private:
  std::shared_ptr<QuorixPublisherCall> MakePublisher(const std::string& call_id) override;
  std::shared_ptr<QuorixListenerCall> MakeListener(const std::string& call_id,
                                                   const std::string& remote_call_id) override;
  void StopSessionUpkeep() override { stopPolling(); }

  void gslbAuthWorkFunc(const AuthInfo& auth, const std::string& invoke_id);
  void stsupdateWorkFunc(const AuthInfo& auth, const std::string& invoke_id,
                         const QuorixStsFlags& flags);
  void joinWorkFunc(const QuorixJoinConfig& config, const std::string& invoke_id);
  void destroyWorkFunc(const std::string& invoke_id);

  // The request builders.
  bool sendGslbRequest(const std::string& invoke_id);
  bool sendStsUpdateRequest(const AuthInfo& auth, const std::string& invoke_id,
                            const QuorixStsFlags& flags);
  bool sendJoinRequest(const QuorixJoinConfig& config, const std::string& invoke_id);
  bool sendLeaveRequest(const std::string& invoke_id);
  bool sendUpdateStatus(const QuorixUserStatus& status, const std::string& invoke_id) override;
  bool sendUpdateRole(int32_t role, const std::string& invoke_id) override;
  bool sendUplinkChannelMessage(const std::string& content_type, const std::string& content,
                                const std::string& invoke_id) override;
  bool sendAck(const std::string& tid) override;
  bool sendMessageRespond(const std::string& tid, const std::string& content_type,
                          const std::string& content) override;
  void startPolling();
  void stopPolling();
  void reset() override;
  QuorixSessionValues Values() const;
  void onAllocated(const std::string& server_host, const std::string& server_address,
                   const QuorixTextListPtr& servers);

  std::string _channelId;
  std::string _userId;
  std::string _appId;
  std::string _nonce;
  uint64_t _timestamp = 0;
  std::vector<std::string> _gslbServers;
  QuorixAddressMap _gslbResolvedHosts;
  std::string _token;
  std::string _tcpTurnParam;
  std::string _sessionId;
  std::string _tokenSidParam;
  std::string _serverHost;
  std::string _serverAddress;
  QuorixTextListPtr _servers;
  const QuorixSignalConfig _config;
  std::shared_ptr<QuorixHttpBodyCodec> _bodyCodec;
  std::shared_ptr<QuorixSignalTransport> _transport;
  std::shared_ptr<QuorixSignalTransport> _long_pollig_transport;
  std::unique_ptr<QuorixSignalStack> _stack;
  int32_t _channelProfile = 0;
};

// Installs the HTTP session as the facade's session of kind kHttp.
void InstallQuorixHttpSession();

#endif  // UA_SIGNAL_QUORIX_QUORIX_SIGNAL_SESSION_IMPL_H_
