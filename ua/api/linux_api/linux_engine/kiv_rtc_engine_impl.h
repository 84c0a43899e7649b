#ifndef UA_API_LINUX_API_LINUX_ENGINE_KIV_RTC_ENGINE_IMPL_H_
#define UA_API_LINUX_API_LINUX_ENGINE_KIV_RTC_ENGINE_IMPL_H_

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "ua/api/linux_api/linux_engine/agent_command_sender.h"
#include "ua/api/linux_api/linux_engine/calls_in_progress.h"
#include "ua/api/linux_api/linux_engine/include/kiv_rtc_engine.h"
#include "ua/api/linux_api/linux_engine/media_backlog.h"
#include "ua/api/linux_api/linux_engine/send_turns.h"
#include "ua/api/video_profiles/video_profiles.h"
#include "ua/nexo_shm/nexo_ipc_shm_queue.h"
#include "ua/signal/nexo_agent/nexo_agent_bodies.h"
#include "ua/signal/nexo_agent/nexo_agent_handler.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/messagehandler.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace Json {
class Value;
}  // namespace Json
namespace rtc {
class Thread;
struct Message;
}  // namespace rtc
struct PacketMessageData;
class CoreServiceChild;
class MappedShmQueue;

class KivRTCMediaPlayerImpl;

// The engine object: every public operation becomes one command packet to
// the core service, queued for the IPC network thread; answers and events
// are posted to the callback thread "RecordingCallback" and reach the
// application's observer there.
//
// Locking: `engine_mutex_` guards the engine's state and queues, and is
// taken before `handler_mutex_`, which guards the IPC handler alone. No
// observer (engine or player) is called with either held, and no wait for
// the service or a thread happens with either held: a command is built under
// `engine_mutex_` and sent after it is released (in its turn of
// `send_turns_` where its place follows the state), and the connection is
// taken out under `handler_mutex_` and closed after it is released.
class KivRTCEngineImpl : public KivRTCEngine,
                         public rtc::MessageHandler,
                         public sigslot::has_slots<>,
                         public AgentCommandSender {
 public:
  // Takes the service child and connects to it on 127.0.0.1:`port`.
  KivRTCEngineImpl(KivRTCEngineEventHandler* observer, std::unique_ptr<CoreServiceChild> service,
                   int32_t port);
  ~KivRTCEngineImpl() override;

  // Channel operations.
  void Release() override;
  KivRTCEngineEventHandler* GetEventHandler() override;
  int32_t JoinChannel(const KivRTCAuthInfo& auth, const KivRTCJoinConfig& config) override;
  int32_t LeaveChannel() override;
  int32_t SetVideoProfile(int32_t profile, int32_t track) override;
  int32_t GetVideoProfile(int32_t track) override;
  void SetPublishCameraTrack(bool enable) override { pub_camera_track_ = enable; }
  bool GetPublishCameraTrack() override { return pub_camera_track_; }
  void SetPublishScreenTrack(bool enable) override { pub_screen_track_ = enable; }
  bool GetPublishScreenTrack() override { return pub_screen_track_; }
  void SetPublishAudio(bool enable) override { pub_audio_ = enable; }
  bool GetPublishAudio() override { return pub_audio_; }
  int32_t SetDualStream(bool enable, int32_t track) override;
  bool GetDualStream() override { return dual_stream_; }
  int32_t Publish() override;
  int32_t Unpublish() override;
  int32_t SetAudioChannels(int32_t type) override;
  int32_t StartRecording() override;
  int32_t StopRecording() override;
  int32_t SetSubscribeVideoUids(const char** user_ids, uint32_t count) override;
  int32_t SetSubscribeAudioUids(const char** user_ids, uint32_t count) override;

  // External sources, frame pushing and watermarks.
  int32_t SetExternalVideoSource(bool enable, bool use_texture, int32_t source_type,
                                 int32_t render_mode) override;
  int32_t PushExternalVideoFrame(const KivRTCVideoFrame* frame, int32_t source_type) override;
  int32_t SetExternalAudioSource(bool enable, uint32_t sample_rate, uint32_t channels) override;
  int32_t PushExternalAudioFrameRawData(const void* data, uint32_t length,
                                        uint64_t opaque) override;
  int32_t SetExternalAudioVolume(int32_t volume) override;
  int32_t GetExternalAudioVolume() override;
  int32_t AddVideoWatermark(int32_t source_type, const char* image_url,
                            const KivRTCWatermarkConfig* config) override;
  int32_t AddVideoWatermark(int32_t source_type, const uint8_t* image_data, int32_t length,
                            const KivRTCWatermarkConfig* config) override;
  int32_t ClearVideoWatermark(int32_t source_type) override;

  // Audio files mixed into the call.
  int32_t StartAudioMixing(const char* file_path, bool local_play, bool replace_microphone,
                           int32_t cycles) override;
  int32_t StopAudioMixing() override;
  int32_t PlayAudioEffect(int32_t sound_id, const char* file_path, int32_t cycles,
                          bool publish) override;
  int32_t StopAudioEffect(int32_t sound_id) override;

  // Media players.
  KivRTCMediaPlayer* CreateMediaPlayer() override;
  int32_t DestroyMediaPlayer(KivRTCMediaPlayer* player) override;

  // AgentCommandSender: logs and sends; 0, or the code of the failure.
  int32_t SendJsonMessage(uint16_t cmd, const std::string& json) override;

  // Callback thread: runs the handler of each posted packet or connection event.
  void OnMessage(rtc::Message* message) override;

  // The service's own leave ends within about 121 s even when the room
  // server never answers it (its signalling gives up after the last
  // retransmission at 120 s, and the answer goes out within 1 s): a leave
  // with no answer after this long ends with the time-out code, the service
  // being stuck. The connection may live on meanwhile, its heartbeats
  // answered.
  static constexpr int kLeaveAnswerTimeoutMs = 125000;
  // For tests: the bound of the leaves sent from now on.
  void SetLeaveAnswerTimeoutForTesting(int milliseconds) {
    leave_answer_timeout_ms_ = milliseconds;
  }

  // The service child's pid; 0 once it was ended after a lost connection.
  int32_t service_pid() const { return pid_; }
  int32_t service_port() const { return port_; }

 private:
  // Slots of the IPC handler's signals, on the network thread.
  void OnConnectSucc();
  void OnClientConnect();
  void OnProcessPacket(const AGENT_HEADER& header, const uint8_t* payload, uint32_t length);
  void OnTimeOut();
  void OnError(int code);
  void OnDisconnect();
  void ConnectHandlerSignals(AgentClientHandler* handler);
  void DisconnectHandlerSignals(AgentClientHandler* handler);

  // Handlers on "RecordingCallback".
  void HandleJoinOrLeaveResult(const char* name, bool join, const PacketMessageData* data);
  void HandleUserNotify(const char* name, bool online, const PacketMessageData* data);
  void HandlePublishChangeNotify(const PacketMessageData* data);
  void HandleWarningNotify(const PacketMessageData* data);
  void HandleAudioMixingStateNotify(const PacketMessageData* data);
  void HandleWatermarkNotify(const char* name, bool add, const PacketMessageData* data);
  void HandleMediaPlayerNotify(uint32_t id, const PacketMessageData* data);
  void HandleAudioDataReceived(const PacketMessageData* data);
  void HandleVideoDataReceived(const PacketMessageData* data);
  void HandleError(int code);
  // Ends leave number `leave` with the time-out code if it is still the
  // last one sent and has had no answer.
  void HandleLeaveTimedOut(uint32_t leave);
  void HandleServiceNotice(const PacketMessageData* data);
  // Parses the JSON payload of `data` after the common checks; false when a
  // check failed (its log line written).
  bool ParseNotifyBody(const char* name, const PacketMessageData* data, Json::Value* body);

  void UnmapMediaQueues(bool with_watermark) RTC_EXCLUSIVE_LOCKS_REQUIRED(engine_mutex_);
  // Checks a pushed frame or block and writes it into its queue's next slot;
  // 0 when written, else the push's code (KIV_RTC_ERR_QUEUE_FULL for a full
  // PCM queue, which the service is told of all the same).
  int32_t WriteVideoFrameSlot(const KivRTCVideoFrame* frame, int32_t source_type)
      RTC_LOCKS_EXCLUDED(engine_mutex_);
  int32_t WritePcmSlot(const void* data, uint32_t length, uint64_t opaque)
      RTC_LOCKS_EXCLUDED(engine_mutex_);
  // Sends one command; 0, or the failure's code (logged once per burst).
  int32_t SendCommand(uint16_t cmd, const std::string& body)
      RTC_LOCKS_EXCLUDED(engine_mutex_, handler_mutex_);
  // The same, once every command whose turn was taken before has been sent.
  int32_t SendInTurn(SendTurns::Turn turn, uint16_t cmd, const std::string& body)
      RTC_LOCKS_EXCLUDED(engine_mutex_, handler_mutex_);
  // Closes the connection; returns once it is closed, also when another
  // thread is closing it.
  void CloseConnection() RTC_LOCKS_EXCLUDED(engine_mutex_, handler_mutex_);
  // Maps the queue `kind` for an enabled source, a video queue's slots
  // holding frames of `video_frame_capacity` bytes; 0 or the failure's code.
  int32_t MapQueue(int kind, std::unique_ptr<MappedShmQueue>* queue,
                   uint32_t video_frame_capacity = kShmVideoFrameCapacity)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(engine_mutex_);
  // The picture size of the video source's profile (0 x 0: none, any size).
  VideoSize ProfileSize(bool camera) const;
  // Reserves the source's video queue for frames of `needed` bytes, which
  // its slots do not hold yet: 0, or the failure's code (the queue as it was).
  int32_t GrowVideoQueue(bool camera, uint32_t needed) RTC_EXCLUSIVE_LOCKS_REQUIRED(engine_mutex_);
  std::shared_ptr<KivRTCMediaPlayerImpl> FindPlayer(int32_t index) RTC_LOCKS_EXCLUDED(engine_mutex_);
  // Ends the service child: told to end, waited for, killed if it does not.
  void EndService();
  // Arms the bound of leave number `leave`, just sent.
  void StartLeaveAnswerTimer(uint32_t leave);
  // Removes the port hand-off segment unless the service was reaped already.
  void RemovePortShmWhileServiceIsOurs();

  // Set at creation, read on the callback thread.
  KivRTCEngineEventHandler* const observer_;
  // Used on the callback thread (a lost connection ends it) and by the
  // destructor once that thread has stopped.
  std::unique_ptr<CoreServiceChild> service_;
  // The service child; 0 once it was ended after a lost connection.
  std::atomic<int32_t> pid_;
  // The service's pid as the suffix of its queue and segment names, for good.
  const int32_t queue_pid_;
  const int32_t port_;
  std::unique_ptr<rtc::Thread> callback_thread_;
  // Media posted to "RecordingCallback" and not yet delivered.
  MediaBacklog media_backlog_;

  rtc::Mutex engine_mutex_;
  rtc::Mutex handler_mutex_ RTC_ACQUIRED_AFTER(engine_mutex_);
  // Set by the network thread whenever a packet buffer comes back, and when
  // it finds the connection lost; a send that found no buffer waits on it
  // without a lock. Declared before the handler, which keeps a pointer to it.
  rtc::Event buffer_returned_{true, false};
  // Null once the connection was taken out to be closed.
  std::unique_ptr<AgentClientHandler> handler_ RTC_GUARDED_BY(handler_mutex_);
  // Set once the connection taken out has been closed.
  rtc::Event handler_closed_{true, false};
  // The order of joins, leaves and watermark slots on the wire.
  SendTurns send_turns_;
  // The calls that send, whose answers may come before they return: a
  // release waits for them.
  CallsInProgress calls_;

  // Settings the application makes before and between joins; they start
  // at the join record's defaults, the one set both programs share.
  std::atomic<int32_t> camera_profile_{AgentJoinConfig().camera_profile};
  std::atomic<int32_t> screen_profile_{AgentJoinConfig().screen_profile};
  std::atomic<bool> has_left_{false};
  std::atomic<bool> joined_{false};
  std::atomic<bool> published_{false};
  std::atomic<bool> pub_camera_track_{AgentJoinConfig().pub_camera_track};
  std::atomic<bool> pub_screen_track_{AgentJoinConfig().pub_screen_track};
  std::atomic<bool> pub_audio_{AgentJoinConfig().pub_audio};
  std::atomic<bool> dual_stream_{AgentJoinConfig().dual_stream};
  // Set by the network thread the moment it finds the connection lost, before
  // the callback thread hears of it: requests are refused from then on, since
  // one queued then would be dropped after its caller was told it was sent.
  std::atomic<bool> connection_lost_{false};
  // A lost connection is reported to the observer once.
  std::atomic<bool> connection_lost_reported_{false};
  // Set while a leave that was sent has had no answer: a connection that
  // ends meanwhile ends the leave, with the connection's code.
  std::atomic<bool> leave_unanswered_{false};
  // The leaves sent so far: a leave's time-out ends only that leave.
  std::atomic<uint32_t> leaves_sent_{0};
  std::atomic<int> leave_answer_timeout_ms_{kLeaveAnswerTimeoutMs};
  // Sends that failed since the last one that went out.
  std::atomic<uint32_t> failed_sends_{0};

  // The external sources and volume of the next join (the members of the
  // join record the engine keeps; the rest come with the join call).
  AgentJoinConfig sources_ RTC_GUARDED_BY(engine_mutex_);
  std::unique_ptr<MappedShmQueue> camera_queue_ RTC_GUARDED_BY(engine_mutex_);
  std::unique_ptr<MappedShmQueue> screen_queue_ RTC_GUARDED_BY(engine_mutex_);
  std::unique_ptr<MappedShmQueue> pcm_queue_ RTC_GUARDED_BY(engine_mutex_);
  std::unique_ptr<MappedShmQueue> watermark_queue_ RTC_GUARDED_BY(engine_mutex_);
  // Pushes refused as no frame or block of their format, logged per burst.
  ShmRefusalBurst refused_video_frames_ RTC_GUARDED_BY(engine_mutex_);
  ShmRefusalBurst refused_pcm_blocks_ RTC_GUARDED_BY(engine_mutex_);
  // Per video source (camera, screen): the frame bytes a queue could not be
  // made for, for want of shared memory (0: none); frames needing as much
  // are refused without trying again until the source is enabled anew.
  uint32_t refused_video_capacity_[2] RTC_GUARDED_BY(engine_mutex_) = {0, 0};
  ShmRefusalBurst refused_large_video_frames_ RTC_GUARDED_BY(engine_mutex_);
  // Shared with a notification running on the callback thread, so that a
  // destroyed player stays alive until that call returns.
  std::map<int32_t, std::shared_ptr<KivRTCMediaPlayerImpl>> players_
      RTC_GUARDED_BY(engine_mutex_);

  // Callback thread only.
  // Answers still to come for leaves that ended by their time-out; they are
  // not reported a second time. The service answers leaves in their order.
  int late_leave_answers_ = 0;
  bool first_video_logged_ = false;
  bool first_audio_logged_ = false;
};

#endif  // UA_API_LINUX_API_LINUX_ENGINE_KIV_RTC_ENGINE_IMPL_H_
