// Feeds arbitrary RTCP into a sending audio module whose packet history is
// full, so that NACKs, report blocks and every other packet class reach the
// resend path, the loss statistics and the playout-delay bookkeeping.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace {

constexpr uint32_t kSsrc = 0x12345678;
constexpr uint16_t kHistorySize = 600;

}  // namespace

// Input: packets prefixed by a length byte; each packet moves the clock by
// its first byte in ms.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  SimulatedClock clock(1000000000);
  test::RecordingTransport transport;
  test::RecordingPacer pacer;
  RateLimiter rate_limiter(&clock, 1000);
  std::atomic<bool> h5{true};
  RtpRtcpModuleConfig config;
  config.audio = true;
  config.clock = &clock;
  config.outgoing_transport = &transport;
  config.paced_sender = &pacer;
  config.retransmission_rate_limiter = &rate_limiter;
  config.flags.h5_compatible = &h5;
  std::unique_ptr<RtpRtcpModule> module = RtpRtcpModule::Create(config);
  module->SetSSRC(kSsrc);
  module->SetRemoteSSRC(0);
  module->SetRTCPStatus(RtcpMode::kCompound);
  module->SetSendingStatus(true);
  module->SetStorePacketsStatus(true, kHistorySize);
  module->SetSequenceNumber(65000);  // The history wraps.
  module->RegisterSendPayload("PCMU", 0, 8000, 1, 64000);
  const uint8_t frame[160] = {};
  for (uint32_t i = 0; i < kHistorySize; ++i) {
    module->SendOutgoingData(1, 0, i * 160, 0, frame, sizeof(frame), nullptr, nullptr, nullptr);
  }
  transport.packets.clear();

  module->IncomingRtcpPacket(data, size);
  size_t at = 0;
  while (at < size) {
    const size_t length = data[at++];
    if (length > size - at) break;
    if (length > 0) clock.AdvanceTimeMilliseconds(data[at]);
    module->IncomingRtcpPacket(data + at, length);
    module->Process();
    at += length;
  }
  // Resends queued in the pacer are taken like the pacer would.
  for (const test::RecordingPacer::Queued& queued : pacer.queued) {
    module->TimeToSendPacket(queued.ssrc, queued.sequence_number, queued.capture_time_ms,
                             queued.retransmission, PacedPacketInfo());
  }
  return 0;
}
