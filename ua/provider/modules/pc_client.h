#ifndef UA_PROVIDER_MODULES_PC_CLIENT_H_
#define UA_PROVIDER_MODULES_PC_CLIENT_H_

#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "ua/provider/modules/peer_connection_factory.h"
#include "ua/provider/modules/provider_result_codes.h"
#include "ua/provider/modules/publish_config.h"
#include "ua/provider/modules/turn_server_info.h"
#include "ua/provider/modules/video_track_interface.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

class CreateSdpListener;
class PCEventListener;
namespace rtc {
class RTCCertificate;
}  // namespace rtc

// The peer-connection client of one call id, as far as the provider drives
// it. The media stack that would carry its peer connection does not exist yet:
// this client never gets one, so Init fails with kInitFailed and every lookup
// finds nothing. Tests derive scripted clients from it.
class PCClient {
 public:
  // The client's role, set by the provider right after Initialize.
  enum Role : int32_t {
    kNone = 0,
    kPublish = 1,    // the local publish call
    kSubscribe = 2,  // a subscribe call or a live pull stream
  };

  PCClient(rtc::scoped_refptr<webrtc::PeerConnectionFactoryProxyWithInternal>
               factory,
           const std::string& call_id,
           rtc::scoped_refptr<PCEventListener> event_listener,
           rtc::scoped_refptr<CreateSdpListener> sdp_listener);
  PCClient(const PCClient&) = delete;
  PCClient& operator=(const PCClient&) = delete;
  virtual ~PCClient();

  const std::string& call_id() const { return call_id_; }
  int32_t role() const { return role_.load(); }
  void set_role(int32_t role) { role_.store(role); }
  bool downlink_simulcast_camera() const { return downlink_simulcast_camera_; }
  void set_downlink_simulcast_camera(bool on) {
    downlink_simulcast_camera_ = on;
  }

  // Creates the peer connection: 0, kInitFailed or kAlreadyInitialized.
  virtual int32_t Initialize(std::shared_ptr<TurnServerInfo> turn_servers,
                             rtc::scoped_refptr<rtc::RTCCertificate> certificate);
  // The offer goes to the SDP listener under |invoke_id|.
  virtual void CreateLocalOffer(const std::string& invoke_id);
  // Brings the local streams in line with |config|; 0, or kInitFailed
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
  virtual rtc::scoped_refptr<webrtc::VideoTrackInterface> GetVideoTrack(
      const std::string& stream_label,
      const std::string& track_label);
  // By the track label alone: a receiver's for role 2, a sender's for role 1;
  // 0 otherwise.
  virtual uint32_t GetSsrcByTrackLabel(const std::string& stream_label,
                                       const std::string& track_label);
  // False when no sender of |stream_label| carries |track_label|.
  virtual bool SetSenderMaxBitrate(const std::string& stream_label,
                                   const std::string& track_label,
                                   int max_bitrate_bps);
  virtual bool SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                               const std::string& track_label,
                                               int max_bitrate_bps,
                                               int max_framerate);
  // Each parses |sdp| first: 0, or kSdpParseFailed with the parser's text in
  // |error|. The server's answer to the publish offer:
  virtual int32_t ApplyRemoteAnswer(const std::string& invoke_id,
                                    const std::string& type,
                                    const std::string& sdp,
                                    std::string* error);
  // The live pull answer; the outcome reaches the SDP listener.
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

 protected:
  PCEventListener* event_listener() const { return event_listener_.get(); }
  CreateSdpListener* sdp_listener() const { return sdp_listener_.get(); }

 private:
  const rtc::scoped_refptr<webrtc::PeerConnectionFactoryProxyWithInternal>
      factory_;
  const std::string call_id_;
  const rtc::scoped_refptr<PCEventListener> event_listener_;
  const rtc::scoped_refptr<CreateSdpListener> sdp_listener_;
  std::atomic<int32_t> role_{kNone};
  bool downlink_simulcast_camera_ = false;
};

#endif  // UA_PROVIDER_MODULES_PC_CLIENT_H_
