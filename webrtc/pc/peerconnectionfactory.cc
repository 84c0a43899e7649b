#include "webrtc/pc/peerconnectionfactory.h"

#include <memory>
#include <utility>

#include "webrtc/api/mediaconstraints/mediaconstraintsinterface.h"
#include "webrtc/api/mediaconstraints/rtcconfiguration.h"
#include "webrtc/api/mediastreamproxy.h"
#include "webrtc/api/mediastreamtrackproxy.h"
#include "webrtc/api/peerconnectionfactoryproxy.h"
#include "webrtc/api/peerconnectionproxy.h"
#include "webrtc/api/videosourceproxy.h"
#include "webrtc/call/process_call_services.h"
#include "webrtc/media/base/rtpdataengine.h"
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/process_audio_dynamic_control.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/pc/audiotrack.h"
#include "webrtc/pc/localaudiosource.h"
#include "webrtc/pc/mediastream.h"
#include "webrtc/pc/peerconnection.h"
#include "webrtc/pc/videocapturertracksource.h"
#include "webrtc/pc/videotrack.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/helpers.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

rtc::IPAddress ParsedAddress(const char* text) {
  rtc::IPAddress address;
  RTC_CHECK(rtc::IPFromString(text, &address));
  return address;
}

// The route probe addresses of SetDefaultRouteProbeAddresses.
class RouteProbeSetting {
 public:
  static RouteProbeSetting& Instance() {
    static RouteProbeSetting* const setting = new RouteProbeSetting();
    return *setting;
  }
  RouteProbeSetting() { Reset(); }
  void Reset() { Set(ParsedAddress(kDefaultRouteProbeIpv4), ParsedAddress(kDefaultRouteProbeIpv6)); }
  void Set(const rtc::IPAddress& ipv4, const rtc::IPAddress& ipv6) {
    rtc::MutexLock lock(&mutex_);
    ipv4_ = ipv4;
    ipv6_ = ipv6;
  }
  void ApplyTo(rtc::BasicNetworkManager* manager) {
    rtc::MutexLock lock(&mutex_);
    manager->set_default_route_probe_addresses(ipv4_, ipv6_);
  }

 private:
  rtc::Mutex mutex_;
  rtc::IPAddress ipv4_ RTC_GUARDED_BY(mutex_);
  rtc::IPAddress ipv6_ RTC_GUARDED_BY(mutex_);
};

// The limits every call of a peer connection starts with.
constexpr int kMinBitrateBps = 30000;
constexpr int kStartBitrateBps = 300000;
constexpr int kMaxBitrateBps = 2000000;

}  // namespace

void SetDefaultRouteProbeAddresses(const rtc::IPAddress& ipv4, const rtc::IPAddress& ipv6) {
  RouteProbeSetting::Instance().Set(ipv4, ipv6);
}

void ResetDefaultRouteProbeAddresses() { RouteProbeSetting::Instance().Reset(); }

rtc::scoped_refptr<PeerConnectionFactoryInterface> CreatePeerConnectionFactory(
    rtc::Thread* network_thread,
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread,
    AudioDeviceModuleImpl* default_adm,
    rtc::scoped_refptr<AudioEncoderFactory> audio_encoder_factory,
    rtc::scoped_refptr<AudioDecoderFactory> audio_decoder_factory,
    std::unique_ptr<cricket::WebRtcVideoEncoderFactory> video_encoder_factory,
    std::unique_ptr<cricket::WebRtcVideoDecoderFactory> video_decoder_factory,
    rtc::scoped_refptr<AudioMixer> audio_mixer,
    rtc::scoped_refptr<AudioProcessing> audio_processing) {
  if (!audio_processing)
    audio_processing = AudioProcessing::Create();
  std::unique_ptr<cricket::WebRtcMediaEngine> media_engine = cricket::CreateWebRtcMediaEngine(
      default_adm, audio_encoder_factory, audio_decoder_factory, video_encoder_factory.get(),
      video_decoder_factory.get(), audio_mixer, audio_processing);
  media_engine->voice().SetAudioDynamicControl(ProcessAudioDynamicControl());
  return CreateModularPeerConnectionFactory(
      network_thread, worker_thread, signaling_thread, default_adm,
      std::move(audio_encoder_factory), std::move(audio_decoder_factory),
      std::move(video_encoder_factory), std::move(video_decoder_factory), std::move(audio_mixer),
      std::move(media_engine), CreateCallFactory(ProcessCallFactoryServices()),
      CreateRtcEventLogFactory());
}

rtc::scoped_refptr<PeerConnectionFactoryInterface> CreateModularPeerConnectionFactory(
    rtc::Thread* network_thread,
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread,
    AudioDeviceModuleImpl* default_adm,
    rtc::scoped_refptr<AudioEncoderFactory> audio_encoder_factory,
    rtc::scoped_refptr<AudioDecoderFactory> audio_decoder_factory,
    std::unique_ptr<cricket::WebRtcVideoEncoderFactory> video_encoder_factory,
    std::unique_ptr<cricket::WebRtcVideoDecoderFactory> video_decoder_factory,
    rtc::scoped_refptr<AudioMixer> audio_mixer,
    std::unique_ptr<cricket::MediaEngineInterface> media_engine,
    std::unique_ptr<CallFactoryInterface> call_factory,
    std::unique_ptr<RtcEventLogFactoryInterface> event_log_factory) {
  rtc::scoped_refptr<PeerConnectionFactory> factory(
      new rtc::RefCountedObject<PeerConnectionFactory>(
          network_thread, worker_thread, signaling_thread, default_adm,
          std::move(audio_encoder_factory), std::move(audio_decoder_factory),
          std::move(video_encoder_factory), std::move(video_decoder_factory),
          std::move(audio_mixer), std::move(media_engine), std::move(call_factory),
          std::move(event_log_factory)));
  const bool initialized = MarshalCall<bool>(
      factory->signaling_thread(),
      RTC_FROM_HERE_WITH_FUNCTION("CreateModularPeerConnectionFactory"),
      [&factory] { return factory->Initialize(); });
  if (!initialized) {
    // Destroyed where it lives, like every factory.
    MarshalCall<void>(factory->signaling_thread(),
                      RTC_FROM_HERE_WITH_FUNCTION("CreateModularPeerConnectionFactory"),
                      [&factory] { factory = nullptr; });
    return nullptr;
  }
  return PeerConnectionFactoryProxyWithInternal<PeerConnectionFactory>::Create(
      factory->signaling_thread(), factory);
}

PeerConnectionFactory::PeerConnectionFactory(
    rtc::Thread* network_thread,
    rtc::Thread* worker_thread,
    rtc::Thread* signaling_thread,
    rtc::scoped_refptr<AudioDeviceModuleImpl> default_adm,
    rtc::scoped_refptr<AudioEncoderFactory> audio_encoder_factory,
    rtc::scoped_refptr<AudioDecoderFactory> audio_decoder_factory,
    std::unique_ptr<cricket::WebRtcVideoEncoderFactory> video_encoder_factory,
    std::unique_ptr<cricket::WebRtcVideoDecoderFactory> video_decoder_factory,
    rtc::scoped_refptr<AudioMixer> audio_mixer,
    std::unique_ptr<cricket::MediaEngineInterface> media_engine,
    std::unique_ptr<CallFactoryInterface> call_factory,
    std::unique_ptr<RtcEventLogFactoryInterface> event_log_factory)
    : network_thread_(network_thread),
      worker_thread_(worker_thread),
      signaling_thread_(signaling_thread),
      default_adm_(std::move(default_adm)),
      audio_encoder_factory_(std::move(audio_encoder_factory)),
      audio_decoder_factory_(std::move(audio_decoder_factory)),
      video_encoder_factory_(std::move(video_encoder_factory)),
      video_decoder_factory_(std::move(video_decoder_factory)),
      external_audio_mixer_(std::move(audio_mixer)),
      media_engine_(std::move(media_engine)),
      call_factory_(std::move(call_factory)),
      event_log_factory_(std::move(event_log_factory)) {
  if (!network_thread_) {
    owned_network_thread_ = rtc::Thread::CreateWithSocketServer();
    owned_network_thread_->SetName("pc_network_thread", this);
    owned_network_thread_->Start();
    network_thread_ = owned_network_thread_.get();
  }
  if (!worker_thread_) {
    owned_worker_thread_ = rtc::Thread::Create();
    owned_worker_thread_->SetName("pc_worker_thread", this);
    owned_worker_thread_->Start();
    worker_thread_ = owned_worker_thread_.get();
  }
  if (!signaling_thread_) {
    signaling_thread_ = rtc::ThreadManager::Instance()->CurrentThread();
    if (!signaling_thread_) {
      signaling_thread_ = rtc::ThreadManager::Instance()->WrapCurrentThread();
      wraps_current_thread_ = true;
    }
  }
}

PeerConnectionFactory::~PeerConnectionFactory() {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  // Each goes before the threads it uses: the channel manager ends the
  // media engine on the worker thread.
  channel_manager_.reset();
  default_socket_factory_.reset();
  default_network_manager_.reset();
  if (wraps_current_thread_)
    rtc::ThreadManager::Instance()->UnwrapCurrentThread();
}

bool PeerConnectionFactory::Initialize() {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  rtc::InitRandom(static_cast<int>(rtc::Time32()));
  auto network_manager = std::make_unique<rtc::BasicNetworkManager>();
  RouteProbeSetting::Instance().ApplyTo(network_manager.get());
  default_network_manager_ = std::move(network_manager);
  default_socket_factory_.reset(new rtc::BasicPacketSocketFactory(network_thread_));
  channel_manager_.reset(new cricket::ChannelManager(std::move(media_engine_),
                                                     std::make_unique<cricket::RtpDataEngine>(),
                                                     worker_thread_, network_thread_));
  channel_manager_->SetVideoRtxEnabled(true);
  return channel_manager_->Init();
}

rtc::scoped_refptr<PeerConnectionInterface> PeerConnectionFactory::CreatePeerConnection(
    const RTCConfiguration& configuration,
    const MediaConstraintsInterface* constraints,
    std::unique_ptr<cricket::PortAllocator> allocator,
    std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
    PeerConnectionObserver* observer) {
  RTCConfiguration copy = configuration;
  CopyConstraintsIntoRtcConfiguration(constraints, &copy);
  return CreatePeerConnection(copy, std::move(allocator), std::move(cert_generator), observer);
}

rtc::scoped_refptr<PeerConnectionInterface> PeerConnectionFactory::CreatePeerConnection(
    const RTCConfiguration& configuration,
    std::unique_ptr<cricket::PortAllocator> allocator,
    std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
    PeerConnectionObserver* observer) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  if (!cert_generator)
    cert_generator.reset(new rtc::RTCCertificateGenerator(signaling_thread_, network_thread_));
  if (!allocator) {
    allocator.reset(new cricket::BasicPortAllocator(default_network_manager_.get(),
                                                    default_socket_factory_.get()));
  }
  network_thread_->Invoke<void>(
      RTC_FROM_HERE_WITH_FUNCTION("CreatePeerConnection"),
      [this, &allocator] { allocator->SetNetworkIgnoreMask(options_.network_ignore_mask); });

  std::unique_ptr<RtcEventLog> event_log(new RtcEventLogNullImpl());
  if (event_log_factory_)
    event_log = event_log_factory_->CreateRtcEventLog();

  std::unique_ptr<Call> call = worker_thread_->Invoke<std::unique_ptr<Call>>(
      RTC_FROM_HERE_WITH_FUNCTION("CreatePeerConnection"),
      [this, &event_log] { return CreateCall_w(event_log.get()); });

  rtc::scoped_refptr<PeerConnection> pc(
      new rtc::RefCountedObject<PeerConnection>(this, std::move(event_log), std::move(call)));
  if (!pc->Initialize(configuration, std::move(allocator), std::move(cert_generator), observer))
    return nullptr;
  return PeerConnectionProxyWithInternal<PeerConnection>::Create(signaling_thread_, pc);
}

std::unique_ptr<Call> PeerConnectionFactory::CreateCall_w(RtcEventLog* event_log) {
  RTC_DCHECK(worker_thread_->IsCurrent());
  if (!channel_manager_->media_engine() || !call_factory_)
    return nullptr;
  Call::Config config;
  config.bitrate_config.min_bitrate_bps = kMinBitrateBps;
  config.bitrate_config.start_bitrate_bps = kStartBitrateBps;
  config.bitrate_config.max_bitrate_bps = kMaxBitrateBps;
  config.audio_state = channel_manager_->media_engine()->GetAudioState();
  config.event_log = event_log;
  return call_factory_->CreateCall(config);
}

rtc::scoped_refptr<MediaStreamInterface> PeerConnectionFactory::CreateLocalMediaStream(
    const std::string& label) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  return MediaStreamProxyWithInternal<MediaStreamInterface>::Create(signaling_thread_,
                                                                    MediaStream::Create(label));
}

rtc::scoped_refptr<AudioSourceInterface> PeerConnectionFactory::CreateAudioSource(
    const cricket::AudioOptions& options) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  return LocalAudioSource::Create(&options);
}

rtc::scoped_refptr<AudioSourceInterface> PeerConnectionFactory::CreateAudioSource(
    const MediaConstraintsInterface* constraints) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  return LocalAudioSource::Create(constraints);
}

rtc::scoped_refptr<VideoTrackSourceInterface> PeerConnectionFactory::CreateVideoSource(
    std::unique_ptr<cricket::VideoCapturer> capturer) {
  return CreateVideoSource(std::move(capturer), nullptr);
}

rtc::scoped_refptr<VideoTrackSourceInterface> PeerConnectionFactory::CreateVideoSource(
    std::unique_ptr<cricket::VideoCapturer> capturer,
    const MediaConstraintsInterface* constraints) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  rtc::scoped_refptr<VideoTrackSourceInterface> source(
      VideoCapturerTrackSource::Create(worker_thread_, std::move(capturer), constraints));
  return VideoTrackSourceProxyWithInternal<VideoTrackSourceInterface>::Create(
      signaling_thread_, worker_thread_, source);
}

rtc::scoped_refptr<VideoTrackSourceInterface> PeerConnectionFactory::CreateVideoSource(
    cricket::VideoCapturer* capturer) {
  return CreateVideoSource(std::unique_ptr<cricket::VideoCapturer>(capturer), nullptr);
}

rtc::scoped_refptr<VideoTrackSourceInterface> PeerConnectionFactory::CreateVideoSource(
    cricket::VideoCapturer* capturer,
    const MediaConstraintsInterface* constraints) {
  return CreateVideoSource(std::unique_ptr<cricket::VideoCapturer>(capturer), constraints);
}

rtc::scoped_refptr<VideoTrackInterface> PeerConnectionFactory::CreateVideoTrack(
    const std::string& id,
    VideoTrackSourceInterface* source) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  rtc::scoped_refptr<VideoTrackInterface> track(VideoTrack::Create(id, source, worker_thread_));
  return VideoTrackProxyWithInternal<VideoTrackInterface>::Create(signaling_thread_,
                                                                  worker_thread_, track);
}

rtc::scoped_refptr<AudioTrackInterface> PeerConnectionFactory::CreateAudioTrack(
    const std::string& id,
    AudioSourceInterface* source) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  rtc::scoped_refptr<AudioTrackInterface> track(AudioTrack::Create(id, source));
  return AudioTrackProxyWithInternal<AudioTrackInterface>::Create(signaling_thread_, track);
}

bool PeerConnectionFactory::StartAecDump(rtc::PlatformFile file, int64_t max_size_bytes) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  return channel_manager_->StartAecDump(file, max_size_bytes);
}

void PeerConnectionFactory::StopAecDump() {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  channel_manager_->StopAecDump();
}

void PeerConnectionFactory::ResetRoutingMode() {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  channel_manager_->ResetRoutingMode();
}

bool PeerConnectionFactory::StartRtcEventLog(rtc::PlatformFile /* file */,
                                             int64_t /* max_size_bytes */) {
  return false;
}

bool PeerConnectionFactory::StartRtcEventLog(rtc::PlatformFile /* file */) {
  return false;
}

std::unique_ptr<cricket::TransportController> PeerConnectionFactory::CreateTransportController(
    cricket::PortAllocator* port_allocator,
    bool redetermine_role_on_ice_restart,
    const std::string& call_id) {
  RTC_DCHECK(signaling_thread_->IsCurrent());
  return std::unique_ptr<cricket::TransportController>(new cricket::TransportController(
      signaling_thread_, network_thread_, port_allocator, redetermine_role_on_ice_restart,
      options_.crypto_options, call_id));
}

}  // namespace webrtc
