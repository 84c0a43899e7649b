#ifndef UA_SIGNAL_QUORIX_QUORIX_LOG_MASK_H_
#define UA_SIGNAL_QUORIX_QUORIX_LOG_MASK_H_

#include <string>

// `text` (a URL, a request body or an answer) with every credential replaced
// by rtc::kLogMask: the values of the query keys "token" and "nonce", the
// string values of the JSON keys "token", "nonce", "password", "credential",
// "access_key_secret", "security_token" and "enckey", and the secrets of the
// SDP it carries (rtc::MaskSdpForLog). Everything else stays as it is.
std::string MaskQuorixSecrets(const std::string& text);

#endif  // UA_SIGNAL_QUORIX_QUORIX_LOG_MASK_H_
