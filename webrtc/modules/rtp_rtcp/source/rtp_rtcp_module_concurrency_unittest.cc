// One sending audio module driven from four threads at once, as a call
// drives it: the audio encoder (SendOutgoingData), the pacer
// (TimeToSendPacket, TimeToSendPadding), the network (IncomingRtcpPacket
// with NACKs and receiver reports, so resends meet the pacer's sends) and the
// process thread (Process). The module's parts keep their lock orders: the
// RTP sender's resend-list lock before its send and statistics locks, the
// RTCP sender's lock before the receiver's, the receiver's calls into the
// module with its lock released. Meant to run under TSan as well.

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/compound_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/nack.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/receiver_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/report_block.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x1111;
constexpr uint32_t kRemoteSsrc = 0x2222;
constexpr int kFrames = 3000;

// A pacer whose queue the pacer thread drains into the module.
class ThreadedPacer : public PacedSender {
 public:
  struct Queued {
    uint32_t ssrc;
    uint16_t sequence_number;
    int64_t capture_time_ms;
    bool retransmission;
  };
  void InsertPacket(int, uint32_t ssrc, uint16_t sequence_number, int64_t capture_time_ms, size_t,
                    bool retransmission) override {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back({ssrc, sequence_number, capture_time_ms, retransmission});
  }
  bool Take(Queued* queued) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.empty()) return false;
    *queued = queue_.front();
    queue_.pop_front();
    return true;
  }

 private:
  std::mutex mutex_;
  std::deque<Queued> queue_;
};

// A receiver report and a NACK of `first` and the nine numbers after it.
std::vector<uint8_t> ReportAndNack(uint16_t first) {
  rtcp::ReceiverReport report;
  report.SetSenderSsrc(kRemoteSsrc);
  rtcp::ReportBlock block;
  block.SetMediaSsrc(kSsrc);
  block.SetExtHighestSeqNum(first + 10);
  report.AddReportBlock(block);
  rtcp::Nack nack;
  nack.SetSenderSsrc(kRemoteSsrc);
  nack.SetMediaSsrc(kSsrc);
  std::vector<uint16_t> numbers;
  for (uint16_t i = 0; i < 10; ++i) numbers.push_back(static_cast<uint16_t>(first + i));
  nack.SetPacketIds(numbers);
  rtcp::CompoundPacket compound;  // Borrows its members.
  compound.Append(&report);
  compound.Append(&nack);
  return rtcp::BuildOne(compound);
}

TEST(RtpRtcpModuleConcurrencyTest, EncoderPacerNetworkAndProcessThreadsShareOneModule) {
  SimulatedClock clock(1000000000);
  test::CountingTransport transport;
  ThreadedPacer pacer;
  RateLimiter rate_limiter(&clock, 1000);
  std::atomic<bool> h5_compatible{true};
  std::atomic<int> audio_bandwidth_adaptation{1};  // Audio goes through the pacer.
  RtpRtcpModuleConfig config;
  config.audio = true;
  config.clock = &clock;
  config.outgoing_transport = &transport;
  config.paced_sender = &pacer;
  config.retransmission_rate_limiter = &rate_limiter;
  config.flags.h5_compatible = &h5_compatible;
  config.flags.enable_audio_bw_adpt = &audio_bandwidth_adaptation;
  std::unique_ptr<RtpRtcpModule> module = RtpRtcpModule::Create(config);
  module->SetSSRC(kSsrc);
  module->SetRemoteSSRC(kRemoteSsrc);
  module->SetRTCPStatus(RtcpMode::kCompound);
  ASSERT_EQ(0, module->RegisterSendPayload("PCMU", 0, 8000, 1, 64000));
  module->SetStorePacketsStatus(true, 600);
  module->SetSendingStatus(true);
  const uint16_t first_number = module->SequenceNumber();

  // The other threads run until the encoder is done and a resend has left
  // (or a generous wall-clock bound passes): on a loaded machine the encoder
  // can finish before any NACKed packet was first sent by the pacer.
  std::atomic<bool> running{true};
  std::atomic<int> resends_asked{0};
  std::thread encoder([&] {
    const uint8_t frame[160] = {};
    for (int i = 0; i < kFrames; ++i) {
      module->SendOutgoingData(1, 0, static_cast<uint32_t>(160 * i), clock.TimeInMilliseconds(), frame,
                               sizeof(frame), nullptr, nullptr, nullptr);
      clock.AdvanceTimeMilliseconds(1);
    }
  });
  std::thread paced([&] {
    ThreadedPacer::Queued queued;
    while (running) {
      while (pacer.Take(&queued)) {
        module->TimeToSendPacket(queued.ssrc, queued.sequence_number, queued.capture_time_ms,
                                 queued.retransmission, PacedPacketInfo());
      }
      module->TimeToSendPadding(60, PacedPacketInfo());
    }
    while (pacer.Take(&queued)) {
      module->TimeToSendPacket(queued.ssrc, queued.sequence_number, queued.capture_time_ms,
                               queued.retransmission, PacedPacketInfo());
    }
  });
  std::thread network([&] {
    while (running) {
      const uint16_t sent = static_cast<uint16_t>(module->SequenceNumber() - first_number);
      if (sent < 20) continue;
      const std::vector<uint8_t> packet = ReportAndNack(static_cast<uint16_t>(first_number + sent - 15));
      module->IncomingRtcpPacket(packet.data(), packet.size());
      ++resends_asked;
    }
  });
  std::thread process([&] {
    while (running) {
      module->Process();
      int64_t rtt = 0;
      module->RTT(kRemoteSsrc, &rtt, nullptr, nullptr, nullptr);
      StreamDataCounters rtp, rtx;
      module->GetSendStreamDataCounters(&rtp, &rtx);
    }
  });
  encoder.join();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    StreamDataCounters rtp, rtx;
    module->GetSendStreamDataCounters(&rtp, &rtx);
    if (rtp.retransmitted.packets > 0 || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::yield();
  }
  running = false;
  paced.join();
  network.join();
  process.join();

  StreamDataCounters rtp, rtx;
  module->GetSendStreamDataCounters(&rtp, &rtx);
  // Every frame left, besides the resends and padding.
  EXPECT_GE(static_cast<int>(rtp.transmitted.packets), kFrames);
  EXPECT_GT(resends_asked.load(), 0);
  EXPECT_GT(rtp.retransmitted.packets, 0u);
  EXPECT_GT(transport.rtcp.load(), 0);
}

}  // namespace
}  // namespace webrtc
