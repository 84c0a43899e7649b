#ifndef UA_SIGNAL_QUORIX_QUORIX_PUSH_DECODER_H_
#define UA_SIGNAL_QUORIX_QUORIX_PUSH_DECODER_H_

#include <cstdint>
#include <string>

#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_transaction_events.h"

// Reads the deliveries of one server push, of a type from "publishers" to
// "statusnotify", into the push records and tells the session: once per
// push, but "statusnotify" on every delivery. Both stacks' push
// transactions use it.
class QuorixPushDecoder {
 public:
  QuorixPushDecoder(const std::string& tid, int32_t type, QuorixTransactionEvents* listener);
  QuorixPushDecoder(const QuorixPushDecoder&) = delete;
  QuorixPushDecoder& operator=(const QuorixPushDecoder&) = delete;

  // False for a push of the wrong format (code not 0, no "data", a field
  // the type needs missing) or of another type; the session is not told.
  bool Decode(const QuorixMessage& message);

 private:
  const std::string tid_;
  const int32_t type_;
  QuorixTransactionEvents* const listener_;
  bool notified_ = false;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_PUSH_DECODER_H_
