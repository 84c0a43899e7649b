#include "webrtc/rtc_base/httpcommon.h"

#include <ctype.h>
#include <stdio.h>
#include <strings.h>
#include <time.h>

#include <sstream>

#include "webrtc/rtc_base/base64.h"
#include "webrtc/rtc_base/messagedigest.h"

namespace rtc {
namespace {

bool IsSpace(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

std::string Md5(const std::string& text) {
  return ComputeDigest(DIGEST_MD5, text);
}

// The password as text; wiped by the destructor.
class PasswordText {
 public:
  explicit PasswordText(const CryptString& password)
      : text_(password.GetLength() + 1, '\0') {
    password.CopyTo(&text_[0], true);
    text_.resize(password.GetLength());
  }
  ~PasswordText() { Wipe(&text_); }
  const std::string& text() const { return text_; }

  static void Wipe(std::string* text) {
    volatile char* bytes = &(*text)[0];
    for (size_t i = 0; i < text->size(); ++i)
      bytes[i] = 0;
  }

 private:
  std::string text_;
};

}  // namespace

void HttpParseAttributes(const char* data,
                         size_t len,
                         HttpAttributeList* attributes) {
  size_t pos = 0;
  while (true) {
    while (pos < len && IsSpace(data[pos]))
      ++pos;
    if (pos >= len)
      return;

    // An "=" separates the value only when a value follows it.
    const size_t start = pos;
    bool has_value = false;
    while (pos < len && !IsSpace(data[pos])) {
      if (data[pos] == '=' && pos + 1 < len && data[pos + 1] != '=' &&
          !IsSpace(data[pos + 1])) {
        has_value = true;
        break;
      }
      ++pos;
    }
    HttpAttribute attribute;
    attribute.first.assign(data + start, pos - start);

    if (has_value) {
      ++pos;  // The "=".
      if (data[pos] == '"') {
        ++pos;
        while (pos < len) {
          if (data[pos] == '\\' && pos + 1 < len) {
            attribute.second += data[pos + 1];
            pos += 2;
          } else if (data[pos] == '"') {
            ++pos;
            break;
          } else {
            attribute.second += data[pos++];
          }
        }
      } else {
        while (pos < len && !IsSpace(data[pos]) && data[pos] != ',')
          attribute.second += data[pos++];
      }
    }
    attributes->push_back(attribute);

    while (pos < len && IsSpace(data[pos]))
      ++pos;
    if (pos < len && data[pos] == ',')
      ++pos;
  }
}

bool HttpHasAttribute(const HttpAttributeList& attributes,
                      const std::string& name,
                      std::string* value) {
  for (const HttpAttribute& attribute : attributes) {
    if (attribute.first == name) {
      if (value != nullptr)
        *value = attribute.second;
      return true;
    }
  }
  return false;
}

std::string quote(const std::string& text) {
  std::string quoted("\"");
  for (char c : text) {
    if (c == '"' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

HttpAuthResult HttpAuthenticate(const char* challenge,
                                size_t len,
                                const SocketAddress& /*server*/,
                                const std::string& method,
                                const std::string& uri,
                                const std::string& username,
                                const CryptString& password,
                                std::unique_ptr<HttpAuthContext>* context,
                                std::string* response,
                                std::string* auth_method) {
  HttpAttributeList args;
  HttpParseAttributes(challenge, len, &args);
  *auth_method = args.empty() ? std::string() : args[0].first;

  if (*context && (*context)->auth_method != *auth_method)
    return HAR_IGNORE;

  if (strcasecmp(auth_method->c_str(), "basic") == 0) {
    // A context means these credentials were sent once and refused.
    if (*context || username.empty())
      return HAR_CREDENTIALS;
    context->reset(new HttpAuthContext(*auth_method));

    PasswordText secret(password);
    std::string credentials = username + ":" + secret.text();
    std::string encoded;
    Base64::EncodeFromArray(credentials.data(), credentials.size(), &encoded);
    PasswordText::Wipe(&credentials);
    *response = *auth_method + " " + encoded;
    return HAR_RESPONSE;
  }

  if (strcasecmp(auth_method->c_str(), "digest") == 0) {
    if (*context || username.empty())
      return HAR_CREDENTIALS;
    context->reset(new HttpAuthContext(*auth_method));

    char now[32];
    snprintf(now, sizeof(now), "%d", static_cast<int>(time(nullptr)));
    const std::string cnonce = Md5(now);
    const std::string ncount = "00000001";
    std::string realm, nonce, qop, opaque;
    HttpHasAttribute(args, "realm", &realm);
    HttpHasAttribute(args, "nonce", &nonce);
    const bool has_qop = HttpHasAttribute(args, "qop", &qop);
    const bool has_opaque = HttpHasAttribute(args, "opaque", &opaque);

    std::string middle;
    if (has_qop) {
      // Only "auth" is spoken, whatever the server offers.
      qop = "auth";
      middle = nonce + ":" + ncount + ":" + cnonce + ":" + qop;
    } else {
      middle = nonce;
    }
    PasswordText secret(password);
    std::string a1 = username + ":" + realm + ":" + secret.text();
    const std::string ha1 = Md5(a1);
    PasswordText::Wipe(&a1);
    const std::string ha2 = Md5(method + ":" + uri);
    const std::string digest = Md5(ha1 + ":" + middle + ":" + ha2);

    std::ostringstream answer;
    answer << *auth_method << " username=" << quote(username)
           << ", realm=" << quote(realm) << ", nonce=" << quote(nonce)
           << ", uri=" << quote(uri);
    if (has_qop) {
      answer << ", qop=" << qop << ", nc=" << ncount
             << ", cnonce=" << quote(cnonce);
    }
    answer << ", response=\"" << digest << "\"";
    if (has_opaque)
      answer << ", opaque=" << quote(opaque);
    *response = answer.str();
    return HAR_RESPONSE;
  }

  return HAR_IGNORE;
}

}  // namespace rtc
