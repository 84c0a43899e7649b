#ifndef UA_PROVIDER_MODULES_PROVIDER_IMPL_H_
#define UA_PROVIDER_MODULES_PROVIDER_IMPL_H_

#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/provider/modules/join_config.h"
#include "ua/provider/modules/provider_event_listener.h"
#include "ua/provider/modules/publish_config.h"
#include "ua/provider/modules/stream_track_tuple.h"
#include "ua/provider/modules/subscribe_config.h"
#include "ua/provider/modules/turn_server_info.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_checker.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/task_safety_flag.h"

struct GlobalConfigRecord;
class AudioDeviceDataObserver;
class RtpExtensionObserverSink;
class RtpFrameObserverManager;
class RtpPacketObserver;

struct ExternalCodecConfig;
class SharedData;
class PCClient;
class PCClientManager;
class PCEventListener;
class CreateSdpListener;
class StreamChangedNotifier;
class SignalClient;
class InvokeContextManager;
class MessageChannel;
class SyncEvent;
class StatsCallIdList;
class LiveSignaling;
namespace webrtc {
struct AudioConfig;
}  // namespace webrtc
namespace rtc {
class RTCCertificate;
}  // namespace rtc

// The four client texts handed on to the signalling session (User-Agent).
struct ClientDeviceInfo {
  std::string sdk_version = "unknown";
  std::string os_name = "unknown";
  std::string os_version = "unknown";
  std::string udid = "unknown";
};

// Sets up the provider's threads and shared media objects: 0, or 0x01010101
// when no peer connection factory could be built. A second call changes
// nothing. The first and last pointers may be null.
int InitMediaProvider(const webrtc::AudioConfig* audio_config,
                      ExternalCodecConfig* codec_config,
                      const GlobalConfigRecord* global_config);
// Tears them down again; 0.
int UninitMediaProvider();

class MediaProviderImpl;
// Makes the one provider on the SignalingThread. |signal_mode| 2 selects the
// WebSocket signalling session, any other value the HTTP one.
MediaProviderImpl* Create(ProviderEventListener* listener,
                          const ClientDeviceInfo& device_info,
                          int signal_mode);

// The object through which the SDK core drives signalling and peer
// connections. Every operation copies its arguments and runs its body on the
// SignalingThread (audio settings: the WorkerThread), blocking the caller
// until the body returns; StsUpdate alone is posted. A refusal is returned at
// once with its code; an accepted asynchronous operation reports its result
// later through the ProviderEventListener, on the SignalingThread.
class MediaProviderImpl {
 public:
  // Deletes |provider| (may be null) on the SignalingThread; the SDK core's
  // shared-ownership deleter.
  static void Destroy(MediaProviderImpl* provider);

  MediaProviderImpl(const MediaProviderImpl&) = delete;
  MediaProviderImpl& operator=(const MediaProviderImpl&) = delete;

  virtual ~MediaProviderImpl();

  // The channel where the SDK core registers its ProviderMessageListener.
  virtual std::shared_ptr<MessageChannel> GetMessageChannel();
  // Always 0; the outcome arrives through OnGslbResult.
  virtual int Gslb(const AuthInfo& auth, const std::string& invoke_id);
  // Posted; returns 0 before the request has gone out.
  virtual int StsUpdate(const AuthInfo& auth,
                        const std::string& invoke_id,
                        bool request_vesk,
                        bool request_brix);
  virtual int JoinChannel(const std::string& invoke_id,
                          const JoinConfig& config);
  virtual int JoinChannelDirect(const std::string& invoke_id,
                                const JoinDirectInfo& info);
  virtual int LeaveChannel(const std::string& invoke_id);
  // As above; a notice is logged when no answer came within |timeout_ms|.
  virtual int LeaveChannel(const std::string& invoke_id, int64_t timeout_ms);
  // Waits up to |timeout_ms| for the leave answer: its code, 0x01010303 on
  // time-out, 0x01010302 at once while a leave is under way. 0 waits for
  // nothing and returns 0 or the refusal.
  virtual int LeaveChannelSync(int64_t timeout_ms);
  // |track_types| maps a track label to its track type.
  virtual int Publish(const std::string& invoke_id,
                      const PublishConfig& config,
                      const std::map<std::string, uint16_t>& track_types);
  virtual int Republish(const std::string& invoke_id,
                        const PublishConfig& config);
  virtual int Unpublish(const std::string& invoke_id);
  virtual int Subscribe(const std::string& invoke_id,
                        const std::string& remote_pub_call_id,
                        const SubscribeConfig& config);
  virtual int Resubscribe(const std::string& invoke_id,
                          const std::string& local_sub_call_id,
                          const SubscribeConfig& config);
  virtual int Unsubscribe(const std::string& invoke_id,
                          const std::string& local_sub_call_id);
  // Always 0; nothing calls it.
  virtual int Reserved();
  virtual int UpdateRole(const std::string& invoke_id, int client_role);
  virtual bool IsLocalMediaEnabled(const std::string& pub_call_id,
                                   const std::string& track_label);
  virtual int SetLocalMediaEnabled(const std::string& pub_call_id,
                                   const std::string& track_label,
                                   int enable);
  virtual bool IsRemoteMediaEnabled(const std::string& sub_call_id,
                                    const std::string& track_label);
  virtual int SetRemoteMediaEnabled(const std::string& sub_call_id,
                                    const std::string& track_label,
                                    int enable);
  virtual void ClearStatsList();
  virtual int StartLiveStreaming(const std::string& invoke_id,
                                 const std::string& pull_stream,
                                 const std::string& mode);
  virtual int StopLiveStreaming();
  // Runs on the caller's thread: 0, -2 for more than 8 bytes or a repeat
  // count of 0, -3 when the media-extension ring is full.
  virtual int SendMediaExtensionMsg(const uint8_t* payload,
                                    uint32_t length,
                                    int repeat_count);
  virtual std::vector<std::string> GetTurnServerAddress();
  virtual void SetSpeakerStatus(bool on);
  virtual uint32_t GetLastRemoteSsrc();
  virtual std::string GetRemoteCallIdBySsrc(uint32_t ssrc);
  virtual void SetRecordingVolume(int volume);
  virtual void SetPlayoutVolume(int volume);
  virtual void SetAudioProfile(int engine_mode, int scene_mode);
  virtual void SetAudioEffectReverbMode(int mode);
  virtual void SetAudioEffectReverbParamType(int type, float value);
  virtual void SetAudioEffectVoiceChangerMode(int mode);
  virtual void SetPitchValue(double pitch);
  virtual int SetMaxBitrateBps(const std::string& stream_label,
                               const std::string& track_label,
                               int max_bitrate_bps);
  // True when the body returned a non-zero code.
  virtual bool SetMaxBitrateBpsandMaxFramerate(const std::string& stream_label,
                                               const std::string& track_label,
                                               int max_bitrate_bps,
                                               int max_framerate);
  virtual bool IsDownlinkSimulcastCamera(const std::string& sub_call_id);
  virtual void ClosePeerConnections();
  // The signal client's connection record.
  virtual QuorixConnectInfo GetEngineStats();
  // Hands one PC client's statistics to the listener on the calling thread.
  virtual void OnCollectStats(const std::string& call_id,
                              const std::vector<CollectedStatsReport>* reports);

  rtc::scoped_refptr<webrtc::VideoTrackInterface> GetVideoTrack(
      const StreamTrackTuple& tuple);
  uint32_t GetSsrcByStreamTrackTuple(const StreamTrackTuple& tuple);
  int GetRemoteCallidAndSsrc(const StreamTrackTuple& tuple);
  // Forgets the ssrc recorded for |remote_call_id|; caller's thread.
  void RemoveRemoteCallid(const std::string& remote_call_id);
  // 0 with the local call id carrying |ssrc| in |call_id|, or -1.
  int GetCallIdBySsrc(uint32_t ssrc, std::string* call_id);
  // The playout mixer's tap of a type, WorkerThread: its answer, or -1 with
  // a line while there is no voice engine.
  static int RegistSubAudioDataObserver(int type, AudioDeviceDataObserver* observer);
  static int UnRegistSubAudioDataObserver(int type);

 private:
  friend MediaProviderImpl* Create(ProviderEventListener*,
                                   const ClientDeviceInfo&,
                                   int);
  MediaProviderImpl(SharedData* shared_data,
                    ProviderEventListener* listener,
                    const ClientDeviceInfo& device_info,
                    int signal_mode);

  // The pre-generated DTLS certificate, or null while it is not ready.
  rtc::scoped_refptr<rtc::RTCCertificate> Certificate() const;
  // A new PC client of |call_id| with the channel's TURN servers; null (with
  // the client removed again) when its peer connection cannot be made.
  PCClient* MakeInitializedClient(const std::string& call_id,
                                  std::shared_ptr<TurnServerInfo> turn_servers,
                                  bool live);

  // Bodies, on the SignalingThread.
  int GslbBody(const AuthInfo& auth, const std::string& invoke_id);
  void StsUpdateBody(const AuthInfo& auth,
                     const std::string& invoke_id,
                     const StsUpdateFlags& flags);
  int JoinChannelBody(const std::string& invoke_id, const JoinConfig& config);
  int JoinChannelDirectBody(const std::string& invoke_id,
                            const JoinDirectInfo& info);
  int LeaveChannelBody(const std::string& invoke_id);
  int LeaveChannelWithTimeoutBody(const std::string& invoke_id,
                                  int64_t timeout_ms);
  int LeaveChannelSyncBody(std::function<void(int32_t)> completion);
  int UpdateRoleBody(const std::string& invoke_id, int client_role);
  int PublishBody(const std::string& invoke_id,
                  const PublishConfig& config,
                  const std::map<std::string, uint16_t>& track_types);
  int RepublishBody(const std::string& invoke_id, const PublishConfig& config);
  int UnpublishBody(const std::string& invoke_id);
  int SubscribeBody(const std::string& invoke_id,
                    const std::string& remote_pub_call_id,
                    const SubscribeConfig& config);
  int ResubscribeBody(const std::string& invoke_id,
                      const std::string& local_sub_call_id,
                      const SubscribeConfig& config);
  int UnsubscribeBody(const std::string& invoke_id,
                      const std::string& local_sub_call_id);
  int SetMaxBitrateBody(const std::string& stream_label,
                        const std::string& track_label,
                        int max_bitrate_bps,
                        int max_framerate,
                        bool with_framerate);
  int StartLiveStreamingBody(const std::string& invoke_id,
                             const std::string& pull_stream,
                             const std::string& mode);
  int StopLiveStreamingBody();
  bool IsMediaEnabledBody(bool local,
                          const std::string& call_id,
                          const std::string& track_label);
  int SetMediaEnabledBody(bool local,
                          const std::string& call_id,
                          const std::string& track_label,
                          int enable);
  uint32_t GetSsrcByStreamTrackTupleBody(const StreamTrackTuple& tuple);
  int GetRemoteCallidAndSsrcBody(const StreamTrackTuple& tuple);
  int GetCallIdBySsrcBody(uint32_t ssrc, std::string* call_id);
  bool IsDownlinkSimulcastCameraBody(const std::string& sub_call_id);

  ProviderEventListener* listener_;
  rtc::scoped_refptr<PCEventListener> pc_event_listener_;
  rtc::scoped_refptr<CreateSdpListener> create_sdp_listener_;
  rtc::scoped_refptr<PCClientManager> pc_client_manager_;
  rtc::scoped_refptr<RtpPacketObserver> rtp_packet_observer_;
  rtc::scoped_refptr<RtpFrameObserverManager> rtp_frame_observer_manager_;
  rtc::scoped_refptr<RtpExtensionObserverSink> rtp_extension_sink_;
  rtc::scoped_refptr<SyncEvent> leave_sync_event_;
  std::shared_ptr<StreamChangedNotifier> stream_changed_notifier_;
  rtc::scoped_refptr<SignalClient> signal_client_;
  rtc::scoped_refptr<InvokeContextManager> invoke_context_manager_;
  std::shared_ptr<MessageChannel> message_channel_;
  SharedData* shared_data_;
  rtc::Mutex audio_map_mutex_;
  std::map<uint32_t, std::string> remote_ssrc_map_ RTC_GUARDED_BY(audio_map_mutex_);
  std::map<std::string, uint32_t> remote_call_map_ RTC_GUARDED_BY(audio_map_mutex_);
  // The bodies of the provider's operations run on the SignalingThread.
  rtc::ThreadChecker signaling_checker_;
  std::string last_local_sub_call_id_ RTC_GUARDED_BY(signaling_checker_);
  std::string last_remote_audio_call_id_ RTC_GUARDED_BY(signaling_checker_);
  uint32_t last_remote_audio_ssrc_ RTC_GUARDED_BY(audio_map_mutex_) = 0;
  rtc::scoped_refptr<StatsCallIdList> stats_call_id_list_;
  rtc::scoped_refptr<SyncEvent> stats_stop_event_;
  // Filled by the certificate task on the RoutineThread; shared so that a
  // task still queued when the provider goes writes into a live object.
  struct CertificateSlot;
  std::shared_ptr<CertificateSlot> certificate_slot_;
  std::shared_ptr<LiveSignaling> live_signaling_;
  // Last: the provider's posted tasks stop before any member goes.
  rtc::ScopedTaskSafety safety_;
};

// Null-safe forwarders for the SDK stream objects.
uint32_t ProviderGetSsrcByStreamTrackTuple(MediaProviderImpl* provider,
                                           const StreamTrackTuple& tuple);
int ProviderGetRemoteCallidAndSsrc(MediaProviderImpl* provider,
                                   const StreamTrackTuple& tuple);
void ProviderRemoveRemoteCallid(MediaProviderImpl* provider,
                                const std::string& remote_call_id);
// -1 for a null provider or ssrc 0.
int ProviderGetCallIdBySsrc(MediaProviderImpl* provider,
                            uint32_t ssrc,
                            std::string* call_id);

#endif  // UA_PROVIDER_MODULES_PROVIDER_IMPL_H_
