#ifndef WEBRTC_PC_DTLSSRTPKEYS_H_
#define WEBRTC_PC_DTLSSRTPKEYS_H_

#include <stdint.h>

#include <vector>

#include "webrtc/rtc_base/sslstreamadapter.h"

namespace cricket {

// The exporter label of DTLS-SRTP (RFC 5764).
extern const char kDtlsSrtpExporterLabel[];

// The SRTP keys (key followed by salt) of one side of a DTLS-SRTP session.
struct DtlsSrtpKeys {
  std::vector<uint8_t> send_key;
  std::vector<uint8_t> recv_key;
};

// Splits 2K + 2S bytes of exported keying material in the order of RFC 5764
// section 4.2 (client key, server key, client salt, server salt) into the
// keys of the side with |role|: a server sends with the server write key
// and receives with the client's. False when |material| is not 2K + 2S
// bytes long.
bool SplitDtlsSrtpKeyingMaterial(const std::vector<uint8_t>& material,
                                 int key_length, int salt_length,
                                 rtc::SSLRole role, DtlsSrtpKeys* keys);

}  // namespace cricket

#endif  // WEBRTC_PC_DTLSSRTPKEYS_H_
