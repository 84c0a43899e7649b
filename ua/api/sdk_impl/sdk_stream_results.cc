// The results of the publish and subscribe operations. Each result task brings
// the stream records up to date, reports to the listener and resumes the next
// operation parked under its key; results that come while leaving or after
// the signalling connection was lost are dropped.
#include "ua/api/sdk_impl/modules/Invoke_callid_context.h"
#include "ua/api/sdk_impl/sdk_connection_monitor.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/modules/sdk_log.h"
#include "ua/api/sdk_impl/sdk_looper.h"
#include "ua/api/sdk_impl/sdk_statistics_services.h"
#include "ua/api/sdk_impl/sdk_stream_operations.h"
#include "ua/api/sdk_impl/sdkmediastream/sdk_stream_manager.h"
#include "ua/test/avsync_verifier/avsync_test_flags.h"

namespace {

// In these two states the result tasks return before they resume the next operation, complete a
// report or call the listener, so an operation parked under the key is not started by them.
bool DropsResults(uint32_t state) {
  return state == SDK_STATE_LEAVING || state == SDK_STATE_CONNECTION_LOST;
}

}  // namespace

// exchange swaps the flag and hands back the old value in one step, so the logged pair is the
// change this call made even when another thread sets the flag at the same time.
void SdkStreamOperations::SetWaitingResult(bool waiting) {
  const bool old = mIsPublishing.exchange(waiting);
  SDK_LOG(LS_INFO) << "SetWaitingResult---mIsPublishing=" << old << " ,flag=" << waiting;
}

bool SdkStreamOperations::IsWaitingResult() {
  const bool waiting = mIsPublishing;
  SDK_LOG(LS_INFO) << "IsWaitingResult---mIsPublishing=" << waiting;
  return waiting;
}

void SdkStreamOperations::OnPublishResult(const std::string& invoke_id, int result,
                                          const std::string& call_id,
                                          const std::string& transaction_id) {
  // Set before the task is posted, so it follows the result even when the task later drops that
  // result for the SDK state. A republish result leaves it alone.
  media_extension_allowed_ = result == 0;
  // The strings are captured by value because the references belong to the caller and may be gone
  // when the task runs. The object itself is captured as a plain pointer and must outlive its
  // posted tasks. The other result callbacks do the same.
  Post("KivSDKInterfaceImpl::OnPublishResult",
       [this, invoke_id, result, call_id, transaction_id] {
         PublishResultTask(invoke_id, result, call_id, transaction_id, false);
       });
}

void SdkStreamOperations::OnRepublishResult(const std::string& invoke_id, int result,
                                            const std::string& call_id,
                                            const std::string& transaction_id) {
  Post("KivSDKInterfaceImpl::OnRepublishResult",
       [this, invoke_id, result, call_id, transaction_id] {
         PublishResultTask(invoke_id, result, call_id, transaction_id, true);
       });
}

void SdkStreamOperations::OnUnpublishResult(const std::string& invoke_id, int result,
                                            const std::string& call_id,
                                            const std::string& transaction_id) {
  Post("KivSDKInterfaceImpl::OnUnpublishResult",
       [this, invoke_id, result, call_id, transaction_id] {
         UnpublishResultTask(invoke_id, result, call_id, transaction_id);
       });
}

// The three subscribe-side callbacks share one task and differ only in the side they pass. call_id
// is the local id; the remote call id, which keys the streams and configurations, is looked up
// from invoke_id in the task.
void SdkStreamOperations::OnSubscribeResult(const std::string& invoke_id, int result,
                                            const std::string& call_id,
                                            const std::string& transaction_id) {
  Post("KivSDKInterfaceImpl::OnSubscribeResult",
       [this, invoke_id, result, call_id, transaction_id] {
         SubscribeResultTask(invoke_id, result, call_id, transaction_id, SubscribeSide::kSubscribe);
       });
}

void SdkStreamOperations::OnResubscribeResult(const std::string& invoke_id, int result,
                                              const std::string& call_id,
                                              const std::string& transaction_id) {
  Post("KivSDKInterfaceImpl::OnResubscribeResult",
       [this, invoke_id, result, call_id, transaction_id] {
         SubscribeResultTask(invoke_id, result, call_id, transaction_id, SubscribeSide::kResubscribe);
       });
}

void SdkStreamOperations::OnUnsubscribeResult(const std::string& invoke_id, int result,
                                              const std::string& call_id,
                                              const std::string& transaction_id) {
  Post("KivSDKInterfaceImpl::OnUnsubscribeResult",
       [this, invoke_id, result, call_id, transaction_id] {
         SubscribeResultTask(invoke_id, result, call_id, transaction_id, SubscribeSide::kUnsubscribe);
       });
}

// Finds the request that invoke_id answers. The running request is used only if invoke_id belongs
// to the publish key; otherwise, or without publish_ops_, a default configuration comes back. Call
// it before RunWaitingPublishOperation, after which another request may be the running one.
SdkPublishConfig SdkStreamOperations::RunningPublishRequest(const std::string& invoke_id) {
  SdkPublishConfig request;
  if (publish_ops_ && publish_ops_->KeyOfInvoke(invoke_id) == kDefaultPublishCallId) {
    publish_ops_->GetRunning(kDefaultPublishCallId, &request);
  }
  return request;
}

// As for publishing, but with one key for each remote call id. Matching invoke_id against the key
// stops a result from recording another operation's request as its own.
SdkSubscribeConfig SdkStreamOperations::RunningSubscribeRequest(const std::string& key,
                                                                const std::string& invoke_id) {
  SdkSubscribeConfig request;
  if (subscribe_ops_ && subscribe_ops_->KeyOfInvoke(invoke_id) == key) {
    subscribe_ops_->GetRunning(key, &request);
  }
  return request;
}

// The request that ran is stored before the next operation is resumed, and the listener and the
// report are told after that, so the next operation may already be running when the listener hears
// of this result.
void SdkStreamOperations::PublishResultTask(const std::string& invoke_id, int result,
                                            const std::string& call_id,
                                            const std::string& transaction_id, bool republish) {
  SDK_LOG(LS_INFO) << (republish ? "OnPublishResult---OnRepublishResult---invoke_id="
                                 : "OnPublishResult---GetPublishStream ---invoke_id=")
                   << invoke_id << ",result=" << result << "call_id=" << call_id;
  // A republish result ends the wait even while leaving.
  if (republish) SetWaitingResult(false);
  if (DropsResults(owner_->state())) return;
  report_->SetAudioRecording(owner_->audio_recording());
  // A missing manager and a missing publish stream take the same path: the report is completed and
  // the key resumed, but the listener is not called and published_ keeps its value.
  std::shared_ptr<SdkPublishStream> stream =
      streams_ ? streams_->GetPublishStream() : nullptr;
  if (!stream) {
    SDK_LOG(LS_ERROR) << (republish ? "OnRepublishResult---GetPublishStream Fail"
                                    : "OnPublishResult---GetPublishStream Fail.");
    if (!republish) SetWaitingResult(false);
    report_->CollectPublishResult(call_id, result, transaction_id, invoke_id);
    // Left busy, the key would park every later publish-side operation for good.
    RunWaitingPublishOperation(kDefaultPublishCallId, invoke_id);
    return;
  }
  if (result == 0) {
    if (!republish) stream->SetLocalCallID(call_id);
    // The request that ran is what the call id now publishes.
    const SdkPublishConfig request = RunningPublishRequest(invoke_id);
    {
      // The lock covers the map write alone and is released before the stream and the listener are
      // called, so no callback runs with mutex_ held here.
      rtc::MutexLock lock(&mutex_);
      pub_configs_[call_id] = request;
    }
    stream->UpdateDeviceMonitor();
  }
  if (!republish) {
    // The service's test input: its WAV file, whatever the result.
    if (FLAG_wav_file && *FLAG_wav_file) owner_->StartAudioMixing(FLAG_wav_file, true, true, -1);
    // A republish does not decide this: one refused with 7, say, leaves published_ as the earlier
    // publish set it.
    published_ = result == 0;
    // Cleared before the next operation is resumed; cleared afterwards, it would wipe out a flag
    // which that operation had set.
    SetWaitingResult(false);
  }
  RunWaitingPublishOperation(kDefaultPublishCallId, invoke_id);
  if (SDKEventListener* listener = events_) {
    if (republish) {
      listener->OnRepublishResult(result, call_id.c_str());
    } else {
      listener->OnPublishResult(result, call_id.c_str());
    }
  }
  report_->CollectPublishResult(call_id, result, transaction_id, invoke_id);
}

// Works on the same key as publish and republish, so it resumes that key even when no publish
// stream is found. In that case the report is completed with the result as received and the
// listener is not called.
void SdkStreamOperations::UnpublishResultTask(const std::string& invoke_id, int result,
                                              const std::string& call_id,
                                              const std::string& transaction_id) {
  SDK_LOG(LS_INFO) << "OnUnpublishResult---invoke_id=" << invoke_id << ",result=" << result
                   << ",call_id=" << call_id;
  if (DropsResults(owner_->state())) return;
  std::shared_ptr<SdkPublishStream> stream =
      streams_ ? streams_->GetPublishStream() : nullptr;
  if (!stream) {
    SDK_LOG(LS_ERROR) << "OnUnpublishResult---GetPublishStream Fail";
    SetWaitingResult(false);
    report_->CollectUnpublishResult(call_id, result, transaction_id, invoke_id);
    RunWaitingPublishOperation(kDefaultPublishCallId, invoke_id);
    return;
  }
  if (result == 0) {
    stream->PublishResetExceptSink();
  } else {
    rtc::MutexLock lock(&mutex_);
    pub_configs_.erase(call_id);
  }
  // Done whatever the result is, and before the next operation can start.
  monitor_->RemoveConnectionMonitor(call_id, " removed from ice state monitor when OnUnpublishResult ",
                          " removed from reconnection state monitor when OnUnpublishResult");
  SetWaitingResult(false);
  RunWaitingPublishOperation(kDefaultPublishCallId, invoke_id);
  if (SDKEventListener* listener = events_) {
    listener->OnUnpublishResult(result, call_id.c_str());
  }
  report_->CollectUnpublishResult(call_id, result, transaction_id, invoke_id);
}

// Turns the invoke id into the remote call id, updates what is kept under that id, tells the
// listener and resumes the key. Unlike on the publish side, the listener is called first, so it
// hears of this result before the next operation is started.
void SdkStreamOperations::SubscribeResultTask(const std::string& invoke_id, int result,
                                              const std::string& call_id,
                                              const std::string& transaction_id,
                                              SubscribeSide side) {
  if (DropsResults(owner_->state())) return;
  SdkStreamManager* streams = streams_;
  // The lookup comes first because Remove forgets the pair. A second result with the same invoke
  // id then finds no remote call id and ends in the branch below, so a result is applied at most
  // once. Results dropped by the state check above leave the pair in place.
  const std::string remote = invoke_callid_context_->FindCallID(invoke_id);
  invoke_callid_context_->Remove(invoke_id);
  if (side != SubscribeSide::kUnsubscribe) report_->SetAudioPlaying(owner_->audio_playing());
  if (remote.empty() || !streams) {
    // No report and no resumption: the key's operation counts as unanswered,
    // so the result time-out releases the key.
    SDK_LOG(LS_ERROR) << (side == SubscribeSide::kSubscribe
                              ? "OnSubscribeResult---FindCallIDAndRemove Fail. invoke_id="
                          : side == SubscribeSide::kResubscribe
                              ? "OnResubscribeResult---FindCallIDAndRemove Fail. invoke_id="
                              : "OnUnsubscribeResult---no related callid")
                      << invoke_id;
    CollectSubscribeSideResult(side, remote, call_id, result, transaction_id, invoke_id);
    return;
  }
  const SdkSubscribeConfig request = RunningSubscribeRequest(remote, invoke_id);
  // The shared pointer keeps the record alive to the end of the task, even after
  // RemoveSubscribeStream. It may be null, so each use is guarded.
  std::shared_ptr<SdkSubscribeStream> stream = streams->FindSubscribeStream(remote);
  SDKEventListener* listener = events_;
  SdkSubscribeConfig applied;
  switch (side) {
    case SubscribeSide::kSubscribe:
      SDK_LOG(LS_INFO) << "OnSubscribeResult---invoke_id=" << invoke_id << ",result=" << result
                       << ",local_call_id=" << call_id << ", remote_call_id=" << remote;
      // A refused first subscribe leaves no record behind, while a refused resubscribe below keeps
      // the one in use.
      if (result != 0) {
        streams->RemoveSubscribeStream(remote);
      } else if (stream) {
        stream->SetLocalCallID(call_id);
        stream->AddRemoteVideoSources();
        stream->UpdateDeviceMonitor();
      } else {
        SDK_LOG(LS_ERROR) << "OnSubscribeResult---FindSubscribeStream Fail.remote_call_id="
                          << remote;
      }
      {
        rtc::MutexLock lock(&mutex_);
        if (result == 0) subscribe_configs_[remote] = request;
        // On success this equals the request. After a refusal, operator[] yields what was applied
        // before, or inserts and yields a default configuration if there was nothing. With A
        // applied, a refused B reports request B and applied A; a refused first subscribe with A
        // reports request A and a default one.
        applied = subscribe_configs_[remote];
      }
      // request and applied are local copies, so the listener runs without mutex_ held and later
      // changes to the map do not reach them.
      if (listener) {
        listener->OnSubscribeResult2(result, remote, request, applied);
        listener->OnSubscribeResult(result, remote.c_str());
      }
      break;
    case SubscribeSide::kResubscribe:
      SDK_LOG(LS_INFO) << "OnResubscribeResult---invoke_id=" << invoke_id << ",result=" << result
                       << ",call_id=" << call_id << ", remote_call_id=" << remote;
      {
        rtc::MutexLock lock(&mutex_);
        if (result == 0) subscribe_configs_[remote] = request;
        applied = subscribe_configs_[remote];
      }
      if (result == 0 && stream) {
        stream->AddRemoteVideoSources();
        stream->UpdateDeviceMonitor();
      }
      if (listener) {
        listener->OnResubscribeResult2(result, remote, request, applied);
        listener->OnResubscribeResult(result, remote.c_str());
      }
      break;
    case SubscribeSide::kUnsubscribe:
      SDK_LOG(LS_INFO) << "OnUnsubscribeResult---invoke_id=" << invoke_id << ",result=" << result
                       << ",call_id=" << call_id << ",remote_call_id=" << remote;
      monitor_->RemoveConnectionMonitor(call_id, " removed from ice state mointor when onUnsub",
                              " removed from reconnection stats monitor when onUnsub");
      streams->RemoveSubscribeStream(remote);
      if (result == 0) {
        rtc::MutexLock lock(&mutex_);
        subscribe_configs_.erase(remote);
      }
      if (listener) listener->OnUnsubscribeResult(result, remote.c_str());
      break;
  }
  // The subscribe result resumes the next operation before its report is
  // completed, the other two after it.
  if (side == SubscribeSide::kSubscribe) RunWaitingSubscribeOperation(remote, invoke_id);
  CollectSubscribeSideResult(side, remote, call_id, result, transaction_id, invoke_id);
  if (side != SubscribeSide::kSubscribe) RunWaitingSubscribeOperation(remote, invoke_id);
}

// The two reports take the ids in opposite order: local then remote for an unsubscribe, remote
// then local for the others. Both are strings, so the compiler would accept a swap. remote is
// empty when the invoke id was unknown, and the report is completed all the same.
void SdkStreamOperations::CollectSubscribeSideResult(SubscribeSide side, const std::string& remote,
                                                     const std::string& call_id, int result,
                                                     const std::string& transaction_id,
                                                     const std::string& invoke_id) {
  if (side == SubscribeSide::kUnsubscribe) {
    report_->CollectUnsubscribeResult(call_id, remote, result, transaction_id, invoke_id);
  } else {
    report_->CollectSubscribeResult(remote, call_id, result, transaction_id, invoke_id);
  }
}

// Does nothing when there is no operation table or Drop finds nothing for the key. Once the pair
// is removed, SubscribeResultTask finds an empty remote call id for the late result and only
// completes its report.
void SdkStreamOperations::DropWaitingSubscribeOperations(const std::string& remote_call_id) {
  std::string invoke_id;
  if (!subscribe_ops_ || !subscribe_ops_->Drop(remote_call_id, &invoke_id)) return;
  SDK_LOG(LS_INFO) << "DropWaitingSubscribeOperations---remote_call_id=" << remote_call_id;
  // The dropped operation's result may still come: forgotten here, it cannot
  // touch a later subscription of the same call id.
  if (!invoke_id.empty()) invoke_callid_context_->Remove(invoke_id);
}
