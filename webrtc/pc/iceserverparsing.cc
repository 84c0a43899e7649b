/*
 * Reads ICE server URLs into STUN addresses and TURN server entries. ParseIceServers walks the
 * servers in order and hands each URL to ParseIceServerUrl, which takes it apart with the small
 * helpers. That function touches the outputs only after its last check, so a refused URL adds
 * nothing itself. Log lines that quote URL text pass it through MaskUserPart first.
 */
#include "webrtc/pc/iceserverparsing.h"

#include <limits>
#include <string>

#include "webrtc/p2p/base/protocoltype.h"
#include "webrtc/rtc_base/ipaddress.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/socketaddress.h"
#include "webrtc/rtc_base/string_to_number.h"
#include "webrtc/rtc_base/stringencode.h"

namespace webrtc {
namespace {

const int kDefaultStunPort = 3478;
// Used for "turns" only; "stuns" keeps 3478.
const int kDefaultStunTlsPort = 5349;

enum class Scheme { kStun, kStuns, kTurn, kTurns, kInvalid };

// The comparison is case-sensitive, so "STUN" is invalid.
Scheme SchemeOf(const std::string& text) {
  if (text == "stun")
    return Scheme::kStun;
  if (text == "stuns")
    return Scheme::kStuns;
  if (text == "turn")
    return Scheme::kTurn;
  if (text == "turns")
    return Scheme::kTurns;
  return Scheme::kInvalid;
}

// A TURN user part carries the account's nonce: log lines show "***" for
// everything between the scheme and the last "@".
std::string MaskUserPart(const std::string& text) {
  const size_t at = text.rfind('@');
  if (at == std::string::npos)
    return text;
  size_t start = text.find(':');
  start = (start == std::string::npos || start > at) ? 0 : start + 1;
  return text.substr(0, start) + "***" + text.substr(at);
}

// The port text must be decimal digits only and fit an int.
bool ReadPort(const std::string& text, int* port) {
  // Keeps signs out, which the signed parser below could otherwise take.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const std::optional<int64_t> value = rtc::ParseSignedNumber(text);
  // Guards the cast only. A port such as 65536 passes here and is refused by ParseIceServerUrl.
  if (!value || *value > std::numeric_limits<int>::max())
    return false;
  *port = static_cast<int>(*value);
  return true;
}

// Splits "host", "host:port", "[v6]" or "[v6]:port"; |port| keeps its value
// when the text names none.
bool ParseHostAndPort(const std::string& text, std::string* host, int* port) {
  // An IPv6 literal needs its brackets, since its own colons would be taken for the port
  // separator.
  if (!text.empty() && text[0] == '[') {
    const size_t closing = text.rfind(']');
    if (closing == std::string::npos)
      return false;
    // The port text starts two characters after the bracket. For "[2001:db8::1]:" it is empty and
    // refused, while without any ":" after the bracket the port stays as it was.
    if (text.find(':', closing) != std::string::npos &&
        !ReadPort(text.size() > closing + 2 ? text.substr(closing + 2) : std::string(), port)) {
      return false;
    }
    *host = text.substr(1, closing - 1);
    return true;
  }
  // The first colon counts, so a bare "2001:db8::1" has the port text "db8::1" and fails.
  const size_t colon = text.find(':');
  if (colon != std::string::npos) {
    if (!ReadPort(text.substr(colon + 1), port))
      return false;
    *host = text.substr(0, colon);
  } else {
    *host = text;
  }
  return true;
}

// Reads the "transport=udp|tcp" parameter.
RTCErrorType ParseTransport(const std::string& parameter, cricket::ProtocolType* transport) {
  std::vector<std::string> pieces;
  rtc::split(parameter, '=', &pieces);
  if (pieces[0] != "transport") {
    RTC_LOG(LS_WARNING) << "Invalid transport parameter key.";
    return RTCErrorType::SYNTAX_ERROR;
  }
  if (pieces.size() < 2) {
    RTC_LOG(LS_WARNING) << "Transport parameter missing value.";
    return RTCErrorType::SYNTAX_ERROR;
  }
  // The protocol parser knows more names than these two, such as "tls", so its result is narrowed
  // here.
  if (!cricket::StringToProto(pieces[1].c_str(), transport) ||
      (*transport != cricket::PROTO_UDP && *transport != cricket::PROTO_TCP)) {
    RTC_LOG(LS_WARNING) << "Transport parameter should always be udp or tcp.";
    return RTCErrorType::SYNTAX_ERROR;
  }
  return RTCErrorType::NONE;
}

RTCErrorType ParseIceServerUrl(const IceServer& server,
                               const std::string& url,
                               cricket::ServerAddresses* stun_servers,
                               std::vector<cricket::RelayServerConfig>* turn_servers) {
  std::vector<std::string> parts;
  rtc::split(url, '?', &parts);
  const std::string& uri = parts[0];
  cricket::ProtocolType transport = cricket::PROTO_UDP;
  // One parameter only; with more, everything after the first "?" is ignored.
  if (parts.size() == 2) {
    const RTCErrorType error = ParseTransport(parts[1], &transport);
    if (error != RTCErrorType::NONE)
      return error;
  }

  // The first colon ends the scheme; later ones belong to the port or an IPv6 literal.
  const size_t colon = uri.find(':');
  Scheme scheme = Scheme::kInvalid;
  if (colon == std::string::npos) {
    RTC_LOG(LS_WARNING) << "Missing ':' in ICE URI: " << MaskUserPart(uri);
  } else if (colon == uri.size() - 1) {
    RTC_LOG(LS_WARNING) << "Empty hostname in ICE URI: " << MaskUserPart(uri);
  } else {
    scheme = SchemeOf(uri.substr(0, colon));
  }
  // A missing ":" and an empty host end up here as well, so they log this line after their own.
  if (scheme == Scheme::kInvalid) {
    RTC_LOG(LS_WARNING) << "Invalid transport parameter in ICE URI: " << MaskUserPart(url);
    return RTCErrorType::SYNTAX_ERROR;
  }
  std::string hoststring = uri.substr(colon + 1);

  std::vector<std::string> user_and_host;
  rtc::split(hoststring, '@', &user_and_host);
  // A user part in the URL replaces this name, but the password comes from the server entry in
  // either case.
  std::string username = server.username;
  if (user_and_host.size() > 2 ||
      (user_and_host.size() == 2 && (user_and_host[0].empty() || user_and_host[1].empty()))) {
    RTC_LOG(LS_WARNING) << "Invalid user@hostname format: " << MaskUserPart(hoststring);
    return RTCErrorType::SYNTAX_ERROR;
  }
  if (user_and_host.size() == 2) {
    // Decoded after the split, so an escaped "@" does not separate: "a%40b+c" becomes "a@b c".
    username = rtc::s_transform(user_and_host[0], rtc::url_decode);
    hoststring = user_and_host[1];
  }

  // The default must be set before ParseHostAndPort, which overwrites it only when the URL names a
  // port.
  int port = kDefaultStunPort;
  if (scheme == Scheme::kTurns) {
    // TURN over TLS, whatever the parameter said.
    port = kDefaultStunTlsPort;
    transport = cricket::PROTO_TLS;
  }
  std::string host;
  if (!ParseHostAndPort(hoststring, &host, &port) || host.empty()) {
    RTC_LOG(LS_WARNING) << "Invalid hostname format: " << MaskUserPart(uri);
    return RTCErrorType::SYNTAX_ERROR;
  }
  if (port <= 0 || port > 0xffff) {
    RTC_LOG(LS_WARNING) << "Invalid port: " << port;
    return RTCErrorType::SYNTAX_ERROR;
  }

  // Returns before the credential check because STUN needs none. A user part or transport has been
  // checked for its form and is now dropped.
  if (scheme == Scheme::kStun || scheme == Scheme::kStuns) {
    stun_servers->insert(rtc::SocketAddress(host, port));
    return RTCErrorType::NONE;
  }

  // The caller learns of this from the error alone; nothing is logged.
  if (username.empty() || server.password.empty())
    return RTCErrorType::INVALID_PARAMETER;
  rtc::SocketAddress address(host, port);
  // The field supplies the name and the URL the IP. The address keeps both, so the name needs no
  // lookup.
  if (!server.hostname.empty()) {
    rtc::IPAddress ip;
    if (!rtc::IPFromString(host, &ip)) {
      RTC_LOG(LS_ERROR) << "IceServer has hostname field set, but URI does not "
                           "contain an IP address.";
      return RTCErrorType::INVALID_PARAMETER;
    }
    address = rtc::SocketAddress(server.hostname, port);
    address.SetResolvedIP(ip);
  }
  cricket::RelayServerConfig config(cricket::RELAY_TURN);
  config.ports.push_back(cricket::ProtocolAddress(address, transport));
  config.credentials = cricket::RelayCredentials(username, server.password);
  // Any policy value other than the explicit no-check one becomes the secure policy.
  config.tls_cert_policy = server.tls_cert_policy == kTlsCertPolicyInsecureNoCheck
                               ? kTlsCertPolicyInsecureNoCheck
                               : kTlsCertPolicySecure;
  turn_servers->push_back(config);
  return RTCErrorType::NONE;
}

}  // namespace

RTCErrorType ParseIceServers(const IceServers& servers,
                             cricket::ServerAddresses* stun_servers,
                             std::vector<cricket::RelayServerConfig>* turn_servers) {
  for (const IceServer& server : servers) {
    // A server with neither field set yields one empty URL, which is refused below.
    const std::vector<std::string> urls =
        server.urls.empty() ? std::vector<std::string>{server.uri} : server.urls;
    for (const std::string& url : urls) {
      if (url.empty()) {
        RTC_LOG(LS_ERROR) << "Empty uri.";
        return RTCErrorType::SYNTAX_ERROR;
      }
      const RTCErrorType error = ParseIceServerUrl(server, url, stun_servers, turn_servers);
      if (error != RTCErrorType::NONE)
        return error;
    }
  }
  // Reached only when every URL was accepted. The cast comes before the subtraction so that an
  // empty list gives -1 and not a wrapped unsigned value. Entries from earlier calls are numbered
  // again: four entries get 3, 2, 1, 0.
  int priority = static_cast<int>(turn_servers->size()) - 1;
  for (cricket::RelayServerConfig& turn_server : *turn_servers)
    turn_server.priority = priority--;
  return RTCErrorType::NONE;
}

}  // namespace webrtc
