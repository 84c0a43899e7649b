#ifndef UA_SIGNAL_QUORIX_WS_QUORIX_WS_CONNECTION_RECORD_H_
#define UA_SIGNAL_QUORIX_WS_QUORIX_WS_CONNECTION_RECORD_H_

#include <cstdint>
#include <string>

// Who joins where: set by a join-direct request (agent IP and host also by a
// reconnect), read to open the WebSocket and to download the payload key.
// The nonce and the token are secrets and never logged.
struct QuorixWsConnectionRecord {
  std::string room;
  std::string userid;
  std::string appid;
  std::string nonce;
  uint64_t timestamp = 0;
  std::string token;
  std::string session;
  bool tokenSid = false;
  std::string agentIp;
  std::string agentHost;
};

#endif  // UA_SIGNAL_QUORIX_WS_QUORIX_WS_CONNECTION_RECORD_H_
