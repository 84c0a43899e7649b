#ifndef UA_SIGNAL_QUORIX_QUORIX_WS_REQUEST_H_
#define UA_SIGNAL_QUORIX_QUORIX_WS_REQUEST_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_signal_records.h"

// The parameters of one WebSocket request or push answer. The WebSocket
// session fills a fresh one per request; the request builders only read it.
// A fresh record has every text and list empty and every number 0.
struct QuorixWsRequest {
  std::string agentIp;
  std::string agentHost;
  JoinDirectInfo joinInfo;  // Kind 0.
  int32_t code = 0;         // Kinds 10 and 12.
  std::string event;        // The push type name; kinds 10 and 12.
  std::string callId;       // Kinds 2 to 9.
  std::string callee;       // Kinds 5 to 9.
  std::string candidate;    // Kind 9: one-line JSON text of a local candidate.
  bool completed = false;   // Kind 9.
  std::vector<PublishStreamInfo> publishStreams;      // Kinds 2 and 3.
  std::vector<SubscribeStreamInfo> subscribeStreams;  // Kinds 5 and 7.
  std::string jsepType;     // Kinds 2 and 6.
  std::string sdp;          // Kinds 2 and 6.
  std::string contentType;  // Kinds 11 and 12.
  std::string content;      // Kinds 11 and 12.
  bool veskToken = false;   // Kind 15.
  bool brixToken = false;   // Kind 15.
  std::string status;       // Kind 13.
  std::string userId;       // Kind 13.
  uint64_t seq = 0;         // Kinds 13 and 14: the sending time in ms.
  std::vector<std::string> servers;  // Kind 17.
  int32_t role = 0;         // Kind 14.
};

#endif  // UA_SIGNAL_QUORIX_QUORIX_WS_REQUEST_H_
