// Participant notifications: remote users joining, publishing, stopping to
// publish and changing their status. Join, publish and unpublish are handled
// on the looper; the status notification at once on the provider's thread.
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/sdk_impl/modules/network_quality.h"
#include "ua/api/sdk_impl/modules/sdk_status.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

// Low-performance mode bit that switches the status notifications off.
constexpr int kIgnoreStatusNotifications = 4;

template <typename Record>
const Record* FirstOf(const std::vector<Record>& records) {
  return records.empty() ? nullptr : records.data();
}

}  // namespace

void KivSDKInterfaceImpl::OnParticipantJoinNotify(
    std::shared_ptr<const std::vector<FeedInfo>> feeds, int participant_count) {
  Post("KivSDKInterfaceImpl::OnParticipantJoinNotify", [this, feeds, participant_count] {
    UpdatePublishMode(participant_count > 0 ? static_cast<uint64_t>(participant_count) : 0);
    if (SDKEventListener* listener = event_proxy()) {
      listener->OnParticipantJoinNotify(FirstOf(*feeds), static_cast<int>(feeds->size()));
    }
  });
}

void KivSDKInterfaceImpl::OnParticipantPublishNotify(
    std::shared_ptr<const std::vector<PublishFeedInfo>> feeds) {
  Post("KivSDKInterfaceImpl::OnParticipantPublishNotify", [this, feeds] {
    if (SDKEventListener* listener = event_proxy()) {
      listener->OnParticipantPublishNotify(FirstOf(*feeds), static_cast<int>(feeds->size()));
    }
    stats_report_->AddPendingTracks(FirstOf(*feeds), static_cast<int>(feeds->size()));
  });
}

void KivSDKInterfaceImpl::OnParticipantUnpublishNotify(
    std::shared_ptr<const std::vector<FeedInfo>> feeds) {
  Post("KivSDKInterfaceImpl::OnParticipantUnpublishNotify",
       [this, feeds] { ParticipantUnpublishTask(*feeds); });
}

void KivSDKInterfaceImpl::ParticipantUnpublishTask(const std::vector<FeedInfo>& feeds) {
  // Every record names a remote publisher's call id that is gone: its
  // subscription goes, and so do the operations parked behind it.
  for (const FeedInfo& feed : feeds) RemoveStreamStats(feed.third);
  std::shared_ptr<SdkStreamManager> streams = stream_manager_;
  if (streams) {
    for (const FeedInfo& feed : feeds) {
      if (std::shared_ptr<SdkSubscribeStream> stream = streams->FindSubscribeStream(feed.third)) {
        RemoveConnectionMonitor(
            stream->GetLocalCallID(),
            " removed from ice state mointor when OnParticipantUnpublishNotify ",
            " removed from reconnection stats monitor when OnParticipantUnpublishNotify");
      }
      streams->RemoveSubscribeStream(feed.third);
    }
  }
  for (const FeedInfo& feed : feeds) DropWaitingSubscribeOperations(feed.third);
  if (SDKEventListener* listener = event_proxy()) {
    listener->OnParticipantUnpublishNotify(FirstOf(feeds), static_cast<int>(feeds.size()));
  }
}

void KivSDKInterfaceImpl::OnParticipantStatusNotify(ParticipantStatusInfo* const* statuses,
                                                    uint64_t count) {
  if (webrtc::KivGlobalConfig::GetLowPerformanceMode() & kIgnoreStatusNotifications) return;
  const int64_t now_ms = rtc::TimeMillis();
  std::vector<UserStatusInfo> accepted;
  if (!sdk_status_ || sdk_status_->UpdateStatus(statuses, count, &accepted) != 0) return;
  std::vector<ParticipantStatus> reported(accepted.size());
  // The accepted entries are the notified users in notification order, some
  // maybe left out: each is paired with the next notified record of its user.
  uint64_t next = 0;
  for (size_t i = 0; i < accepted.size(); ++i) {
    const UserStatusInfo& entry = accepted[i];
    ParticipantStatus& out = reported[i];
    out.user_id = entry.user_id;
    out.flags[0] = entry.mic_open;
    out.flags[1] = entry.mic_interrupted;
    out.flags[2] = entry.camera_open;
    out.flags[3] = entry.audio_disabled;
    out.flags[4] = entry.video_disabled;
    out.flags[5] = entry.in_background;
    while (next < count && (!statuses[next] || statuses[next]->user_id != entry.user_id)) ++next;
    if (next == count) continue;
    const ParticipantStatusInfo& record = *statuses[next++];
    NetworkQualityInfo quality = SdkStatus::ParseStatusHex(record.status);
    quality.user_id = record.user_id;
    if (network_quality_) network_quality_->UpdateRemoteNetworkStatus(quality, now_ms);
    SDK_LOG(LS_INFO) << " OnParticipantStatusNotify, user_id=" << entry.user_id
                     << ",index=" << i << ",status_info=" << record.status;
  }
  if (SDKEventListener* listener = event_proxy()) {
    listener->OnParticipantStatusNotify(FirstOf(reported), static_cast<int>(reported.size()));
  }
}
