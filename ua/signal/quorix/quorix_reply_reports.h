#ifndef UA_SIGNAL_QUORIX_QUORIX_REPLY_REPORTS_H_
#define UA_SIGNAL_QUORIX_QUORIX_REPLY_REPORTS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "ua/signal/quorix/quorix_message.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_transaction_events.h"

// How the client transactions of both stacks turn a reply into what they
// report to their session.

// The credentials of an STS update reply; a credential the reply lacks is
// empty, a missing field empty or 0.
std::shared_ptr<VeskStsInfo> QuorixVeskOf(const QuorixMessageData& data);
std::shared_ptr<BrixStsInfo> QuorixBrixOf(const QuorixMessageData& data);

// Reports `code` as the result of a request that carries nothing but its
// code: republish, subscribe, resubscribe, answer, candidate, unpublish,
// unsubscribe, status and role. False (nothing reported) for other types.
bool ReportQuorixCallCode(QuorixTransactionEvents* listener, int32_t type, int32_t code,
                          const std::string& call_id, const std::string& invoke_id,
                          const std::string& transaction_id);

#endif  // UA_SIGNAL_QUORIX_QUORIX_REPLY_REPORTS_H_
