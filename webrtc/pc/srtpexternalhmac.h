#ifndef WEBRTC_PC_SRTPEXTERNALHMAC_H_
#define WEBRTC_PC_SRTPEXTERNALHMAC_H_

#include <srtp2/auth.h>
#include <stdint.h>

namespace cricket {

// libsrtp's authentication type 4, "external hmac sha-1 authentication":
// a stand-in for an HMAC computed outside libsrtp. Its tag is a fixed
// placeholder, no hash, so no policy of ours selects it; every session keeps
// libsrtp's HMAC-SHA1 or GCM authentication. It takes keys and tags of at
// most 20 bytes.
constexpr srtp_auth_type_id_t kExternalHmacAuthType = 4;
constexpr int kExternalHmacPlaceholderLength = 10;
extern const uint8_t kExternalHmacPlaceholder[kExternalHmacPlaceholderLength];

const srtp_auth_type_t* ExternalHmacModule();

// Registers the type with libsrtp's crypto kernel, which first runs its
// self-test (RFC 2202 case 1's inputs, the placeholder as the expected tag).
// srtp_err_status_fail when libsrtp refuses it. Called after every libsrtp
// set-up, under the library's lock.
srtp_err_status_t RegisterExternalHmacModule();

}  // namespace cricket

#endif  // WEBRTC_PC_SRTPEXTERNALHMAC_H_
