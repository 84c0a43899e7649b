#include "webrtc/rtc_base/nethelpers.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>

#include <utility>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/task_queue.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {

AsyncResolver::AsyncResolver() : owner_thread_(Thread::Current()) {
  RTC_CHECK(owner_thread_) << "AsyncResolver needs a thread with an rtc::Thread";
}

AsyncResolver::~AsyncResolver() {
  if (deleted_ != nullptr)
    *deleted_ = true;
  if (liveness_)
    liveness_->resolver = nullptr;
  // Joins the worker thread; a running lookup is waited for.
  queue_.reset();
}

void AsyncResolver::Start(const SocketAddress& addr) {
  RTC_DCHECK(owner_thread_->IsCurrent());
  queue_.reset(new TaskQueue("AsyncResolverQueue", TaskQueue::NORMAL));
  addr_ = addr;
  if (liveness_)
    liveness_->resolver = nullptr;
  liveness_ = std::make_shared<Liveness>(this);

  std::shared_ptr<Liveness> liveness = liveness_;
  Thread* owner = owner_thread_;
  queue_->PostTask([liveness, addr, owner] {
    int error = 0;
    std::vector<IPAddress> addresses;
    Lookup(addr, &error, &addresses);
    owner->PostTask(RTC_FROM_HERE,
                    [liveness, error, addresses]() mutable {
                      if (liveness->resolver != nullptr)
                        liveness->resolver->ResolveDone(error,
                                                        std::move(addresses));
                    });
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
    IPAddress ip;
    if (IPFromAddrInfo(cursor, &ip))
      addresses->push_back(ip);
  }
  freeaddrinfo(result);
}

void AsyncResolver::ResolveDone(int error, std::vector<IPAddress> addresses) {
  error_ = error;
  addresses_ = std::move(addresses);
  if (destroy_requested_) {
    delete this;
    return;
  }
  bool deleted = false;
  deleted_ = &deleted;
  SignalDone(this);
  // A receiver may have called Destroy(true), which deleted this at once.
  if (deleted)
    return;
  deleted_ = nullptr;
  if (destroy_requested_) {
    delete this;
    return;
  }
  liveness_->resolver = nullptr;
  liveness_.reset();
}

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
  if (!wait && liveness_) {
    // Deleted when the pending result has been handled.
    destroy_requested_ = true;
    return;
  }
  delete this;
}

}  // namespace rtc
