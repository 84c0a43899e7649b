// Arbitrary bytes as a run of inputs into the bitrate controller: receiver
// report blocks, REMB, delay-based estimates, loss, reserved bitrate, sent
// packets and transport feedback for the loss estimator, and process ticks.
// Nothing may crash, and the reported bitrate stays within the configured
// limits.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "webrtc/modules/bitrate_controller/bitrate_controller_impl.h"
#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

// The limits given to SetBitrates, and the ones both checks below hold the reported bitrate to.
constexpr int kMinBps = 30000;
constexpr int kMaxBps = 2000000;

// Hands out the input as big-endian numbers. Past the end it supplies zero bytes, so a step cut
// short still completes: with only 0x12 left, Take(2) gives 0x1200. At most 4 bytes fit one call's
// result.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return position_ >= size_; }
  uint32_t Take(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | (position_ < size_ ? data_[position_++] : 0);
    return value;
  }

 private:
  const uint8_t* const data_;
  const size_t size_;
  size_t position_ = 0;
};

class CheckingObserver : public webrtc::BitrateControllerImpl::Observer {
 public:
  // Runs inside the controller's own calls, so a bitrate outside the limits aborts in the step
  // that produced it.
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t, int64_t) override {
    if (bitrate_bps < static_cast<uint32_t>(kMinBps) || bitrate_bps > static_cast<uint32_t>(kMaxBps)) abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  // The controller gets the addresses of these switches. They outlive a run, but both are set
  // again from the first two input bytes, so no value carries over from the previous input.
  static std::atomic<int> enable_audio_bw_adpt{0};
  static std::atomic<int> enable_bw_alloc_adjust{0};
  Reader reader(data, size);
  enable_audio_bw_adpt = static_cast<int>(reader.Take(1) % 6);
  enable_bw_alloc_adjust = static_cast<int>(reader.Take(1));

  SimulatedClock clock(1000000000);
  CheckingObserver observer;
  LossBasedEstimatorImpl loss_estimator;
  // Borrows the clock, the observer and the loss estimator, which are declared first so that they
  // outlive it.
  BitrateControllerImpl controller(&clock, &observer, &loss_estimator, nullptr,
                                   {&enable_audio_bw_adpt, &enable_bw_alloc_adjust, nullptr});
  controller.SetBitrates(300000, kMinBps, kMaxBps);
  uint16_t next_transport_sequence = 0;
  // Every round takes at least the byte that selects the step, so the loop ends with the input.
  while (!reader.empty()) {
    const int64_t now_ms = clock.TimeInMilliseconds();
    switch (reader.Take(1) % 8) {
      case 0: {
        ReportBlockList blocks;
        for (uint32_t n = reader.Take(1) % 4; n > 0; --n) {
          RTCPReportBlock block;
          // With just three sources, streams soon repeat, and their arbitrary sequence numbers
          // then go forwards, backwards or stay put. A count of 0 blocks tries the empty report.
          block.source_ssrc = reader.Take(1) % 3;
          block.extended_highest_sequence_number = reader.Take(4);
          block.fraction_lost = static_cast<uint8_t>(reader.Take(1));
          blocks.push_back(block);
        }
        controller.OnReceiverReportBlocks(blocks, reader.Take(2), now_ms);
        break;
      }
      case 1:
        controller.OnRembEstimate(reader.Take(4));
        break;
      case 2: {
        const uint32_t flags = reader.Take(1);
        controller.OnDelayEstimate(flags & 1, flags & 2, reader.Take(4));
        break;
      }
      case 3:
        // A byte of 255 gives 1.275, so rates above 1 are tried too.
        controller.SetLossRate(static_cast<float>(reader.Take(1)) / 200.0f);
        controller.SetLossFraction(static_cast<uint8_t>(reader.Take(1)));
        break;
      case 4:
        // Three bytes reach 16777215, far above kMaxBps, so the reserve can exceed the whole
        // estimate.
        controller.SetReservedBitrate(reader.Take(3));
        break;
      case 5:
        for (uint32_t n = reader.Take(1); n > 0; --n) {
          LossBasedSentPacket packet;
          packet.transport_sequence_number = next_transport_sequence++;
          packet.rtp_sequence_number = static_cast<uint16_t>(reader.Take(1));
          packet.ssrc = reader.Take(1) % 2;
          packet.send_time_ms = now_ms;
          packet.kind = reader.Take(1) % 2 == 0 ? 0 : 16;
          packet.payload_bytes = 1000;
          loss_estimator.LossBasedEstimatorOnPacketSent(packet);
        }
        break;
      case 6: {
        rtcp::TransportFeedback feedback;
        const uint16_t base = static_cast<uint16_t>(reader.Take(2));
        feedback.SetBase(base, 0);
        int64_t time_us = 0;
        // Up to 799 packets, which goes past the 600 the controller forwards. The cast below lets
        // the numbers wrap from 65535 to 0.
        for (uint32_t n = reader.Take(2) % 800, i = 0; i < n; ++i) {
          time_us += 250 * (reader.Take(1) % 8);
          feedback.AddReceivedPacket(static_cast<uint16_t>(base + i), time_us);
        }
        controller.OnTransportFeedback(feedback);
        break;
      }
      case 7:
        // An advance of 0 makes Process run again at the same instant; the largest is 65535 ms.
        clock.AdvanceTimeMilliseconds(reader.Take(2));
        controller.Process();
        break;
    }
    uint32_t bitrate_bps = 0;
    uint8_t fraction_loss = 0;
    int64_t rtt_ms = 0;
    // The steps that notify the observer have already used up their change, so this returns true
    // for one still unreported, such as SetLossRate or SetLossFraction may leave.
    if (controller.GetNetworkParameters(&bitrate_bps, &fraction_loss, &rtt_ms) &&
        (bitrate_bps < static_cast<uint32_t>(kMinBps) || bitrate_bps > static_cast<uint32_t>(kMaxBps)))
      abort();
  }
  return 0;
}
