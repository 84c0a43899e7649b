#include "ua/provider/modules/peer_connection_factory.h"

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

rtc::scoped_refptr<ProviderPeerConnectionFactory>
CreateProviderPeerConnectionFactory(rtc::Thread* network_thread,
                                    rtc::Thread* worker_thread,
                                    rtc::Thread* signaling_thread) {
  // The media engine behind a real factory does not exist yet: the threads
  // serve signalling, and every peer connection is refused.
  RTC_LOG(LS_WARNING) << "peer connection factory: the media engine is not "
                         "available yet, peer connections cannot be created";
  return new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
      network_thread, worker_thread, signaling_thread, nullptr);
}
