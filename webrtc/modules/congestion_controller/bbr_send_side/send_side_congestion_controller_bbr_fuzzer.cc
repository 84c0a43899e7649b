// Arbitrary bytes as a sequence of what the BBR send side hears: packets
// added and sent, transport feedback over any numbers, receiver reports,
// REMBs, bitrates and route changes, with the clock moving between them.
// Nothing may crash or overflow, and the window the pacer gets stays within
// the model's bounds (scaled by the pacer's factor).

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <cstring>

#include "webrtc/modules/congestion_controller/bbr/bbr_network_controller.h"
#include "webrtc/modules/congestion_controller/bbr_send_side/send_side_congestion_controller_bbr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"
#include "webrtc/rtc_base/asyncpacketsocket.h"
#include "webrtc/rtc_base/networkroute.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

using webrtc::BbrNetworkController;

// Accepts every packet but never produces padding.
class NullPacketSender : public webrtc::PacedSenderImpl::PacketSender {
 public:
  bool TimeToSendPacket(uint32_t, uint16_t, int64_t, bool, const webrtc::PacedPacketInfo&) override { return true; }
  size_t TimeToSendPadding(size_t, const webrtc::PacedPacketInfo&) override { return 0; }
};

// Discards reports; it is needed because registering an observer is what creates the model.
class NullObserver : public webrtc::SendSideCongestionController::Observer {
 public:
  void OnNetworkChanged(uint32_t, uint8_t, uint8_t, bool, int64_t, int64_t) override {}
};

// Reads the input front to back; zeros once it runs out.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  // Running dry is not an error: an operation begun on the last byte completes with zeros.
  uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  // Assembled unsigned, low byte first, because shifting into the sign bit of a signed int is best
  // avoided; memcpy then keeps the bit pattern. FE FF FF FF reads as -2.
  int32_t I32() {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(Byte()) << (8 * i);
    int32_t result;
    std::memcpy(&result, &value, sizeof(result));
    return result;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// Aborts on a window out of range, which the fuzzer reports as a crash. A window of -1 is accepted
// as it is, and both limits are scaled by the pacer's default multiplier before the comparison.
void CheckWindow(const webrtc::PacedSenderImpl& pacer) {
  const int64_t window = pacer.congestion_window_bytes();
  if (window == -1) return;
  const double factor = webrtc::PacedSenderImpl::kDefaultPaceMultiplier;
  const int64_t lowest = static_cast<int64_t>(BbrNetworkController::kMinCongestionWindow.bytes() * factor);
  const int64_t highest = static_cast<int64_t>(BbrNetworkController::kMaxCongestionWindow.bytes() * factor);
  if (window < lowest || window > highest) abort();
}

}  // namespace

// Everything is built anew for each input and time comes from the simulated clock, so an input
// replays the same way.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  webrtc::SimulatedClock clock(1000000);
  NullPacketSender sender;
  NullObserver observer;
  webrtc::BbrSendSideController controller(&clock, nullptr, &sender, webrtc::PacedSenderImpl::Switches());
  // The observer comes first or after the first few operations.
  const int register_after = in.Byte() % 4;
  // Starting anywhere in 16 bits lets even short inputs reach the wrap from 65535 to 0.
  uint16_t next_number = in.U16();
  for (int operation = 0; !in.empty() && operation < 2000; ++operation) {
    // With `register_after` at 0 the observer precedes every operation, with 3 it follows three of
    // them. An input that ends sooner runs without a model.
    if (operation == register_after) controller.RegisterNetworkObserver(&observer);
    switch (in.Byte() % 8) {
      case 0: {  // Packets added and sent.
        const int count = in.Byte() % 32 + 1;
        for (int i = 0; i < count; ++i) {
          // Sizes go from 0 to 1499, so empty packets are covered too.
          const size_t bytes = in.U16() % 1500;
          controller.AddPacket(1, next_number, bytes, webrtc::PacedPacketInfo());
          controller.OnSentPacket(rtc::SentPacket(next_number, clock.TimeInMilliseconds()));
          ++next_number;
        }
        break;
      }
      case 1: {  // Feedback on numbers near the last sent, or anywhere.
        const uint8_t shape = in.Byte();
        // An odd shape takes any base. Otherwise the base lies up to 255 behind the next number,
        // modulo 65536: next number 3 and byte 5 give 65534.
        const uint16_t base = shape & 1 ? in.U16() : static_cast<uint16_t>(next_number - in.Byte());
        webrtc::rtcp::TransportFeedback feedback;
        int64_t time_us = clock.TimeInMicroseconds() + in.Byte() * 1000;
        feedback.SetBase(base, time_us);
        const int count = in.Byte() % 64;
        uint16_t number = base;
        for (int i = 0; i < count; ++i) {
          const uint8_t status = in.Byte();
          // Steps of 1 to 4 leave up to three numbers missing between arrivals. The base itself is
          // never listed as received.
          number = static_cast<uint16_t>(number + 1 + (status & 3));
          // The upper six bits give a step from -4000 to 11750 us in units of 250, so arrivals may
          // go backwards; a value of 16 gives 0.
          time_us += (status >> 2) * 250 - 4000;
          // A refused packet ends the list, but those accepted before it are still delivered.
          if (!feedback.AddReceivedPacket(number, time_us)) break;
        }
        controller.OnTransportFeedback(feedback);
        break;
      }
      case 2: {  // A receiver report.
        webrtc::RTCPReportBlock block;
        // One byte of SSRC makes repeats likely, and only a repeated SSRC can give a loss report.
        // Sequence and loss are arbitrary, so both may run backwards.
        block.source_ssrc = in.Byte();
        block.extended_highest_sequence_number = static_cast<uint32_t>(in.I32());
        block.packets_lost = in.I32();
        controller.OnReceivedRtcpReceiverReport({block}, in.Byte(), clock.TimeInMilliseconds());
        break;
      }
      case 3:
        controller.SetBweBitrates(in.I32(), in.I32(), in.I32());
        break;
      case 4:
        controller.OnNetworkRouteChanged(rtc::NetworkRoute(), in.I32(), in.I32(), in.I32());
        break;
      case 5:
        clock.AdvanceTimeMilliseconds(in.U16() % 2000);
        break;
      case 6:
        controller.OnReceivedEstimatedBitrate(static_cast<uint32_t>(in.I32()));
        controller.GetRembBitrate();
        break;
      case 7:
        // Covers -1 and other negative ids, as well as numbers that were never added.
        controller.OnSentPacket(rtc::SentPacket(static_cast<int16_t>(in.U16()), clock.TimeInMilliseconds()));
        controller.SetAllocationLimits(in.I32(), in.I32());
        break;
    }
    uint32_t bandwidth = 0;
    controller.AvailableBandwidth(&bandwidth);
    // Checked after every operation, so a failure points at the step that caused it.
    CheckWindow(*controller.GetPacer());
  }
  return 0;
}
