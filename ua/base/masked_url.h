#ifndef UA_BASE_MASKED_URL_H_
#define UA_BASE_MASKED_URL_H_

#include <string>

// The mask that stands for a credential of a URL in log lines.
constexpr char kUrlCredentialMask[] = "******";

// `path_or_url` for a log line: in a URL ("scheme://..."), the user
// information before '@' and the value of every query and fragment parameter
// (a parameter without '=' whole) are replaced by the mask; scheme, host,
// port, path and parameter names stay. Anything else (a file path) is
// returned as it is.
std::string MaskedUrl(const std::string& path_or_url);

#endif  // UA_BASE_MASKED_URL_H_
