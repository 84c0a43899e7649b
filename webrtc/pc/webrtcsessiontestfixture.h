/*
 * Builds a WebRtcSession for tests from real controller and channel manager code over scripted
 * transports and fake media engines. SessionHarness owns the threads, certificates, channel
 * manager and session; a test may adjust config_ and options_, then calls Make(), and then applies
 * descriptions through SetLocal() and SetRemote(). Those descriptions come from MakeDescription(),
 * which turns a list of TestContent into media sections, transport infos and an optional BUNDLE
 * group. Results are read from the recording ICE observer and from the user counts of
 * CountingTransportController.
 */
#ifndef WEBRTC_PC_WEBRTCSESSIONTESTFIXTURE_H_
#define WEBRTC_PC_WEBRTCSESSIONTESTFIXTURE_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "webrtc/media/base/fakemediaengine.h"
#include "webrtc/pc/channelmanager.h"
#include "webrtc/pc/jsepicecandidate.h"
#include "webrtc/pc/jsepsessiondescription.h"
#include "webrtc/pc/mediasession.h"
#include "webrtc/pc/scriptedtransports.h"
#include "webrtc/pc/transportcontroller.h"
#include "webrtc/pc/webrtcsession.h"
#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {

// A transport controller over scripted ICE and DTLS transports. It keeps,
// per "name/component", how many users each DTLS transport has, so a test
// sees every create matched by one destroy.
class CountingTransportController : public cricket::TransportController {
 public:
  using TransportController::TransportController;

  // Users per "name/component" that have any; network-thread data read
  // after a blocking call, so the test thread sees it settled.
  std::map<std::string, int> users() const {
    // Invoke blocks until the network thread has built the copy, so the map returned is not shared
    // with that thread.
    return network_thread()->Invoke<std::map<std::string, int>>(
        RTC_FROM_HERE, [this] {
          std::map<std::string, int> live;
          // Released pairs stay in users_ with a count of 0 and are left out here. A pair
          // destroyed more often than created goes negative and does show up.
          for (const auto& entry : users_)
            if (entry.second != 0)
              live.insert(entry);
          return live;
        });
  }
  // The scripted transports of a pair, null when none.
  cricket::ScriptedDtlsTransport* dtls(const std::string& name,
                                       int component) {
    // The downcast below holds because CreateDtlsTransportChannel_n makes nothing but
    // ScriptedDtlsTransport objects.
    auto it = dtls_.find(Key(name, component));
    return it == dtls_.end()
               ? nullptr
               : static_cast<cricket::ScriptedDtlsTransport*>(it->second);
  }
  cricket::ScriptedIceTransport* ice(const std::string& name, int component) {
    cricket::ScriptedDtlsTransport* pair = dtls(name, component);
    // Valid for the same reason: the ICE transport under the pair came from
    // CreateIceTransportChannel_n.
    return pair ? static_cast<cricket::ScriptedIceTransport*>(
                      pair->ice_transport())
                : nullptr;
  }

 protected:
  cricket::DtlsTransportInternal* CreateDtlsTransport_n(
      const std::string& name, int component) override {
    cricket::DtlsTransportInternal* dtls =
        TransportController::CreateDtlsTransport_n(name, component);
    // A null result is not counted as a user. A repeated create for the same pair raises its
    // count, so two creates need two destroys.
    if (dtls) {
      ++users_[Key(name, component)];
      dtls_[Key(name, component)] = dtls;
    }
    return dtls;
  }
  void DestroyDtlsTransport_n(const std::string& name,
                              int component) override {
    // The pointer is forgotten before the base class runs, since that call may delete the
    // transport. With two users the first destroy leaves 1 and keeps the entry; the second reaches
    // 0 and erases it.
    if (--users_[Key(name, component)] == 0)
      dtls_.erase(Key(name, component));
    TransportController::DestroyDtlsTransport_n(name, component);
  }
  std::unique_ptr<cricket::IceTransportInternal> CreateIceTransportChannel_n(
      const std::string& name, int component) override {
    return std::make_unique<cricket::ScriptedIceTransport>(name, component);
  }
  std::unique_ptr<cricket::DtlsTransportInternal> CreateDtlsTransportChannel_n(
      const std::string& /*name*/, int /*component*/,
      cricket::IceTransportInternal* ice) override {
    // The cast relies on the ICE transport having been made by CreateIceTransportChannel_n above.
    return std::make_unique<cricket::ScriptedDtlsTransport>(
        static_cast<cricket::FakeIceTransport*>(ice));
  }

 private:
  static std::string Key(const std::string& name, int component) {
    // For example, "audio" with component 1 becomes "audio/1".
    return name + "/" + std::to_string(component);
  }

  std::map<std::string, int> users_;
  // Not owned; an entry lasts from the first create of a pair until its last user is gone.
  std::map<std::string, cricket::DtlsTransportInternal*> dtls_;
};

// One media section of a hand-made description.
struct TestContent {
  // Used for the content and its transport info alike, and the name to list in a BUNDLE group.
  std::string name;
  cricket::MediaType type = cricket::MEDIA_TYPE_AUDIO;
  // Marks the section as rejected; its codecs, streams and transport info are still filled in.
  bool rejected = false;
  bool rtcp_mux = true;
  bool sctp = false;          // a data content carried over SCTP
  bool fingerprint = true;    // the transport carries a DTLS fingerprint
  // When false the section gets no transport info, and then ufrag, pwd and fingerprint have no
  // effect.
  bool transport_info = true;
  bool sdes_crypto = false;
  std::string ufrag = cricket::kTestUfrag;
  std::string pwd = cricket::kTestPwd;
  uint32_t ssrc = 0;          // a send stream of this SSRC when not 0
  // Has an effect only together with a nonzero ssrc.
  std::string track_id;
};

// Starts from the defaults above; a test changes single fields of the returned value before
// passing it on.
inline TestContent Audio(const std::string& name = "audio") {
  TestContent content;
  content.name = name;
  content.type = cricket::MEDIA_TYPE_AUDIO;
  return content;
}
inline TestContent Video(const std::string& name = "video") {
  TestContent content;
  content.name = name;
  content.type = cricket::MEDIA_TYPE_VIDEO;
  return content;
}
inline TestContent Data(const std::string& name = "data", bool sctp = false) {
  TestContent content;
  content.name = name;
  content.type = cricket::MEDIA_TYPE_DATA;
  // Chooses between SCTP and the RTP data codec when the description is built.
  content.sctp = sctp;
  return content;
}

// A description of |type| with |contents|, their transports keyed with
// |certificate|'s fingerprint, and a BUNDLE group of |bundle| when not
// empty.
inline std::unique_ptr<SessionDescriptionInterface> MakeDescription(
    const std::string& type, const std::vector<TestContent>& contents,
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate,
    const std::vector<std::string>& bundle = {}) {
  auto desc = std::make_unique<cricket::SessionDescription>();
  // An offer leaves the DTLS role open with actpass; every other type, a provisional answer
  // included, takes the active role.
  const cricket::ConnectionRole role =
      type == SessionDescriptionInterface::kOffer
          ? cricket::CONNECTIONROLE_ACTPASS
          : cricket::CONNECTIONROLE_ACTIVE;
  for (const TestContent& content : contents) {
    std::unique_ptr<cricket::MediaContentDescription> media;
    if (content.type == cricket::MEDIA_TYPE_AUDIO) {
      auto audio = std::make_unique<cricket::AudioContentDescription>();
      // The payload types 111, 96 and 109 differ between audio, video and RTP data, so the
      // sections do not collide when they are bundled.
      audio->AddCodec(cricket::AudioCodec(111, "opus", 48000, 0, 2));
      media = std::move(audio);
    } else if (content.type == cricket::MEDIA_TYPE_VIDEO) {
      auto video = std::make_unique<cricket::VideoContentDescription>();
      video->AddCodec(cricket::VideoCodec(96, "VP8"));
      media = std::move(video);
    } else {
      auto data = std::make_unique<cricket::DataContentDescription>();
      if (content.sctp) {
        cricket::DataCodec sctp(cricket::kGoogleSctpDataCodecPlType,
                                cricket::kGoogleSctpDataCodecName);
        // The SCTP port travels as a parameter of the codec entry.
        sctp.SetParam(cricket::kCodecParamPort, 5000);
        data->AddCodec(sctp);
        data->set_protocol(cricket::kMediaProtocolDtlsSctp);
      } else {
        data->AddCodec(cricket::DataCodec(109, cricket::kGoogleRtpDataCodecName));
      }
      media = std::move(data);
    }
    // SCTP data already has its protocol from above, and this must not overwrite it. The DTLS
    // profile is set even if the section has no fingerprint.
    if (!content.sctp)
      media->set_protocol(cricket::kMediaProtocolDtlsSavpf);
    media->set_rtcp_mux(content.rtcp_mux);
    // The key is fixed, so local and remote sections built this way carry the same crypto entry.
    if (content.sdes_crypto)
      media->AddCrypto(cricket::CryptoParams(
          1, "AES_CM_128_HMAC_SHA1_80",
          "inline:NzB4d1BINUAvLEw6UzF3WSJ+PSdFcGdUJShpX1Zj", ""));
    // An SSRC of 0 stands for no stream, so a section that sends nothing just keeps the default.
    if (content.ssrc != 0) {
      cricket::StreamParams stream;
      stream.id = content.track_id;
      stream.ssrcs.push_back(content.ssrc);
      stream.cname = "cname";
      media->AddStream(stream);
    }
    // Hands over the media description, so everything set on it has to come before this call.
    desc->AddContent(content.name,
                     content.sctp ? cricket::NS_JINGLE_DRAFT_SCTP
                                  : cricket::NS_JINGLE_RTP,
                     content.rejected, std::move(media));
    if (content.transport_info) {
      // The transport info is added under the content's own name, bundled or not. A null
      // certificate is how a section goes without a fingerprint.
      desc->AddTransportInfo(cricket::TransportInfo(
          content.name,
          cricket::MakeTestDescription(
              content.ufrag, content.pwd, role,
              content.fingerprint ? certificate : nullptr)));
    }
  }
  // The names are not compared with the contents, so a test can also build a group that refers to
  // a section that does not exist.
  if (!bundle.empty()) {
    cricket::ContentGroup group(cricket::GROUP_TYPE_BUNDLE);
    for (const std::string& name : bundle)
      group.AddContentName(name);
    desc->AddGroup(group);
  }
  auto jsep = std::make_unique<JsepSessionDescription>(type);
  // Session id and version are the same for each description made here, so successive ones cannot
  // be told apart by version.
  jsep->Initialize(std::move(desc), "1", "2");
  return jsep;
}

inline rtc::scoped_refptr<rtc::RTCCertificate> MakeTestCertificate() {
  // Each call makes a new key, which is what gives the local and remote certificates different
  // fingerprints.
  return rtc::RTCCertificateGenerator::GenerateCertificate(
      rtc::KeyParams(rtc::KT_ECDSA), std::nullopt);
}

// Type, protocol, host address and priority are fixed; callers vary the transport name, the port
// and the component, where 1 is RTP.
inline cricket::Candidate MakeTestCandidate(const std::string& transport_name,
                                            int port, int component = 1) {
  cricket::Candidate candidate;
  candidate.set_component(component);
  candidate.set_protocol("udp");
  candidate.set_address(rtc::SocketAddress("192.168.1.2", port));
  candidate.set_type(cricket::LOCAL_PORT_TYPE);
  candidate.set_transport_name(transport_name);
  candidate.set_priority(100);
  return candidate;
}

// The three threads of a session: this test thread signals, the worker
// and network threads are started here.
struct SessionThreads {
  // The network thread needs a socket server because it handles I/O; the worker does without one.
  SessionThreads()
      : network(rtc::Thread::CreateWithSocketServer()),
        worker(rtc::Thread::Create()) {
    network->SetName("network", nullptr);
    worker->SetName("worker", nullptr);
    network->Start();
    worker->Start();
  }
  ~SessionThreads() {
    // The worker stops first, while the network thread is still running and can answer a blocking
    // call from it.
    worker->Stop();
    network->Stop();
  }
  // Taken when the struct is constructed, so it has to be created on the thread that will drive
  // the session.
  rtc::Thread* signaling = rtc::Thread::Current();
  std::unique_ptr<rtc::Thread> network;
  std::unique_ptr<rtc::Thread> worker;
};

// What a session told its ICE observer, in order.
class RecordingIceObserver : public IceObserver {
 public:
  void OnIceConnectionStateChange(
      PeerConnectionInterface::IceConnectionState state) override {
    // Repeated states are appended as well, so a test also notices a state that is signalled
    // twice.
    ice_states.push_back(state);
  }
  void OnIceGatheringChange(
      PeerConnectionInterface::IceGatheringState state) override {
    gathering_states.push_back(state);
  }
  void OnIceCandidate(std::unique_ptr<IceCandidateInterface> candidate) override {
    // Takes ownership, so the candidates stay readable after the callback has returned.
    candidates.push_back(std::move(candidate));
  }
  void OnIceCandidatesRemoved(
      const std::vector<cricket::Candidate>& list) override {
    // One entry per call keeps the batches apart: removing two candidates at once gives one list
    // of two.
    removed.push_back(list);
  }
  void OnIceConnectionReceivingChange(bool value) override {
    receiving.push_back(value);
  }
  void OnZephrinRtcError(const cricket::ZephrinRtcError& error) override {
    rtc_errors.push_back(error);
  }

  std::vector<PeerConnectionInterface::IceConnectionState> ice_states;
  std::vector<PeerConnectionInterface::IceGatheringState> gathering_states;
  std::vector<std::unique_ptr<IceCandidateInterface>> candidates;
  std::vector<std::vector<cricket::Candidate>> removed;
  std::vector<bool> receiving;
  std::vector<cricket::ZephrinRtcError> rtc_errors;
};

// A session over the real transport controller (scripted transports) and
// the real channel manager (scripted media engine), signalling on the test
// thread. Make() builds and initialises one with |config| and |options|;
// by default DTLS with the local certificate |local_certificate|.
class SessionHarness {
 public:
  SessionHarness() {
    auto engine = std::make_unique<cricket::FakeMediaEngine>();
    auto data = std::make_unique<cricket::FakeDataEngine>();
    // The raw pointers are taken before the engines are moved into the channel manager, which owns
    // them from then on.
    engine_ = engine.get();
    data_engine_ = data.get();
    channel_manager_ = std::make_unique<cricket::ChannelManager>(
        std::move(engine), std::move(data), threads_.worker.get(),
        threads_.network.get());
    // Has to come before Make(), so that sessions get an initialised channel manager.
    channel_manager_->Init();
    // The member initialisers run before this body, so the certificate already exists here. A test
    // can clear or replace the list before calling Make().
    config_.certificates.push_back(local_certificate);
  }

  void Make(std::unique_ptr<cricket::SctpTransportInternalFactory>
                sctp_factory = nullptr) {
    auto controller = std::make_unique<CountingTransportController>(
        threads_.signaling, threads_.network.get(), nullptr, false,
        cricket::CryptoOptions(), "call-1");
    // Kept before ownership passes to the session, so it is valid only as long as that session
    // lives.
    controller_ = controller.get();
    // On a second call the new session is built before the old one is destroyed, and controller_
    // refers to the new one by then.
    session = std::make_unique<WebRtcSession>(
        call, channel_manager_.get(), cricket::MediaConfig(), nullptr,
        threads_.network.get(), threads_.worker.get(), threads_.signaling,
        nullptr, std::move(controller), std::move(sctp_factory));
    // Set before Initialize() so that nothing signalled from there on is missed.
    session->set_ice_observer(&ice_observer);
    session->Initialize(options_, nullptr, config_);
  }

  // Local descriptions carry the session's certificate, remote ones the
  // peer's.
  std::unique_ptr<SessionDescriptionInterface> Local(
      const std::string& type, const std::vector<TestContent>& contents,
      const std::vector<std::string>& bundle = {}) {
    return MakeDescription(type, contents, local_certificate, bundle);
  }
  std::unique_ptr<SessionDescriptionInterface> Remote(
      const std::string& type, const std::vector<TestContent>& contents,
      const std::vector<std::string>& bundle = {}) {
    return MakeDescription(type, contents, remote_certificate, bundle);
  }
  bool SetLocal(std::unique_ptr<SessionDescriptionInterface> desc,
                std::string* error = nullptr) {
    // Gives the session a string to write to when the caller does not care for the error text.
    std::string ignored;
    return session->SetLocalDescription(std::move(desc),
                                        error ? error : &ignored);
  }
  bool SetRemote(std::unique_ptr<SessionDescriptionInterface> desc,
                 std::string* error = nullptr) {
    std::string ignored;
    return session->SetRemoteDescription(std::move(desc),
                                         error ? error : &ignored);
  }

  // Declared first and so destroyed last: the session and the channel manager below still need
  // running threads while they shut down.
  SessionThreads threads_;
  const rtc::scoped_refptr<rtc::RTCCertificate> local_certificate =
      MakeTestCertificate();
  const rtc::scoped_refptr<rtc::RTCCertificate> remote_certificate =
      MakeTestCertificate();
  // Borrowed from channel_manager_, which owns both engines, for tests that inspect or script the
  // media side.
  cricket::FakeMediaEngine* engine_ = nullptr;
  cricket::FakeDataEngine* data_engine_ = nullptr;
  std::unique_ptr<cricket::ChannelManager> channel_manager_;
  // Read by Make(), so later changes to this or to options_ do not reach a session that already
  // exists.
  RTCConfiguration config_;
  PeerConnectionFactoryInterface::Options options_;
  Call* call = nullptr;  // the session's call, none by default
  RecordingIceObserver ice_observer;
  CountingTransportController* controller_ = nullptr;
  // Declared last and so destroyed first, while the observer, the channel manager and the threads
  // it was given still exist.
  std::unique_ptr<WebRtcSession> session;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_WEBRTCSESSIONTESTFIXTURE_H_
