#ifndef WEBRTC_VOICE_ENGINE_VOE_NETWORK_IMPL_H_
#define WEBRTC_VOICE_ENGINE_VOE_NETWORK_IMPL_H_

#include "webrtc/voice_engine/engine_facet.h"
#include "webrtc/voice_engine/include/voe_network.h"

namespace webrtc {

// The network interface: checks length and transport, then hands the
// packet to the channel. Failures are logged.
class VoENetworkImpl : public VoENetwork, private EngineFacet {
 public:
  static constexpr size_t kMinRtpPacketLength = 12;
  static constexpr size_t kMaxRtpPacketLength = 1292;
  static constexpr size_t kMinRtcpPacketLength = 4;

  explicit VoENetworkImpl(VoiceEngineImpl* engine) : EngineFacet(engine) {}
  VoENetworkImpl(const VoENetworkImpl&) = delete;
  VoENetworkImpl& operator=(const VoENetworkImpl&) = delete;

  int Release() override { return ReleaseEngine(); }
  int RegisterExternalTransport(int channel, Transport& transport) override;
  int DeRegisterExternalTransport(int channel) override;
  int ReceivedRTPPacket(int channel, const void* data, size_t length) override;
  int ReceivedRTPPacket(int channel, const void* data, size_t length,
                        const rtc::PacketTime& packet_time) override;
  int ReceivedRTCPPacket(int channel, const void* data, size_t length) override;
};

}  // namespace webrtc

#endif  // WEBRTC_VOICE_ENGINE_VOE_NETWORK_IMPL_H_
