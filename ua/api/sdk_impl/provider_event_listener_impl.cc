/*
 * Receives the provider's reports and passes them on, mostly to the SDK core through sdk_ and
 * otherwise straight to listener_. A method typically logs, copies any participant array, loads
 * sdk_ once and calls the core if it is set. Until setDataListener has run, reports meant for the
 * core are dropped, while those for listener_ still go through. Subscribe and unsubscribe
 * notifications also update the process-wide audio dynamic control, keyed by session, before the
 * listener hears of them.
 */
#include "ua/api/sdk_impl/provider_event_listener_impl.h"

#include <memory>

#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/provider/modules/collected_stats_report.h"
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/process_audio_dynamic_control.h"
#include "webrtc/rtc_base/logging.h"

#define LISTENER_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "ProviderEventListener")

namespace {

// Participant arrays are handed on as a pointer to the first record: null
// for an empty array, as the listener interface reads it.
const FeedInfo* FirstOf(const std::vector<FeedInfo>& feeds) {
  // The empty case needs its own test because data() on an empty vector may return a non-null
  // pointer. The result points into the vector and is valid only while that vector lives
  // unchanged.
  return feeds.empty() ? nullptr : feeds.data();
}

}  // namespace

// Leave, subscribe, unsubscribe and connection status reports call the listener without a null
// test, so it must be set if those can arrive.
ProviderEventListenerImpl::ProviderEventListenerImpl(SDKEventListener* listener)
    : listener_(listener) {
  LISTENER_LOG(LS_INFO) << "ProviderEventListener---sdkListener=" << listener;
}

// The atomic store lets provider threads read sdk_ without a lock. It doesn't wait for calls that
// have already loaded the earlier pointer, so the core must outlive those calls.
void ProviderEventListenerImpl::setDataListener(KivSDKInterfaceImpl* sdk) {
  sdk_ = sdk;
  LISTENER_LOG(LS_INFO) << "setDataListener---listener=" << sdk;
}

int ProviderEventListenerImpl::GetTransportStatus(const std::string&, int) const {
  return transport_status_;
}

void ProviderEventListenerImpl::OnGslbResult(const std::string& invoke_id, int result) {
  LISTENER_LOG(LS_INFO) << "OnGslbResult---invoke_id=" << invoke_id << ",result=" << result;
  // The pointer is loaded once into a local, so the test and the call use the same value even if
  // setDataListener runs in between. The other forwards follow this pattern.
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnGslbResult(invoke_id, result);
}

void ProviderEventListenerImpl::OnGslbResult(const std::string& invoke_id, int result,
                                             const std::vector<std::string>& pull_streams) {
  LISTENER_LOG(LS_INFO) << "OnGslbResult---invoke_id=" << invoke_id << ",result=" << result;
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnGslbResult(invoke_id, result, pull_streams);
}

void ProviderEventListenerImpl::OnStsUpdateResult(const std::string& invoke_id, int result,
                                                  const VeskStsInfo& vesk,
                                                  const BrixStsInfo& brix) {
  // Only the id and the result are logged; vesk and brix are passed on but stay out of the log.
  LISTENER_LOG(LS_INFO) << "OnStsUpdateResult---invoke_id=" << invoke_id << ",result=" << result;
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnStsUpdateResult(invoke_id, result, vesk, brix);
}

void ProviderEventListenerImpl::OnJoinRoomResult(const std::string& invoke_id, int result,
                                                 const std::string& transaction_id) {
  LISTENER_LOG(LS_INFO) << "OnJoinRoomResult---invoke_id=" << invoke_id
                        << ",transaction_id=" << transaction_id << ",result=" << result;
  // The core's method has another name, OnJoinChannelResult, but takes the same arguments in the
  // same order.
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnJoinChannelResult(invoke_id, result, transaction_id);
}

void ProviderEventListenerImpl::OnLeaveChannelResult(const std::string& invoke_id, int result,
                                                     const std::string& transaction_id) {
  LISTENER_LOG(LS_INFO) << "OnLeaveChannelResult---invoke_id=" << invoke_id
                        << ",transaction_id=" << transaction_id << ",result=" << result;
  if (KivSDKInterfaceImpl* sdk = sdk_)
    sdk->OnLeaveChannelResult(invoke_id, result, transaction_id);
}

// Defines one result method per use. #Operation turns the name into the log prefix, and the same
// name is called on the core, so the core needs a method of that name taking invoke_id, result,
// call_id and transaction_id in this order. The log prints call_id last, unlike the call.
#define STREAM_RESULT(Operation)                                                              \
  void ProviderEventListenerImpl::Operation(const std::string& invoke_id, int result,          \
                                            const std::string& call_id,                        \
                                            const std::string& transaction_id) {               \
    LISTENER_LOG(LS_INFO) << #Operation "---invoke_id=" << invoke_id                           \
                          << ",transaction_id=" << transaction_id << ",result=" << result      \
                          << ",call_id=" << call_id;                                           \
    if (KivSDKInterfaceImpl* sdk = sdk_) sdk->Operation(invoke_id, result, call_id, transaction_id); \
  }
// Each use expands to a whole method definition, so no semicolon follows.
STREAM_RESULT(OnPublishResult)
STREAM_RESULT(OnRepublishResult)
STREAM_RESULT(OnUnpublishResult)
STREAM_RESULT(OnSubscribeResult)
STREAM_RESULT(OnResubscribeResult)
STREAM_RESULT(OnUnsubscribeResult)
#undef STREAM_RESULT

void ProviderEventListenerImpl::OnUpdateStatusResult(const std::string& invoke_id, int result) {
  // The report ends here: it is logged, and neither the core nor the listener is told.
  LISTENER_LOG(LS_INFO) << "OnUpdateStatusResult---result=" << result
                        << ",invoke_id=" << invoke_id;
}

void ProviderEventListenerImpl::onUpdateRoleResult(const std::string& invoke_id, int result) {
  LISTENER_LOG(LS_INFO) << "onUpdateRoleResult---result=" << result << ",invoke_id=" << invoke_id;
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->onUpdateRoleResult(invoke_id, result);
}

void ProviderEventListenerImpl::OnParticipantJoinNofity(ParticipantInfo** users, uint64_t count,
                                                        int sessions) {
  LISTENER_LOG(LS_INFO) << "OnParticipantJoinNofity---feed_count=" << count;
  // The array is shared so that the core can keep it after the provider takes its entries back.
  // Each entry is built from user id, display and session. A count of 0 still reaches the core, as
  // an empty array.
  auto feeds = std::make_shared<std::vector<FeedInfo>>(count);
  for (uint64_t i = 0; i < count; ++i) {
    (*feeds)[i] = FeedInfo{users[i]->user_id, users[i]->display, users[i]->session};
    LISTENER_LOG(LS_INFO) << "OnParticipantJoinNofity---index=" << i
                          << ",user_id=" << users[i]->user_id << ",session=" << users[i]->session;
  }
  // The move gives up this method's reference. With no core wired, the array is freed on return.
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnParticipantJoinNotify(std::move(feeds), sessions);
}

// Goes to the listener without passing through the core. A null users is fine with a count of 0,
// since the loop then never reads it; otherwise it must hold count valid pointers.
void ProviderEventListenerImpl::OnParticipantLeaveNotify(ParticipantInfo** users,
                                                         uint64_t count) {
  LISTENER_LOG(LS_INFO) << "OnParticipantLeaveNotify---feed_count=" << count;
  std::vector<FeedInfo> feeds(count);
  for (uint64_t i = 0; i < count; ++i) {
    // The display name isn't copied, so second stays empty: user u1 with display d1 and session s1
    // arrives as u1, empty, s1.
    feeds[i].first = users[i]->user_id;
    feeds[i].third = users[i]->session;
  }
  // The feeds vector dies when this method returns, so the listener can use the pointer only
  // during the call. The cast is there because the interface takes the count as an int.
  listener_->OnParticipantLeaveNotify(FirstOf(feeds), static_cast<int>(count));
}

void ProviderEventListenerImpl::OnParticipantSubscribeNotify(ParticipantSubscribeInfo** users,
                                                             uint64_t count) {
  LISTENER_LOG(LS_INFO) << "OnParticipantSubscribeNotify---feed_count=" << count;
  std::vector<FeedInfo> feeds(count);
  for (uint64_t i = 0; i < count; ++i) {
    feeds[i].first = users[i]->user_id;
    // The session goes into second here, whereas leave and unsubscribe put it into third. Code
    // reading a FeedInfo has to know which notification it came from.
    feeds[i].second = users[i]->session;
    // Restarts for each user, so the logged count is the stream's index within that user, starting
    // at 0.
    int j = 0;
    // Both flags start false for each user, so a notification states the user's whole subscription
    // rather than adding to it. A user who had audio and video and now lists only audio loses the
    // video mark, and one with no streams loses both.
    bool video = false, audio = false;
    for (const SubscribedStreamInfo& stream : users[i]->streams) {
      LISTENER_LOG(LS_INFO) << "OnParticipantSubscribeNotify---count=" << j++
                            << ", mslabel=" << stream.mslabel << ", label=" << stream.label
                            << ", type=" << stream.type
                            << ", videoprofile=" << stream.videoprofile;
      video |= stream.type == "video";
      audio |= stream.type == "audio";
    }
    // The sets are keyed by session, not by user id, so unsubscribe must pass the same session
    // text to remove the entry.
    webrtc::AudioDynamicControlImpl* control = webrtc::ProcessAudioDynamicControl();
    control->SetVideoSubscriber(feeds[i].second, video);
    control->SetAudioSubscriber(feeds[i].second, audio);
  }
  listener_->OnParticipantSubscribeNotify(FirstOf(feeds), static_cast<int>(count));
}

void ProviderEventListenerImpl::OnParticipantUnsubscribeNotify(ParticipantInfo** users,
                                                               uint64_t count) {
  LISTENER_LOG(LS_INFO) << "OnParticipantUnsubscribeNotify---feed_count=" << count;
  std::vector<FeedInfo> feeds(count);
  for (uint64_t i = 0; i < count; ++i) {
    // The provider fills the first and the third text of an unsubscribe entry.
    feeds[i].first = users[i]->user_id;
    feeds[i].third = users[i]->session;
    webrtc::AudioDynamicControlImpl* control = webrtc::ProcessAudioDynamicControl();
    // Both marks are cleared whatever the user had subscribed to, since the entry is read only for
    // its user and session.
    control->SetVideoSubscriber(feeds[i].third, false);
    control->SetAudioSubscriber(feeds[i].third, false);
  }
  listener_->OnParticipantUnsubscribeNotify(FirstOf(feeds), static_cast<int>(count));
}

// Builds one record per publisher, in the order given. It uses no member state, so it can be
// called without a core or a listener.
std::vector<PublishFeedInfo> ProviderEventListenerImpl::CopyPublishers(
    RemotePublisherInfo** publishers, uint64_t count) {
  std::vector<PublishFeedInfo> feeds(count);
  for (uint64_t i = 0; i < count; ++i) {
    const RemotePublisherInfo& p = *publishers[i];
    PublishFeedInfo& f = feeds[i];
    f.user_id = p.user_id;
    f.session = p.session;
    f.call_id = p.call_id;
    f.display_name = p.display;
    const RemoteStreamInfo& stream = p.streams[0];
    f.stream_label = stream.stream_label;
    LISTENER_LOG(LS_INFO) << "OnParticipantPublishNotify---user_id=" << p.user_id
                          << ", call_id=" << p.call_id << ",display=" << p.display
                          << ", session=" << p.session;
    // The cap keeps an announced count above kMaxTracks from reading past the tracks array. A
    // negative count simply gives no loop steps.
    const int tracks = std::min(stream.track_count, RemoteStreamInfo::kMaxTracks);
    for (int t = 0; t < tracks; ++t) {
      const RemoteTrackInfo& track = stream.tracks[t];
      // Logged before the toggle test, so inactive tracks show up in the log although they fill no
      // slot.
      LISTENER_LOG(LS_INFO) << "OnParticipantPublishNotify::VideoProfile(Notify)---type="
                            << track.type << ",track_label=" << track.track_label
                            << ",temporal_layers=" << track.temporal_layers
                            << ",sub_streams=" << track.sub_streams << ",track_toggle"
                            << track.track_toggle << ",video_profile=" << track.video_profile
                            << ", audio_profile=" << track.audio_profile;
      // A skipped track leaves its slot's label and profile empty, which is how a reader of the
      // record sees that the track is absent.
      if (track.track_toggle == 0) continue;
      // The type is tested before the label, so an active audio track fills the audio slot
      // whatever its label. A second one would overwrite the first.
      if (track.type == "audio") {
        f.audio_track = track.track_label;
        f.audio_profile = track.audio_profile;
      } else if (track.type == "video") {
        // The pointers start at the camera-large slot, and the three known labels below redirect
        // them. Any other video label therefore lands in the large slot: some_other_video is
        // stored there under its own label, until a later track such as quorix_video_camera_large
        // overwrites it. Within a slot the last active track wins.
        std::string* label = &f.camera_large_track;
        std::string* profile = &f.camera_large_profile;
        if (track.track_label == "quorix_video_camera_small") {
          label = &f.camera_small_track;
          profile = &f.camera_small_profile;
        } else if (track.track_label == "quorix_video_screen_share") {
          label = &f.screen_share_track;
          profile = &f.screen_share_profile;
        } else if (track.track_label == "quorix_video_camera_super") {
          label = &f.camera_super_track;
          profile = &f.camera_super_profile;
        }
        *label = track.track_label;
        *profile = track.video_profile;
      } else {
        // Reached by active tracks of any other type, such as data. They are logged and fill no
        // slot, and the loop goes on with the next track.
        LISTENER_LOG(LS_ERROR)
            << "OnParticipantPublishNotify---is not the supported type:pTrack->type="
            << track.type;
      }
    }
  }
  return feeds;
}

void ProviderEventListenerImpl::OnParticipantPublishNotify(RemotePublisherInfo** publishers,
                                                           uint64_t count) {
  LISTENER_LOG(LS_INFO) << "OnParticipantPublishNotify---publisher_count=" << count;
  // The copy is made before sdk_ is looked at, so the track log lines appear even when no core is
  // wired. The const element type keeps the holders of the shared array from changing it.
  auto feeds = std::make_shared<const std::vector<PublishFeedInfo>>(
      CopyPublishers(publishers, count));
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnParticipantPublishNotify(std::move(feeds));
}

void ProviderEventListenerImpl::OnParticipantUnpublishNotify(ParticipantCallInfo** calls,
                                                             uint64_t count) {
  LISTENER_LOG(LS_INFO) << "OnParticipantUnpublishNotify---call_id_count=" << count;
  auto feeds = std::make_shared<std::vector<FeedInfo>>(count);
  // The texts are user id, session and call id, so the session sits in the middle and the call id
  // last, unlike the join entries, which end with the session.
  for (uint64_t i = 0; i < count; ++i) {
    (*feeds)[i] = FeedInfo{calls[i]->user_id, calls[i]->session, calls[i]->call_id};
    LISTENER_LOG(LS_INFO) << "OnParticipantUnpublishNotify---user_id=" << calls[i]->user_id
                          << ", session=" << calls[i]->session
                          << ", call_id=" << calls[i]->call_id;
  }
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnParticipantUnpublishNotify(std::move(feeds));
}

void ProviderEventListenerImpl::OnParticipantStatusNotify(ParticipantStatusInfo** statuses,
                                                          uint64_t count) {
  LISTENER_LOG(LS_INFO) << "OnParticipantStatusNotify";
  // The provider's own array is passed on without a copy here, so the core has to take what it
  // needs before this call returns.
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnParticipantStatusNotify(statuses, count);
}

void ProviderEventListenerImpl::OnMediaStatusNotification(
    const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses) {
  LISTENER_LOG(LS_VERBOSE) << "OnMediaStatusNotification";
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnMediaStatusNotification(statuses);
}

void ProviderEventListenerImpl::OnByeMessage(int code) {
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnByeMessage(code);
}

void ProviderEventListenerImpl::OnConnectionChange(const std::string& call_id, int state) {
  LISTENER_LOG(LS_INFO) << "OnConnectionChange---call_id=" << call_id << ",new_state=" << state;
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->ChangeConnectionState(call_id, state);
}

void ProviderEventListenerImpl::OnConnectionStatusChange(int status, int reason) {
  LISTENER_LOG(LS_INFO) << "OnConnectionStatusChange status " << status << " reason " << reason;
  // The core checks for a lost connection first, and only then does the listener get the status.
  // The listener is told even when no core is wired.
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->CheckConnectionLost();
  listener_->OnConnStatusChange(status, reason);
}

void ProviderEventListenerImpl::OnAllocation(const std::string& call_id,
                                             const RelayAllocationInfo* allocation) {
  LISTENER_LOG(LS_INFO) << "OnAllocation---call_id=" << call_id;
  KivSDKInterfaceImpl* sdk = sdk_;
  // A null allocation is logged like the others but goes no further, because the core takes it by
  // reference.
  if (sdk && allocation) sdk->OnAllocation(call_id, *allocation);
}

void ProviderEventListenerImpl::OnCollectStats(const std::string& call_id,
                                               const std::vector<CollectedStatsReport>* reports) {
  KivSDKInterfaceImpl* sdk = sdk_;
  // Leaving early avoids building the vector below when nobody would receive it.
  if (!sdk) return;
  // A null reports becomes an empty vector, so the core still gets a call for this call_id.
  // Because one branch is a temporary, the expression also copies *reports when it is set; the
  // core's argument is that temporary, which lives until the call ends.
  sdk->OnCollectStats(call_id, reports ? *reports : std::vector<CollectedStatsReport>());
}

void ProviderEventListenerImpl::OnFirstPacketReceived(const std::string& call_id,
                                                      const std::string& stream_label,
                                                      const std::string& track_label,
                                                      int time_cost_ms,
                                                      const std::string& invoke_id) {
  if (KivSDKInterfaceImpl* sdk = sdk_)
    sdk->OnFirstPacketReceived(call_id, stream_label, track_label, time_cost_ms, invoke_id);
}

void ProviderEventListenerImpl::OnResolutionChange(const std::string& call_id,
                                                   const std::string& stream_label,
                                                   const std::string& track_label, int width,
                                                   int height) {
  LISTENER_LOG(LS_INFO) << "OnResolutionChange---call_id=" << call_id;
  if (KivSDKInterfaceImpl* sdk = sdk_)
    sdk->OnResolutionChange(call_id, stream_label, track_label, width, height);
}

void ProviderEventListenerImpl::OnFirstPacketSent(const std::string& call_id,
                                                  const std::string& stream_label,
                                                  const std::string& track_label,
                                                  int time_cost_ms,
                                                  const std::string& invoke_id) {
  if (KivSDKInterfaceImpl* sdk = sdk_)
    sdk->OnFirstPacketSent(call_id, stream_label, track_label, time_cost_ms, invoke_id);
}

void ProviderEventListenerImpl::OnFirstFrameReceived(const std::string& call_id,
                                                     const std::string& stream_label,
                                                     const std::string& track_label,
                                                     int time_cost_ms,
                                                     const std::string& invoke_id) {
  if (KivSDKInterfaceImpl* sdk = sdk_)
    sdk->OnFirstFrameReceived(call_id, stream_label, track_label, time_cost_ms, invoke_id);
}

void ProviderEventListenerImpl::OnMediaEvent(int code) {
  LISTENER_LOG(LS_INFO) << "OnMediaEvent---code=" << code;
  // Media events share the core's error path, with 0 in the place where OnError below passes the
  // message's address.
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnError(code, 0);
}

void ProviderEventListenerImpl::OnCheckStatus() {
  LISTENER_LOG(LS_VERBOSE) << "OnCheckStatus";
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnCheckStatus();
}

void ProviderEventListenerImpl::OnLiveStreamingSignalingResult(int result,
                                                               const std::string& invoke_id) {
  // The result comes before the id here, the reverse of the other result reports.
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnLiveStreamingSignalingResult(result, invoke_id);
}

void ProviderEventListenerImpl::OnLiveStreamingTrackAdded(const std::string& call_id,
                                                          const std::string& stream_label,
                                                          const std::string& track_label) {
  if (KivSDKInterfaceImpl* sdk = sdk_)
    sdk->OnLiveStreamingTrackAdded(call_id, stream_label, track_label);
}

void ProviderEventListenerImpl::OnError(const std::string&, const ProviderErrorInfo& error) {
  // Only the message's address travels on, as an opaque value nobody reads.
  if (KivSDKInterfaceImpl* sdk = sdk_) {
    // The cast goes through intptr_t, which has the pointer's width, and then widens to 64 bits,
    // so it also works where pointers are 32 bits wide. The text belongs to error, so the address
    // must not be followed after this call.
    sdk->OnError(error.code, static_cast<int64_t>(reinterpret_cast<intptr_t>(error.message.c_str())));
  }
}

void ProviderEventListenerImpl::OnMediaExtensionMsgReceived(const uint8_t* bytes, uint64_t length,
                                                            uint32_t ssrc) {
  // The bytes are lent, not copied, at this step; length is the only bound on them.
  if (KivSDKInterfaceImpl* sdk = sdk_) sdk->OnMediaExtensionMsgReceived(bytes, length, ssrc);
}

int TrackLabelToIndex(const std::string& track_label) {
  // A label's position in this array is its returned index, so reordering the entries changes what
  // callers get.
  static const char* const kLabels[] = {"quorix_audio", "quorix_video_camera_super",
                                        "quorix_video_camera_large", "quorix_video_camera_small",
                                        "quorix_video_screen_share"};
  // The bound 5 is the array's length and also the value returned for an unknown label. A new
  // label means changing the array, this bound and the return value together. The comparison is
  // exact, so QUORIX_AUDIO gives 5.
  for (int i = 0; i < 5; ++i) {
    if (track_label == kLabels[i]) return i;
  }
  return 5;
}
