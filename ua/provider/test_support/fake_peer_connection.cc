#include "ua/provider/test_support/fake_peer_connection.h"

#include <algorithm>
#include <utility>

#include "ua/provider/modules/shared_data.h"
#include "webrtc/p2p/client/portallocator.h"
#include "webrtc/rtc_base/rtccertificategenerator.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/localaudiosource.h"
#include "webrtc/pc/mediastream.h"
#include "webrtc/pc/rtpreceiver.h"
#include "webrtc/pc/streamcollection.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/pc/videotracksource.h"
#include "webrtc/pc/webrtcsdp.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

// A sender of one local track, with one encoding.
class FakeRtpSender : public webrtc::RtpSenderInterface {
 public:
  FakeRtpSender(rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track,
                const std::string& stream_id, uint32_t ssrc)
      : track_(std::move(track)), stream_id_(stream_id), ssrc_(ssrc) {
    parameters_.encodings.emplace_back();
    parameters_.encodings[0].ssrc = ssrc;
  }
  bool SetTrack(webrtc::MediaStreamTrackInterface*) override { return false; }
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track() const override {
    return track_;
  }
  uint32_t ssrc() const override { return ssrc_; }
  cricket::MediaType media_type() const override {
    return track_->kind() == webrtc::MediaStreamTrackInterface::kAudioKind
               ? cricket::MEDIA_TYPE_AUDIO
               : cricket::MEDIA_TYPE_VIDEO;
  }
  std::string id() const override { return track_->id(); }
  std::vector<std::string> stream_ids() const override { return {stream_id_}; }
  webrtc::RtpParameters GetParameters() const override { return parameters_; }
  bool SetParameters(const webrtc::RtpParameters& parameters) override {
    parameters_ = parameters;
    return true;
  }
  rtc::scoped_refptr<webrtc::DtmfSenderInterface> GetDtmfSender() const override {
    return nullptr;
  }
  void SetObserver(webrtc::RtpSenderEventObserver*) override {}

 private:
  const rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track_;
  const std::string stream_id_;
  const uint32_t ssrc_;
  webrtc::RtpParameters parameters_;
};

// A receiver of one remote track. Like a real receiver without a channel,
// its parameters carry no SSRC: only ssrc() tells it.
class FakeRtpReceiver : public webrtc::RtpReceiverInternal {
 public:
  FakeRtpReceiver(rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track,
                  cricket::MediaType type, uint32_t ssrc)
      : track_(std::move(track)), type_(type), ssrc_(ssrc) {}
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track() const override {
    return track_;
  }
  cricket::MediaType media_type() const override { return type_; }
  std::string id() const override { return track_->id(); }
  webrtc::RtpParameters GetParameters() const override { return webrtc::RtpParameters(); }
  bool SetParameters(const webrtc::RtpParameters&) override { return false; }
  void SetObserver(webrtc::RtpReceiverEventObserver*) override {}
  std::vector<webrtc::RtpSource> GetSources() const override { return {}; }
  void Stop() override {}
  uint32_t ssrc() const override { return ssrc_; }

 private:
  const rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> track_;
  const cricket::MediaType type_;
  const uint32_t ssrc_;
};

// A video source that owns its capturer and starts it at once.
class FakeCapturerSource : public webrtc::VideoTrackSource {
 public:
  explicit FakeCapturerSource(std::unique_ptr<cricket::VideoCapturer> capturer)
      : webrtc::VideoTrackSource(capturer.get(), false),
        capturer_(std::move(capturer)) {
    capturer_->BeginCapturing(cricket::VideoFormat());
  }
  ~FakeCapturerSource() override { capturer_->Stop(); }
  bool is_screencast() const override { return capturer_->IsScreencast(); }

 private:
  const std::unique_ptr<cricket::VideoCapturer> capturer_;
};

}  // namespace

FakePeerConnection::FakePeerConnection(
    rtc::Thread* signaling_thread,
    std::shared_ptr<FakePeerConnectionScript> script,
    std::shared_ptr<FakePeerConnectionRecord> record,
    webrtc::PeerConnectionObserver* observer)
    : signaling_thread_(signaling_thread),
      script_(std::move(script)),
      record_(std::move(record)),
      observer_(observer) {}

void FakePeerConnection::Note(const std::string& operation) {
  record_->operations.push_back(operation);
}

rtc::scoped_refptr<webrtc::StreamCollectionInterface>
FakePeerConnection::local_streams() {
  rtc::scoped_refptr<webrtc::StreamCollection> collection =
      webrtc::StreamCollection::Create();
  for (const auto& stream : streams_)
    collection->AddStream(stream.get());
  return collection;
}

rtc::scoped_refptr<webrtc::StreamCollectionInterface>
FakePeerConnection::remote_streams() {
  return webrtc::StreamCollection::Create();
}

bool FakePeerConnection::AddStream(webrtc::MediaStreamInterface* stream) {
  Note("AddStream " + stream->label());
  for (const auto& held : streams_) {
    if (held->label() == stream->label())
      return false;
  }
  streams_.push_back(stream);
  for (const auto& track : stream->GetAudioTracks())
    senders_.push_back(new rtc::RefCountedObject<FakeRtpSender>(
        track, stream->label(), next_ssrc_++));
  for (const auto& track : stream->GetVideoTracks())
    senders_.push_back(new rtc::RefCountedObject<FakeRtpSender>(
        track, stream->label(), next_ssrc_++));
  return true;
}

void FakePeerConnection::RemoveStream(webrtc::MediaStreamInterface* stream) {
  Note("RemoveStream " + stream->label());
  streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                [&](const auto& held) {
                                  return held->label() == stream->label();
                                }),
                 streams_.end());
  senders_.erase(std::remove_if(senders_.begin(), senders_.end(),
                                [&](const auto& sender) {
                                  return sender->stream_ids()[0] == stream->label();
                                }),
                 senders_.end());
}

std::vector<rtc::scoped_refptr<webrtc::RtpSenderInterface>>
FakePeerConnection::GetSenders() const {
  return senders_;
}

std::vector<rtc::scoped_refptr<webrtc::RtpReceiverInterface>>
FakePeerConnection::GetReceivers() const {
  return script_->receivers;
}

bool FakePeerConnection::GetStats(webrtc::StatsObserver* observer,
                                  webrtc::MediaStreamTrackInterface*,
                                  StatsOutputLevel) {
  Note("GetStats");
  rtc::scoped_refptr<webrtc::StatsObserver> held(observer);
  auto fill = script_->stats;
  signaling_thread_->PostTask(RTC_FROM_HERE, [held, fill] {
    webrtc::StatsCollection collection;
    if (fill)
      fill(&collection);
    webrtc::StatsReports reports(collection.begin(), collection.end());
    held->OnComplete(reports);
  });
  return true;
}

void FakePeerConnection::CreateDescription(
    const std::string& type,
    webrtc::CreateSessionDescriptionObserver* observer,
    const webrtc::MediaConstraintsInterface* constraints) {
  Note("Create " + type);
  record_->offer_answer_constraints.push_back(
      constraints ? constraints->GetMandatory()
                  : webrtc::MediaConstraintsInterface::Constraints());
  rtc::scoped_refptr<webrtc::CreateSessionDescriptionObserver> held(observer);
  const std::optional<std::string> failure = script_->create_failure;
  const std::string sdp = type == "offer" ? script_->offer_sdp : script_->answer_sdp;
  signaling_thread_->PostTask(RTC_FROM_HERE, [held, failure, type, sdp] {
    if (failure) {
      held->OnFailure(*failure);
      return;
    }
    held->OnSuccess(webrtc::CreateSessionDescription(type, sdp, nullptr).release());
  });
}

void FakePeerConnection::CreateOffer(
    webrtc::CreateSessionDescriptionObserver* observer,
    const webrtc::MediaConstraintsInterface* constraints) {
  CreateDescription("offer", observer, constraints);
}

void FakePeerConnection::CreateOffer(
    webrtc::CreateSessionDescriptionObserver* observer,
    const RTCOfferAnswerOptions&) {
  CreateDescription("offer", observer, nullptr);
}

void FakePeerConnection::CreateAnswer(
    webrtc::CreateSessionDescriptionObserver* observer,
    const RTCOfferAnswerOptions&) {
  CreateDescription("answer", observer, nullptr);
}

void FakePeerConnection::CreateAnswer(
    webrtc::CreateSessionDescriptionObserver* observer,
    const webrtc::MediaConstraintsInterface* constraints) {
  CreateDescription("answer", observer, constraints);
}

void FakePeerConnection::SetLocalDescription(
    webrtc::SetSessionDescriptionObserver* observer,
    webrtc::SessionDescriptionInterface* desc) {
  std::unique_ptr<webrtc::SessionDescriptionInterface> owned(desc);
  std::string sdp;
  owned->ToString(&sdp);
  record_->local_descriptions.push_back(owned->type() + " " + sdp);
  rtc::scoped_refptr<webrtc::SetSessionDescriptionObserver> held(observer);
  const std::optional<std::string> failure = script_->set_local_failure;
  if (!failure)
    local_ = std::move(owned);
  signaling_thread_->PostTask(RTC_FROM_HERE, [held, failure] {
    if (failure)
      held->OnFailure(*failure);
    else
      held->OnSuccess();
  });
}

void FakePeerConnection::SetRemoteDescription(
    webrtc::SetSessionDescriptionObserver* observer,
    webrtc::SessionDescriptionInterface* desc) {
  std::unique_ptr<webrtc::SessionDescriptionInterface> owned(desc);
  std::string sdp;
  owned->ToString(&sdp);
  record_->remote_descriptions.push_back(owned->type() + " " + sdp);
  rtc::scoped_refptr<webrtc::SetSessionDescriptionObserver> held(observer);
  const std::optional<std::string> failure = script_->set_remote_failure;
  if (!failure)
    remote_ = std::move(owned);
  signaling_thread_->PostTask(RTC_FROM_HERE, [held, failure] {
    if (failure)
      held->OnFailure(*failure);
    else
      held->OnSuccess();
  });
}

webrtc::RTCConfiguration FakePeerConnection::GetConfiguration() {
  return record_->configuration;
}

webrtc::RTCError FakePeerConnection::SetBitrate(const BitrateParameters&) {
  return webrtc::RTCError();
}

// As a real peer connection, closing reports the ICE connection closed to
// the observer at once.
void FakePeerConnection::Close() {
  Note("Close");
  closed_ = true;
  if (observer_)
    observer_->OnIceConnectionChange(kIceConnectionClosed);
}

FakePeerConnectionFactory::FakePeerConnectionFactory(
    rtc::Thread* signaling_thread,
    std::shared_ptr<FakePeerConnectionScript> script)
    : signaling_thread_(signaling_thread), script_(std::move(script)) {}

std::vector<std::shared_ptr<FakePeerConnectionRecord>>
FakePeerConnectionFactory::records() const {
  rtc::MutexLock lock(&mutex_);
  return records_;
}

std::shared_ptr<FakePeerConnectionRecord> FakePeerConnectionFactory::last_record()
    const {
  rtc::MutexLock lock(&mutex_);
  return records_.empty() ? nullptr : records_.back();
}

std::vector<std::optional<webrtc::MediaConstraintsInterface::Constraints>>
FakePeerConnectionFactory::video_source_constraints() const {
  rtc::MutexLock lock(&mutex_);
  return video_source_constraints_;
}

rtc::scoped_refptr<FakePeerConnection>
FakePeerConnectionFactory::last_peer_connection() const {
  rtc::MutexLock lock(&mutex_);
  return last_peer_connection_;
}

rtc::scoped_refptr<webrtc::PeerConnectionInterface>
FakePeerConnectionFactory::CreatePeerConnection(
    const webrtc::RTCConfiguration& configuration,
    std::unique_ptr<cricket::PortAllocator> allocator,
    std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
    webrtc::PeerConnectionObserver* observer) {
  return CreatePeerConnection(configuration, nullptr, std::move(allocator),
                              std::move(cert_generator), observer);
}

rtc::scoped_refptr<webrtc::PeerConnectionInterface>
FakePeerConnectionFactory::CreatePeerConnection(
    const webrtc::RTCConfiguration& configuration,
    const webrtc::MediaConstraintsInterface* constraints,
    std::unique_ptr<cricket::PortAllocator>,
    std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
    webrtc::PeerConnectionObserver* observer) {
  auto record = std::make_shared<FakePeerConnectionRecord>();
  record->configuration = configuration;
  if (constraints)
    record->optional_constraints = constraints->GetOptional();
  record->had_certificate_generator = cert_generator != nullptr;
  rtc::scoped_refptr<FakePeerConnection> made;
  if (!script_->refuse_peer_connection) {
    made = new rtc::RefCountedObject<FakePeerConnection>(signaling_thread_, script_, record,
                                                         observer);
  }
  rtc::MutexLock lock(&mutex_);
  records_.push_back(record);
  if (made)
    last_peer_connection_ = made;
  return made;
}

rtc::scoped_refptr<webrtc::MediaStreamInterface>
FakePeerConnectionFactory::CreateLocalMediaStream(const std::string& label) {
  return webrtc::MediaStream::Create(label);
}

rtc::scoped_refptr<webrtc::AudioSourceInterface>
FakePeerConnectionFactory::CreateAudioSource(const cricket::AudioOptions& options) {
  return webrtc::LocalAudioSource::Create(&options);
}

rtc::scoped_refptr<webrtc::AudioSourceInterface>
FakePeerConnectionFactory::CreateAudioSource(
    const webrtc::MediaConstraintsInterface* constraints) {
  return webrtc::LocalAudioSource::Create(constraints);
}

rtc::scoped_refptr<webrtc::VideoTrackSourceInterface>
FakePeerConnectionFactory::CreateVideoSource(
    std::unique_ptr<cricket::VideoCapturer> capturer) {
  return CreateVideoSource(std::move(capturer), nullptr);
}

rtc::scoped_refptr<webrtc::VideoTrackSourceInterface>
FakePeerConnectionFactory::CreateVideoSource(
    std::unique_ptr<cricket::VideoCapturer> capturer,
    const webrtc::MediaConstraintsInterface* constraints) {
  {
    rtc::MutexLock lock(&mutex_);
    video_source_constraints_.push_back(
        constraints ? std::make_optional(constraints->GetMandatory()) : std::nullopt);
  }
  return new rtc::RefCountedObject<FakeCapturerSource>(std::move(capturer));
}

rtc::scoped_refptr<webrtc::VideoTrackSourceInterface>
FakePeerConnectionFactory::CreateVideoSource(cricket::VideoCapturer* capturer) {
  return CreateVideoSource(std::unique_ptr<cricket::VideoCapturer>(capturer), nullptr);
}

rtc::scoped_refptr<webrtc::VideoTrackSourceInterface>
FakePeerConnectionFactory::CreateVideoSource(
    cricket::VideoCapturer* capturer,
    const webrtc::MediaConstraintsInterface* constraints) {
  return CreateVideoSource(std::unique_ptr<cricket::VideoCapturer>(capturer),
                           constraints);
}

rtc::scoped_refptr<webrtc::VideoTrackInterface>
FakePeerConnectionFactory::CreateVideoTrack(
    const std::string& id,
    webrtc::VideoTrackSourceInterface* source) {
  return webrtc::VideoTrack::Create(id, source, nullptr);
}

rtc::scoped_refptr<webrtc::AudioTrackInterface>
FakePeerConnectionFactory::CreateAudioTrack(const std::string& id,
                                            webrtc::AudioSourceInterface* source) {
  return webrtc::AudioTrack::Create(id, source);
}

ScopedFakePeerConnectionFactory::ScopedFakePeerConnectionFactory()
    : script_(std::make_shared<FakePeerConnectionScript>()),
      made_(std::make_shared<rtc::scoped_refptr<FakePeerConnectionFactory>>()) {
  std::shared_ptr<FakePeerConnectionScript> script = script_;
  auto made = made_;
  SharedData::SetFactoryCreatorForTesting(
      [script, made](rtc::Thread* network, rtc::Thread* worker,
                     rtc::Thread* signaling) {
        *made = new rtc::RefCountedObject<FakePeerConnectionFactory>(signaling,
                                                                     script);
        return rtc::scoped_refptr<ProviderPeerConnectionFactory>(
            new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
                network, worker, signaling, *made));
      });
}

ScopedFakePeerConnectionFactory::~ScopedFakePeerConnectionFactory() {
  SharedData::SetFactoryCreatorForTesting(nullptr);
}

FakePeerConnectionFactory* ScopedFakePeerConnectionFactory::factory() const {
  return made_->get();
}

rtc::scoped_refptr<webrtc::RtpReceiverInterface> MakeFakeReceiver(
    const std::string& kind, const std::string& id, uint32_t ssrc) {
  rtc::scoped_refptr<webrtc::RtpReceiverInternal> receiver;
  if (kind == "audio") {
    receiver = new rtc::RefCountedObject<FakeRtpReceiver>(
        webrtc::AudioTrack::Create(id, webrtc::LocalAudioSource::Create(
                                           static_cast<const webrtc::MediaConstraintsInterface*>(
                                               nullptr)).get()),
        cricket::MEDIA_TYPE_AUDIO, ssrc);
  } else {
    receiver = new rtc::RefCountedObject<FakeRtpReceiver>(
        webrtc::VideoTrack::Create(
            id, new rtc::RefCountedObject<webrtc::VideoTrackSource>(nullptr, true),
            nullptr),
        cricket::MEDIA_TYPE_VIDEO, ssrc);
  }
  // Handed out behind its proxy, as the peer connection hands out its own.
  return webrtc::RtpReceiverProxyWithInternal<webrtc::RtpReceiverInternal>::Create(
      rtc::Thread::Current(), receiver);
}
