/*
 * Maps a record of unanswered work to two things: a name for the logs and the listener callback
 * that closes the operation. Both functions switch on the kind and have no default branch, so a
 * new kind needs a case in each. Reporting keeps no state and calls the listener directly on the
 * caller's thread, so the caller chooses the thread on which the answer arrives.
 */
#include "ua/signal/quorix/quorix_unanswered_work.h"

#include <cstdint>

#include "ua/signal/quorix/quorix_result_codes.h"

// Each result is a string literal that lives as long as the program, so a caller may keep the
// pointer without copying the text.
const char* QuorixWorkName(QuorixWorkKind kind) {
  switch (kind) {
    case QuorixWorkKind::kGslb: return "gslbAuth";
    case QuorixWorkKind::kStsUpdate: return "stsUpdate";
    case QuorixWorkKind::kJoin: return "join";
    case QuorixWorkKind::kJoinDirect: return "joinDirect";
    case QuorixWorkKind::kPublish: return "publish";
    case QuorixWorkKind::kRepublish: return "republish";
    case QuorixWorkKind::kUnpublish: return "unpublish";
    case QuorixWorkKind::kSubscribe: return "subscribe";
    case QuorixWorkKind::kResubscribe: return "resubscribe";
    case QuorixWorkKind::kUnsubscribe: return "unsubscribe";
    case QuorixWorkKind::kAnswer: return "answer";
    case QuorixWorkKind::kLeave: return "leave";
    case QuorixWorkKind::kUpdateStatus: return "updatestatus";
    case QuorixWorkKind::kUpdateRole: return "updaterole";
    case QuorixWorkKind::kUplinkMessage: return "uplinkChannelMessage";
    case QuorixWorkKind::kTrickle: return "trickle";
  }
  // Reached only by a value outside the enumerators. An empty string, unlike null, can still be
  // streamed into a log line.
  return "";
}

// Makes exactly one callback for a known kind and none for a value outside the enumerators. The
// listener is used unchecked, so it must not be null.
void ReportQuorixWorkNotSent(QuorixSignalSessionListener* listener,
                             const QuorixUnansweredWork& work) {
  // A reference into the caller's record, which therefore has to stay alive until the callback
  // returns.
  const std::string& id = work.invoke_id;
  const std::string none;
  switch (work.kind) {
    case QuorixWorkKind::kGslb:
      listener->onGslbResult(kQuorixGslbNotSent, nullptr, id);
      break;
    case QuorixWorkKind::kStsUpdate:
      listener->onStsUpdateResult(kQuorixStsUpdateNotSent, nullptr, nullptr, id);
      break;
    case QuorixWorkKind::kJoin:
      listener->onJoinResult(kQuorixJoinNotSent, id, none);
      break;
    // Shares the not-sent code of join but answers through its own callback, which takes one more
    // pointer argument.
    case QuorixWorkKind::kJoinDirect:
      listener->onJoinDirectResult(kQuorixJoinNotSent, nullptr, id, none);
      break;
    case QuorixWorkKind::kPublish:
      listener->onPublishResult(kQuorixPublishNotSent, none, id, none);
      break;
    case QuorixWorkKind::kRepublish:
      listener->onRepublishResult(kQuorixRepublishNotSent, id, none);
      break;
    case QuorixWorkKind::kUnpublish:
      listener->onUnpublishResult(kQuorixUnpublishNotSent, id, none);
      break;
    // From here on, subscribe-side kinds also hand back the local call id, which tells the
    // listener which call the failure belongs to.
    case QuorixWorkKind::kSubscribe:
      listener->onSubscribeResult(kQuorixSubscribeNotSent, work.call_id, id, none);
      break;
    case QuorixWorkKind::kResubscribe:
      listener->onResubscribeResult(kQuorixResubscribeNotSent, work.call_id, id, none);
      break;
    case QuorixWorkKind::kUnsubscribe:
      listener->onUnsubscribeResult(kQuorixUnsubscribeNotSent, work.call_id, id, none);
      break;
    case QuorixWorkKind::kAnswer:
      listener->onAnswerResult(kQuorixAnswerNotSent, work.call_id, id, none);
      break;
    case QuorixWorkKind::kLeave:
      listener->onLeaveResult(kQuorixLeaveNotSent, id, none);
      break;
    // Status and role changes share one refusal code; only the callback tells them apart.
    case QuorixWorkKind::kUpdateStatus:
      listener->onUpdateStatusResult(kQuorixStatusRefused, id);
      break;
    case QuorixWorkKind::kUpdateRole:
      listener->onUpdateRoleResult(kQuorixStatusRefused, id);
      break;
    // The message goes back with the failure, so the record must have been filled with its type
    // and text.
    case QuorixWorkKind::kUplinkMessage:
      listener->onUplinkChannelMessageResult(
          kQuorixMessageNotSent, work.content_type, work.content, id);
      break;
    case QuorixWorkKind::kTrickle:
      listener->onTrickleResult(kQuorixTrickleNotSent, work.call_id, id, none);
      break;
  }
}
