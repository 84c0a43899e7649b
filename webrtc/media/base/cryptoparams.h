#ifndef WEBRTC_MEDIA_BASE_CRYPTOPARAMS_H_
#define WEBRTC_MEDIA_BASE_CRYPTOPARAMS_H_

#include <string>

namespace cricket {

// One SDES crypto line: "a=crypto:<tag> <suite> <key params> [<session>]".
// The key parameters hold the key ("inline:" and Base64): never log them.
struct CryptoParams {
  CryptoParams() = default;
  CryptoParams(int tag, const std::string& cipher_suite,
               const std::string& key_params,
               const std::string& session_params)
      : tag(tag),
        cipher_suite(cipher_suite),
        key_params(key_params),
        session_params(session_params) {}

  bool operator==(const CryptoParams& other) const {
    return tag == other.tag && cipher_suite == other.cipher_suite &&
           key_params == other.key_params &&
           session_params == other.session_params;
  }

  int tag = 0;
  std::string cipher_suite;
  std::string key_params;
  std::string session_params;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_BASE_CRYPTOPARAMS_H_
