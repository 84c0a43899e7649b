#include "ua/provider/modules/pc_client.h"

#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/rtccertificate.h"

PCClient::PCClient(
    rtc::scoped_refptr<webrtc::PeerConnectionFactoryProxyWithInternal> factory,
    const std::string& call_id,
    rtc::scoped_refptr<PCEventListener> event_listener,
    rtc::scoped_refptr<CreateSdpListener> sdp_listener)
    : factory_(std::move(factory)),
      call_id_(call_id),
      event_listener_(std::move(event_listener)),
      sdp_listener_(std::move(sdp_listener)) {}

PCClient::~PCClient() = default;

int32_t PCClient::Init(std::shared_ptr<TurnServerInfo> /*turn_servers*/,
                       rtc::scoped_refptr<rtc::RTCCertificate> /*certificate*/) {
  // No media stack yet: the factory cannot make peer connections.
  RTC_LOG(LS_ERROR) << "Failed to initialize PeerConnection, call_id:"
                    << call_id_ << ", the media stack is not available yet";
  return kInitFailed;
}

void PCClient::CreateOffer(const std::string& /*invoke_id*/) {}

int32_t PCClient::AddLocalStreams(const PublishConfig& /*config*/) {
  RTC_LOG(LS_WARNING) << "Adding stream to PeerConnection failed";
  return -1;
}

void PCClient::SetTrackTypeMap(const std::map<std::string, uint16_t>&) {}

void PCClient::RecreateLocalVideoSource(const PublishConfig& /*config*/) {}

bool PCClient::IsLocalMediaEnabled(const std::string& track_label) {
  RTC_LOG(LS_WARNING) << "it's not found rtp sender by track_label:"
                      << track_label;
  return false;
}

int32_t PCClient::SetLocalMediaEnabled(const std::string& track_label, bool) {
  RTC_LOG(LS_WARNING) << "it's not found rtp sender by track_label:"
                      << track_label;
  return kNoSender;
}

bool PCClient::IsRemoteMediaEnabled(const std::string& track_label) {
  RTC_LOG(LS_WARNING) << "it's not found rtp receiver by track_label:"
                      << track_label;
  return false;
}

int32_t PCClient::SetRemoteMediaEnabled(const std::string& track_label, bool) {
  RTC_LOG(LS_WARNING) << "it's not found rtp receiver by track_label:"
                      << track_label;
  return kNoReceiver;
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> PCClient::GetVideoTrack(
    const std::string&,
    const std::string&) {
  return nullptr;
}

uint32_t PCClient::GetSsrc(const std::string&) {
  return 0;
}

bool PCClient::SetMaxBitrateBps(const std::string&, const std::string&, int) {
  return false;
}

bool PCClient::SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                               const std::string& track_label,
                                               int max_bitrate_bps,
                                               int max_framerate) {
  RTC_LOG(LS_INFO) << "SetMaxBitrateBpsandMaxFramerate---stream_label:"
                   << stream_label << ", track_label:" << track_label
                   << ", max_bitrate_bps:" << max_bitrate_bps
                   << ", max_framerate:" << max_framerate;
  return false;
}

int32_t PCClient::SetRemoteDescription(const std::string&,
                                       const std::string&,
                                       const std::string&,
                                       std::string* error) {
  *error = "no peer connection";
  return kSdpParseFailed;
}

int32_t PCClient::AnswerOffer(const std::string&,
                              const std::string&,
                              const std::string&,
                              bool,
                              bool,
                              std::string* error) {
  *error = "no peer connection";
  return kSdpParseFailed;
}

int32_t PCClient::RemoveLocalStreams() {
  return 0;
}

int32_t PCClient::ClosePeerConnection() {
  return 0;
}

void PCClient::Close() {}

void PCClient::ClearPacketsBySsrc(uint32_t ssrc, int ignore_ms) {
  RTC_LOG(LS_INFO) << "ClearPacketsBySsrc, call_id:" << call_id_
                   << ", ssrc:" << ssrc << ", ignore_ms:" << ignore_ms;
  RTC_LOG(LS_WARNING) << "it's not found fec receiver, call_id:" << call_id_;
}

void PCClient::GetStats() {}
