#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_KIV_RTC_LINUX_ENGINE_IMPL_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_KIV_RTC_LINUX_ENGINE_IMPL_H_

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine.h"
#include "ua/api/linux_api/linux_client_api/remote_publisher_list.h"
#include "ua/api/sdk_impl/listener/sdk_event_listener.h"
#include "ua/api/sdk_impl/sdk_media_io.h"
#include "ua/base/listener_slot.h"
#include "ua/nexo_shm/nexo_ipc_shm_queue.h"
#include "ua/player/kivrtc_media_player.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class KivSDKInterfaceImpl;
class MappedShmQueue;

// The service's engine over the SDK core: it forwards the library's requests
// to the SDK core, feeds it the frames pushed through the frame queues, keeps
// the remote publishers and turns the SDK's results and events into the
// carrier's answers, notifications and media data.
//
// Threads: every KivRtcLinuxEngine operation on "LinuxEngineHandler"; the
// SDKEventListener methods on "KivRTCSDKLooper"; the taps on the media
// threads. `_mutex` guards the publish and source members and the queues; it
// is held only while they are read or written, never while the SDK core, a
// completion or the listener is called. `_sdk_mutex` guards the SDK pointer,
// `_remote_users` has its own lock.
class KivRtcLinuxEngineImpl : public KivRtcLinuxEngine,
                              public SDKEventListener,
                              public AudioObserver,
                              public VideoDataObserver {
 public:
  KivRtcLinuxEngineImpl(LinuxEngineEventListener* listener, const std::string& global_config);
  ~KivRtcLinuxEngineImpl() override;
  KivRtcLinuxEngineImpl(const KivRtcLinuxEngineImpl&) = delete;
  KivRtcLinuxEngineImpl& operator=(const KivRtcLinuxEngineImpl&) = delete;

  // KivRtcLinuxEngine.
  int SetPublishAndRecordingMode(bool auto_publish, bool recording) override;
  int SetAudioOnly(bool audio_only) override;
  int SetChannelProfile(int profile) override;
  int SetClientRole(int role) override;
  void JoinChannel(const LinuxAuthInfo& auth, const std::string& display_name,
                   LinuxEngineCompletion completion, void* user) override;
  int LeaveChannel() override;
  int StartRecording() override;
  int StopRecording() override;
  int ApplyJoinConfig(const LinuxJoinConfig& config) override;
  void SetPublishConfig(const LinuxPublishConfig& config) override;
  void Publish(LinuxEngineCompletion completion, void* user) override;
  void Unpublish() override;
  int SetExternalVideoSource(bool enable, bool use_texture, int source_type,
                             int render_mode) override;
  int PushExternalVideoFrame(KivRTCVideoFrame* frame, int source_type) override;
  int SetExternalAudioSource(bool enable, unsigned sample_rate, unsigned channels) override;
  int PushExternalAudioFrame(const void* data, unsigned length, uint64_t stamp) override;
  int SetExternalAudioVolume(int volume) override;
  int GetExternalAudioVolume() override;
  int ConsumeExternalVideoFrame(int source_type) override;
  int ConsumeExternalAudioFrame() override;
  int SetSubscribeVideoUids(const char* const* user_ids, int count) override;
  int SetSubscribeAudioUids(const char* const* user_ids, int count) override;
  int AddVideoWatermark(int source_type, const std::string& image_url,
                        const LinuxWatermarkOptions& options) override;
  int AddVideoWatermark(int source_type, int64_t image_data, int image_length,
                        const LinuxWatermarkOptions& options) override;
  int ClearVideoWatermark(int source_type) override;
  int StartAudioMixing(const std::string& path, bool local_play, bool replace_microphone,
                       int cycles) override;
  int StopAudioMixing() override;
  int PlayAudioEffect(int sound_id, const std::string& path, int cycles, bool publish) override;
  int StopAudioEffect(int sound_id) override;
  int MediaPlayerCreate(int index) override;
  int MediaPlayerDestroy(int index) override;
  int MediaPlayerLoadResource(int index, const std::string& url) override;
  int MediaPlayerStart(int index) override;
  int MediaPlayerStop(int index) override;
  int MediaPlayerPause(int index) override;
  int MediaPlayerResume(int index) override;
  int MediaPlayerSeek(int index, uint64_t position_ms) override;
  int MediaPlayerSetVideoSource(int index, bool enable, int source_type,
                                int render_mode) override;
  int MediaPlayerEnableAudioSource(int index, bool enable) override;
  int MediaPlayerSetVolume(int index, int volume) override;
  int SetAudioProfile(int audio_type) override;

  // The external sources' switches without the media players' part.
  int SetExternalVideoSourceInternal(bool enable, bool use_texture, int source_type,
                                     int render_mode);
  int SetExternalAudioSourceInternal(bool enable, unsigned sample_rate, unsigned channels)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(_audio_source_mutex);
  // Caps the bitrate of the camera (0) or screen (1) publication; -1 for
  // another type or without that input.
  int UpdateBitrateInfo(int max_bitrate, int frame_rate, int source_type);
  // Subscribes the user's announced tracks that the engine wants.
  void SubscribeRemote(const std::string& user_id);

  // The SDK core, for tests of the engine; null once the engine goes.
  KivSDKInterfaceImpl* sdk_for_testing();

  // SDKEventListener: the events the engine acts on.
  void OnJoinChannelResult(int result) override;
  void OnLeaveChannelResult(int result) override;
  void OnPublishResult(int result, const char* call_id) override;
  void OnRepublishResult(int result, const char* call_id) override;
  void OnUnpublishResult(int result, const char* call_id) override;
  void OnUnsubscribeResult(int result, const char* call_id) override;
  void OnParticipantLeaveNotify(const FeedInfo* feeds, int count) override;
  void OnParticipantPublishNotify(const PublishFeedInfo* feeds, int count) override;
  void OnParticipantUnpublishNotify(const FeedInfo* feeds, int count) override;
  void OnError(int code, int64_t value) override;
  void OnBye(int code) override;
  std::string OnCollectPlatformProfile() override;
  std::string GetLoadReport() override;
  bool HasAudioRecordPermission() override { return true; }
  // The events the engine drops.
  void OnGslbResult(int) override {}
  void OnSubscribeResult(int, const char*) override {}
  void OnSubscribeResult2(int, const std::string&, const SdkSubscribeConfig&,
                          const SdkSubscribeConfig&) override {}
  void OnResubscribeResult(int, const char*) override {}
  void OnResubscribeResult2(int, const std::string&, const SdkSubscribeConfig&,
                            const SdkSubscribeConfig&) override {}
  void onUpdateRoleNotify(int, int) override {}
  void OnStreamReady(const std::string&, int) override {}
  void OnParticipantJoinNotify(const FeedInfo*, int) override {}
  void OnParticipantSubscribeNotify(const FeedInfo*, int) override {}
  void OnParticipantUnsubscribeNotify(const FeedInfo*, int) override {}
  void OnParticipantStatusNotify(const ParticipantStatus*, int) override {}
  void OnConnectionChange(int) override {}
  void OnConnStatusChange(int, int) override {}
  void OnCollectStats(const char*, const CollectedStats&) override {}
  void OnFirstFrameReceived(const std::string&, const std::string&, const std::string&,
                            int) override {}
  void OnFirstPacketSent(const std::string&, const std::string&, const std::string&,
                         int) override {}
  void OnFirstPacketReceived(const std::string&, const std::string&, const std::string&,
                             int) override {}
  void OnResolutionChange(const std::string&, const std::string&, const std::string&, int,
                          int) override {}
  void OnWarning(int code, int64_t value) override;
  void OnTransportStatusChange(const char*, int, int) override {}
  void OnReservedEvent(int, int64_t) override {}
  void OnMessage(const std::string&, const std::string&, const std::string&) override {}
  void OnUplinkChannelMessage(int, const std::string&, const std::string&) override {}
  void OnKivRTCStats(const KivRtcStats&) override {}
  // The application's interface carries no per-stream statistics: the
  // service's log keeps them, one line a stream every notification.
  void OnKivRTCLocalVideoStats(const LocalVideoState& stats) override;
  void OnKivRTCRemoteVideoStats(const RemoteVideoStats& stats) override;
  void OnKivRTCRemoteAudioStats(const RemoteAudioStats& stats) override;
  void onNetworkQualityChanged(const std::vector<NetworkQualityInfo>&) override {}
  void OnSDKDestroyed() override {}
  void OnLiveStreamingSignalingResult(int) override {}
  void OnLiveStreamingTrackAdded(const std::string&, const std::string&,
                                 const std::string&) override {}
  void onLastmileDetectResultWithQuality(int) override {}
  // The mixing file's states go to the application (the SDK's proxy passes
  // sound id -1 only).
  void OnAudioPlayingStateChanged(const AudioPlayingState& state) override;
  void OnMediaRecordEvent(int, int64_t) override {}
  void OnMediaExtensionMsgReceived(const std::string&, const uint8_t*, int64_t) override {}

  // AudioObserver: the mixed playout tap.
  void OnAudioData(int type, const int16_t* samples, int64_t samples_per_channel,
                   int64_t bytes_per_sample, int64_t channels, int64_t sample_rate,
                   int32_t extra) override;
  // VideoDataObserver: the received video tap.
  void OnVideoData(const std::string& call_id, int track, const VideoFrameSample& sample) override;

 private:
  using Completion = std::pair<LinuxEngineCompletion, void*>;

  // The SDK core, created when missing (never once the engine goes); null
  // when it cannot be made.
  KivSDKInterfaceImpl* Sdk();
  SdkPublishConfig MakePublishConfig(bool audio_only_rule) const
      RTC_EXCLUSIVE_LOCKS_REQUIRED(_mutex);
  void ReportPublishChange(int code, bool published);
  void HandlePublishResult(int code, const std::string& call_id);
  bool PopCompletion(std::deque<Completion>* fifo, Completion* out);
  // Raises or clears the first publish's wait.
  void MarkPublishPending(bool pending);
  // These call the SDK core, which may wait for its threads: never with
  // `_mutex` held.
  void StartRecordingTaps(KivSDKInterfaceImpl* sdk);
  void StopRecordingTaps(KivSDKInterfaceImpl* sdk);
  void RunBackgroundPlayout(KivSDKInterfaceImpl* sdk, bool enable);
  void ApplyAudioProfile(int channels);
  // Hands one pushed frame to its input; a screen frame of a new size sets
  // `republish` and the configuration to republish with.
  int DeliverExternalVideoFrame(const KivRTCVideoFrame& frame, int source_type, bool* republish,
                                SdkPublishConfig* config);
  // The slot through which frames of source 0 (camera) or 1 (screen) reach
  // its input.
  ListenerSlot<VideoDataInputProxy>& VideoDelivery(int source_type) {
    return source_type == 0 ? _camera_delivery : _screen_delivery;
  }
  void UnmapSourceQueues() RTC_EXCLUSIVE_LOCKS_REQUIRED(_mutex);
  // Maps the queues of the sources a leave kept (their inputs stay).
  void MapKeptSourceQueues() RTC_EXCLUSIVE_LOCKS_REQUIRED(_mutex);
  bool Published() const RTC_EXCLUSIVE_LOCKS_REQUIRED(_mutex) { return !_local_call_id.empty(); }
  // The external PCM stream as a push finds it.
  struct AudioStream {
    MediaInputStreamManager* streams = nullptr;
    int handle = -1;
    bool published = false;
  };
  AudioStream CurrentAudioStream();
  // Hands one PCM block to the SDK core's stream: 0 pushed (or dropped while
  // not published), -1 without a stream, else the stream's refusal.
  static int PushToAudioStream(const AudioStream& stream, const void* data, unsigned length);

  LinuxEngineEventListener* const _listener;
  const std::string _global_config;
  RemotePublisherList _remote_users;
  rtc::Mutex _sdk_mutex;
  KivSDKInterfaceImpl* _sdk RTC_GUARDED_BY(_sdk_mutex) = nullptr;
  // Set by the destructor: the SDK core is not made again while it goes.
  bool _destroying RTC_GUARDED_BY(_sdk_mutex) = false;
  // Set while Sdk() makes the SDK core with no lock held; `_sdk_created`
  // wakes the callers waiting for it.
  bool _sdk_creating RTC_GUARDED_BY(_sdk_mutex) = false;
  std::condition_variable_any _sdk_created;
  // Makes each switch of the external audio stream (which calls the SDK
  // core) one step against another: the handler thread and a media player's
  // audio thread both switch it. Only those switches take it, first.
  rtc::Mutex _audio_source_mutex RTC_ACQUIRED_BEFORE(_mutex);
  mutable rtc::Mutex _mutex;
  std::deque<Completion> _join_completions RTC_GUARDED_BY(_mutex);
  std::deque<Completion> _publish_completions RTC_GUARDED_BY(_mutex);
  LinuxAuthInfo _auth_info RTC_GUARDED_BY(_mutex);
  bool _auto_publish RTC_GUARDED_BY(_mutex) = true;
  bool _recording RTC_GUARDED_BY(_mutex) = true;
  bool _audio_only RTC_GUARDED_BY(_mutex) = false;
  std::atomic<bool> _in_call{false};
  std::atomic<bool> _publish_pending{false};
  // Set while no first publish awaits its result; a publish waits on it.
  rtc::Event _publish_settled{true, true};
  // The leaves the engine made by itself after failed joins whose results
  // have not come yet: the library asked for none of them, so their results
  // are not answered, and they touch nothing of a later join. A failed join
  // leaves the SDK idle, which answers a leave at once on the looper: each
  // such result comes ahead of any later join's or leave's, however soon the
  // library joins again.
  int _own_leaves_unanswered RTC_GUARDED_BY(_mutex) = 0;
  std::string _local_call_id RTC_GUARDED_BY(_mutex);
  int _recording_audio_type RTC_GUARDED_BY(_mutex);
  AudioDataConfig _recording_audio_config RTC_GUARDED_BY(_mutex);
  int _channel_profile RTC_GUARDED_BY(_mutex) = 0;
  int _client_role RTC_GUARDED_BY(_mutex) = 0;
  int _camera_profile RTC_GUARDED_BY(_mutex) = 0;
  int _screen_profile RTC_GUARDED_BY(_mutex) = 0;
  bool _pub_camera_track RTC_GUARDED_BY(_mutex) = false;
  bool _pub_screen_track RTC_GUARDED_BY(_mutex) = false;
  bool _pub_audio RTC_GUARDED_BY(_mutex) = false;
  bool _dual_stream RTC_GUARDED_BY(_mutex) = false;
  // The SDK core's video inputs, which it deletes when a source is switched
  // off. Frames reach them through the delivery slots, so a removal waits
  // for the frames other threads are delivering.
  VideoDataInputProxy* _camera_input RTC_GUARDED_BY(_mutex) = nullptr;
  VideoDataInputProxy* _screen_input RTC_GUARDED_BY(_mutex) = nullptr;
  ListenerSlot<VideoDataInputProxy> _camera_delivery;
  ListenerSlot<VideoDataInputProxy> _screen_delivery;
  // The stream manager lives as long as the SDK core, so a copy taken under
  // `_mutex` may be used without it.
  MediaInputStreamManager* _audio_input_manager RTC_GUARDED_BY(_mutex) = nullptr;
  bool _camera_external_enabled RTC_GUARDED_BY(_mutex) = false;
  bool _screen_external_enabled RTC_GUARDED_BY(_mutex) = false;
  bool _audio_external_enabled RTC_GUARDED_BY(_mutex) = false;
  int _audio_stream_handle RTC_GUARDED_BY(_mutex) = -1;
  int _external_volume RTC_GUARDED_BY(_mutex) = 50;
  // Shared, so that a consumer reads its slot without `_mutex` while a leave
  // may drop the engine's reference meanwhile.
  std::shared_ptr<MappedShmQueue> _camera_queue RTC_GUARDED_BY(_mutex);
  std::shared_ptr<MappedShmQueue> _screen_queue RTC_GUARDED_BY(_mutex);
  std::shared_ptr<MappedShmQueue> _pcm_queue RTC_GUARDED_BY(_mutex);
  std::shared_ptr<MappedShmQueue> _watermark_queue RTC_GUARDED_BY(_mutex);
  // Slots dropped as no frame or block of their format, logged per burst.
  ShmRefusalBurst _refused_video_frames RTC_GUARDED_BY(_mutex);
  // Frames from the camera (0) and screen (1) queues that their input took
  // since the source was enabled; logged when it is disabled.
  uint64_t _taken_video_frames[2] RTC_GUARDED_BY(_mutex) = {0, 0};
  ShmRefusalBurst _refused_pcm_blocks RTC_GUARDED_BY(_mutex);
  // The load probe's counter; the queries come from any thread.
  rtc::Mutex _load_mutex;
  int _abnormal_load_count RTC_GUARDED_BY(_load_mutex) = 0;
  int _audio_type RTC_GUARDED_BY(_mutex) = 1;
  int _audio_channels RTC_GUARDED_BY(_mutex) = 1;
  int _audio_sample_rate RTC_GUARDED_BY(_mutex) = 16000;

  // ---- Media players (kiv_rtc_linux_engine_impl_players.cc) ----
  // `_players_mutex` guards the map and the records: commands change them on
  // "LinuxEngineHandler", the players' threads read them. It is taken alone,
  // and never held while a player or the listener is called: a player's Stop
  // and Uninit join the threads that call us.
  struct LinuxMediaPlayer {
    bool publishVideo = false;
    bool publishAudio = false;
    bool audioSourceReady = false;
    int volume = 100;
    int publishSource = 0;
    std::unique_ptr<MediaPlayer> player;
    int bitrate = 0;
    int fps = 0;
  };
  class PlayerEvents : public MediaPlayerEventHandler {
   public:
    explicit PlayerEvents(KivRtcLinuxEngineImpl* engine) : engine_(engine) {}
    void OnStateChange(MediaPlayer* player, int32_t state) override;
    void OnEventNotify(MediaPlayer* player, int32_t event, int32_t code) override;
    void OnPlayingProgress(MediaPlayer* player, uint64_t position_ms) override;
    void OnCodecParamtersNotify(MediaPlayer* player, const PlayerCodecParams* params) override;

   private:
    KivRtcLinuxEngineImpl* const engine_;
  };
  class PlayerData : public MediaPlayerDataHandler {
   public:
    explicit PlayerData(KivRtcLinuxEngineImpl* engine) : engine_(engine) {}
    int OnMediaPlayerVideoData(MediaPlayer* player, PlayerVideoFrame frame) override;
    int OnMediaPlayerAudioData(MediaPlayer* player, PlayerAudioFrame frame) override;
    int OnMediaPlayerVideoInfoChange(MediaPlayer* player, int width, int height,
                                     int fps) override;

   private:
    KivRtcLinuxEngineImpl* const engine_;
  };
  using PlayerRecord = std::shared_ptr<LinuxMediaPlayer>;
  // The record of the index, null when none or when it has no player.
  PlayerRecord FindPlayerRecord(int index);
  // The index of the record holding `player`, -1 when none does.
  int FindPlayerIndex(const MediaPlayer* player);
  void DestroyPlayer(PlayerRecord record);
  void DestroyAllPlayers();
  // Caps the published video of every player that publishes some.
  void UpdatePlayersBitrate();
  PlayerEvents _player_events{this};
  PlayerData _player_data{this};
  rtc::Mutex _players_mutex;
  std::map<int, PlayerRecord> _players RTC_GUARDED_BY(_players_mutex);
};

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_KIV_RTC_LINUX_ENGINE_IMPL_H_
