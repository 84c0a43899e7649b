#ifndef UA_API_SDK_IMPL_SDK_MEDIA_PROVIDER_H_
#define UA_API_SDK_IMPL_SDK_MEDIA_PROVIDER_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/global_config.h"
#include "ua/provider/modules/join_config.h"
#include "ua/provider/modules/publish_config.h"
#include "ua/provider/modules/subscribe_config.h"
#include "ua/signal/quorix/quorix_signal_records.h"

class MediaProviderImpl;
class SdkAudioTaps;
namespace webrtc {
struct AudioConfig;
}
class ProviderEventListener;
class ProviderMessageListener;

// The media provider operations the SDK core drives, named as MediaProviderImpl
// names them; MediaProviderAdapter forwards each to the provider, tests put a
// scripted provider here. Every call runs synchronously on the provider's
// signalling thread (StsUpdate is posted) and results come back through the
// ProviderEventListener handed to the factory.
class SdkMediaProvider {
 public:
  virtual ~SdkMediaProvider() = default;

  // 0; the outcome comes through OnGslbResult.
  virtual int Gslb(const AuthInfo& auth, const std::string& invoke_id) = 0;
  virtual int StsUpdate(const AuthInfo& auth, const std::string& invoke_id,
                        const StsUpdateFlags& flags) = 0;
  // 0, or 0x01010301 while still in a channel.
  virtual int JoinChannel(const std::string& invoke_id, const JoinConfig& config) = 0;
  virtual int JoinChannelDirect(const std::string& invoke_id, const JoinDirectInfo& info) = 0;
  // 0, or 0x01010302 while already leaving.
  virtual int LeaveChannel(const std::string& invoke_id) = 0;
  virtual int LeaveChannel(const std::string& invoke_id, int64_t timeout_ms) = 0;
  // 0 when the request was sent; the result comes as onUpdateRoleResult.
  virtual int UpdateRole(const std::string& invoke_id, int client_role) = 0;
  virtual void ClearStatsList() = 0;
  // The signalling session's current connection record (retries and times of
  // the allocation); an empty record where there is no session.
  virtual QuorixConnectInfo GetEngineStats() { return QuorixConnectInfo(); }
  // The largest number of peer-connection clients held at once since start.
  virtual size_t MaxClientCount() = 0;
  // The stream operations: 0 when the request went out (the result comes as
  // the matching On*Result), else the refusal.
  virtual int Publish(const std::string& invoke_id, const PublishConfig& config,
                      const std::map<std::string, uint16_t>& track_types) = 0;
  virtual int Republish(const std::string& invoke_id, const PublishConfig& config) = 0;
  virtual int Unpublish(const std::string& invoke_id) = 0;
  virtual int Subscribe(const std::string& invoke_id, const std::string& remote_pub_call_id,
                        const SubscribeConfig& config) = 0;
  virtual int Resubscribe(const std::string& invoke_id, const std::string& local_sub_call_id,
                          const SubscribeConfig& config) = 0;
  virtual int Unsubscribe(const std::string& invoke_id, const std::string& local_sub_call_id) = 0;
  virtual int StartLiveStreaming(const std::string& invoke_id, const std::string& pull_stream,
                                 const std::string& mode) = 0;
  virtual int StopLiveStreaming() = 0;
  // Remote media enable: switches reception of one track of a subscription
  // (its own call id) on or off; 0 or the provider's refusal.
  virtual int SetRemoteMediaEnabled(const std::string& local_sub_call_id,
                                    const std::string& track_label, bool enable) = 0;
  // Local media enable: switches one track of the publication on or off.
  virtual int SetLocalMediaEnabled(const std::string& local_pub_call_id,
                                   const std::string& track_label, bool enable) = 0;
  // The provider itself, for the stream objects' SSRC look-ups; null when
  // there is none behind this interface.
  virtual MediaProviderImpl* StreamProvider() = 0;
  // Registers the receiver of channel messages on the provider's message channel.
  virtual void RegisterMessageListener(std::shared_ptr<ProviderMessageListener> listener) = 0;
  // Puts the SDK core's audio taps where audio reaches them: types 2, 0 and 3
  // on the audio device, 1 and 3 on the playout mixer; DetachAudioTaps takes
  // them off again, after which no tap is called. A provider without audio
  // has nothing to attach to.
  virtual void AttachAudioTaps(SdkAudioTaps* /*taps*/) {}
  virtual void DetachAudioTaps() {}

  // Audio settings and effects, SSRC look-ups, media extension, bitrate caps
  // and channel messages. The audio settings run on the provider's
  // WorkerThread, the others on its SignalingThread; the caller waits.
  virtual void SetSpeakerStatus(bool on) = 0;
  virtual void SetRecordingVolume(int volume) = 0;
  virtual void SetPlayoutVolume(int volume) = 0;
  virtual void SetAudioProfile(int engine_mode, int scene_mode) = 0;
  virtual void SetAudioEffectReverbMode(int mode) = 0;
  virtual void SetAudioEffectReverbParamType(int type, float value) = 0;
  virtual void SetAudioEffectVoiceChangerMode(int mode) = 0;
  virtual void SetPitchValue(double pitch) = 0;
  // The remote audio SSRC resolved last, 0 before any.
  virtual uint32_t GetLastRemoteAudioSsrc() = 0;
  // The remote call id of a remote SSRC, "" when unknown.
  virtual std::string GetTextBySsrc(uint32_t ssrc) = 0;
  // 0 with the local call id that carries `ssrc`, -1 when none does or for 0.
  virtual int GetCallIdBySsrc(uint32_t ssrc, std::string* call_id) = 0;
  // 0; -2 for more than 8 bytes; -3 when the media-extension ring is full.
  virtual int SendMediaExtensionMsg(const uint8_t* payload, uint32_t length,
                                    int repeat_count) = 0;
  // Caps one track of the local publish peer connection; the answer is not used.
  virtual bool SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                               const std::string& track_label,
                                               int max_bitrate_bps, int max_framerate) = 0;
  // The answer to a server message, and an uplink message whose answer comes
  // through the message listener.
  virtual void MessageAck(const std::string& transaction_id, const std::string& content_type,
                          const std::string& content) = 0;
  virtual void UplinkChannelMessage(const std::string& invoke_id,
                                    const std::string& content_type,
                                    const std::string& content) = 0;
  // Connection monitoring: closes every peer connection (the caller waits),
  // and hands the local status to the provider (0; the provider sends nothing).
  virtual void ClosePeerConnections() = 0;
  virtual int UpdateStatus(const std::string& invoke_id, const PeerStatusInfo& status) = 0;
};

// What the SDK core hands the factory: the records the provider's shared
// data starts with, the client texts and the signalling mode.
struct SdkProviderParams {
  // The stored audio configuration; null when none was found.
  const webrtc::AudioConfig* audio_config = nullptr;
  // 0 software coders, 1 hardware encoder, 2 hardware both, 3 hardware decoder.
  int coder_type = 0;
  GlobalConfigRecord global_config;
  std::string sdk_version;
  std::string os_name = "unknown";
  std::string os_version = "unknown";
  std::string udid = "unknown";
  int signal_mode = 0;
};

// Makes the provider of a new SDK core; null when none can be made.
using SdkMediaProviderFactory = std::unique_ptr<SdkMediaProvider> (*)(
    ProviderEventListener* listener, const SdkProviderParams& params);

// The factory every later SDK core uses; null (the start value) leaves the
// SDK core without a provider: its joins then fail with 0x01030204 and a log
// line.
void SetSdkMediaProviderFactory(SdkMediaProviderFactory factory);
SdkMediaProviderFactory GetSdkMediaProviderFactory();

#endif  // UA_API_SDK_IMPL_SDK_MEDIA_PROVIDER_H_
