/*
 * Resolves a host name with a blocking getaddrinfo call on a separate thread and hands the outcome
 * to the owner thread as a posted task. Resolver, lookup and task share a Liveness block whose
 * mutex settles the race between destruction and a late result. The expected order is Start,
 * SignalDone, reading the addresses, then Destroy, which may also come earlier.
 */
#include "webrtc/rtc_base/nethelpers.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <utility>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/platform_thread_types.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {

AsyncResolver::AsyncResolver() : owner_thread_(Thread::Current()) {
  RTC_CHECK(owner_thread_) << "AsyncResolver needs a thread with an rtc::Thread";
}

AsyncResolver::~AsyncResolver() {
  if (deleted_ != nullptr)
    *deleted_ = true;
  bool lookup_done = true;
  if (liveness_) {
    MutexLock hold(&liveness_->mutex);
    liveness_->resolver = nullptr;
    liveness_->owner = nullptr;
    lookup_done = liveness_->lookup_done;
  }
  // Destroying a joinable std::thread ends the program, so each path past this check joins or
  // detaches.
  if (!lookup_thread_.joinable())
    return;
  // A finished lookup's thread is only returning; a running one is waited
  // for when asked to, and otherwise ends by itself.
  if (lookup_done || wait_for_lookup_)
    lookup_thread_.join();
  else
    lookup_thread_.detach();
}

void AsyncResolver::Start(const SocketAddress& addr) {
  RTC_DCHECK(owner_thread_->IsCurrent());
  RTC_DCHECK(!lookup_thread_.joinable()) << "an AsyncResolver serves one Start";
  if (lookup_thread_.joinable())
    return;
  addr_ = addr;
  liveness_ = std::make_shared<Liveness>(this, owner_thread_);
  // The thread gets copies of the block and the address, not the resolver, which may be deleted
  // while getaddrinfo still blocks.
  lookup_thread_ = std::thread(&AsyncResolver::LookupAndReport, liveness_, addr);
  SetThreadName(lookup_thread_.native_handle(), "AsyncResolverQueue");
}

void AsyncResolver::LookupAndReport(std::shared_ptr<Liveness> liveness,
                                    SocketAddress addr) {
  int error = 0;
  std::vector<IPAddress> addresses;
  Lookup(addr, &error, &addresses);
  // Posted under the lock: a resolver destroyed meanwhile has cleared the
  // owner, whose thread may be gone by now.
  MutexLock hold(&liveness->mutex);
  liveness->lookup_done = true;
  if (liveness->owner == nullptr)
    return;
  liveness->owner->PostTask(
      RTC_FROM_HERE, [liveness, error, addresses]() mutable {
        AsyncResolver* resolver;
        {
          MutexLock hold(&liveness->mutex);
          resolver = liveness->resolver;
        }
        // The lock is released by now: a receiver may destroy the resolver, and the destructor
        // takes this same non-recursive mutex.
        if (resolver != nullptr)
          resolver->ResolveDone(error, std::move(addresses));
      });
}

void AsyncResolver::Lookup(const SocketAddress& addr,
                           int* error,
                           std::vector<IPAddress>* addresses) {
  const int family = addr.ipaddr().family();
  struct addrinfo hints = {};
  hints.ai_family = family;
  hints.ai_flags = AI_ADDRCONFIG;
  struct addrinfo* result = nullptr;
  *error = getaddrinfo(addr.hostname().c_str(), nullptr, &hints, &result);
  if (*error != 0)
    return;
  for (struct addrinfo* cursor = result; cursor; cursor = cursor->ai_next) {
    if ((family == AF_INET || family == AF_INET6) &&
        cursor->ai_family != family) {
      continue;
    }
    // With ai_socktype left at zero, getaddrinfo may list one address once per socket type; such
    // duplicates are kept.
    IPAddress ip;
    if (IPFromAddrInfo(cursor, &ip))
      addresses->push_back(ip);
  }
  freeaddrinfo(result);
}

void AsyncResolver::ResolveDone(int error, std::vector<IPAddress> addresses) {
  error_ = error;
  addresses_ = std::move(addresses);
  bool deleted = false;
  deleted_ = &deleted;
  SignalDone(this);
  // A receiver may have called Destroy, which deleted this at once.
  if (deleted)
    return;
  deleted_ = nullptr;
}

// Returns false until a lookup has succeeded, since error_ starts at -1. When only the family is
// missing, *addr is still overwritten with the requested, unresolved address.
bool AsyncResolver::GetResolvedAddress(int family, SocketAddress* addr) const {
  if (error_ != 0 || addresses_.empty())
    return false;
  *addr = addr_;
  for (const IPAddress& ip : addresses_) {
    if (ip.family() == family) {
      addr->SetResolvedIP(ip);
      return true;
    }
  }
  return false;
}

int AsyncResolver::GetError() const { return error_; }

void AsyncResolver::Destroy(bool wait) {
  wait_for_lookup_ = wait;
  delete this;
}

}  // namespace rtc
