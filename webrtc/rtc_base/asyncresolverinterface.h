#ifndef WEBRTC_RTC_BASE_ASYNCRESOLVERINTERFACE_H_
#define WEBRTC_RTC_BASE_ASYNCRESOLVERINTERFACE_H_

#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/socketaddress.h"

namespace rtc {

// Resolves a host name without blocking the caller; the result is reported
// through SignalDone on the thread that made the resolver. Users never
// delete a resolver: they call Destroy.
class AsyncResolverInterface {
 public:
  AsyncResolverInterface() = default;
  AsyncResolverInterface(const AsyncResolverInterface&) = delete;
  AsyncResolverInterface& operator=(const AsyncResolverInterface&) = delete;

  // Starts resolving the host text of |addr|.
  virtual void Start(const SocketAddress& addr) = 0;
  // The started address with the first resolved IP of |family|; false when
  // the lookup failed, has not finished or gave no address of that family.
  virtual bool GetResolvedAddress(int family, SocketAddress* addr) const = 0;
  // -1 before the result, then 0 or the getaddrinfo error code.
  virtual int GetError() const = 0;
  // Deletes the resolver: at once with |wait| (a running lookup is waited
  // for), otherwise once a pending result has been handled.
  virtual void Destroy(bool wait) = 0;

  // The lookup has finished; GetError tells how.
  sigslot::signal1<AsyncResolverInterface*, sigslot::single_threaded>
      SignalDone;

 protected:
  virtual ~AsyncResolverInterface() = default;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_ASYNCRESOLVERINTERFACE_H_
