#ifndef WEBRTC_VOICE_ENGINE_INCLUDE_VOE_NETWORK_H_
#define WEBRTC_VOICE_ENGINE_INCLUDE_VOE_NETWORK_H_

#include <stddef.h>

#include "webrtc/api/call/transport.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/voice_engine/include/voice_engine.h"

namespace webrtc {

// The legacy network interface: the channel's outgoing transport and the
// injection of received RTP and RTCP packets. Failures are logged.
class VoENetwork {
 public:
  static VoENetwork* GetInterface(VoiceEngine* voice_engine);
  virtual int Release() = 0;

  // Usable before Init.
  virtual int RegisterExternalTransport(int channel, Transport& transport) = 0;
  virtual int DeRegisterExternalTransport(int channel) = 0;
  // RTP of 12..1292 bytes, to a channel with an external transport.
  virtual int ReceivedRTPPacket(int channel, const void* data, size_t length) = 0;
  virtual int ReceivedRTPPacket(int channel, const void* data, size_t length,
                                const rtc::PacketTime& packet_time) = 0;
  // RTCP of at least 4 bytes.
  virtual int ReceivedRTCPPacket(int channel, const void* data, size_t length) = 0;

 protected:
  VoENetwork() = default;
  virtual ~VoENetwork() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_INCLUDE_VOE_NETWORK_H_
