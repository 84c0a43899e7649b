#ifndef UA_PROVIDER_MODULES_PC_CLIENT_H_
#define UA_PROVIDER_MODULES_PC_CLIENT_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/provider/modules/peer_connection_factory.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/publish_config.h"
#include "ua/provider/modules/turn_server_info.h"
#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/pc/mediastreamobserver.h"
#include "webrtc/pc/streamcollection.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sigslot.h"

class CreateSdpListener;
class PCEventListener;
class VideoSinkCapturer;
struct CollectedStatsReport;
namespace rtc {
class RTCCertificate;
}  // namespace rtc

// Set on every applied remote offer: whether its SDP asks for "nack rpsi".
// Read by the video receive path.
extern std::atomic<bool> RemoteNackRpsiFlag;

// The peer connection of one signalling call id: the local publish call, one
// subscribe call or one live pull stream. The provider creates, calls and
// deletes it on the SignalingThread, where the peer connection also calls
// it back. Created descriptions are set locally and then reach the SDP
// listener; ICE, stream, track, allocation and statistics events reach the
// event listener. Callbacks that arrive while or after the client is
// destroyed reach nothing.
class PCClient : public webrtc::PeerConnectionObserver,
                 public sigslot::has_slots<> {
 public:
  // The client's role, set by the provider right after Initialize.
  enum Role : int32_t {
    kNone = 0,
    kPublish = 1,    // the local publish call
    kSubscribe = 2,  // a subscribe call or a live pull stream
  };
  static constexpr int kVideoCapturerSlots = 4;

  PCClient(rtc::scoped_refptr<ProviderPeerConnectionFactory> factory,
           const std::string& call_id,
           rtc::scoped_refptr<PCEventListener> event_listener,
           rtc::scoped_refptr<CreateSdpListener> sdp_listener);
  PCClient(const PCClient&) = delete;
  PCClient& operator=(const PCClient&) = delete;
  ~PCClient() override;

  const std::string& call_id() const { return call_id_; }
  int32_t role() const { return role_.load(); }
  void set_role(int32_t role) { role_.store(role); }
  bool downlink_simulcast_camera() const { return downlink_simulcast_camera_; }

  // Creates the peer connection: 0, kInitFailed or kAlreadyInitialized.
  virtual int32_t Initialize(std::shared_ptr<TurnServerInfo> turn_servers,
                             rtc::scoped_refptr<rtc::RTCCertificate> certificate);
  // The offer goes to the SDP listener under |invoke_id|.
  virtual void CreateLocalOffer(const std::string& invoke_id);
  // Brings the local streams in line with |config|: 0, or kInitFailed
  // without a peer connection.
  virtual int32_t AddLocalStreams(const PublishConfig& config);
  virtual void SetTrackPriorityMap(const std::map<std::string, uint16_t>& ranks);
  virtual void RecreateLocalVideoSource(const PublishConfig& config);
  virtual bool IsLocalTrackEnabled(const std::string& track_label);
  // 0 or kNoSender.
  virtual int32_t SetLocalTrackEnabled(const std::string& track_label,
                                       bool enable);
  virtual bool IsRemoteTrackEnabled(const std::string& track_label);
  // 0 or kNoReceiver.
  virtual int32_t SetRemoteTrackEnabled(const std::string& track_label,
                                        bool enable);
  // The local video track of that stream and label, or null.
  virtual rtc::scoped_refptr<webrtc::VideoTrackInterface> GetVideoTrack(
      const std::string& stream_label,
      const std::string& track_label);
  // By the track label alone: a receiver's for role 2, a sender's for role 1;
  // 0 otherwise.
  virtual uint32_t GetSsrcByTrackLabel(const std::string& stream_label,
                                       const std::string& track_label);
  // The sender whose id is |track_label|, or null.
  rtc::scoped_refptr<webrtc::RtpSenderInterface> FindSenderByTrackLabel(
      const std::string& track_label);
  // The receiver of |track_label|; a receiver named "quorix_video_camera"
  // answers for every label that contains that name.
  rtc::scoped_refptr<webrtc::RtpReceiverInterface> FindReceiverByTrackLabel(
      const std::string& track_label);
  // False when no sender of |stream_label| carries |track_label|, when it
  // has no encoding or refuses the new parameters.
  virtual bool SetSenderMaxBitrate(const std::string& stream_label,
                                   const std::string& track_label,
                                   int max_bitrate_bps);
  virtual bool SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                               const std::string& track_label,
                                               int max_bitrate_bps,
                                               int max_framerate);
  // Each parses |sdp| first: 0, or kSdpParseFailed with the parser's text in
  // |error|; kInitFailed without a peer connection. The server's answer to
  // the publish offer (a refusal reaches the event listener):
  virtual int32_t ApplyRemoteAnswer(const std::string& invoke_id,
                                    const std::string& type,
                                    const std::string& sdp,
                                    std::string* error);
  // The live pull answer; the outcome comes back to this client.
  virtual int32_t ApplyRemoteDescription(const std::string& invoke_id,
                                         const std::string& type,
                                         const std::string& sdp,
                                         std::string* error);
  // The server's offer of a subscribe call; the answer follows under
  // |invoke_id|.
  virtual int32_t ApplyRemoteOffer(const std::string& invoke_id,
                                   const std::string& type,
                                   const std::string& sdp,
                                   bool receive_audio,
                                   bool receive_video,
                                   std::string* error);
  // Takes every stream out, with removal notices.
  virtual void RemoveAllStreams();
  virtual void ReleasePeerConnection();
  virtual void ClosePeerConnection();
  // Drops |ssrc|'s packets held for recovery and ignores it for |ignore_ms|.
  virtual void ClearPacketsBySsrc(uint32_t ssrc, int64_t ignore_ms);
  // Asks the peer connection for statistics; they reach the event listener.
  virtual void CollectStats();
  void OnCollectStats(std::vector<CollectedStatsReport> reports);

  // The peer connection's observer.
  void OnSignalingChange(
      webrtc::PeerConnectionInterface::SignalingState new_state) override;
  void OnAddStream(rtc::scoped_refptr<webrtc::MediaStreamInterface> stream) override;
  void OnRemoveStream(
      rtc::scoped_refptr<webrtc::MediaStreamInterface> stream) override;
  void OnDataChannel(
      rtc::scoped_refptr<webrtc::DataChannelInterface> data_channel) override;
  void OnRenegotiationNeeded() override;
  void OnIceConnectionChange(
      webrtc::PeerConnectionInterface::IceConnectionState new_state) override;
  void OnIceGatheringChange(
      webrtc::PeerConnectionInterface::IceGatheringState new_state) override;
  void OnIceCandidate(const webrtc::IceCandidateInterface* candidate) override;
  void OnAddTrack(
      rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver,
      const std::vector<rtc::scoped_refptr<webrtc::MediaStreamInterface>>& streams)
      override;
  void OnAllocation(const cricket::PortServerReportRecord& allocation) override;

  // The outcomes of the client's own description requests.
  virtual void OnCreateSessionSuccess(const std::string& invoke_id,
                                      const std::string& type,
                                      webrtc::SessionDescriptionInterface* desc);
  virtual void OnCreateSessionFailed(const std::string& invoke_id,
                                     const std::string& type,
                                     const std::string& error);
  virtual void OnSetSessionSuccess(const std::string& invoke_id,
                                   const std::string& type,
                                   const std::string& sdp);
  virtual void OnSetSessionFailed(const std::string& invoke_id,
                                  const std::string& type,
                                  const std::string& error,
                                  const std::string& sdp);
  // The remote answer of the publish call was refused.
  void OnRemoteAnswerRefused(const std::string& error);
  virtual void OnVideoTrackAdded(webrtc::VideoTrackInterface* track,
                                 webrtc::MediaStreamInterface* stream);
  virtual void OnVideoTrackRemoved(webrtc::VideoTrackInterface* track,
                                   webrtc::MediaStreamInterface* stream);
  void OnAudioTrackRemoved(webrtc::AudioTrackInterface* track,
                           webrtc::MediaStreamInterface* stream);

  // What the session observers hold: it stops pointing at the client when
  // the client is destroyed.
  using Link = std::shared_ptr<PCClient*>;

 protected:
  PCEventListener* event_listener() const { return event_listener_.get(); }
  CreateSdpListener* sdp_listener() const { return sdp_listener_.get(); }
  webrtc::PeerConnectionInterface* peer_connection() const {
    return peer_connection_.get();
  }
  // True (after the log line) while the client is being destroyed.
  bool Dying() const;

 private:
  // The track of the sender or receiver of |track_label|, or null with a
  // warning.
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> LocalTrack(
      const std::string& track_label);
  rtc::scoped_refptr<webrtc::MediaStreamTrackInterface> RemoteTrack(
      const std::string& track_label);
  // Parses |sdp|; null with |error| filled and the warning logged.
  std::unique_ptr<webrtc::SessionDescriptionInterface> ParseRemote(
      const std::string& type, const std::string& sdp, std::string* error);
  // Null, with a log line naming |operation|, without a peer connection.
  webrtc::PeerConnectionInterface* PeerConnectionFor(const char* operation,
                                                     std::string* error);
  void UpdateAudioTracks(webrtc::MediaStreamInterface* stream,
                         const PublishStreamEntry& entry);
  void UpdateVideoTracks(webrtc::MediaStreamInterface* stream,
                         const PublishStreamEntry& entry);
  void CreateLocalStream(const PublishStreamEntry& entry);
  bool SetSenderEncoding(const std::string& stream_label,
                         const std::string& track_label,
                         int max_bitrate_bps,
                         const int* max_framerate);

  bool dying_ = false;
  std::atomic<int32_t> role_{kNone};
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> peer_connection_;
  const rtc::scoped_refptr<ProviderPeerConnectionFactory> factory_;
  rtc::scoped_refptr<webrtc::StreamCollection> streams_;
  const std::string call_id_;
  const rtc::scoped_refptr<PCEventListener> event_listener_;
  const rtc::scoped_refptr<CreateSdpListener> sdp_listener_;
  // Not owned: the video source made from a capturer owns it.
  VideoSinkCapturer* video_capturers_[kVideoCapturerSlots] = {};
  std::vector<std::unique_ptr<webrtc::MediaStreamObserver>> stream_watchers_;
  bool downlink_simulcast_camera_ = false;
  const Link link_;
};

#endif  // UA_PROVIDER_MODULES_PC_CLIENT_H_
