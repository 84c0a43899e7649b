#ifndef UA_API_SDK_IMPL_SDK_STREAM_OPERATIONS_H_
#define UA_API_SDK_IMPL_SDK_STREAM_OPERATIONS_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "ua/api/sdk_impl/listener/sdk_stream_configs.h"
#include "ua/api/sdk_impl/modules/stream_operation_queue.h"
#include "ua/api/sdk_impl/sdk_state.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class InvokeCallIDContext;
class MediaProviderImpl;
class NetworkQuality;
class SDKEventListener;
class SdkConnectionMonitor;
class SdkMediaProvider;
class SdkPublishDevices;
class SdkStreamManager;
class StatsReport;
struct LooperHandle;

// The publish and subscribe operations of a participation and their results:
// one operation per key at a time (the publish side under one key, each
// subscription under its remote call id), later ones parked and resumed when
// the running one ends; the requests that succeeded; the single-stream rule
// and the publish mode. Operations run on the caller's thread or, parked, on
// "KivRTCSDKLooper"; results on the looper.
class SdkStreamOperations {
 public:
  // The key of every publish-side operation.
  static constexpr char kDefaultPublishCallId[] = "DEFAULT_PUBLISH_CALLID";

  // What the operations read of the SDK core, on any thread.
  class Owner {
   public:
    virtual SdkState state() const = 0;
    virtual int32_t channel_profile() const = 0;
    virtual int32_t client_role() const = 0;
    // The quality switch that allows a single camera stream in a call of two.
    virtual bool single_stream_enabled() const = 0;
    // Whether the audio device records (plays) now; the results report it.
    virtual bool audio_recording() const = 0;
    virtual bool audio_playing() const = 0;
    // The SDK core's own audio mixing start, for the service's `wav_file`.
    virtual int StartAudioMixing(const std::string& file, bool local_play,
                                 bool replace_microphone, int cycles) = 0;

   protected:
    ~Owner() = default;
  };

  // The objects the operations work with; borrowed, outliving the operations.
  // The provider and the network quality may be null.
  struct Collaborators {
    const LooperHandle* looper = nullptr;
    SDKEventListener* events = nullptr;
    SdkMediaProvider* provider = nullptr;
    SdkStreamManager* streams = nullptr;
    SdkPublishDevices* devices = nullptr;
    SdkConnectionMonitor* monitor = nullptr;
    StatsReport* report = nullptr;
    NetworkQuality* network_quality = nullptr;
  };

  // `super_stream_allowed` says whether the stored configuration lets the
  // super camera stream be published.
  SdkStreamOperations(Owner* owner, const Collaborators& collaborators,
                      bool super_stream_allowed);
  ~SdkStreamOperations();
  SdkStreamOperations(const SdkStreamOperations&) = delete;
  SdkStreamOperations& operator=(const SdkStreamOperations&) = delete;

  // The operations: 0, the code of a refusal, or the provider's answer; the
  // result reaches the listener in every case.
  int Publish(const SdkPublishConfig& config);
  int Republish(const SdkPublishConfig& config);
  int Unpublish();
  int Subscribe(const std::string& remote_call_id, const SdkSubscribeConfig& config);
  int Resubscribe(const std::string& remote_call_id, const SdkSubscribeConfig& config);
  int Unsubscribe(const std::string& remote_call_id);

  // The results (provider's SignalingThread): each posts its result task.
  void OnPublishResult(const std::string& invoke_id, int result, const std::string& call_id,
                       const std::string& transaction_id);
  void OnRepublishResult(const std::string& invoke_id, int result, const std::string& call_id,
                         const std::string& transaction_id);
  void OnUnpublishResult(const std::string& invoke_id, int result, const std::string& call_id,
                         const std::string& transaction_id);
  void OnSubscribeResult(const std::string& invoke_id, int result, const std::string& call_id,
                         const std::string& transaction_id);
  void OnResubscribeResult(const std::string& invoke_id, int result, const std::string& call_id,
                           const std::string& transaction_id);
  void OnUnsubscribeResult(const std::string& invoke_id, int result, const std::string& call_id,
                           const std::string& transaction_id);

  // Switches once to multi-stream mode at three or more participants when the
  // single-stream switch is on: 0, or -1 with the switch off.
  int UpdatePublishMode(uint64_t participant_count);
  // Forgets the subscribe-side operations in flight and parked for a remote call id.
  void DropWaitingSubscribeOperations(const std::string& remote_call_id);
  // Channel reset: every running and parked operation is forgotten.
  void ClearStreamOperations();
  // Leave: no publish-side result is awaited any more.
  void ForgetAwaitedResult() { mIsPublishing = false; }
  // Channel reset: the publish stream forgets its call id, keeping its sinks.
  void ResetPublishStream();
  // Leave: resets the publish stream (unless `keep_publish`) and removes
  // every subscribe stream.
  void ResetStreamsOnLeave(bool keep_publish);

  // Stream state readers, safe from any thread.
  // A publish waits for its result.
  bool IsWaitingResult();
  bool publish_started() const { return publish_started_.load(); }
  bool subscribe_started() const { return subscribe_started_.load(); }
  bool published() const { return published_.load(); }
  // The last publish request asked for (the default one before any).
  SdkPublishConfig last_publish_request();
  // A media extension message may be sent: the last publish succeeded.
  bool media_extension_allowed() const { return media_extension_allowed_.load(); }

 private:
  enum class SubscribeSide { kSubscribe, kResubscribe, kUnsubscribe };
  using PublishReport = void (SDKEventListener::*)(int, const char*);

  // Stores the request, updates the publish mode and applies the single-stream rule.
  SdkPublishConfig PreparePublishRequest(const SdkPublishConfig& config);
  void PrepareDevices(const SdkPublishConfig& request);
  int PublishInternal(const SdkPublishConfig& request);
  int RepublishInternal(const SdkPublishConfig& request);
  int UnpublishInternal();
  int SubscribeInternal(const std::string& call_id, const SdkSubscribeConfig& request);
  int ResubscribeInternal(const std::string& call_id, const SdkSubscribeConfig& request);
  int UnsubscribeInternal(const std::string& call_id);
  int CanPublishCheck(const SdkPublishConfig& request, bool republish);
  int CanSubscribeCheck(const std::string& call_id, bool resubscribe);
  void AwaitPublishResult(const std::string& invoke_id, PublishReport report);
  void FailPublishSide(int result, PublishReport report);
  void AwaitSubscribeResult(const std::string& call_id, const std::string& invoke_id,
                            SubscribeSide side, const SdkSubscribeConfig& request);
  void ReportSubscribeSide(SubscribeSide side, int result, const std::string& call_id,
                           const SdkSubscribeConfig& request);
  // Ends the running operation of the key (of that invoke id, when given) and
  // starts the next parked one 100 ms later.
  void RunWaitingPublishOperation(const std::string& call_id,
                                  const std::string& invoke_id = std::string());
  void RunWaitingSubscribeOperation(const std::string& call_id,
                                    const std::string& invoke_id = std::string());
  void SetWaitingResult(bool waiting);
  uint32_t GetPublishMode();
  void PublishResultTask(const std::string& invoke_id, int result, const std::string& call_id,
                         const std::string& transaction_id, bool republish);
  void UnpublishResultTask(const std::string& invoke_id, int result, const std::string& call_id,
                           const std::string& transaction_id);
  void SubscribeResultTask(const std::string& invoke_id, int result, const std::string& call_id,
                           const std::string& transaction_id, SubscribeSide side);
  void CollectSubscribeSideResult(SubscribeSide side, const std::string& remote,
                                  const std::string& call_id, int result,
                                  const std::string& transaction_id, const std::string& invoke_id);
  // The request of the operation running under `key` when it was accepted
  // as `invoke_id`; the default request for a stale or unknown invoke id.
  SdkPublishConfig RunningPublishRequest(const std::string& invoke_id);
  SdkSubscribeConfig RunningSubscribeRequest(const std::string& key, const std::string& invoke_id);
  void RemoveReconectionNetworkMonitor(const std::string& call_id);
  int OptimizationForSigleStream(const SdkPublishConfig& request, SdkPublishConfig* out);
  void UpdatePublishMode();
  MediaProviderImpl* StreamProvider() const;
  void Post(const char* name, std::function<void()> body);

  Owner* const owner_;
  const LooperHandle* const looper_;
  SDKEventListener* const events_;
  SdkMediaProvider* const provider_;
  SdkStreamManager* const streams_;
  SdkPublishDevices* const devices_;
  SdkConnectionMonitor* const monitor_;
  StatsReport* const report_;
  NetworkQuality* const network_quality_;
  const bool super_stream_allowed_;
  // The remote call id of each subscribe-side operation in flight, by invoke id.
  const std::unique_ptr<InvokeCallIDContext> invoke_callid_context_;

  // A publish-side result is awaited.
  std::atomic<bool> mIsPublishing{false};
  // One stream operation per key at a time, the later ones parked;
  // thread-safe themselves.
  const std::unique_ptr<StreamOperationQueue<SdkPublishConfig>> publish_ops_;
  const std::unique_ptr<StreamOperationQueue<SdkSubscribeConfig>> subscribe_ops_;
  // The records below are only read or written under it.
  rtc::Mutex mutex_;
  // The requests of the last successful (re)subscribe per remote call id and
  // (re)publish per call id, and the last publish request asked for.
  std::map<std::string, SdkSubscribeConfig> subscribe_configs_ RTC_GUARDED_BY(mutex_);
  std::map<std::string, SdkPublishConfig> pub_configs_ RTC_GUARDED_BY(mutex_);
  SdkPublishConfig publish_config_ RTC_GUARDED_BY(mutex_);
  // Written by the publish result entry and Unpublish, read by any caller.
  std::atomic<bool> media_extension_allowed_{false};
  // Read by the audio device operations and the service engine from other threads.
  std::atomic<bool> publish_started_{false};
  std::atomic<bool> subscribe_started_{false};
  std::atomic<bool> published_{false};
  // 0 single-stream, 1 multi-stream (for good once reached).
  std::atomic<uint32_t> mStreamMode{0};
};

#endif  // UA_API_SDK_IMPL_SDK_STREAM_OPERATIONS_H_
