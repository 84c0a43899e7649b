#ifndef WEBRTC_RTC_BASE_PHYSICALSOCKETSERVER_H_
#define WEBRTC_RTC_BASE_PHYSICALSOCKETSERVER_H_

#include <stdint.h>
#include <sys/epoll.h>
#include <time.h>

#include <memory>
#include <set>
#include <vector>

#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socketserver.h"

namespace rtc {

// Events a dispatcher waits for and receives.
enum DispatcherEvent {
  DE_READ = 0x0001,
  DE_WRITE = 0x0002,
  DE_CONNECT = 0x0004,
  DE_CLOSE = 0x0008,
  DE_ACCEPT = 0x0010,
};

// A descriptor registered with a PhysicalSocketServer, whose readiness the
// server turns into OnPreEvent / OnEvent calls on its own thread.
class Dispatcher {
 public:
  virtual ~Dispatcher() = default;
  virtual uint32_t GetRequestedEvents() = 0;
  virtual void OnPreEvent(uint32_t ff) = 0;
  virtual void OnEvent(uint32_t ff, int err) = 0;
  virtual int GetDescriptor() = 0;
  virtual bool IsDescriptorClosed() = 0;
};

class AsyncResolver;
class AsyncResolverInterface;
class PosixSignalDispatcher;
class Signaler;

// The default socket server: waits with epoll (select when epoll is not
// available, poll for a wait without socket input/output) on every
// registered descriptor and on a wake-up pipe. Every socket it makes must be
// destroyed before it, on its thread.
class PhysicalSocketServer : public SocketServer {
 public:
  PhysicalSocketServer();
  // |use_epoll| false serves with select, as when epoll is not available.
  explicit PhysicalSocketServer(bool use_epoll);
  PhysicalSocketServer(const PhysicalSocketServer&) = delete;
  PhysicalSocketServer& operator=(const PhysicalSocketServer&) = delete;
  ~PhysicalSocketServer() override;

  // A blocking socket, not registered; null on failure.
  Socket* CreateSocket(int type) override;
  Socket* CreateSocket(int family, int type) override;
  // A non-blocking socket registered with this server; null on failure.
  AsyncSocket* CreateAsyncSocket(int type) override;
  AsyncSocket* CreateAsyncSocket(int family, int type) override;

  // Registers a connected descriptor (an accepted connection), which the
  // returned socket owns.
  virtual AsyncSocket* WrapSocket(int s);

  // True when the time ran out or WakeUp stopped the wait; false when
  // epoll_wait, poll or select failed. Socket events do not end the wait.
  bool Wait(int cms, bool process_io) override;
  void WakeUp() override;

  void Add(Dispatcher* dispatcher);
  void Remove(Dispatcher* dispatcher);
  // Brings the epoll registration of |dispatcher| up to date.
  void Update(Dispatcher* dispatcher);

  // Runs |handler| on this server's thread, inside Wait, when |signum| is
  // delivered to the process; SIG_DFL or SIG_IGN restore that disposition.
  virtual bool SetPosixSignalHandler(int signum, void (*handler)(int));

 private:
  friend class PosixSignalDispatcher;

  bool WaitEpoll(int cms);
  bool WaitSelect(int cms);
  bool WaitPoll(int cms, Dispatcher* dispatcher);
  void AddEpoll(Dispatcher* dispatcher);
  void RemoveEpoll(Dispatcher* dispatcher);
  void UpdateEpoll(Dispatcher* dispatcher);
  void ProcessEvents(Dispatcher* dispatcher,
                     bool readable,
                     bool writable,
                     bool check_error);

  std::unique_ptr<PosixSignalDispatcher> signal_dispatcher_;
  int epoll_fd_;
  std::vector<struct epoll_event> epoll_events_;
  std::set<Dispatcher*> dispatchers_;
  std::set<Dispatcher*> pending_add_dispatchers_;
  std::set<Dispatcher*> pending_remove_dispatchers_;
  // Registered dispatchers that request no event and are therefore not in
  // the epoll set.
  std::set<Dispatcher*> unpolled_dispatchers_;
  bool processing_dispatchers_;
  std::unique_ptr<Signaler> signal_wakeup_;
  CriticalSection crit_;
  bool fWait_;
  int64_t last_tick_dispatch_select_failed_;
};

// A socket on an operating-system descriptor. Made blocking and
// unregistered by PhysicalSocketServer::CreateSocket; the registered,
// non-blocking form is SocketDispatcher.
class PhysicalSocket : public AsyncSocket, public sigslot::has_slots<> {
 public:
  // Adopts |s| (connected) when it is not -1.
  explicit PhysicalSocket(PhysicalSocketServer* ss, int s = -1);
  ~PhysicalSocket() override;

  // Makes the descriptor (closing an earlier one); true on success.
  virtual bool Create(int family, int type);

  SocketAddress GetLocalAddress() const override;
  SocketAddress GetRemoteAddress() const override;
  int Bind(const SocketAddress& bind_addr) override;
  int Connect(const SocketAddress& addr) override;
  int GetError() const override;
  void SetError(int error) override;
  ConnState GetState() const override;
  int GetOption(Option opt, int* value) override;
  int SetOption(Option opt, int value) override;
  int Send(const void* pv, size_t cb) override;
  int SendTo(const void* buffer,
             size_t length,
             const SocketAddress& addr) override;
  int Recv(void* buffer, size_t length, int64_t* timestamp) override;
  int RecvFrom(void* buffer,
               size_t length,
               SocketAddress* out_addr,
               int64_t* timestamp) override;
  int Listen(int backlog) override;
  AsyncSocket* Accept(SocketAddress* out_addr) override;
  int Close() override;

 protected:
  int DoConnect(const SocketAddress& connect_addr);
  virtual int DoAccept(int socket, sockaddr* addr, socklen_t* addrlen);
  virtual int DoSend(int socket, const char* buf, int len, int flags);
  virtual int DoSendTo(int socket,
                       const char* buf,
                       int len,
                       int flags,
                       const struct sockaddr* dest_addr,
                       socklen_t addrlen);
  // Connects to the resolved address of a Connect given a host name.
  void OnResolveResult(AsyncResolverInterface* resolver);
  void UpdateLastError();
  void RecordSendToError();
  std::string NameText() const;

  uint8_t enabled_events() const { return enabled_events_; }
  virtual void SetEnabledEvents(uint8_t events);
  virtual void EnableEvents(uint8_t events);
  virtual void DisableEvents(uint8_t events);

  PhysicalSocketServer* ss_;
  int s_;
  bool udp_;
  CriticalSection crit_;
  int error_;
  ConnState state_;

 private:
  uint8_t enabled_events_;
  // Resolving the host name of a Connect; released by Close.
  AsyncResolver* resolver_ = nullptr;
  uint64_t sendto_failures_;
  int last_sendto_error_;
  time_t last_sendto_log_;
};

// A non-blocking PhysicalSocket registered with its server, whose readiness
// becomes the four AsyncSocket signals.
class SocketDispatcher : public Dispatcher, public PhysicalSocket {
 public:
  explicit SocketDispatcher(PhysicalSocketServer* ss);
  SocketDispatcher(int s, PhysicalSocketServer* ss);
  ~SocketDispatcher() override;

  // Sets O_NONBLOCK and registers with the server.
  bool Initialize();
  virtual bool Create(int type);
  bool Create(int family, int type) override;

  int GetDescriptor() override;
  bool IsDescriptorClosed() override;
  uint32_t GetRequestedEvents() override;
  void OnPreEvent(uint32_t ff) override;
  void OnEvent(uint32_t ff, int err) override;

  int Close() override;

 protected:
  void SetEnabledEvents(uint8_t events) override;
  void EnableEvents(uint8_t events) override;
  void DisableEvents(uint8_t events) override;

 private:
  void StartBatchedEventUpdates();
  void FinishBatchedEventUpdates();
  void MaybeUpdateDispatcher(uint8_t old_events);

  // The enabled events when an OnEvent batch opened; -1 outside a batch.
  int saved_enabled_events_;
  // A new descriptor was registered inside the batch (a receiver closed and
  // reconnected the socket): its registration is brought up to date when the
  // batch closes even if the enabled events look unchanged.
  bool registered_in_batch_ = false;
  // Set while OnEvent runs; tells it that a receiver destroyed the socket.
  bool* destroyed_ = nullptr;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_PHYSICALSOCKETSERVER_H_
