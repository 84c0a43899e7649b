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
      sdp_listener_(std::move(sdp_listener)) {
  RTC_LOG(LS_INFO) << "PCClient::ctor";
}

PCClient::~PCClient() {
  RTC_LOG(LS_INFO) << "PCClient::~dtor";
}

int32_t PCClient::Initialize(std::shared_ptr<TurnServerInfo> /*turn_servers*/,
                             rtc::scoped_refptr<rtc::RTCCertificate> /*certificate*/) {
  RTC_LOG(LS_ERROR) << "Failed to initialize PeerConnection";
  return kInitFailed;
}

void PCClient::CreateLocalOffer(const std::string& /*invoke_id*/) {}

int32_t PCClient::AddLocalStreams(const PublishConfig& /*config*/) {
  return kInitFailed;
}

void PCClient::SetTrackPriorityMap(const std::map<std::string, uint16_t>&) {}

void PCClient::RecreateLocalVideoSource(const PublishConfig& /*config*/) {}

bool PCClient::IsLocalTrackEnabled(const std::string& track_label) {
  RTC_LOG(LS_WARNING) << "it's not found rtp sender by track_label:"
                      << track_label;
  return false;
}

int32_t PCClient::SetLocalTrackEnabled(const std::string& track_label, bool) {
  RTC_LOG(LS_WARNING) << "it's not found rtp sender by track_label:"
                      << track_label;
  return kNoSender;
}

bool PCClient::IsRemoteTrackEnabled(const std::string& track_label) {
  RTC_LOG(LS_WARNING) << "it's not found rtp receiver by track_label:"
                      << track_label;
  return false;
}

int32_t PCClient::SetRemoteTrackEnabled(const std::string& track_label, bool) {
  RTC_LOG(LS_WARNING) << "it's not found rtp receiver by track_label:"
                      << track_label;
  return kNoReceiver;
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> PCClient::GetVideoTrack(
    const std::string&,
    const std::string&) {
  return nullptr;
}

uint32_t PCClient::GetSsrcByTrackLabel(const std::string&, const std::string&) {
  return 0;
}

bool PCClient::SetSenderMaxBitrate(const std::string&, const std::string&, int) {
  return false;
}

bool PCClient::SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                               const std::string& track_label,
                                               int max_bitrate_bps,
                                               int max_framerate) {
  RTC_LOG(LS_INFO) << "SetMaxBitrateBpsandMaxFramerate---stream_label:"
                   << stream_label << ",track_label:" << track_label
                   << ",max_bitrate_bps:" << max_bitrate_bps
                   << ",max_framerate:" << max_framerate;
  return false;
}

int32_t PCClient::ApplyRemoteAnswer(const std::string&,
                                    const std::string&,
                                    const std::string&,
                                    std::string* error) {
  *error = "no peer connection";
  return kInitFailed;
}

int32_t PCClient::ApplyRemoteDescription(const std::string&,
                                         const std::string&,
                                         const std::string&,
                                         std::string* error) {
  *error = "no peer connection";
  return kInitFailed;
}

int32_t PCClient::ApplyRemoteOffer(const std::string&,
                                   const std::string&,
                                   const std::string&,
                                   bool,
                                   bool,
                                   std::string* error) {
  *error = "no peer connection";
  return kInitFailed;
}

void PCClient::RemoveAllStreams() {}

void PCClient::ReleasePeerConnection() {}

void PCClient::ClosePeerConnection() {}

void PCClient::ClearPacketsBySsrc(uint32_t ssrc, int64_t ignore_ms) {
  RTC_LOG(LS_INFO) << "ClearPacketsBySsrc, call_id:" << call_id_
                   << ", ssrc:" << ssrc << ", ignore_ms:" << ignore_ms;
}

void PCClient::CollectStats() {}
