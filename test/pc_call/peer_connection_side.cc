/*
 * Runs one end of an in-process call over the asynchronous peer connection API and turns its steps
 * into blocking calls. A step hands the connection a ref-counted observer, then pumps the calling
 * thread until a callback sets that observer's done flag or the wait gives up. The thread that
 * constructs a side becomes its signalling thread, so later steps belong on that same thread.
 * Description steps report through strings, where empty means success, and statistics come back as
 * sums over SSRC reports.
 */
#include "test/pc_call/peer_connection_side.h"

#include "test/support/pump_until.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/webrtcsdp.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace kiv_test {
namespace {

// Only done tells a finished request from one still pending, since failure is also empty before
// any callback has come.
class CreateObserver : public webrtc::CreateSessionDescriptionObserver {
 public:
  void OnSuccess(webrtc::SessionDescriptionInterface* desc) override {
    // The callback hands over a raw pointer that the observer now owns, so an early return in the
    // caller frees it.
    description.reset(desc);
    done = true;
  }
  void OnFailure(const std::string& error) override {
    failure = error;
    done = true;
  }
  std::unique_ptr<webrtc::SessionDescriptionInterface> description;
  std::string failure;
  bool done = false;
};

class SetObserver : public webrtc::SetSessionDescriptionObserver {
 public:
  void OnSuccess() override { done = true; }
  void OnFailure(const std::string& error) override {
    failure = error;
    done = true;
  }
  std::string failure;
  bool done = false;
};

// Sums one value over the statistics reports of the call's SSRCs.
class SummingStatsObserver : public webrtc::StatsObserver {
 public:
  explicit SummingStatsObserver(webrtc::StatsReport::StatsValueName name) : name_(name) {}
  // Reports lacking the value are skipped: 30 in one SSRC report and nothing in another gives 30.
  // If none has it, the sum is 0.
  void OnComplete(const webrtc::StatsReports& reports) override {
    for (const webrtc::StatsReport* report : reports) {
      if (report->type() != webrtc::StatsReport::kStatsReportTypeSsrc) continue;
      if (const webrtc::StatsReport::Value* value = report->FindValue(name_))
        sum += std::stoll(value->ToString());
    }
    done = true;
  }
  int64_t sum = 0;
  bool done = false;

 private:
  const webrtc::StatsReport::StatsValueName name_;
};

}  // namespace

PeerConnectionSide::PeerConnectionSide(const FactoryMaker& make_factory)
    : network_(rtc::Thread::CreateWithSocketServer()), worker_(rtc::Thread::Create()) {
  // Both threads must run before the factory is made, because a maker may invoke work on them and
  // block for the result.
  network_->Start();
  worker_->Start();
  factory_ = make_factory(network_.get(), worker_.get(), rtc::Thread::Current());
  if (!factory_) return;
  webrtc::RTCConfiguration configuration;
  configuration.certificates.push_back(webrtc::MakeTestCertificate());
  configuration.bundle_policy = webrtc::RTCConfiguration::kBundlePolicyMaxBundle;
  configuration.rtcp_mux_policy = webrtc::RTCConfiguration::kRtcpMuxPolicyRequire;
  pc_ = factory_->CreatePeerConnection(configuration, nullptr, nullptr, &observer_);
}

PeerConnectionSide::~PeerConnectionSide() {
  // The connection holds a raw pointer to observer_, so it is closed and released while that
  // member and both threads still exist.
  if (pc_) pc_->Close();
  pc_ = nullptr;
  factory_ = nullptr;
  RunPosted();
}

bool PeerConnectionSide::AddAudioStream() {
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      factory_->CreateLocalMediaStream("side-stream");
  stream->AddTrack(
      factory_
          ->CreateAudioTrack("side-audio", factory_->CreateAudioSource(cricket::AudioOptions()).get())
          .get());
  return pc_->AddStream(stream.get());
}

// An answer needs the remote offer set first. Ref-counting keeps an observer alive for a callback
// that arrives after the wait has ended.
std::string PeerConnectionSide::CreateAndSetLocal(bool offer) {
  rtc::scoped_refptr<CreateObserver> created(new rtc::RefCountedObject<CreateObserver>());
  webrtc::PeerConnectionInterface::RTCOfferAnswerOptions options;
  if (offer)
    pc_->CreateOffer(created.get(), options);
  else
    pc_->CreateAnswer(created.get(), options);
  if (!PumpUntil([&] { return created->done; }) || !created->description)
    return "create: " + created->failure;
  rtc::scoped_refptr<SetObserver> set(new rtc::RefCountedObject<SetObserver>());
  // Ownership of the description passes to the peer connection here.
  pc_->SetLocalDescription(set.get(), created->description.release());
  if (!PumpUntil([&] { return set->done; })) return "set local: time-out";
  return set->failure;
}

// Gathering starts once a local description is set, so CreateAndSetLocal comes first.
std::string PeerConnectionSide::GatheredDescription() {
  if (!PumpUntil([&] {
        return observer_.gathering_state == webrtc::PeerConnectionInterface::kIceGatheringComplete;
      }))
    return "";
  std::string sdp;
  pc_->local_description()->ToString(&sdp);
  return sdp;
}

std::string PeerConnectionSide::SetRemote(const std::string& type, const std::string& sdp) {
  std::unique_ptr<webrtc::JsepSessionDescription> desc =
      webrtc::CreateSessionDescription(type, sdp, nullptr);
  if (!desc) return "unreadable " + type;
  rtc::scoped_refptr<SetObserver> set(new rtc::RefCountedObject<SetObserver>());
  pc_->SetRemoteDescription(set.get(), desc.release());
  if (!PumpUntil([&] { return set->done; })) return "set remote: time-out";
  return set->failure;
}

bool PeerConnectionSide::WaitForConnected(int timeout_ms) {
  return PumpUntil(
      [&] {
        // Completed counts too, as the state may already have moved past connected when the
        // condition is checked.
        return observer_.ice_state == webrtc::PeerConnectionInterface::kIceConnectionConnected ||
               observer_.ice_state == webrtc::PeerConnectionInterface::kIceConnectionCompleted;
      },
      timeout_ms);
}

int64_t PeerConnectionSide::PacketsReceived() {
  return SumOfStat(webrtc::StatsReport::kStatsValueNamePacketsReceived);
}

int64_t PeerConnectionSide::JitterBufferMs() {
  return SumOfStat(webrtc::StatsReport::kStatsValueNameJitterBufferMs);
}

// A new observer per call starts the sum at zero. A refused request and a time-out both give -1,
// which callers must keep apart from a real count.
int64_t PeerConnectionSide::SumOfStat(webrtc::StatsReport::StatsValueName name) {
  rtc::scoped_refptr<SummingStatsObserver> stats(new rtc::RefCountedObject<SummingStatsObserver>(name));
  if (!pc_->GetStats(stats.get(), nullptr,
                     webrtc::PeerConnectionInterface::kStatsOutputLevelStandard) ||
      !PumpUntil([&] { return stats->done; }))
    return -1;
  return stats->sum;
}

ScopedRouteProbe::ScopedRouteProbe(const char* ipv4) {
  rtc::IPAddress probe;
  rtc::IPFromString(ipv4, &probe);
  webrtc::SetDefaultRouteProbeAddresses(probe, rtc::IPAddress());
}

ScopedRouteProbe::~ScopedRouteProbe() { webrtc::ResetDefaultRouteProbeAddresses(); }

uint32_t AudioSsrc(const std::string& sdp) {
  // Without "m=audio" the inner find gives npos, the outer search then finds nothing, and the
  // result is 0. For "a=ssrc:12345 cname:x" the 7 skips the prefix and stoul stops at the space,
  // giving 12345.
  const size_t line = sdp.find("a=ssrc:", sdp.find("m=audio"));
  return line == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(sdp.substr(line + 7)));
}

}  // namespace kiv_test
