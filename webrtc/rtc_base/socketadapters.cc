#include "webrtc/rtc_base/socketadapters.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <sstream>

#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/logging.h"

namespace rtc {
namespace {

// Handshake replies are short; a longer line is a broken proxy.
constexpr size_t kHandshakeBufferSize = 1024;
// Each is sent as a single length byte.
constexpr size_t kMaxSocksFieldLength = 255;

const char kProxyAuthorization[] = "Proxy-Authorization: ";

// The request as it may be logged: without the authorization's value.
std::string WithoutCredentials(const std::string& request) {
  const size_t start = request.find(kProxyAuthorization);
  if (start == std::string::npos)
    return request;
  const size_t value = start + strlen(kProxyAuthorization);
  const size_t end = request.find("\r\n", value);
  return request.substr(0, value) +
         (end == std::string::npos ? std::string() : request.substr(end));
}

bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

}  // namespace

// ---------------------------------------------------------------------------
// BufferedReadAdapter

BufferedReadAdapter::BufferedReadAdapter(AsyncSocket* socket,
                                         size_t buffer_size)
    : AsyncSocketAdapter(socket),
      buffer_(new char[buffer_size]),
      buffer_size_(buffer_size) {}

BufferedReadAdapter::~BufferedReadAdapter() = default;

int BufferedReadAdapter::Send(const void* pv, size_t cb) {
  if (buffering_) {
    SetError(EWOULDBLOCK);
    return -1;
  }
  return AsyncSocketAdapter::Send(pv, cb);
}

int BufferedReadAdapter::Recv(void* pv, size_t cb, int64_t* timestamp) {
  if (buffering_) {
    SetError(EWOULDBLOCK);
    return -1;
  }
  size_t read = 0;
  if (data_len_ > 0) {
    read = std::min(cb, data_len_);
    memcpy(pv, buffer_.get(), read);
    data_len_ -= read;
    if (data_len_ > 0)
      memmove(buffer_.get(), buffer_.get() + read, data_len_);
    pv = static_cast<char*>(pv) + read;
    cb -= read;
  }
  const int result = AsyncSocketAdapter::Recv(pv, cb, timestamp);
  if (result >= 0)
    return result + static_cast<int>(read);
  return read > 0 ? static_cast<int>(read) : result;
}

void BufferedReadAdapter::OnReadEvent(AsyncSocket* socket) {
  if (!buffering_) {
    AsyncSocketAdapter::OnReadEvent(socket);
    return;
  }
  if (data_len_ >= buffer_size_) {
    RTC_LOG(LS_INFO) << "Input buffer overflow";
    data_len_ = 0;
  }
  const int len = socket_->Recv(buffer_.get() + data_len_,
                                buffer_size_ - data_len_, nullptr);
  if (len < 0) {
    RTC_LOG_ERRNO_EX(LS_INFO, socket_->GetError()) << "Recv";
    return;
  }
  data_len_ += static_cast<size_t>(len);
  ProcessInput(buffer_.get(), &data_len_);
}

// ---------------------------------------------------------------------------
// AsyncPseudoTlsSocket

// A TLS 1.0 record with a ClientHello: random of a fixed pattern, no
// session id, twelve cipher suites, no compression.
const unsigned char AsyncPseudoTlsSocket::kClientHello[72] = {
    0x16, 0x03, 0x01, 0x00, 0x43,  // Record: handshake, 67 bytes.
    0x01, 0x00, 0x00, 0x3f,        // ClientHello, 63 bytes.
    0x03, 0x01,                    // Version.
    0x4b, 0x49, 0x56, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
    0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f, 0x10, 0x11, 0x12, 0x13,
    0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c,  // Random.
    0x00,                                                  // No session.
    0x00, 0x18,                                            // 24 bytes:
    0x00, 0x2f, 0x00, 0x35, 0x00, 0x0a, 0x00, 0x05, 0x00, 0x04, 0x00,
    0x09, 0x00, 0x33, 0x00, 0x39, 0x00, 0x16, 0x00, 0x32, 0x00, 0x38,
    0x00, 0x13,  // Cipher suites.
    0x01, 0x00,  // Compression: null only.
};

// A TLS 1.0 record with the matching ServerHello: random of a fixed
// pattern, a 32-byte session id, TLS_RSA_WITH_AES_128_CBC_SHA, no
// compression.
const unsigned char AsyncPseudoTlsSocket::kServerHello[79] = {
    0x16, 0x03, 0x01, 0x00, 0x4a,  // Record: handshake, 74 bytes.
    0x02, 0x00, 0x00, 0x46,        // ServerHello, 70 bytes.
    0x03, 0x01,                    // Version.
    0x4b, 0x49, 0x56, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88,
    0x89, 0x8a, 0x8b, 0x8c, 0x8d, 0x8e, 0x8f, 0x90, 0x91, 0x92, 0x93,
    0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0x9b, 0x9c,  // Random.
    0x20,                                                  // Session id:
    0x53, 0x45, 0x53, 0x53, 0x49, 0x4f, 0x4e, 0x2d, 0x4b, 0x49, 0x56,
    0x2d, 0x50, 0x53, 0x45, 0x55, 0x44, 0x4f, 0x2d, 0x54, 0x4c, 0x53,
    0x2d, 0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38,
    0x00, 0x2f,  // Cipher suite.
    0x00,        // Compression.
};

AsyncPseudoTlsSocket::AsyncPseudoTlsSocket(AsyncSocket* socket)
    : BufferedReadAdapter(socket, kHandshakeBufferSize) {}

int AsyncPseudoTlsSocket::Connect(const SocketAddress& addr) {
  BufferInput(true);
  return BufferedReadAdapter::Connect(addr);
}

void AsyncPseudoTlsSocket::OnConnectEvent(AsyncSocket* /*socket*/) {
  // The user hears of the connection once the server has answered.
  DirectSend(kClientHello, sizeof(kClientHello));
}

void AsyncPseudoTlsSocket::ProcessInput(char* data, size_t* len) {
  if (*len < sizeof(kServerHello))
    return;
  if (memcmp(kServerHello, data, sizeof(kServerHello)) != 0) {
    Close();
    SignalCloseEvent(this, 0);
    return;
  }
  *len -= sizeof(kServerHello);
  if (*len > 0)
    memmove(data, data + sizeof(kServerHello), *len);
  const bool remainder = *len > 0;
  BufferInput(false);
  SignalConnectEvent(this);
  if (remainder)
    SignalReadEvent(this);
}

// ---------------------------------------------------------------------------
// AsyncHttpsProxySocket

AsyncHttpsProxySocket::AsyncHttpsProxySocket(AsyncSocket* socket,
                                             const std::string& user_agent,
                                             const SocketAddress& proxy,
                                             const std::string& username,
                                             const CryptString& password)
    : BufferedReadAdapter(socket, kHandshakeBufferSize),
      proxy_(proxy),
      agent_(user_agent),
      user_(username),
      pass_(password) {}

AsyncHttpsProxySocket::~AsyncHttpsProxySocket() = default;

int AsyncHttpsProxySocket::Connect(const SocketAddress& addr) {
  RTC_LOG(LS_VERBOSE) << "AsyncHttpsProxySocket::Connect("
                      << proxy_.ToSensitiveString() << ")";
  if (HasControlCharacter(addr.hostname())) {
    // It would end the request line and inject headers.
    RTC_LOG(LS_ERROR) << "AsyncHttpsProxySocket: refused destination host "
                         "with control characters";
    SetError(EINVAL);
    return -1;
  }
  dest_ = addr;
  state_ = PS_INIT;
  if (ShouldIssueConnect())
    BufferInput(true);
  return BufferedReadAdapter::Connect(proxy_);
}

SocketAddress AsyncHttpsProxySocket::GetRemoteAddress() const {
  return dest_;
}

int AsyncHttpsProxySocket::Close() {
  headers_.clear();
  state_ = PS_ERROR;
  dest_.Clear();
  context_.reset();
  return BufferedReadAdapter::Close();
}

Socket::ConnState AsyncHttpsProxySocket::GetState() const {
  if (state_ < PS_TUNNEL)
    return CS_CONNECTING;
  if (state_ == PS_TUNNEL)
    return CS_CONNECTED;
  return CS_CLOSED;
}

void AsyncHttpsProxySocket::OnConnectEvent(AsyncSocket* socket) {
  RTC_LOG(LS_VERBOSE) << "AsyncHttpsProxySocket::OnConnectEvent";
  if (!ShouldIssueConnect()) {
    state_ = PS_TUNNEL;
    BufferedReadAdapter::OnConnectEvent(socket);
    return;
  }
  SendRequest();
}

void AsyncHttpsProxySocket::OnCloseEvent(AsyncSocket* socket, int err) {
  RTC_LOG(LS_VERBOSE) << "AsyncHttpsProxySocket::OnCloseEvent(" << err << ")";
  if (state_ == PS_WAIT_CLOSE && err == 0) {
    // The proxy closed after its challenge: ask again with the answer.
    state_ = PS_ERROR;
    if (Connect(dest_) != 0) {
      // Refused at once: no event would follow.
      Error(GetError());
    }
  } else {
    BufferedReadAdapter::OnCloseEvent(socket, err);
  }
}

void AsyncHttpsProxySocket::ProcessInput(char* data, size_t* len) {
  size_t start = 0;
  for (size_t pos = start; state_ < PS_TUNNEL && pos < *len;) {
    if (state_ == PS_SKIP_BODY) {
      const size_t consume = std::min(*len - pos, content_length_);
      pos += consume;
      start = pos;
      content_length_ -= consume;
      if (content_length_ == 0) {
        EndResponse();
        if (state_ == PS_INIT) {
          // Reconnecting: what followed belonged to the old connection.
          start = *len;
          break;
        }
      }
      continue;
    }
    if (data[pos++] != '\n')
      continue;
    size_t line_len = pos - start - 1;
    if (line_len > 0 && data[start + line_len - 1] == '\r')
      --line_len;
    data[start + line_len] = 0;
    ProcessLine(data + start, line_len);
    start = pos;
    if (state_ == PS_INIT) {
      start = *len;
      break;
    }
  }

  *len -= start;
  if (*len > 0)
    memmove(data, data + start, *len);

  if (state_ != PS_TUNNEL)
    return;
  // Bytes after the headers are the tunnel's first.
  const bool remainder = *len > 0;
  BufferInput(false);
  SignalConnectEvent(this);
  if (remainder)
    SignalReadEvent(this);
}

void AsyncHttpsProxySocket::SendRequest() {
  std::ostringstream request;
  request << "CONNECT " << dest_.ToString() << " HTTP/1.0\r\n";
  request << "User-Agent: " << agent_ << "\r\n";
  request << "Host: " << dest_.HostAsURIString() << "\r\n";
  request << "Content-Length: 0\r\n";
  request << "Proxy-Connection: Keep-Alive\r\n";
  request << headers_;
  request << "\r\n";
  const std::string text = request.str();
  DirectSend(text.data(), text.size());
  state_ = PS_LEADER;
  expect_close_ = true;
  content_length_ = 0;
  headers_.clear();
  RTC_LOG(LS_VERBOSE) << "AsyncHttpsProxySocket >> "
                      << WithoutCredentials(text);
}

void AsyncHttpsProxySocket::ProcessLine(char* data, size_t len) {
  RTC_LOG(LS_VERBOSE) << "AsyncHttpsProxySocket << " << data;

  if (len == 0) {
    if (state_ == PS_TUNNEL_HEADERS) {
      state_ = PS_TUNNEL;
    } else if (state_ == PS_ERROR_HEADERS) {
      Error(defer_error_);
    } else if (state_ == PS_SKIP_HEADERS) {
      if (content_length_ != 0) {
        state_ = PS_SKIP_BODY;
      } else {
        EndResponse();
      }
    } else {
      static bool reported = false;
      if (!unknown_mechanisms_.empty() && !reported) {
        reported = true;
        RTC_LOG(LS_ERROR)
            << "Oops!\n\n"
            << "The connection failed because the proxy asks for an "
               "authentication method that is not supported. Please report "
               "the following information to the developers:\n\n"
            << unknown_mechanisms_;
      }
      Error(0);
    }
    return;
  }

  if (state_ == PS_LEADER) {
    unsigned int code;
    if (sscanf(data, "HTTP/%*u.%*u %u", &code) != 1) {
      Error(0);
      return;
    }
    switch (code) {
      case 200:
        state_ = PS_TUNNEL_HEADERS;
        return;
      case 407:
        state_ = PS_AUTHENTICATE;
        return;
      default:
        defer_error_ = 0;
        state_ = PS_ERROR_HEADERS;
        return;
    }
  }

  static const char kChallenge[] = "Proxy-Authenticate:";
  static const size_t kChallengeLength = sizeof(kChallenge) - 1;
  if (state_ == PS_AUTHENTICATE &&
      strncasecmp(data, kChallenge, kChallengeLength) == 0) {
    std::string response, auth_method;
    switch (HttpAuthenticate(data + kChallengeLength, len - kChallengeLength,
                             proxy_, "CONNECT", "/", user_, pass_, &context_,
                             &response, &auth_method)) {
      case HAR_IGNORE:
        RTC_LOG(LS_VERBOSE) << "Ignoring Proxy-Authenticate: " << auth_method;
        if (!unknown_mechanisms_.empty())
          unknown_mechanisms_.append(", ");
        unknown_mechanisms_.append(auth_method);
        break;
      case HAR_RESPONSE:
        headers_ = kProxyAuthorization;
        headers_.append(response);
        headers_.append("\r\n");
        state_ = PS_SKIP_HEADERS;
        unknown_mechanisms_.clear();
        break;
      case HAR_CREDENTIALS:
        defer_error_ = EACCES;
        state_ = PS_ERROR_HEADERS;
        unknown_mechanisms_.clear();
        break;
      case HAR_ERROR:
        defer_error_ = 0;
        state_ = PS_ERROR_HEADERS;
        unknown_mechanisms_.clear();
        break;
    }
  } else if (strncasecmp(data, "Content-Length:", 15) == 0) {
    content_length_ = strtoul(data + 15, nullptr, 0);
  } else if (strncasecmp(data, "Proxy-Connection: Keep-Alive", 28) == 0) {
    expect_close_ = false;
  }
}

void AsyncHttpsProxySocket::EndResponse() {
  if (!expect_close_) {
    SendRequest();
    return;
  }
  // The proxy ends the connection after this response: reconnect.
  state_ = PS_WAIT_CLOSE;
  BufferedReadAdapter::Close();
  OnCloseEvent(this, 0);
}

void AsyncHttpsProxySocket::Error(int error) {
  BufferInput(false);
  Close();
  SetError(error);
  SignalCloseEvent(this, error);
}

// ---------------------------------------------------------------------------
// AsyncSocksProxySocket

AsyncSocksProxySocket::AsyncSocksProxySocket(AsyncSocket* socket,
                                             const SocketAddress& proxy,
                                             const std::string& username,
                                             const CryptString& password)
    : BufferedReadAdapter(socket, kHandshakeBufferSize),
      proxy_(proxy),
      user_(username),
      pass_(password) {}

AsyncSocksProxySocket::~AsyncSocksProxySocket() = default;

int AsyncSocksProxySocket::Connect(const SocketAddress& addr) {
  dest_ = addr;
  state_ = SS_INIT;
  BufferInput(true);
  return BufferedReadAdapter::Connect(proxy_);
}

SocketAddress AsyncSocksProxySocket::GetRemoteAddress() const {
  return dest_;
}

int AsyncSocksProxySocket::Close() {
  state_ = SS_ERROR;
  dest_.Clear();
  return BufferedReadAdapter::Close();
}

Socket::ConnState AsyncSocksProxySocket::GetState() const {
  if (state_ < SS_TUNNEL)
    return CS_CONNECTING;
  if (state_ == SS_TUNNEL)
    return CS_CONNECTED;
  return CS_CLOSED;
}

void AsyncSocksProxySocket::OnConnectEvent(AsyncSocket* /*socket*/) {
  SendHello();
}

void AsyncSocksProxySocket::ProcessInput(char* data, size_t* len) {
  // An incomplete reply is left for the next read.
  ByteBufferReader response(data, *len);
  if (state_ == SS_HELLO) {
    uint8_t version, method;
    if (!response.ReadUInt8(&version) || !response.ReadUInt8(&method))
      return;
    if (version != 5) {
      Error(0);
      return;
    }
    if (method == 0) {
      SendConnect();
    } else if (method == 2) {
      SendAuth();
    } else {
      Error(0);
      return;
    }
  } else if (state_ == SS_AUTH) {
    uint8_t version, status;
    if (!response.ReadUInt8(&version) || !response.ReadUInt8(&status))
      return;
    if (version != 1 || status != 0) {
      Error(EACCES);
      return;
    }
    SendConnect();
  } else if (state_ == SS_CONNECT) {
    uint8_t version, reply, reserved, address_type;
    if (!response.ReadUInt8(&version) || !response.ReadUInt8(&reply) ||
        !response.ReadUInt8(&reserved) || !response.ReadUInt8(&address_type)) {
      return;
    }
    if (version != 5 || reply != 0) {
      Error(0);
      return;
    }
    uint16_t port;
    if (address_type == 1) {
      uint32_t address;
      if (!response.ReadUInt32(&address) || !response.ReadUInt16(&port))
        return;
      RTC_LOG(LS_VERBOSE) << "Bound on " << address << ":" << port;
    } else if (address_type == 3) {
      uint8_t length;
      std::string name;
      if (!response.ReadUInt8(&length) || !response.ReadString(&name, length) ||
          !response.ReadUInt16(&port)) {
        return;
      }
      RTC_LOG(LS_VERBOSE) << "Bound on " << name << ":" << port;
    } else if (address_type == 4) {
      char address[16];
      if (!response.ReadBytes(address, sizeof(address)) ||
          !response.ReadUInt16(&port)) {
        return;
      }
      RTC_LOG(LS_VERBOSE) << "Bound on <IPV6>:" << port;
    } else {
      Error(0);
      return;
    }
    state_ = SS_TUNNEL;
  }

  // The reply is complete: consume it.
  *len = response.Length();
  memmove(data, response.Data(), *len);

  if (state_ != SS_TUNNEL)
    return;
  const bool remainder = *len > 0;
  BufferInput(false);
  SignalConnectEvent(this);
  if (remainder)
    SignalReadEvent(this);
}

void AsyncSocksProxySocket::SendHello() {
  ByteBufferWriter request;
  request.WriteUInt8(5);  // Version.
  if (user_.empty()) {
    request.WriteUInt8(1);  // One method: no authentication.
    request.WriteUInt8(0);
  } else {
    request.WriteUInt8(2);  // Two: none, user name and password.
    request.WriteUInt8(0);
    request.WriteUInt8(2);
  }
  DirectSend(request.Data(), request.Length());
  state_ = SS_HELLO;
}

void AsyncSocksProxySocket::SendAuth() {
  const size_t password_length = pass_.GetLength();
  if (user_.size() > kMaxSocksFieldLength ||
      password_length > kMaxSocksFieldLength) {
    // A longer one would not fit its length byte.
    RTC_LOG(LS_ERROR) << "SOCKS5 user name or password longer than "
                      << kMaxSocksFieldLength << " bytes";
    Error(EACCES);
    return;
  }
  std::unique_ptr<char[]> password(new char[password_length + 1]);
  pass_.CopyTo(password.get(), true);

  ByteBufferWriter request;
  request.WriteUInt8(1);  // Sub-negotiation version.
  request.WriteUInt8(static_cast<uint8_t>(user_.size()));
  request.WriteString(user_);
  request.WriteUInt8(static_cast<uint8_t>(password_length));
  request.WriteBytes(password.get(), password_length);
  DirectSend(request.Data(), request.Length());

  volatile char* wipe = password.get();
  for (size_t i = 0; i < password_length; ++i)
    wipe[i] = 0;
  state_ = SS_AUTH;
}

void AsyncSocksProxySocket::SendConnect() {
  ByteBufferWriter request;
  request.WriteUInt8(5);  // Version.
  request.WriteUInt8(1);  // Connect.
  request.WriteUInt8(0);  // Reserved.
  if (dest_.IsUnresolvedIP()) {
    const std::string& host = dest_.hostname();
    if (host.size() > kMaxSocksFieldLength) {
      RTC_LOG(LS_ERROR) << "SOCKS5 destination name longer than "
                        << kMaxSocksFieldLength << " bytes";
      Error(0);
      return;
    }
    request.WriteUInt8(3);  // Domain name.
    request.WriteUInt8(static_cast<uint8_t>(host.size()));
    request.WriteString(host);
  } else if (dest_.family() == AF_INET6) {
    request.WriteUInt8(4);  // IPv6 address.
    const in6_addr address = dest_.ipaddr().ipv6_address();
    request.WriteBytes(reinterpret_cast<const char*>(&address),
                       sizeof(address));
  } else {
    request.WriteUInt8(1);  // IPv4 address.
    request.WriteUInt32(dest_.ip());
  }
  request.WriteUInt16(dest_.port());
  DirectSend(request.Data(), request.Length());
  state_ = SS_CONNECT;
}

void AsyncSocksProxySocket::Error(int error) {
  state_ = SS_ERROR;
  BufferInput(false);
  Close();
  SetError(EACCES);
  SignalCloseEvent(this, error);
}

}  // namespace rtc
