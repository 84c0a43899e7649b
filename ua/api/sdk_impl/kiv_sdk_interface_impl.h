#ifndef UA_API_SDK_IMPL_KIV_SDK_INTERFACE_IMPL_H_
#define UA_API_SDK_IMPL_KIV_SDK_INTERFACE_IMPL_H_

#include <stdint.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ua/api/sdk_impl/global_config.h"
#include "ua/api/sdk_impl/kiv_rtc_sdk_container.h"
#include "ua/api/sdk_impl/kiv_sdk_interface.h"
#include "ua/api/sdk_impl/listener/network_quality_info.h"
#include "ua/api/sdk_impl/modules/sdk_result_codes.h"
#include "ua/api/sdk_impl/listener/sdk_stream_configs.h"
#include "ua/api/sdk_impl/modules/stream_operation_queue.h"
#include "ua/api/video_profiles/video_profiles.h"
#include "ua/api/sdk_impl/sdk_allocation.h"
#include "ua/api/sdk_impl/sdk_audio_taps.h"
#include "ua/api/sdk_impl/sdk_audio_settings.h"
#include "ua/api/sdk_impl/sdk_channel_role.h"
#include "ua/api/sdk_impl/sdk_connection_monitor.h"
#include "ua/api/sdk_impl/sdk_credentials.h"
#include "ua/api/sdk_impl/listener/sdk_event_records.h"
#include "ua/api/sdk_impl/sdk_invoke_contexts.h"
#include "ua/api/sdk_impl/sdk_join_leave.h"
#include "ua/api/sdk_impl/sdk_media_provider.h"
#include "ua/api/sdk_impl/sdk_publish_devices.h"
#include "ua/api/sdk_impl/sdk_remote_config.h"
#include "ua/api/server_prober/turn_rtt_window.h"
#include "ua/api/sdk_impl/sdk_render_ctl.h"
#include "ua/api/sdk_impl/sdk_reports.h"
#include "ua/api/sdk_impl/sdk_state.h"
#include "ua/api/sdk_impl/sdk_statistics_cycle.h"
#include "ua/api/sdk_impl/sdk_stream_operations.h"
#include "ua/api/sdk_impl/sdk_storage.h"
// Audio settings, render observers, reports, messages, lastmile, bitrate.
#include "ua/api/sdk_impl/modules/sdk_impl_media_recorder.h"
#include "ua/api/sdk_impl/modules/sdk_status.h"
#include "ua/api/server_prober/turn_prober.h"
#include "ua/base/video_device_event.h"
#include "ua/device_manager/device_manager.h"
#include "ua/device_manager/video_render_data_observer_proxy.h"
#include "ua/provider/modules/audio_device_monitor.h"
#include "ua/provider/modules/participant_records.h"
#include "ua/signal/quorix/quorix_signal_records.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/rtc_base/thread_checker.h"

namespace webrtc {
struct AudioConfig;
}
class AudioDataObserver;
class StatsReport;
struct CollectedStatsReport;
class InvokeCallIDContext;
class NetworkQuality;
class NetworkWarningForwarder;
class ProviderEventListenerImpl;
class ProviderMessageListenerImpl;
class SdkStatus;
class SdkStreamManager;
class MediaProviderImpl;
class SDKEventListener;
class AudioObserver;
class MediaInputStreamManager;
class MediaOutputStreamManager;
class SdkMediaIo;
class VideoDataInputProxy;
class SdkImplAudio;
class SdkImplAudioDevice;
class VideoDataObserver;
class VideoDetectObserver;
class VideoRenderDataObserver;
class VideoTextureObserver;
struct AudioDataConfig;
struct SdkWatermarkConfig;
class SdkMediaStream;

// The SDK core: one per process. It holds one participation (allocation,
// join, leave, credentials, remote configuration, channel profile and role)
// and delivers every result and event to its listener on "KivRTCSDKLooper".
// It is destroyed on that looper, in every state.
class KivSDKInterfaceImpl : public KivSDKInterface,
                            public VideoDeviceEventSink,
                            public AudioDeviceEventListener,
                            public KivRTCSdkContainer,
                            private SdkStreamOperations::Owner,
                            private SdkJoinLeave::Owner,
                            private AvConfResultRecorder {
 public:
  // A join, live pull or role change in flight.
  using InvokeContext = SdkInvokeContexts::Context;

  // Options of Create: {h5 compatible flag, async FEC decode flag}.
  struct CreateOptions {
    uint8_t h5_compatible = 0;
    uint8_t async_fec_decode = 0;
  };

  // The one SDK core, or null when one exists already or the HTTP library
  // cannot be initialised (the next creation tries again). `storage` may be
  // null: a DefaultStorage on `log_root_path` is made then.
  static KivSDKInterfaceImpl* Create(SDKEventListener* observer, const std::string& extras,
                                     SdkStorage* storage, const CreateOptions* options);
  static KivSDKInterfaceImpl* CreateSingleton(SDKEventListener* observer,
                                              const std::string& extras, SdkStorage* storage);
  // Deletes `sdk` on its looper (at once when called there; otherwise waits
  // until the looper has deleted it). A null or foreign pointer is logged.
  static void Destroy(KivSDKInterfaceImpl* sdk);
  static std::string GetSDKVersion();

  // The log root under which the default storage lives; set before Create.
  static void SetLogRootPath(const std::string& path);
  // Tests: replaces HTTP DNS for the next SDK cores (null restores it).
  static void SetHostResolverForTesting(SdkHostResolver resolver);
  // Tests: makes the HTTP library's initialisation fail for the next creations.
  static void FailHttpInitForTesting(bool fail);
  // Tests: runs `hook` in each Destroy called off the looper, once the
  // deletion is queued there and just before the caller waits for it (null
  // removes it). It runs under the lock of Create and Destroy: it must call
  // neither.
  static void SetDestroyWaitHookForTesting(std::function<void()> hook);
  // The default agent server host, used when a join names no agent server.
  static void SetDefaultAgentHost(const std::string& host);

  // KivSDKInterface.
  int Gslb(const JoinRequestInfo& request) override;
  int JoinRoom(const std::string& display_name) override;
  int JoinRoom(const JoinRequestInfo& request, const std::string& display_name) override;
  int LeaveChannel() override;
  int LeaveChannel(int64_t timeout_ms) override;
  int Publish(const SdkPublishConfig& config) override;
  int Republish(const SdkPublishConfig& config) override;
  int Unpublish() override;
  int Subscribe(const std::string& remote_call_id, const SdkSubscribeConfig& config) override;
  int Resubscribe(const std::string& remote_call_id, const SdkSubscribeConfig& config) override;
  int Unsubscribe(const std::string& remote_call_id) override;
  int StartLiveStreaming(const JoinRequestInfo& request) override;
  int StopLiveStreaming() override;
  int ReservedOperation1() override { return 0; }
  int ReservedOperation2() override { return 0; }
  int SetChannelProfile(int profile) override;
  int SetClientRole(int role) override;
  int GetClientRole() override;
  void NotifyLocalTimeChanged() override;

  // Entries of the provider listeners: each copies its arguments into a named
  // looper task and returns.
  void OnGslbResult(const std::string& invoke_id, int result);
  void OnGslbResult(const std::string& invoke_id, int result,
                    const std::vector<std::string>& pull_streams);
  void OnStsUpdateResult(const std::string& invoke_id, int result, const VeskStsInfo& vesk,
                         const BrixStsInfo& brix);
  void OnJoinChannelResult(const std::string& invoke_id, int result,
                           const std::string& transaction_id);
  void OnLeaveChannelResult(const std::string& invoke_id, int result,
                            const std::string& transaction_id);
  void onUpdateRoleResult(const std::string& invoke_id, int result);
  // The stream operations' results (provider's SignalingThread): each posts
  // its result task to the looper and returns.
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
  // ---- Stream results, participants, remote media, first-frame events and publish mode ----
  // The key of every publish-side operation.
  static constexpr const char* kDefaultPublishCallId = SdkStreamOperations::kDefaultPublishCallId;
  // Participant notifications (provider's SignalingThread): join, publish and
  // unpublish post a task that keeps the shared list; status runs at once.
  void OnParticipantJoinNotify(std::shared_ptr<const std::vector<FeedInfo>> feeds,
                               int participant_count);
  void OnParticipantPublishNotify(std::shared_ptr<const std::vector<PublishFeedInfo>> feeds);
  void OnParticipantUnpublishNotify(std::shared_ptr<const std::vector<FeedInfo>> feeds);
  void OnParticipantStatusNotify(ParticipantStatusInfo* const* statuses, uint64_t count);
  // Media milestones of one track (provider's thread): each posts its task.
  void OnFirstPacketReceived(const std::string& call_id, const std::string& stream_label,
                             const std::string& track_label, int value,
                             const std::string& invoke_id);
  void OnFirstPacketSent(const std::string& call_id, const std::string& stream_label,
                         const std::string& track_label, int value, const std::string& invoke_id);
  void OnFirstFrameReceived(const std::string& call_id, const std::string& stream_label,
                            const std::string& track_label, int value,
                            const std::string& invoke_id);
  void OnResolutionChange(const std::string& call_id, const std::string& stream_label,
                          const std::string& track_label, int width, int height);
  // Switches the reception of one track of a subscription (by the remote call
  // id): 0 or the provider's result; 0x01030204 once destroyed, 0x01030403
  // without that subscription, 0x01030405 without that track, 0x01030404
  // before the subscribe result.
  int EnableRemoteVideo(const std::string& remote_call_id, int track_type, bool enable);
  int EnableRemoteAudio(const std::string& remote_call_id, bool enable);
  // The provider listener's transport status (1), whatever the arguments.
  int GetTransportStatus(const std::string& call_id, int transport_type);
  // 6 for a user whose downlink reads disconnected (5), 0 for another stored
  // one; for an id not stored type + 1 for types 1 to 4, else 1.
  int GetStreamState(const std::string& id, int type);
  // Switches once to multi-stream mode at three or more participants when the
  // single-stream switch is on: 0, or -1 with the switch off.
  int UpdatePublishMode(uint64_t participant_count);
  // Forgets the subscribe-side operations in flight and parked for a remote call id.
  void DropWaitingSubscribeOperations(const std::string& remote_call_id);

 private:
  void ParticipantUnpublishTask(const std::vector<FeedInfo>& feeds);
  // The remote call id of the subscription whose own call id is `local_call_id`; "" when none.
  std::string RemoteCallIdOfReceivedTrack(const std::string& local_call_id);
  // The audio track, or the video track of `video_track_type`.
  int EnableRemoteMedia(const char* operation, const std::string& remote_call_id, bool audio,
                        int video_track_type, bool enable);
  // Users whose downlink last read disconnected (written by connection monitoring).
  rtc::Mutex stream_states_mutex_;
  std::map<std::string, NetworkQualityInfo> stream_states_ RTC_GUARDED_BY(stream_states_mutex_);

 public:
  // ---- end of stream results, participants, remote media, first-frame events and publish mode ----
  // Stream state readers, safe from any thread.
  bool publish_started() const { return stream_operations_->publish_started(); }
  bool subscribe_started() const { return stream_operations_->subscribe_started(); }
  bool published() const { return stream_operations_->published(); }
  bool live_streaming() const { return live_streaming_.load(); }
  // Arms the provisional connection-loss check once (connection monitoring).
  void CheckConnectionLost();

  // The participation state; readable from any thread.
  SdkState state() const override { return join_leave_->state(); }
  uint32_t signal_mode() const { return join_leave_->signal_mode(); }
  SDKEventListener* event_proxy() const;
  const LooperHandle* looper_handle() const { return handle.get(); }
  EngineSwitchConfig engine_switches() const { return remote_config_->engine_switches(); }
  QualitySwitchConfig quality_switches() const { return remote_config_->quality_switches(); }
  bool avconf_ready() const { return remote_config_->avconf_ready(); }

  // Media entry and exit points of the service-side engine (sdk_media_io.cc).
  // The external video input of a source type (0 camera, any other the
  // screen), made on first use and attached to the publish stream in place
  // of the capture source, which is closed; its source asks for the size of
  // the last publish request's profile (the screen's profile 0: no limit).
  // Null once destroyed or when the old source does not close.
  VideoDataInputProxy* AddOrReplaceVideoInputSource(int source_type, int render_mode);
  // Detaches and deletes the input: 0, -1 without one, 0x01030204 once
  // destroyed.
  int RemoveVideoInputSource(int source_type);
  // The PCM stream managers, made on first request; the same one until its
  // Release, which calls the matching release here.
  MediaInputStreamManager* GetMediaInputStreamInterface();
  void ReleaseMediaInputStreamInterface();
  MediaOutputStreamManager* GetMediaOutputStreamInterface();
  void ReleaseMediaOutputStreamInterface();
  int SetAudioConfig(int type, const AudioDataConfig& config);
  int RegistAudioObserver(int type, AudioObserver* observer);
  int UnRegistAudioObserver(int type);
  // ---- Video observers (sdk_video_observers.cc) ----
  // Replaces the raw frame observer in the video process container's list
  // (null: removes it); -1 without a list, or null with none registered.
  int RegistVideoDataObserver(VideoDataObserver* observer);
  // `id` and `value` are not used; the type is only logged.
  int RegistVideoTextureObserver(const std::string& id, int type, int value,
                                 VideoTextureObserver* observer);
  int UnRegistVideoTextureObserver(const std::string& id, int type);
  int RegistVideoDetectObserver(int type, VideoDetectObserver* observer);
  int UnRegistVideoDetectObserver(int type);
  // The frames of the view of `type` showing the stream of `call_id` (empty:
  // the local view) reach `observer` as RGBA pixels: the view's answer, or -1
  // when no stream has the call id or no such view exists.
  int RegistVideoRGBObserver(const std::string& call_id, int type,
                             VideoRenderDataObserver* observer);
  // Detaches it: the view's answer, or -1 as above.
  int UnRegistVideoRGBObserver(const std::string& call_id, int type);
  int AddVideoWatermark(int source_type, const std::string& image_url,
                        const SdkWatermarkConfig& config);
  int AddVideoWatermark(int source_type, const uint8_t* image, int length,
                        const SdkWatermarkConfig& config);
  int ClearVideoWatermark(int source_type);
  int SetBeautyEffect(bool enabled, float whitening, float smoothness);
  // The registered media observers and inputs, for the media stack and tests.
  SdkMediaIo* media_io();

  // ---- Audio settings and effects (their own component) ----
  // 0.
  int EnableaAudioDTX(bool enable);
  // 0, or 1 while the noise suppressor is not ready (the flag stays).
  int EnableIntelligentDenoise(bool enable);
  // The device test's result, or -1 without a device test.
  int EnableEarBack(bool enable);
  // The device test's result; -1 outside [0, 100], without ear-back or device test.
  int SetEarBackVolume(int volume);
  // The one device test (made on first call, whatever observer later calls
  // pass); null where the platform has none.
  MediaDeviceTestImpl* CreateMediaDeviceTestInterface(MediaDeviceTestObserver* observer);
  // Destroys the device test, if any; its own release calls this.
  void DestroyMediaTest();
  // 0.
  int SetSpeakerphoneStatus(bool on);
  // 0 before any remote audio SSRC and without a provider.
  int32_t GetLastRemoteAudioSsrc();
  // The remote call id of a remote SSRC; "" when unknown or without a provider.
  std::string GetTextBySsrc(uint32_t ssrc);
  // 0, or -1 for a volume outside [0, 400].
  int SetRecordingVolume(int volume);
  int SetPlayoutVolume(int volume);
  // The engine mode reaches the provider only with the stereo switch on (else 1).
  void SetAudioProfile(int engine_mode, int scene_mode);
  // Each 0; the pitch is clamped to [0.5, 2.0].
  int SetAudioEffectReverbMode(int mode);
  int SetAudioEffectVoiceChangerMode(int mode);
  int SetAudioEffectReverbParamType(int type, float value);
  int SetPitchValue(double pitch);

  // ---- Audio mixing and sound effects (modules/sdk_impl_audio) ----
  // Never refused on the SDK state; the mixing stream's start runs after the
  // call returns and reports its failure as state 107.
  int StartAudioMixing(const std::string& file, bool local_play, bool replace_microphone,
                       int cycles) override;
  int StopAudioMixing();
  int SetAudioMixingVolume(int volume);
  int GetAudioMixingVolume();
  int SetAudioMixingPublishVolume(int volume);
  int GetAudioMixingPublishVolume();
  int SetAudioMixingPlayoutVolume(int volume);
  int GetAudioMixingPlayoutVolume();
  int PauseAudioMixing();
  int ResumeAudioMixing();
  int GetAudioMixingDuration();
  int GetAudioMixingCurrentPosition();
  int SetAudioMixingPosition(int64_t position);
  int PreloadAudioEffect(int sound_id, const std::string& path);
  int UnloadAudioEffect(int sound_id);
  int PlayAudioEffect(int sound_id, const std::string& path, int cycles, bool publish);
  int StopAudioEffect(int sound_id);
  int SetAudioEffectPublishVolume(int sound_id, int volume);
  int GetAudioEffectPublishVolume(int sound_id);
  int SetAudioEffectPlayoutVolume(int sound_id, int volume);
  int GetAudioEffectPlayoutVolume(int sound_id);
  int PauseAudioEffect(int sound_id);
  int ResumeAudioEffect(int sound_id);

  // ---- Audio device selection and recordings (sdk_audio_devices_and_recordings.cc) ----
  // The listings rebuild the device caches; empty without a device control.
  std::vector<AudioDeviceEntry> EnumerateAudioCaptureDevices();
  std::vector<AudioDeviceEntry> EnumerateAudioRenderDevices();
  // 0, or the failed step's code (0x01030705, 0x01030703, 0x01030702,
  // 0x01030704; 0x01030701 without a device control). A device the last
  // listing did not show selects the default one. Capture restarts when it
  // ran, is forced or a publish is in place; playout with a subscription.
  int SetAudioCaptureDeviceByName(const std::string& name, bool force);
  int SetAudioCaptureDeviceById(const std::string& id);
  int SetAudioRenderDeviceByName(const std::string& name, bool force);
  int SetAudioRenderDeviceById(const std::string& id);
  // The current device when still listed, else the first listed one.
  std::string GetCurrentAudioCaptureName();
  std::string GetCurrentAudioCaptureId();
  std::string GetCurrentAudioRenderName();
  std::string GetCurrentAudioRenderId();
  // No index of the current device is kept: -1, with an error line.
  int GetCurrentAudioCaptureIndex();
  int GetCurrentAudioRenderIndex();
  // The call's audio into a file named ".aac" or ".wav": 0 or -1.
  int StartAudioRecording(const char* path, int sample_rate, int quality);
  int StopAudioRecording();
  // The call's media into a file while joined: 0, -1 or the recorder's code.
  int StartRecord(int type, int format, const char* path, const SdkRecordAudioConfig* audio,
                  const SdkRecordVideoConfig* video, uint8_t flag);
  void StopRecord();
  // The recorder's events, passed to the listener: 0.
  int OnMediaRecordEvent(int event, int64_t value);

  // ---- Audio devices (modules/sdk_impl_audio_device, sdk_local_audio.cc) ----
  // Stores the global mute before its checks: 0x01030204 once destroyed,
  // 0x01030304, 0x01030405, 0x01030305 or 0x01030306 without a publication
  // ready for it; else 0 whatever the provider answers.
  int EnableLocalAudio(bool enable, int mute_mode);
  int MuteAllRemoteAudio(bool mute);
  int EnableAudioPlay(bool enable);
  // Without the API lock.
  bool IsAudioCaptureActive();
  bool IsAudioRenderActive();
  int ResetRoutingMode();
  int EnableBackGroundRecording(bool enable);
  bool IsBackGroundRecording();
  int EnableBackGroundPlayout(bool enable);
  bool IsBackGroundPlayout();
  // Device type 1 the microphone, 3 the speaker; volumes in percent.
  int SetAudioVolume(int device_type, int percent);
  int GetAudioVolume(int device_type);
  int ResetRecording();
  int ResetPlayout();
  bool Playing();
  bool Recording();

  // ---- Display windows, cameras, screen sharing (sdk_video_devices.cc) ----
  // The window operations of sdk_render_ctl.h.
  int AddLocalDisplayWindow(uint32_t type, const VideoViewConfig& config);
  int RemoveLocalDisplayWindow(uint32_t type);
  int AddRemoteDisplayWindow(const std::string& call_id, uint32_t type,
                             const VideoViewConfig& config);
  int RemoveRemoteDisplayWindow(const char* call_id, uint32_t type);
  int AddLiveDisplayWindow(const std::string& call_id, const std::string& stream_label,
                           const std::string& track_label, const VideoViewConfig& config);
  int RemoveLiveDisplayWindow();
  int UpdateDisplayWindow(const std::string& call_id, const VideoViewConfig& config);
  int UpdateDisplayWindow(const VideoViewConfig& config);
  int UpdateDisplayScrollView(const ScrollViewRequest& request);
  int MuteAllRemoteVideo(bool mute);
  int PauseRender();
  int ResumeRender();
  // Switches the published video track of a type on or off: the provider's
  // result; 0x01030204 once destroyed, 0x01030304 without publish stream,
  // 0x01030308 without that track, 0x01030305 before its local call id.
  int EnableLocalVideo(int type, bool enable);
  // The camera operations of sdk_camera_ctl.h.
  int GetCaptureType();
  int OpenCamera(const CameraCaptureSettings& request);
  int CloseCamera();
  bool IsCameraOpen();
  int StartVideoCapture();
  int StopVideoCapture();
  int SwitchCamera();
  int SetFlash(bool on);
  int SetCameraZoom(float zoom);
  bool IsCameraFocusPointSupported();
  bool IsCameraExposurePointSupported();
  int SetCameraFocusPoint();
  int SetCameraExposurePoint();
  std::vector<CameraDeviceInfo> EnumerateCaptureDevices();
  int SetCaptureDeviceByName(const std::string& name);
  int SetVideoCaptureDeviceById(const std::string& id);
  std::string GetCurrentVideoCapture();
  std::string GetCurrentVideoCaptureId();
  int EnableHighDefinitionPreview(bool on);
  // The screen operations of sdk_screen_ctl.h.
  int OpenScreen(const ScreenShareSettings& settings);
  int CloseScreen();
  std::vector<ScreenSourceInfo> GetScreenShareSourceList(int32_t kind);
  int GetScreenShareSourceSize(uint64_t source_id, const std::string& title, int32_t* width,
                               int32_t* height);

  // ---- Video render data observers (sdk_render_observers.cc) ----
  // Each 0, or 0x01030204 once the SDK core is being destroyed.
  int RegistVideoRenderDataObserver(const std::string& call_id, int source_type,
                                    VideoRenderDataObserver* observer, RenderWindowConfig window);
  int UnRegistVideoRenderDataObserver(const std::string& call_id, int source_type);
  int UpdateVideoRenderDataObserver(const std::string& call_id, int source_type,
                                    const RenderWindowConfig& window);
  // The publish stream for "" or the local publish call id, else the
  // subscribe stream of that remote call id; null when there is none.
  std::shared_ptr<SdkMediaStream> FindMediaStream(const std::string& call_id);

  // ---- Error, log-file and video device reports (their own component) ----
  void AddStatsEventKey8(const std::string& trace_id);
  void AddStatsEventKey9(const std::string& network_access_type);
  // Empty ids take the current participation's; texts over 800 bytes are dropped.
  void CollectErrorInfo(const std::string& app_id, const std::string& session_id,
                        const std::string& user_id, const std::string& channel_id,
                        const std::string& error, int error_type, int64_t time);
  // Copies and posts; a camera failure also raises OnError.
  void OnCollectVideoDeviceEvent(const VideoDeviceEvent& event) override;
  // The audio device monitor's events, from the device's threads: copied
  // and posted; decided on the looper.
  void OnCollectAudioDeviceEvent(const AudioDeviceEventInfo& event) override;
  // Copies and posts the last log-file error.
  void CollectLogFileError(const std::string& session_id, int error_type,
                           const std::string& message);

  // ---- Messages, media extension, live results, queries (sdk_messages.cc) ----
  // Each 0.
  int RespondMessageNotification(const std::string& transaction_id,
                                 const std::string& content_type, const std::string& content);
  int UplinkChannelMessage(const std::string& content_type, const std::string& content);
  int SetIntOption(int value);
  std::vector<UserStatusInfo> GetStatusInfo();
  // 0; -1 before a successful publish; -2 for an empty, unrepeated or
  // over-long (more than 8 bytes) message; -3 when the ring is full.
  int SendMediaExtensionMsg(const uint8_t* data, uint32_t length, int repeat_count);
  // Provider entries: each copies its arguments into a looper task.
  void OnMediaExtensionMsgReceived(const uint8_t* data, uint64_t length, uint32_t ssrc);
  void OnLiveStreamingSignalingResult(int result, const std::string& invoke_id);
  // A peer connection's relay allocation result, for the statistics.
  void OnAllocation(const std::string& call_id, const RelayAllocationInfo& allocation);
  void OnLiveStreamingTrackAdded(const std::string& call_id, const std::string& stream_label,
                                 const std::string& track_label);

  // ---- Lastmile detection (sdk_lastmile.cc) ----
  // The prober's start result; -1 without a prober or while one runs.
  int StartLastmileDetect();
  // 0; -1 without a prober or while the call's own probe runs.
  int StopLastmileDetect();
  // Tests: the prober the lastmile operations use (construction leaves none).
  void SetTurnProberForTesting(std::shared_ptr<TurnProber> prober);
  // One round-trip sample into the statistics' TURN window, its text as the
  // server address; any thread, no lock.
  void ReportVideoStatsValue(const TurnRttSample& sample);
  // The last-mile quality to the listener's onLastmileDetectResultWithQuality.
  void NotifyLastmileDetectResult(int quality);
  // What a TURN prober of this SDK core reports to: ReportVideoStatsValue for
  // its round-trip samples, NotifyLastmileDetectResult for its quality.
  TurnProberListener* turn_prober_listener() { return turn_reports_.get(); }
  SdkStreamManager* stream_manager_for_testing() const { return stream_manager_.get(); }

  // ---- Screen-share bitrate (sdk_screen_share_bitrate.cc) ----
  // 0, or -1 without a publish stream, for a source other than 2, a
  // non-default screen profile, or a zero bitrate or frame rate.
  int UpdateBitrateInfo(int source_type, int max_bitrate_bps, int max_frame_rate);

 private:
  KivSDKInterfaceImpl(SDKEventListener* observer, const std::string& extras, SdkStorage* storage);
  ~KivSDKInterfaceImpl() override;

  // Construction steps. The stored configuration chooses the signal mode.
  // The device selections, the device test's maker and the recordings
  // (sdk_audio_devices_and_recordings.cc).
  void CreateAudioDeviceParts();
  uint32_t LoadStoredConfiguration();
  uint32_t ChooseSignalMode(int signal_type);
  void DecideIFrameOptimisation();
  void CreateProvider(uint32_t signal_mode);
  // The participation's state, joins, leaves and role.
  void CreateParticipation(uint32_t signal_mode);
  // Stream members (stream manager and publish stream): the stream
  // operations' own file builds and releases them.
  void CreateStreamMembers();
  void ReleaseStreamMembers();

  // Allocation (SdkJoinLeave::Owner's road of a join).
  int GslbInternal(const std::string& invoke_id, const JoinRequestInfo& request) override;
  void GslbTask(const std::string& invoke_id, const JoinRequestInfo& request);
  // The join's identity, environment and device (and, for an allocation,
  // the load callable) for every later report.
  void ShareReportIdentity(const AuthInfo& auth, bool allocation);
  int Gslb(const std::string& invoke_id, const AuthInfo& auth);
  void GslbResultTask(const std::string& invoke_id, int result);
  // The join's log event, and an allocation's join and retry reports.
  void ReportJoinStart(const AuthInfo& auth);
  void CollectGslbResult(int result);
  void LiveGslbResultTask(const std::string& invoke_id, int result,
                          const std::vector<std::string>& pull_streams);
  // The live pull through the provider: 0, 0x01030204 while live, 0x01070005
  // without pull streams, or the provider's refusal.
  int StartLiveStreamingInternal(const std::vector<std::string>& pull_streams);

  // The platform profile a remote configuration request carries.
  std::string GetSystemInfoForConf();

  // SdkStreamOperations::Owner and SdkJoinLeave::Owner.
  void StopRecordingOnLeave() override;
  int32_t channel_profile() const override { return role_->channel_profile(); }
  int32_t client_role() const override { return role_->client_role(); }
  bool single_stream_enabled() const override;
  bool audio_recording() const override;
  bool audio_playing() const override;
  // AvConfResultRecorder: into the join report's timing.
  void RecordAvConfResult(int32_t result, int64_t duration_ms) override;
  // Live pull records and the provider's stream side.
  void RecordLiveInvokeContext(const std::string& invoke_id);
  MediaProviderImpl* StreamProvider() const;

  bool IsCurrentLooper() const;
  std::string GetExtraValue(const std::string& key) const;
  // A log writer that cannot write moves to the extras' "log_dir_path", and
  // the storage's root with it.
  void MoveLogWritingWhenItFails();
  int parseGlobalConfig(GlobalConfigRecord* record);
  void Post(const std::string& name, std::function<void()> body);

  // Declared first, so that the registries of local video outlive every
  // component; its deleter ends the device manager with the (one) SDK core.
  const std::shared_ptr<DeviceManager> device_manager_;
  // Held by the external video input operations for their whole run.
  rtc::Mutex video_inputs_mutex_;
  // The participation's state, joins and leaves. Made once the components it
  // uses exist; declared before the others so that it outlives every
  // component that reads the state.
  std::unique_ptr<SdkJoinLeave> join_leave_;
  std::unique_ptr<SdkChannelRole> role_;
  // Provider and its listeners.
  std::shared_ptr<ProviderMessageListenerImpl> provider_message_listener_;
  std::unique_ptr<SdkMediaProvider> media_provider_;
  std::shared_ptr<ProviderEventListenerImpl> provider_event_listener_;
  std::shared_ptr<SdkStreamManager> stream_manager_;
  // Made once the storage is chosen.
  std::unique_ptr<SdkRemoteConfig> remote_config_;
  // The participation's servers, its credentials and its operations in flight.
  std::unique_ptr<SdkAllocation> allocation_;
  std::unique_ptr<SdkCredentials> credentials_;
  std::unique_ptr<SdkReports> reports_;
  SdkInvokeContexts invoke_contexts_;

  // The lock of the media entry points (media_io_). It is held only while
  // they are read or made: never across a call into the provider, a
  // listener or another component, so any thread may take it at any time.
  rtc::Mutex api_mutex_;
  // Made with the stream manager, released before it.
  std::unique_ptr<SdkPublishDevices> publish_devices_;
  std::unique_ptr<SdkRenderCtl> render_ctl_;
  // The pre-process setting, latched into the window and camera operations.
  void LatchPreProcess();
  // Read by the service engine from other threads.
  std::atomic<bool> live_streaming_{false};
  // Made once the monitor exists; released before the stream manager.
  std::unique_ptr<SdkStreamOperations> stream_operations_;

  SdkStorage* mStorage = nullptr;
  std::unique_ptr<SdkStorage> owned_storage_;
  std::string extras_;
  bool audio_conf_flag_b_ = false;
  bool audio_conf_flag_a_ = false;
  int32_t environment_ = 0;
  std::shared_ptr<SdkStatus> sdk_status_;
  // Outlives network_quality_, which warns through it.
  std::unique_ptr<NetworkWarningForwarder> network_warnings_;
  std::shared_ptr<NetworkQuality> network_quality_;
  // Construction's records for the provider's shared data.
  std::unique_ptr<webrtc::AudioConfig> audio_config_;
  int coder_type_ = 0;
  GlobalConfigRecord global_config_record_;
  // Made on first use; shared so that its type stays private to its own file.
  std::shared_ptr<SdkMediaIo> media_io_ RTC_GUARDED_BY(api_mutex_);

  // ---- Audio settings, render observers, reports, messages, lastmile ----
  // Declared before the audio settings, whose device test selects through them.
  std::unique_ptr<SdkAudioDeviceSelection> capture_devices_;
  std::unique_ptr<SdkAudioDeviceSelection> playout_devices_;
  std::unique_ptr<SdkImplMediaRecorder> media_recorder_;
  std::unique_ptr<SdkAudioSettings> audio_settings_;
  std::unique_ptr<SdkImplAudio> audio_mixing_;
  std::unique_ptr<SdkImplAudioDevice> audio_device_;
  std::atomic<bool> local_audio_enabled_{true};
  std::atomic<int32_t> int_option_{0};
  // The last-mile prober, or null when none is set.
  std::shared_ptr<TurnProber> CurrentTurnProber();
  rtc::Mutex turn_prober_mutex_;
  std::shared_ptr<TurnProber> turn_prober_ RTC_GUARDED_BY(turn_prober_mutex_);
  std::unique_ptr<TurnProbeReportForwarder> turn_reports_;
  // ---- Statistics cycle, audio data taps and connection monitoring ----
 public:
  // Provider reports (provider's threads): each copies and posts its task.
  void OnCollectStats(const std::string& call_id,
                      const std::vector<CollectedStatsReport>& reports);
  void OnMediaStatusNotification(const std::vector<std::shared_ptr<MediaStatusInfo>>& statuses);
  void UpdateStats(bool is_publish, const std::string& key, const CollectedStats& stats);
  // The recorded values of one track as one line of JSON; empty for an
  // unknown call, track or unrecorded track. Any thread.
  std::string GetStreamStats(const std::string& call_id, const std::string& track_label,
                             const char* const* keys, int count);
  void ChangeConnectionState(const std::string& call_id, int state);
  void OnByeMessage(int code);
  // `data` is passed through to the listener, never read.
  void OnError(int code, int64_t data);
  void OnCheckStatus();
  // A remote publisher that is gone: its cached records and every recorded
  // track whose key contains its call id.
  void RemoveStreamStats(const std::string& remote_call_id);
  // Looper only. A removed call (unsubscribe, unpublish, participant
  // unpublish): its ICE state, pending time-outs and reconnection status go
  // (each logged with its text), and the aggregate is reported again when
  // the call had a reconnection status.
  void RemoveConnectionMonitor(const std::string& call_id, const char* ice_log_text,
                               const char* reconnection_log_text);
  // The unpublish operation's part of it: ICE state and pending time-outs.
  void ForgetIceState(const std::string& call_id, const char* ice_log_text);
  // The audio data tap of a type (0, 1, 2, 3, 257), for the audio device
  // buffer and tests; null for other types.
  AudioDataObserver* audio_data_observer(int type);
  // 0; -1 for an interval below 10 ms; -2 for a smooth value outside 0..9.
  int SetVolumeCallbackIntervalMs(int interval_ms, int smooth, int report_vad);

 private:
  // The provider's errors and the periodic status check (sdk_channel_events.cc).
  void ErrorTask(int code, int64_t data);
  void CheckStatusTask();
  // Whether a provisional connection-loss check that fires now reports it.
  bool SignallingLostNow() const;

  std::shared_ptr<StatsReport> stats_report_;
  // Made once the stream manager and network quality exist; released before them.
  std::unique_ptr<SdkStatisticsCycle> statistics_;
  // Released early in the destruction, before the provider.
  std::unique_ptr<SdkAudioTaps> audio_taps_;
  // Made once the stream manager exists; released before it.
  std::unique_ptr<SdkConnectionMonitor> connection_monitor_;
};

#endif  // UA_API_SDK_IMPL_KIV_SDK_INTERFACE_IMPL_H_
