/*
 * Drives a real PeerConnection through its public interface and checks what it returns, reports,
 * logs and traces. Each test creates a connection through the shared fixture, hands it observers
 * that turn callbacks into text lines, and compares those lines with exact expectations. Results
 * come back as messages posted to the test's own thread, so the helpers pump that thread until an
 * observer has heard something. The fixture holds plain pointers into objects owned by the factory
 * and the connection, so those owners have to be alive whenever the pointers are read. Connections
 * are released before the factory, and both before the threads they run on.
 */
#include "webrtc/pc/peerconnection.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "test/support/recorded_lines.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/api/mediaconstraints/fakeconstraints.h"
#include "webrtc/api/peerconnectionproxy.h"
#include "webrtc/media/base/fakemediaengine.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/p2p/client/fake_network_manager.h"
#include "webrtc/pc/scopedconnectmode.h"
#include "webrtc/pc/jsepicecandidate.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace webrtc {
namespace {

// Initialised at namespace scope so that the hooks are in place before main runs a test; the
// constant's value is not read again.
const bool kPeerConnectionTraceHooks = kiv_test::InstallTraceRecordingHooks();

// Records what the peer connection reports, one line each.
class RecordingObserver : public PeerConnectionObserver {
 public:
  // States are written as their enum numbers, so expectations read "signaling 1" or "ice 6".
  // Renumbering an enum would change these strings.
  void OnSignalingChange(PeerConnectionInterface::SignalingState state) override {
    events.Add("signaling " + std::to_string(state));
  }
  void OnAddStream(rtc::scoped_refptr<MediaStreamInterface> stream) override {
    events.Add("add stream " + stream->label());
  }
  void OnRemoveStream(rtc::scoped_refptr<MediaStreamInterface> stream) override {
    events.Add("remove stream " + stream->label());
  }
  void OnDataChannel(rtc::scoped_refptr<DataChannelInterface> channel) override {
    events.Add("data channel " + channel->label());
  }
  void OnRenegotiationNeeded() override { events.Add("renegotiation"); }
  void OnIceConnectionChange(PeerConnectionInterface::IceConnectionState state) override {
    events.Add("ice " + std::to_string(state));
  }
  void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState state) override {
    events.Add("gathering " + std::to_string(state));
  }
  void OnIceCandidate(const IceCandidateInterface* candidate) override {
    events.Add("candidate " + candidate->sdp_mid());
  }
  // Names only the first stream, so a receiver reported with an empty stream list would break the
  // index here.
  void OnAddTrack(rtc::scoped_refptr<RtpReceiverInterface> receiver,
                  const std::vector<rtc::scoped_refptr<MediaStreamInterface>>& streams) override {
    events.Add("add track " + receiver->id() + " to " + streams[0]->label());
  }

  kiv_test::RecordedLines events;
};

class RecordingCreateObserver : public CreateSessionDescriptionObserver {
 public:
  // The callback passes ownership of a raw pointer, and reset() takes it over at once. The
  // description is stored before the line is added, so whoever sees "success" finds the
  // description ready.
  void OnSuccess(SessionDescriptionInterface* desc) override {
    description.reset(desc);
    events.Add("success");
  }
  void OnFailure(const std::string& error) override { events.Add("failure " + error); }

  std::unique_ptr<SessionDescriptionInterface> description;
  kiv_test::RecordedLines events;
};

class RecordingSetObserver : public SetSessionDescriptionObserver {
 public:
  void OnSuccess() override { events.Add("success"); }
  void OnFailure(const std::string& error) override { events.Add("failure " + error); }

  kiv_test::RecordedLines events;
};

// A peer connection from the real factory over a scripted media engine and
// a port allocator with no networks, on the test's thread as signalling
// thread.
class PeerConnectionTest : public testing::Test {
 protected:
  // The threads have to be running before the factory is given them. TakeMediaEngine() is called
  // from the body, after the member initialisers, so the nullptr default of media_engine_ can't
  // overwrite the pointer it stores.
  PeerConnectionTest()
      : network_thread_(rtc::Thread::CreateWithSocketServer()),
        worker_thread_(rtc::Thread::Create()),
        mode_(2) {
    network_thread_->Start();
    worker_thread_->Start();
    factory_ = CreateModularPeerConnectionFactory(
        network_thread_.get(), worker_thread_.get(), rtc::Thread::Current(), nullptr, nullptr,
        nullptr, nullptr, nullptr, nullptr, TakeMediaEngine(), nullptr, nullptr);
    // Two separate certificates let the connection and the simulated peer present different
    // identities.
    certificate_ = MakeTestCertificate();
    remote_certificate_ = MakeTestCertificate();
  }

  // The connection goes before the factory that made it, and the messages their teardown posted
  // run while the threads and the other members still exist.
  ~PeerConnectionTest() override {
    proxy_ = nullptr;
    factory_ = nullptr;
    kiv_test::RunPosted();
  }

  // The media engine for the factory, kept in sight.
  std::unique_ptr<cricket::FakeMediaEngine> TakeMediaEngine() {
    auto engine = std::make_unique<cricket::FakeMediaEngine>();
    // The pointer has to be copied out before the return gives the engine away. It is good for as
    // long as the factory keeps the engine.
    media_engine_ = engine.get();
    return engine;
  }

  // Supplying a ready certificate means that the connection needn't generate one before it can
  // make an offer.
  RTCConfiguration DefaultConfiguration() {
    RTCConfiguration configuration;
    configuration.certificates.push_back(certificate_);
    return configuration;
  }

  // Creates the peer connection; false when the factory refused it.
  bool Create(const RTCConfiguration& configuration, PeerConnectionObserver* observer) {
    // allocator_ is taken before the move, which leaves the local pointer null. The new connection
    // is built before the assignment lets go of an old one, so a loop that wants one connection at
    // a time clears proxy_ itself.
    auto allocator = std::make_unique<cricket::BasicPortAllocator>(&network_manager_, nullptr);
    allocator_ = allocator.get();
    proxy_ = factory_->CreatePeerConnection(configuration, std::move(allocator), nullptr, observer);
    return proxy_ != nullptr;
  }
  bool Create() { return Create(DefaultConfiguration(), &observer_); }

  // Steps past the proxy, which would otherwise marshal calls to the signalling thread. That is
  // fine here because the test's thread is the signalling thread. The cast relies on proxy_ having
  // come from the factory, and the result is good only while proxy_ holds the connection.
  PeerConnection* pc() {
    return static_cast<PeerConnectionProxyWithInternal<PeerConnection>*>(proxy_.get())
        ->internal();
  }

  // The allocator's state, read on its thread.
  uint32_t AllocatorFlags() {
    // Invoke blocks until the network thread has run the lambda, so capturing this is fine and the
    // value is read without a race.
    return network_thread_->Invoke<uint32_t>(RTC_FROM_HERE, [this] { return allocator_->flags(); });
  }
  uint32_t AllocatorFilter() {
    return network_thread_->Invoke<uint32_t>(RTC_FROM_HERE,
                                             [this] { return allocator_->candidate_filter(); });
  }

  // The offer the peer connection makes, or null with the failure in
  // |failure|.
  std::unique_ptr<SessionDescriptionInterface> CreateOffer(
      const PeerConnectionInterface::RTCOfferAnswerOptions& options, std::string* failure = nullptr) {
    rtc::scoped_refptr<RecordingCreateObserver> observer(
        new rtc::RefCountedObject<RecordingCreateObserver>());
    proxy_->CreateOffer(observer.get(), options);
    // The answer arrives as a message on this very thread, so waiting without pumping would never
    // end. EXPECT is used because ASSERT can't return from a function that has a result.
    EXPECT_TRUE(kiv_test::PumpUntil([&] { return !observer->events.Lines().empty(); }));
    // The prefix "failure " is eight characters long, so "failure CreateOffer called with invalid
    // options." leaves "CreateOffer called with invalid options." in |failure|, which stays
    // untouched on success.
    if (failure && observer->events.HasPrefix("failure "))
      *failure = observer->events.Find("failure ").substr(8);
    // The description is a member of the observer, not a local, so it has to be moved explicitly.
    // After a failure it is still null, and that null is the caller's sign.
    return std::move(observer->description);
  }
  // The parameter's type selects the constraints overload, so a caller may pass a bare nullptr
  // without ambiguity. The failure text is not handed back; callers see only null.
  std::unique_ptr<SessionDescriptionInterface> CreateOfferWithConstraints(
      const MediaConstraintsInterface* constraints) {
    rtc::scoped_refptr<RecordingCreateObserver> observer(
        new rtc::RefCountedObject<RecordingCreateObserver>());
    proxy_->CreateOffer(observer.get(), constraints);
    EXPECT_TRUE(kiv_test::PumpUntil([&] { return !observer->events.Lines().empty(); }));
    return std::move(observer->description);
  }

  // "success" or "failure <text>", as the set observer heard it.
  std::string SetLocal(std::unique_ptr<SessionDescriptionInterface> desc) {
    return Apply(true, std::move(desc));
  }
  std::string SetRemote(std::unique_ptr<SessionDescriptionInterface> desc) {
    return Apply(false, std::move(desc));
  }
  // Shared body of SetLocal() and SetRemote(). Every call also checks that the result is
  // asynchronous, so each test that applies a description tests that rule as well.
  std::string Apply(bool local, std::unique_ptr<SessionDescriptionInterface> desc) {
    rtc::scoped_refptr<RecordingSetObserver> observer(
        new rtc::RefCountedObject<RecordingSetObserver>());
    // The connection takes ownership of a raw pointer, hence release(). A null |desc| releases as
    // null, which is how the tests reach the "SessionDescription is NULL." failures.
    if (local)
      proxy_->SetLocalDescription(observer.get(), desc.release());
    else
      proxy_->SetRemoteDescription(observer.get(), desc.release());
    // Never reported inside the call.
    EXPECT_TRUE(observer->events.Lines().empty());
    // One line is enough, since a set operation reports either success or failure; the first line
    // is the result.
    EXPECT_TRUE(kiv_test::PumpUntil([&] { return !observer->events.Lines().empty(); }));
    return observer->events.Lines()[0];
  }

  // Options of an offer with an audio section.
  static PeerConnectionInterface::RTCOfferAnswerOptions ReceiveAudio() {
    PeerConnectionInterface::RTCOfferAnswerOptions options;
    options.offer_to_receive_audio = 1;
    return options;
  }

  // Each call makes a new stream, track and source, so two calls with the same label give distinct
  // objects that agree only in name. The stream takes its own reference to the track, which lets
  // the temporaries end with the statement.
  rtc::scoped_refptr<MediaStreamInterface> AudioStream(const std::string& label,
                                                       const std::string& track_id) {
    rtc::scoped_refptr<MediaStreamInterface> stream = factory_->CreateLocalMediaStream(label);
    stream->AddTrack(
        factory_->CreateAudioTrack(track_id, factory_->CreateAudioSource(cricket::AudioOptions()).get())
            .get());
    return stream;
  }

  // Members are destroyed from the last to the first, so the threads outlive everything declared
  // below them. Keep them at the top.
  std::unique_ptr<rtc::Thread> network_thread_;
  std::unique_ptr<rtc::Thread> worker_thread_;
  cricket::FakeMediaEngine* media_engine_ = nullptr;  // owned by the factory
  // Holds connect mode 2 for the whole fixture; tests that need another mode put a second scope
  // inside this one.
  ScopedConnectMode mode_;
  // Passed by address to each allocator, so it has to outlive the connections.
  rtc::FakeNetworkManager network_manager_;
  rtc::scoped_refptr<PeerConnectionFactoryInterface> factory_;
  rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  // Goes into the descriptions that play the peer's part, while certificate_ belongs to the
  // connection under test.
  rtc::scoped_refptr<rtc::RTCCertificate> remote_certificate_;
  // Owned by the connection after Create(). Read it only while proxy_ is set, and only on the
  // network thread.
  cricket::BasicPortAllocator* allocator_ = nullptr;
  // The connection keeps a plain pointer to this observer, so it is declared before proxy_ and
  // destroyed after it.
  RecordingObserver observer_;
  rtc::scoped_refptr<PeerConnectionInterface> proxy_;
};

// A null observer makes the factory return null, which Create() turns into false. The factory is
// asserted first because Create() dereferences it.
TEST_F(PeerConnectionTest, RefusesToStartWithoutObserver) {
  ASSERT_TRUE(factory_);
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(Create(DefaultConfiguration(), nullptr));
  EXPECT_EQ(1, log.CountExact("PeerConnection initialized without a PeerConnectionObserver"));
}

// Rows one and three differ only in disable_ipv6, and their flags differ by 0x40: 0x454B against
// 0x450B. The same gap separates 0x4540 from 0x4500. The filter is 4 in the relay rows and 7 in
// the rows that allow all transports.
TEST_F(PeerConnectionTest, AllocatorFlagsAndFilterFollowConnectModeAndConfiguration) {
  struct Case {
    int mode;
    bool disable_ipv6;
    RTCConfiguration::IceTransportsType type;
    uint32_t flags;
    uint32_t filter;
  } cases[] = {
      {1, false, RTCConfiguration::kRelay, 0x454B, 4},
      {2, false, RTCConfiguration::kAll, 0x4540, 7},
      {1, true, RTCConfiguration::kRelay, 0x450B, 4},
      {2, true, RTCConfiguration::kAll, 0x4500, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " disable_ipv6 " << c.disable_ipv6);
    // Has to be in force before Create(), since the flags are expected to reflect the mode at
    // creation.
    ScopedConnectMode mode(c.mode);
    RTCConfiguration configuration = DefaultConfiguration();
    configuration.disable_ipv6 = c.disable_ipv6;
    configuration.type = c.type;
    ASSERT_TRUE(Create(configuration, &observer_));
    EXPECT_EQ(c.flags, AllocatorFlags());
    EXPECT_EQ(c.filter, AllocatorFilter());
    // Drops this connection while its mode is still in scope, so that the next pass starts with
    // none alive.
    proxy_ = nullptr;
  }
}

// Runs each change against a fresh connection. Bundle policy and call id may not change at all;
// pool sizes -1 and 65536 lie outside the accepted range while 2 lies inside it; an unparsable
// server is a syntax error; and restricting the transport type to relay is allowed.
TEST_F(PeerConnectionTest, SetConfigurationChangesOnlyWhatMayChange) {
  struct Case {
    const char* name;
    // A captureless lambda converts to this plain function pointer, which lets each row carry its
    // own edit.
    void (*change)(RTCConfiguration*);
    RTCErrorType expected;
    const char* log;  // null: no error line
  } cases[] = {
      {"bundle policy",
       [](RTCConfiguration* c) { c->bundle_policy = RTCConfiguration::kBundlePolicyMaxBundle; },
       RTCErrorType::INVALID_MODIFICATION, "Modifying the configuration in an unsupported way."},
      {"call id", [](RTCConfiguration* c) { c->call_id = "another"; },
       RTCErrorType::INVALID_MODIFICATION, "Modifying the configuration in an unsupported way."},
      {"pool -1", [](RTCConfiguration* c) { c->ice_candidate_pool_size = -1; },
       RTCErrorType::INVALID_RANGE, nullptr},
      {"pool 65536", [](RTCConfiguration* c) { c->ice_candidate_pool_size = 65536; },
       RTCErrorType::INVALID_RANGE, nullptr},
      {"bad server", [](RTCConfiguration* c) { c->servers.resize(1); c->servers[0].uri = "nope:1"; },
       RTCErrorType::SYNTAX_ERROR, nullptr},
      {"pool 2", [](RTCConfiguration* c) { c->ice_candidate_pool_size = 2; }, RTCErrorType::NONE,
       nullptr},
      {"relay only", [](RTCConfiguration* c) { c->type = RTCConfiguration::kRelay; },
       RTCErrorType::NONE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new connection for each row keeps an accepted change from leaking into the next
    // comparison.
    ASSERT_TRUE(Create());
    RTCConfiguration before = proxy_->GetConfiguration();
    // Starting from the connection's own configuration means that the row's edit is the only
    // difference, so a refusal can be blamed on that field.
    RTCConfiguration changed = before;
    c.change(&changed);
    kiv_test::CapturingLogSink log(rtc::LS_ERROR);
    // Loaded with a type that no row expects and a marker text. SetConfiguration has to overwrite
    // the type every time, with NONE on success, while the text has to survive.
    RTCError error(RTCErrorType::UNSUPPORTED_OPERATION, "kept");
    bool ok = proxy_->SetConfiguration(changed, &error);
    EXPECT_EQ(c.expected == RTCErrorType::NONE, ok);
    EXPECT_EQ(c.expected, error.type());
    EXPECT_STREQ("kept", error.message());
    if (c.log) {
      // Unsupported modifications are logged exactly once, whereas range errors have to stay
      // silent. The syntax error row makes no claim about the log.
      EXPECT_EQ(1, log.CountExact(c.log));
    } else if (c.expected == RTCErrorType::INVALID_RANGE) {
      EXPECT_TRUE(log.lines().empty());
    }
    // An accepted change is stored whole; a refused one leaves the stored configuration exactly as
    // it was.
    EXPECT_TRUE(proxy_->GetConfiguration() == (ok ? changed : before));
    // For the relay row, checks that the change went beyond the stored copy and reached the live
    // allocator on its thread.
    if (ok && c.expected == RTCErrorType::NONE && changed.type == RTCConfiguration::kRelay) {
      EXPECT_EQ(4u, AllocatorFilter());
    }
    proxy_ = nullptr;
  }
}

// Resizing the pool is accepted on a new connection, as the "pool 2" row above shows. Once a local
// description is applied, the same kind of change is an invalid modification.
TEST_F(PeerConnectionTest, PoolSizeIsFixedOnceALocalDescriptionIsSet) {
  ASSERT_TRUE(Create());
  ASSERT_EQ("success", SetLocal(CreateOffer(ReceiveAudio())));
  RTCConfiguration changed = proxy_->GetConfiguration();
  changed.ice_candidate_pool_size = 1;
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  RTCError error;
  EXPECT_FALSE(proxy_->SetConfiguration(changed, &error));
  EXPECT_EQ(RTCErrorType::INVALID_MODIFICATION, error.type());
  EXPECT_EQ(1, log.CountExact("Can't change candidate pool size after calling SetLocalDescription."));
}

// The ICE user fragment of the first transport; empty without one.
std::string FirstUfrag(const SessionDescriptionInterface* desc) {
  // Covers both a failed offer, which is null, and a description without transports, so callers
  // can pass the result of CreateOffer() straight in and test for empty.
  if (!desc || desc->description()->transport_infos().empty())
    return std::string();
  return desc->description()->transport_infos()[0].description.ice_ufrag;
}

// A changed ICE user fragment is the visible sign of an ICE restart. The test compares three
// offers: the applied one, one made with nothing changed, and one made after the server list
// changed.
TEST_F(PeerConnectionTest, NewIceServersRestartIceAtTheNextOffer) {
  ASSERT_TRUE(Create());
  std::unique_ptr<SessionDescriptionInterface> first = CreateOffer(ReceiveAudio());
  const std::string first_ufrag = FirstUfrag(first.get());
  ASSERT_FALSE(first_ufrag.empty());
  ASSERT_EQ("success", SetLocal(std::move(first)));

  // The control step: without a configuration change a later offer repeats the fragment, so the
  // difference seen further down comes from the new servers.
  std::unique_ptr<SessionDescriptionInterface> same = CreateOffer(ReceiveAudio());
  EXPECT_EQ(first_ufrag, FirstUfrag(same.get()));

  RTCConfiguration changed = proxy_->GetConfiguration();
  IceServer stun;
  stun.urls = {"stun:127.0.0.1:3478"};
  changed.servers = {stun};
  ASSERT_TRUE(proxy_->SetConfiguration(changed));
  std::unique_ptr<SessionDescriptionInterface> restarted = CreateOffer(ReceiveAudio());
  const std::string restarted_ufrag = FirstUfrag(restarted.get());
  // Needed besides the inequality, which an empty fragment would also satisfy.
  EXPECT_FALSE(restarted_ufrag.empty());
  EXPECT_NE(first_ufrag, restarted_ufrag);
}

// Each flag is set to the opposite of its default, so a flag that got lost on the way to the media
// engine would show.
TEST_F(PeerConnectionTest, ChannelsTakeTheConfiguredMediaFlags) {
  RTCConfiguration configuration = DefaultConfiguration();
  configuration.enable_dscp = true;
  configuration.enable_cpu_overuse_detection = false;
  configuration.suspend_below_min_bitrate = true;
  ASSERT_TRUE(Create(configuration, &observer_));
  PeerConnectionInterface::RTCOfferAnswerOptions options;
  options.offer_to_receive_video = 1;
  // Channels are created when a description is applied, not when the connection is made. The offer
  // therefore needs a video section and has to be set before the engine has a configuration to
  // show.
  ASSERT_EQ("success", SetLocal(CreateOffer(options)));
  // Guards the index below and also shows that just one video channel was made.
  ASSERT_EQ(1u, media_engine_->video_channel_configs.size());
  const cricket::MediaConfig& config = media_engine_->video_channel_configs[0];
  EXPECT_TRUE(config.enable_dscp);
  EXPECT_FALSE(config.video.enable_cpu_overuse_detection);
  EXPECT_TRUE(config.video.suspend_below_min_bitrate);
}

// Zero is the lowest minimum that is accepted here: 0 passes, while -1 gives INVALID_PARAMETER and
// a fixed text. The last call has no result to check; it only has to return without a voice
// channel.
TEST_F(PeerConnectionTest, BitrateLimitsAreCheckedAndEventLogsNeverStart) {
  ASSERT_TRUE(Create());
  PeerConnectionInterface::BitrateParameters zero;
  zero.min_bitrate_bps = 0;
  EXPECT_TRUE(proxy_->SetBitrate(zero).ok());
  PeerConnectionInterface::BitrateParameters negative;
  negative.min_bitrate_bps = -1;
  RTCError error = proxy_->SetBitrate(negative);
  EXPECT_EQ(RTCErrorType::INVALID_PARAMETER, error.type());
  EXPECT_STREQ("min_bitrate_bps <= 0", error.message());
  EXPECT_FALSE(proxy_->StartRtcEventLog(1, 1000));
  // Without a voice channel the target goes nowhere.
  proxy_->SetAudioTargetBps(1234, 32000);
}

// The blocks share one connection and their order matters. The early ones rely on there being no
// sender, and the stream is added only after the table has run.
TEST_F(PeerConnectionTest, OfferContentsFollowConstraintsAndOptions) {
  ASSERT_TRUE(Create());
  {
    SCOPED_TRACE("no constraints, nothing to send or receive yet");
    std::unique_ptr<SessionDescriptionInterface> offer = CreateOfferWithConstraints(nullptr);
    ASSERT_TRUE(offer);
    EXPECT_FALSE(cricket::GetFirstAudioContent(offer->description()));
    EXPECT_FALSE(cricket::GetFirstVideoContent(offer->description()));
  }
  {
    SCOPED_TRACE("mandatory OfferToReceiveVideo");
    FakeConstraints constraints;
    // Constraint values are strings, so the legacy form spells the request as "true" where the
    // options form uses 1.
    constraints.mandatory.emplace_back(MediaConstraintsInterface::kOfferToReceiveVideo, "true");
    std::unique_ptr<SessionDescriptionInterface> offer = CreateOfferWithConstraints(&constraints);
    ASSERT_TRUE(offer);
    EXPECT_TRUE(cricket::GetFirstVideoContent(offer->description()));
  }
  // -1 means undefined, 0 asks for no reception and 1 asks for it. Row {0, 1} has no sender to
  // force audio in, so the offer has a video section and no audio section.
  struct Case {
    int receive_audio;
    int receive_video;
    bool audio;
    bool video;
  } cases[] = {{-1, -1, false, false}, {0, 1, false, true}, {1, 0, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.receive_audio << "/" << c.receive_video);
    PeerConnectionInterface::RTCOfferAnswerOptions options;
    options.offer_to_receive_audio = c.receive_audio;
    options.offer_to_receive_video = c.receive_video;
    std::unique_ptr<SessionDescriptionInterface> offer = CreateOffer(options);
    ASSERT_TRUE(offer);
    EXPECT_EQ(c.audio, cricket::GetFirstAudioContent(offer->description()) != nullptr);
    EXPECT_EQ(c.video, cricket::GetFirstVideoContent(offer->description()) != nullptr);
  }
  {
    SCOPED_TRACE("undefined receive values follow the senders");
    // From here on an audio sender exists, so the same unconstrained offer that was empty at the
    // start now gets an audio section and still no video. Moving this above the table would break
    // its {-1, -1} row.
    ASSERT_TRUE(proxy_->AddStream(AudioStream("quorix_stream", "quorix_audio").get()));
    std::unique_ptr<SessionDescriptionInterface> offer = CreateOfferWithConstraints(nullptr);
    ASSERT_TRUE(offer);
    EXPECT_TRUE(cricket::GetFirstAudioContent(offer->description()));
    EXPECT_FALSE(cricket::GetFirstVideoContent(offer->description()));
  }
  // The nearest values outside the accepted range of -1 to 1, one on each side.
  for (int bad : {2, -2}) {
    SCOPED_TRACE(bad);
    PeerConnectionInterface::RTCOfferAnswerOptions options;
    options.offer_to_receive_video = bad;
    std::string failure;
    EXPECT_FALSE(CreateOffer(options, &failure));
    EXPECT_EQ("CreateOffer called with invalid options.", failure);
  }
}

// Uses one connection for both modes, so the role preference has to follow the mode in force when
// the options are built rather than the one at creation.
TEST_F(PeerConnectionTest, ContentsPreferThePassiveRoleOnlyInTheStandardMode) {
  ASSERT_TRUE(Create());
  // The options need media sections to cover, and the applied description supplies them.
  ASSERT_EQ("success", SetLocal(CreateOffer(ReceiveAudio())));
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    ScopedConnectMode connect_mode(mode);
    cricket::MediaSessionOptions options;
    ASSERT_TRUE(pc()->GetOptionsForOffer({}, &options));
    // Without this the loop would pass on an empty map having checked nothing.
    ASSERT_FALSE(options.transport_options.empty());
    for (const auto& entry : options.transport_options) {
      EXPECT_EQ(mode == 1, entry.second.prefer_passive_role) << entry.first;
      EXPECT_FALSE(entry.second.ice_restart);
    }
  }
}

TEST_F(PeerConnectionTest, DescriptionResultsArriveAfterTheCallReturned) {
  ASSERT_TRUE(Create());
  // Apply() checks that nothing arrives inside the call.
  EXPECT_EQ("failure SessionDescription is NULL.", SetLocal(nullptr));
  EXPECT_EQ("failure SessionDescription is NULL.", SetRemote(nullptr));
  EXPECT_EQ("success", SetLocal(CreateOffer(ReceiveAudio())));
  // The null descriptions above must not move the signalling state; only the applied offer does,
  // and it does so once, to kHaveLocalOffer.
  EXPECT_EQ(1u, observer_.events.Count("signaling 1"));
}

// Calls nearly every operation with null or empty arguments, so that many of them turn back early,
// and expects a begin and an end event for each one all the same.
TEST_F(PeerConnectionTest, EveryOperationIsATraceScopeRefusalsIncluded) {
  // Has to exist before Create(), otherwise the Initialize scope would be missed.
  kiv_test::RecordedTraceEvents events;
  ASSERT_TRUE(Create());
  // Calls go to the object itself so that they run directly on this thread in the order written.
  PeerConnection* connection = pc();
  connection->SetConfiguration(DefaultConfiguration());
  connection->RegisterUMAObserver(nullptr);
  // The cast picks the constraints overload; the next call picks the options overload. Both trace
  // under the same name, which is why CreateOffer appears twice in the list below.
  connection->CreateOffer(nullptr, static_cast<const MediaConstraintsInterface*>(nullptr));
  connection->CreateOffer(nullptr, PeerConnectionInterface::RTCOfferAnswerOptions());
  connection->CreateAnswer(nullptr, static_cast<const MediaConstraintsInterface*>(nullptr));
  connection->CreateAnswer(nullptr, PeerConnectionInterface::RTCOfferAnswerOptions());
  connection->SetLocalDescription(nullptr, nullptr);
  connection->SetRemoteDescription(nullptr, nullptr);
  connection->RemoveIceCandidates({});
  connection->AddStream(nullptr);
  connection->RemoveStream(nullptr);
  connection->AddTrack(nullptr, {});
  connection->CreateSender("data", "");
  connection->CreateDtmfSender(nullptr);
  connection->GetStats(nullptr, nullptr, PeerConnectionInterface::kStatsOutputLevelStandard);
  connection->GetStats(nullptr, PeerConnectionInterface::kStatsOutputLevelStandard, nullptr);
  connection->CreateDataChannel("label", nullptr);
  // Closing before the last two calls shows that operations on a closed connection are traced too.
  connection->Close();
  connection->AddIceCandidate(nullptr);
  connection->RemoveTrack(nullptr);
  // Releases the last reference, which records the destructor's scope and leaves |connection|
  // dangling; it must not be used after this.
  proxy_ = nullptr;
  kiv_test::RunPosted();

  const std::vector<std::string> scopes = events.TextsNamed("PeerConnection::");
  // Each operation contributes a neighbouring pair, for example "B webrtc PeerConnection::Close"
  // and then "E webrtc PeerConnection::Close". The exact comparison also proves that no scope is
  // nested in another, so a new call above needs its name at the same place in this list.
  std::vector<std::string> expected;
  for (const char* operation :
       {"Initialize", "SetConfiguration", "RegisterUmaObserver", "CreateOffer", "CreateOffer",
        "CreateAnswer", "CreateAnswer", "SetLocalDescription", "SetRemoteDescription",
        "RemoveIceCandidates", "AddStream", "RemoveStream", "AddTrack", "CreateSender",
        "CreateDtmfSender", "GetStats", "GetStats", "CreateDataChannel", "Close",
        "AddIceCandidate", "RemoveTrack", "~PeerConnection"}) {
    expected.push_back(std::string("B webrtc PeerConnection::") + operation);
    expected.push_back(std::string("E webrtc PeerConnection::") + operation);
  }
  EXPECT_EQ(expected, scopes);
}

// The thread that delivers a result names in the trace where it was posted.
TEST_F(PeerConnectionTest, PostedResultsAreDispatchedInTraceScopesNamingTheirPoster) {
  ASSERT_TRUE(Create());
  // Starts after Create(), so dispatches during creation are left out.
  kiv_test::RecordedTraceEvents events;
  // A null description is the shortest way to a posted failure, and SetLocal() pumps until it has
  // been dispatched.
  EXPECT_EQ("failure SessionDescription is NULL.", SetLocal(nullptr));
  std::vector<std::string> dispatches;
  for (const kiv_test::RecordedTraceEvent& event : events.All()) {
    // Only begin events are examined, so each dispatch is counted once.
    if (event.name != "MessageQueue::Dispatch" || event.phase != 'B')
      continue;
    // Makes the two argument reads below valid; the order, location first and function second, is
    // part of what is checked.
    ASSERT_EQ(2u, event.args.size());
    EXPECT_EQ("webrtc", event.category);
    EXPECT_EQ("src_file_and_line", event.args[0].name);
    EXPECT_EQ("src_func", event.args[1].name);
    // "/path/to/file.cc:123": the file's own name is enough here.
    const std::string& where = event.args[0].text;
    // Looks for the last slash before the colon. In "/path/to/file.cc:123" the slash is at 8 and
    // the colon at 16, so the substring starts at 9 and takes 7 characters, "file.cc". With no
    // slash, the unsigned arithmetic wraps and the name is taken from position 0.
    const size_t slash = where.rfind('/', where.find(':'));
    dispatches.push_back(event.args[1].text + " " +
                         where.substr(slash + 1, where.find(':') - slash - 1));
  }
  // Other messages may be dispatched while the thread is pumped, so the test looks for the
  // expected entry instead of comparing the whole list.
  EXPECT_NE(dispatches.end(),
            std::find(dispatches.begin(), dispatches.end(),
                      "PostSetSessionDescriptionFailure peerconnection_offeranswer.cc"))
      << testing::PrintToString(dispatches);
}

// Comparing the full list fixes three things: creation itself reported nothing, the closing events
// come in this order, and each comes once.
TEST_F(PeerConnectionTest, CloseReportsClosedStatesOnceThenStaysSilent) {
  ASSERT_TRUE(Create());
  proxy_->Close();
  EXPECT_EQ((std::vector<std::string>{"ice 6", "gathering 2", "signaling 5"}),
            observer_.events.Lines());
  EXPECT_EQ(PeerConnectionInterface::kClosed, proxy_->signaling_state());
  EXPECT_EQ(PeerConnectionInterface::kIceConnectionClosed, proxy_->ice_connection_state());
  EXPECT_EQ(PeerConnectionInterface::kIceGatheringComplete, proxy_->ice_gathering_state());

  // ICE events after Close reach nobody.
  pc()->OnIceCandidate(std::make_unique<JsepIceCandidate>(
      "audio", 0, MakeTestCandidate("audio", 1)));
  pc()->OnIceConnectionStateChange(PeerConnectionInterface::kIceConnectionConnected);
  pc()->OnIceGatheringChange(PeerConnectionInterface::kIceGatheringGathering);
  // Still the three lines from Close(), so none of the direct ICE calls above got through to the
  // observer.
  EXPECT_EQ(3u, observer_.events.Lines().size());
  EXPECT_EQ(PeerConnectionInterface::kIceConnectionClosed, proxy_->ice_connection_state());

  // A description applied after Close is answered, not dropped.
  std::string local = SetLocal(MakeDescription(SessionDescriptionInterface::kOffer,
                                               {Audio()}, certificate_));
  EXPECT_NE(std::string::npos, local.find("failure ")) << local;
  // The text has to name the closed state, which tells this refusal from one caused by the
  // description itself.
  EXPECT_NE(std::string::npos, local.find("STATE_CLOSED")) << local;
  std::string remote = SetRemote(MakeDescription(SessionDescriptionInterface::kOffer,
                                                 {Audio()}, remote_certificate_));
  EXPECT_NE(std::string::npos, remote.find("STATE_CLOSED")) << remote;
  EXPECT_FALSE(proxy_->AddIceCandidate(nullptr));
}

// Gathering is already complete, so closing has no gathering change to report and the "gathering
// 2" line of the previous test is missing.
TEST_F(PeerConnectionTest, CloseAfterCompleteGatheringReportsIceAndSignalingOnly) {
  ASSERT_TRUE(Create());
  pc()->OnIceGatheringChange(PeerConnectionInterface::kIceGatheringComplete);
  // Clears what the step above reported, so that the final list holds only what Close() adds.
  observer_.events.Clear();
  proxy_->Close();
  EXPECT_EQ((std::vector<std::string>{"ice 6", "signaling 5"}), observer_.events.Lines());
}

// The second stream is a different object with a different track id, so the refusal can rest only
// on the label.
TEST_F(PeerConnectionTest, SecondStreamWithTheSameLabelIsRefused) {
  ASSERT_TRUE(Create());
  rtc::scoped_refptr<MediaStreamInterface> stream = AudioStream("quorix_stream", "quorix_audio");
  EXPECT_TRUE(proxy_->AddStream(stream.get()));
  EXPECT_EQ(1u, proxy_->GetSenders().size());
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  EXPECT_FALSE(proxy_->AddStream(AudioStream("quorix_stream", "other").get()));
  EXPECT_EQ(1, log.CountExact("MediaStream with label quorix_stream is already added."));
  EXPECT_EQ(1u, proxy_->GetSenders().size());
  // One request for the accepted stream; the refused one must not ask for renegotiation.
  EXPECT_EQ(1u, observer_.events.Count("renegotiation"));
}

// Makes an offer while a sender exists, removes the sender, applies the offer and then adds the
// stream again. The connection has to remember the SSRC from the description and give it to the
// new sender.
TEST_F(PeerConnectionTest, StreamAddedAfterItsDescriptionGetsItsSsrcAtOnce) {
  ASSERT_TRUE(Create());
  rtc::scoped_refptr<MediaStreamInterface> stream = AudioStream("quorix_stream", "quorix_audio");
  ASSERT_TRUE(proxy_->AddStream(stream.get()));
  std::unique_ptr<SessionDescriptionInterface> offer = CreateOffer(ReceiveAudio());
  ASSERT_TRUE(offer);
  // The content holds its description by a general base type, so the cast is needed to reach the
  // streams. ReceiveAudio() ensures that there is an audio section to find.
  const cricket::MediaContentDescription* audio =
      static_cast<const cricket::MediaContentDescription*>(
          cricket::GetFirstAudioContent(offer->description())->description.get());
  ASSERT_EQ(1u, audio->streams().size());
  const uint32_t ssrc = audio->streams()[0].first_ssrc();
  // Zero stands for an unset SSRC and would make the comparison at the end meaningless.
  ASSERT_NE(0u, ssrc);

  // Has to come before SetLocal(), so that the applied description names a sender the connection
  // no longer has.
  proxy_->RemoveStream(stream.get());
  EXPECT_TRUE(proxy_->GetSenders().empty());
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  ASSERT_EQ("success", SetLocal(std::move(offer)));
  EXPECT_EQ(1, log.CountExact("An unknown RtpSender with id quorix_audio has been configured in "
                              "the local description."));

  ASSERT_TRUE(proxy_->AddStream(stream.get()));
  std::vector<rtc::scoped_refptr<RtpSenderInterface>> senders = proxy_->GetSenders();
  ASSERT_EQ(1u, senders.size());
  // The sender is matched by its track id, so adding the same stream again brings back the SSRC
  // without another offer.
  EXPECT_EQ(ssrc, senders[0]->ssrc());
}

// Closing destroys the channels: the receivers are stopped and left
// without them, so neither a later call nor the peer connection's
// destruction reaches a freed channel (AddressSanitizer).
TEST_F(PeerConnectionTest, ClosingLeavesTheReceiversWithoutChannels) {
  ASSERT_TRUE(Create());
  // Distinct SSRCs and track ids make the description announce one remote track of each kind,
  // which yields the two receivers checked below.
  TestContent audio = Audio();
  audio.ssrc = 5;
  audio.track_id = "remote_audio";
  TestContent video = Video();
  video.ssrc = 7;
  video.track_id = "remote_video";
  ASSERT_EQ("success", SetRemote(MakeDescription(SessionDescriptionInterface::kOffer,
                                                 {audio, video}, remote_certificate_)));
  // These references keep the receivers alive past Close() and past the connection itself, which
  // is what lets the test call them afterwards.
  const std::vector<rtc::scoped_refptr<RtpReceiverInterface>> receivers = proxy_->GetReceivers();
  ASSERT_EQ(2u, receivers.size());
  // Succeeds while the channels exist, so the refusals after Close() can be put down to the
  // closing.
  for (const auto& receiver : receivers)
    EXPECT_TRUE(receiver->SetParameters(RtpParameters())) << receiver->id();

  proxy_->Close();
  for (const auto& receiver : receivers)
    EXPECT_FALSE(receiver->SetParameters(RtpParameters())) << receiver->id();
  // The connection is destroyed while the receivers are still referenced here, and the posted work
  // then runs to bring out late uses of a channel.
  proxy_ = nullptr;
  kiv_test::RunPosted();
}

// Two remote offers in a row. The first announces no streams, so the connection makes up a stream
// "default" with a track "defaulta0"; the second names a real stream, which has to replace the
// made-up one.
TEST_F(PeerConnectionTest, PeerWithoutMsidGetsTheDefaultStreamUntilItAnnouncesStreams) {
  ASSERT_TRUE(Create());
  std::unique_ptr<SessionDescriptionInterface> plain =
      MakeDescription(SessionDescriptionInterface::kOffer, {Audio()}, remote_certificate_);
  plain->description()->set_msid_supported(false);
  ASSERT_EQ("success", SetRemote(std::move(plain)));
  EXPECT_TRUE(observer_.events.Has("add track defaulta0 to default"));
  EXPECT_TRUE(observer_.events.Has("add stream default"));
  std::vector<rtc::scoped_refptr<RtpReceiverInterface>> receivers = proxy_->GetReceivers();
  ASSERT_EQ(1u, receivers.size());
  EXPECT_EQ("defaulta0", receivers[0]->id());
  ASSERT_TRUE(proxy_->remote_streams()->find("default"));

  std::unique_ptr<SessionDescriptionInterface> with_stream =
      MakeDescription(SessionDescriptionInterface::kOffer, {Audio()}, remote_certificate_);
  // id becomes the receiver's id and sync_label the label of the stream that holds it.
  cricket::StreamParams stream;
  stream.id = "remote_audio";
  stream.sync_label = "remote_stream";
  stream.ssrcs.push_back(5);
  static_cast<cricket::MediaContentDescription*>(
      with_stream->description()->contents()[0].description.get())
      ->AddStream(stream);
  ASSERT_EQ("success", SetRemote(std::move(with_stream)));
  EXPECT_TRUE(observer_.events.Has("add stream remote_stream"));
  EXPECT_TRUE(observer_.events.Has("remove stream default"));
  EXPECT_FALSE(proxy_->remote_streams()->find("default"));
  // GetReceivers() returned a snapshot earlier, so it has to be read again. The count stays at one
  // because the default receiver went when the named one came.
  receivers = proxy_->GetReceivers();
  ASSERT_EQ(1u, receivers.size());
  EXPECT_EQ("remote_audio", receivers[0]->id());
}

TEST_F(PeerConnectionTest, DataChannelsNeedDataSupport) {
  PeerConnectionFactoryInterface::Options options;
  options.disable_sctp_data_channels = true;
  // Has to precede Create(), because the options apply to connections the factory makes from then
  // on.
  factory_->SetOptions(options);
  ASSERT_TRUE(Create());
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  EXPECT_FALSE(proxy_->CreateDataChannel("chat", nullptr));
  EXPECT_EQ(1, log.CountExact("InternalCreateDataChannel: Data is not supported in this call."));
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Keeps only the number of reports, since the report pointers are not to be held after the
// callback. The unnamed namespace reopened here is the same one as above, so the fixture is
// visible.
class RecordingStatsObserver : public StatsObserver {
 public:
  void OnComplete(const StatsReports& reports) override {
    events.Add("complete " + std::to_string(reports.size()));
  }
  kiv_test::RecordedLines events;
};

TEST_F(PeerConnectionTest, StatsArriveAfterTheCallAndUnknownTracksAreRefusedAtOnce) {
  ASSERT_TRUE(Create());
  rtc::scoped_refptr<MediaStreamInterface> stream = AudioStream("quorix_stream", "quorix_audio");
  ASSERT_TRUE(proxy_->AddStream(stream.get()));
  rtc::scoped_refptr<RecordingStatsObserver> observer(
      new rtc::RefCountedObject<RecordingStatsObserver>());
  // A null track asks for statistics on everything. The true result means only that the request
  // was accepted; the reports come later.
  EXPECT_TRUE(proxy_->GetStats(observer.get(), nullptr,
                               PeerConnectionInterface::kStatsOutputLevelStandard));
  EXPECT_TRUE(observer->events.Lines().empty());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !observer->events.Lines().empty(); }));
  EXPECT_TRUE(observer->events.HasPrefix("complete "));

  // Made by the same factory but never added to the connection, so the connection has no such
  // track to report on.
  rtc::scoped_refptr<AudioTrackInterface> stranger =
      factory_->CreateAudioTrack("stranger", factory_->CreateAudioSource(cricket::AudioOptions()).get());
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  EXPECT_FALSE(proxy_->GetStats(observer.get(), stranger.get(),
                                PeerConnectionInterface::kStatsOutputLevelStandard));
  EXPECT_EQ(1, log.CountExact("GetStats is called with an invalid track: stranger"));
  // Gives a wrongly queued second report the chance to arrive before the lines are counted.
  kiv_test::RunPosted();
  EXPECT_EQ(1u, observer->events.Lines().size());
  EXPECT_FALSE(proxy_->GetStats(nullptr, nullptr,
                                PeerConnectionInterface::kStatsOutputLevelStandard));
}

// Follows a pool of one session through an offer and an answer: the remote offer leaves it in
// place, and only applying the local answer empties it.
TEST_F(PeerConnectionTest, AnAppliedAnswerDiscardsTheCandidatePool) {
  RTCConfiguration configuration = DefaultConfiguration();
  configuration.ice_candidate_pool_size = 1;
  ASSERT_TRUE(Create(configuration, &observer_));
  // The pool belongs to the network thread, so each reading is taken there with a blocking call.
  auto pooled = [this] {
    return network_thread_->Invoke<size_t>(RTC_FROM_HERE,
                                           [this] { return allocator_->pooled_session_count(); });
  };
  ASSERT_EQ(1u, pooled());
  ASSERT_EQ("success", SetRemote(MakeDescription(SessionDescriptionInterface::kOffer, {Audio()},
                                                 remote_certificate_)));
  EXPECT_EQ(1u, pooled());

  rtc::scoped_refptr<RecordingCreateObserver> answer_observer(
      new rtc::RefCountedObject<RecordingCreateObserver>());
  // 2 lies outside the accepted range. The failure has to arrive later rather than inside the
  // call, and it must leave the connection able to make the proper answer that follows.
  PeerConnectionInterface::RTCOfferAnswerOptions invalid;
  invalid.offer_to_receive_audio = 2;
  proxy_->CreateAnswer(answer_observer.get(), invalid);
  EXPECT_TRUE(answer_observer->events.Lines().empty());
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !answer_observer->events.Lines().empty(); }));
  EXPECT_EQ("failure CreateAnswer called with invalid options.",
            answer_observer->events.Lines()[0]);

  // A fresh observer, so that the first observer's failure line can't satisfy the wait below.
  rtc::scoped_refptr<RecordingCreateObserver> observer(
      new rtc::RefCountedObject<RecordingCreateObserver>());
  proxy_->CreateAnswer(observer.get(), static_cast<const MediaConstraintsInterface*>(nullptr));
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return !observer->events.Lines().empty(); }));
  // On failure this prints the observer's line, which holds the reason.
  ASSERT_TRUE(observer->description) << observer->events.Lines()[0];
  ASSERT_EQ("success", SetLocal(std::move(observer->description)));
  EXPECT_EQ(0u, pooled());
}

// Destroying the connection has to discard its queued results and release the observers they hold.
// Nothing may pump the thread between the two calls and the release, or the results would be
// delivered first.
TEST_F(PeerConnectionTest, ResultsStillQueuedGoWithTheConnection) {
  ASSERT_TRUE(Create());
  // The only reference kept by the test. Further ones belong to queued results, so a count of one
  // at the end shows that these are gone.
  rtc::scoped_refptr<RecordingSetObserver> observer(
      new rtc::RefCountedObject<RecordingSetObserver>());
  proxy_->SetRemoteDescription(
      observer.get(),
      MakeDescription(SessionDescriptionInterface::kOffer, {Audio()}, remote_certificate_)
          .release());
  proxy_->SetLocalDescription(observer.get(), nullptr);
  // Both results are queued; the connection goes first and takes them.
  proxy_ = nullptr;
  // Runs whatever is left in the queue; a result that had survived the connection would reach the
  // observer here.
  kiv_test::RunPosted();
  EXPECT_TRUE(observer->events.Lines().empty());
  // The queued records let go of the observer.
  EXPECT_TRUE(static_cast<rtc::RefCountedObject<RecordingSetObserver>*>(observer.get())->HasOneRef());
}

}  // namespace
}  // namespace webrtc
