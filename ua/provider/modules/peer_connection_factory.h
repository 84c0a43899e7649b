#ifndef UA_PROVIDER_MODULES_PEER_CONNECTION_FACTORY_H_
#define UA_PROVIDER_MODULES_PEER_CONNECTION_FACTORY_H_

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace rtc {
class Thread;
}  // namespace rtc

namespace webrtc {

// The peer connection factory as far as the provider uses it: the threads the
// media stack runs on. The media stack does not exist yet, so the factory
// makes no peer connections (PC clients fail to initialise).
class PeerConnectionFactoryProxyWithInternal : public rtc::RefCountInterface {
 public:
  PeerConnectionFactoryProxyWithInternal(rtc::Thread* network_thread,
                                         rtc::Thread* worker_thread,
                                         rtc::Thread* signaling_thread)
      : network_thread_(network_thread),
        worker_thread_(worker_thread),
        signaling_thread_(signaling_thread) {}

  rtc::Thread* network_thread() const { return network_thread_; }
  rtc::Thread* worker_thread() const { return worker_thread_; }
  rtc::Thread* signaling_thread() const { return signaling_thread_; }

 protected:
  ~PeerConnectionFactoryProxyWithInternal() override = default;

 private:
  rtc::Thread* const network_thread_;
  rtc::Thread* const worker_thread_;
  rtc::Thread* const signaling_thread_;
};

// The factory over the three threads, or null when it cannot be built.
rtc::scoped_refptr<PeerConnectionFactoryProxyWithInternal>
CreatePeerConnectionFactory(rtc::Thread* network_thread,
                            rtc::Thread* worker_thread,
                            rtc::Thread* signaling_thread);

}  // namespace webrtc

#endif  // UA_PROVIDER_MODULES_PEER_CONNECTION_FACTORY_H_
