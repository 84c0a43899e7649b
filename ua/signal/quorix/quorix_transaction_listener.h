#ifndef UA_SIGNAL_QUORIX_QUORIX_TRANSACTION_LISTENER_H_
#define UA_SIGNAL_QUORIX_QUORIX_TRANSACTION_LISTENER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_transaction_events.h"

using QuorixTextListPtr = std::shared_ptr<std::vector<std::string>>;

// What the HTTP stack, its client and push transactions report to the HTTP
// session beyond what both stacks report.
class QuorixTransactionListener : public QuorixTransactionEvents {
 public:
  virtual void onGslbResult(int32_t code, const std::string& server_host,
                            const std::string& server_address,
                            const QuorixTextListPtr& routers, const QuorixTextListPtr& servers,
                            const std::string& invoke_id) = 0;
  virtual void onLiveGslbResult(int32_t code, const std::string& server_host,
                                const std::string& server_address,
                                const QuorixTextListPtr& routers,
                                const QuorixTextListPtr& servers, const std::string& invoke_id,
                                const QuorixTextListPtr& pull_streams) = 0;
  virtual void onNotifyMSR(const std::string& tid,
                           const std::vector<std::shared_ptr<MediaStatusInfo>>& list,
                           bool need_ack) = 0;
  virtual void onConnectionStatusChange(int32_t status, int32_t reason) = 0;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_TRANSACTION_LISTENER_H_
