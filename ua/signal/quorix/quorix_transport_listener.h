#ifndef UA_SIGNAL_QUORIX_QUORIX_TRANSPORT_LISTENER_H_
#define UA_SIGNAL_QUORIX_QUORIX_TRANSPORT_LISTENER_H_

#include <cstdint>
#include <string>

#include "ua/signal/quorix/quorix_signal_records.h"

// What an HTTP signalling transport reports to its stack. Called on the
// transport's thread; an implementation only hands the work to its own
// thread and never calls back into the transport.
class QuorixTransportListener {
 public:
  // The body of a completed transfer queued without a transaction id;
  // `long_poll` is true when it answers a long poll.
  virtual void onMsgRevice(const std::string& text, bool long_poll) = 0;
  // The body of a completed transfer queued with a transaction id, with the
  // transfer's timing record.
  virtual void onSyncMsgRevice(const std::string& text, const std::string& transaction_id,
                               const QuorixConnectInfo& connect_info) = 0;
  // A failed transfer (kQuorixTransportError).
  virtual void onTransportError(int32_t code) = 0;

 protected:
  virtual ~QuorixTransportListener() = default;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_TRANSPORT_LISTENER_H_
