/*
 * Names the numbers that the WebSocket signalling reports, as compile-time constants grouped by
 * the MM byte, with the transport events in a range of their own at the end. Example: 0x01020205
 * is the family 0x0102, MM 02 for a timeout and NN 05 for publishing.
 */
#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_RESULT_CODES_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_RESULT_CODES_H_

#include <cstdint>

// Result codes of the WebSocket signalling (family 0x0102MMNN: MM 01 refused
// in this state, 02 timed out or connection failed, 03 not taken, 05 bad or
// undecryptable reply).
namespace quorix_ws_code {
// NN does not name the same operation in each group: publishing is 04 here but 05 among the
// timeouts, and republishing is 0C, 0E and 0D in the three groups. One code cannot be computed
// from another by changing MM.
constexpr int32_t kPublishRefused = 0x01020104;
constexpr int32_t kUnpublishRefused = 0x01020105;
constexpr int32_t kSubscribeRefused = 0x01020106;
constexpr int32_t kUnsubscribeRefused = 0x01020107;
constexpr int32_t kAnswerRefused = 0x01020108;
constexpr int32_t kLeaveRefused = 0x01020109;
constexpr int32_t kTrickleRefused = 0x0102010A;
constexpr int32_t kUplinkRefused = 0x0102010B;
constexpr int32_t kRepublishRefused = 0x0102010C;
constexpr int32_t kResubscribeRefused = 0x0102010D;
constexpr int32_t kStsRefused = 0x0102010E;
// One value for two operations, so the code alone does not tell a status from a role update.
constexpr int32_t kStatusOrRoleRefused = 0x0102010F;
constexpr int32_t kJoinTimeout = 0x01020204;
constexpr int32_t kPublishTimeout = 0x01020205;
constexpr int32_t kUnpublishTimeout = 0x01020206;
constexpr int32_t kSubscribeTimeout = 0x01020207;
constexpr int32_t kUnsubscribeTimeout = 0x01020208;
constexpr int32_t kAnswerTimeout = 0x01020209;
constexpr int32_t kLeaveTimeout = 0x0102020A;
constexpr int32_t kTrickleTimeout = 0x0102020B;
constexpr int32_t kHeartbeatTimeout = 0x0102020C;
constexpr int32_t kUplinkOrStatusTimeout = 0x0102020D;
constexpr int32_t kRepublishTimeout = 0x0102020E;
constexpr int32_t kResubscribeTimeout = 0x0102020F;
// The next named code is 0x01020220, which leaves the values up to 0x0102021F without a name of
// their own.
constexpr int32_t kPushTimeoutBase = 0x01020210;
constexpr int32_t kStsTimeout = 0x01020220;
constexpr int32_t kHeartbeatFailed = 0x01020221;
constexpr int32_t kReconnectFailed = 0x01020222;
constexpr int32_t kServerClosed1011 = 0x01020223;
constexpr int32_t kJoinNotSent = 0x01020304;
constexpr int32_t kPublishNotSent = 0x01020305;
constexpr int32_t kUnpublishNotSent = 0x01020306;
constexpr int32_t kSubscribeNotSent = 0x01020307;
constexpr int32_t kUnsubscribeNotSent = 0x01020308;
constexpr int32_t kAnswerNotSent = 0x01020309;
constexpr int32_t kLeaveNotSent = 0x0102030A;
constexpr int32_t kTrickleNotSent = 0x0102030B;
constexpr int32_t kUplinkNotSent = 0x0102030C;
constexpr int32_t kRepublishNotSent = 0x0102030D;
constexpr int32_t kResubscribeNotSent = 0x0102030E;
constexpr int32_t kStsNotSent = 0x0102030F;
constexpr int32_t kReplyWithoutCode = 0x01020502;
constexpr int32_t kDecryptFailed = 0x01020503;
// Transport events.
constexpr int32_t kConnected = 1000;
// Far below the 0x0102 family, so an event and a result code can share one int32_t without being
// mixed up.
constexpr int32_t kConnectionLost = 1001;
constexpr int32_t kServerError = 1002;
}  // namespace quorix_ws_code

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_RESULT_CODES_H_
