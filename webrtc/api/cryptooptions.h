#ifndef WEBRTC_API_CRYPTOOPTIONS_H_
#define WEBRTC_API_CRYPTOOPTIONS_H_

namespace cricket {

// Which SRTP protections offers and answers may use; set once on the peer
// connection factory and copied into every offer and answer.
struct CryptoOptions {
  // The AEAD AES-GCM SRTP suites may be offered and accepted.
  bool enable_gcm_suites = false;
  bool encrypt_header_extensions = false;
};

}  // namespace cricket

#endif  // WEBRTC_API_CRYPTOOPTIONS_H_
