// An audio module A sends PCMU to a receive-only module B over a lossy
// path on the fake clock; B keeps receive statistics and NACKs its gaps,
// A resends from its history. What the path did is checked against A's RTT,
// A's resend spacing, B's cumulative loss and, read by tshark from a
// capture of the run, B's NACKs.

#include <stdio.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/lossy_link.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_reader.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_module.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/rtc_base/sequence_number_order.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrcA = 0x0A0A0A0A;
constexpr uint32_t kSsrcB = 0x0B0B0B0B;
constexpr int8_t kPcmuPayloadType = 0;
constexpr size_t kFrameBytes = 160;  // 20 ms of PCMU.
constexpr int64_t kFrameIntervalMs = 20;
constexpr int64_t kSendMs = 10000;
constexpr int64_t kDrainMs = 1500;
constexpr int64_t kOneWayDelayMs = 20;
// B looks at its gaps every kNackIntervalMs and asks for a number once it
// has been missing kNackWaitMs; the scenario says how often it asks again
// and when it gives up.
constexpr int64_t kNackWaitMs = 10;
constexpr int64_t kNackIntervalMs = 10;
constexpr uint32_t kRetransmissionRateBps = 200000;

const kiv_test::PcapWriter::Endpoint kRtpA{"127.0.0.1", 5004};
const kiv_test::PcapWriter::Endpoint kRtpB{"127.0.0.2", 5004};
const kiv_test::PcapWriter::Endpoint kRtcpA{"127.0.0.1", 5005};
const kiv_test::PcapWriter::Endpoint kRtcpB{"127.0.0.2", 5005};

struct Scenario {
  const char* name;
  kiv_test::LossyLink::Impairments rtp;  // A to B; RTCP only loses and delays.
  uint64_t seed;
  int64_t nack_again_ms;  // B's spacing of NACKs of one number.
  int64_t nack_give_up_ms;
};

// Every impairment, and B asking every 10 ms: A's resend spacing does the
// work, and copies arrive (duplicates, resends of held-back originals).
// Loss and delay only, B asking every 50 ms and twice at most: no copies,
// and some numbers are never repaired.
const Scenario kScenarios[] = {
    {"AllImpairments", {0.10, kOneWayDelayMs, 0.03, 25, 0.01}, 7, 10, 1000},
    {"LossAndDelay", {0.10, kOneWayDelayMs}, 11, 50, 100},
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

class RtpRtcpLoopbackTest : public ::testing::TestWithParam<Scenario> {
 protected:
  RtpRtcpLoopbackTest()
      : clock_(1000000000),
        pcap_(dir_.File("loopback.pcap"), &clock_),
        rate_limiter_(&clock_, 1000),
        receive_statistics_(RtpReceiveStatistics::Create(&clock_)),
        parser_(RtpHeaderParser::Create()),
        rtp_a_to_b_(&clock_, GetParam().rtp, GetParam().seed,
                    [this](const uint8_t* data, size_t size) { DeliverRtpToB(data, size); }),
        // RTCP takes a path of the same delay and loss that keeps its
        // order, so that the RTT is the path's.
        rtcp_a_to_b_(&clock_, {0.10, kOneWayDelayMs}, 8,
                     [this](const uint8_t* data, size_t size) { b_->IncomingRtcpPacket(data, size); }),
        rtcp_b_to_a_(&clock_, {0.10, kOneWayDelayMs}, 9,
                     [this](const uint8_t* data, size_t size) { a_->IncomingRtcpPacket(data, size); }) {
    rate_limiter_.SetMaxRate(kRetransmissionRateBps);
    a_transport_.rtp = [this](const uint8_t* data, size_t size) { SendRtpFromA(data, size); };
    a_transport_.rtcp = [this](const uint8_t* data, size_t size) {
      pcap_.WriteUdp(kRtcpA, kRtcpB, data, size);
      rtcp_a_to_b_.Send(data, size);
    };
    b_transport_.rtp = [](const uint8_t*, size_t) { ADD_FAILURE() << "B sends no RTP"; };
    b_transport_.rtcp = [this](const uint8_t* data, size_t size) {
      pcap_.WriteUdp(kRtcpB, kRtcpA, data, size);
      rtcp_b_to_a_.Send(data, size);
    };

    RtpRtcpModuleConfig a;
    a.audio = true;
    a.clock = &clock_;
    a.outgoing_transport = &a_transport_;
    a.retransmission_rate_limiter = &rate_limiter_;
    a.flags.h5_compatible = &h5_compatible_;
    a_ = RtpRtcpModule::Create(a);
    a_->SetSSRC(kSsrcA);
    a_->SetRemoteSSRC(kSsrcB);
    a_->SetRTCPStatus(RtcpMode::kCompound);
    a_->SetCNAME("a@loopback");
    EXPECT_EQ(0, a_->RegisterSendPayload("PCMU", kPcmuPayloadType, 8000, 1, 64000));
    a_->SetStorePacketsStatus(true, 600);
    a_->SetSequenceNumber(65300);  // The run crosses 65535 -> 0.
    a_->SetSendingStatus(true);

    RtpRtcpModuleConfig b;
    b.audio = true;
    b.receiver_only = true;
    b.clock = &clock_;
    b.outgoing_transport = &b_transport_;
    b.receive_statistics = receive_statistics_.get();
    b_ = RtpRtcpModule::Create(b);
    b_->SetSSRC(kSsrcB);
    b_->SetRemoteSSRC(kSsrcA);
    b_->SetRTCPStatus(RtcpMode::kCompound);
    b_->SetCNAME("b@loopback");
  }

  void SendRtpFromA(const uint8_t* data, size_t size) {
    RtpHeaderInfo header;
    ASSERT_TRUE(parser_->Parse(data, size, &header));
    std::vector<int64_t>& sends = a_sends_[header.sequence_number];
    sends.push_back(clock_.TimeInMilliseconds());
    pcap_.WriteUdp(kRtpA, kRtpB, data, size);
    const kiv_test::LossyLink::Fate fate = rtp_a_to_b_.Send(data, size);
    if (sends.size() == 1 && fate == kiv_test::LossyLink::Fate::kDropped) {
      dropped_originals_.insert(header.sequence_number);
    }
    if (sends.size() == 1 && fate == kiv_test::LossyLink::Fate::kReordered) {
      reordered_originals_.insert(header.sequence_number);
    }
  }

  // B's receive path: statistics for every arrival, its own gap list.
  void DeliverRtpToB(const uint8_t* data, size_t size) {
    RtpHeaderInfo header;
    ASSERT_TRUE(parser_->Parse(data, size, &header));
    header.payload_type_frequency = 8000;
    receive_statistics_->IncomingPacket(header, size, false);
    const uint16_t number = header.sequence_number;
    ++arrivals_[number];
    missing_.erase(number);
    if (!have_highest_) {
      have_highest_ = true;
      highest_ = number;
      return;
    }
    if (!IsNewerSequenceNumber(number, highest_)) return;
    for (uint16_t gap = highest_ + 1; gap != number; ++gap) {
      missing_[gap] = {clock_.TimeInMilliseconds(), -1};
    }
    highest_ = number;
  }

  // A failed run keeps its capture.
  void TearDown() override {
    if (HasFailure()) {
      dir_.Keep();
      ADD_FAILURE() << "capture kept: " << dir_.File("loopback.pcap");
    }
  }

  void NackGapsFromB() {
    const int64_t now_ms = clock_.TimeInMilliseconds();
    std::vector<uint16_t> list;
    for (auto it = missing_.begin(); it != missing_.end();) {
      Gap& gap = it->second;
      const int64_t missing_ms = now_ms - gap.since_ms;
      if (missing_ms >= GetParam().nack_give_up_ms) {
        it = missing_.erase(it);
        continue;
      }
      if (missing_ms >= kNackWaitMs &&
          (gap.last_nack_ms < 0 || now_ms - gap.last_nack_ms >= GetParam().nack_again_ms)) {
        list.push_back(it->first);
        gap.last_nack_ms = now_ms;
      }
      ++it;
    }
    if (!list.empty()) b_->SendNACK(list.data(), static_cast<uint16_t>(list.size()));
  }

  void RunCall() {
    uint32_t rtp_timestamp = 0;
    const uint8_t frame[kFrameBytes] = {0x7F};
    for (int64_t t = 0; t < kSendMs + kDrainMs; ++t) {
      if (t < kSendMs && t % kFrameIntervalMs == 0) {
        ASSERT_TRUE(a_->SendOutgoingData(1, kPcmuPayloadType, rtp_timestamp += kFrameBytes, 0, frame,
                                         sizeof(frame), nullptr, nullptr, nullptr));
      }
      if (t % kNackIntervalMs == 0) NackGapsFromB();
      if (a_->TimeUntilNextProcess() <= 0) a_->Process();
      if (b_->TimeUntilNextProcess() <= 0) b_->Process();
      clock_.AdvanceTimeMilliseconds(1);
      rtp_a_to_b_.DeliverDue();
      rtcp_a_to_b_.DeliverDue();
      rtcp_b_to_a_.DeliverDue();
      int64_t rtt = 0;
      if (first_rtt_ms_ < 0 && a_->RTT(kSsrcB, &rtt, nullptr, nullptr, nullptr) == 0 && rtt > 0) {
        first_rtt_ms_ = clock_.TimeInMilliseconds();
      }
    }
    // B's last report counts everything that came.
    ASSERT_EQ(0, b_->SendRTCP(kRtcpRr));
    ASSERT_TRUE(pcap_.Close());
  }

  SimulatedClock clock_;
  kiv_test::ScopedTempDir dir_;
  kiv_test::PcapWriter pcap_;
  RateLimiter rate_limiter_;
  std::atomic<bool> h5_compatible_{true};
  std::unique_ptr<RtpReceiveStatistics> receive_statistics_;
  std::unique_ptr<RtpHeaderParser> parser_;
  test::FunctionTransport a_transport_;
  test::FunctionTransport b_transport_;
  kiv_test::LossyLink rtp_a_to_b_;
  kiv_test::LossyLink rtcp_a_to_b_;
  kiv_test::LossyLink rtcp_b_to_a_;
  std::unique_ptr<RtpRtcpModule> a_;
  std::unique_ptr<RtpRtcpModule> b_;

  std::map<uint16_t, std::vector<int64_t>> a_sends_;  // Number -> send times.
  std::set<uint16_t> dropped_originals_;
  std::set<uint16_t> reordered_originals_;
  std::map<uint16_t, int> arrivals_;  // Number -> copies that reached B.
  struct Gap {
    int64_t since_ms;
    int64_t last_nack_ms;
  };
  std::map<uint16_t, Gap> missing_;
  bool have_highest_ = false;
  uint16_t highest_ = 0;
  int64_t first_rtt_ms_ = -1;
};

TEST_P(RtpRtcpLoopbackTest, RepairsWhatItCanAndCountsTheRest) {
  RunCall();
  ASSERT_FALSE(HasFailure());

  // RTT from B's report blocks: twice the one-way delay.
  int64_t rtt = 0, avg = 0, min = 0, max = 0;
  ASSERT_EQ(0, a_->RTT(kSsrcB, &rtt, &avg, &min, &max));
  EXPECT_NEAR(40, rtt, 1);
  EXPECT_NEAR(40, avg, 1);
  EXPECT_NEAR(40, min, 1);
  EXPECT_NEAR(40, max, 1);
  ASSERT_GT(first_rtt_ms_, 0);

  // Each number is resent at most once per RTT + 5 ms once A knows the RTT
  // (before, resends of one number are still 5 ms apart).
  size_t resent = 0;
  for (const auto& entry : a_sends_) {
    const std::vector<int64_t>& sends = entry.second;
    resent += sends.size() - 1;
    for (size_t i = 1; i < sends.size(); ++i) {
      const int64_t spacing_ms = sends[i] - sends[i - 1];
      const int64_t minimum_ms = sends[i - 1] >= first_rtt_ms_ ? 40 + 5 - 1 : 5;
      EXPECT_GE(spacing_ms, minimum_ms) << "number " << entry.first << " resend " << i;
    }
  }
  EXPECT_GE(resent, dropped_originals_.size());

  // B's cumulative loss is RFC 3550's: the numbers never delivered less the
  // extra copies (link duplicates, resends of late originals) counted as
  // received. The numbers span the first to the highest that arrived.
  const uint16_t first = arrivals_.count(65300) ? 65300 : 65301;
  uint32_t never_delivered = 0;
  uint32_t extra_copies = 0;
  for (uint16_t number = first; number != static_cast<uint16_t>(highest_ + 1); ++number) {
    const auto it = arrivals_.find(number);
    if (it == arrivals_.end()) {
      ++never_delivered;
    } else {
      extra_copies += it->second - 1;
    }
  }
  RtcpStatistics statistics;
  ASSERT_TRUE(receive_statistics_->GetStatistician(kSsrcA)->GetStatistics(&statistics, false));
  EXPECT_EQ(never_delivered > extra_copies ? never_delivered - extra_copies : 0, statistics.cumulative_lost)
      << never_delivered << " never delivered, " << extra_copies << " extra copies";
  EXPECT_LT(never_delivered, dropped_originals_.size() / 4);  // Most losses repaired.
  if (GetParam().rtp.duplicate == 0 && GetParam().rtp.reorder == 0) {
    // Without copies: exactly the numbers never delivered, and some are.
    EXPECT_EQ(0u, extra_copies);
    EXPECT_GT(never_delivered, 0u);
  }
  std::printf("originals dropped %zu, resends %zu, never delivered %u, extra copies %u, "
              "cumulative lost %u, rtt %lld ms\n",
              dropped_originals_.size(), resent, never_delivered, extra_copies, statistics.cumulative_lost,
              static_cast<long long>(avg));
  std::vector<RTCPReportBlock> blocks;
  ASSERT_EQ(0, a_->RemoteRTCPStat(&blocks));
  ASSERT_FALSE(blocks.empty());

  // tshark reads B's NACKs: every original the path dropped is named by a
  // PID or a BLP bit, and nothing else but held-back originals (asked for
  // before they arrived). tshark lists each number a BLP bit names as one
  // more PID field ("Frame N also lost"), so the PID fields are all named
  // numbers; the BLPs are checked to name some.
  const std::vector<std::vector<std::string>> rows = kiv_test::TsharkFieldTable(
      dir_.File("loopback.pcap"), "rtcp.rtpfb.nack_pid", {"rtcp.rtpfb.nack_pid", "rtcp.rtpfb.nack_blp"},
      {"udp.port==5005,rtcp"});
  ASSERT_FALSE(rows.empty());
  std::set<uint16_t> named;
  bool some_blp_names_a_number = false;
  for (const std::vector<std::string>& row : rows) {
    ASSERT_EQ(2u, row.size());
    std::stringstream pids(row[0]), blps(row[1]);
    for (std::string item; std::getline(pids, item, ',');) {
      named.insert(static_cast<uint16_t>(std::stoul(item, nullptr, 0)));
    }
    for (std::string item; std::getline(blps, item, ',');) {
      some_blp_names_a_number |= std::stoul(item, nullptr, 0) != 0;
    }
  }
  EXPECT_TRUE(some_blp_names_a_number);
  for (uint16_t number : dropped_originals_) {
    if (IsNewerSequenceNumber(number, highest_)) continue;  // After B's last arrival.
    if (number == 65300 && !arrivals_.count(65300)) continue;  // Before B's first.
    EXPECT_TRUE(named.count(number)) << "dropped " << number << " never NACKed";
  }
  for (uint16_t number : named) {
    EXPECT_TRUE(dropped_originals_.count(number) || reordered_originals_.count(number))
        << "NACKed " << number << ", which the path neither dropped nor held back";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, RtpRtcpLoopbackTest, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace webrtc
