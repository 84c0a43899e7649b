/*
 * Runs a WebRtcSession against scripted engines and transports and checks what it reports: data
 * channel calls, transport and call statistics, track ids and metrics counters. SessionHarness
 * supplies the session, the fake transports and the threads. The doubles here only record what
 * they are asked, so the tests compare whole lists and thereby check order and repetition too.
 * Signals of the transports are raised on the network thread with a blocking Invoke, and what the
 * session posts in response arrives only after RunPosted. Settings such as config_ and call are
 * filled in before the session is made.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/call/fakecall.h"
#include "webrtc/pc/rtpdatachannel.h"
#include "webrtc/pc/sctputils.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"

namespace webrtc {
namespace {

using Users = std::map<std::string, int>;

// Both counter forms go into one list, so a test can compare their order as well as their values.
// The length of a row tells them apart: {kEnumCounterAddressFamily, 2, 4} came with a maximum,
// {kEnumCounterAudioSslCipher, 0xC02B} is a sparse one.
class RecordingMetricsObserver : public MetricsObserverInterface {
 public:
  void IncrementEnumCounter(PeerConnectionEnumCounterType type, int counter,
                            int counter_max) override {
    calls.push_back({type, counter, counter_max});
  }
  void IncrementSparseEnumCounter(PeerConnectionEnumCounterType type,
                                  int counter) override {
    calls.push_back({type, counter});
  }
  std::vector<std::vector<int>> calls;
};

// An SCTP transport the test drives; it notes what the session asked.
class ScriptedSctpTransport : public cricket::SctpTransportInternal {
 public:
  // Needs a real transport, as its name is read at once. The name is copied, so the test can read
  // it without touching the transport again.
  void SetTransportChannel(cricket::DtlsTransportInternal* transport) override {
    transport_name = transport->transport_name();
  }
  bool Start(int local_port, int remote_port) override {
    // Appends instead of overwriting, so a second Start would show up as a second row.
    ports.push_back({local_port, remote_port});
    return true;
  }
  bool OpenStream(int sid) override {
    opened.push_back(sid);
    return true;
  }
  bool ResetStream(int sid) override {
    reset.push_back(sid);
    return true;
  }
  bool SendData(const cricket::SendDataParams& /*params*/,
                const rtc::CopyOnWriteBuffer& payload,
                cricket::SendDataResult* result) override {
    // The explicit size keeps zero bytes inside the payload, which a plain C string conversion
    // would cut off.
    sent.push_back(std::string(reinterpret_cast<const char*>(payload.cdata()),
                               payload.size()));
    *result = cricket::SDR_SUCCESS;
    return true;
  }

  // Holds the name from the latest SetTransportChannel call, which is how a move from one
  // transport to another becomes visible.
  std::string transport_name;
  std::vector<std::vector<int>> ports;
  std::vector<int> opened;
  std::vector<int> reset;
  std::vector<std::string> sent;
};

// Hands the transport to the session but leaves the test a raw pointer to it. That pointer is good
// only while the session keeps the transport.
class ScriptedSctpFactory : public cricket::SctpTransportInternalFactory {
 public:
  explicit ScriptedSctpFactory(ScriptedSctpTransport** made) : made_(made) {}
  std::unique_ptr<cricket::SctpTransportInternal> CreateSctpTransport(
      cricket::DtlsTransportInternal* transport) override {
    auto sctp = std::make_unique<ScriptedSctpTransport>();
    // Sets the name already at creation, so transport_name is never empty for a transport the
    // factory has returned.
    sctp->SetTransportChannel(transport);
    *made_ = sctp.get();
    return sctp;
  }

 private:
  // Not owned: points at the test's own variable, which has to outlive the calls made on this
  // factory.
  ScriptedSctpTransport** made_;
};

class WebRtcSessionStatsTest : public ::testing::Test, public SessionHarness {
 protected:
  // Brings the session up as the answering side, with no BUNDLE group. A failed ASSERT leaves only
  // this helper and not the calling test, so later failures in a test may stem from here.
  void Negotiate(const std::vector<TestContent>& contents = {Audio(),
                                                              Video()}) {
    Make();
    ASSERT_TRUE(kiv_test::RunPosted());
    ASSERT_TRUE(SetRemote(Remote("offer", contents)));
    ASSERT_TRUE(SetLocal(Local("answer", contents)));
  }
};

// Audio and video alone give the session neither kind of data transport. Each operation then has
// to fail or do nothing, and all but ConnectDataChannel and ReadyToSendData are checked for their
// log line.
TEST_F(WebRtcSessionStatsTest, NoDataTransportRefusesDataOperations) {
  Negotiate();
  kiv_test::CapturingLogSink log;
  cricket::SendDataResult result;
  EXPECT_FALSE(session->SendData(cricket::SendDataParams(),
                                 rtc::CopyOnWriteBuffer("x", 1), &result));
  EXPECT_TRUE(log.Contains("SendData called when rtp_data_channel_ and "
                           "sctp_transport_ are NULL."));
  // The data channel learns from the false alone.
  log.Clear();
  // The log is cleared first because the SendData message also contains "called when" and would
  // spoil the count of zero.
  EXPECT_FALSE(session->ConnectDataChannel(nullptr));
  EXPECT_EQ(0, log.Count("called when"));
  session->DisconnectDataChannel(nullptr);
  EXPECT_TRUE(log.Contains("DisconnectDataChannel called when "
                           "rtp_data_channel_ and sctp_transport_ are NULL."));
  session->AddSctpDataStream(1);
  EXPECT_TRUE(
      log.Contains("AddSctpDataStream called when sctp_transport_ is NULL."));
  session->RemoveSctpDataStream(1);
  EXPECT_TRUE(log.Contains(
      "RemoveSctpDataStream called when sctp_transport_ is NULL."));
  EXPECT_FALSE(session->ReadyToSendData());
}

TEST_F(WebRtcSessionStatsTest, RtpDataGoesThroughTheRtpDataChannel) {
  // Has to be set before Negotiate, which makes the session.
  config_.enable_rtp_data_channel = true;
  Negotiate({Audio(), Data()});
  ASSERT_NE(nullptr, session->rtp_data_channel());
  ASSERT_EQ(1u, data_engine_->channels.size());
  cricket::SendDataParams params;
  params.ssrc = 42;
  // Starts as an error so that the success checked below must have been written by the call.
  cricket::SendDataResult result = cricket::SDR_ERROR;
  EXPECT_TRUE(session->SendData(params, rtc::CopyOnWriteBuffer("hello", 5),
                                &result));
  EXPECT_EQ(cricket::SDR_SUCCESS, result);
  // The fake channel notes the ssrc and the payload as one string: 42 and "hello" become "42
  // hello".
  EXPECT_EQ("42 hello", data_engine_->channels[0]->LastArgs("SendData"));
  ChannelNamePairs pairs = session->GetChannelNamePairs();
  ASSERT_TRUE(pairs.data);
  EXPECT_EQ("data", pairs.data->content_name);
}

TEST_F(WebRtcSessionStatsTest, TransportStatsPerContent) {
  Negotiate();
  std::unique_ptr<SessionStats> stats = session->GetStats_s();
  ASSERT_NE(nullptr, stats);
  // Without BUNDLE each content runs on a transport of its own name, hence two pairs and two
  // transport entries.
  EXPECT_EQ((std::map<std::string, std::string>{{"audio", "audio"},
                                                {"video", "video"}}),
            stats->proxy_to_transport);
  EXPECT_EQ(2u, stats->transport_stats.size());
  // Indexing a map inserts a missing key, so the size is checked first. A missing "video" would
  // give an empty name here and fail.
  EXPECT_EQ("video", stats->transport_stats["video"].transport_name);

  // From another thread too, the work done on the network thread.
  ChannelNamePairs pairs = session->GetChannelNamePairs();
  std::unique_ptr<SessionStats> from_worker =
      threads_.worker->Invoke<std::unique_ptr<SessionStats>>(
          RTC_FROM_HERE, [this, &pairs] { return session->GetStats(pairs); });
  ASSERT_NE(nullptr, from_worker);
  EXPECT_EQ(2u, from_worker->transport_stats.size());

  // One unknown transport spoils the whole answer.
  pairs.data.emplace("data", "no-such-transport");
  // The result is null and not a partial set, although audio and video in the same pairs are still
  // known.
  EXPECT_EQ(nullptr, session->GetStats(pairs));
}

TEST_F(WebRtcSessionStatsTest, CallStatsPerReader) {
  FakeCall fake_call{Call::Config()};
  fake_call.stats.send_bandwidth_bps = 300000;
  // The session picks up the call when it is made, so this comes before Negotiate.
  call = &fake_call;
  Negotiate();
  CallStatsCursor legacy;
  CallStatsCursor standard;
  fake_call.OnRtt(80);
  // Reading through the legacy cursor first shows that it does not use up the peak of 80 for the
  // standard one.
  EXPECT_EQ(300000, session->GetCallStats(&legacy).send_bandwidth_bps);
  // Each reader sees the peak since its own last read.
  EXPECT_EQ(80, session->GetCallStats(&standard).twcc_rtt_max_ms);
  // No round trip time came in since this cursor's last read, and -1 stands for that.
  EXPECT_EQ(-1, session->GetCallStats(&standard).twcc_rtt_max_ms);

  session->Close();
  // The fake still holds 300000, so the zeros show that a closed session no longer passes on the
  // call's figures.
  Call::Stats closed = session->GetCallStats(&legacy);
  EXPECT_EQ(0, closed.send_bandwidth_bps);
  EXPECT_EQ(0, closed.recv_bandwidth_bps);
}

TEST_F(WebRtcSessionStatsTest, TrackIdsBySsrc) {
  TestContent audio = Audio();
  audio.ssrc = 11;
  audio.track_id = "mic";
  TestContent video = Video();
  video.ssrc = 22;
  video.track_id = "cam";
  Make();
  ASSERT_TRUE(kiv_test::RunPosted());
  std::string track;
  // With no local description applied there is nothing to search.
  EXPECT_FALSE(session->GetLocalTrackIdBySsrc(11, &track));
  ASSERT_TRUE(SetLocal(Local("offer", {audio, video})));
  EXPECT_TRUE(session->GetLocalTrackIdBySsrc(22, &track));
  EXPECT_EQ("cam", track);
  EXPECT_TRUE(session->GetLocalTrackIdBySsrc(11, &track));
  EXPECT_EQ("mic", track);
  EXPECT_FALSE(session->GetLocalTrackIdBySsrc(33, &track));
  // The local and remote sides are searched separately: 11 is known locally but no remote
  // description exists yet.
  EXPECT_FALSE(session->GetRemoteTrackIdBySsrc(11, &track));
  // The answer repeats the audio with ssrc 11 but uses a plain Video(), so 22 stays unknown on the
  // remote side.
  ASSERT_TRUE(SetRemote(Remote("answer", {audio, Video()})));
  EXPECT_TRUE(session->GetRemoteTrackIdBySsrc(11, &track));
  EXPECT_FALSE(session->GetRemoteTrackIdBySsrc(22, &track));
}

TEST_F(WebRtcSessionStatsTest, CompletedIceReportsTheBestConnection) {
  Negotiate({Audio()});
  RecordingMetricsObserver metrics;
  cricket::ConnectionInfo best;
  best.best_connection = true;
  best.local_candidate = MakeTestCandidate("audio", 5000);  // private
  best.remote_candidate = MakeTestCandidate("audio", 5001);
  best.remote_candidate.set_address(rtc::SocketAddress("203.0.113.9", 5001));
  // Also flagged as best, so counting both would add rows to the list expected below.
  cricket::ConnectionInfo second = best;  // only the first best counts
  cricket::ScriptedIceTransport* ice = controller_->ice("audio", 1);
  cricket::ScriptedDtlsTransport* dtls = controller_->dtls("audio", 1);
  // The transports are set up on the network thread, and completely so before the state signals
  // that make the session read them.
  threads_.network->Invoke<void>(RTC_FROM_HERE, [&] {
    ice->set_stats({best, second});
    dtls->SetDtls(1, rtc::SSL_CLIENT, std::vector<uint8_t>(60, 1));
    dtls->set_ssl_cipher_suite(0xC02B);
    dtls->SetDtlsState(cricket::DTLS_TRANSPORT_CONNECTED);
  });
  // Without an observer nothing is counted; with one, a completed state
  // counts the pair, the address family and the suites.
  controller_->SignalConnectionState(cricket::kIceConnectionCompleted);
  session->set_metrics_observer(&metrics);
  // Leaving the completed state first makes the next completed signal a new change.
  controller_->SignalConnectionState(cricket::kIceConnectionConnecting);
  controller_->SignalConnectionState(cricket::kIceConnectionCompleted);
  EXPECT_EQ((std::vector<std::vector<int>>{
                {kEnumCounterIceCandidatePairTypeUdp, 16, 19},
                {kEnumCounterAddressFamily, 2, 4},
                {kEnumCounterAudioSrtpCipher, 1},
                {kEnumCounterAudioSslCipher, 0xC02B}}),
            metrics.calls);

  // Emptied so that the next comparison sees the handshake error alone.
  metrics.calls.clear();
  controller_->SignalDtlsHandshakeError(
      rtc::SSLHandshakeError::INCOMPATIBLE_CIPHERSUITE);
  EXPECT_EQ((std::vector<std::vector<int>>{
                {kEnumCounterDtlsHandshakeError, 1, 2}}),
            metrics.calls);
}

// The SCTP paths run only with a factory, which this engine does not ship:
// a scripted one shows them.
TEST_F(WebRtcSessionStatsTest, ScriptedSctpTransportCarriesDataChannels) {
  // Stays null until the session asks the factory for a transport, which the remote offer below
  // brings about.
  ScriptedSctpTransport* sctp = nullptr;
  Make(std::make_unique<ScriptedSctpFactory>(&sctp));
  ASSERT_TRUE(kiv_test::RunPosted());
  ASSERT_EQ(WebRtcSession::DCT_SCTP, session->data_channel_type());
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio(), Data("data", true)},
                               {"audio", "data"})));
  ASSERT_NE(nullptr, sctp);
  EXPECT_EQ(std::optional<std::string>("data"), session->sctp_content_name());
  EXPECT_EQ(std::optional<std::string>("data"),
            session->sctp_transport_name());
  ASSERT_TRUE(SetLocal(Local("answer", {Audio(), Data("data", true)},
                             {"audio", "data"})));
  // BUNDLE moved the association onto the audio transport.
  EXPECT_EQ(std::optional<std::string>("audio"),
            session->sctp_transport_name());
  EXPECT_EQ("audio", sctp->transport_name);
  // One row only: the association was started once, with 5000 on both sides, and the move to the
  // audio transport did not start it again.
  EXPECT_EQ((std::vector<std::vector<int>>{{5000, 5000}}), sctp->ports);
  // The audio channel and the SCTP association now share one transport, which makes two users.
  EXPECT_EQ((Users{{"audio/1", 2}}), controller_->users());

  struct Listener : public sigslot::has_slots<> {
    void OnOpen(const std::string& label, const InternalDataChannelInit& init) {
      labels.push_back(label);
      roles.push_back(init.open_handshake_role);
      ids.push_back(init.id);
    }
    void OnReady(bool ready) { ready_calls.push_back(ready); }
    void OnClosed(int sid) { closed.push_back(sid); }
    std::vector<int> closed;
    std::vector<std::string> labels;
    std::vector<InternalDataChannelInit::OpenHandshakeRole> roles;
    std::vector<int> ids;
    std::vector<bool> ready_calls;
  } listener;
  session->SignalDataChannelOpenMessage.connect(&listener, &Listener::OnOpen);
  session->SignalSctpReadyToSendData.connect(&listener, &Listener::OnReady);
  session->SignalSctpStreamClosedRemotely.connect(&listener,
                                                  &Listener::OnClosed);

  rtc::CopyOnWriteBuffer open;
  ASSERT_TRUE(WriteDataChannelOpenMessage("chat", DataChannelInit(), &open));
  cricket::ReceiveDataParams params;
  // The stream id travels in ssrc: this 3 comes back as the id of the opened channel and as "sid
  // 3" in the log.
  params.ssrc = 3;
  params.type = cricket::DMT_CONTROL;
  kiv_test::CapturingLogSink log;
  threads_.network->Invoke<void>(RTC_FROM_HERE, [&] {
    sctp->SignalReadyToSendData();
    sctp->SignalDataReceived(params, open);
    // This single byte is taken for an OPEN message but has nothing more to parse. It leads to a
    // log line and no signal, so the listener holds just "chat".
    sctp->SignalDataReceived(params, rtc::CopyOnWriteBuffer("\x03", 1));
  });
  EXPECT_FALSE(session->ReadyToSendData());  // not delivered yet
  ASSERT_TRUE(kiv_test::RunPosted());
  EXPECT_TRUE(session->ReadyToSendData());
  EXPECT_EQ(std::vector<bool>{true}, listener.ready_calls);
  EXPECT_EQ(std::vector<std::string>{"chat"}, listener.labels);
  EXPECT_EQ(std::vector<int>{3}, listener.ids);
  // The remote side opened the channel, so the local end has the acknowledging role.
  EXPECT_EQ(std::vector<InternalDataChannelInit::OpenHandshakeRole>{
                InternalDataChannelInit::ROLE_ACKER},
            listener.roles);
  EXPECT_TRUE(log.Contains("Failed to parse the OPEN message for sid 3"));

  session->AddSctpDataStream(5);
  session->RemoveSctpDataStream(5);
  EXPECT_EQ(std::vector<int>{5}, sctp->opened);
  EXPECT_EQ(std::vector<int>{5}, sctp->reset);
  cricket::SendDataResult result;
  EXPECT_TRUE(session->SendData(cricket::SendDataParams(),
                                rtc::CopyOnWriteBuffer("hi", 2), &result));
  EXPECT_EQ(std::vector<std::string>{"hi"}, sctp->sent);

  // Rejecting the data content takes the association and its transport
  // user away; what it posted afterwards never arrives.
  threads_.network->Invoke<void>(RTC_FROM_HERE,
                                 [&] { sctp->SignalStreamClosedRemotely(5); });
  TestContent rejected = Data("data", true);
  rejected.rejected = true;
  ASSERT_TRUE(SetRemote(Remote("offer", {Audio(), rejected}, {"audio"})));
  // The session has given up the association by now, so the raw sctp pointer must not be used from
  // here on.
  EXPECT_FALSE(session->sctp_transport_name());
  EXPECT_FALSE(session->ReadyToSendData());
  // Down from two users to one: the audio channel remains.
  EXPECT_EQ((Users{{"audio/1", 1}}), controller_->users());
  // Runs the close notice queued before the rejection, so the empty list proves it was dropped and
  // not merely late.
  ASSERT_TRUE(kiv_test::RunPosted());
  EXPECT_TRUE(listener.closed.empty());
}

}  // namespace
}  // namespace webrtc
