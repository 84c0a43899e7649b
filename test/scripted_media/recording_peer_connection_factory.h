#ifndef TEST_SCRIPTED_MEDIA_RECORDING_PEER_CONNECTION_FACTORY_H_
#define TEST_SCRIPTED_MEDIA_RECORDING_PEER_CONNECTION_FACTORY_H_

#include <memory>
#include <string>
#include <vector>

#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/rtc_base/network.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace kiv_test {

// A peer connection factory in front of a real one that lists each peer
// connection it made with the port allocator that serves it. Where the
// caller passes no allocator it makes one as the real factory does (a
// BasicPortAllocator over the machine's networks), so a test can read back
// what the peer connection configured on it, and so the host address behind
// the default route can be found: towards |route_probe| (no datagram is
// sent; unset, host candidates of an unbound socket are never signalled, as
// with the real factory's allocator). Everything else goes to the real
// factory unchanged.
class RecordingPeerConnectionFactory : public webrtc::PeerConnectionFactoryInterface {
 public:
  // Both borrowed: valid while the peer connection lives (its owner keeps
  // it); the allocator is used on the network thread only.
  struct Made {
    webrtc::PeerConnectionInterface* peer_connection;
    cricket::PortAllocator* allocator;
  };

  RecordingPeerConnectionFactory(
      rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> real,
      rtc::Thread* network_thread,
      const rtc::IPAddress& route_probe = rtc::IPAddress());

  // The peer connections made so far, oldest first.
  std::vector<Made> made() const;
  // The allocator's flags of the peer connection made |index|-th (which
  // must still live), read on the network thread; 0 when there is none.
  uint32_t AllocatorFlags(size_t index) const;

  void SetOptions(const Options& options) override;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> CreatePeerConnection(
      const webrtc::RTCConfiguration& configuration,
      std::unique_ptr<cricket::PortAllocator> allocator,
      std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
      webrtc::PeerConnectionObserver* observer) override;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> CreatePeerConnection(
      const webrtc::RTCConfiguration& configuration,
      const webrtc::MediaConstraintsInterface* constraints,
      std::unique_ptr<cricket::PortAllocator> allocator,
      std::unique_ptr<rtc::RTCCertificateGenerator> cert_generator,
      webrtc::PeerConnectionObserver* observer) override;
  rtc::scoped_refptr<webrtc::MediaStreamInterface> CreateLocalMediaStream(
      const std::string& label) override;
  rtc::scoped_refptr<webrtc::AudioSourceInterface> CreateAudioSource(
      const cricket::AudioOptions& options) override;
  rtc::scoped_refptr<webrtc::AudioSourceInterface> CreateAudioSource(
      const webrtc::MediaConstraintsInterface* constraints) override;
  rtc::scoped_refptr<webrtc::VideoTrackSourceInterface> CreateVideoSource(
      std::unique_ptr<cricket::VideoCapturer> capturer) override;
  rtc::scoped_refptr<webrtc::VideoTrackSourceInterface> CreateVideoSource(
      std::unique_ptr<cricket::VideoCapturer> capturer,
      const webrtc::MediaConstraintsInterface* constraints) override;
  rtc::scoped_refptr<webrtc::VideoTrackSourceInterface> CreateVideoSource(
      cricket::VideoCapturer* capturer) override;
  rtc::scoped_refptr<webrtc::VideoTrackSourceInterface> CreateVideoSource(
      cricket::VideoCapturer* capturer,
      const webrtc::MediaConstraintsInterface* constraints) override;
  rtc::scoped_refptr<webrtc::VideoTrackInterface> CreateVideoTrack(
      const std::string& id, webrtc::VideoTrackSourceInterface* source) override;
  rtc::scoped_refptr<webrtc::AudioTrackInterface> CreateAudioTrack(
      const std::string& id, webrtc::AudioSourceInterface* source) override;
  bool StartAecDump(int file_descriptor, int64_t max_size_bytes) override;
  void StopAecDump() override;
  void ResetRoutingMode() override;
  bool StartRtcEventLog(int file_descriptor, int64_t max_size_bytes) override;
  bool StartRtcEventLog(int file_descriptor) override;
  void StopRtcEventLog() override;

 protected:
  ~RecordingPeerConnectionFactory() override;

 private:
  const rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> real_;
  rtc::Thread* const network_thread_;
  std::unique_ptr<rtc::BasicNetworkManager> network_manager_;
  std::unique_ptr<rtc::BasicPacketSocketFactory> socket_factory_;
  mutable rtc::Mutex mutex_;
  std::vector<Made> made_ RTC_GUARDED_BY(mutex_);
};

}  // namespace kiv_test

#endif  // TEST_SCRIPTED_MEDIA_RECORDING_PEER_CONNECTION_FACTORY_H_
