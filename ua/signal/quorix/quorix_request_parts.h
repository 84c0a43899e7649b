#ifndef UA_SIGNAL_QUORIX_QUORIX_REQUEST_PARTS_H_
#define UA_SIGNAL_QUORIX_QUORIX_REQUEST_PARTS_H_

// Members shared by the WebSocket request builders and the HTTP body codec,
// each a new shared value with every member present.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ua/signal/quorix/quorix_message_records.h"
#include "ua/signal/quorix/quorix_signal_records.h"

QuorixText NewQuorixText(const std::string& value);
QuorixList<QuorixPublishStream> NewPublishStreams(
    const std::vector<PublishStreamInfo>& streams);
QuorixList<QuorixSubscribeStream> NewSubscribeStreams(
    const std::vector<SubscribeStreamInfo>& streams);
std::shared_ptr<QuorixJsep> NewJsep(const std::string& type,
                                 const std::string& sdp);
// "interactive" for role 0, "live" for every other role.
const char* QuorixClientRoleName(int32_t role);

#endif  // UA_SIGNAL_QUORIX_QUORIX_REQUEST_PARTS_H_
