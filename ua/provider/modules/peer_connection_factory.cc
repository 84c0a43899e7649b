#include "ua/provider/modules/peer_connection_factory.h"

#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {

rtc::scoped_refptr<PeerConnectionFactoryProxyWithInternal>
CreatePeerConnectionFactory(rtc::Thread* network_thread,
                            rtc::Thread* worker_thread,
                            rtc::Thread* signaling_thread) {
  return new rtc::RefCountedObject<PeerConnectionFactoryProxyWithInternal>(
      network_thread, worker_thread, signaling_thread);
}

}  // namespace webrtc
