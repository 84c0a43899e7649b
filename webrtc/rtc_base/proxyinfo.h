#ifndef WEBRTC_RTC_BASE_PROXYINFO_H_
#define WEBRTC_RTC_BASE_PROXYINFO_H_

#include <string>

#include "webrtc/rtc_base/cryptstring.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace rtc {

// Which adapter a client TCP connection goes through.
enum ProxyType {
  PROXY_NONE = 0,
  PROXY_HTTPS = 1,  // AsyncHttpsProxySocket.
  PROXY_SOCKS5 = 2,  // AsyncSocksProxySocket.
};

// The proxy settings.
struct ProxyInfo {
  ProxyType type = PROXY_NONE;
  SocketAddress address;
  std::string autoconfig_url;
  bool autodetect = false;
  std::string bypass_list;
  std::string username;
  CryptString password;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_PROXYINFO_H_
