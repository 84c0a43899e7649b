#ifndef UA_PROVIDER_TEST_SUPPORT_FAKE_PEER_CONNECTION_H_
#define UA_PROVIDER_TEST_SUPPORT_FAKE_PEER_CONNECTION_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ua/provider/modules/peer_connection_factory.h"
#include "webrtc/api/mediaconstraints/mediaconstraintsinterface.h"
#include "webrtc/api/mediaconstraints/rtcconfiguration.h"
#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/media/base/videocapturer.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/thread_annotations.h"

// A scripted peer connection factory and peer connection for tests of the
// PC clients: descriptions are created from the script's SDP texts and
// every outcome reaches its observer later, posted to the signalling
// thread, as a real peer connection delivers them. What the clients asked
// for is recorded.
struct FakePeerConnectionScript {
  bool refuse_peer_connection = false;
  std::string offer_sdp =
      "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111 0\r\nc=IN IP4 0.0.0.0\r\n"
      "a=ice-ufrag:OFFERUFRAG\r\na=ice-pwd:OFFERICEPASSWORD0000000\r\n"
      "a=mid:audio\r\na=sendrecv\r\na=rtpmap:111 opus/48000/2\r\na=rtpmap:0 PCMU/8000\r\n";
  std::string answer_sdp =
      "v=0\r\no=- 3 4 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
      "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\n"
      "a=ice-ufrag:ANSWERUFRAG\r\na=ice-pwd:ANSWERICEPASSWORD000000\r\n"
      "a=mid:audio\r\na=recvonly\r\na=rtpmap:111 opus/48000/2\r\n";
  std::optional<std::string> create_failure;
  std::optional<std::string> set_local_failure;
  std::optional<std::string> set_remote_failure;
  // The remote side's receivers, handed out by GetReceivers.
  std::vector<rtc::scoped_refptr<webrtc::RtpReceiverInterface>> receivers;
  // What GetCall and GetVideoChannel answer (not owned).
  webrtc::Call* call = nullptr;
  cricket::VideoChannel* video_channel = nullptr;
  // Called for each statistics request; fills the reports it completes with.
  std::function<void(webrtc::StatsCollection*)> stats;
};

// What one fake peer connection was asked, in order.
struct FakePeerConnectionRecord {
  webrtc::RTCConfiguration configuration;
  webrtc::MediaConstraintsInterface::Constraints optional_constraints;
  bool had_certificate_generator = false;
  std::vector<webrtc::MediaConstraintsInterface::Constraints> offer_answer_constraints;
  std::vector<std::string> local_descriptions;   // "type sdp"
  std::vector<std::string> remote_descriptions;  // "type sdp"
  std::vector<std::string> operations;           // "AddStream label", ...
};

class FakePeerConnection : public webrtc::PeerConnectionInterface {
 public:
  FakePeerConnection(rtc::Thread* signaling_thread,
                     std::shared_ptr<FakePeerConnectionScript> script,
                     std::shared_ptr<FakePeerConnectionRecord> record,
                     webrtc::PeerConnectionObserver* observer);

  // The client observing this connection (signalling thread only).
  webrtc::PeerConnectionObserver* observer() const { return observer_; }
  bool closed() const { return closed_; }

  rtc::scoped_refptr<webrtc::StreamCollectionInterface> local_streams() override;
  rtc::scoped_refptr<webrtc::StreamCollectionInterface> remote_streams() override;
  bool AddStream(webrtc::MediaStreamInterface* stream) override;
  void RemoveStream(webrtc::MediaStreamInterface* stream) override;
  rtc::scoped_refptr<webrtc::RtpSenderInterface> AddTrack(
      webrtc::MediaStreamTrackInterface*,
      std::vector<webrtc::MediaStreamInterface*>) override {
    return nullptr;
  }
  bool RemoveTrack(webrtc::RtpSenderInterface*) override { return false; }
  rtc::scoped_refptr<webrtc::DtmfSenderInterface> CreateDtmfSender(
      webrtc::AudioTrackInterface*) override {
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::RtpSenderInterface> CreateSender(
      const std::string&, const std::string&) override {
    return nullptr;
  }
  std::vector<rtc::scoped_refptr<webrtc::RtpSenderInterface>> GetSenders()
      const override;
  std::vector<rtc::scoped_refptr<webrtc::RtpReceiverInterface>> GetReceivers()
      const override;
  bool GetStats(webrtc::StatsObserver* observer,
                webrtc::MediaStreamTrackInterface* track,
                StatsOutputLevel level) override;
  bool GetStats(webrtc::MediaStreamTrackInterface*, StatsOutputLevel,
                webrtc::StatsReports*) override {
    return false;
  }
  void GetStats(webrtc::RTCStatsCollectorCallback*) override {}
  rtc::scoped_refptr<webrtc::DataChannelInterface> CreateDataChannel(
      const std::string&, const webrtc::DataChannelInit*) override {
    return nullptr;
  }
  const webrtc::SessionDescriptionInterface* local_description() const override {
    return local_.get();
  }
  const webrtc::SessionDescriptionInterface* remote_description() const override {
    return remote_.get();
  }
  const webrtc::SessionDescriptionInterface* current_local_description()
      const override {
    return local_.get();
  }
  const webrtc::SessionDescriptionInterface* current_remote_description()
      const override {
    return remote_.get();
  }
  const webrtc::SessionDescriptionInterface* pending_local_description()
      const override {
    return nullptr;
  }
  const webrtc::SessionDescriptionInterface* pending_remote_description()
      const override {
    return nullptr;
  }
  void CreateOffer(webrtc::CreateSessionDescriptionObserver* observer,
                   const webrtc::MediaConstraintsInterface* constraints) override;
  void CreateOffer(webrtc::CreateSessionDescriptionObserver* observer,
                   const RTCOfferAnswerOptions&) override;
  void CreateAnswer(webrtc::CreateSessionDescriptionObserver* observer,
                    const RTCOfferAnswerOptions&) override;
  void CreateAnswer(webrtc::CreateSessionDescriptionObserver* observer,
                    const webrtc::MediaConstraintsInterface* constraints) override;
  void SetLocalDescription(webrtc::SetSessionDescriptionObserver* observer,
                           webrtc::SessionDescriptionInterface* desc) override;
  void SetRemoteDescription(webrtc::SetSessionDescriptionObserver* observer,
                            webrtc::SessionDescriptionInterface* desc) override;
  webrtc::RTCConfiguration GetConfiguration() override;
  bool SetConfiguration(const webrtc::RTCConfiguration&, webrtc::RTCError*) override {
    return false;
  }
  bool SetConfiguration(const webrtc::RTCConfiguration&) override { return false; }
  bool AddIceCandidate(const webrtc::IceCandidateInterface*) override { return false; }
  bool RemoveIceCandidates(const std::vector<cricket::Candidate>&) override {
    return false;
  }
  void RegisterUMAObserver(webrtc::MetricsObserverInterface*) override {}
  webrtc::RTCError SetBitrate(const BitrateParameters&) override;
  SignalingState signaling_state() override { return kStable; }
  IceConnectionState ice_connection_state() override { return kIceConnectionNew; }
  IceGatheringState ice_gathering_state() override { return kIceGatheringNew; }
  bool StartRtcEventLog(int, int64_t) override { return false; }
  void StopRtcEventLog() override {}
  void Close() override;
  void SetAudioTargetBps(uint32_t, int32_t) override {}
  webrtc::Call* GetCall() override { return script_->call; }
  cricket::VideoChannel* GetVideoChannel() override { return script_->video_channel; }

 private:
  void CreateDescription(const std::string& type,
                         webrtc::CreateSessionDescriptionObserver* observer,
                         const webrtc::MediaConstraintsInterface* constraints);
  void Note(const std::string& operation);

  rtc::Thread* const signaling_thread_;
  const std::shared_ptr<FakePeerConnectionScript> script_;
  const std::shared_ptr<FakePeerConnectionRecord> record_;
  webrtc::PeerConnectionObserver* const observer_;
  std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>> streams_;
  std::vector<rtc::scoped_refptr<webrtc::RtpSenderInterface>> senders_;
  std::unique_ptr<webrtc::SessionDescriptionInterface> local_;
  std::unique_ptr<webrtc::SessionDescriptionInterface> remote_;
  uint32_t next_ssrc_ = 1001;
  bool closed_ = false;
};

class FakePeerConnectionFactory : public webrtc::PeerConnectionFactoryInterface {
 public:
  FakePeerConnectionFactory(rtc::Thread* signaling_thread,
                            std::shared_ptr<FakePeerConnectionScript> script);

  // The record of every peer connection made, in order.
  std::vector<std::shared_ptr<FakePeerConnectionRecord>> records() const;
  std::shared_ptr<FakePeerConnectionRecord> last_record() const;
  // The constraints of every video source made (null entries: none).
  std::vector<std::optional<webrtc::MediaConstraintsInterface::Constraints>>
  video_source_constraints() const;
  // The last peer connection made, or null.
  rtc::scoped_refptr<FakePeerConnection> last_peer_connection() const;

  void SetOptions(const Options&) override {}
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
  bool StartAecDump(int, int64_t) override { return false; }
  void StopAecDump() override {}
  void ResetRoutingMode() override {}
  bool StartRtcEventLog(int, int64_t) override { return false; }
  bool StartRtcEventLog(int) override { return false; }
  void StopRtcEventLog() override {}

 private:
  rtc::Thread* const signaling_thread_;
  const std::shared_ptr<FakePeerConnectionScript> script_;
  mutable rtc::Mutex mutex_;
  std::vector<std::shared_ptr<FakePeerConnectionRecord>> records_ RTC_GUARDED_BY(mutex_);
  std::vector<std::optional<webrtc::MediaConstraintsInterface::Constraints>>
      video_source_constraints_ RTC_GUARDED_BY(mutex_);
  rtc::scoped_refptr<FakePeerConnection> last_peer_connection_ RTC_GUARDED_BY(mutex_);
};

// Makes the provider's factories over a fake factory while it lives (the
// provider's SharedData must be set up after this is made).
class ScopedFakePeerConnectionFactory {
 public:
  ScopedFakePeerConnectionFactory();
  ~ScopedFakePeerConnectionFactory();
  FakePeerConnectionScript& script() { return *script_; }
  // The fake factory made by the last set-up, or null.
  FakePeerConnectionFactory* factory() const;

 private:
  std::shared_ptr<FakePeerConnectionScript> script_;
  std::shared_ptr<rtc::scoped_refptr<FakePeerConnectionFactory>> made_;
};

// A remote receiver of |kind| ("audio" or "video") with a track of |id|.
rtc::scoped_refptr<webrtc::RtpReceiverInterface> MakeFakeReceiver(
    const std::string& kind, const std::string& id, uint32_t ssrc);

#endif  // UA_PROVIDER_TEST_SUPPORT_FAKE_PEER_CONNECTION_H_
