#ifndef UA_SIGNAL_QUORIX_QUORIX_MESSAGE_HEADER_H_
#define UA_SIGNAL_QUORIX_QUORIX_MESSAGE_HEADER_H_

#include <memory>

#include "ua/signal/quorix/quorix_message_records.h"
#include "ua/signal/quorix/quorix_signal_records.h"

// Identity and routing of an outgoing WebSocket message. Always owned through
// a shared pointer that knows its type.
// Final: it has virtual accessors but, as its holders know its type, no
// virtual destructor.
class QuorixMessageHeader final {
 public:
  // Every member absent.
  QuorixMessageHeader() = default;
  // The header every request but the join starts from: every member but
  // servers present, the join values copied, callid, callee and tid empty,
  // vesktoken and brixtoken false.
  explicit QuorixMessageHeader(const JoinDirectInfo& join);

  QUORIX_ACCESSORS(QuorixText, Appid, appid_)
  QUORIX_ACCESSORS(QuorixText, Userid, userid_)
  QUORIX_ACCESSORS(QuorixText, Room, room_)
  QUORIX_ACCESSORS(QuorixText, Session, session_)
  QUORIX_ACCESSORS(QuorixFlag, Tokensid, tokensid_)
  QUORIX_ACCESSORS(QuorixFlag, Tcpturn, tcpturn_)
  QUORIX_ACCESSORS(QuorixText, Nonce, nonce_)
  QUORIX_ACCESSORS(QuorixUint64, Timestamp, timestamp_)
  QUORIX_ACCESSORS(QuorixText, DisplayName, display_name_)
  QUORIX_ACCESSORS(QuorixText, Callid, callid_)
  QUORIX_ACCESSORS(QuorixText, Callee, callee_)
  QUORIX_ACCESSORS(QuorixText, Token, token_)
  QUORIX_ACCESSORS(QuorixText, Tid, tid_)
  QUORIX_ACCESSORS(QuorixFlag, Vesktoken, vesktoken_)
  QUORIX_ACCESSORS(QuorixFlag, Brixtoken, brixtoken_)
  QUORIX_ACCESSORS(QuorixSharedTextList, Servers, servers_)

 private:
  QuorixText appid_;
  QuorixText userid_;
  QuorixText room_;
  QuorixText session_;
  QuorixFlag tokensid_;
  QuorixFlag tcpturn_;
  QuorixText nonce_;  // Secret.
  QuorixUint64 timestamp_;
  QuorixText display_name_;
  QuorixText callid_;
  QuorixText callee_;
  QuorixText token_;  // Secret.
  QuorixText tid_;
  QuorixFlag vesktoken_;
  QuorixFlag brixtoken_;
  QuorixSharedTextList servers_;
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_MESSAGE_HEADER_H_
