#ifndef UA_BASE_HTTP_CLIENT_H_
#define UA_BASE_HTTP_CLIENT_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Process-wide settings of every HTTP request. Set before the first request.
struct HttpClientSettings {
  // libcurl's verbose trace on standard error; a debugging aid only.
  bool verbose_trace = false;
  // Extra root certificate file (PEM) trusted besides the system's store; empty for none.
  std::string extra_ca_file;
};
void SetHttpClientSettings(const HttpClientSettings& settings);
HttpClientSettings GetHttpClientSettings();

// Small blocking HTTP client over libcurl. Every call uses its own handles, so
// several threads may run requests at once, also on one object. Requests use
// IPv4 only, verify TLS peers and never let the library raise signals.
class HttpClient {
 public:
  using ResultCallback =
      std::function<void(const std::string& tag, int32_t code, const std::string& body)>;

  HttpClient();
  virtual ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Makes a running PostMulti on another thread end at its next round.
  void SetAbort();

  // GET with a JSON content type, retried `retries` more times at once on
  // failure. The host may be pinned to an address (the name is still used for
  // the request and for TLS). Returns the body of the first successful answer,
  // empty when every attempt failed or answered with an HTTP error status.
  std::string PostJson(const std::string& url, const std::string& pinned_address,
                       uint8_t retries);

  // POST of `body`, following up to 5 redirects, within 10 s. Calls `callback`
  // exactly once before returning: (tag, HTTP status, body) after a completed
  // transfer, 302 after too many redirects, 0 after any other failure, the
  // time limit or an abort.
  void PostMulti(const std::string& tag, const std::string& url, const std::string& body,
                 const ResultCallback& callback);

  // Asks all HTTP DNS service addresses at once for `host` and returns the
  // first valid answer's body (a JSON object with a non-empty "ips" array of
  // texts), or empty when none gave one. A non-empty `custom_address` pins the
  // service addresses to it.
  std::string QueryHttpDns(const std::string& host, const std::string& custom_address);

 private:
  std::atomic<bool> abort_{false};
};

#endif  // UA_BASE_HTTP_CLIENT_H_
