/*
 * Drives a TransportController whose channel pairs are scripted fakes, and checks what it hands
 * down to them and what it signals up. In the fixture the test thread is the signalling thread and
 * a second, started thread is the network thread. A test creates pairs, scripts or reads the fakes
 * inside OnNetwork, calls Pump to deliver what was posted, and then looks at the SignalRecord.
 * Destructions are noted in a list the fixture owns, so teardown order can be compared as plain
 * strings. The last test stands apart from the fixture and runs the controller with real
 * transports over a port allocator.
 */
#include "webrtc/pc/transportcontroller.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/base/dtlstransport.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/p2p/client/fake_network_manager.h"
#include "webrtc/p2p/client/p2ptransportchannel.h"
#include "webrtc/pc/scriptedtransports.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace cricket {
namespace {

// Transports that note their destruction in a shared list.
class TrackedIceTransport : public ScriptedIceTransport {
 public:
  TrackedIceTransport(const std::string& name, int component,
                      std::vector<std::string>* destroyed)
      : ScriptedIceTransport(name, component), destroyed_(destroyed) {}
  // Component 1 of "audio" leaves the entry "ice audio 1". The name is read here, in the derived
  // destructor, while the base part of the object still exists.
  ~TrackedIceTransport() override { destroyed_->push_back("ice " + debug_name()); }

 private:
  // Not owned. The destructor writes through it, so the list must outlive the transport.
  std::vector<std::string>* destroyed_;
};

class TrackedDtlsTransport : public ScriptedDtlsTransport {
 public:
  TrackedDtlsTransport(FakeIceTransport* ice,
                       std::vector<std::string>* destroyed)
      : ScriptedDtlsTransport(ice), destroyed_(destroyed) {}
  // Runs before the destructor of the ICE transport below it, because RefCountedChannel resets its
  // DTLS transport first. The order of the two entries in the list is how the tests see this.
  ~TrackedDtlsTransport() override {
    destroyed_->push_back("dtls " + debug_name());
  }

 private:
  std::vector<std::string>* destroyed_;
};

// A controller whose channel pairs are fakes.
class FakeTransportController : public TransportController {
 public:
  using TransportController::TransportController;
  // Pairs that are still alive go later, in the base class destructor, when the members of this
  // class no longer exist. That works because each fake has copied the |destroyed| pointer and
  // does not read it from the controller.
  ~FakeTransportController() override = default;

  // Where the fakes note their destruction; outlives the controller.
  std::vector<std::string>* destroyed = nullptr;

 protected:
  // |destroyed| is copied when the transport is made, so it has to be set before the first pair is
  // created; setting it later would not reach existing fakes.
  std::unique_ptr<IceTransportInternal> CreateIceTransportChannel_n(
      const std::string& transport_name, int component) override {
    return std::make_unique<TrackedIceTransport>(transport_name, component,
                                                 destroyed);
  }
  std::unique_ptr<DtlsTransportInternal> CreateDtlsTransportChannel_n(
      const std::string& /*transport_name*/, int /*component*/,
      IceTransportInternal* ice) override {
    // The downcast is unchecked and relies on |ice| coming from the ICE override above.
    return std::make_unique<TrackedDtlsTransport>(
        static_cast<FakeIceTransport*>(ice), destroyed);
  }
};

// Candidates made here share protocol and host, so the port is what tells two of the same
// component apart. The port also decides acceptance in some tests: 5000 passes, while 22 and 0 are
// refused.
Candidate MakeCandidate(int component, const std::string& transport_name,
                        const std::string& type = "host", int port = 5000) {
  Candidate candidate;
  candidate.set_component(component);
  candidate.set_protocol("udp");
  candidate.set_address(rtc::SocketAddress("192.168.1.2", port));
  candidate.set_type(type);
  candidate.set_transport_name(transport_name);
  return candidate;
}

// What the controller signalled, collected on the signalling thread.
struct SignalRecord : public sigslot::has_slots<> {
  // Values are appended rather than overwritten, so a test can check the final state as well as
  // the absence of repeats on the way to it.
  void OnConnectionState(IceConnectionState state) {
    connection_states.push_back(state);
  }
  void OnReceiving(bool value) { receiving.push_back(value); }
  void OnGatheringState(IceGatheringState state) {
    gathering_states.push_back(state);
  }
  void OnCandidatesGathered(const std::string& name, const Candidates& list) {
    // One entry per signal, each with its whole list, so the number of signals and the number of
    // candidates in one signal can be checked separately.
    gathered.emplace_back(name, list);
    // Overwritten by each signal: after several it tells about the last one.
    gathered_on_signaling = rtc::Thread::Current() == signaling;
  }
  void OnCandidatesRemoved(const Candidates& list) { removed.push_back(list); }
  void OnRtcError(const ZephrinRtcError& error) {
    rtc_errors.push_back(error);
    rtc_error_on_signaling = rtc::Thread::Current() == signaling;
  }
  // Runs on the network thread, unlike the other slots. Tests raise the error within OnNetwork,
  // which blocks the test thread, so the fields are not read while they are being written.
  void OnHandshakeError(rtc::SSLHandshakeError error) {
    handshake_errors.push_back(error);
    handshake_error_thread = rtc::Thread::Current();
  }

  // Not owned; MakeController sets it to the thread that builds the controller. The slots above
  // compare against it.
  rtc::Thread* signaling = nullptr;
  std::vector<IceConnectionState> connection_states;
  std::vector<bool> receiving;
  std::vector<IceGatheringState> gathering_states;
  std::vector<std::pair<std::string, Candidates>> gathered;
  bool gathered_on_signaling = false;
  std::vector<Candidates> removed;
  std::vector<ZephrinRtcError> rtc_errors;
  bool rtc_error_on_signaling = false;
  std::vector<rtc::SSLHandshakeError> handshake_errors;
  rtc::Thread* handshake_error_thread = nullptr;
};

class TransportControllerTest : public ::testing::Test {
 protected:
  // The network thread has to run before a controller is used, since its operations block the
  // caller until that thread has done the work.
  TransportControllerTest() : network_(rtc::Thread::Create()) {
    network_->Start();
    controller_ = MakeController(false);
  }
  ~TransportControllerTest() override {
    // The controller goes while its network thread is still running; after Stop, work it hands to
    // that thread would not be carried out.
    controller_.reset();
    network_->Stop();
  }

  // Also replaces the record and empties the destruction list. When the result is assigned over a
  // live controller_, all this happens before the old controller is destroyed, so entries for the
  // old controller's pairs land in the list after the clear. Tests that compare the whole list
  // should therefore not replace a controller that still has pairs.
  std::unique_ptr<FakeTransportController> MakeController(bool redetermine) {
    // The null port allocator is enough here because both transport factories are overridden.
    // "call-7" is the id that the pairs are later expected to carry.
    auto controller = std::make_unique<FakeTransportController>(
        rtc::Thread::Current(), network_.get(), nullptr, redetermine,
        CryptoOptions(), "call-7");
    destroyed_.clear();
    controller->destroyed = &destroyed_;
    // Destroying the old record disconnects it from the previous controller through its has_slots
    // base, so that controller cannot call into a freed object.
    record_ = std::make_unique<SignalRecord>();
    record_->signaling = rtc::Thread::Current();
    controller->SignalConnectionState.connect(
        record_.get(), &SignalRecord::OnConnectionState);
    controller->SignalReceiving.connect(record_.get(),
                                        &SignalRecord::OnReceiving);
    controller->SignalGatheringState.connect(record_.get(),
                                             &SignalRecord::OnGatheringState);
    controller->SignalCandidatesGathered.connect(
        record_.get(), &SignalRecord::OnCandidatesGathered);
    controller->SignalCandidatesRemoved.connect(
        record_.get(), &SignalRecord::OnCandidatesRemoved);
    controller->SignalZephrinRtcError.connect(record_.get(),
                                              &SignalRecord::OnRtcError);
    controller->SignalDtlsHandshakeError.connect(
        record_.get(), &SignalRecord::OnHandshakeError);
    return controller;
  }

  // Each call takes a reference, so a pair created twice needs two DestroyDtlsTransport calls. The
  // cast holds because the controller's DTLS transports come from the override in
  // FakeTransportController.
  ScriptedDtlsTransport* Create(const std::string& name, int component) {
    return static_cast<ScriptedDtlsTransport*>(
        controller_->CreateDtlsTransport(name, component));
  }
  // Runs |task| on the network thread, where the fakes live.
  template <class Task>
  void OnNetwork(Task task) {
    // Invoke returns after |task| has run, so lambdas may capture locals by reference and the
    // caller can read the results on the next line.
    network_->Invoke<void>(RTC_FROM_HERE, task);
  }
  // Delivers what the controller posted to the signalling thread.
  void Pump() { ASSERT_TRUE(kiv_test::RunPosted()); }

  // Members are destroyed in reverse order, so the controller, declared last, would go before the
  // record, the list and the thread it points to. Keep it last.
  std::unique_ptr<rtc::Thread> network_;
  std::vector<std::string> destroyed_;
  std::unique_ptr<SignalRecord> record_;
  std::unique_ptr<FakeTransportController> controller_;
};

TEST_F(TransportControllerTest, PairsAreSharedByReference) {
  kiv_test::CapturingLogSink log;
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  ASSERT_NE(nullptr, rtp);
  // The second request returns the same transport and raises the count from 1 to 2.
  EXPECT_EQ(rtp, Create("audio", 1));
  ScriptedDtlsTransport* rtcp = Create("audio", 2);
  EXPECT_NE(rtp, rtcp);

  // Takes the count from 2 to 1, so nothing is destroyed yet; the next call takes it to 0 and the
  // pair goes, DTLS transport first.
  controller_->DestroyDtlsTransport("audio", 1);
  EXPECT_TRUE(destroyed_.empty());
  controller_->DestroyDtlsTransport("audio", 1);
  EXPECT_EQ((std::vector<std::string>{"dtls audio 1", "ice audio 1"}),
            destroyed_);
  // The name keeps its JSEP transport while component 2 lives.
  TransportStats stats;
  EXPECT_TRUE(controller_->GetStats("audio", &stats));
  EXPECT_EQ(1u, stats.channel_stats.size());

  // One release too many is logged and otherwise ignored: the list keeps its 2 entries and
  // component 2 is untouched.
  controller_->DestroyDtlsTransport("audio", 1);
  EXPECT_EQ(1, log.CountExact("Attempting to delete audio TransportChannel 1, "
                              "which doesn't exist."));
  EXPECT_EQ(2u, destroyed_.size());

  controller_->DestroyDtlsTransport("audio", 2);
  // Two pairs with two transports each make 4 entries. With the last pair gone the JSEP transport
  // of the name is gone too, which GetStats shows by returning false.
  EXPECT_EQ(4u, destroyed_.size());
  EXPECT_FALSE(controller_->GetStats("audio", &stats));
  // A new pair after the last one is gone makes a new JSEP transport.
  EXPECT_NE(nullptr, Create("audio", 1));
  EXPECT_TRUE(controller_->GetStats("audio", &stats));
}

TEST_F(TransportControllerTest, NewPairsGetTheControllersSettings) {
  IceConfig config;
  config.receiving_timeout = 3000;
  controller_->SetIceConfig(config);
  controller_->SetIceRole(ICEROLE_CONTROLLED);
  // Has to come before the first Create: once a transport exists the version is fixed, and the
  // same call is refused below.
  ASSERT_TRUE(controller_->SetSslMaxProtocolVersion(rtc::SSL_PROTOCOL_DTLS_10));
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  ScriptedDtlsTransport* video = Create("video", 1);
  EXPECT_FALSE(controller_->SetSslMaxProtocolVersion(rtc::SSL_PROTOCOL_DTLS_12));
  OnNetwork([&] {
    for (ScriptedDtlsTransport* dtls : {rtp, video}) {
      FakeIceTransport* ice = dtls->fake_ice_transport();
      EXPECT_EQ(ICEROLE_CONTROLLED, ice->GetIceRole());
      EXPECT_EQ(3000, ice->config().receiving_timeout);
      // The tiebreaker's value is not predictable, so the test asks that it is nonzero and the
      // same for both pairs: the controller holds one and shares it.
      EXPECT_NE(0u, ice->tiebreaker());
      EXPECT_EQ("call-7", ice->call_id());
      EXPECT_EQ("call-7", dtls->call_id());
      EXPECT_EQ(rtc::SSL_PROTOCOL_DTLS_10, dtls->max_protocol_version());
    }
    EXPECT_EQ(rtp->fake_ice_transport()->tiebreaker(),
              video->fake_ice_transport()->tiebreaker());
  });
  // The first config was set before the pairs existed, this one after, so both routes are covered:
  // settings taken at creation and changes pushed to live pairs.
  config.receiving_timeout = 500;
  controller_->SetIceConfig(config);
  controller_->MaybeStartGathering();
  OnNetwork([&] {
    EXPECT_EQ(500, video->fake_ice_transport()->config().receiving_timeout);
    EXPECT_EQ(1, rtp->fake_ice_transport()->gathering_starts());
    EXPECT_EQ(1, video->fake_ice_transport()->gathering_starts());
  });
}

// No SetIceConfig call is made, so the pair must receive the defaults of the controller's own
// config. The expectations pin those defaults, and changing one in IceConfig fails this test.
TEST_F(TransportControllerTest, UnsetConfigLeavesRelayedPairsUnpresumed) {
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  OnNetwork([&] {
    const IceConfig& config = rtp->fake_ice_transport()->config();
    EXPECT_FALSE(config.presume_writable_when_fully_relayed);
    EXPECT_EQ(-1, config.receiving_timeout);
    EXPECT_FALSE(config.regather_on_failed_networks_interval);
    EXPECT_EQ(NominationMode::SEMI_AGGRESSIVE, config.default_nomination_mode);
  });
}

// Each case sets the two channels of one name and expects the aggregate.
TEST_F(TransportControllerTest, AggregateStateTable) {
  struct ChannelState {
    bool writable;
    bool receiving;
    IceTransportState ice;
    IceGatheringState gathering;
  };
  // A channel with nothing left to do. Pairing it with a lagging second channel shows how far one
  // channel can hold back the aggregate.
  const ChannelState kDone = {true, true, STATE_COMPLETED, kIceGatheringComplete};
  // The rows show how the two channels combine. Receiving is true if either receives. Connected
  // needs both writable, and completed also needs both ICE transports completed and the
  // controlling role. One complete and one new channel give gathering, not complete: row four thus
  // expects connecting, receiving and gathering although its first channel is done.
  struct Case {
    IceRole role;
    ChannelState rtp;
    ChannelState rtcp;
    IceConnectionState connection;
    bool receiving;
    IceGatheringState gathering;
  } cases[] = {
      {ICEROLE_CONTROLLING, kDone, kDone, kIceConnectionCompleted, true,
       kIceGatheringComplete},
      // The controlled side never knows that nomination is over.
      {ICEROLE_CONTROLLED, kDone, kDone, kIceConnectionConnected, true,
       kIceGatheringComplete},
      {ICEROLE_CONTROLLING, kDone,
       {true, false, STATE_CONNECTING, kIceGatheringGathering},
       kIceConnectionConnected, true, kIceGatheringGathering},
      {ICEROLE_CONTROLLING, kDone,
       {false, false, STATE_CONNECTING, kIceGatheringNew},
       kIceConnectionConnecting, true, kIceGatheringGathering},
      // One failed channel fails them all.
      {ICEROLE_CONTROLLING, kDone,
       {false, false, STATE_FAILED, kIceGatheringComplete},
       kIceConnectionFailed, true, kIceGatheringComplete},
      {ICEROLE_CONTROLLING,
       {false, false, STATE_INIT, kIceGatheringNew},
       {false, false, STATE_INIT, kIceGatheringNew},
       kIceConnectionConnecting, false, kIceGatheringNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.connection << " " << c.receiving
                                      << " " << c.gathering);
    // A new controller and record for each row, since states and signals left over from the
    // previous row would otherwise count in this one.
    controller_ = MakeController(false);
    controller_->SetIceRole(c.role);
    ScriptedDtlsTransport* rtp = Create("audio", 1);
    ScriptedDtlsTransport* rtcp = Create("audio", 2);
    // Delivers anything creation may have posted, so that the empty lists below mean that nothing
    // was signalled rather than that nothing has arrived yet.
    Pump();
    // New channels alone change nothing that is signalled.
    EXPECT_TRUE(record_->connection_states.empty());
    EXPECT_TRUE(record_->receiving.empty());
    EXPECT_TRUE(record_->gathering_states.empty());
    OnNetwork([&] {
      for (auto [dtls, state] : {std::make_pair(rtp, c.rtp),
                                 std::make_pair(rtcp, c.rtcp)}) {
        // The values are set one at a time, so the aggregate can pass through intermediate states.
        // That is why the last recorded value is compared below and not the whole history.
        dtls->fake_ice_transport()->SetGatheringState(state.gathering);
        dtls->fake_ice_transport()->SetTransportState(state.ice);
        dtls->SetReceiving(state.receiving);
        dtls->SetWritable(state.writable);
      }
    });
    Pump();
    // An empty list means the aggregate never left its initial value, so that value stands in. The
    // last row, with two idle channels, depends on this for all three results.
    IceConnectionState connection = record_->connection_states.empty()
                                        ? kIceConnectionConnecting
                                        : record_->connection_states.back();
    bool receiving = !record_->receiving.empty() && record_->receiving.back();
    IceGatheringState gathering = record_->gathering_states.empty()
                                      ? kIceGatheringNew
                                      : record_->gathering_states.back();
    EXPECT_EQ(c.connection, connection);
    EXPECT_EQ(c.receiving, receiving);
    EXPECT_EQ(c.gathering, gathering);
    // Only changes are signalled: no value twice in a row.
    for (size_t i = 1; i < record_->connection_states.size(); ++i)
      EXPECT_NE(record_->connection_states[i - 1], record_->connection_states[i]);
    for (size_t i = 1; i < record_->receiving.size(); ++i)
      EXPECT_NE(record_->receiving[i - 1], record_->receiving[i]);
  }
}

TEST_F(TransportControllerTest, LastPairGoneReturnsToConnecting) {
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  // Making the one channel writable without completing its ICE transport brings the aggregate to
  // connected and no further.
  OnNetwork([&] { rtp->SetWritable(true); });
  Pump();
  ASSERT_EQ(std::vector<IceConnectionState>{kIceConnectionConnected},
            record_->connection_states);
  // Create ran once, so this single release destroys the pair. With no channels left the aggregate
  // falls back to connecting, and that counts as a change to be signalled.
  controller_->DestroyDtlsTransport("audio", 1);
  Pump();
  EXPECT_EQ((std::vector<IceConnectionState>{kIceConnectionConnected,
                                             kIceConnectionConnecting}),
            record_->connection_states);
}

TEST_F(TransportControllerTest, RoleConflictFlipsEveryChannel) {
  kiv_test::CapturingLogSink log;
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  ScriptedDtlsTransport* video = Create("video", 1);
  OnNetwork([&] {
    // The conflict is handled directly on the network thread: the new roles are checked within the
    // same task, with no Pump. The controller starts as controlling, so this first conflict makes
    // it controlled.
    rtp->fake_ice_transport()->SignalRoleConflict(rtp->fake_ice_transport());
    EXPECT_EQ(ICEROLE_CONTROLLED, rtp->fake_ice_transport()->GetIceRole());
    EXPECT_EQ(ICEROLE_CONTROLLED, video->fake_ice_transport()->GetIceRole());
  });
  EXPECT_EQ(1, log.CountExact("Got role conflict; switching to controlled role."));
  // A pair made later takes the switched role.
  ScriptedDtlsTransport* rtcp = Create("audio", 2);
  OnNetwork([&] {
    EXPECT_EQ(ICEROLE_CONTROLLED, rtcp->fake_ice_transport()->GetIceRole());
    // A conflict reported by a different channel flips the shared role back, for all three pairs
    // including the one made after the first switch.
    video->fake_ice_transport()->SignalRoleConflict(video->fake_ice_transport());
    for (ScriptedDtlsTransport* dtls : {rtp, video, rtcp})
      EXPECT_EQ(ICEROLE_CONTROLLING, dtls->fake_ice_transport()->GetIceRole());
  });
  EXPECT_EQ(1, log.CountExact("Got role conflict; switching to controlling role."));
}

TEST_F(TransportControllerTest, EventsReachTheSignallingThread) {
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  OnNetwork([&] {
    FakeIceTransport* ice = rtp->fake_ice_transport();
    // The transport name is left empty here, so the "audio" expected with the gathered signal must
    // come from the transport that reported the candidate.
    ice->SignalCandidateGathered(ice, MakeCandidate(1, "", PRFLX_PORT_TYPE));
    ice->SignalCandidateGathered(ice, MakeCandidate(1, "", RELAY_PORT_TYPE));
    // Two candidates removed in one event must arrive as one signal with a list of two.
    ice->SignalCandidatesRemoved(ice, {MakeCandidate(1, "audio"),
                                       MakeCandidate(1, "audio", "host", 6000)});
    ZephrinRtcError error;
    error.rtc_type = 2;
    error.error_code = 403;
    error.error_message = "Forbidden";
    ice->SignalZephrinRtcError(error);
    rtp->SignalDtlsHandshakeError(rtc::SSLHandshakeError::INCOMPATIBLE_CIPHERSUITE);
  });
  // The handshake error is raised at once, on the network thread.
  ASSERT_EQ(1u, record_->handshake_errors.size());
  // Checked before Pump on purpose. The handshake error is already there, while the other events
  // are still waiting to be delivered to this thread.
  EXPECT_EQ(network_.get(), record_->handshake_error_thread);
  EXPECT_TRUE(record_->gathered.empty());
  EXPECT_TRUE(record_->rtc_errors.empty());

  Pump();
  // The peer-reflexive candidate is never signalled.
  ASSERT_EQ(1u, record_->gathered.size());
  EXPECT_EQ("audio", record_->gathered[0].first);
  ASSERT_EQ(1u, record_->gathered[0].second.size());
  EXPECT_EQ(RELAY_PORT_TYPE, record_->gathered[0].second[0].type());
  EXPECT_TRUE(record_->gathered_on_signaling);
  ASSERT_EQ(1u, record_->removed.size());
  EXPECT_EQ(2u, record_->removed[0].size());
  ASSERT_EQ(1u, record_->rtc_errors.size());
  EXPECT_EQ(403, record_->rtc_errors[0].error_code);
  EXPECT_EQ("Forbidden", record_->rtc_errors[0].error_message);
  EXPECT_TRUE(record_->rtc_error_on_signaling);
}

TEST_F(TransportControllerTest, RemoteCandidatesGoToTheirComponent) {
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  std::string error;
  // A name without transport accepts and drops them.
  EXPECT_TRUE(controller_->AddRemoteCandidates(
      "video", {MakeCandidate(1, "video")}, &error));

  // A refused candidate anywhere in the list adds none.
  EXPECT_FALSE(controller_->AddRemoteCandidates(
      "audio", {MakeCandidate(1, "audio"), MakeCandidate(1, "audio", "host", 22)},
      &error));
  // Port 22 is the second candidate and the first one is valid, yet nothing was added: the whole
  // list is checked before any candidate is handed to a channel.
  EXPECT_EQ("candidate has port below 1024, but not 80 or 443", error);
  OnNetwork([&] {
    EXPECT_TRUE(rtp->fake_ice_transport()->remote_candidates().empty());
  });

  // Valid in itself, so it passes the check of the list and fails later, when no channel is found
  // for component 3.
  Candidate unknown = MakeCandidate(3, "audio", "host", 7000);
  EXPECT_FALSE(controller_->AddRemoteCandidates(
      "audio",
      {MakeCandidate(1, "audio"), MakeCandidate(1, "audio", "host", 6000),
       unknown, MakeCandidate(1, "audio", "host", 8000)},
      &error));
  EXPECT_EQ("Candidate has an unknown component: " + unknown.ToString(true) +
                " for content: audio",
            error);
  OnNetwork([&] {
    const Candidates& added = rtp->fake_ice_transport()->remote_candidates();
    // Candidates are added in order up to the failure: ports 5000 and 6000 went in, 7000 stopped
    // the loop, and 8000 was not reached.
    ASSERT_EQ(2u, added.size());
    EXPECT_EQ(6000, added[1].address().port());
  });
}

TEST_F(TransportControllerTest, RemovedCandidatesFollowTheirOwnTransportName) {
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  ScriptedDtlsTransport* video = Create("video", 1);
  std::string error;
  // Two of the four have nowhere to go: "data" has no transport, and "audio" has no component 2.
  // They are skipped without making the call fail, which leaves one candidate for each existing
  // channel.
  EXPECT_TRUE(controller_->RemoveRemoteCandidates(
      {MakeCandidate(1, "video"), MakeCandidate(1, "data"),
       MakeCandidate(2, "audio"), MakeCandidate(1, "audio", "host", 6000)},
      &error));
  OnNetwork([&] {
    ASSERT_EQ(1u, rtp->fake_ice_transport()->removed_candidates().size());
    EXPECT_EQ(6000,
              rtp->fake_ice_transport()->removed_candidates()[0].address().port());
    EXPECT_EQ(1u, video->fake_ice_transport()->removed_candidates().size());
  });
  // Skipping applies to unknown targets; a candidate that fails the check, here by its port 0,
  // makes the call return false.
  EXPECT_FALSE(controller_->RemoveRemoteCandidates(
      {MakeCandidate(1, "audio", "host", 0)}, &error));
}

TEST_F(TransportControllerTest, LiteRemoteMakesUsControlling) {
  // Starts from controlled so that the switch can be seen; controlling is already the default.
  controller_->SetIceRole(ICEROLE_CONTROLLED);
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  // Also through a name without transport.
  EXPECT_TRUE(controller_->SetRemoteTransportDescription(
      "video", MakeTestDescription(kTestUfrag2, kTestPwd2, CONNECTIONROLE_ACTPASS, nullptr,
                               ICEMODE_LITE),
      CA_OFFER, nullptr));
  // The description was for "video", but the role belongs to the controller as a whole, so the
  // "audio" channel changes as well.
  OnNetwork([&] {
    EXPECT_EQ(ICEROLE_CONTROLLING, rtp->fake_ice_transport()->GetIceRole());
  });
}

TEST_F(TransportControllerTest, IceRestartRedeterminesTheRoleWhenAsked) {
  // The remote mode is full in each row because a lite remote would make us controlling by itself
  // and hide the effect under test.
  struct Case {
    bool redetermine;
    const char* second_ufrag;
    IceMode remote_mode;
    IceRole expected;
  } cases[] = {
      {true, kTestUfrag2, ICEMODE_FULL, ICEROLE_CONTROLLING},
      {true, kTestUfrag, ICEMODE_FULL, ICEROLE_CONTROLLED},
      {false, kTestUfrag2, ICEMODE_FULL, ICEROLE_CONTROLLED},
  };
  for (const Case& c : cases) {
    controller_ = MakeController(c.redetermine);
    ScriptedDtlsTransport* rtp = Create("audio", 1);
    // Sets the role that the second local offer may or may not change. Without it the controller
    // would be controlling from the start and the first row would prove nothing.
    controller_->SetIceRole(ICEROLE_CONTROLLED);
    ASSERT_TRUE(controller_->SetRemoteTransportDescription(
        "audio",
        MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTPASS, nullptr,
                        c.remote_mode),
        CA_OFFER, nullptr));
    ASSERT_TRUE(controller_->SetLocalTransportDescription(
        "audio", MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTIVE, nullptr),
        CA_ANSWER, nullptr));
    // A changed ufrag is what makes this offer an ICE restart; the password stays the same. Row
    // one has a new ufrag and the flag, so the offering side becomes controlling. Row two repeats
    // the ufrag and row three lacks the flag, so both stay controlled.
    ASSERT_TRUE(controller_->SetLocalTransportDescription(
        "audio",
        MakeTestDescription(c.second_ufrag, kTestPwd, CONNECTIONROLE_ACTPASS, nullptr),
        CA_OFFER, nullptr));
    OnNetwork([&] {
      EXPECT_EQ(c.expected, rtp->fake_ice_transport()->GetIceRole())
          << c.redetermine << " " << c.second_ufrag;
    });
  }
}

TEST_F(TransportControllerTest, CertificateAndNegotiatedRole) {
  rtc::scoped_refptr<rtc::RTCCertificate> local = rtc::RTCCertificate::Create(
      rtc::SSLIdentity::Generate("local", rtc::KeyParams()));
  rtc::scoped_refptr<rtc::RTCCertificate> remote = rtc::RTCCertificate::Create(
      rtc::SSLIdentity::Generate("remote", rtc::KeyParams()));
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  rtc::scoped_refptr<rtc::RTCCertificate> held;
  EXPECT_FALSE(controller_->GetLocalCertificate("audio", &held));
  // A refused null leaves the slot free, so the real certificate is accepted next. After that the
  // slot is taken, and the attempt with |remote| must not replace |local|.
  EXPECT_FALSE(controller_->SetLocalCertificate(nullptr));
  EXPECT_TRUE(controller_->SetLocalCertificate(local));
  EXPECT_FALSE(controller_->SetLocalCertificate(remote));
  ASSERT_TRUE(controller_->GetLocalCertificate("audio", &held));
  EXPECT_EQ(local, held);
  // Without a transport of that name the answer is false, even though the controller holds a
  // certificate.
  EXPECT_FALSE(controller_->GetLocalCertificate("video", &held));

  rtc::SSLRole role;
  EXPECT_FALSE(controller_->GetSslRole("audio", &role));
  EXPECT_FALSE(controller_->ReadyForRemoteCandidates("audio"));
  std::string error;
  ASSERT_TRUE(controller_->SetLocalTransportDescription(
      "audio", MakeTestDescription(kTestUfrag, kTestPwd, CONNECTIONROLE_ACTPASS, local),
      CA_OFFER, &error));
  ASSERT_TRUE(controller_->SetRemoteTransportDescription(
      "audio", MakeTestDescription(kTestUfrag2, kTestPwd2, CONNECTIONROLE_PASSIVE, remote),
      CA_ANSWER, &error));
  ASSERT_TRUE(controller_->GetSslRole("audio", &role));
  // We offered to take either role and the remote answered passive, so our side is the active one,
  // which in DTLS is the client.
  EXPECT_EQ(rtc::SSL_CLIENT, role);
  EXPECT_TRUE(controller_->ReadyForRemoteCandidates("audio"));
  OnNetwork([&] {
    EXPECT_EQ(local, rtp->GetLocalCertificate());
    // The answer's fingerprint was handed to the DTLS transport once. The count is checked again
    // after the refused answer below.
    ASSERT_EQ(1u, rtp->remote_fingerprints().size());
    EXPECT_EQ(*rtc::SSLFingerprint::CreateFromCertificate(remote.get()),
              rtp->remote_fingerprints()[0]);
  });

  // Holding a certificate, an answer without fingerprint is refused.
  EXPECT_FALSE(controller_->SetRemoteTransportDescription(
      "audio", MakeTestDescription(kTestUfrag2, kTestPwd2, CONNECTIONROLE_PASSIVE, nullptr),
      CA_ANSWER, &error));
  EXPECT_EQ("Remote answer has no fingerprint while DTLS was offered.", error);
  // Still one: the refused answer did not reach the DTLS transport.
  OnNetwork([&] { EXPECT_EQ(1u, rtp->remote_fingerprints().size()); });
}

TEST_F(TransportControllerTest, NeedsIceRestartPerTransport) {
  Create("audio", 1);
  EXPECT_FALSE(controller_->NeedsIceRestart("audio"));
  // Marks the transports that exist at this moment. "video" has none, so it reports false
  // afterwards.
  controller_->SetNeedsIceRestartFlag();
  EXPECT_TRUE(controller_->NeedsIceRestart("audio"));
  EXPECT_FALSE(controller_->NeedsIceRestart("video"));
}

TEST_F(TransportControllerTest, DestructionReleasesEveryPair) {
  // "audio" is created twice and never released, so it still has two references when the
  // controller goes. Teardown must destroy each pair whatever its count.
  ScriptedDtlsTransport* rtp = Create("audio", 1);
  Create("audio", 1);
  Create("video", 1);
  // Posts and closures still queued for the signalling thread die with the
  // controller.
  OnNetwork([&] {
    rtp->SetWritable(true);
    FakeIceTransport* ice = rtp->fake_ice_transport();
    ice->SignalCandidateGathered(ice, MakeCandidate(1, "audio"));
    ice->SignalCandidatesRemoved(ice, {MakeCandidate(1, "audio")});
  });
  controller_.reset();
  // Each pair goes DTLS first, and the pairs go in the order they were created. Each name appears
  // once although "audio" was requested twice.
  EXPECT_EQ((std::vector<std::string>{"dtls audio 1", "ice audio 1",
                                      "dtls video 1", "ice video 1"}),
            destroyed_);
  Pump();
  EXPECT_TRUE(record_->connection_states.empty());
  EXPECT_TRUE(record_->gathered.empty());
  EXPECT_TRUE(record_->removed.empty());
}

TEST(TransportControllerProductionTest, RealTransportsOverThePortAllocator) {
  // Made by hand since the fixture's fakes are not wanted here. The thread is declared outside the
  // inner blocks so that it outlives both controllers.
  std::unique_ptr<rtc::Thread> network = rtc::Thread::Create();
  network->Start();
  {
    kiv_test::CapturingLogSink log;
    TransportController controller(rtc::Thread::Current(), network.get(),
                                   nullptr, false, CryptoOptions(), "");
    // Without an allocator no ICE transport can be made, so the result is null. The failed attempt
    // must leave no JSEP transport behind, which GetStats confirms.
    EXPECT_EQ(nullptr, controller.CreateDtlsTransport("audio", 1));
    EXPECT_TRUE(log.Contains("no port allocator"));
    TransportStats stats;
    EXPECT_FALSE(controller.GetStats("audio", &stats));
  }
  {
    rtc::FakeNetworkManager networks;
    rtc::BasicPacketSocketFactory factory(network.get());
    BasicPortAllocator allocator(&networks, &factory);
    // Declared after the allocator, factory and network manager, so it is destroyed before the
    // objects its transports use.
    TransportController controller(rtc::Thread::Current(), network.get(),
                                   &allocator, false, CryptoOptions(), "");
    DtlsTransportInternal* dtls = controller.CreateDtlsTransport("audio", 1);
    ASSERT_NE(nullptr, dtls);
    // The casts check that the base class factories build the production types rather than just
    // any implementation of the interfaces.
    EXPECT_NE(nullptr, dynamic_cast<DtlsTransport*>(dtls));
    EXPECT_NE(nullptr, dynamic_cast<P2PTransportChannel*>(dtls->ice_transport()));
    EXPECT_EQ("audio", dtls->ice_transport()->transport_name());
    EXPECT_EQ(1, dtls->ice_transport()->component());
    EXPECT_EQ(dtls, controller.CreateDtlsTransport("audio", 1));
    // Two calls for the two references taken above; after the second the name has no pairs and
    // GetStats returns false.
    controller.DestroyDtlsTransport("audio", 1);
    controller.DestroyDtlsTransport("audio", 1);
    TransportStats stats;
    EXPECT_FALSE(controller.GetStats("audio", &stats));
  }
  network->Stop();
}

}  // namespace
}  // namespace cricket
