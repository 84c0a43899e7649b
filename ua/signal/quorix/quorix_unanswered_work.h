#ifndef UA_SIGNAL_QUORIX_QUORIX_UNANSWERED_WORK_H_
#define UA_SIGNAL_QUORIX_QUORIX_UNANSWERED_WORK_H_

#include <string>

#include "ua/signal/quorix/quorix_signal_session_listener.h"

// The session operations that the listener answers.
enum class QuorixWorkKind {
  kGslb,
  kStsUpdate,
  kJoin,
  kJoinDirect,
  kPublish,
  kRepublish,
  kUnpublish,
  kSubscribe,
  kResubscribe,
  kUnsubscribe,
  kAnswer,
  kLeave,
  kUpdateStatus,
  kUpdateRole,
  kUplinkMessage,
  kTrickle,
};

// One operation a session took and has not answered: what its answer needs.
struct QuorixUnansweredWork {
  QuorixWorkKind kind;
  std::string invoke_id;
  std::string call_id;  // Local call id of subscribe-side work and trickle.
  std::string content_type;  // Uplink message.
  std::string content;       // Uplink message.
};

// The operation's name as the sessions log it ("gslbAuth", "publish" ...).
const char* QuorixWorkName(QuorixWorkKind kind);

// Answers `work` through the listener callback of its kind with the kind's
// "not sent" code of the signalling family and empty results.
void ReportQuorixWorkNotSent(QuorixSignalSessionListener* listener,
                             const QuorixUnansweredWork& work);

#endif  // UA_SIGNAL_QUORIX_QUORIX_UNANSWERED_WORK_H_
