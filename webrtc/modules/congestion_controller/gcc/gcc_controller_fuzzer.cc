// Arbitrary bytes as a run of inputs to the GCC send-side controller:
// transport feedback for the packets just sent (with fuzzed losses and
// arrival gaps), receiver report blocks, REMB, allocation limits and process
// ticks. Nothing may crash, and no reported target may exceed the cap: the
// configured maximum, and twice the padding limit once one is set.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "webrtc/modules/congestion_controller/gcc/send_side_congestion_controller_gcc.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

// Also passed to SetBweBitrates as the maximum, so the check and the configuration cannot drift
// apart.
constexpr uint32_t kMaxBitrateBps = 2500000;

// Accepts each packet and claims all padding as sent, so the pacer never meets a refusal.
class NullRouter : public webrtc::PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const webrtc::PacedPacketInfo&) override { return true; }
  size_t TimeToSendPadding(size_t bytes, const webrtc::PacedPacketInfo&) override { return bytes; }
};

// Turns a target above the cap into an abort, which the fuzzer reports as a crash. A cap_bps of 0
// means that no padding limit applies and leaves just the configured maximum.
class CapCheck : public webrtc::SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t bitrate_bps, uint8_t, uint8_t, bool, int64_t, int64_t) override {
    if (bitrate_bps > kMaxBitrateBps || (cap_bps != 0 && bitrate_bps > cap_bps)) abort();
  }
  uint32_t cap_bps = 0;
};

// Hands out the input byte by byte without owning it. Reads past the end give 0, so an action cut
// short by the end of the input still runs to completion.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  uint8_t Byte() { return size_ > 0 ? (--size_, *data_++) : 0; }
  uint32_t Word() { return (uint32_t{Byte()} << 24) | (uint32_t{Byte()} << 16) | (uint32_t{Byte()} << 8) | Byte(); }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace

// Clock, router and observer are declared before the controller, which keeps pointers to them, so
// they are destroyed after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  Reader input(data, size);
  SimulatedClock clock(1000000000);
  NullRouter router;
  CapCheck observer;
  GccSendSideController::Switches switches;
  switches.enable_new_gcc = input.Byte() & 1;
  GccSendSideController::Dependencies dependencies;
  dependencies.clock = &clock;
  dependencies.packet_router = &router;
  GccSendSideController controller(dependencies, switches);
  // Registered before the bitrates are set, so that a target reported during that call is checked
  // as well.
  controller.RegisterNetworkObserver(&observer);
  controller.SetBweBitrates(30000, 300000, kMaxBitrateBps);
  // These three carry over between actions, as sequence numbers and cumulative loss do in a real
  // session.
  uint16_t next_sequence = 0;
  uint32_t extended_highest = 0;
  int32_t cumulative_lost = 0;
  // Each round takes at least the action byte, so the loop ends with the input.
  while (!input.empty()) {
    switch (input.Byte() % 5) {
      case 0: {  // Send up to 255 packets and acknowledge them with fuzzed gaps.
        const int count = input.Byte();
        // A set bit loses the packet, and the pattern repeats every eight: 0x01 drops packets 0, 8
        // and 16.
        const uint8_t loss_mask = input.Byte();
        // From 0 to 25.5 ms between arrivals, against 1 ms between sends. A byte of 30 gives 3 ms,
        // so each packet appears to queue 2 ms longer than the one before.
        const int gap_us = input.Byte() * 100;
        rtcp::TransportFeedback feedback;
        feedback.SetSenderSsrc(input.Byte() & 3);
        const int64_t base_us = clock.TimeInMicroseconds() + 20000;
        feedback.SetBase(next_sequence, base_us);
        for (int i = 0; i < count; ++i) {
          // Wraps from 65535 to 0 on long inputs, which exercises sequence unwrapping too.
          const uint16_t sequence = next_sequence++;
          // Sizes run from 100 to 1199 bytes. The packet is added before it is marked as sent, and
          // both come before the feedback that names it.
          controller.AddPacket(1, sequence, 100 + (i * 37) % 1100, PacedPacketInfo());
          controller.OnSentPacket(rtc::SentPacket(sequence, clock.TimeInMilliseconds()));
          if (!((loss_mask >> (i % 8)) & 1)) feedback.AddReceivedPacket(sequence, base_us + i * int64_t{gap_us});
          clock.AdvanceTimeMicroseconds(1000);
        }
        controller.OnTransportFeedback(feedback);
        break;
      }
      case 1: {  // A receiver report block.
        RTCPReportBlock block;
        block.source_ssrc = 1;
        // Drawn independently of the cumulative count, so the two may contradict each other.
        block.fraction_lost = input.Byte();
        cumulative_lost += input.Byte();
        // Up to 1020 more packets per block, in unsigned arithmetic so that a long run wraps.
        extended_highest += input.Byte() * 4u;
        block.packets_lost = cumulative_lost;
        block.extended_highest_sequence_number = extended_highest;
        controller.GetBandwidthObserver()->OnReceivedRtcpReceiverReport({block}, input.Byte() * 8,
                                                                         clock.TimeInMilliseconds());
        break;
      }
      case 2:
        // Any 32-bit value, including 0 and rates far above the maximum.
        controller.GetBandwidthObserver()->OnReceivedEstimatedBitrate(input.Word());
        break;
      case 3: {
        // The remainder keeps the value within int and its double within 32 bits. A result of 0
        // turns the padding check off again.
        const int padding_bps = static_cast<int>(input.Word() % 3000000);
        controller.SetAllocationLimits(0, padding_bps);
        observer.cap_bps = 2 * static_cast<uint32_t>(padding_bps);
        break;
      }
      default:
        // Up to 255 ms pass before each tick, so timers are hit at uneven intervals.
        clock.AdvanceTimeMilliseconds(input.Byte());
        controller.Process();
        break;
    }
  }
  // Takes the local observer back out before the destructors run.
  controller.DeRegisterNetworkObserver(&observer);
  return 0;
}
