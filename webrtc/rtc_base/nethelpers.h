#ifndef WEBRTC_RTC_BASE_NETHELPERS_H_
#define WEBRTC_RTC_BASE_NETHELPERS_H_

#include <memory>
#include <thread>
#include <vector>

#include "webrtc/rtc_base/asyncresolverinterface.h"
#include "webrtc/rtc_base/ipaddress.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace rtc {

class Thread;

// Resolves with getaddrinfo (AI_ADDRCONFIG) on a thread of its own and
// reports on the thread it was constructed on, which must have an
// rtc::Thread. Serves one Start. Destroy(false) during a lookup deletes at
// once and leaves the lookup to end by itself: the owner thread may be
// destroyed right after, and no result is posted to it any more.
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
  // Shared with the lookup thread and the result task; both pointers are
  // null once the resolver is gone, so that a late result is neither posted
  // nor delivered.
  struct Liveness {
    Liveness(AsyncResolver* r, Thread* t) : resolver(r), owner(t) {}
    Mutex mutex;
    AsyncResolver* resolver RTC_GUARDED_BY(mutex);
    Thread* owner RTC_GUARDED_BY(mutex);
    bool lookup_done RTC_GUARDED_BY(mutex) = false;
  };

  ~AsyncResolver() override;

  // The lookup thread's body: looks up and posts the result to the owner.
  static void LookupAndReport(std::shared_ptr<Liveness> liveness,
                              SocketAddress addr);
  static void Lookup(const SocketAddress& addr,
                     int* error,
                     std::vector<IPAddress>* addresses);
  // On the owner thread: stores the result and emits SignalDone.
  void ResolveDone(int error, std::vector<IPAddress> addresses);

  std::shared_ptr<Liveness> liveness_;
  Thread* const owner_thread_;
  // Set while ResolveDone runs; tells it that a receiver deleted the
  // resolver.
  bool* deleted_ = nullptr;
  bool wait_for_lookup_ = false;
  std::thread lookup_thread_;
  SocketAddress addr_;
  std::vector<IPAddress> addresses_;
  int error_ = -1;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_NETHELPERS_H_
