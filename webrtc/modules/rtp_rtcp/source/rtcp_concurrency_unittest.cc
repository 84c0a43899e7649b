// The RTCP receiver and sender of one module used from three threads at once:
// incoming packets, getters, and TMMBR sends that read the receiver's
// bounding set with the sender's lock held (sender, then receiver, then the
// receiver's feedback lock). Meant to run under TSan as well.

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/compound_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/rtcp_packet_test_util.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sdes.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/sender_report.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbn.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/tmmbr.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_sender.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Sets how many times each of the three thread loops runs, and so also the exact totals expected
// of the counters after the joins.
constexpr uint32_t kLocalSsrc = 0x1000;
constexpr uint32_t kRemoteSsrc = 0x2000;
constexpr int kRounds = 2000;

// The module's share of the wiring: the receiver's bounding set goes to the
// sender, and the sender reads the receiver's set back.
class Module : public RTCPReceiver::ModuleRtpRtcp, public RTCPSender::ModuleRtcp {
 public:
  // Runs on whichever thread the receiver calls back from, so it can meet a SendRTCP call in
  // progress on the sending thread.
  void SetTmmbn(std::vector<rtcp::TmmbItem> bounding_set) override { sender->SetTmmbn(std::move(bounding_set)); }
  void OnRequestSendReport() override {}
  bool NackResponseTimedOut() override { return false; }
  void OnReceivedNack(const std::vector<uint16_t>&) override {}
  void OnReceivedRtcpReportBlocks(const ReportBlockList&) override {}
  // Closes the loop from sender back to receiver. During a TMMBR send this call takes the
  // receiver's locks while the sender's is held, so receiver code that called into the sender with
  // its own lock held would reverse the order and could deadlock.
  std::vector<rtcp::TmmbItem> BoundingSet(bool* tmmbr_owner) override { return receiver->BoundingSet(tmmbr_owner); }

  RTCPSender* sender = nullptr;
  RTCPReceiver* receiver = nullptr;
};

class CountingStatistics : public RtcpStatisticsCallback {
 public:
  void StatisticsUpdated(const RtcpStatistics&, uint32_t) override {}
  void CNameChanged(const char*, uint32_t) override { ++cnames; }
  // Atomic because the callback runs while other threads are active; the test reads it after the
  // joins.
  std::atomic<int> cnames{0};
};

TEST(RtcpConcurrencyTest, PacketsGettersAndTmmbrSendsOnThreeThreads) {
  // Nothing advances this clock, so simulated time stands still and the received TMMBR and TMMBN
  // entries cannot age out while UpdateTmmbrTimers runs.
  SimulatedClock clock(1000000000);
  test::CountingTransport transport;
  Module module;
  RTCPReceiver receiver(&clock, false, nullptr, nullptr, nullptr, nullptr, nullptr, &module);
  RTCPSender sender(false, &clock, nullptr, nullptr, &transport);
  // The receiver is built with a pointer to the module, so the module can be given both addresses
  // only afterwards. They are plain pointers and must be set before the threads start.
  module.sender = &sender;
  module.receiver = &receiver;
  receiver.SetSsrcs(kLocalSsrc, {kLocalSsrc});
  receiver.SetRemoteSSRC(kRemoteSsrc);
  sender.SetSSRC(kLocalSsrc);
  sender.SetRemoteSSRC(kRemoteSsrc);
  sender.SetRTCPStatus(RtcpMode::kReducedSize);
  sender.SetLastRtpTime(0, -1, 100);
  sender.SetTargetBitrate(200000);
  CountingStatistics statistics;
  receiver.RegisterRtcpStatisticsCallback(&statistics);

  // One compound packet touches several parts of the receiver's state: sender info, CNAME, the
  // TMMBR request and the bounding set. Both TMMB items name the local SSRC, which is what makes
  // this end an owner in the final check.
  rtcp::SenderReport sr;
  sr.SetSenderSsrc(kRemoteSsrc);
  rtcp::Sdes sdes;
  sdes.AddCName(kRemoteSsrc, "remote");
  rtcp::Tmmbr tmmbr;
  tmmbr.SetSenderSsrc(kRemoteSsrc);
  tmmbr.AddTmmbr(rtcp::TmmbItem(kLocalSsrc, 300000, 40));
  rtcp::Tmmbn tmmbn;
  tmmbn.SetSenderSsrc(kRemoteSsrc);
  tmmbn.AddTmmbn(rtcp::TmmbItem(kLocalSsrc, 300000, 40));
  rtcp::CompoundPacket compound;
  compound.Append(&sr);
  compound.Append(&sdes);
  compound.Append(&tmmbr);
  compound.Append(&tmmbn);
  // Serialized once, before the threads start. The incoming thread then reads constant bytes and
  // shares none of the packet objects.
  const std::vector<uint8_t> packet = rtcp::BuildOne(compound);
  ASSERT_FALSE(packet.empty());

  std::atomic<int> getter_rounds{0};
  std::atomic<int> tmmbr_sends{0};
  std::thread incoming([&] {
    for (int i = 0; i < kRounds; ++i)
      EXPECT_TRUE(receiver.IncomingPacket(packet.data(), packet.size()));
  });
  // The results are ignored because they depend on how the threads interleave. The calls are here
  // to contend with IncomingPacket for the same state.
  std::thread getters([&] {
    char cname[RTCPReceiver::kCnameSize];
    std::vector<RTCPReportBlock> blocks;
    for (int i = 0; i < kRounds; ++i) {
      receiver.CNAME(kRemoteSsrc, cname);
      receiver.StatisticsReceived(&blocks);
      receiver.TmmbrReceived();
      receiver.UpdateTmmbrTimers();
      bool owner;
      receiver.BoundingSet(&owner);
      RTCPSenderInfo info;
      receiver.SenderInfoReceived(&info);
      receiver.GetRtcpStatisticsCallback();
      ++getter_rounds;
    }
  });
  std::thread sends([&] {
    RTCPSender::FeedbackState state;
    // Gives SendRTCP its way to the receiver: the sender asks this module for the bounding set,
    // and the module forwards the question.
    state.module = &module;
    for (int i = 0; i < kRounds; ++i) {
      sender.SendRTCP(state, kRtcpTmmbr);
      ++tmmbr_sends;
    }
  });
  // The lambdas capture locals by reference, so the three threads must end before the checks below
  // and before those locals are destroyed.
  incoming.join();
  getters.join();
  sends.join();

  EXPECT_EQ(getter_rounds.load(), kRounds);
  EXPECT_EQ(tmmbr_sends.load(), kRounds);
  // Each incoming packet carries one CNAME chunk, so 2000 packets give 2000 callbacks; a lower
  // count would mean a lost packet or a lost notification.
  EXPECT_EQ(statistics.cnames.load(), kRounds);
  EXPECT_GT(transport.rtcp.load(), 0);
  bool owner = false;
  // The same single-item TMMBN arrives in each round and replaces rather than accumulates, so one
  // entry remains.
  EXPECT_EQ(receiver.BoundingSet(&owner).size(), 1u);
  EXPECT_TRUE(owner);
}

}  // namespace
}  // namespace webrtc
