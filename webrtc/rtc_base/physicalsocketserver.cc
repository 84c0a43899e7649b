#include "webrtc/rtc_base/physicalsocketserver.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <sstream>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/nethelpers.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

// The kernel's receive time of the last packet, in microseconds; -1 when
// the system gives none.
int64_t GetSocketRecvTimestamp(int socket) {
  struct timeval tv_ioctl;
  if (ioctl(socket, SIOCGSTAMP, &tv_ioctl) != 0)
    return -1;
  return static_cast<int64_t>(tv_ioctl.tv_sec) * 1000000 + tv_ioctl.tv_usec;
}

uint32_t GetEpollEvents(uint32_t ff) {
  uint32_t events = 0;
  if (ff & (DE_READ | DE_ACCEPT))
    events |= EPOLLIN;
  if (ff & (DE_WRITE | DE_CONNECT))
    events |= EPOLLOUT;
  return events;
}

bool SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  return flags != -1 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) != -1;
}

}  // namespace

std::unique_ptr<SocketServer> SocketServer::CreateDefault() {
  return std::unique_ptr<SocketServer>(new PhysicalSocketServer());
}

// ---------------------------------------------------------------------------
// PhysicalSocket

PhysicalSocket::PhysicalSocket(PhysicalSocketServer* ss, int s)
    : ss_(ss),
      s_(s),
      udp_(false),
      error_(0),
      state_(s == -1 ? CS_CLOSED : CS_CONNECTED),
      enabled_events_(0),
      sendto_failures_(0),
      last_sendto_error_(0),
      last_sendto_log_(0) {
  if (s_ != -1) {
    SetEnabledEvents(DE_READ | DE_WRITE);
    int type = SOCK_STREAM;
    socklen_t len = sizeof(type);
    const int res = getsockopt(s_, SOL_SOCKET, SO_TYPE, &type, &len);
    udp_ = (res == 0 && type == SOCK_DGRAM);
  }
}

PhysicalSocket::~PhysicalSocket() {
  if (sendto_failures_ != 0) {
    RTC_LOG_ERRNO_EX(LS_WARNING, last_sendto_error_)
        << NameText() << "sendto(" << sendto_failures_ << ")";
  }
  Close();
}

bool PhysicalSocket::Create(int family, int type) {
  Close();
  s_ = ::socket(family, type | SOCK_CLOEXEC, 0);
  udp_ = (type == SOCK_DGRAM);
  UpdateLastError();
  if (udp_)
    SetEnabledEvents(DE_READ | DE_WRITE);
  return s_ != -1;
}

SocketAddress PhysicalSocket::GetLocalAddress() const {
  sockaddr_storage addr_storage = {};
  socklen_t addrlen = sizeof(addr_storage);
  sockaddr* addr = reinterpret_cast<sockaddr*>(&addr_storage);
  SocketAddress address;
  if (::getsockname(s_, addr, &addrlen) >= 0) {
    SocketAddressFromSockAddrStorage(addr_storage, &address);
  } else {
    RTC_LOG(LS_WARNING) << "GetLocalAddress: unable to get local addr, socket="
                        << s_;
  }
  return address;
}

SocketAddress PhysicalSocket::GetRemoteAddress() const {
  sockaddr_storage addr_storage = {};
  socklen_t addrlen = sizeof(addr_storage);
  sockaddr* addr = reinterpret_cast<sockaddr*>(&addr_storage);
  SocketAddress address;
  if (::getpeername(s_, addr, &addrlen) >= 0) {
    SocketAddressFromSockAddrStorage(addr_storage, &address);
  } else {
    RTC_LOG(LS_WARNING)
        << "GetRemoteAddress: unable to get remote addr, socket=" << s_;
  }
  return address;
}

int PhysicalSocket::Bind(const SocketAddress& bind_addr) {
  // A TCP port may be bound again while connections of its last owner wait
  // out TIME_WAIT. A UDP port never: on UDP the option lets a second socket
  // share a port in use (the kernel even hands such a port out for port 0),
  // and the newer socket then takes every datagram meant for the older one.
  if (!udp_) {
    int value = 1;
    if (::setsockopt(s_, SOL_SOCKET, SO_REUSEADDR, &value, sizeof(value)) < 0)
      RTC_LOG(LS_WARNING) << "Failed to set reuse addr socket!";
  }
  sockaddr_storage addr_storage;
  size_t len = bind_addr.ToSockAddrStorage(&addr_storage);
  sockaddr* addr = reinterpret_cast<sockaddr*>(&addr_storage);
  int err = ::bind(s_, addr, static_cast<socklen_t>(len));
  UpdateLastError();
  return err;
}

int PhysicalSocket::Connect(const SocketAddress& addr) {
  if (state_ != CS_CLOSED) {
    SetError(EALREADY);
    return -1;
  }
  if (addr.IsUnresolvedIP()) {
    RTC_LOG(LS_VERBOSE) << "Resolving addr in PhysicalSocket::Connect";
    resolver_ = new AsyncResolver();
    resolver_->SignalDone.connect(this, &PhysicalSocket::OnResolveResult);
    resolver_->Start(addr);
    state_ = CS_CONNECTING;
    return 0;
  }
  return DoConnect(addr);
}

void PhysicalSocket::OnResolveResult(AsyncResolverInterface* resolver) {
  if (resolver != resolver_)
    return;
  int error = resolver_->GetError();
  if (error != 0) {
    Close();
  } else {
    // Only IPv4 answers are used; without one the address stays unresolved
    // and the connect fails.
    SocketAddress resolved;
    resolver_->GetResolvedAddress(AF_INET, &resolved);
    if (DoConnect(resolved) != 0) {
      // The connect's own error is reported, and the socket is closed like
      // after any other close event.
      error = GetError();
      Close();
    }
  }
  if (error != 0) {
    SetError(error);
    SignalCloseEvent(this, error);
  }
}

int PhysicalSocket::DoConnect(const SocketAddress& connect_addr) {
  if (s_ == -1 && !Create(connect_addr.family(), SOCK_STREAM))
    return -1;
  sockaddr_storage addr_storage;
  size_t len = connect_addr.ToSockAddrStorage(&addr_storage);
  sockaddr* addr = reinterpret_cast<sockaddr*>(&addr_storage);
  int err = ::connect(s_, addr, static_cast<socklen_t>(len));
  UpdateLastError();
  uint8_t events = DE_READ | DE_WRITE;
  if (err == 0) {
    state_ = CS_CONNECTED;
  } else if (IsBlockingError(GetError())) {
    state_ = CS_CONNECTING;
    events |= DE_CONNECT;
  } else {
    return -1;
  }
  EnableEvents(events);
  return 0;
}

int PhysicalSocket::GetError() const {
  CritScope cs(&crit_);
  return error_;
}

void PhysicalSocket::SetError(int error) {
  CritScope cs(&crit_);
  error_ = error;
}

Socket::ConnState PhysicalSocket::GetState() const { return state_; }

namespace {

// The socket level and name of `opt`; false for an option the system lacks.
bool TranslateOption(Socket::Option opt, int* level, int* name) {
  switch (opt) {
    case Socket::OPT_DONTFRAGMENT:
      *level = IPPROTO_IP;
      *name = IP_MTU_DISCOVER;
      break;
    case Socket::OPT_RCVBUF:
      *level = SOL_SOCKET;
      *name = SO_RCVBUF;
      break;
    case Socket::OPT_SNDBUF:
      *level = SOL_SOCKET;
      *name = SO_SNDBUF;
      break;
    case Socket::OPT_NODELAY:
      *level = IPPROTO_TCP;
      *name = TCP_NODELAY;
      break;
    case Socket::OPT_DSCP:
      RTC_LOG(LS_WARNING) << "Socket::OPT_DSCP not supported.";
      return false;
    default:
      return false;
  }
  return true;
}

}  // namespace

int PhysicalSocket::GetOption(Option opt, int* value) {
  int level;
  int name;
  if (!TranslateOption(opt, &level, &name))
    return -1;
  socklen_t optlen = sizeof(*value);
  int ret = ::getsockopt(s_, level, name, value, &optlen);
  if (ret != -1 && opt == OPT_DONTFRAGMENT)
    *value = (*value != IP_PMTUDISC_DONT) ? 1 : 0;
  return ret;
}

int PhysicalSocket::SetOption(Option opt, int value) {
  int level;
  int name;
  if (!TranslateOption(opt, &level, &name))
    return -1;
  if (opt == OPT_DONTFRAGMENT)
    value = value ? IP_PMTUDISC_DO : IP_PMTUDISC_DONT;
  return ::setsockopt(s_, level, name, &value, sizeof(value));
}

int PhysicalSocket::Send(const void* pv, size_t cb) {
  int sent = DoSend(s_, static_cast<const char*>(pv), static_cast<int>(cb),
                    MSG_NOSIGNAL);
  UpdateLastError();
  // Ask for the next write event when the kernel took less than everything.
  if ((sent > 0 && sent < static_cast<int>(cb)) ||
      (sent < 0 && IsBlockingError(GetError()))) {
    EnableEvents(DE_WRITE);
  }
  return sent;
}

int PhysicalSocket::SendTo(const void* buffer,
                           size_t length,
                           const SocketAddress& addr) {
  sockaddr_storage saddr;
  size_t len = addr.ToSockAddrStorage(&saddr);
  int sent = DoSendTo(s_, static_cast<const char*>(buffer),
                      static_cast<int>(length), MSG_NOSIGNAL,
                      reinterpret_cast<sockaddr*>(&saddr),
                      static_cast<socklen_t>(len));
  UpdateLastError();
  if ((sent > 0 && sent < static_cast<int>(length)) ||
      (sent < 0 && IsBlockingError(GetError()))) {
    EnableEvents(DE_WRITE);
  }
  if (sent < 0)
    RecordSendToError();
  return sent;
}

int PhysicalSocket::Recv(void* buffer, size_t length, int64_t* timestamp) {
  int received = static_cast<int>(::recv(s_, buffer, length, 0));
  // Taken before the time-stamp query, which may change errno.
  const int recv_error = errno;
  if (received == 0 && length != 0) {
    // An orderly shutdown by the peer. The close is reported as an event
    // from the next wait, so the caller sees "try again" now.
    RTC_LOG(LS_WARNING) << "EOF from socket; deferring close event";
    EnableEvents(DE_READ);
    SetError(EWOULDBLOCK);
    return -1;
  }
  if (timestamp)
    *timestamp = GetSocketRecvTimestamp(s_);
  SetError(recv_error);
  int error = GetError();
  bool success = (received >= 0) || IsBlockingError(error);
  if (udp_ || success)
    EnableEvents(DE_READ);
  if (!success)
    RTC_LOG(LS_VERBOSE) << "Recv" << ": " << "Error = " << error;
  return received;
}

int PhysicalSocket::RecvFrom(void* buffer,
                             size_t length,
                             SocketAddress* out_addr,
                             int64_t* timestamp) {
  sockaddr_storage addr_storage;
  socklen_t addr_len = sizeof(addr_storage);
  sockaddr* addr = reinterpret_cast<sockaddr*>(&addr_storage);
  int received =
      static_cast<int>(::recvfrom(s_, buffer, length, 0, addr, &addr_len));
  const int recv_error = errno;
  if (timestamp)
    *timestamp = GetSocketRecvTimestamp(s_);
  SetError(recv_error);
  if (received >= 0 && out_addr != nullptr)
    SocketAddressFromSockAddrStorage(addr_storage, out_addr);
  int error = GetError();
  bool success = (received >= 0) || IsBlockingError(error);
  if (udp_ || success)
    EnableEvents(DE_READ);
  if (!success)
    RTC_LOG(LS_VERBOSE) << "RecvFrom" << ": " << "Error = " << error;
  return received;
}

int PhysicalSocket::Listen(int backlog) {
  int err = ::listen(s_, backlog);
  UpdateLastError();
  if (err == 0) {
    state_ = CS_CONNECTING;
    EnableEvents(DE_ACCEPT);
  }
  return err;
}

AsyncSocket* PhysicalSocket::Accept(SocketAddress* out_addr) {
  // Asked for again first, so later connections still signal when this
  // accept fails.
  EnableEvents(DE_ACCEPT);
  sockaddr_storage addr_storage;
  socklen_t addr_len = sizeof(addr_storage);
  sockaddr* addr = reinterpret_cast<sockaddr*>(&addr_storage);
  int s = DoAccept(s_, addr, &addr_len);
  UpdateLastError();
  if (s == -1)
    return nullptr;
  if (out_addr != nullptr)
    SocketAddressFromSockAddrStorage(addr_storage, out_addr);
  return ss_->WrapSocket(s);
}

int PhysicalSocket::Close() {
  if (resolver_ != nullptr) {
    // A lookup still running deletes its resolver when it ends. The socket
    // may have had no descriptor while it resolved.
    resolver_->Destroy(false);
    resolver_ = nullptr;
    state_ = CS_CLOSED;
  }
  if (s_ == -1)
    return 0;
  RTC_LOG(LS_VERBOSE) << "PhysicalSocket::Close " << std::hex
                      << reinterpret_cast<uintptr_t>(this) << " invoked";
  int err = ::close(s_);
  UpdateLastError();
  s_ = -1;
  state_ = CS_CLOSED;
  SetEnabledEvents(0);
  return err;
}

int PhysicalSocket::DoAccept(int socket, sockaddr* addr, socklen_t* addrlen) {
  return ::accept4(socket, addr, addrlen, SOCK_CLOEXEC);
}

int PhysicalSocket::DoSend(int socket, const char* buf, int len, int flags) {
  return static_cast<int>(::send(socket, buf, len, flags));
}

int PhysicalSocket::DoSendTo(int socket,
                             const char* buf,
                             int len,
                             int flags,
                             const struct sockaddr* dest_addr,
                             socklen_t addrlen) {
  return static_cast<int>(
      ::sendto(socket, buf, len, flags, dest_addr, addrlen));
}

void PhysicalSocket::UpdateLastError() { SetError(errno); }

void PhysicalSocket::RecordSendToError() {
  ++sendto_failures_;
  const int error = GetError();
  const time_t now = time(nullptr);
  if (error == last_sendto_error_) {
    // The same failure again: at most one line every few seconds.
    if (now - last_sendto_log_ <= 2)
      return;
  } else {
    last_sendto_error_ = error;
  }
  last_sendto_log_ = now;
  RTC_LOG_ERRNO_EX(LS_WARNING, error)
      << NameText() << "sendto(" << sendto_failures_ << ")";
}

std::string PhysicalSocket::NameText() const {
  std::ostringstream name;
  name << "PhysicalSocket[" << static_cast<const void*>(this) << ":"
       << GetLocalAddress().ToString() << "]";
  return name.str();
}

void PhysicalSocket::SetEnabledEvents(uint8_t events) {
  enabled_events_ = events;
}

void PhysicalSocket::EnableEvents(uint8_t events) {
  enabled_events_ |= events;
}

void PhysicalSocket::DisableEvents(uint8_t events) {
  enabled_events_ &= ~events;
}

// ---------------------------------------------------------------------------
// SocketDispatcher

SocketDispatcher::SocketDispatcher(PhysicalSocketServer* ss)
    : PhysicalSocket(ss), saved_enabled_events_(-1) {}

SocketDispatcher::SocketDispatcher(int s, PhysicalSocketServer* ss)
    : PhysicalSocket(ss, s), saved_enabled_events_(-1) {}

SocketDispatcher::~SocketDispatcher() {
  if (destroyed_ != nullptr)
    *destroyed_ = true;
  Close();
}

bool SocketDispatcher::Initialize() {
  SetNonBlocking(s_);
  ss_->Add(this);
  if (saved_enabled_events_ != -1)
    registered_in_batch_ = true;
  return true;
}

bool SocketDispatcher::Create(int type) { return Create(AF_INET, type); }

bool SocketDispatcher::Create(int family, int type) {
  if (!PhysicalSocket::Create(family, type))
    return false;
  return Initialize();
}

int SocketDispatcher::GetDescriptor() { return s_; }

bool SocketDispatcher::IsDescriptorClosed() {
  if (udp_)
    return s_ == -1;
  // A stream socket is closed when a peek reads end of stream.
  char ch;
  ssize_t res = ::recv(s_, &ch, 1, MSG_PEEK);
  if (res > 0)
    return false;
  if (res == 0)
    return true;
  switch (errno) {
    case EBADF:
    case ECONNRESET:
      return true;
    case EINTR:
    case EWOULDBLOCK:
      return false;
    default:
      RTC_LOG_ERRNO(LS_WARNING) << "Assuming benign blocking error";
      return false;
  }
}

uint32_t SocketDispatcher::GetRequestedEvents() { return enabled_events(); }

void SocketDispatcher::OnPreEvent(uint32_t ff) {
  if ((ff & DE_CONNECT) != 0)
    state_ = CS_CONNECTED;
  if ((ff & DE_CLOSE) != 0)
    state_ = CS_CLOSED;
}

void SocketDispatcher::OnEvent(uint32_t ff, int err) {
  // Each event is disabled before its receivers run; a receiver that wants
  // the next one asks again through the socket operation. A receiver may
  // delete this socket: nothing of it is touched after that.
  bool destroyed = false;
  destroyed_ = &destroyed;
  StartBatchedEventUpdates();
  if ((ff & DE_CONNECT) != 0) {
    DisableEvents(DE_CONNECT);
    SignalConnectEvent(this);
    if (destroyed)
      return;
  }
  if ((ff & DE_ACCEPT) != 0) {
    DisableEvents(DE_ACCEPT);
    SignalReadEvent(this);
    if (destroyed)
      return;
  }
  if ((ff & DE_READ) != 0) {
    DisableEvents(DE_READ);
    SignalReadEvent(this);
    if (destroyed)
      return;
  }
  if ((ff & DE_WRITE) != 0) {
    DisableEvents(DE_WRITE);
    SignalWriteEvent(this);
    if (destroyed)
      return;
  }
  if ((ff & DE_CLOSE) != 0) {
    SetEnabledEvents(0);
    SignalCloseEvent(this, err);
    if (destroyed)
      return;
  }
  destroyed_ = nullptr;
  FinishBatchedEventUpdates();
}

int SocketDispatcher::Close() {
  if (s_ != -1)
    ss_->Remove(this);
  return PhysicalSocket::Close();
}

void SocketDispatcher::SetEnabledEvents(uint8_t events) {
  uint8_t old_events = enabled_events();
  PhysicalSocket::SetEnabledEvents(events);
  MaybeUpdateDispatcher(old_events);
}

void SocketDispatcher::EnableEvents(uint8_t events) {
  uint8_t old_events = enabled_events();
  PhysicalSocket::EnableEvents(events);
  MaybeUpdateDispatcher(old_events);
}

void SocketDispatcher::DisableEvents(uint8_t events) {
  uint8_t old_events = enabled_events();
  PhysicalSocket::DisableEvents(events);
  MaybeUpdateDispatcher(old_events);
}

void SocketDispatcher::StartBatchedEventUpdates() {
  saved_enabled_events_ = enabled_events();
}

void SocketDispatcher::FinishBatchedEventUpdates() {
  uint8_t old_events = static_cast<uint8_t>(saved_enabled_events_);
  saved_enabled_events_ = -1;
  if (registered_in_batch_) {
    // Added while the events were still being set up: without this update a
    // reconnected socket could stay out of epoll and never hear its connect.
    registered_in_batch_ = false;
    ss_->Update(this);
    return;
  }
  MaybeUpdateDispatcher(old_events);
}

void SocketDispatcher::MaybeUpdateDispatcher(uint8_t old_events) {
  // Inside a batch the registration changes once, when the batch closes.
  if (GetEpollEvents(enabled_events()) != GetEpollEvents(old_events) &&
      saved_enabled_events_ == -1) {
    ss_->Update(this);
  }
}

// ---------------------------------------------------------------------------
// Wake-up pipe

// A pipe whose read end becomes readable when Signal is called; signals
// before the next wait merge into one byte. No lock is held across the
// pipe's system calls: a waker that held one while its write woke the
// waiting thread made that thread block on the lock at once, two more
// context switches for every wake-up. Each false-to-true turn of the flag
// writes one byte and each true-to-false turn reads one, so the pipe holds a
// byte whenever the reader finds the flag set (it is called only when the
// pipe is readable, and it is the only reader).
class EventDispatcher : public Dispatcher {
 public:
  explicit EventDispatcher(PhysicalSocketServer* ss) : ss_(ss) {
    if (pipe2(afd_, O_CLOEXEC) < 0) {
      RTC_LOG(LS_ERROR) << "pipe failed";
      // Marked so that the destructor closes nothing else.
      afd_[0] = afd_[1] = -1;
    } else {
      // A read never waits, whatever the flag says.
      fcntl(afd_[0], F_SETFL, fcntl(afd_[0], F_GETFL) | O_NONBLOCK);
    }
    ss_->Add(this);
  }

  ~EventDispatcher() override {
    ss_->Remove(this);
    if (afd_[0] != -1)
      close(afd_[0]);
    if (afd_[1] != -1)
      close(afd_[1]);
  }

  virtual void Signal() {
    if (!signaled_.exchange(true)) {
      const uint8_t b[1] = {0};
      const ssize_t res = write(afd_[1], b, sizeof(b));
      static_cast<void>(res);  // A pipe with at most one byte in it always takes one.
    }
  }

  uint32_t GetRequestedEvents() override { return DE_READ; }

  void OnPreEvent(uint32_t /*ff*/) override {
    // One byte for the flag's turn to false; were a byte ever left over
    // with the flag clear, it is read too rather than keeping the pipe
    // readable for good.
    signaled_.store(false);
    uint8_t b[1];
    const ssize_t res = read(afd_[0], b, sizeof(b));
    static_cast<void>(res);
  }

  void OnEvent(uint32_t /*ff*/, int /*err*/) override {}

  int GetDescriptor() override { return afd_[0]; }

  bool IsDescriptorClosed() override { return false; }

 private:
  PhysicalSocketServer* ss_;
  int afd_[2];
  std::atomic<bool> signaled_{false};
};

// The server's wake-up: its event ends the current wait loop.
class Signaler : public EventDispatcher {
 public:
  Signaler(PhysicalSocketServer* ss, bool* pf)
      : EventDispatcher(ss), pf_(pf) {}

  void OnEvent(uint32_t ff, int err) override {
    EventDispatcher::OnEvent(ff, err);
    *pf_ = false;
  }

 private:
  bool* pf_;
};

// ---------------------------------------------------------------------------
// POSIX signals

// One per process: the catching function records each signal in a flag and
// writes a byte to a pipe, so handlers run in a wait rather than in signal
// context.
class PosixSignalHandler {
 public:
  static constexpr int kNumPosixSignals = 128;

  static PosixSignalHandler* Instance() {
    static PosixSignalHandler* const instance = new PosixSignalHandler();
    return instance;
  }

  bool IsSignalSet(int signum) const {
    return signum < kNumPosixSignals && received_signal_[signum] != 0;
  }

  void ClearSignal(int signum) {
    if (signum < kNumPosixSignals)
      received_signal_[signum] = 0;
  }

  int GetDescriptor() const { return afd_[0]; }

  // Runs in signal context: only the flag array and the pipe are touched.
  void OnPosixSignalReceived(int signum) {
    if (signum >= kNumPosixSignals || signum < 0)
      return;
    received_signal_[signum] = 1;
    const uint8_t b[1] = {0};
    const ssize_t res = write(afd_[1], b, sizeof(b));
    static_cast<void>(res);
  }

 private:
  PosixSignalHandler() {
    if (pipe2(afd_, O_CLOEXEC) < 0) {
      RTC_LOG_ERRNO(LS_ERROR) << "pipe failed";
      afd_[0] = afd_[1] = -1;
      return;
    }
    if (fcntl(afd_[0], F_SETFL, O_NONBLOCK) < 0)
      RTC_LOG_ERRNO(LS_WARNING) << "fcntl #1 failed";
    if (fcntl(afd_[1], F_SETFL, O_NONBLOCK) < 0)
      RTC_LOG_ERRNO(LS_WARNING) << "fcntl #2 failed";
    memset(const_cast<void*>(static_cast<volatile void*>(received_signal_)),
           0, sizeof(received_signal_));
  }

  int afd_[2];
  volatile uint8_t received_signal_[kNumPosixSignals];
};

void GlobalSignalHandler(int signum) {
  PosixSignalHandler::Instance()->OnPosixSignalReceived(signum);
}

bool InstallSignal(int signum, void (*handler)(int)) {
  struct sigaction act;
  if (sigemptyset(&act.sa_mask) != 0) {
    RTC_LOG_ERRNO(LS_ERROR) << "Couldn't set mask";
    return false;
  }
  act.sa_handler = handler;
  act.sa_flags = SA_RESTART;
  if (sigaction(signum, &act, nullptr) != 0) {
    RTC_LOG_ERRNO(LS_ERROR) << "Couldn't set sigaction";
    return false;
  }
  return true;
}

// Registers the process-wide signal pipe with one server and runs the
// handlers on its thread.
class PosixSignalDispatcher : public Dispatcher {
 public:
  explicit PosixSignalDispatcher(PhysicalSocketServer* owner)
      : owner_(owner) {
    owner_->Add(this);
  }

  ~PosixSignalDispatcher() override { owner_->Remove(this); }

  uint32_t GetRequestedEvents() override { return DE_READ; }

  void OnPreEvent(uint32_t /*ff*/) override {
    // The flags say which signals arrived; the bytes only wake the wait.
    uint8_t b[16];
    ssize_t ret = read(GetDescriptor(), b, sizeof(b));
    if (ret < 0) {
      RTC_LOG_ERRNO(LS_WARNING) << "Error in read()";
    } else if (ret == 0) {
      RTC_LOG(LS_WARNING) << "Should have read at least one byte";
    }
  }

  void OnEvent(uint32_t /*ff*/, int /*err*/) override {
    for (int signum = 0; signum < PosixSignalHandler::kNumPosixSignals;
         ++signum) {
      if (!PosixSignalHandler::Instance()->IsSignalSet(signum))
        continue;
      PosixSignalHandler::Instance()->ClearSignal(signum);
      auto it = handlers_.find(signum);
      if (it == handlers_.end()) {
        RTC_LOG(LS_INFO) << "Received signal with no handler: " << signum;
      } else {
        (*it->second)(signum);
      }
    }
  }

  int GetDescriptor() override {
    return PosixSignalHandler::Instance()->GetDescriptor();
  }

  bool IsDescriptorClosed() override { return false; }

  void SetHandler(int signum, void (*handler)(int)) {
    handlers_[signum] = handler;
  }

  void ClearHandler(int signum) { handlers_.erase(signum); }

  bool HasHandlers() const { return !handlers_.empty(); }

 private:
  PhysicalSocketServer* owner_;
  std::map<int, void (*)(int)> handlers_;
};

// ---------------------------------------------------------------------------
// PhysicalSocketServer

PhysicalSocketServer::PhysicalSocketServer() : PhysicalSocketServer(true) {}

PhysicalSocketServer::PhysicalSocketServer(bool use_epoll)
    : epoll_fd_(-1),
      processing_dispatchers_(false),
      fWait_(false),
      last_tick_dispatch_select_failed_(0) {
  if (use_epoll) {
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_fd_ == -1)
      RTC_LOG_ERRNO(LS_WARNING) << "epoll_create";
  }
  signal_wakeup_.reset(new Signaler(this, &fWait_));
}

PhysicalSocketServer::~PhysicalSocketServer() {
  signal_dispatcher_.reset();
  signal_wakeup_.reset();
  if (epoll_fd_ != -1)
    close(epoll_fd_);
}

Socket* PhysicalSocketServer::CreateSocket(int type) {
  return CreateSocket(AF_INET, type);
}

Socket* PhysicalSocketServer::CreateSocket(int family, int type) {
  PhysicalSocket* socket = new PhysicalSocket(this);
  if (socket->Create(family, type))
    return socket;
  delete socket;
  return nullptr;
}

AsyncSocket* PhysicalSocketServer::CreateAsyncSocket(int type) {
  return CreateAsyncSocket(AF_INET, type);
}

AsyncSocket* PhysicalSocketServer::CreateAsyncSocket(int family, int type) {
  SocketDispatcher* dispatcher = new SocketDispatcher(this);
  if (dispatcher->Create(family, type))
    return dispatcher;
  delete dispatcher;
  return nullptr;
}

AsyncSocket* PhysicalSocketServer::WrapSocket(int s) {
  SocketDispatcher* dispatcher = new SocketDispatcher(s, this);
  if (dispatcher->Initialize())
    return dispatcher;
  delete dispatcher;
  return nullptr;
}

void PhysicalSocketServer::WakeUp() { signal_wakeup_->Signal(); }

void PhysicalSocketServer::Add(Dispatcher* dispatcher) {
  CritScope cs(&crit_);
  if (processing_dispatchers_) {
    // A select pass walks the set; it takes additions when it ends.
    pending_remove_dispatchers_.erase(dispatcher);
    pending_add_dispatchers_.insert(dispatcher);
  } else {
    dispatchers_.insert(dispatcher);
  }
  if (epoll_fd_ != -1)
    AddEpoll(dispatcher);
}

void PhysicalSocketServer::Remove(Dispatcher* dispatcher) {
  CritScope cs(&crit_);
  if (processing_dispatchers_) {
    // A select pass walks the set; it drops removals when it ends.
    if (!pending_add_dispatchers_.erase(dispatcher) &&
        dispatchers_.find(dispatcher) == dispatchers_.end()) {
      RTC_LOG(LS_WARNING) << "PhysicalSocketServer asked to remove a unknown "
                          << "dispatcher, potentially from a duplicate call to "
                          << "Add.";
      return;
    }
    pending_remove_dispatchers_.insert(dispatcher);
  } else if (!dispatchers_.erase(dispatcher)) {
    RTC_LOG(LS_WARNING) << "PhysicalSocketServer asked to remove a unknown "
                        << "dispatcher, potentially from a duplicate call to "
                        << "Add.";
    return;
  }
  if (epoll_fd_ != -1)
    RemoveEpoll(dispatcher);
}

void PhysicalSocketServer::Update(Dispatcher* dispatcher) {
  if (epoll_fd_ == -1)
    return;
  CritScope cs(&crit_);
  if (dispatchers_.find(dispatcher) == dispatchers_.end())
    return;
  UpdateEpoll(dispatcher);
}

void PhysicalSocketServer::AddEpoll(Dispatcher* dispatcher) {
  int fd = dispatcher->GetDescriptor();
  if (fd == -1)
    return;
  struct epoll_event event = {};
  event.events = GetEpollEvents(dispatcher->GetRequestedEvents());
  if (event.events == 0) {
    // epoll reports hang-ups and errors whatever the mask asks for: a
    // descriptor that waits for nothing stays out of the kernel's set, or a
    // hung-up socket would end every epoll_wait at once.
    unpolled_dispatchers_.insert(dispatcher);
    return;
  }
  event.data.ptr = dispatcher;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) == -1)
    RTC_LOG_ERRNO(LS_ERROR) << "epoll_ctl EPOLL_CTL_ADD";
}

void PhysicalSocketServer::RemoveEpoll(Dispatcher* dispatcher) {
  if (unpolled_dispatchers_.erase(dispatcher) != 0)
    return;
  int fd = dispatcher->GetDescriptor();
  if (fd == -1)
    return;
  struct epoll_event event = {};
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, &event) == -1) {
    // ENOENT: the descriptor was closed before it was removed.
    if (errno == ENOENT) {
      RTC_LOG_ERRNO(LS_VERBOSE) << "epoll_ctl EPOLL_CTL_DEL";
    } else {
      RTC_LOG_ERRNO(LS_ERROR) << "epoll_ctl EPOLL_CTL_DEL";
    }
  }
}

void PhysicalSocketServer::UpdateEpoll(Dispatcher* dispatcher) {
  int fd = dispatcher->GetDescriptor();
  if (fd == -1)
    return;
  const bool unpolled = unpolled_dispatchers_.count(dispatcher) != 0;
  struct epoll_event event = {};
  event.events = GetEpollEvents(dispatcher->GetRequestedEvents());
  event.data.ptr = dispatcher;
  if (event.events == 0) {
    // Waits for nothing now: out of the kernel's set (see AddEpoll).
    if (!unpolled) {
      RemoveEpoll(dispatcher);
      unpolled_dispatchers_.insert(dispatcher);
    }
    return;
  }
  if (unpolled) {
    unpolled_dispatchers_.erase(dispatcher);
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) == -1)
      RTC_LOG_ERRNO(LS_ERROR) << "epoll_ctl EPOLL_CTL_ADD";
    return;
  }
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &event) == -1)
    RTC_LOG_ERRNO(LS_ERROR) << "epoll_ctl EPOLL_CTL_MOD";
}

bool PhysicalSocketServer::Wait(int cms, bool process_io) {
  if (!process_io)
    return WaitPoll(cms, signal_wakeup_.get());
  if (epoll_fd_ == -1)
    return WaitSelect(cms);
  return WaitEpoll(cms);
}

void PhysicalSocketServer::ProcessEvents(Dispatcher* dispatcher,
                                         bool readable,
                                         bool writable,
                                         bool check_error) {
  int errcode = 0;
  if (check_error) {
    socklen_t len = sizeof(errcode);
    if (::getsockopt(dispatcher->GetDescriptor(), SOL_SOCKET, SO_ERROR,
                     &errcode, &len) != 0) {
      errcode = 0;  // Not a socket (the wake-up pipe).
    }
  }

  const uint32_t requested_events = dispatcher->GetRequestedEvents();
  uint32_t ff = 0;
  if (readable) {
    if (requested_events & DE_ACCEPT) {
      ff |= DE_ACCEPT;
    } else if (errcode != 0 || dispatcher->IsDescriptorClosed()) {
      ff |= DE_CLOSE;
    } else {
      ff |= DE_READ;
    }
  }
  if (writable) {
    if (requested_events & DE_CONNECT) {
      ff |= (errcode == 0) ? DE_CONNECT : DE_CLOSE;
    } else {
      ff |= DE_WRITE;
    }
  }
  if (ff == 0)
    return;
  dispatcher->OnPreEvent(ff);
  dispatcher->OnEvent(ff, errcode);
}

bool PhysicalSocketServer::WaitEpoll(int cms) {
  int64_t tvWait = -1;
  int64_t tvStop = -1;
  if (cms != kForever) {
    tvWait = cms;
    tvStop = TimeMillis() + cms;
  }

  if (epoll_events_.empty())
    epoll_events_.resize(128);

  fWait_ = true;
  while (fWait_) {
    int n = epoll_wait(epoll_fd_, epoll_events_.data(),
                       static_cast<int>(epoll_events_.size()),
                       static_cast<int>(tvWait));
    if (n < 0) {
      if (errno != EINTR) {
        RTC_LOG_ERRNO(LS_ERROR) << "epoll";
        return false;
      }
    } else if (n == 0) {
      return true;
    } else {
      CritScope cr(&crit_);
      for (int i = 0; i < n; ++i) {
        const struct epoll_event& event = epoll_events_[i];
        Dispatcher* dispatcher = static_cast<Dispatcher*>(event.data.ptr);
        // A receiver earlier in this pass may have removed it.
        if (dispatchers_.find(dispatcher) == dispatchers_.end())
          continue;
        const bool readable = (event.events & (EPOLLIN | EPOLLPRI)) != 0;
        const bool writable = (event.events & EPOLLOUT) != 0;
        const bool check_error =
            (event.events & (EPOLLRDHUP | EPOLLERR | EPOLLHUP)) != 0;
        ProcessEvents(dispatcher, readable, writable, check_error);
      }
    }

    if (static_cast<size_t>(n) == epoll_events_.size() &&
        epoll_events_.size() < 8192) {
      epoll_events_.resize(std::max<size_t>(epoll_events_.size() * 2, 8192));
    }

    if (cms != kForever) {
      tvWait = tvStop - TimeMillis();
      if (tvWait < 0)
        return true;
    }
  }
  return true;
}

bool PhysicalSocketServer::WaitPoll(int cms, Dispatcher* dispatcher) {
  int64_t tvWait = -1;
  int64_t tvStop = -1;
  if (cms != kForever) {
    tvWait = cms;
    tvStop = TimeMillis() + cms;
  }

  fWait_ = true;
  struct pollfd fds = {};
  fds.fd = dispatcher->GetDescriptor();
  while (fWait_) {
    const uint32_t ff = dispatcher->GetRequestedEvents();
    fds.events = 0;
    if (ff & (DE_READ | DE_ACCEPT))
      fds.events |= POLLIN;
    if (ff & (DE_WRITE | DE_CONNECT))
      fds.events |= POLLOUT;
    fds.revents = 0;

    int res = poll(&fds, 1, static_cast<int>(tvWait));
    if (res < 0) {
      if (errno != EINTR) {
        RTC_LOG_ERRNO(LS_ERROR) << "poll";
        return false;
      }
    } else if (res == 0) {
      return true;
    } else {
      CritScope cr(&crit_);
      const bool readable = (fds.revents & (POLLIN | POLLPRI)) != 0;
      const bool writable = (fds.revents & POLLOUT) != 0;
      const bool check_error =
          (fds.revents & (POLLRDHUP | POLLERR | POLLHUP)) != 0;
      ProcessEvents(dispatcher, readable, writable, check_error);
    }

    if (cms != kForever) {
      tvWait = tvStop - TimeMillis();
      if (tvWait < 0)
        return true;
    }
  }
  return true;
}

bool PhysicalSocketServer::WaitSelect(int cms) {
  // Only descriptors below FD_SETSIZE fit into an fd_set.
  constexpr int kMaxSelectDescriptor = FD_SETSIZE - 1;

  struct timeval* ptvWait = nullptr;
  struct timeval tvWait;
  struct timeval tvStop;
  if (cms != kForever) {
    tvWait.tv_sec = cms / 1000;
    tvWait.tv_usec = (cms % 1000) * 1000;
    ptvWait = &tvWait;

    gettimeofday(&tvStop, nullptr);
    tvStop.tv_sec += tvWait.tv_sec;
    tvStop.tv_usec += tvWait.tv_usec;
    if (tvStop.tv_usec >= 1000000) {
      tvStop.tv_usec -= 1000000;
      tvStop.tv_sec += 1;
    }
  }

  fd_set fdsRead;
  fd_set fdsWrite;
  fWait_ = true;
  while (fWait_) {
    FD_ZERO(&fdsRead);
    FD_ZERO(&fdsWrite);
    int fdmax = -1;
    {
      CritScope cr(&crit_);
      for (Dispatcher* pdispatcher : dispatchers_) {
        int fd = pdispatcher->GetDescriptor();
        if (fd < 0 || fd > kMaxSelectDescriptor)
          continue;
        if (fd > fdmax)
          fdmax = fd;
        uint32_t ff = pdispatcher->GetRequestedEvents();
        if (ff & (DE_READ | DE_ACCEPT))
          FD_SET(fd, &fdsRead);
        if (ff & (DE_WRITE | DE_CONNECT))
          FD_SET(fd, &fdsWrite);
      }
    }

    int n = select(fdmax + 1, &fdsRead, &fdsWrite, nullptr, ptvWait);
    if (n < 0) {
      if (errno != EINTR) {
        const int error = errno;
        if (TimeMillis() - last_tick_dispatch_select_failed_ >= 90000) {
          RTC_LOG_ERRNO_EX(LS_ERROR, error) << "select";
          last_tick_dispatch_select_failed_ = TimeMillis();
        }
        return false;
      }
      // EINTR: recompute the remaining time and go on.
    } else if (n == 0) {
      return true;
    } else {
      CritScope cr(&crit_);
      processing_dispatchers_ = true;
      for (Dispatcher* pdispatcher : dispatchers_) {
        if (pending_remove_dispatchers_.count(pdispatcher) != 0)
          continue;
        int fd = pdispatcher->GetDescriptor();
        if (fd < 0 || fd > kMaxSelectDescriptor)
          continue;
        bool readable = FD_ISSET(fd, &fdsRead);
        if (readable)
          FD_CLR(fd, &fdsRead);
        bool writable = FD_ISSET(fd, &fdsWrite);
        if (writable)
          FD_CLR(fd, &fdsWrite);
        ProcessEvents(pdispatcher, readable, writable, readable || writable);
      }
      processing_dispatchers_ = false;
      for (Dispatcher* added : pending_add_dispatchers_)
        dispatchers_.insert(added);
      pending_add_dispatchers_.clear();
      for (Dispatcher* removed : pending_remove_dispatchers_)
        dispatchers_.erase(removed);
      pending_remove_dispatchers_.clear();
    }

    if (ptvWait) {
      ptvWait->tv_sec = 0;
      ptvWait->tv_usec = 0;
      struct timeval tvT;
      gettimeofday(&tvT, nullptr);
      if ((tvStop.tv_sec > tvT.tv_sec) ||
          ((tvStop.tv_sec == tvT.tv_sec) && (tvStop.tv_usec > tvT.tv_usec))) {
        ptvWait->tv_sec = tvStop.tv_sec - tvT.tv_sec;
        ptvWait->tv_usec = tvStop.tv_usec - tvT.tv_usec;
        if (ptvWait->tv_usec < 0) {
          ptvWait->tv_usec += 1000000;
          ptvWait->tv_sec -= 1;
        }
      }
    }
  }
  return true;
}

bool PhysicalSocketServer::SetPosixSignalHandler(int signum,
                                                 void (*handler)(int)) {
  if (handler == SIG_DFL || handler == SIG_IGN) {
    if (!InstallSignal(signum, handler))
      return false;
    if (signal_dispatcher_) {
      signal_dispatcher_->ClearHandler(signum);
      if (!signal_dispatcher_->HasHandlers())
        signal_dispatcher_.reset();
    }
    return true;
  }
  if (!signal_dispatcher_)
    signal_dispatcher_.reset(new PosixSignalDispatcher(this));
  signal_dispatcher_->SetHandler(signum, handler);
  return InstallSignal(signum, &GlobalSignalHandler);
}

}  // namespace rtc
