/*
 * Turns listener calls into tasks on a looper. An event method copies its arguments into a lambda
 * and hands it to PostEvent, which wraps it in a named task holding a share of the listener cell;
 * when the task runs, it loads the pointer from the cell and calls the lambda if the pointer is
 * not null. The four queries and OnReservedEvent skip the queue and call the listener on the
 * caller's thread. The state they share is that one cell: it is filled at construction and can
 * only go to null afterwards, so detaching cuts off queued tasks, later events and queries alike.
 */
#include "ua/api/sdk_impl/sdk_event_proxy.h"

#include <string.h>

#include <utility>

#include "ua/api/sdk_impl/sdk_looper.h"

namespace {

// A list copy shared by its task: null for a null list or a count of 0.
template <typename Record>
std::shared_ptr<std::vector<Record>> CopyList(const Record* records, int count) {
  // A negative count is treated like 0. The pointer range below would be invalid with a null start
  // or an end before its start, so this test must come first.
  if (!records || count <= 0) return nullptr;
  // Elements are copied with Record's own copy constructor, so the copy is only as deep as that
  // makes it. Holding the vector by shared_ptr means that copying the std::function around it does
  // not copy the records again.
  return std::make_shared<std::vector<Record>>(records, records + count);
}

// Turns the list back into the raw pointer the listener's signature takes. The pointer belongs to
// the task's vector, so it is good for the duration of the listener call and no longer.
template <typename Record>
const Record* First(const std::shared_ptr<std::vector<Record>>& list) {
  // CopyList never makes an empty vector, so a non-null list has at least one element and data()
  // points at a real record.
  return list ? list->data() : nullptr;
}

// Constructing std::string from a null pointer is undefined behaviour, hence the test. The price
// is that null and "" become the same: a listener behind a posted event gets an empty C string
// where the caller passed null.
std::string CopyText(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

// The handle and the cell are allocated here once and never replaced; later only the pointer
// inside the cell changes. Tasks take their share of the cell from this object, so it has to exist
// before the first event is raised.
Proxy::Proxy(Looper* looper, SDKEventListener* listener)
    : handle_(std::make_shared<LooperHandle>()),
      listener_(std::make_shared<ListenerCell>(listener)) {
  // PostEvent posts through this handle, so the looper has to be filled in before any event method
  // is called.
  handle_->looper = looper;
}

// Does not remove tasks from the looper. Those still queued run later, find null in the cell they
// share, and end without calling anything.
Proxy::~Proxy() { DetachListener(); }

// There is no way to attach again. The store does not wait for the looper: a task that has already
// loaded the pointer goes on with its call, while one that loads it afterwards drops its event.
void Proxy::DetachListener() { listener_->store(nullptr); }

// The event name becomes part of the task name, and tasks can be removed from the looper by that
// name, so each caller passes its own method name exactly, including the lower-case "on" of some:
// "onUpdateRoleNotify" gives "Proxy::onUpdateRoleNotify".
void Proxy::PostEvent(const char* event, std::function<void(SDKEventListener*)> deliver) {
  // A local copy is needed because naming listener_ in the lambda would capture `this`, and the
  // task may run after the Proxy is gone. The copied shared_ptr keeps the cell alive for as long
  // as the task exists.
  std::shared_ptr<ListenerCell> cell = listener_;
  PostNamedTask(handle_.get(), std::string("Proxy::") + event,
                [cell, deliver = std::move(deliver)] {
                  // One load serves both the test and the call. Loading twice would let a detach
                  // slip in between and hand null to `deliver`.
                  if (SDKEventListener* target = cell->load()) deliver(target);
                });
}

// The pattern for plain values: they are captured by copy, and the real listener comes in as `l`
// when the task runs. Capturing by reference would leave the task reading a finished stack frame.
void Proxy::OnGslbResult(int result) {
  PostEvent("OnGslbResult", [result](SDKEventListener* l) { l->OnGslbResult(result); });
}
void Proxy::OnJoinChannelResult(int result) {
  PostEvent("OnJoinChannelResult",
            [result](SDKEventListener* l) { l->OnJoinChannelResult(result); });
}
void Proxy::OnLeaveChannelResult(int result) {
  PostEvent("OnLeaveChannelResult",
            [result](SDKEventListener* l) { l->OnLeaveChannelResult(result); });
}
void Proxy::OnPublishResult(int result, const char* call_id) {
  // Capturing call_id itself would copy only the pointer, which the caller may free before the
  // task runs. The string lives in the lambda, so the c_str() passed on is valid until the
  // listener returns; a listener that wants the id for longer must copy it.
  PostEvent("OnPublishResult", [result, id = CopyText(call_id)](SDKEventListener* l) {
    l->OnPublishResult(result, id.c_str());
  });
}
void Proxy::OnRepublishResult(int result, const char* call_id) {
  PostEvent("OnRepublishResult", [result, id = CopyText(call_id)](SDKEventListener* l) {
    l->OnRepublishResult(result, id.c_str());
  });
}
void Proxy::OnUnpublishResult(int result, const char* call_id) {
  PostEvent("OnUnpublishResult", [result, id = CopyText(call_id)](SDKEventListener* l) {
    l->OnUnpublishResult(result, id.c_str());
  });
}
void Proxy::OnSubscribeResult(int result, const char* call_id) {
  PostEvent("OnSubscribeResult", [result, id = CopyText(call_id)](SDKEventListener* l) {
    l->OnSubscribeResult(result, id.c_str());
  });
}
void Proxy::OnSubscribeResult2(int result, const std::string& call_id,
                               const SdkSubscribeConfig& requested,
                               const SdkSubscribeConfig& applied) {
  PostEvent("OnSubscribeResult2",
            [result, call_id, requested, applied](SDKEventListener* l) {
              l->OnSubscribeResult2(result, call_id, requested, applied);
            });
}
void Proxy::OnResubscribeResult(int result, const char* call_id) {
  PostEvent("OnResubscribeResult", [result, id = CopyText(call_id)](SDKEventListener* l) {
    l->OnResubscribeResult(result, id.c_str());
  });
}
void Proxy::OnResubscribeResult2(int result, const std::string& call_id,
                                 const SdkSubscribeConfig& requested,
                                 const SdkSubscribeConfig& applied) {
  PostEvent("OnResubscribeResult2",
            [result, call_id, requested, applied](SDKEventListener* l) {
              l->OnResubscribeResult2(result, call_id, requested, applied);
            });
}
void Proxy::OnUnsubscribeResult(int result, const char* call_id) {
  PostEvent("OnUnsubscribeResult", [result, id = CopyText(call_id)](SDKEventListener* l) {
    l->OnUnsubscribeResult(result, id.c_str());
  });
}
void Proxy::onUpdateRoleNotify(int old_role, int new_role) {
  PostEvent("onUpdateRoleNotify", [old_role, new_role](SDKEventListener* l) {
    l->onUpdateRoleNotify(old_role, new_role);
  });
}
void Proxy::OnStreamReady(const std::string& stream_id, int video_kind) {
  PostEvent("OnStreamReady", [stream_id, video_kind](SDKEventListener* l) {
    l->OnStreamReady(stream_id, video_kind);
  });
}
void Proxy::OnParticipantJoinNotify(const FeedInfo* feeds, int count) {
  // The count is captured apart from the list and passed on as it came, even when no list was
  // copied: a null list with a count of 2 reaches the listener as null and 2. A listener must
  // therefore test the pointer before it reads `count` records.
  PostEvent("OnParticipantJoinNotify", [list = CopyList(feeds, count), count](SDKEventListener* l) {
    l->OnParticipantJoinNotify(First(list), count);
  });
}
void Proxy::OnParticipantLeaveNotify(const FeedInfo* feeds, int count) {
  PostEvent("OnParticipantLeaveNotify", [list = CopyList(feeds, count), count](SDKEventListener* l) {
    l->OnParticipantLeaveNotify(First(list), count);
  });
}
void Proxy::OnParticipantPublishNotify(const PublishFeedInfo* feeds, int count) {
  PostEvent("OnParticipantPublishNotify",
            [list = CopyList(feeds, count), count](SDKEventListener* l) {
              l->OnParticipantPublishNotify(First(list), count);
            });
}
void Proxy::OnParticipantUnpublishNotify(const FeedInfo* feeds, int count) {
  PostEvent("OnParticipantUnpublishNotify",
            [list = CopyList(feeds, count), count](SDKEventListener* l) {
              l->OnParticipantUnpublishNotify(First(list), count);
            });
}
void Proxy::OnParticipantSubscribeNotify(const FeedInfo* feeds, int count) {
  PostEvent("OnParticipantSubscribeNotify",
            [list = CopyList(feeds, count), count](SDKEventListener* l) {
              l->OnParticipantSubscribeNotify(First(list), count);
            });
}
void Proxy::OnParticipantUnsubscribeNotify(const FeedInfo* feeds, int count) {
  PostEvent("OnParticipantUnsubscribeNotify",
            [list = CopyList(feeds, count), count](SDKEventListener* l) {
              l->OnParticipantUnsubscribeNotify(First(list), count);
            });
}
void Proxy::OnParticipantStatusNotify(const ParticipantStatus* status, int count) {
  PostEvent("OnParticipantStatusNotify",
            [list = CopyList(status, count), count](SDKEventListener* l) {
              l->OnParticipantStatusNotify(First(list), count);
            });
}
void Proxy::OnConnectionChange(int state) {
  PostEvent("OnConnectionChange", [state](SDKEventListener* l) { l->OnConnectionChange(state); });
}
void Proxy::OnConnStatusChange(int status, int reason) {
  PostEvent("OnConnStatusChange",
            [status, reason](SDKEventListener* l) { l->OnConnStatusChange(status, reason); });
}
void Proxy::OnCollectStats(const char* key, const CollectedStats& stats) {
  PostEvent("OnCollectStats", [id = CopyText(key), stats](SDKEventListener* l) {
    l->OnCollectStats(id.c_str(), stats);
  });
}
void Proxy::OnFirstFrameReceived(const std::string& call_id, const std::string& stream_label,
                                 const std::string& track_label, int value) {
  PostEvent("OnFirstFrameReceived",
            [call_id, stream_label, track_label, value](SDKEventListener* l) {
              l->OnFirstFrameReceived(call_id, stream_label, track_label, value);
            });
}
void Proxy::OnFirstPacketSent(const std::string& call_id, const std::string& stream_label,
                              const std::string& track_label, int value) {
  PostEvent("OnFirstPacketSent", [call_id, stream_label, track_label, value](SDKEventListener* l) {
    l->OnFirstPacketSent(call_id, stream_label, track_label, value);
  });
}
void Proxy::OnFirstPacketReceived(const std::string& call_id, const std::string& stream_label,
                                  const std::string& track_label, int value) {
  PostEvent("OnFirstPacketReceived",
            [call_id, stream_label, track_label, value](SDKEventListener* l) {
              l->OnFirstPacketReceived(call_id, stream_label, track_label, value);
            });
}
void Proxy::OnResolutionChange(const std::string& call_id, const std::string& stream_label,
                               const std::string& track_label, int width, int height) {
  PostEvent("OnResolutionChange",
            [call_id, stream_label, track_label, width, height](SDKEventListener* l) {
              l->OnResolutionChange(call_id, stream_label, track_label, width, height);
            });
}
void Proxy::OnWarning(int code, int64_t value) {
  PostEvent("OnWarning", [code, value](SDKEventListener* l) { l->OnWarning(code, value); });
}
void Proxy::OnError(int code, int64_t value) {
  PostEvent("OnError", [code, value](SDKEventListener* l) { l->OnError(code, value); });
}
void Proxy::OnTransportStatusChange(const char* call_id, int type, int status) {
  PostEvent("OnTransportStatusChange",
            [id = CopyText(call_id), type, status](SDKEventListener* l) {
              l->OnTransportStatusChange(id.c_str(), type, status);
            });
}
// Calls the listener directly, before this method returns and on whatever thread raised the event.
// It can therefore overtake events that were raised earlier and are still queued.
void Proxy::OnReservedEvent(int code, int64_t value) {
  if (SDKEventListener* target = listener()) target->OnReservedEvent(code, value);
}
void Proxy::OnMessage(const std::string& transaction_id, const std::string& content_type,
                      const std::string& content) {
  PostEvent("OnMessage", [transaction_id, content_type, content](SDKEventListener* l) {
    l->OnMessage(transaction_id, content_type, content);
  });
}
void Proxy::OnBye(int code) {
  PostEvent("OnBye", [code](SDKEventListener* l) { l->OnBye(code); });
}
void Proxy::OnUplinkChannelMessage(int result, const std::string& content_type,
                                   const std::string& content) {
  PostEvent("OnUplinkChannelMessage", [result, content_type, content](SDKEventListener* l) {
    l->OnUplinkChannelMessage(result, content_type, content);
  });
}
// The caller needs the answer as a return value, so the listener is asked at once on the calling
// thread. The pointer is loaded once, as in PostEvent, and an empty string stands in when there is
// no listener.
std::string Proxy::OnCollectPlatformProfile() {
  SDKEventListener* target = listener();
  return target ? target->OnCollectPlatformProfile() : std::string();
}
std::string Proxy::GetLoadReport() {
  SDKEventListener* target = listener();
  return target ? target->GetLoadReport() : std::string();
}
// Without a listener the answer is true, so a missing or detached listener does not deny the
// permission.
bool Proxy::HasAudioRecordPermission() {
  SDKEventListener* target = listener();
  return target ? target->HasAudioRecordPermission() : true;
}
void Proxy::OnKivRTCStats(const KivRtcStats& stats) {
  PostEvent("OnKivRTCStats", [stats](SDKEventListener* l) { l->OnKivRTCStats(stats); });
}
void Proxy::OnKivRTCLocalVideoStats(const LocalVideoState& stats) {
  PostEvent("OnKivRTCLocalVideoStats",
            [stats](SDKEventListener* l) { l->OnKivRTCLocalVideoStats(stats); });
}
void Proxy::OnKivRTCRemoteVideoStats(const RemoteVideoStats& stats) {
  PostEvent("OnKivRTCRemoteVideoStats",
            [stats](SDKEventListener* l) { l->OnKivRTCRemoteVideoStats(stats); });
}
void Proxy::OnKivRTCRemoteAudioStats(const RemoteAudioStats& stats) {
  PostEvent("OnKivRTCRemoteAudioStats",
            [stats](SDKEventListener* l) { l->OnKivRTCRemoteAudioStats(stats); });
}
void Proxy::onNetworkQualityChanged(const std::vector<NetworkQualityInfo>& quality) {
  PostEvent("onNetworkQualityChanged",
            [quality](SDKEventListener* l) { l->onNetworkQualityChanged(quality); });
}
// Posted like other events, so it arrives only if the listener is still attached when the task
// runs. Destroying this Proxy before then drops it.
void Proxy::OnSDKDestroyed() {
  PostEvent("OnSDKDestroyed", [](SDKEventListener* l) { l->OnSDKDestroyed(); });
}
void Proxy::OnLiveStreamingSignalingResult(int result) {
  PostEvent("OnLiveStreamingSignalingResult",
            [result](SDKEventListener* l) { l->OnLiveStreamingSignalingResult(result); });
}
void Proxy::OnLiveStreamingTrackAdded(const std::string& call_id,
                                      const std::string& stream_label,
                                      const std::string& track_label) {
  PostEvent("OnLiveStreamingTrackAdded", [call_id, stream_label, track_label](SDKEventListener* l) {
    l->OnLiveStreamingTrackAdded(call_id, stream_label, track_label);
  });
}
void Proxy::onLastmileDetectResultWithQuality(int quality) {
  PostEvent("onLastmileDetectResultWithQuality",
            [quality](SDKEventListener* l) { l->onLastmileDetectResultWithQuality(quality); });
}
void Proxy::OnAudioPlayingStateChanged(const AudioPlayingState& state) {
  PostEvent("OnAudioPlayingStateChanged", [state](SDKEventListener* l) {
    // The filter sits inside the task, so a task is posted and named for every state, and those
    // with another sound_id end silently. A state with sound_id 7 is dropped here, one with -1 is
    // passed on.
    if (state.sound_id == -1) l->OnAudioPlayingStateChanged(state);
  });
}
void Proxy::OnMediaRecordEvent(int event, int64_t value) {
  PostEvent("OnMediaRecordEvent",
            [event, value](SDKEventListener* l) { l->OnMediaRecordEvent(event, value); });
}
bool Proxy::HasFileWritePermission() {
  SDKEventListener* target = listener();
  return target ? target->HasFileWritePermission() : true;
}
void Proxy::OnMediaExtensionMsgReceived(const std::string& user_id, const uint8_t* data,
                                        int64_t length) {
  // The copy belongs to the task and goes with it, run or dropped.
  auto bytes = std::make_shared<std::vector<uint8_t>>();
  // With null data or a length of 0 or less the vector stays empty, which the task below turns
  // back into a null pointer.
  if (data && length > 0) bytes->assign(data, data + length);
  // `length` is passed on unchanged, as the lists do with their count: null data with a length of
  // 5 arrives as null and 5. Capturing the shared_ptr keeps copies of the std::function from
  // copying the bytes.
  PostEvent("OnMediaExtensionMsgReceived", [user_id, bytes, length](SDKEventListener* l) {
    l->OnMediaExtensionMsgReceived(user_id, bytes->empty() ? nullptr : bytes->data(), length);
  });
}
