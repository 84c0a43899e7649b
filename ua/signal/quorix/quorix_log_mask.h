#ifndef UA_SIGNAL_QUORIX_QUORIX_LOG_MASK_H_
#define UA_SIGNAL_QUORIX_QUORIX_LOG_MASK_H_

#include <string>

// The mask that stands for a credential in the signalling stack's log lines.
constexpr char kQuorixLogMask[] = "******";

// `text` (a URL, a request body or an answer) with every credential replaced
// by the mask: the values of the query keys "token" and "nonce", the string
// values of the JSON keys "token", "nonce", "password", "credential",
// "access_key_secret", "security_token" and "enckey", and the SDP "ice-pwd"
// attribute's value. Everything else stays as it is.
std::string MaskQuorixSecrets(const std::string& text);

#endif  // UA_SIGNAL_QUORIX_QUORIX_LOG_MASK_H_
