/*
 * Checks how WebRtcSessionDescriptionFactory orders, delivers, refuses and abandons requests for
 * offers and answers, with and without a DTLS certificate. The fixture builds factories that work
 * on the test's own thread, so a result stays posted until the test pumps that thread or destroys
 * the factory. A FakeSession supplies the descriptions, ICE flags and SSL role the factory asks
 * about, and tests change its fields between calls. Observers and the certificate listener append
 * to an Events list, so comparing that list checks order as well as content.
 */
#include "webrtc/pc/webrtcsessiondescriptionfactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/pump_until.h"
#include "webrtc/p2p/base/candidate.h"
#include "webrtc/pc/fakechannelmanager.h"
#include "webrtc/pc/jsepicecandidate.h"
#include "webrtc/pc/jsepsessiondescription.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {
namespace {

using Events = std::vector<std::string>;

// Records "success <type> <version>" or "failure <text>" into a shared list
// and keeps the descriptions it was given.
class RecordingObserver : public CreateSessionDescriptionObserver {
 public:
  // RefCountedObject derives from the observer and supplies the reference counting, which is why
  // the protected constructor is enough here.
  static rtc::scoped_refptr<RecordingObserver> Create(Events* events) {
    return new rtc::RefCountedObject<RecordingObserver>(events);
  }

  void OnSuccess(SessionDescriptionInterface* desc) override {
    // Takes ownership of the raw pointer first; the reads of desc below stay valid because the
    // vector now holds it.
    descriptions.emplace_back(desc);
    events_->push_back("success " + desc->type() + " " + desc->session_version());
    // Runs after the event is recorded, so a callback sees its own result in the list and may
    // issue a new request from here.
    if (on_result)
      on_result();
  }
  void OnFailure(const std::string& error) override {
    events_->push_back("failure " + error);
    if (on_result)
      on_result();
  }

  // Holds successes only, so an index here differs from the index in the event list once a failure
  // has been recorded.
  std::vector<std::unique_ptr<SessionDescriptionInterface>> descriptions;
  std::function<void()> on_result;

 protected:
  explicit RecordingObserver(Events* events) : events_(events) {}

 private:
  // Not owned: the list must outlive the observer, results delivered from a factory's destructor
  // included.
  Events* const events_;
};

// has_slots disconnects on destruction, so a listener that goes away before the factory leaves no
// dangling slot behind.
struct CertificateListener : public sigslot::has_slots<> {
  explicit CertificateListener(Events* events) : events(events) {}
  void OnCertificateReady(const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) {
    // A null certificate is recorded as an event of its own instead of being dropped.
    events->push_back(certificate ? "certificate" : "no certificate");
  }
  Events* const events;
};

// Session state as plain fields. The getters lend raw pointers that stay valid until the test
// resets or replaces the field.
class FakeSession : public DescriptionFactorySession {
 public:
  const SessionDescriptionInterface* pending_local_description() const override {
    return pending_local.get();
  }
  const SessionDescriptionInterface* current_local_description() const override {
    return current_local.get();
  }
  const SessionDescriptionInterface* pending_remote_description() const override {
    return pending_remote.get();
  }
  const SessionDescriptionInterface* current_remote_description() const override {
    return current_remote.get();
  }
  bool NeedsIceRestart(const std::string& content_name) const override {
    // Membership by content name: with {"audio"} in the set, "audio" needs a restart and "video"
    // does not.
    return needs_ice_restart.count(content_name) > 0;
  }
  bool IceRestartPending(const std::string& content_name) const override {
    return ice_restart_pending.count(content_name) > 0;
  }
  bool GetSslRole(const std::string& /* content_name */, rtc::SSLRole* role) override {
    // Without a role the output is left untouched, so the caller has to look at the return value.
    if (!ssl_role)
      return false;
    *role = *ssl_role;
    return true;
  }

  std::unique_ptr<SessionDescriptionInterface> pending_local;
  std::unique_ptr<SessionDescriptionInterface> current_local;
  std::unique_ptr<SessionDescriptionInterface> pending_remote;
  std::unique_ptr<SessionDescriptionInterface> current_remote;
  std::set<std::string> needs_ice_restart;
  std::set<std::string> ice_restart_pending;
  std::optional<rtc::SSLRole> ssl_role;
};

// Keeps the callback of the one request so that the test decides when and
// how the generation ends.
class ScriptedCertificateGenerator : public rtc::RTCCertificateGenerator {
 public:
  // The base class gets no threads, because the override below stores the callback and starts no
  // key generation.
  explicit ScriptedCertificateGenerator(
      rtc::scoped_refptr<rtc::RTCCertificateGeneratorCallback>* callback)
      : rtc::RTCCertificateGenerator(nullptr, nullptr), callback_(callback) {}

  void GenerateCertificateAsync(
      const rtc::KeyParams& key_params,
      const std::optional<uint64_t>& /* expires_ms */,
      const rtc::scoped_refptr<rtc::RTCCertificateGeneratorCallback>& callback) override {
    // The factory is expected to ask for an ECDSA key when it was given no certificate.
    EXPECT_EQ(rtc::KT_ECDSA, key_params.type());
    *callback_ = callback;
  }

 private:
  // Points at a slot in the fixture, so the callback can still be run after the factory and its
  // generator are gone.
  rtc::scoped_refptr<rtc::RTCCertificateGeneratorCallback>* const callback_;
};

// Waits until |events| holds |count| results. A factory made with a
// certificate applies it in a message of its own and serves what was asked
// meanwhile from there: those results are posted behind a RunPosted() marker
// posted before it ran, and a loaded machine returns from the pump between
// the two (a test that read the result at once read an empty list).
bool WaitForEvents(const Events& events, size_t count) {
  // Uses >= so that a surplus event also ends the wait; the exact comparison in the test then
  // reports it.
  return kiv_test::PumpUntil([&] { return events.size() >= count; });
}

rtc::scoped_refptr<rtc::RTCCertificate> MakeCertificate() {
  // Generates a real key pair and certificate before returning, with no explicit expiry.
  return rtc::RTCCertificateGenerator::GenerateCertificate(rtc::KeyParams::ECDSA(),
                                                           std::nullopt);
}

std::unique_ptr<rtc::RTCCertificateGenerator> NoGenerator() {
  // The typed null selects the constructor that takes a generator; a bare nullptr would not say
  // whether a generator or a certificate is meant.
  return nullptr;
}

// Yields two media sections, audio at index 0 and video at index 1, which the candidate test
// relies on.
cricket::MediaSessionOptions AudioVideoOptions() {
  cricket::MediaSessionOptions options;
  options.receive_audio = true;
  options.receive_video = true;
  return options;
}

// Candidates differ in their port alone, so a test can tell by the port which one was copied.
cricket::Candidate HostCandidate(int port) {
  return cricket::Candidate(1, "udp", rtc::SocketAddress("192.168.1.5", port), 2130706431,
                            "ufrag", "pwd", "local", 0, "1");
}

class WebRtcSessionDescriptionFactoryTest : public testing::Test {
 protected:
  // Factories get the current thread, so their messages wait in the queue that the test itself
  // pumps.
  WebRtcSessionDescriptionFactoryTest() : thread_(rtc::Thread::Current()) {}

  std::unique_ptr<WebRtcSessionDescriptionFactory> MakeWithoutDtls() {
    // With neither certificate nor generator DTLS is off, so requests are served without waiting
    // for a certificate.
    return std::make_unique<WebRtcSessionDescriptionFactory>(
        thread_, &channel_manager_, &session_, "1234", NoGenerator());
  }
  std::unique_ptr<WebRtcSessionDescriptionFactory> MakeWithGenerator() {
    // The generator is asked during construction, so generator_callback_ is set once this returns.
    // Requests then queue until the test runs that callback.
    return std::make_unique<WebRtcSessionDescriptionFactory>(
        thread_, &channel_manager_, &session_, "1234",
        std::make_unique<ScriptedCertificateGenerator>(&generator_callback_));
  }
  std::unique_ptr<WebRtcSessionDescriptionFactory> MakeWithCertificate() {
    return std::make_unique<WebRtcSessionDescriptionFactory>(
        thread_, &channel_manager_, &session_, "1234", MakeCertificate());
  }

  void CreateOffer(WebRtcSessionDescriptionFactory* factory,
                   CreateSessionDescriptionObserver* observer,
                   const cricket::MediaSessionOptions& options = AudioVideoOptions()) {
    factory->CreateOffer(observer, PeerConnectionInterface::RTCOfferAnswerOptions(), options);
  }

  // A remote offer as another endpoint of the same kind would send it.
  std::unique_ptr<SessionDescriptionInterface> RemoteOffer() {
    // A session of its own keeps the remote side's state apart from session_, and the session id
    // 9876 differs from the 1234 of the factories under test.
    FakeSession remote_session;
    WebRtcSessionDescriptionFactory remote(thread_, &channel_manager_, &remote_session, "9876",
                                           NoGenerator());
    Events events;
    auto observer = RecordingObserver::Create(&events);
    CreateOffer(&remote, observer.get());
    // This pumps the shared thread, so results another factory has already posted may be delivered
    // here too. Tests therefore get the remote offer before they issue their own requests.
    EXPECT_TRUE(kiv_test::RunPosted());
    EXPECT_EQ(1u, observer->descriptions.size());
    // Moving the description out lets it survive the observer and the remote factory, both of
    // which end with this call.
    return std::move(observer->descriptions.front());
  }

  rtc::Thread* const thread_;
  cricket::FakeChannelManager channel_manager_;
  // Factories hold raw pointers to this and to channel_manager_. They are locals of the test
  // bodies, so they are destroyed before these members.
  FakeSession session_;
  rtc::scoped_refptr<rtc::RTCCertificateGeneratorCallback> generator_callback_;
  Events events_;
};

// The first description has version 2 and each later one adds one whatever its type, hence 2, 3
// and 4 for offer, answer, offer.
TEST_F(WebRtcSessionDescriptionFactoryTest, OffersAndAnswersShareOneVersionCounter) {
  auto factory = MakeWithoutDtls();
  EXPECT_EQ(cricket::SEC_REQUIRED, factory->SdesPolicy());
  // Must be set before CreateAnswer, which is refused while there is no remote description.
  session_.current_remote = RemoteOffer();
  auto observer = RecordingObserver::Create(&events_);

  CreateOffer(factory.get(), observer.get());
  factory->CreateAnswer(observer.get(), AudioVideoOptions());
  CreateOffer(factory.get(), observer.get());
  EXPECT_TRUE(events_.empty()) << "results are never delivered inside the call";

  ASSERT_TRUE(kiv_test::RunPosted());
  EXPECT_EQ((Events{"success offer 2", "success answer 3", "success offer 4"}), events_);
  for (const auto& desc : observer->descriptions)
    EXPECT_EQ("1234", desc->session_id());
}

TEST_F(WebRtcSessionDescriptionFactoryTest, SuppliedCertificateIsAppliedBeforeTheQueuedOffer) {
  auto factory = MakeWithCertificate();
  EXPECT_EQ(cricket::SEC_DISABLED, factory->SdesPolicy());
  CertificateListener listener(&events_);
  // Connected before the thread is pumped: the certificate is applied in a posted message, so a
  // later connection would miss the signal.
  factory->SignalCertificateReady.connect(&listener, &CertificateListener::OnCertificateReady);
  auto observer = RecordingObserver::Create(&events_);
  CreateOffer(factory.get(), observer.get());
  EXPECT_TRUE(events_.empty());

  ASSERT_TRUE(WaitForEvents(events_, 2));
  EXPECT_EQ((Events{"certificate", "success offer 2"}), events_);
  const cricket::TransportInfo* audio =
      observer->descriptions[0]->description()->GetTransportInfoByName("audio");
  // An assertion rather than an expectation, because the next line dereferences the pointer.
  ASSERT_TRUE(audio);
  EXPECT_TRUE(audio->description.identity_fingerprint) << "a DTLS offer carries a fingerprint";
}

TEST_F(WebRtcSessionDescriptionFactoryTest, QueuedRequestsAreServedInOrderWhenTheCertificateComes) {
  auto factory = MakeWithGenerator();
  ASSERT_TRUE(generator_callback_);
  session_.current_remote = RemoteOffer();
  auto observer = RecordingObserver::Create(&events_);
  CreateOffer(factory.get(), observer.get());
  factory->CreateAnswer(observer.get(), AudioVideoOptions());
  // Pumping here gives a wrongly posted result the chance to show up; an empty list afterwards
  // means both requests are really queued.
  ASSERT_TRUE(kiv_test::RunPosted());
  EXPECT_TRUE(events_.empty()) << "both wait for the certificate";

  generator_callback_->OnSuccess(MakeCertificate());
  ASSERT_TRUE(kiv_test::RunPosted());
  // No certificate event appears because no listener is connected in this test.
  EXPECT_EQ((Events{"success offer 2", "success answer 3"}), events_);
}

// The answer passes the check for a remote offer when it is requested. The offer is gone when it
// is served, so building it fails after version 2 was taken, and the next offer gets version 3.
TEST_F(WebRtcSessionDescriptionFactoryTest, QueuedAnswerIsNotCheckedAgainAndItsFailureUsesAVersion) {
  auto factory = MakeWithGenerator();
  session_.current_remote = RemoteOffer();
  auto observer = RecordingObserver::Create(&events_);
  factory->CreateAnswer(observer.get(), AudioVideoOptions());
  // Removed after the request was queued but before the certificate arrives, so the answer is
  // served without a remote offer.
  session_.current_remote.reset();

  generator_callback_->OnSuccess(MakeCertificate());
  CreateOffer(factory.get(), observer.get());
  ASSERT_TRUE(kiv_test::RunPosted());
  EXPECT_EQ((Events{"failure Failed to initialize the answer.", "success offer 3"}), events_);
}

TEST_F(WebRtcSessionDescriptionFactoryTest, FailedCertificateFailsQueuedAndLaterRequests) {
  auto factory = MakeWithGenerator();
  session_.current_remote = RemoteOffer();
  auto observer = RecordingObserver::Create(&events_);
  CreateOffer(factory.get(), observer.get());
  factory->CreateAnswer(observer.get(), AudioVideoOptions());

  // In place before OnFailure, so that the messages logged by the failure are captured.
  kiv_test::CapturingLogSink log;
  generator_callback_->OnFailure();
  CreateOffer(factory.get(), observer.get());
  ASSERT_TRUE(kiv_test::RunPosted());
  // The two queued requests fail first, in the order they were made, and the request made after
  // the failure follows them.
  EXPECT_EQ((Events{"failure CreateOffer failed because DTLS identity request failed",
                    "failure CreateAnswer failed because DTLS identity request failed",
                    "failure CreateOffer failed because DTLS identity request failed"}),
            events_);
  // Logged once for the failed generation, however many requests it brings down.
  EXPECT_EQ(1, log.CountExact("Asynchronous certificate generation request failed."));
  EXPECT_EQ(1, log.CountExact(
                   "Create SDP failed: CreateAnswer failed because DTLS identity request failed"));
}

TEST_F(WebRtcSessionDescriptionFactoryTest, RefusesRequestsItCannotServe) {
  // The audio and the video stream share the id "track": ids must be unique across media types,
  // not just within one.
  cricket::MediaSessionOptions duplicate_tracks = AudioVideoOptions();
  duplicate_tracks.AddSendStream(cricket::MEDIA_TYPE_AUDIO, "track", "stream");
  duplicate_tracks.AddSendStream(cricket::MEDIA_TYPE_VIDEO, "track", "stream");
  struct Case {
    const char* name;
    bool offer;
    // The kind of pending remote description the case starts with, kNone leaving it null.
    enum { kNone, kOffer, kAnswer } remote;
    cricket::MediaSessionOptions options;
    std::string expected;
  } cases[] = {
      {"offer with a repeated track id", true, Case::kNone, duplicate_tracks,
       "CreateOffer called with invalid media streams."},
      {"answer before a remote description", false, Case::kNone, AudioVideoOptions(),
       "CreateAnswer can't be called before SetRemoteDescription."},
      {"answer to an answer", false, Case::kAnswer, AudioVideoOptions(),
       "CreateAnswer failed because remote_description is not an offer."},
      {"answer with a repeated track id", false, Case::kOffer, duplicate_tracks,
       "CreateAnswer called with invalid media streams."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session and factory for each case restart the version counter, so the check at the end
    // can expect 2 every time.
    FakeSession session;
    if (c.remote == Case::kOffer) {
      session.pending_remote = RemoteOffer();
    } else if (c.remote == Case::kAnswer) {
      auto answer = std::make_unique<JsepSessionDescription>(SessionDescriptionInterface::kAnswer);
      // The description is copied because the temporary offer dies at the end of this statement.
      // Its content is still that of an offer; the type given to the wrapper is what makes the
      // factory refuse it.
      answer->Initialize(RemoteOffer()->description()->Copy(), "9876", "2");
      session.pending_remote = std::move(answer);
    }
    WebRtcSessionDescriptionFactory factory(thread_, &channel_manager_, &session, "1234",
                                            NoGenerator());
    Events events;
    auto observer = RecordingObserver::Create(&events);
    // Created per case and after the remote offer was made, so the counts start from zero for this
    // request.
    kiv_test::CapturingLogSink log;
    if (c.offer)
      CreateOffer(&factory, observer.get(), c.options);
    else
      factory.CreateAnswer(observer.get(), c.options);
    // Refusals are posted like successes, so the observer is not called from inside the request.
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(kiv_test::RunPosted());
    EXPECT_EQ(Events{"failure " + c.expected}, events);
    // The reason is logged alone and again behind a prefix. Whole messages are counted, so the
    // second line does not add to the first count.
    EXPECT_EQ(1, log.CountExact(c.expected));
    EXPECT_EQ(1, log.CountExact("Create SDP failed: " + c.expected));

    // A refusal uses no version up.
    CreateOffer(&factory, observer.get());
    ASSERT_TRUE(kiv_test::RunPosted());
    EXPECT_EQ("success offer 2", events.back());
  }
}

TEST_F(WebRtcSessionDescriptionFactoryTest, OfferCopiesGatheredCandidatesExceptOfRestartingIce) {
  auto factory = MakeWithoutDtls();
  auto observer = RecordingObserver::Create(&events_);
  CreateOffer(factory.get(), observer.get());
  ASSERT_TRUE(kiv_test::RunPosted());
  // Leaves a null pointer at index 0, so the next two offers still land at indices 1 and 2.
  std::unique_ptr<SessionDescriptionInterface> local = std::move(observer->descriptions[0]);
  ASSERT_EQ(2u, local->MediaSectionCount());
  // Name and index must match the section order of the offer: audio is 0 and video is 1.
  JsepIceCandidate audio_candidate("audio", 0, HostCandidate(1000));
  JsepIceCandidate video_candidate("video", 1, HostCandidate(2000));
  ASSERT_TRUE(local->AddCandidate(&audio_candidate));
  ASSERT_TRUE(local->AddCandidate(&video_candidate));
  session_.current_local = std::move(local);

  CreateOffer(factory.get(), observer.get());
  // The offer requested just above is already built and merely undelivered, so this change affects
  // the next offer alone.
  session_.needs_ice_restart = {"audio"};
  CreateOffer(factory.get(), observer.get());
  ASSERT_TRUE(kiv_test::RunPosted());

  const SessionDescriptionInterface* renewal = observer->descriptions[1].get();
  EXPECT_EQ(1u, renewal->CandidatesOf(0)->count());
  EXPECT_EQ(1u, renewal->CandidatesOf(1)->count()) << "a candidate is copied once";
  const SessionDescriptionInterface* restart = observer->descriptions[2].get();
  EXPECT_EQ(0u, restart->CandidatesOf(0)->count()) << "ICE restarts for audio";
  ASSERT_EQ(1u, restart->CandidatesOf(1)->count());
  // Port 2000 shows that the surviving candidate is the video one.
  EXPECT_EQ(2000, restart->CandidatesOf(1)->at(0)->candidate().address().port());
  // Restarting ICE means new credentials, so the audio ufrag must differ from the one in the
  // current local description.
  EXPECT_NE(session_.current_local->description()->GetTransportInfoByName("audio")->description.ice_ufrag,
            restart->description()->GetTransportInfoByName("audio")->description.ice_ufrag);
}

// A server role gives a passive answer. A client role gives an active one, and so does a session
// that has no role yet.
TEST_F(WebRtcSessionDescriptionFactoryTest, AnswerTakesThePassiveRoleWhenTheSessionIsServer) {
  struct Case {
    std::optional<rtc::SSLRole> role;
    cricket::ConnectionRole expected;
  } cases[] = {
      {rtc::SSL_SERVER, cricket::CONNECTIONROLE_PASSIVE},
      {rtc::SSL_CLIENT, cricket::CONNECTIONROLE_ACTIVE},
      {std::nullopt, cricket::CONNECTIONROLE_ACTIVE},
  };
  for (const Case& c : cases) {
    // Prints -1 for the case without a role.
    SCOPED_TRACE(c.role ? static_cast<int>(*c.role) : -1);
    FakeSession session;
    WebRtcSessionDescriptionFactory factory(thread_, &channel_manager_, &session, "1234",
                                            MakeCertificate());
    // Lets the message that applies the supplied certificate run before the factory is used.
    ASSERT_TRUE(kiv_test::RunPosted());
    // The remote offer must be a DTLS one for the roles to apply.
    FakeSession remote_session;
    WebRtcSessionDescriptionFactory remote(thread_, &channel_manager_, &remote_session, "9876",
                                           MakeCertificate());
    Events events;
    // Shared by both factories: the remote offer becomes description 0 and the answer description
    // 1.
    auto observer = RecordingObserver::Create(&events);
    CreateOffer(&remote, observer.get());
    ASSERT_TRUE(WaitForEvents(events, 1));
    ASSERT_EQ(1u, observer->descriptions.size()) << events[0];
    // The moved-from slot stays in the vector, so the answer is still found at index 1.
    session.current_remote = std::move(observer->descriptions[0]);
    session.ssl_role = c.role;

    factory.CreateAnswer(observer.get(), AudioVideoOptions());
    ASSERT_TRUE(WaitForEvents(events, 2));
    ASSERT_EQ(2u, observer->descriptions.size()) << events[1];
    EXPECT_EQ(c.expected, observer->descriptions[1]
                              ->description()
                              ->GetTransportInfoByName("audio")
                              ->description.connection_role);
  }
}

TEST_F(WebRtcSessionDescriptionFactoryTest, DestructionDeliversEveryResultBeforeItReturns) {
  // Fetched before the factories exist, because it pumps the thread and would otherwise deliver
  // what this test wants to keep pending.
  session_.current_remote = RemoteOffer();
  auto waiting = RecordingObserver::Create(&events_);
  auto in_flight = RecordingObserver::Create(&events_);
  {
    auto factory = MakeWithCertificate();
    // Served at once: its success is posted but not yet delivered.
    auto plain = MakeWithoutDtls();
    // The certificate is still waiting in the queue, so this request and the answer below are held
    // back inside the factory.
    CreateOffer(factory.get(), waiting.get());
    factory->CreateAnswer(waiting.get(), AudioVideoOptions());
    CreateOffer(plain.get(), in_flight.get());
    // The destructor delivers the posted success itself; the thread has not been pumped since the
    // request.
    plain.reset();
    EXPECT_EQ((Events{"success offer 2"}), events_);
    events_.clear();
    factory.reset();
  }
  EXPECT_EQ((Events{"failure CreateOffer failed because the session was shut down",
                    "failure CreateAnswer failed because the session was shut down"}),
            events_);
  // Nothing of either factory is left in the queue, the supplied
  // certificate's message included.
  events_.clear();
  ASSERT_TRUE(kiv_test::RunPosted());
  EXPECT_TRUE(events_.empty());
}

TEST_F(WebRtcSessionDescriptionFactoryTest, ObserverCallingBackDuringDestructionIsRefused) {
  auto factory = MakeWithGenerator();
  auto observer = RecordingObserver::Create(&events_);
  // unique_ptr::reset() clears its pointer before it deletes the object, so factory.get() would be
  // null inside the callback.
  WebRtcSessionDescriptionFactory* dying = factory.get();
  int retries = 0;
  observer->on_result = [&] {
    // Asks again from inside the destructor's callbacks, once.
    if (retries++ == 0)
      CreateOffer(dying, observer.get());
  };
  CreateOffer(factory.get(), observer.get());
  factory.reset();
  // One failure is for the queued offer and one for the retry made while the destructor runs.
  EXPECT_EQ((Events{"failure CreateOffer failed because the session was shut down",
                    "failure CreateOffer failed because the session was shut down"}),
            events_);

  // A certificate that arrives afterwards reaches nobody.
  generator_callback_->OnSuccess(MakeCertificate());
  ASSERT_TRUE(kiv_test::RunPosted());
  EXPECT_EQ(2u, events_.size());
}

}  // namespace
}  // namespace webrtc
