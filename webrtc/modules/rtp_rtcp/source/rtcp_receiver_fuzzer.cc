// Feeds arbitrary bytes to an RTCP receiver with every observer attached, a
// packet at a time on a clock that moves between packets: no input may crash
// it or grow its state without bound.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kMainSsrc = 0x01020304;

class NullModule : public RTCPReceiver::ModuleRtpRtcp {
 public:
  void SetTmmbn(std::vector<rtcp::TmmbItem>) override {}
  void OnRequestSendReport() override {}
  bool NackResponseTimedOut() override { return true; }
  void OnReceivedNack(const std::vector<uint16_t>&) override {}
  void OnReceivedRtcpReportBlocks(const ReportBlockList&) override {}
};

class NullObservers : public RtcpIntraFrameObserver,
                      public RtcpBandwidthObserver,
                      public TransportFeedbackObserver,
                      public VideoBitrateAllocationObserver,
                      public RtcpStatisticsCallback {
 public:
  void OnReceivedIntraFrameRequest(uint32_t) override {}
  void OnReceivedSLI(uint32_t, uint8_t) override {}
  void OnReceivedRPSI(uint32_t, uint64_t) override {}
  void OnReceivedEstimatedBitrate(uint32_t) override {}
  void OnReceivedRtcpReceiverReport(const ReportBlockList&, int64_t, int64_t) override {}
  void OnTransportFeedback(const rtcp::TransportFeedback&) override {}
  void AddPacket(uint32_t, uint16_t, size_t, const PacedPacketInfo&) override {}
  NetworkParameters GetNetworkParameters() override { return NetworkParameters(); }
  void OnBitrateAllocationUpdated(const VideoBitrateAllocation&) override {}
  void StatisticsUpdated(const RtcpStatistics&, uint32_t) override {}
  void CNameChanged(const char*, uint32_t) override {}
};

}  // namespace
}  // namespace webrtc

// Input: packets prefixed by a length byte; each byte of time moves the clock.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  SimulatedClock clock(1000000000);
  NullModule module;
  NullObservers observers;
  RTCPReceiver receiver(&clock, false, nullptr, &observers, &observers, &observers, &observers, &module);
  receiver.SetSsrcs(kMainSsrc, {kMainSsrc, kMainSsrc + 1});
  receiver.SetRemoteSSRC(0);
  receiver.SetRtcpXrRrtrStatus(true);
  receiver.RegisterRtcpStatisticsCallback(&observers);
  // Whole input as one compound packet first.
  receiver.IncomingPacket(data, size);
  for (size_t i = 0; i < size;) {
    size_t length = data[i++];
    if (length > size - i)
      length = size - i;
    receiver.IncomingPacket(data + i, length);
    i += length;
    clock.AdvanceTimeMilliseconds(length * 100);
    receiver.UpdateTmmbrTimers();
    bool owner;
    receiver.BoundingSet(&owner);
    receiver.TmmbrReceived();
  }
  return 0;
}
