#ifndef WEBRTC_RTC_BASE_NETHELPERS_H_
#define WEBRTC_RTC_BASE_NETHELPERS_H_

#include <memory>
#include <vector>

#include "webrtc/rtc_base/asyncresolverinterface.h"
#include "webrtc/rtc_base/ipaddress.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace rtc {

class TaskQueue;
class Thread;

// Resolves with getaddrinfo (AI_ADDRCONFIG) on a task queue of its own and
// reports on the thread it was constructed on, which must have an
// rtc::Thread. Serves one Start.
class AsyncResolver : public AsyncResolverInterface {
 public:
  AsyncResolver();

  void Start(const SocketAddress& addr) override;
  bool GetResolvedAddress(int family, SocketAddress* addr) const override;
  int GetError() const override;
  void Destroy(bool wait) override;

  // The addresses found, in the order getaddrinfo gave them.
  const std::vector<IPAddress>& addresses() const { return addresses_; }

 private:
  // Shared with the lookup and result tasks; |resolver| is null once the
  // resolver is gone, so that a late result is dropped. Owner thread only.
  struct Liveness {
    explicit Liveness(AsyncResolver* r) : resolver(r) {}
    AsyncResolver* resolver;
  };

  ~AsyncResolver() override;

  // Looks up |addr| on the worker queue's thread.
  static void Lookup(const SocketAddress& addr,
                     int* error,
                     std::vector<IPAddress>* addresses);
  // On the owner thread: stores the result and emits SignalDone.
  void ResolveDone(int error, std::vector<IPAddress> addresses);

  std::shared_ptr<Liveness> liveness_;
  Thread* const owner_thread_;
  bool destroy_requested_ = false;
  // Set while ResolveDone runs; tells it that a receiver deleted the
  // resolver.
  bool* deleted_ = nullptr;
  std::unique_ptr<TaskQueue> queue_;
  SocketAddress addr_;
  std::vector<IPAddress> addresses_;
  int error_ = -1;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_NETHELPERS_H_
