#include "ua/provider/modules/rtp_frame_observer_manager.h"

#include "ua/provider/modules/pc_client.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "webrtc/rtc_base/logging.h"

RtpFrameObserverManager::RtpFrameObserverManager(rtc::scoped_refptr<PCClientManager> clients,
                                                 VideoTrackFinder find_track)
    : clients_(std::move(clients)), find_track_(std::move(find_track)) {
  RTC_LOG(LS_INFO) << "RtpFrameObserverManager";
}

RtpFrameObserverManager::~RtpFrameObserverManager() {
  RTC_LOG(LS_INFO) << "~RtpFrameObserverManager";
}

rtc::scoped_refptr<webrtc::VideoTrackInterface> RtpFrameObserverManager::ReceivedVideoTrack(
    const StreamTrackTuple& tuple, bool removing) const {
  const std::string text = StreamTrackTupleToString(tuple);
  PCClient* client = clients_ ? clients_->FindPCClient(tuple.call_id) : nullptr;
  if (!client) {
    RTC_LOG(LS_WARNING) << "RtpFrameObserverManager::it's not found pc client, tuple=" << text;
    return nullptr;
  }
  if (client->role() != PCClient::kSubscribe) {
    if (!removing) RTC_LOG(LS_INFO) << "RtpFrameObserverManager::RecvOnly, tuple=" << text;
    return nullptr;
  }
  if (!find_track_) {
    RTC_LOG(LS_WARNING) << "RtpFrameObserverManager::media_provider is nullptr";
    return nullptr;
  }
  rtc::scoped_refptr<webrtc::VideoTrackInterface> track = find_track_(tuple);
  if (!track)
    RTC_LOG(LS_WARNING) << "RtpFrameObserverManager::it's not found video track, tuple=" << text;
  return track;
}

void RtpFrameObserverManager::OnTrackAdded(const StreamTrackTuple& tuple, uint32_t media_type,
                                           const StreamChangeInfo* /*info*/) {
  if (media_type != kVideo) {
    RTC_LOG(LS_INFO) << "RtpFrameObserverManager::we only care about video, tuple="
                     << StreamTrackTupleToString(tuple);
    return;
  }
  if (!ReceivedVideoTrack(tuple, false)) return;
  RTC_LOG(LS_WARNING) << "RtpFrameObserverManager::the video sink adapter is not available yet, "
                         "no frame observer for tuple="
                      << StreamTrackTupleToString(tuple);
}

void RtpFrameObserverManager::OnTrackRemoved(const StreamTrackTuple& tuple, uint32_t /*media_type*/,
                                             const StreamChangeInfo* /*info*/) {
  if (!ReceivedVideoTrack(tuple, true)) return;
  // No observer is ever attached (see OnTrackAdded).
  RTC_LOG(LS_WARNING) << "RtpFrameObserverManager::it's not found frame observer param, tuple="
                      << StreamTrackTupleToString(tuple);
}
