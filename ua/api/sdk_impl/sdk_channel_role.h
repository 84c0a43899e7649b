#ifndef UA_API_SDK_IMPL_SDK_CHANNEL_ROLE_H_
#define UA_API_SDK_IMPL_SDK_CHANNEL_ROLE_H_

#include <stdint.h>

#include <atomic>
#include <string>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class SDKEventListener;
class SdkInvokeContexts;
class SdkJoinLeave;
class SdkMediaProvider;
class SdkStreamManager;
struct LooperHandle;

// The participation's channel profile and client role, and the RTC variant
// they select. An idle SDK core takes a role at once; a joined one asks the
// server, and the role changes with the server's answer (on "KivRTCSDKLooper").
class SdkChannelRole {
 public:
  // Borrowed, outliving the role; the provider and the streams may be null.
  struct Collaborators {
    const LooperHandle* looper = nullptr;
    SDKEventListener* events = nullptr;
    SdkMediaProvider* provider = nullptr;
    SdkInvokeContexts* invoke_contexts = nullptr;
    SdkJoinLeave* participation = nullptr;
    SdkStreamManager* streams = nullptr;
  };

  explicit SdkChannelRole(const Collaborators& collaborators);
  SdkChannelRole(const SdkChannelRole&) = delete;
  SdkChannelRole& operator=(const SdkChannelRole&) = delete;

  // 0.
  int SetChannelProfile(int profile);
  // 0 when taken or asked of the server, 0x01020110 when refused, or the
  // provider's code.
  int SetClientRole(int role);
  int GetClientRole();
  // The server's answer (any thread): posts its task.
  void onUpdateRoleResult(const std::string& invoke_id, int result);

  // Any thread.
  int32_t channel_profile() const { return channel_profile_.load(); }
  int32_t client_role() const { return client_role_.load(); }

 private:
  // True when a role change must be asked of the server; otherwise `answer`
  // is SetClientRole's result (an idle SDK core takes the role at once).
  // `state` and `publishing` are read before the lock.
  bool RoleChangeGoesToServer(int role, uint32_t state, bool publishing, int* answer)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void SelectRtcVariant(bool zephrin, const char* log_text);
  void UpdateRoleResultTask(const std::string& invoke_id, int result);
  // The publish stream has a local call id.
  bool Publishing() const;

  const LooperHandle* const looper_;
  SDKEventListener* const events_;
  SdkMediaProvider* const provider_;
  SdkInvokeContexts* const invoke_contexts_;
  SdkJoinLeave* const participation_;
  SdkStreamManager* const streams_;

  // Makes each profile or role decision and the variant it selects one step
  // against a concurrent one; the request to the server goes out after it.
  rtc::Mutex mutex_;
  std::atomic<int32_t> channel_profile_{0};
  std::atomic<int32_t> client_role_{1};
};

#endif  // UA_API_SDK_IMPL_SDK_CHANNEL_ROLE_H_
