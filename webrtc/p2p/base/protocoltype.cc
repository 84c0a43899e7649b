/*
 * Converts between protocol values and their names through one table, which both functions index
 * by enum value.
 */
#include "webrtc/p2p/base/protocoltype.h"

#include <strings.h>

namespace cricket {

const char UDP_PROTOCOL_NAME[] = "udp";
const char TCP_PROTOCOL_NAME[] = "tcp";
const char SSLTCP_PROTOCOL_NAME[] = "ssltcp";
const char TLS_PROTOCOL_NAME[] = "tls";

namespace {
// The order must follow ProtocolType: PROTO_SSLTCP is 2 and reads entry 2, so a new protocol needs
// its name at the matching place.
const char* const kProtoNames[] = {UDP_PROTOCOL_NAME, TCP_PROTOCOL_NAME,
                                   SSLTCP_PROTOCOL_NAME, TLS_PROTOCOL_NAME};
}  // namespace

const char* ProtoToString(ProtocolType proto) {
  if (proto < PROTO_UDP || proto > PROTO_LAST) return nullptr;
  return kProtoNames[proto];
}

bool StringToProto(const char* value, ProtocolType* proto) {
  for (int i = PROTO_UDP; i <= PROTO_LAST; ++i) {
    if (strcasecmp(kProtoNames[i], value) == 0) {
      *proto = static_cast<ProtocolType>(i);
      return true;
    }
  }
  return false;
}

}  // namespace cricket
