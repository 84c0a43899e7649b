#ifndef UA_API_SDK_IMPL_KIV_SDK_INTERFACE_H_
#define UA_API_SDK_IMPL_KIV_SDK_INTERFACE_H_

#include <stdint.h>

#include <string>
#include <vector>

#include "ua/api/sdk_impl/listener/sdk_stream_configs.h"

// The request of a join, as the service-side engine fills it from the
// application's join; the engine leaves `session` empty.
struct JoinRequestInfo {
  std::string channel;
  std::string user_id;
  std::string appid;
  std::string nonce;  // Secret: never logged.
  std::string token;  // Secret: never logged.
  std::string session;
  std::vector<std::string> gslb;
  std::vector<std::string> agent;
  int64_t timestamp = 0;
};

// The SDK's public operations. Results of asynchronous operations reach the
// SDKEventListener on "KivRTCSDKLooper". This holds the operations that exist
// so far; the device, effect and media operations join it with their modules.
class KivSDKInterface {
 public:
  virtual ~KivSDKInterface() = default;

  // Allocation only; 0, the outcome comes as OnGslbResult.
  virtual int Gslb(const JoinRequestInfo& request) = 0;
  // Join with the allocation Gslb made: 0, or the refusal or provider code.
  virtual int JoinRoom(const std::string& display_name) = 0;
  // Allocation then join: always 0; the outcome comes as OnJoinChannelResult.
  virtual int JoinRoom(const JoinRequestInfo& request, const std::string& display_name) = 0;
  // Always 0; the outcome comes as OnLeaveChannelResult.
  virtual int LeaveChannel() = 0;
  virtual int LeaveChannel(int64_t timeout_ms) = 0;
  // Live pull: the allocation for it; always 0, the outcome comes as
  // OnGslbResult or OnLiveStreamingSignalingResult.
  virtual int StartLiveStreaming(const JoinRequestInfo& request) = 0;
  // 0 when not live streaming, else the provider's result.
  virtual int StopLiveStreaming() = 0;

  // The stream operations: 0, 0x01030104 when parked behind one in flight
  // under the same key, or a refusal; results come as On*Result.
  virtual int Publish(const SdkPublishConfig& config) = 0;
  virtual int Republish(const SdkPublishConfig& config) = 0;
  virtual int Unpublish() = 0;
  virtual int Subscribe(const std::string& remote_call_id, const SdkSubscribeConfig& config) = 0;
  virtual int Resubscribe(const std::string& remote_call_id,
                          const SdkSubscribeConfig& config) = 0;
  virtual int Unsubscribe(const std::string& remote_call_id) = 0;

  // Take no action; 0.
  virtual int ReservedOperation1() = 0;
  virtual int ReservedOperation2() = 0;

  // Always 0.
  virtual int SetChannelProfile(int profile) = 0;
  // 0, 0x01020110 when the role cannot change now, or the provider's code.
  virtual int SetClientRole(int role) = 0;
  virtual int GetClientRole() = 0;

  // The local clock jumped: the server time continues without a jump.
  virtual void NotifyLocalTimeChanged() = 0;
};

#endif  // UA_API_SDK_IMPL_KIV_SDK_INTERFACE_H_
