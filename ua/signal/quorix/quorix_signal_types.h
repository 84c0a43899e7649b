#ifndef UA_SIGNAL_QUORIX_QUORIX_SIGNAL_TYPES_H_
#define UA_SIGNAL_QUORIX_QUORIX_SIGNAL_TYPES_H_

#include <cstdint>

// Request types of the signalling client transactions.
enum QuorixUacType : int32_t {
  kQuorixUacGslb = 0,
  kQuorixUacJoin,
  kQuorixUacLeave,
  kQuorixUacPublish,
  kQuorixUacListen,
  kQuorixUacAnswer,
  kQuorixUacTrickle,
  kQuorixUacUnpublish,
  kQuorixUacUnlisten,
  kQuorixUacUplinkMessage,
  kQuorixUacRepublish,
  kQuorixUacRelisten,
  kQuorixUacStsUpdate,
  kQuorixUacStatusUpdate,
  kQuorixUacJoinDirect,
  kQuorixUacHeartbeat,
  kQuorixUacReconnect,
  kQuorixUacRoleUpdate,
  kQuorixUacTypeCount,
};

// Push types of the signalling server.
enum QuorixUasType : int32_t {
  kQuorixUasPublishers = 0,
  kQuorixUasUnpublish,
  kQuorixUasOffer,
  kQuorixUasBye,
  kQuorixUasMessage,
  kQuorixUasJoin,
  kQuorixUasLeave,
  kQuorixUasSubscribe,
  kQuorixUasUnsubscribe,
  kQuorixUasStatusNotify,
  kQuorixUasMediaStatusReport,
  kQuorixUasTypeCount,
};

// The wire name of a request type ("gslb" ... "roleupdate"; 14 is spelled
// "joindirtct"); "" outside the table.
const char* QuorixUacTypeName(int32_t type);
// The wire name of a push type ("publishers" ... "mediaStatusReport"); ""
// outside the table.
const char* QuorixUasTypeName(int32_t type);

#endif  // UA_SIGNAL_QUORIX_QUORIX_SIGNAL_TYPES_H_
