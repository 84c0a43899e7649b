// The SDK core's events as the service engine handles them, on "KivRTCSDKLooper".
#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine_impl.h"

#include "ua/api/linux_api/linux_client_api/linux_engine_event_listener.h"
#include "ua/api/linux_api/linux_client_api/process_load_probes.h"
#include "ua/api/sdk_impl/kiv_sdk_interface_impl.h"
#include "ua/api/stats_impl/stats_cache.h"
#include "webrtc/rtc_base/logging.h"

// Turns the SDK core's results and events into changes of the engine's state, answers to queued
// requests and calls to `_listener`. Join results are matched to waiting completions, publish
// results pass through HandlePublishResult(), and remote publish and unpublish events update
// `_remote_users`. State under `_mutex` is read or changed in short blocks that end before the SDK
// core or the listener is called, which is why one handler may take the lock several times.
// Without a listener the notifications are dropped, but the state changes still happen. Stream
// statistics only go to the log.
#define ENGINE_LOG(sev) RTC_LOG_TAG(sev, "LinuxServer", "KivRtcLinuxEngine")

namespace {

// A std::string must not be built from a null pointer, so a null call id becomes an empty string.
std::string Text(const char* text) { return text ? std::string(text) : std::string(); }

}  // namespace

void KivRtcLinuxEngineImpl::OnJoinChannelResult(int result) {
  ENGINE_LOG(LS_INFO) << "[API] OnJoinChannelResult: " << result;
  bool auto_publish;
  {
    rtc::MutexLock hold(&_mutex);
    if (result != 0) {
      // Counted before LeaveChannel() is called below, so the leave's result finds the count
      // raised however early it comes.
      _in_call = false;
      // The library asked for a join, not for this leave: its result is not
      // answered (an unrequested leave answer would follow the failure).
      ++_own_leaves_unanswered;
    }
    auto_publish = _auto_publish;
  }
  // Without the engine mutex: both go into the SDK core, whose calls may
  // wait for its signalling thread.
  if (result != 0) {
    LeaveChannel();
  } else if (auto_publish) {
    ENGINE_LOG(LS_INFO) << "audo publish";
    // Nobody waits for this publish, hence the null completion; the outcome reaches the listener
    // through OnPublishResult().
    Publish(nullptr, nullptr);
  }
  Completion completion;
  if (PopCompletion(&_join_completions, &completion) && completion.first) {
    completion.first(completion.second, result);
  }
}

void KivRtcLinuxEngineImpl::OnLeaveChannelResult(int result) {
  bool own_leave;
  {
    rtc::MutexLock hold(&_mutex);
    // Own leaves are settled first: with a count of 1, the next result lowers it to 0 and ends at
    // the return below, and the one after it counts as the library's leave.
    own_leave = _own_leaves_unanswered > 0;
    if (own_leave) {
      --_own_leaves_unanswered;
    } else {
      _local_call_id.clear();
    }
  }
  if (own_leave) {
    // The library may have joined again meanwhile: that join's completion
    // and call id are not this leave's.
    ENGINE_LOG(LS_INFO) << "OnLeaveChannelResult " << result << " of the leave after a failed join";
    return;
  }
  if (_listener) _listener->OnLeaveChannelResult(result);
  rtc::MutexLock hold(&_mutex);
  _join_completions.clear();
}

void KivRtcLinuxEngineImpl::OnPublishResult(int result, const char* call_id) {
  ENGINE_LOG(LS_INFO) << "[API] OnPublishResult: " << result << ", callID: " << Text(call_id);
  HandlePublishResult(result, Text(call_id));
  bool published;
  {
    rtc::MutexLock hold(&_mutex);
    // Read after HandlePublishResult(), so that whatever it did to the call id shows in the
    // notification.
    published = Published();
  }
  if (_listener) _listener->OnPublishChangeNotify(result, published);
}

void KivRtcLinuxEngineImpl::OnRepublishResult(int result, const char* call_id) {
  ENGINE_LOG(LS_INFO) << "[API] OnRepublishResult: " << result << ", callID: " << Text(call_id);
  HandlePublishResult(result, Text(call_id));
  bool published;
  {
    rtc::MutexLock hold(&_mutex);
    published = Published();
  }
  if (_listener) _listener->OnPublishChangeNotify(result, published);
}

void KivRtcLinuxEngineImpl::OnUnpublishResult(int result, const char* call_id) {
  ENGINE_LOG(LS_INFO) << "[API] OnUnpublishResult: " << result << ", callID: " << Text(call_id);
  std::string previous;
  {
    rtc::MutexLock hold(&_mutex);
    // Saved because the handler shared with publish results may change the id. A failed unpublish
    // puts it back, so Published() answers as before; a successful one empties it.
    previous = _local_call_id;
  }
  HandlePublishResult(result, Text(call_id));
  {
    rtc::MutexLock hold(&_mutex);
    if (result != 0) {
      _local_call_id = previous;
    } else {
      _local_call_id.clear();
    }
  }
  if (_listener) _listener->OnPublishChangeNotify(result, result != 0);
}

void KivRtcLinuxEngineImpl::OnUnsubscribeResult(int /*result*/, const char* call_id) {
  _remote_users.RemoveByCallId(Text(call_id));
}

void KivRtcLinuxEngineImpl::OnParticipantLeaveNotify(const FeedInfo* feeds, int count) {
  if (!feeds || !_listener) return;
  for (int i = 0; i < count; ++i) _listener->OnRemoteUserOffLineNotify(feeds[i].first);
}

void KivRtcLinuxEngineImpl::OnParticipantPublishNotify(const PublishFeedInfo* feeds, int count) {
  if (!feeds) return;
  for (int i = 0; i < count; ++i) {
    // Stored before subscribing: SubscribeRemote() gets only the user id and works from the
    // announced tracks.
    _remote_users.AddOrUpdate(feeds[i]);
    bool recording;
    {
      rtc::MutexLock hold(&_mutex);
      recording = _recording;
    }
    if (recording) SubscribeRemote(feeds[i].user_id);
    ENGINE_LOG(LS_INFO) << "onRemoteUserOnLineNotify " << feeds[i].user_id;
    if (_listener) _listener->OnRemoteUserOnLineNotify(feeds[i].user_id);
  }
}

void KivRtcLinuxEngineImpl::OnParticipantUnpublishNotify(const FeedInfo* feeds, int count) {
  if (!feeds) return;
  KivSDKInterfaceImpl* sdk = Sdk();
  for (int i = 0; i < count; ++i) {
    // The user's entry goes even when there is no SDK core; only the unsubscribe is skipped then.
    _remote_users.RemoveByUserId(feeds[i].first);
    if (sdk) sdk->Unsubscribe(feeds[i].third);
  }
}

void KivRtcLinuxEngineImpl::OnError(int code, int64_t /*value*/) {
  if (_listener) _listener->OnEngineError(code);
}

void KivRtcLinuxEngineImpl::OnWarning(int code, int64_t /*value*/) {
  if (_listener) _listener->OnEngineWarning(code);
}

void KivRtcLinuxEngineImpl::OnBye(int code) {
  if (_listener) _listener->OnBye(code);
}

void KivRtcLinuxEngineImpl::OnKivRTCLocalVideoStats(const LocalVideoState& stats) {
  RTC_LOG(LS_INFO) << "OnKivRTCLocalVideoStats " << DumpStats(stats);
}

void KivRtcLinuxEngineImpl::OnKivRTCRemoteVideoStats(const RemoteVideoStats& stats) {
  RTC_LOG(LS_INFO) << "OnKivRTCRemoteVideoStats " << DumpStats(stats);
}

void KivRtcLinuxEngineImpl::OnKivRTCRemoteAudioStats(const RemoteAudioStats& stats) {
  RTC_LOG(LS_INFO) << "OnKivRTCRemoteAudioStats call id " << stats.call_id << ", track label "
                   << stats.track_label << ", " << DumpStats(stats);
}

std::string KivRtcLinuxEngineImpl::OnCollectPlatformProfile() { return BuildPlatformProfile(); }

std::string KivRtcLinuxEngineImpl::GetLoadReport() {
  // Held for the whole build, not just a read, because BuildLoadReport() gets the counter by
  // pointer.
  rtc::MutexLock hold(&_load_mutex);
  return BuildLoadReport(&_abnormal_load_count);
}
