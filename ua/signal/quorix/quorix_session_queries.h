#ifndef UA_SIGNAL_QUORIX_QUORIX_SESSION_QUERIES_H_
#define UA_SIGNAL_QUORIX_QUORIX_SESSION_QUERIES_H_

#include <cstdint>
#include <string>

#include "ua/signal/quorix/quorix_signal_records.h"
#include "ua/signal/quorix/quorix_transaction_listener.h"

// The query texts and the join body of the HTTP session's own requests.
// Queries carry no leading "?" (the polling query alone has one); every
// value is URL-escaped, so no value can add a query key or a header line.

// The authentication values the session keeps, already URL-escaped.
struct QuorixSessionValues {
  std::string app_id;
  std::string channel_id;
  std::string user_id;
  std::string nonce;
  uint64_t timestamp = 0;
  std::string token;
  std::string session_id;
  std::string token_sid_param;  // "&tokensid=false" or "&tokensid=true"
  std::string tcp_turn_param;   // "&tcpturn=true" or "&tcpturn=false"
  int32_t channel_profile = 0;
  QuorixTextListPtr servers;  // Its first entry is sent as "&server=".
};

// `value` URL-escaped into at most 1023 bytes, cut before the first byte
// whose escape no longer fits (an escape is never split).
std::string QuorixUrlEncode(const std::string& value);
// 1 "interactive_live", 2 "cdn_live", any other value "communication".
const char* QuorixChannelProfileWord(int32_t profile);

// The allocation server: the first resolved host in key order with its first
// address, else the first listed host with no address; false when no host
// is listed.
bool ChooseQuorixAllocationServer(const std::vector<std::string>& hosts,
                                  const QuorixAddressMap& resolved, std::string* host,
                                  std::string* address);

std::string QuorixGslbQuery(const QuorixSessionValues& values);
// From the operation's own record: every value escaped here.
std::string QuorixStsUpdateQuery(const AuthInfo& auth, const QuorixStsFlags& flags);
std::string QuorixJoinQuery(const QuorixSessionValues& values, const std::string& display_name);
std::string QuorixJoinBody(const QuorixJoinConfig& config);
// Leave and channel message.
std::string QuorixSessionQuery(const QuorixSessionValues& values);
// Status and role updates.
std::string QuorixRoomQuery(const QuorixSessionValues& values);
std::string QuorixPushAnswerQuery(const QuorixSessionValues& values, const std::string& tid);
std::string QuorixPollingQuery(const QuorixSessionValues& values);
// "&server=" and the escaped first server, when there is one.
std::string QuorixServerParam(const QuorixTextListPtr& servers);

#endif  // UA_SIGNAL_QUORIX_QUORIX_SESSION_QUERIES_H_
