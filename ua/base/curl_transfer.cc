#include "ua/base/curl_transfer.h"

#include <sys/socket.h>

#include "ua/base/http_client.h"
#include "ua/base/masked_url.h"
#include "webrtc/rtc_base/timeutils.h"

namespace curl_transfer {

size_t CurlWriteToString(char* data, size_t size, size_t count, void* target) {
  if (data == nullptr || target == nullptr) return 0;
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

namespace {

curl_socket_t OpenCloseOnExecSocket(void*, curlsocktype, curl_sockaddr* address) {
  const int fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

}  // namespace

void CreateSocketsCloseOnExec(CURL* easy) {
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OpenCloseOnExecSocket);
}

const char* UserAgent() {
  static const std::string* const user_agent = new std::string(curl_version());
  return user_agent->c_str();
}

void SetCommonOptions(CURL* easy, const std::string& url, std::string* body) {
  const HttpClientSettings settings = GetHttpClientSettings();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_IPRESOLVE, CURL_IPRESOLVE_V4);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADER, 0L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlWriteToString);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, body);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.extra_ca_file.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, settings.extra_ca_file.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_VERBOSE, settings.verbose_trace ? 1L : 0L);
  CreateSocketsCloseOnExec(easy);
}

std::string EscapeForUrl(const std::string& text) {
  char* escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.size()));
  std::string result = escaped ? escaped : "";
  curl_free(escaped);
  return result;
}

std::string LoggedUrl(const std::string& url) {
  return MaskedUrl(url.substr(0, url.find('?')));
}

std::string PinnedResolveEntry(const std::string& url, const std::string& address) {
  size_t start = url.find("//");
  start = (start == std::string::npos) ? 0 : start + 2;
  size_t end = url.find_first_of("/?#", start);
  std::string host_port = url.substr(start, end == std::string::npos ? std::string::npos
                                                                      : end - start);
  std::string host = host_port;
  std::string port;
  size_t colon = host_port.rfind(':');
  if (colon != std::string::npos && host_port.find(']', colon) == std::string::npos) {
    host = host_port.substr(0, colon);
    port = host_port.substr(colon + 1);
  }
  if (port.empty()) {
    port = url.compare(0, 8, "https://") == 0 ? "443" : "80";
  }
  return host + ":" + port + ":" + address;
}

void RunMultiLoop(CURLM* multi, int64_t limit_ms,
                  const std::function<bool(CURLMsg* message)>& on_done,
                  const std::function<bool()>& aborted) {
  const int64_t start = rtc::TimeMillis();
  int running = 0;
  curl_multi_perform(multi, &running);
  for (;;) {
    long timeout_ms = -1;
    curl_multi_timeout(multi, &timeout_ms);
    if (timeout_ms < 0 || timeout_ms > 1000) timeout_ms = 1000;
    // curl_multi_poll has no descriptor-number limit, unlike select() with
    // fd_sets, which overflows once the process holds 1024 descriptors.
    if (curl_multi_poll(multi, nullptr, 0, static_cast<int>(timeout_ms), nullptr) ==
        CURLM_OK) {
      curl_multi_perform(multi, &running);
    }
    bool done = false;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE && on_done(message)) {
        done = true;
        break;
      }
    }
    if (done || running == 0 || rtc::TimeMillis() - start > limit_ms || aborted()) return;
  }
}

}  // namespace curl_transfer
