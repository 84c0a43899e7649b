#ifndef WEBRTC_RTC_BASE_HTTPCOMMON_H_
#define WEBRTC_RTC_BASE_HTTPCOMMON_H_

#include <stddef.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/rtc_base/cryptstring.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace rtc {

// A challenge's parameters in their order: name and value (empty when the
// parameter has none).
typedef std::pair<std::string, std::string> HttpAttribute;
typedef std::vector<HttpAttribute> HttpAttributeList;

// Appends the parameters of an authentication challenge, such as
// 'Digest realm="x", nonce="y"', to |attributes|. A quoted value runs to the
// next unescaped quote; an "=" not followed by a value stays in the name
// (so Base64 tokens keep their padding).
void HttpParseAttributes(const char* data,
                         size_t len,
                         HttpAttributeList* attributes);
// The value of the first attribute named exactly |name|; false when none.
bool HttpHasAttribute(const HttpAttributeList& attributes,
                      const std::string& name,
                      std::string* value);

// |text| in double quotes, with '"' and '\' escaped by a backslash.
std::string quote(const std::string& text);

enum HttpAuthResult {
  HAR_RESPONSE = 0,  // An answer was produced.
  HAR_IGNORE = 1,  // The challenge names a method that cannot be used.
  HAR_CREDENTIALS = 2,  // Credentials missing, or already refused.
  HAR_ERROR = 3,
};

// What an answered challenge leaves behind: the method already tried.
class HttpAuthContext {
 public:
  explicit HttpAuthContext(const std::string& auth)
      : auth_method(auth) {}
  virtual ~HttpAuthContext() = default;

  std::string auth_method;
};

// Answers a "Proxy-Authenticate:" challenge (the header value) with Basic or
// Digest (RFC 2617, MD5, qop "auth") credentials. |context| remembers the
// answered method: a second challenge for it means the credentials were
// refused. |response| gets the header value to send back and |auth_method|
// the challenge's method name. |server| is not used.
HttpAuthResult HttpAuthenticate(const char* challenge,
                                size_t len,
                                const SocketAddress& server,
                                const std::string& method,
                                const std::string& uri,
                                const std::string& username,
                                const CryptString& password,
                                std::unique_ptr<HttpAuthContext>* context,
                                std::string* response,
                                std::string* auth_method);

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_HTTPCOMMON_H_
