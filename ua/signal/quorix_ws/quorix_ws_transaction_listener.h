#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_TRANSACTION_LISTENER_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_TRANSACTION_LISTENER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_signal_session_listener.h"
#include "ua/signal/quorix/quorix_transaction_events.h"

// What the WebSocket stack and its client and push transactions report to
// the WebSocket session beyond what both stacks report.
class QuorixWsTransactionListener : public QuorixTransactionEvents {
 public:
  virtual void onGslbResult() {}
  virtual void onJoinDirectResult(int32_t code, const QuorixServerList& routers,
                                  const std::vector<std::string>& servers,
                                  const std::string& agent_uid, const std::string& invoke_id,
                                  const std::string& transaction_id) = 0;
  virtual void onHeartBearingResult(int32_t code, const std::string& invoke_id,
                                    const std::string& transaction_id) = 0;
  virtual void onReconnectResult(int32_t code, const std::string& invoke_id,
                                 const std::string& transaction_id) = 0;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_TRANSACTION_LISTENER_H_
