/*
 * Builds the query strings and the JSON join body of the session's requests by plain
 * concatenation. Fields of QuorixSessionValues go in as they stand because they are escaped before
 * they get here; escaping one again would turn %20 into %2520. Texts that come in raw, such as the
 * display name, a tid, the server entry and the text fields of AuthInfo, pass through
 * QuorixUrlEncode on the way.
 */
#include "ua/signal/quorix/quorix_session_queries.h"

#include "webrtc/rtc_base/stringencode.h"

namespace {

// One byte goes to the terminating zero that url_encode writes, which leaves 1023 for the escaped
// text.
constexpr size_t kEncodeBufferSize = 1024;

const char* Flag(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string QuorixUrlEncode(const std::string& value) {
  char buffer[kEncodeBufferSize];
  const size_t length = rtc::url_encode(buffer, sizeof(buffer), value.data(), value.size());
  return std::string(buffer, length);
}

const char* QuorixChannelProfileWord(int32_t profile) {
  switch (profile) {
    case 1:
      return "interactive_live";
    case 2:
      return "cdn_live";
    default:
      return "communication";
  }
}

// Both out pointers must be valid; when false is returned, neither has been written.
bool ChooseQuorixAllocationServer(const std::vector<std::string>& hosts,
                                  const QuorixAddressMap& resolved, std::string* host,
                                  std::string* address) {
  if (hosts.empty()) return false;
  // The resolved map wins over the list, and its host need not be in the list. A host resolved to
  // no addresses still wins, with an empty address.
  if (!resolved.empty()) {
    *host = resolved.begin()->first;
    *address = resolved.begin()->second.empty() ? "" : resolved.begin()->second.front();
  } else {
    *host = hosts.front();
    address->clear();
  }
  return true;
}

// The text starts with its own "&" so that callers can append it directly; a null or empty list
// adds nothing.
std::string QuorixServerParam(const QuorixTextListPtr& servers) {
  if (!servers || servers->empty()) return "";
  return "&server=" + QuorixUrlEncode(servers->front());
}

// The last two fields bring their own "&" and key, so they follow the token without a separator.
std::string QuorixGslbQuery(const QuorixSessionValues& v) {
  return "appid=" + v.app_id + "&channelid=" + v.channel_id + "&session=" + v.session_id +
         "&userid=" + v.user_id + "&nonce=" + v.nonce +
         "&channelprofile=" + QuorixChannelProfileWord(v.channel_profile) +
         "&timestamp=" + std::to_string(v.timestamp) + "&token=" + v.token + v.token_sid_param +
         v.tcp_turn_param;
}

std::string QuorixStsUpdateQuery(const AuthInfo& auth, const QuorixStsFlags& flags) {
  // The token and session are escaped like every other value: unescaped they
  // could end the query early or add keys of their own.
  return "appid=" + QuorixUrlEncode(auth.appid) + "&channelid=" + QuorixUrlEncode(auth.channel) +
         "&session=" + QuorixUrlEncode(auth.session) + "&userid=" + QuorixUrlEncode(auth.user_id) +
         "&nonce=" + QuorixUrlEncode(auth.nonce) + "&timestamp=" + std::to_string(auth.timestamp) +
         "&token=" + QuorixUrlEncode(auth.token) + "&vesktoken=" + Flag(flags.veskToken) +
         "&brixtoken=" + Flag(flags.brixToken) +
         (auth.generate_session ? "&tokensid=false" : "&tokensid=true");
}

std::string QuorixJoinQuery(const QuorixSessionValues& v, const std::string& display_name) {
  return "appid=" + v.app_id + "&userid=" + v.user_id + "&room=" + v.channel_id +
         "&session=" + v.session_id + "&token=" + v.token + v.token_sid_param +
         "&display-name=" + QuorixUrlEncode(display_name) + "&nonce=" + v.nonce +
         "&timestamp=" + std::to_string(v.timestamp) + QuorixServerParam(v.servers);
}

// No JSON escaping is done, which holds only while each inserted text comes from a fixed set of
// words; a free text such as a name would need it. A clientRole of 0 gives "interactive", any
// other number "live".
std::string QuorixJoinBody(const QuorixJoinConfig& c) {
  return std::string("{ \"configure\" : { \"DownlinkStreamMerge\" : ") +
         Flag(c.downlinkSimulcastCamera) + ", \"1v1TccForwardEnable\" : " +
         Flag(c.enable1v1Singlestream) + ",\"SubSuperStreamEnable\" : " +
         Flag(c.subSuperStreamEnable) + ",\"EnableBWEStatusReport\" : " +
         Flag(c.enableBweStatusReport) +
         ",\"NEXOSuperClientEnable\" : false,\"channelprofile\" : \"" +
         QuorixChannelProfileWord(c.channelProfile) + "\",\"clientrole\" : \"" +
         (c.clientRole == 0 ? "interactive" : "live") + "\",\"EnableVideoNackFECV1\" : " +
         Flag(c.enableVideoAdaptNackRS) + "} }";
}

std::string QuorixSessionQuery(const QuorixSessionValues& v) {
  return "appid=" + v.app_id + "&session=" + v.session_id + "&token=" + v.token +
         QuorixServerParam(v.servers);
}

std::string QuorixRoomQuery(const QuorixSessionValues& v) {
  return "appid=" + v.app_id + "&room=" + v.channel_id + "&session=" + v.session_id +
         "&token=" + v.token + QuorixServerParam(v.servers);
}

std::string QuorixPushAnswerQuery(const QuorixSessionValues& v, const std::string& tid) {
  // The tid comes from the server's push: escaped like any other value.
  return "appid=" + v.app_id + "&session=" + v.session_id + "&token=" + v.token +
         "&tid=" + QuorixUrlEncode(tid) + QuorixServerParam(v.servers);
}

std::string QuorixPollingQuery(const QuorixSessionValues& v) {
  // The seq key that the server sees last is not written here, so the sender of the poll appends
  // it after this text.
  return "?appid=" + v.app_id + "&session=" + v.session_id + "&token=" + v.token +
         "&merge=true" + QuorixServerParam(v.servers);
}
