#ifndef UA_API_SDK_IMPL_SDK_JOIN_LEAVE_H_
#define UA_API_SDK_IMPL_SDK_JOIN_LEAVE_H_

#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>

#include "ua/api/sdk_impl/kiv_sdk_interface.h"
#include "ua/api/sdk_impl/sdk_state.h"
#include "ua/provider/modules/join_config.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class NetworkQuality;
class SDKEventListener;
class SdkConnectionMonitor;
class SdkCredentials;
class SdkInvokeContexts;
class SdkMediaProvider;
class SdkRemoteConfig;
class SdkStatisticsCycle;
class SdkStatus;
class SdkStreamOperations;
class StatsReport;
struct LooperHandle;

// One participation at a time: its state `mState` and signalling mode, the
// joins (after an allocation, or direct in signal mode 2), the two leaves,
// the reset of the per-channel state and the join and leave results, which
// reach the listener on "KivRTCSDKLooper". The last request is kept so that
// a join refused over WebSocket signalling is made again over HTTP.
class SdkJoinLeave {
 public:
  // What a join reads of the SDK core and the road it takes before it.
  class Owner {
   public:
    virtual int32_t channel_profile() const = 0;
    virtual int32_t client_role() const = 0;
    // The allocation road of a join: posts the allocation task.
    virtual int GslbInternal(const std::string& invoke_id, const JoinRequestInfo& request) = 0;
    // A leave's clean-up: a media recording in progress stops.
    virtual void StopRecordingOnLeave() = 0;

   protected:
    ~Owner() = default;
  };

  // The objects a participation works with; borrowed, outliving it. The
  // provider, the status and the network quality may be null.
  struct Collaborators {
    const LooperHandle* looper = nullptr;
    SDKEventListener* events = nullptr;
    SdkMediaProvider* provider = nullptr;
    SdkInvokeContexts* invoke_contexts = nullptr;
    SdkRemoteConfig* remote_config = nullptr;
    SdkCredentials* credentials = nullptr;
    SdkStatisticsCycle* statistics = nullptr;
    SdkConnectionMonitor* monitor = nullptr;
    SdkStreamOperations* stream_operations = nullptr;
    SdkStatus* status = nullptr;
    NetworkQuality* network_quality = nullptr;
    StatsReport* report = nullptr;
  };

  // `conf_flag` is the stored configuration's super stream flag of the join
  // settings; `signal_mode` the mode chosen at construction.
  SdkJoinLeave(Owner* owner, const Collaborators& collaborators, bool conf_flag,
               uint32_t signal_mode);
  SdkJoinLeave(const SdkJoinLeave&) = delete;
  SdkJoinLeave& operator=(const SdkJoinLeave&) = delete;

  // The join with the allocation already made: 0, the refusal or the
  // provider's code.
  int JoinRoom(const std::string& display_name);
  // Allocation, then join: always 0; the outcome comes as OnJoinChannelResult.
  int JoinRoom(const JoinRequestInfo& request, const std::string& display_name);
  // Always 0; the outcome comes as OnLeaveChannelResult.
  int LeaveChannel();
  int LeaveChannel(int64_t timeout_ms);

  // The provider's results (any thread): each posts its task.
  void OnJoinChannelResult(const std::string& invoke_id, int result,
                           const std::string& transaction_id);
  void OnLeaveChannelResult(const std::string& invoke_id, int result,
                            const std::string& transaction_id);

  // The joins the allocation road sends (looper): 0, 0x01030204 in a state
  // that refuses a join, or the provider's code.
  int JoinRoomInternal(const std::string& invoke_id, const std::string& display_name);
  int JoinChannelDirect(const std::string& invoke_id, const AuthInfo& auth);
  // A join that failed right after its allocation: idle, no more join
  // reports, and the listener told.
  void FailJoinAfterAllocation(int code);
  // A WebSocket join refused: idle, HTTP signalling from now on, the
  // statistics' signalling mode `report_value`, and the kept request joined again.
  void SwitchToHttps(int report_value);

  // The transitions other parts of the SDK core make.
  void EnterAllocating() { mState = SDK_STATE_ALLOCATING; }
  void EnterIdle() { mState = SDK_STATE_IDLE; }
  void EnterConnectionLost() { mState = SDK_STATE_CONNECTION_LOST; }
  // Destruction: a join or participation in course is left through the
  // provider first (no result is awaited); the reports stop.
  void LeaveOnDestruction();

  // The participation state and signalling mode; any thread.
  SdkState state() const { return static_cast<SdkState>(mState.load()); }
  uint32_t signal_mode() const { return mThisJoinSignalMode.load(); }
  void set_signal_mode(uint32_t mode) { mThisJoinSignalMode = mode; }

  // The direct join (signal mode 2) of `auth` with the join settings
  // `config`; its session counts as the request's own unless it was generated.
  static JoinDirectInfo MakeJoinDirectInfo(const AuthInfo& auth, const JoinConfig& config);

 private:
  // After a call that ever held more than 30 peer-connection clients, the
  // session logs uploaded are kept to 12 MiB.
  static constexpr size_t kLargeCallClientCount = 30;
  static constexpr int kLargeCallUploadLimitBytes = 12582912;
  void LimitLogUploadAfterLargeCalls();
  // Moves to SDK_STATE_JOINING; false (logged) in a state that refuses a join.
  bool EnterJoining();
  JoinConfig MakeJoinConfig(const std::string& display_name);
  void LeaveChannelTask();
  void LeaveChannelTimeoutTask(int64_t timeout_ms);
  // Moves to SDK_STATE_LEAVING; false (the listener told) in a state that refuses a leave.
  bool EnterLeaving();
  void ResetChannelState();
  void JoinResultTask(const std::string& invoke_id, int result, const std::string& transaction_id);
  void LeaveResultTask(int result, const std::string& transaction_id);
  void Post(const std::string& name, std::function<void()> body);

  Owner* const owner_;
  const LooperHandle* const looper_;
  SDKEventListener* const events_;
  SdkMediaProvider* const provider_;
  SdkInvokeContexts* const invoke_contexts_;
  SdkRemoteConfig* const remote_config_;
  SdkCredentials* const credentials_;
  SdkStatisticsCycle* const statistics_;
  SdkConnectionMonitor* const monitor_;
  SdkStreamOperations* const stream_operations_;
  SdkStatus* const status_;
  NetworkQuality* const network_quality_;
  StatsReport* const report_;
  const bool conf_flag_;

  // Read and written across threads (looper, caller, fetch and credential threads).
  std::atomic<uint32_t> mState{SDK_STATE_IDLE};
  std::atomic<uint32_t> mThisJoinSignalMode;
  // The last request given to JoinRoom with a request, and its display name.
  mutable rtc::Mutex join_mutex_;
  JoinRequestInfo join_request_ RTC_GUARDED_BY(join_mutex_);
  std::string join_display_name_ RTC_GUARDED_BY(join_mutex_);
};

#endif  // UA_API_SDK_IMPL_SDK_JOIN_LEAVE_H_
