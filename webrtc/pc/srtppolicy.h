#ifndef WEBRTC_PC_SRTPPOLICY_H_
#define WEBRTC_PC_SRTPPOLICY_H_

#include <srtp2/srtp.h>

namespace cricket {

// The libsrtp crypto policies of one DTLS-SRTP suite.
struct SrtpSuitePolicy {
  srtp_crypto_policy_t rtp;
  srtp_crypto_policy_t rtcp;
};

// Fills `policy` for suites 1, 2, 7 and 8; false for any other suite. Every
// policy authenticates with libsrtp's HMAC-SHA1 or with GCM itself.
bool GetSrtpSuitePolicy(int crypto_suite, SrtpSuitePolicy* policy);

}  // namespace cricket

#endif  // WEBRTC_PC_SRTPPOLICY_H_
