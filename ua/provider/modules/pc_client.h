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
  enum Kind : int32_t {
    kNone = 0,
    kPublish = 1,    // the local publish call
    kSubscribe = 2,  // a subscribe call
    kBoth = 3,       // sends and receives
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
  int32_t kind() const { return kind_.load(); }
  void set_kind(int32_t kind) { kind_.store(kind); }
  bool downlink_simulcast_camera() const { return downlink_simulcast_camera_; }
  void set_downlink_simulcast_camera(bool on) {
    downlink_simulcast_camera_ = on;
  }

  // Creates the peer connection: 0, kInitFailed or kAlreadyInitialized.
  virtual int32_t Init(std::shared_ptr<TurnServerInfo> turn_servers,
                       rtc::scoped_refptr<rtc::RTCCertificate> certificate);
  // The offer goes to the SDP listener under |invoke_id|.
  virtual void CreateOffer(const std::string& invoke_id);
  // 0, or non-zero when a stream could not be added.
  virtual int32_t AddLocalStreams(const PublishConfig& config);
  virtual void SetTrackTypeMap(const std::map<std::string, uint16_t>& types);
  virtual void RecreateLocalVideoSource(const PublishConfig& config);
  virtual bool IsLocalMediaEnabled(const std::string& track_label);
  // 0 or kNoSender.
  virtual int32_t SetLocalMediaEnabled(const std::string& track_label,
                                       bool enable);
  virtual bool IsRemoteMediaEnabled(const std::string& track_label);
  // 0 or kNoReceiver.
  virtual int32_t SetRemoteMediaEnabled(const std::string& track_label,
                                        bool enable);
  virtual rtc::scoped_refptr<webrtc::VideoTrackInterface> GetVideoTrack(
      const std::string& stream_label,
      const std::string& track_label);
  // 0 when no track carries the label.
  virtual uint32_t GetSsrc(const std::string& track_label);
  // False when no sender carries the label.
  virtual bool SetMaxBitrateBps(const std::string& stream_label,
                                const std::string& track_label,
                                int max_bitrate_bps);
  virtual bool SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                               const std::string& track_label,
                                               int max_bitrate_bps,
                                               int max_framerate);
  // 0, or kSdpParseFailed with the parser's text in |error|.
  virtual int32_t SetRemoteDescription(const std::string& unused,
                                       const std::string& type,
                                       const std::string& sdp,
                                       std::string* error);
  // Sets the server's offer and creates the answer under |invoke_id|.
  virtual int32_t AnswerOffer(const std::string& invoke_id,
                              const std::string& type,
                              const std::string& sdp,
                              bool receive_audio,
                              bool receive_video,
                              std::string* error);
  virtual int32_t RemoveLocalStreams();
  virtual int32_t ClosePeerConnection();
  // The manager's close step: closes the peer connection, if any.
  virtual void Close();
  // Drops |ssrc|'s received packets for |ignore_ms|.
  virtual void ClearPacketsBySsrc(uint32_t ssrc, int ignore_ms);
  // Asks the peer connection for statistics; they reach the event listener.
  virtual void GetStats();

 protected:
  PCEventListener* event_listener() const { return event_listener_.get(); }
  CreateSdpListener* sdp_listener() const { return sdp_listener_.get(); }

 private:
  const rtc::scoped_refptr<webrtc::PeerConnectionFactoryProxyWithInternal>
      factory_;
  const std::string call_id_;
  const rtc::scoped_refptr<PCEventListener> event_listener_;
  const rtc::scoped_refptr<CreateSdpListener> sdp_listener_;
  std::atomic<int32_t> kind_{kNone};
  bool downlink_simulcast_camera_ = false;
};

#endif  // UA_PROVIDER_MODULES_PC_CLIENT_H_
