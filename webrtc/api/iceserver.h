#ifndef WEBRTC_API_ICESERVER_H_
#define WEBRTC_API_ICESERVER_H_

#include <string>
#include <vector>

namespace webrtc {

// Whether a TURN-over-TLS connection checks the server's certificate.
enum TlsCertPolicy {
  kTlsCertPolicySecure = 0,
  kTlsCertPolicyInsecureNoCheck = 1,
};

// One configured STUN or TURN server.
struct IceServer {
  // Equal when every field is.
  bool operator==(const IceServer& o) const {
    return uri == o.uri && urls == o.urls && username == o.username && password == o.password &&
           tls_cert_policy == o.tls_cert_policy && hostname == o.hostname;
  }
  bool operator!=(const IceServer& o) const { return !(*this == o); }

  // Read only when |urls| is empty.
  std::string uri;
  std::vector<std::string> urls;
  // A user part in the URL takes precedence.
  std::string username;
  std::string password;
  TlsCertPolicy tls_cert_policy = kTlsCertPolicySecure;
  // The server's name when the URL holds a literal IP address.
  std::string hostname;
};

typedef std::vector<IceServer> IceServers;

}  // namespace webrtc

#endif  // WEBRTC_API_ICESERVER_H_
