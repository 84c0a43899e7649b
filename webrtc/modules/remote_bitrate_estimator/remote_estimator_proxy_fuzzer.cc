// Arbitrary bytes as a run of received packets (transport number, arrival
// step, extension present) into the remote estimator proxy, processed every
// few packets; every feedback it sends must build and parse back.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/remote_bitrate_estimator/remote_estimator_proxy.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

class CheckingSender : public webrtc::TransportFeedbackSenderInterface,
                       public webrtc::rtcp::PacketReadyCallback {
 public:
  bool SendTransportFeedback(webrtc::rtcp::TransportFeedback* packet) override {
    if (packet->GetReceivedPackets().empty()) abort();  // The first entry always fits.
    if (!packet->Build(1500, this)) abort();  // Every feedback fits one datagram.
    return true;
  }
  void OnPacketReady(uint8_t* data, size_t length) override {
    webrtc::rtcp::CommonHeader header;
    webrtc::rtcp::TransportFeedback parsed;
    if (!header.Parse(data, length) || !parsed.Parse(header)) abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  webrtc::SimulatedClock clock(1000000);
  CheckingSender sender;
  webrtc::RemoteEstimatorProxy proxy(&clock, &sender);
  int64_t arrival_ms = 1000;
  for (size_t i = 0; i + 4 <= size; i += 4) {
    webrtc::RtpHeaderInfo header;
    header.ssrc = 1;
    header.has_transport_sequence_number = (data[i + 3] & 0x80) == 0;
    header.transport_sequence_number = static_cast<uint16_t>(data[i] << 8 | data[i + 1]);
    // Steps from -64 to +1000 ms, with an occasional jump of hours.
    arrival_ms += (data[i + 3] & 0x40) ? 3600000 : static_cast<int>(data[i + 2]) * 4 - 64;
    proxy.IncomingPacket(arrival_ms, 100, header);
    if (data[i + 3] & 0x01) proxy.OnBitrateChanged(data[i + 2] * 10000);
    if (data[i + 3] & 0x02) {
      clock.AdvanceTimeMilliseconds(50);
      proxy.Process();
    }
  }
  proxy.Process();
  return 0;
}
