// Arbitrary bytes as a run of RTCP packets: every transport-wide feedback
// among them goes through the feedback adapter, the acknowledged bitrate and
// the delay-based estimator, after the packets it covers were sent. Nothing
// may crash or turn into NaN.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "webrtc/modules/congestion_controller/acknowledged_bitrate_estimator.h"
#include "webrtc/modules/congestion_controller/delay_based_bwe.h"
#include "webrtc/modules/congestion_controller/transport_feedback_adapter.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/common_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

void CheckFinite(float value) {
  if (!std::isfinite(value)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  if (size < 1) return 0;
  const bool new_gcc = data[0] & 1;
  ++data;
  --size;
  SimulatedClock clock(1000000000);
  TransportFeedbackAdapter adapter(&clock, new_gcc, nullptr, nullptr);
  AcknowledgedBitrateEstimator acknowledged(new_gcc);
  DelayBasedBwe bwe(&clock, new_gcc, DelayBasedBwe::Switches());
  bwe.SetStartBitrate(300000);
  const uint8_t* end = data + size;
  rtcp::CommonHeader header;
  for (const uint8_t* next = data; next < end && header.Parse(next, end - next); next = header.NextPacket()) {
    rtcp::TransportFeedback feedback;
    if (header.type() != rtcp::TransportFeedback::kTransportLayerType ||
        header.fmt() != rtcp::TransportFeedback::kFeedbackMessageType || !feedback.Parse(header)) {
      continue;
    }
    // Send what the feedback covers (every 8th as a probe), 1 ms apart.
    const uint16_t count = std::min<uint16_t>(feedback.GetPacketStatusCount(), 2000);
    for (uint16_t i = 0; i < count; ++i) {
      const uint16_t sequence = static_cast<uint16_t>(feedback.GetBaseSequence() + i);
      const PacedPacketInfo pacing = i % 8 == 0 ? PacedPacketInfo(1000000, i / 64, 5, 5000) : PacedPacketInfo();
      adapter.AddPacket(1, sequence, 200 + (sequence % 1000), pacing);
      adapter.OnSentPacket(sequence, clock.TimeInMilliseconds());
      clock.AdvanceTimeMilliseconds(1);
    }
    adapter.OnTransportFeedback(feedback);
    const std::vector<SentPacketFeedback> received = ReceivedInSendOrder(adapter.TakeFeedbackRecords());
    acknowledged.ProcessFeedbackBatch(received, adapter.loss_rate());
    bwe.ProcessFeedbackBatch(received, acknowledged.bitrate_bps(), acknowledged.max_bitrate_bps(), 1.0f);
    CheckFinite(adapter.congestion_loss_ratio());
    CheckFinite(adapter.background_loss_ratio());
    CheckFinite(adapter.average_loss_rate());
    clock.AdvanceTimeMilliseconds(50);
  }
  return 0;
}
