/*
 * Copies the join record's values into newly allocated header members, so a header stays as built
 * when the record is later replaced.
 */
#include "ua/signal/quorix/quorix_message_header.h"

#include <memory>
#include <string>

namespace {

QuorixText Text(const std::string& value) {
  return std::make_shared<std::string>(value);
}

QuorixFlag Flag(bool value) { return std::make_shared<bool>(value); }

}  // namespace

// Members with no source in the join start as empty text or false rather than null, so they count
// as present.
QuorixMessageHeader::QuorixMessageHeader(const JoinDirectInfo& join)
    : appid_(Text(join.appid)),
      userid_(Text(join.userid)),
      room_(Text(join.room)),
      session_(Text(join.session)),
      tokensid_(Flag(join.tokenSid)),
      tcpturn_(Flag(join.tcpTurn)),
      nonce_(Text(join.nonce)),
      timestamp_(std::make_shared<uint64_t>(join.timestamp)),
      display_name_(Text(join.displayName)),
      callid_(Text("")),
      callee_(Text("")),
      token_(Text(join.token)),
      tid_(Text("")),
      vesktoken_(Flag(false)),
      brixtoken_(Flag(false)) {}
