#ifndef UA_SIGNAL_QUORIX_QUORIX_RESULT_CODES_H_
#define UA_SIGNAL_QUORIX_QUORIX_RESULT_CODES_H_

#include <cstdint>

// Result codes of both signalling stacks, 0x0102MMNN: MM 01 refused in the
// current session or call state, 02 timed out or the connection failed, 03
// not taken by the stack or transport, 04 transport failure, 05 bad or
// undecryptable reply; NN names the operation or the event.
enum QuorixResultCode : int32_t {
  kQuorixGslbRefused = 0x01020101,
  kQuorixJoinRefused = 0x01020103,
  kQuorixPublishRefused = 0x01020104,
  kQuorixUnpublishRefused = 0x01020105,
  kQuorixSubscribeRefused = 0x01020106,
  kQuorixUnsubscribeRefused = 0x01020107,
  kQuorixAnswerRefused = 0x01020108,
  kQuorixLeaveRefused = 0x01020109,
  kQuorixTrickleRefused = 0x0102010A,
  kQuorixMessageRefused = 0x0102010B,
  kQuorixRepublishRefused = 0x0102010C,
  kQuorixResubscribeRefused = 0x0102010D,
  kQuorixStsUpdateRefused = 0x0102010E,
  // Status and role updates report refusals and send failures alike.
  kQuorixStatusRefused = 0x0102010F,

  kQuorixGslbTimeout = 0x01020201,
  kQuorixJoinTimeout = 0x01020204,
  kQuorixPublishTimeout = 0x01020205,
  kQuorixUnpublishTimeout = 0x01020206,
  kQuorixSubscribeTimeout = 0x01020207,
  kQuorixUnsubscribeTimeout = 0x01020208,
  kQuorixAnswerTimeout = 0x01020209,
  kQuorixLeaveTimeout = 0x0102020A,
  kQuorixTrickleTimeout = 0x0102020B,
  kQuorixHeartbeatTimeout = 0x0102020C,
  // Channel messages, status and role updates.
  kQuorixUpdateTimeout = 0x0102020D,
  kQuorixRepublishTimeout = 0x0102020E,
  kQuorixResubscribeTimeout = 0x0102020F,
  kQuorixPushTimeoutBase = 0x01020210,  // + the push type
  kQuorixStsUpdateTimeout = 0x01020220,
  kQuorixHeartbeatFailed = 0x01020221,
  kQuorixReconnectFailed = 0x01020222,
  kQuorixServerClosed1011 = 0x01020223,

  kQuorixGslbNotSent = 0x01020301,
  kQuorixJoinNotSent = 0x01020304,
  kQuorixPublishNotSent = 0x01020305,
  kQuorixUnpublishNotSent = 0x01020306,
  kQuorixSubscribeNotSent = 0x01020307,
  kQuorixUnsubscribeNotSent = 0x01020308,
  kQuorixAnswerNotSent = 0x01020309,
  kQuorixLeaveNotSent = 0x0102030A,
  kQuorixTrickleNotSent = 0x0102030B,
  kQuorixMessageNotSent = 0x0102030C,
  kQuorixRepublishNotSent = 0x0102030D,
  kQuorixResubscribeNotSent = 0x0102030E,
  kQuorixStsUpdateNotSent = 0x0102030F,

  kQuorixTransportError = 0x01020401,

  // A reply without a code (or with code 0 where one is needed).
  kQuorixBadReply = 0x01020502,
  kQuorixDecryptFailed = 0x01020503,
};

// What the WebSocket transport reports to its listener.
enum QuorixWsTransportEvent : int32_t {
  kQuorixWsConnected = 1000,
  kQuorixWsConnectionLost = 1001,
  kQuorixWsServerError = 1002,
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_RESULT_CODES_H_
