#ifndef UA_BASE_CURL_TRANSFER_H_
#define UA_BASE_CURL_TRANSFER_H_

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <string>

// Pieces shared by the libcurl requests of the HTTP client and the
// configuration fetcher.
namespace curl_transfer {

// Tag of the HTTP client's own log lines (they also begin with "[HTTP]").
constexpr char kLogTag[] = "PASS_KIVSDK_HttpClient";

// libcurl write callback appending to the std::string given as its target.
size_t CurlWriteToString(char* data, size_t size, size_t count, void* target);

// The User-Agent of every request: libcurl's version text, made once
// (curl_version() writes a static buffer, so two threads may not call it).
const char* UserAgent();

// Options every request sets: URL, IPv4 only, no signals, body into `body`,
// TLS verification on (with the configured extra root), verbose per settings,
// sockets close-on-exec.
void SetCommonOptions(CURL* easy, const std::string& url, std::string* body);

// The transfer's sockets are created close-on-exec (libcurl's own are not),
// so that no program the process starts inherits a connection.
void CreateSocketsCloseOnExec(CURL* easy);

// `text` percent-escaped for a URL query (every byte but A-Z a-z 0-9 - . _ ~).
std::string EscapeForUrl(const std::string& text);

// The URL for log lines: without its query part and with its user
// information masked (both may carry credentials).
std::string LoggedUrl(const std::string& url);

// Resolve-override entry pinning the URL's host to `address`, in the form
// libcurl accepts: "host:port:address" (port from the URL, else 80 or 443).
std::string PinnedResolveEntry(const std::string& url, const std::string& address);

// Drives `multi` until `on_done` returns true for a finished transfer, no
// transfer is running, `limit_ms` has passed since the start, or `aborted`
// returns true. `on_done` is called for every finished transfer.
void RunMultiLoop(CURLM* multi, int64_t limit_ms,
                  const std::function<bool(CURLMsg* message)>& on_done,
                  const std::function<bool()>& aborted);

}  // namespace curl_transfer

#endif  // UA_BASE_CURL_TRANSFER_H_
