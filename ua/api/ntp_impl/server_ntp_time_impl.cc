#include "ua/api/ntp_impl/server_ntp_time_impl.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "webrtc/rtc_base/logging.h"

namespace {

constexpr int kMaxAttempts = 3;
constexpr int kSocketTimeoutSeconds = 3;
constexpr size_t kPacketSize = 48;
constexpr int64_t kSecondsFrom1900To1970 = 2208988800LL;

rtc::Mutex g_settings_mutex;
ServerTimeSettings g_settings RTC_GUARDED_BY(g_settings_mutex);

int64_t LocalWallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A reply counts only when it is a whole server packet with a transmit time.
bool IsValidServerReply(const uint8_t* packet, ssize_t length) {
  if (length != static_cast<ssize_t>(kPacketSize)) return false;
  const int mode = packet[0] & 0x7;
  const int stratum = packet[1];
  const uint32_t transmit_seconds = (uint32_t{packet[40]} << 24) | (uint32_t{packet[41]} << 16) |
                                    (uint32_t{packet[42]} << 8) | uint32_t{packet[43]};
  return (mode == 4 || mode == 5) && stratum != 0 && transmit_seconds != 0;
}

// Closes the descriptor on every path.
struct ScopedFd {
  explicit ScopedFd(int f) : fd(f) {}
  ~ScopedFd() {
    if (fd >= 0) close(fd);
  }
  int fd;
};

}  // namespace

void SetServerTimeSettings(const ServerTimeSettings& settings) {
  rtc::MutexLock lock(&g_settings_mutex);
  g_settings = settings;
}

ServerNtpTimeImpl* ServerNtpTimeImpl::Instance() {
  static ServerNtpTimeImpl* instance = [] {
    rtc::MutexLock lock(&g_settings_mutex);
    auto* created = new ServerNtpTimeImpl(g_settings);
    created->process_wide_ = true;
    return created;
  }();
  return instance;
}

ServerNtpTimeImpl::ServerNtpTimeImpl(const ServerTimeSettings& settings)
    : settings_(settings) {}

ServerNtpTimeImpl::~ServerNtpTimeImpl() {
  stop_ = true;
  if (query_thread_.joinable()) query_thread_.join();
}

void ServerNtpTimeImpl::StartInit() {
  rtc::MutexLock lock(&start_mutex_);
  if (started_) return;
  started_ = true;
  query_thread_ = std::thread([this] { Init(); });
  // The process-wide instance is never destroyed, so nothing would ever join
  // its query thread: that one ends on its own once the query is done.
  if (process_wide_) query_thread_.detach();
}

int64_t ServerNtpTimeImpl::GetServerTimeMs() {
  if (!initialised_) Init();
  rtc::MutexLock lock(&time_mutex_);
  server_time_ms_ = LocalWallClockMs() - offset_ms_;
  return server_time_ms_;
}

int64_t ServerNtpTimeImpl::GetServerTimeSeconds() { return GetServerTimeMs() / 1000; }

std::string ServerNtpTimeImpl::GetServerTimeText() {
  const time_t seconds = static_cast<time_t>(GetServerTimeSeconds());
  struct tm utc;
  gmtime_r(&seconds, &utc);
  char text[64];
  snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900,
           utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

int32_t ServerNtpTimeImpl::IsServerTimeValid() { return valid_; }

int32_t ServerNtpTimeImpl::GetOffsetSeconds() {
  return static_cast<int32_t>(-(offset_ms_.load() / 1000));
}

void ServerNtpTimeImpl::OnLocalTimeChanged() {
  if (!initialised_) Init();
  rtc::MutexLock lock(&time_mutex_);
  server_time_ms_ += 1;
  offset_ms_ = LocalWallClockMs() - server_time_ms_;
}

void ServerNtpTimeImpl::Init() {
  {
    rtc::MutexLock lock(&time_mutex_);
    if (query_started_) {
      RTC_LOG(LS_ERROR) << "Init ntp time has not finished";
      while (!initialised_)
        answered_.wait(time_mutex_);
      return;
    }
    query_started_ = true;
  }
  // The servers are asked with no lock held: a query may take seconds.
  int64_t seconds = -1;
  const int attempts = std::min<int>(kMaxAttempts, static_cast<int>(settings_.servers.size()));
  for (int i = 1; i <= attempts && !stop_; ++i) {
    seconds = QueryServer(settings_.servers[i - 1]);
    RTC_LOG(LS_INFO) << "Try to get ntp time, index: " << i << " time: " << seconds;
    if (seconds != -1) break;
  }
  {
    rtc::MutexLock lock(&time_mutex_);
    if (seconds != -1) {
      valid_ = 1;
      server_time_ms_ = seconds * 1000;
      offset_ms_ = LocalWallClockMs() - server_time_ms_;
    } else {
      valid_ = 0;
      server_time_ms_ = LocalWallClockMs();
    }
    initialised_ = true;
  }
  answered_.notify_all();
}

int64_t ServerNtpTimeImpl::QueryServer(const std::string& host) {
  RTC_LOG(LS_INFO) << "Connect to NTP server: " << host;
  ScopedFd sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (sock.fd < 0) {
    RTC_LOG(LS_ERROR) << "Opening NTP socket error";
    return -1;
  }
  struct timeval timeout = {kSocketTimeoutSeconds, 0};
  if (setsockopt(sock.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0) {
    RTC_LOG(LS_ERROR) << "Set send timeout error";
  }
  if (setsockopt(sock.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0) {
    RTC_LOG(LS_ERROR) << "Set recv timeout error";
  }
  struct addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  struct addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    RTC_LOG(LS_ERROR) << "Get server host error";
    return -1;
  }
  struct sockaddr_in server = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);
  server.sin_port = htons(settings_.port);

  const int flags = fcntl(sock.fd, F_GETFL, 0);
  fcntl(sock.fd, F_SETFL, flags | O_NONBLOCK);
  if (connect(sock.fd, reinterpret_cast<sockaddr*>(&server), sizeof(server)) != 0) {
    struct pollfd writable = {sock.fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof(error);
    if (poll(&writable, 1, kSocketTimeoutSeconds * 1000) != 1 ||
        getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      RTC_LOG(LS_ERROR) << "Connect server error";
      fcntl(sock.fd, F_SETFL, flags);
      return -1;
    }
  }
  fcntl(sock.fd, F_SETFL, flags);

  uint8_t packet[kPacketSize] = {0x1B};
  if (send(sock.fd, packet, sizeof(packet), 0) != static_cast<ssize_t>(sizeof(packet))) {
    RTC_LOG(LS_ERROR) << "Send packet error";
    return -1;
  }
  // One byte more than a packet, so that an over-long reply is seen as malformed.
  uint8_t reply[kPacketSize + 1];
  const ssize_t received = recv(sock.fd, reply, sizeof(reply), 0);
  if (received < 0) {
    RTC_LOG(LS_ERROR) << "recv packet error";
    return -1;
  }
  if (!IsValidServerReply(reply, received)) {
    RTC_LOG(LS_ERROR) << "recv packet error: malformed reply of " << received << " bytes";
    return -1;
  }
  const int64_t transmit_seconds = (int64_t{reply[40]} << 24) | (int64_t{reply[41]} << 16) |
                                   (int64_t{reply[42]} << 8) | int64_t{reply[43]};
  return transmit_seconds - kSecondsFrom1900To1970;
}
