#ifndef WEBRTC_PC_RTPTRANSPORTINTERFACE_H_
#define WEBRTC_PC_RTPTRANSPORTINTERFACE_H_

#include <stdint.h>

#include <optional>
#include <string>

#include "webrtc/api/rtcerror.h"
#include "webrtc/p2p/base/packettransportinternal.h"

namespace webrtc {

class RtpTransportAdapter;

// The RTCP side of a transport's parameters.
struct RtcpParameters {
  std::optional<uint32_t> ssrc;
  std::string cname;
  bool reduced_size = false;
  bool mux = true;
};

struct RtpTransportParameters {
  RtcpParameters rtcp;
};

// A transport of RTP and RTCP packets over one or two packet transports.
class RtpTransportInterface {
 public:
  virtual ~RtpTransportInterface() = default;

  virtual rtc::PacketTransportInternal* GetRtpPacketTransport() const = 0;
  // Absent while RTCP is multiplexed or not set.
  virtual rtc::PacketTransportInternal* GetRtcpPacketTransport() const = 0;
  virtual RTCError SetParameters(const RtpTransportParameters& parameters) = 0;
  virtual RtpTransportParameters GetParameters() const = 0;

 protected:
  // The adapter of a transport made for an outside API; none here.
  virtual RtpTransportAdapter* GetInternal() { return nullptr; }
};

}  // namespace webrtc

#endif  // WEBRTC_PC_RTPTRANSPORTINTERFACE_H_
