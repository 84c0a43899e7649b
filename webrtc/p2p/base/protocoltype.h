#ifndef WEBRTC_P2P_BASE_PROTOCOLTYPE_H_
#define WEBRTC_P2P_BASE_PROTOCOLTYPE_H_

#include <string>

namespace cricket {

// The transport protocol of a candidate or port.
enum ProtocolType {
  PROTO_UDP = 0,
  PROTO_TCP = 1,
  PROTO_SSLTCP = 2,
  PROTO_TLS = 3,
  PROTO_LAST = PROTO_TLS,
};

extern const char UDP_PROTOCOL_NAME[];
extern const char TCP_PROTOCOL_NAME[];
extern const char SSLTCP_PROTOCOL_NAME[];
extern const char TLS_PROTOCOL_NAME[];

// The lower-case name of a protocol; null for a value outside the enum.
const char* ProtoToString(ProtocolType proto);
// Maps "udp", "tcp", "ssltcp" or "tls", letter case ignored; false (|proto|
// untouched) for any other text.
bool StringToProto(const char* value, ProtocolType* proto);

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_PROTOCOLTYPE_H_
