#ifndef WEBRTC_PC_PEERCONNECTIONFACTORY_H_
#define WEBRTC_PC_PEERCONNECTIONFACTORY_H_

#include <memory>
#include <string>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/call/call.h"
#include "webrtc/logging/rtc_event_log/rtc_event_log.h"
#include "webrtc/media/base/videocapturer.h"
#include "webrtc/media/engine/webrtcmediaengine.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/client/portallocator.h"
#include "webrtc/pc/channelmanager.h"
#include "webrtc/pc/transportcontroller.h"
#include "webrtc/rtc_base/network.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {

// The root of the peer connection layer, one per process: owns what every
// peer connection shares (the channel manager with the media engine, the
// network manager, the packet socket factory, the call and event-log
// factories) and makes peer connections, local streams, sources and tracks.
// Every operation runs on the signalling thread; callers outside the layer
// hold its proxy (CreatePeerConnectionFactory).
class PeerConnectionFactory : public PeerConnectionFactoryInterface {
 public:
  void SetOptions(const Options& options) override { options_ = options; }

  rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const RTCConfiguration& configuration,
      std::unique_ptr<cricket::PortAllocator> allocator,
      std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
      PeerConnectionObserver* observer) override;
  // Folds |constraints| into a copy of |configuration| first.
  rtc::scoped_refptr<PeerConnectionInterface> CreatePeerConnection(
      const RTCConfiguration& configuration,
      const MediaConstraintsInterface* constraints,
      std::unique_ptr<cricket::PortAllocator> allocator,
      std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
      PeerConnectionObserver* observer) override;

  // A stream proxy over the signalling thread.
  rtc::scoped_refptr<MediaStreamInterface> CreateLocalMediaStream(
      const std::string& label) override;
  // Local audio sources are handed out without a proxy.
  rtc::scoped_refptr<AudioSourceInterface> CreateAudioSource(
      const cricket::AudioOptions& options) override;
  rtc::scoped_refptr<AudioSourceInterface> CreateAudioSource(
      const MediaConstraintsInterface* constraints) override;
  // A capturer source made on the worker thread, behind its proxy.
  rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      std::unique_ptr<cricket::VideoCapturer> capturer) override;
  rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      std::unique_ptr<cricket::VideoCapturer> capturer,
      const MediaConstraintsInterface* constraints) override;
  // Take ownership of |capturer|.
  rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      cricket::VideoCapturer* capturer) override;
  rtc::scoped_refptr<VideoTrackSourceInterface> CreateVideoSource(
      cricket::VideoCapturer* capturer,
      const MediaConstraintsInterface* constraints) override;
  rtc::scoped_refptr<VideoTrackInterface> CreateVideoTrack(
      const std::string& id, VideoTrackSourceInterface* source) override;
  rtc::scoped_refptr<AudioTrackInterface> CreateAudioTrack(
      const std::string& id, AudioSourceInterface* source) override;

  bool StartAecDump(rtc::PlatformFile file, int64_t max_size_bytes) override;
  void StopAecDump() override;
  void ResetRoutingMode() override;
  // Event logs never start: both answer false.
  bool StartRtcEventLog(rtc::PlatformFile file, int64_t max_size_bytes) override;
  bool StartRtcEventLog(rtc::PlatformFile file) override;
  void StopRtcEventLog() override {}

  // For the layer's own code, on the factory object itself.
  std::unique_ptr<cricket::TransportController> CreateTransportController(
      cricket::PortAllocator* port_allocator, bool redetermine_role_on_ice_restart,
      const std::string& call_id);
  cricket::ChannelManager* channel_manager() { return channel_manager_.get(); }
  const Options& options() const { return options_; }
  rtc::Thread* signaling_thread() { return signaling_thread_; }
  rtc::Thread* worker_thread() { return worker_thread_; }
  rtc::Thread* network_thread() { return network_thread_; }
  // True when the factory wrapped the calling OS thread as its signalling
  // thread.
  bool wraps_current_thread() const { return wraps_current_thread_; }

  // Seeds the random generator and makes the network manager, the packet
  // socket factory and the channel manager; false when the channel manager
  // fails to start.
  bool Initialize();

 protected:
  // A missing network or worker thread is made and owned; a missing
  // signalling thread is the calling thread (wrapped when it has none).
  PeerConnectionFactory(rtc::Thread* network_thread,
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
                        std::unique_ptr<RtcEventLogFactoryInterface> event_log_factory);
  // Signalling thread: the channel manager, the socket factory and the
  // network manager go before the threads they use.
  ~PeerConnectionFactory() override;

 private:
  friend rtc::scoped_refptr<PeerConnectionFactoryInterface> CreateModularPeerConnectionFactory(
      rtc::Thread*, rtc::Thread*, rtc::Thread*, AudioDeviceModuleImpl*,
      rtc::scoped_refptr<AudioEncoderFactory>, rtc::scoped_refptr<AudioDecoderFactory>,
      std::unique_ptr<cricket::WebRtcVideoEncoderFactory>,
      std::unique_ptr<cricket::WebRtcVideoDecoderFactory>, rtc::scoped_refptr<AudioMixer>,
      std::unique_ptr<cricket::MediaEngineInterface>, std::unique_ptr<CallFactoryInterface>,
      std::unique_ptr<RtcEventLogFactoryInterface>);

  // Worker thread: the call of a new peer connection, or null without a
  // media engine or a call factory.
  std::unique_ptr<Call> CreateCall_w(RtcEventLog* event_log);

  bool wraps_current_thread_ = false;
  rtc::Thread* network_thread_;
  rtc::Thread* worker_thread_;
  rtc::Thread* signaling_thread_;
  std::unique_ptr<rtc::Thread> owned_network_thread_;
  std::unique_ptr<rtc::Thread> owned_worker_thread_;
  Options options_;
  rtc::scoped_refptr<AudioDeviceModuleImpl> default_adm_;
  rtc::scoped_refptr<AudioEncoderFactory> audio_encoder_factory_;
  rtc::scoped_refptr<AudioDecoderFactory> audio_decoder_factory_;
  std::unique_ptr<cricket::ChannelManager> channel_manager_;
  std::unique_ptr<cricket::WebRtcVideoEncoderFactory> video_encoder_factory_;
  std::unique_ptr<cricket::WebRtcVideoDecoderFactory> video_decoder_factory_;
  std::unique_ptr<rtc::BasicNetworkManager> default_network_manager_;
  std::unique_ptr<rtc::BasicPacketSocketFactory> default_socket_factory_;
  rtc::scoped_refptr<AudioMixer> external_audio_mixer_;
  std::unique_ptr<cricket::MediaEngineInterface> media_engine_;
  std::unique_ptr<CallFactoryInterface> call_factory_;
  std::unique_ptr<RtcEventLogFactoryInterface> event_log_factory_;
};

// The probe addresses a process starts with: documentation addresses, which
// name no real host; only the route towards them is looked up.
constexpr char kDefaultRouteProbeIpv4[] = "198.51.100.1";
constexpr char kDefaultRouteProbeIpv6[] = "2001:db8::1";

// Where the network manager of factories initialised from now on finds the
// default local addresses, which the host candidates of a peer connection
// carry (its allocator never enumerates adapters): the routes towards these
// addresses, to which nothing is sent. A process-wide setting, at first the
// two addresses above; unset (the unspecified addresses), a peer connection
// made without an allocator of the caller's gathers no host candidates.
void SetDefaultRouteProbeAddresses(const rtc::IPAddress& ipv4, const rtc::IPAddress& ipv6);
// Back to the two addresses the process started with.
void ResetDefaultRouteProbeAddresses();

// The process's factory behind its proxy, or null when it cannot start.
// Without an audio processing module one is created; the media engine is
// built from the given parts.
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
    rtc::scoped_refptr<AudioProcessing> audio_processing);

// The same over a media engine, a call factory and an event-log factory
// given by the caller (any may be null).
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
    std::unique_ptr<RtcEventLogFactoryInterface> event_log_factory);

}  // namespace webrtc

#endif  // WEBRTC_PC_PEERCONNECTIONFACTORY_H_
