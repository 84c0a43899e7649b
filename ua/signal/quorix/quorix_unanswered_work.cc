#include "ua/signal/quorix/quorix_unanswered_work.h"

#include <cstdint>

namespace {

// The signalling family's "request not sent" codes.
constexpr int32_t kGslbNotSent = 0x01020301;
constexpr int32_t kJoinNotSent = 0x01020304;
constexpr int32_t kPublishNotSent = 0x01020305;
constexpr int32_t kUnpublishNotSent = 0x01020306;
constexpr int32_t kSubscribeNotSent = 0x01020307;
constexpr int32_t kUnsubscribeNotSent = 0x01020308;
constexpr int32_t kAnswerNotSent = 0x01020309;
constexpr int32_t kLeaveNotSent = 0x0102030A;
constexpr int32_t kTrickleNotSent = 0x0102030B;
constexpr int32_t kUplinkMessageNotSent = 0x0102030C;
constexpr int32_t kRepublishNotSent = 0x0102030D;
constexpr int32_t kResubscribeNotSent = 0x0102030E;
constexpr int32_t kStsUpdateNotSent = 0x0102030F;
// Status and role updates report refusals and send failures alike.
constexpr int32_t kStatusOrRoleNotSent = 0x0102010F;

}  // namespace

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
  return "";
}

void ReportQuorixWorkNotSent(QuorixSignalSessionListener* listener,
                             const QuorixUnansweredWork& work) {
  const std::string& id = work.invoke_id;
  const std::string none;
  switch (work.kind) {
    case QuorixWorkKind::kGslb:
      listener->onGslbResult(kGslbNotSent, nullptr, id);
      break;
    case QuorixWorkKind::kStsUpdate:
      listener->onStsUpdateResult(kStsUpdateNotSent, nullptr, nullptr, id);
      break;
    case QuorixWorkKind::kJoin:
      listener->onJoinResult(kJoinNotSent, id, none);
      break;
    case QuorixWorkKind::kJoinDirect:
      listener->onJoinDirectResult(kJoinNotSent, nullptr, id, none);
      break;
    case QuorixWorkKind::kPublish:
      listener->onPublishResult(kPublishNotSent, none, id, none);
      break;
    case QuorixWorkKind::kRepublish:
      listener->onRepublishResult(kRepublishNotSent, id, none);
      break;
    case QuorixWorkKind::kUnpublish:
      listener->onUnpublishResult(kUnpublishNotSent, id, none);
      break;
    case QuorixWorkKind::kSubscribe:
      listener->onSubscribeResult(kSubscribeNotSent, work.call_id, id, none);
      break;
    case QuorixWorkKind::kResubscribe:
      listener->onResubscribeResult(kResubscribeNotSent, work.call_id, id, none);
      break;
    case QuorixWorkKind::kUnsubscribe:
      listener->onUnsubscribeResult(kUnsubscribeNotSent, work.call_id, id, none);
      break;
    case QuorixWorkKind::kAnswer:
      listener->onAnswerResult(kAnswerNotSent, work.call_id, id, none);
      break;
    case QuorixWorkKind::kLeave:
      listener->onLeaveResult(kLeaveNotSent, id, none);
      break;
    case QuorixWorkKind::kUpdateStatus:
      listener->onUpdateStatusResult(kStatusOrRoleNotSent, id);
      break;
    case QuorixWorkKind::kUpdateRole:
      listener->onUpdateRoleResult(kStatusOrRoleNotSent, id);
      break;
    case QuorixWorkKind::kUplinkMessage:
      listener->onUplinkChannelMessageResult(
          kUplinkMessageNotSent, work.content_type, work.content, id);
      break;
    case QuorixWorkKind::kTrickle:
      listener->onTrickleResult(kTrickleNotSent, work.call_id, id, none);
      break;
  }
}
