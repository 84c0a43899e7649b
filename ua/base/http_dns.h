#ifndef UA_BASE_HTTP_DNS_H_
#define UA_BASE_HTTP_DNS_H_

#include <string>
#include <vector>

#include "ua/base/http_client.h"

// Where HTTP DNS queries go: the four service addresses ("a.b.c.d" or
// "a.b.c.d:port") and the account that forms the first path segment.
struct HttpDnsSettings {
  std::vector<std::string> service_addresses;
  std::string account;
};
void SetHttpDnsSettings(const HttpDnsSettings& settings);
HttpDnsSettings GetHttpDnsSettings();

// Resolves host names to IPv4 address texts through the HTTP DNS service.
// Nothing is cached: every call asks the service afresh.
class HttpDns : public HttpClient {
 public:
  HttpDns();
  ~HttpDns() override;

  // Appends the addresses of `host` (a bare name, or "scheme://name") to
  // `addresses` and returns true when at least one was appended.
  bool Resolve(const std::string& host, std::vector<std::string>* addresses);
};

// Appends every string element of the "ips" array of a JSON answer; returns
// how many were appended (0 for a non-JSON text or one without "ips").
int AppendHttpDnsAddresses(const std::string& answer, std::vector<std::string>* addresses);

#endif  // UA_BASE_HTTP_DNS_H_
