/*
 * Checks the statistics collector from outside: a test scripts the source and the fake media
 * channels, refreshes, and compares the resulting reports, log lines and fetch counts. Two kinds
 * of refresh are covered. The blocking one fetches during the call, while the non-blocking one
 * starts a network cycle and a worker cycle and builds reports from what they have already
 * delivered. Tests of the second kind therefore refresh once, flush the threads, step the clock
 * and refresh again. Since refreshes less than 50 ms apart are refused, a clock step stands
 * between refreshes that are both meant to run.
 */
#include "webrtc/pc/statscollector.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/mediastream.h"
#include "webrtc/pc/opensslfingerprint.h"
#include "webrtc/pc/statscollector_testsupport.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace webrtc {
namespace {

using StatsCollectorTest = StatsCollectorFixture;

// A data channel of tests: only what statistics read.
class ScriptedDataChannel : public DataChannelInterface {
 public:
  // The values are fixed at construction, so a test that wants another state needs another
  // channel.
  ScriptedDataChannel(int id, const std::string& label, DataState state)
      : id_(id), label_(label), state_(state) {}
  void RegisterObserver(DataChannelObserver*) override {}
  void UnregisterObserver() override {}
  std::string label() const override { return label_; }
  bool reliable() const override { return true; }
  bool ordered() const override { return true; }
  uint16_t maxRetransmitTime() const override { return 0; }
  uint16_t maxRetransmits() const override { return 0; }
  // Derived from the label, so label "chat" must show up as protocol "proto-chat" and the two
  // values cannot be mistaken for each other in a report.
  std::string protocol() const override { return "proto-" + label_; }
  bool negotiated() const override { return false; }
  int id() const override { return id_; }
  DataState state() const override { return state_; }
  uint32_t messages_sent() const override { return 0; }
  uint64_t bytes_sent() const override { return 0; }
  uint32_t messages_received() const override { return 0; }
  uint64_t bytes_received() const override { return 0; }
  uint64_t buffered_amount() const override { return 0; }
  void Close() override {}
  bool Send(const DataBuffer&) override { return false; }

 private:
  const int id_;
  const std::string label_;
  const DataState state_;
};

// The defaults suit tests that do not look at network type or priority. The id matters more:
// candidate reports are looked up by it, so two candidates meant to have separate reports need
// different ids.
cricket::Candidate MakeCandidate(const std::string& id, const std::string& ip,
                                 int port, const std::string& type,
                                 rtc::AdapterType adapter = rtc::ADAPTER_TYPE_UNKNOWN,
                                 uint32_t priority = 100) {
  cricket::Candidate candidate;
  candidate.set_id(id);
  candidate.set_address(rtc::SocketAddress(ip, port));
  candidate.set_type(type);
  candidate.set_protocol("udp");
  candidate.set_priority(priority);
  candidate.set_network_type(adapter);
  return candidate;
}

// Writable and receiving are set to opposite values on purpose of comparison: a pair report that
// swapped them would show "true" and "false" the wrong way round. The counters keep their defaults
// until a test sets them.
cricket::ConnectionInfo MakeConnection(const cricket::Candidate& local,
                                       const cricket::Candidate& remote,
                                       bool best) {
  cricket::ConnectionInfo info;
  info.best_connection = best;
  info.writable = true;
  info.receiving = false;
  info.local_candidate = local;
  info.remote_candidate = remote;
  return info;
}

// Pins the gate at its edge for both kinds of refresh: 49 ms after a refresh the next one is
// refused, and at exactly 50 ms it runs. Each case makes its own starting refresh, so the cases do
// not depend on their order.
TEST_F(StatsCollectorTest, RefreshesLessThan50MsApartAreTurnedAway) {
  // The first refresh of either kind always runs.
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  double last = collector_->last_refresh_time();
  // The fixture has moved the clock to 1000 ms, and the recorded time is the collector's wall
  // clock, not the fake clock's own reading.
  EXPECT_EQ(last, FakeClockStatsCollector::kStartMs + 1000);

  const struct {
    bool blocking;
    int after_ms;
    bool runs;
  } cases[] = {{true, 49, false}, {true, 50, true}, {false, 49, false},
               {false, 50, true}, {true, 1, false}, {false, 1000, true}};
  auto refresh = [this](bool blocking) {
    if (blocking)
      collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
    else
      collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.blocking ? "blocking" : "non-blocking") +
                 " after " + std::to_string(c.after_ms) + " ms");
    // A refresh that runs, then the one under test.
    clock_.AdvanceTimeMillis(1000);
    refresh(c.blocking);
    // The fake clock stands still between calls, so the time read here equals the time the refresh
    // recorded, and exact comparison of doubles works.
    last = collector_->GetTimeNow();
    // If this refresh had been refused, the distance to the next one would be wrong and the rest
    // of the case would mean nothing, hence ASSERT.
    ASSERT_EQ(collector_->last_refresh_time(), last);
    clock_.AdvanceTimeMillis(c.after_ms);
    // Kept as a pointer: in the refused cases the lookup must give the very same report object,
    // not merely an equal one.
    const StatsReport* session = Report(StatsReport::NewTypedId(
        StatsReport::kStatsReportTypeSession, "session1"));
    // Taken after the starting refresh, so a difference can come from the refresh under test
    // alone.
    const int fetches = source_->blocking_fetches.load();
    refresh(c.blocking);
    const double now = collector_->GetTimeNow();
    if (c.runs) {
      EXPECT_EQ(collector_->last_refresh_time(), now);
      EXPECT_EQ(Report(StatsReport::NewTypedId(StatsReport::kStatsReportTypeSession,
                                               "session1"))
                    ->timestamp(),
                now);
    } else {
      // Nothing changes: not the time, not the reports, no fetch.
      EXPECT_EQ(collector_->last_refresh_time(), last);
      EXPECT_EQ(collector_->reports()->Find(StatsReport::NewTypedId(
                    StatsReport::kStatsReportTypeSession, "session1")),
                session);
      EXPECT_EQ(source_->blocking_fetches.load(), fetches);
    }
  }
}

// The refresh time is recorded before the session is looked for. So a refresh without a session
// uses up its turn at the gate although it makes no report, not even the session's own.
TEST_F(StatsCollectorTest, NoSessionStopsAfterTheGate) {
  source_->has_session_ = false;
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  EXPECT_NE(collector_->last_refresh_time(), 0);
  EXPECT_EQ(collector_->reports()->size(), 0u);
  StatsReports reports;
  // A null track asks for all reports, so an empty result here agrees with the size checked above.
  collector_->GetStats(nullptr, &reports);
  EXPECT_TRUE(reports.empty());
}

// Follows one transport from scripted numbers to report texts, then refreshes again to see which
// reports are renewed. Nearly every counter has a value of its own, so a value written under the
// wrong name shows up as a mismatch.
TEST_F(StatsCollectorTest, BlockingRefreshReportsTransportsPairsAndCandidates) {
  cricket::Candidate local = MakeCandidate("L1", "192.168.1.5", 5000,
                                           cricket::PRFLX_PORT_TYPE,
                                           rtc::ADAPTER_TYPE_WIFI, 1234);
  cricket::Candidate remote =
      MakeCandidate("R1", "10.0.0.9", 6000, cricket::RELAY_PORT_TYPE);
  cricket::ConnectionInfo first = MakeConnection(local, remote, true);
  first.rtt = 33;
  first.sent_total_bytes = 1000;
  first.sent_bytes_second = 100;
  first.sent_total_packets = 10;
  first.sent_discarded_packets = 2;
  first.sent_ping_requests_total = 7;
  first.sent_ping_requests_before_first_response = 3;
  first.sent_ping_responses = 4;
  first.recv_total_bytes = 2000;
  first.recv_bytes_second = 200;
  first.recv_ping_requests = 5;
  first.recv_ping_responses = 6;
  first.relay_udp_addresses = "1.1.1.1:3478";
  first.relay_tcp_addresses = "2.2.2.2:443";
  first.turn_refresh_rtt_ms = 77;
  // Both marked best: the later one is the selected pair.
  cricket::ConnectionInfo second = MakeConnection(local, remote, true);
  // The position in this list becomes the last part of the pair's id: |first| is
  // "Conn-transport0-1-0" and |second| is "Conn-transport0-1-1".
  SessionStats stats = OneTransport({first, second});
  cricket::TransportChannelStats& channel =
      stats.transport_stats["transport0"].channel_stats[0];
  // The suites are given as numbers and reported as names; the expected names are checked on the
  // component report below.
  channel.srtp_crypto_suite = 1;
  channel.ssl_cipher_suite = 0xC02B;
  cricket::PortServerReportRecord flagged;
  flagged.server_ip = "1.1.1.1";
  flagged.pending = true;
  cricket::PortServerReportRecord unflagged;
  unflagged.server_ip = "2.2.2.2";
  // The flagged record comes second, so passing on just the first record would not satisfy the
  // check further down.
  channel.relay_port_infos = {unflagged, flagged};
  source_->SetSessionStats(stats);

  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  // Kept to tell later which reports still date from this refresh.
  const double first_time = collector_->last_refresh_time();

  const StatsReport* session = Report(
      StatsReport::NewTypedId(StatsReport::kStatsReportTypeSession, "session1"));
  EXPECT_EQ(Text(session, StatsReport::kStatsValueNameInitiator), "true");

  const StatsReport* component =
      Report(StatsReport::NewComponentId("transport0", 1));
  EXPECT_EQ(Text(component, StatsReport::kStatsValueNameComponent), "1");
  EXPECT_EQ(Text(component, StatsReport::kStatsValueNameSrtpCipher),
            "AES_CM_128_HMAC_SHA1_80");
  EXPECT_EQ(Text(component, StatsReport::kStatsValueNameDtlsCipher),
            "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256");
  EXPECT_EQ(Text(component, StatsReport::kStatsValueNameSelectedCandidatePairId),
            "Conn-transport0-1-1");
  EXPECT_EQ(component->timestamp(), first_time);

  // Index 0 is |first|, the connection with the counters filled in. It is reported as active too,
  // although the component names the other pair as selected.
  const StatsReport* pair =
      Report(StatsReport::NewCandidatePairId("transport0", 1, 0));
  // The pair carries the short candidate types, such as "prflx", while the candidate's own report
  // spells the same type "peerreflexive".
  const struct {
    StatsReport::StatsValueName name;
    const char* text;
  } pair_values[] = {
      {StatsReport::kStatsValueNameActiveConnection, "true"},
      {StatsReport::kStatsValueNameReadable, "false"},
      {StatsReport::kStatsValueNameWritable, "true"},
      {StatsReport::kStatsValueNameChannelId, "Channel-transport0-1"},
      {StatsReport::kStatsValueNameLocalCandidateId, "Cand-L1"},
      {StatsReport::kStatsValueNameRemoteCandidateId, "Cand-R1"},
      {StatsReport::kStatsValueNameBytesReceived, "2000"},
      {StatsReport::kStatsValueNameBytesReceivedSecond, "200"},
      {StatsReport::kStatsValueNameBytesSent, "1000"},
      {StatsReport::kStatsValueNameBytesSentSecond, "100"},
      {StatsReport::kStatsValueNamePacketsSent, "10"},
      {StatsReport::kStatsValueNameRtt, "33"},
      {StatsReport::kStatsValueNamePacketsDiscardedOnSend, "2"},
      {StatsReport::kStatsValueNameRequestsSent, "7"},
      {StatsReport::kStatsValueNameConsentRequestsSent, "3"},
      {StatsReport::kStatsValueNameResponsesSent, "4"},
      {StatsReport::kStatsValueNameRequestsReceived, "5"},
      {StatsReport::kStatsValueNameResponsesReceived, "6"},
      {StatsReport::kStatsValueNameLocalAddress, "192.168.1.5:5000"},
      {StatsReport::kStatsValueNameLocalCandidateType, "prflx"},
      {StatsReport::kStatsValueNameRemoteAddress, "10.0.0.9:6000"},
      {StatsReport::kStatsValueNameRemoteCandidateType, "relay"},
      {StatsReport::kStatsValueNameTransportType, "udp"},
      {StatsReport::kStatsValueNameRelayUDPAddress, "1.1.1.1:3478"},
      {StatsReport::kStatsValueNameRelayTCPAddress, "2.2.2.2:443"},
      {StatsReport::kStatsValueNameTurnPortRefreshRtt, "77"},
  };
  for (const auto& value : pair_values)
    EXPECT_EQ(Text(pair, value.name), value.text)
        << StatsReport::Value::DisplayName(value.name);
  // The loop above finds missing or wrong values. The size also catches a value that the report
  // has and the table does not.
  EXPECT_EQ(pair->values().size(), sizeof(pair_values) / sizeof(pair_values[0]));

  const StatsReport* local_report =
      Report(StatsReport::NewCandidateId(true, "L1"));
  EXPECT_EQ(local_report->TypeToString(), std::string("localcandidate"));
  EXPECT_EQ(Text(local_report, StatsReport::kStatsValueNameCandidateType),
            "peerreflexive");
  EXPECT_EQ(Text(local_report, StatsReport::kStatsValueNameNetworkType), "wlan");
  EXPECT_EQ(Text(local_report, StatsReport::kStatsValueNameIpAddress),
            "192.168.1.5");
  EXPECT_EQ(Text(local_report, StatsReport::kStatsValueNamePortNumber), "5000");
  EXPECT_EQ(Text(local_report, StatsReport::kStatsValueNamePriority), "1234");
  EXPECT_EQ(Text(local_report, StatsReport::kStatsValueNameTransport), "udp");
  const StatsReport* remote_report =
      Report(StatsReport::NewCandidateId(false, "R1"));
  EXPECT_EQ(remote_report->TypeToString(), std::string("remotecandidate"));
  EXPECT_EQ(Text(remote_report, StatsReport::kStatsValueNameCandidateType),
            "relayed");
  // The network type is reported for local candidates alone. "(none)" means that the value is
  // absent, not that it is empty.
  EXPECT_EQ(Text(remote_report, StatsReport::kStatsValueNameNetworkType),
            "(none)");

  // Only the flagged allocation reaches the observer.
  ASSERT_EQ(source_->reported_allocations.size(), 1u);
  EXPECT_EQ(source_->reported_allocations[0].server_ip, "1.1.1.1");

  // A later refresh renews pairs but never a candidate report.
  local.set_priority(999);
  // The connection holds a copy of the candidate, so the change has to be copied in again.
  first.local_candidate = local;
  first.rtt = 44;
  SessionStats later = OneTransport({first});
  source_->SetSessionStats(later);
  NextRefreshTime();
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  // Looked up afresh, because a refresh may replace report objects and pointers from before it
  // should not be relied on.
  local_report = Report(StatsReport::NewCandidateId(true, "L1"));
  EXPECT_EQ(Text(local_report, StatsReport::kStatsValueNamePriority), "1234");
  EXPECT_EQ(local_report->timestamp(), first_time);
  pair = Report(StatsReport::NewCandidatePairId("transport0", 1, 0));
  EXPECT_EQ(Text(pair, StatsReport::kStatsValueNameRtt), "44");
  EXPECT_EQ(pair->timestamp(), collector_->last_refresh_time());
  // The pair of the second connection keeps its old values.
  EXPECT_NE(collector_->reports()->Find(
                StatsReport::NewCandidatePairId("transport0", 1, 1)),
            nullptr);
  // With one connection left, the selection moves from index 1 to index 0, even though the report
  // of pair 1 is still in the collection.
  EXPECT_EQ(Text(Report(StatsReport::NewComponentId("transport0", 1)),
                 StatsReport::kStatsValueNameSelectedCandidatePairId),
            "Conn-transport0-1-0");
}

// Runs each candidate type and each adapter type of the table through one refresh. The connections
// share a transport, and their candidates get different ids so that each has a report of its own.
TEST_F(StatsCollectorTest, CandidateAndNetworkTypesAreMapped) {
  const struct {
    std::string type;
    rtc::AdapterType adapter;
    const char* candidate_type;
    const char* network_type;
  } cases[] = {
      {cricket::LOCAL_PORT_TYPE, rtc::ADAPTER_TYPE_UNKNOWN, "host", "unknown"},
      {cricket::STUN_PORT_TYPE, rtc::ADAPTER_TYPE_ETHERNET, "serverreflexive", "lan"},
      {cricket::PRFLX_PORT_TYPE, rtc::ADAPTER_TYPE_WIFI, "peerreflexive", "wlan"},
      {cricket::RELAY_PORT_TYPE, rtc::ADAPTER_TYPE_CELLULAR, "relayed", "wwan"},
      {"other", rtc::ADAPTER_TYPE_VPN, "unknown", "vpn"},
      {cricket::LOCAL_PORT_TYPE, rtc::ADAPTER_TYPE_LOOPBACK, "host", "loopback"},
      {cricket::LOCAL_PORT_TYPE, static_cast<rtc::AdapterType>(3), "host", ""},
  };
  std::vector<cricket::ConnectionInfo> connections;
  int index = 0;
  for (const auto& c : cases) {
    // The id is taken before the increment and the ports after it, so the first case is "l0" on
    // port 1001 and "r0" on port 2001.
    const std::string id = std::to_string(index++);
    connections.push_back(MakeConnection(
        MakeCandidate("l" + id, "1.2.3.4", 1000 + index, c.type, c.adapter),
        MakeCandidate("r" + id, "5.6.7.8", 2000 + index, c.type), false));
  }
  source_->SetSessionStats(OneTransport(connections));
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  // Restarted so that the ids are rebuilt in the same order as above.
  index = 0;
  for (const auto& c : cases) {
    const std::string id = std::to_string(index++);
    SCOPED_TRACE("case " + id);
    const StatsReport* local = Report(StatsReport::NewCandidateId(true, "l" + id));
    const StatsReport* remote =
        Report(StatsReport::NewCandidateId(false, "r" + id));
    EXPECT_EQ(Text(local, StatsReport::kStatsValueNameCandidateType),
              c.candidate_type);
    EXPECT_EQ(Text(remote, StatsReport::kStatsValueNameCandidateType),
              c.candidate_type);
    EXPECT_EQ(Text(local, StatsReport::kStatsValueNameNetworkType),
              c.network_type);
  }
}

// The estimation report is put together from two places: the call gives bandwidths, delay, loss
// and round-trip times, and the video channel adds the bitrates. The second case also shows that a
// round-trip time of zero is reported but not logged.
TEST_F(StatsCollectorTest, BandwidthComesFromTheCallAndTheVideoChannel) {
  const struct {
    int64_t rtt_ms;
    const char* twcc_rtt;
    const char* log_line;  // null: no line
  } cases[] = {
      {40, "40", "twcc_lass_rate 5 twcc_rtt 40twcc_rtt_max40"},
      {0, "0", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("rtt " + std::to_string(c.rtt_ms));
    Call::Stats call;
    call.send_bandwidth_bps = 300000;
    call.recv_bandwidth_bps = 200000;
    call.pacer_delay_ms = 12;
    call.twcc_rtt_ms = c.rtt_ms;
    call.twcc_loss_rate = 5;
    source_->SetCallStats(call);
    // Created anew for each case, so a line logged in the first case cannot be counted in the
    // second.
    kiv_test::CapturingLogSink log;
    NextRefreshTime();
    collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
    const StatsReport* bwe = Report(StatsReport::NewBandwidthEstimationId());
    EXPECT_EQ(bwe->timestamp(), collector_->last_refresh_time());
    EXPECT_EQ(Text(bwe, StatsReport::kStatsValueNameAvailableSendBandwidth), "300000");
    EXPECT_EQ(Text(bwe, StatsReport::kStatsValueNameAvailableReceiveBandwidth),
              "200000");
    EXPECT_EQ(Text(bwe, StatsReport::kStatsValueNameBucketDelay), "12");
    EXPECT_EQ(Text(bwe, StatsReport::kStatsValueNameTwccLossRate), "5");
    EXPECT_EQ(Text(bwe, StatsReport::kStatsValueNameTwccRtt), c.twcc_rtt);
    EXPECT_EQ(Text(bwe, StatsReport::kStatsValueNameTwccRttMax), c.twcc_rtt);
    // Added by the video channel's send streams (the scripted one adds 1000).
    EXPECT_EQ(Text(bwe, StatsReport::kStatsValueNameTransmitBitrate), "1000");
    EXPECT_EQ(Text(bwe, StatsReport::kStatsValueNameTargetEncBitrate), "0");
    if (c.log_line)
      EXPECT_EQ(log.CountExact(c.log_line), 1);
    else
      EXPECT_FALSE(log.Contains("twcc_lass_rate"));
  }
}

// Checks that the blocking refresh and the worker cycle keep separate positions in the round-trip
// maximum. With a shared position, the first to read 250 would leave nothing for the other.
TEST_F(StatsCollectorTest, EachCallReaderGetsTheRttPeakSinceItsOwnLastRead) {
  source_->SetSessionStats(OneTransport());
  // Start the cycles and let the first worker cycle read the call once.
  collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  // The cycle's read happens before the peak is set. That way its next read must find 250 as
  // something new.
  threads_.FlushAll();
  Call::Stats call;
  call.twcc_rtt_ms = 250;
  source_->SetCallStats(call);  // one peak, seen by two readers

  NextRefreshTime();
  // This reader takes the 250 on its own behalf. Its next read, at the end of the test, therefore
  // finds no measurement.
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  EXPECT_EQ(Text(Report(StatsReport::NewBandwidthEstimationId()),
                 StatsReport::kStatsValueNameTwccRttMax),
            "250");
  // The worker cycle is a reader of its own: the refresh took nothing from it.
  clock_.AdvanceTimeMillis(1000);
  // A cycle that fell due queues behind what was posted before its thread
  // read the new time, which on a loaded machine can be a whole flush's
  // worth: flush twice.
  threads_.FlushAll();
  threads_.FlushAll();
  // Does not read the call's maximum anew but reports what the worker cycle stored, so 250 here
  // proves that the cycle got the peak as well.
  collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  EXPECT_EQ(Text(Report(StatsReport::NewBandwidthEstimationId()),
                 StatsReport::kStatsValueNameTwccRttMax),
            "250");
  // No new peak since the refresh's own read.
  NextRefreshTime();
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  // -1 stands for no measurement since this reader's last read, which keeps it apart from a
  // measured maximum of 0.
  EXPECT_EQ(Text(Report(StatsReport::NewBandwidthEstimationId()),
                 StatsReport::kStatsValueNameTwccRttMax),
            "-1");
}

// Looks at the messages themselves instead of their effects: the first non-blocking refresh must
// post exactly one message to each thread, and a second refresh must not post more while the first
// ones are unanswered.
TEST_F(StatsCollectorTest, FirstNonBlockingRefreshPostsBothCyclesOnce) {
  // Threads that do not run yet keep what is posted to them: only the
  // collector posts there.
  std::unique_ptr<rtc::Thread> network = rtc::Thread::Create();
  std::unique_ptr<rtc::Thread> worker = rtc::Thread::Create();
  // Done before the first refresh, since that is when the collector posts. The channels go on
  // using the fixture's threads.
  source_->SetThreads(network.get(), worker.get());
  kiv_test::CapturingLogSink log;

  collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  EXPECT_NE(collector_->reports()->Find(StatsReport::NewTypedId(
                StatsReport::kStatsReportTypeSession, "session1")),
            nullptr);
  // No worker cycle has run, so the refresh finds no bandwidth figures and says so, but the
  // session report is made all the same.
  EXPECT_EQ(log.CountExact("there is no bwe info yet"), 1);

  rtc::MessageList network_messages, worker_messages;
  // A null handler with MQID_ANY matches each queued message. Because a list is passed, the
  // messages are moved into it instead of being discarded, so they can be examined.
  network->Clear(nullptr, rtc::MQID_ANY, &network_messages);
  worker->Clear(nullptr, rtc::MQID_ANY, &worker_messages);
  ASSERT_EQ(network_messages.size(), 1u);
  ASSERT_EQ(worker_messages.size(), 1u);
  EXPECT_EQ(network_messages.front().message_id, 0u);
  EXPECT_STREQ(network_messages.front().posted_from.function_name(),
               "UpdateStatsOnNetworkThread");
  EXPECT_NE(network_messages.front().data, nullptr);  // the channel names
  EXPECT_EQ(worker_messages.front().message_id, 1u);
  // Compared as text, so the expected name has to be spelled as the posting function is.
  EXPECT_STREQ(worker_messages.front().posted_from.function_name(),
               "UpdateStatsOnWokerThread");
  EXPECT_EQ(worker_messages.front().data, nullptr);
  // Taking the message out of the queue also took over its data, and nobody else will free it now.
  delete network_messages.front().data;

  // Before any network result: no second pair of cycles.
  NextRefreshTime();
  // The step above opens the gate, so an empty queue afterwards is due to the cycles already being
  // under way and not to a refused refresh.
  collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  network_messages.clear();
  worker_messages.clear();
  network->Clear(nullptr, rtc::MQID_ANY, &network_messages);
  worker->Clear(nullptr, rtc::MQID_ANY, &worker_messages);
  EXPECT_TRUE(network_messages.empty());
  EXPECT_TRUE(worker_messages.empty());

  // Started only now, after the queues have been examined, so that the collector is destroyed with
  // both threads running.
  network->Start();
  worker->Start();
  // Destroyed here because the source holds plain pointers to the two local threads, which end
  // with this test, before the fixture's destructor runs.
  collector_.reset();
}

// Covers the normal life of the non-blocking refresh: the first call starts the cycles, the flush
// lets them deliver, and the second call turns their results into reports.
TEST_F(StatsCollectorTest, NonBlockingRefreshBuildsFromTheCyclesResults) {
  cricket::Candidate local =
      MakeCandidate("L1", "192.168.1.5", 5000, cricket::LOCAL_PORT_TYPE);
  cricket::Candidate remote =
      MakeCandidate("R1", "10.0.0.9", 6000, cricket::LOCAL_PORT_TYPE);
  source_->SetSessionStats(OneTransport({MakeConnection(local, remote, true)}));
  auto identity = rtc::SSLIdentity::Generate("local", rtc::KeyParams::ECDSA());
  // The transport has a certificate, yet no certificate type is in the expected set below: this
  // kind of refresh leaves certificates out.
  source_->local_certificates["transport0"] =
      rtc::RTCCertificate::Create(std::move(identity));
  cricket::VoiceMediaInfo voice;
  voice.senders.emplace_back();
  voice.senders.back().add_ssrc(11);
  voice.senders.back().bytes_sent = 4321;
  SetVoiceInfo(voice);
  cricket::VideoMediaInfo video;
  video.receivers.emplace_back();
  video.receivers.back().add_ssrc(22);
  video.receivers.back().frames_decoded = 9;
  SetVideoInfo(video);
  // The ssrcs tie the media figures to tracks: 11 is sent and looked up among the local tracks, 22
  // is received and looked up among the remote ones.
  source_->local_tracks[11] = "audio-track";
  source_->remote_tracks[22] = "video-track";
  source_->data_channels.push_back(new rtc::RefCountedObject<ScriptedDataChannel>(
      3, "chat", DataChannelInterface::kOpen));
  rtc::scoped_refptr<MediaStream> stream = MediaStream::Create("stream");
  stream->AddTrack(AudioTrack::Create("audio-track", nullptr).get());
  // This registration is what gives "audio-track" its track report.
  collector_->AddStream(stream.get());

  collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  threads_.FlushAll();  // the first cycles ran
  // The network cycle was handed the channel names along with its message and passed them on to
  // the source.
  EXPECT_EQ(source_->asked_voice_content(), "audio");
  EXPECT_EQ(source_->network_fetches.load(), 1);
  EXPECT_FALSE(source_->fetched_off_network_thread.load());

  NextRefreshTime();
  collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  const double now = collector_->last_refresh_time();
  // A set, because several reports may share a type and just the kinds present matter here.
  std::set<std::string> types;
  for (const StatsReport* report : *collector_->reports())
    types.insert(report->TypeToString());
  // An exact comparison: an unexpected type fails the test just as a missing one does.
  EXPECT_EQ(types, (std::set<std::string>{"googLibjingleSession", "googComponent",
                                          "googCandidatePair", "localcandidate",
                                          "remotecandidate", "VideoBwe", "ssrc",
                                          "googTrack", "datachannel"}));
  EXPECT_EQ(Text(Report(SsrcId(11, StatsReport::kSend)),
                 StatsReport::kStatsValueNameBytesSent),
            "4321");
  EXPECT_EQ(Text(Report(SsrcId(22, StatsReport::kReceive)),
                 StatsReport::kStatsValueNameFramesDecoded),
            "9");
  const StatsReport* data = Report(StatsReport::NewTypedIntId(
      StatsReport::kStatsReportTypeDataChannel, 3));
  EXPECT_EQ(Text(data, StatsReport::kStatsValueNameLabel), "chat");
  EXPECT_EQ(Text(data, StatsReport::kStatsValueNameDatachannelid), "3");
  EXPECT_EQ(Text(data, StatsReport::kStatsValueNameProtocol), "proto-chat");
  EXPECT_EQ(Text(data, StatsReport::kStatsValueNameState), "open");
  EXPECT_EQ(Report(StatsReport::NewTypedId(StatsReport::kStatsReportTypeTrack,
                                           "audio-track"))
                ->timestamp(),
            now);
  // The cycles fetch through the session's threads, never the blocking way.
  EXPECT_EQ(source_->blocking_fetches.load(), 0);
}

// Without a video channel the worker cycle stores nothing, and that includes the voice figures it
// could have had. The non-blocking refresh therefore shows neither an estimation report nor the
// voice ssrc.
TEST_F(StatsCollectorTest, WorkerCycleWithoutVideoWritesNothing) {
  source_->SetSessionStats(OneTransport());
  // Cleared before the first refresh, so that the first worker cycle already finds no video
  // channel.
  source_->video = nullptr;
  cricket::VoiceMediaInfo voice;
  voice.senders.emplace_back();
  voice.senders.back().add_ssrc(11);
  SetVoiceInfo(voice);
  source_->local_tracks[11] = "audio-track";
  collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  threads_.FlushAll();
  // Created after the first refresh, which had no results to use either, so the one line counted
  // below belongs to the second refresh.
  kiv_test::CapturingLogSink log;
  NextRefreshTime();
  collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  EXPECT_EQ(log.CountExact("there is no bwe info yet"), 1);
  EXPECT_EQ(collector_->reports()->Find(StatsReport::NewBandwidthEstimationId()),
            nullptr);
  EXPECT_EQ(collector_->reports()->Find(SsrcId(11, StatsReport::kSend)), nullptr);
  // The blocking refresh still makes the voice reports.
  NextRefreshTime();
  // This kind asks the voice channel during the call and does not depend on the worker cycle's
  // stored results.
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  EXPECT_NE(collector_->reports()->Find(SsrcId(11, StatsReport::kSend)), nullptr);
}

// After closing, the two cycles behave differently: the worker cycle stops reading the call, while
// the network cycle keeps its pace of one fetch each 1000 ms.
TEST_F(StatsCollectorTest, WorkerCycleEndsOnAClosedSessionNetworkCycleGoesOn) {
  source_->SetSessionStats(OneTransport());
  collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  threads_.FlushAll();
  // One read by the first worker cycle. The count must still be 1 at the end.
  EXPECT_EQ(source_->worker_call_reads(), 1);

  // As the peer connection's Close does.
  source_->closed = true;
  collector_->OnSessionClosed();
  kiv_test::CapturingLogSink log;
  NextRefreshTime();
  collector_->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
  EXPECT_EQ(log.CountExact("rtc session is closed"), 1);
  // Taken after the refresh, so the expected increase of 3 comes from the three clock steps alone.
  const int network_fetches = source_->network_fetches.load();
  for (int i = 0; i < 3; ++i) {
    clock_.AdvanceTimeMillis(1000);
    // Flushed at each step, so that one due cycle runs and schedules its successor before the
    // clock moves on.
    threads_.FlushAll();
  }
  EXPECT_EQ(source_->worker_call_reads(), 1);
  EXPECT_EQ(source_->network_fetches.load(), network_fetches + 3);
}

// Asks for the reports of one track and checks which ones are picked. The collection also holds
// ssrc 2, which belongs to track "v1" and has to stay out of the answer for "a1".
TEST_F(StatsCollectorTest, ReportsOfATrackAreItsSessionTrackAndLocalSsrcs) {
  rtc::scoped_refptr<VideoTrackSource> source =
      new rtc::RefCountedObject<VideoTrackSource>(nullptr, false);
  rtc::scoped_refptr<MediaStream> stream = MediaStream::Create("stream");
  rtc::scoped_refptr<AudioTrack> audio = AudioTrack::Create("a1", nullptr);
  stream->AddTrack(audio.get());
  rtc::scoped_refptr<VideoTrack> video =
      VideoTrack::Create("v1", source.get(), nullptr);
  stream->AddTrack(video.get());
  collector_->AddStream(stream.get());
  EXPECT_TRUE(collector_->IsValidTrack("a1"));
  EXPECT_TRUE(collector_->IsValidTrack("v1"));
  EXPECT_FALSE(collector_->IsValidTrack("x"));

  source_->SetSessionStats(OneTransport());
  cricket::VoiceMediaInfo voice;
  voice.senders.emplace_back();
  voice.senders.back().add_ssrc(1);
  // Adds figures from the remote side for the same ssrc 1. The expected list names just
  // "ssrc_1_send", so a remote report for that ssrc does not belong to a track's answer.
  voice.senders.back().remote_stats.push_back({1, 5.0});
  voice.receivers.emplace_back();
  voice.receivers.back().add_ssrc(2);
  SetVoiceInfo(voice);
  source_->local_tracks[1] = "a1";
  source_->remote_tracks[2] = "v1";
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);

  StatsReports reports;
  collector_->GetStats(audio.get(), &reports);
  std::vector<std::string> ids;
  for (const StatsReport* report : reports)
    ids.push_back(report->id()->ToString());
  // A vector and not a set, so the order is part of the check: session first, then the track, then
  // its ssrc.
  EXPECT_EQ(ids, (std::vector<std::string>{"googLibjingleSession_session1",
                                           "googTrack_a1", "ssrc_1_send"}));

  rtc::scoped_refptr<AudioTrack> unknown = AudioTrack::Create("x", nullptr);
  reports.clear();
  collector_->GetStats(unknown.get(), &reports);
  // ASSERT, because the next line reads element 0. A track the collector does not know still gets
  // the session report.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0]->id()->ToString(), "googLibjingleSession_session1");

  reports.clear();
  // Null means no selection, so the number of reports equals that of the whole collection.
  collector_->GetStats(nullptr, &reports);
  EXPECT_EQ(reports.size(), collector_->reports()->size());
}

// Follows the component's certificate ids to their reports and recomputes each fingerprint from
// the reported DER bytes with OpenSSL, so the expected value does not come from the collector.
TEST_F(StatsCollectorTest, CertificateReportsCarryTheDerThatOpensslFingerprints) {
  source_->SetSessionStats(OneTransport());
  // Two key types, ECDSA on the local side and RSA on the remote side, take the same path through
  // the loop below.
  source_->local_certificates["transport0"] = rtc::RTCCertificate::Create(
      rtc::SSLIdentity::Generate("local", rtc::KeyParams::ECDSA()));
  source_->remote_certificates["transport0"] = rtc::RTCCertificate::Create(
      rtc::SSLIdentity::Generate("remote", rtc::KeyParams::RSA()));
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);

  const StatsReport* component =
      Report(StatsReport::NewComponentId("transport0", 1));
  for (StatsReport::StatsValueName name :
       {StatsReport::kStatsValueNameLocalCertificateId,
        StatsReport::kStatsValueNameRemoteCertificateId}) {
    // The value is a reference to another report. Its id_val is used for the lookup, which shows
    // that the link leads to a report that exists.
    const StatsReport::Value* id = component->FindValue(name);
    ASSERT_NE(id, nullptr);
    const StatsReport* certificate = Report(id->id_val());
    ASSERT_NE(certificate, nullptr);
    const std::string fingerprint =
        Text(certificate, StatsReport::kStatsValueNameFingerprint);
    // The fingerprint is part of the report's id, so the same certificate leads to the same id.
    EXPECT_EQ(id->ToString(), "googCertificate_" + fingerprint);
    EXPECT_EQ(Text(certificate, StatsReport::kStatsValueNameFingerprintAlgorithm),
              "sha-256");
    EXPECT_EQ(OpensslSha256Fingerprint(
                  Text(certificate, StatsReport::kStatsValueNameDerBase64)),
              fingerprint);
    // No issuer is reported, since each of these certificates stands alone without a chain.
    EXPECT_EQ(Text(certificate, StatsReport::kStatsValueNameIssuerId), "(none)");
  }
  // The non-blocking refresh makes none.
  EXPECT_EQ(source_->blocking_fetches.load(), 1);
}

// Goes through two kinds of trouble: first nothing can be fetched at all, then the transport
// statistics arrive without the mapping from channels to transports. In both a refresh carries on
// and logs what it lacks.
TEST_F(StatsCollectorTest, FailedFetchesKeepWhatWasThere) {
  kiv_test::CapturingLogSink log;
  // An empty optional makes the scripted fetch return null.
  source_->SetSessionStats(std::nullopt);
  voice_media_->Refuse("GetStats");
  video_media_->Refuse("GetStats");
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  EXPECT_EQ(log.CountExact("Failed to get voice channel stats."), 1);
  EXPECT_EQ(log.CountExact("Failed to get video channel stats."), 1);
  EXPECT_NE(collector_->reports()->Find(StatsReport::NewTypedId(
                StatsReport::kStatsReportTypeSession, "session1")),
            nullptr);

  // Statistics without the channels' contents: no transport to name.
  voice_media_->Accept("GetStats");
  video_media_->Accept("GetStats");
  SessionStats stats = OneTransport();
  // The transport's own figures stay in place; just the mapping that says where "audio" and
  // "video" run is removed.
  stats.proxy_to_transport.clear();
  source_->SetSessionStats(stats);
  NextRefreshTime();
  collector_->UpdateStatsBlocking(PeerConnectionInterface::kStatsOutputLevelStandard);
  // The sink has been collecting since the start of the test, so a count of 1 also says that the
  // first refresh did not log this line.
  EXPECT_EQ(log.CountExact("Failed to get transport name for proxy audio"), 1);
  EXPECT_EQ(log.CountExact("Failed to get transport name for proxy video"), 1);
}

// Cycles write their buffers while refreshes read them and the collector is
// destroyed under running cycles; the sanitizers judge.
TEST_F(StatsCollectorTest, CyclesRaceRefreshesAndDestruction) {
  // Scripts the fixture's own source, whose names are copied in each round; the racing collectors
  // below each get a new source.
  source_->SetSessionStats(OneTransport());
  cricket::VoiceMediaInfo voice;
  voice.senders.emplace_back();
  voice.senders.back().add_ssrc(11);
  SetVoiceInfo(voice);
  for (int round = 0; round < 20; ++round) {
    auto source = std::make_unique<ScriptedStatsSource>();
    source->SetThreads(threads_.network.get(), threads_.worker.get());
    source->voice = voice_.get();
    source->video = video_.get();
    // Without the names the new source would present channels that belong to no transport.
    source->names = source_->names;
    source->local_tracks[11] = "audio-track";
    source->SetSessionStats(OneTransport());
    // From here the collector owns the source, so destroying it under running cycles ends the
    // source's life as well.
    auto collector = std::make_unique<FakeClockStatsCollector>(std::move(source));
    for (int refresh = 0; refresh < 5; ++refresh) {
      // Not flushed afterwards, so the cycles run on their threads while this thread goes on
      // refreshing.
      collector->UpdateStats(PeerConnectionInterface::kStatsOutputLevelStandard);
      clock_.AdvanceTimeMillis(1000);  // both cycles are due again
    }
    // Destroyed while work may still be queued or running on both threads, which is the moment
    // this test is after.
    collector.reset();
  }
  // The fixture's own collector never started cycles: nothing of the
  // destroyed ones may still run.
  threads_.FlushAll();
}

}  // namespace
}  // namespace webrtc
