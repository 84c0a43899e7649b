#ifndef UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_VYRA_CARRIER_H_
#define UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_VYRA_CARRIER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ua/api/linux_api/linux_client_api/linux_engine_event_listener.h"
#include "ua/signal/nexo_agent/nexo_agent_header.h"
#include "webrtc/rtc_base/messagequeue.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/thread_annotations.h"

class AgentServerHandler;
class KivRtcLinuxEngine;
struct PacketMessageData;
namespace rtc {
class Thread;
}

// The service's IPC front. Every packet of the engine library arrives on the
// IPC network thread, is copied and posted to the worker thread
// "LinuxEngineHandler", and is handled there in arrival order: the body is
// read, the service-side engine is called, and refusals are answered at
// once. The engine reports results and events back through the
// LinuxEngineEventListener operations, each of which sends one packet.
// A dropped connection, a heartbeat time-out, a socket error or the room's
// bye ends the service through the release callback.
class LinuxVyraCarrier : public sigslot::has_slots<>,
                         public rtc::MessageHandler,
                         public LinuxEngineEventListener {
 public:
  // Release reasons: 0 disconnect, -1 heartbeat time-out or room bye, the
  // socket error code otherwise. May be called from the worker thread or an
  // engine thread, more than once.
  using ReleaseCallback = std::function<void(int reason)>;

  // Sets the log root under `log_path`, builds the engine and the worker
  // thread; the server is started by InitServerhandler.
  LinuxVyraCarrier(ReleaseCallback release_callback, const std::string& log_path,
                   bool h5_mode);
  // Closes the log, stops the worker thread, destroys the engine, then closes
  // the server (so the engine can still report while it goes).
  ~LinuxVyraCarrier() override;
  LinuxVyraCarrier(const LinuxVyraCarrier&) = delete;
  LinuxVyraCarrier& operator=(const LinuxVyraCarrier&) = delete;

  // Starts the IPC server at `port` (or +10, +20, ... while taken): 0, -1 when
  // a server already exists, -2 when it could not be created.
  int InitServerhandler(int port);

  // The join completion: `context` is the carrier. Sets the join state by
  // `code` and sends the join answer under the recorded join seq.
  static void SendJoinAck(void* context, int code);

  // LinuxEngineEventListener.
  void OnLeaveChannelResult(int result) override;
  void OnRemoteUserOnLineNotify(const std::string& user_id) override;
  void OnRemoteUserOffLineNotify(const std::string& user_id) override;
  void OnPublishChangeNotify(int code, bool published) override;
  void OnBye(int code) override;
  void OnEngineError(int code) override;
  void OnEngineWarning(int code) override;
  void OnVideoDataReceived(const std::string& user_id, int tag, const void* data,
                           int length) override;
  void OnAudioDataReceived(const void* samples, int samples_per_channel, int bytes_per_sample,
                           int channels, int sample_rate) override;
  void OnMediaPlayerStateChanged(int index, int state) override;
  void OnMediaPlayerEvent(int index, int event, int code) override;
  void OnMediaPlayerPlayingProgress(int index, uint64_t progress) override;
  void OnMediaPlayerDurationReceived(int index, uint64_t duration) override;
  void OnMediaPlayerVideoInfoChanged(int index, int width, int height, int fps) override;
  void OnAudioMixingStateChanged(int state, int code) override;

  // Runs each posted request or connection event on "LinuxEngineHandler".
  void OnMessage(rtc::Message* message) override;

  // Slots of the server handler's signals, on the IPC network thread: they
  // only log, copy and post.
  void OnConnectSucc();
  void OnClientConnect();
  void OnProcessPacket(const AGENT_HEADER& header, const uint8_t* payload, uint32_t length);
  void OnTimeOut();
  void OnError(int code);
  void OnDisconnect();

 private:
  enum JoinState { kIdle = 0, kJoinRequested = 1, kJoined = 2, kLeaving = 3 };
  // Keys of request_seqs_.
  enum SeqKey { kJoinSeq = 0, kLeaveSeq = 1 };

  using Handler = void (LinuxVyraCarrier::*)(const PacketMessageData* request);
  struct Route;
  struct MediaPlayerRule;

  // One route per handled command; the lookups give null for what no
  // handler takes.
  static const std::vector<Route>& Routes();
  static const Route* RouteOfCommand(uint16_t cmd);
  static const Route* RouteOfMessage(uint32_t message_id);

  int JoinState() const;
  void SetJoinState(int state);
  bool JoiningOrJoined() const {
    int state = JoinState();
    return state == kJoinRequested || state == kJoined;
  }
  uint32_t RecordedSeq(int key) const;
  void Release(int reason);

  // Request handlers (linux_vyra_carrier_handlers.cc).
  void HandleJoinChannelRequest(const PacketMessageData* request);
  void HandleLeaveChannelRequest(const PacketMessageData* request);
  void HandleStartRecordRequest(const PacketMessageData* request);
  void HandleStopRecordRequest(const PacketMessageData* request);
  void HandlePublishRequest(const PacketMessageData* request);
  void HandleUnpublishRequest(const PacketMessageData* request);
  void HandleVideoExternalRequest(const PacketMessageData* request);
  void HandleAudioExternalRequest(const PacketMessageData* request);
  void HandleSetAudioExternalVolumeRequest(const PacketMessageData* request);
  void HandlePushVideoData(const PacketMessageData* request);
  void HandlePushAudioData(const PacketMessageData* request);
  void HandleSetAudioSubUserids(const PacketMessageData* request);
  void HandleSetVideoSubUserids(const PacketMessageData* request);
  void HandleAddWatermarkRequest(const PacketMessageData* request);
  void HanldeClearWatermarkRequest(const PacketMessageData* request);
  void HandleSetAudioProfileRequest(const PacketMessageData* request);
  void HandleAudioMixingRequest(const PacketMessageData* request);
  void HandleMediaPlayerCreateRequest(const PacketMessageData* request);
  void HandleMediaPlayerDestroyRequest(const PacketMessageData* request);
  void HandleMediaPlayerLoadResRequest(const PacketMessageData* request);
  void HandleMediaPlayerStartRequest(const PacketMessageData* request);
  void HandleMediaPlayerStopRequest(const PacketMessageData* request);
  void HandleMediaPlayerPauseRequest(const PacketMessageData* request);
  void HandleMediaPlayerResumeRequest(const PacketMessageData* request);
  void HandleMediaPlayerSeekRequest(const PacketMessageData* request);
  void HandleMediaPlayerSetVideoSourceRequest(const PacketMessageData* request);
  void HandleMediaPlayerEnableAudioSourceRequest(const PacketMessageData* request);
  void HandleMediaPlayerSetVolumeRequest(const PacketMessageData* request);
  void HandleMediaPlayerRequest(const PacketMessageData* request, const MediaPlayerRule& rule);
  void HandleSubscribeUserIds(const PacketMessageData* request, const char* name,
                              bool video);
  void HandleRecordRequest(const PacketMessageData* request, bool start);

  // Answers (linux_vyra_carrier_answers.cc).
  void SendAnswer(uint32_t seq, uint16_t cmd, const std::string& body, int delay_ms = 0);
  void SendNotify(uint16_t cmd, const std::string& body);

  KivRtcLinuxEngine* engine_ = nullptr;
  std::unique_ptr<AgentServerHandler> server_handler_;
  std::unique_ptr<rtc::Thread> worker_thread_;
  mutable rtc::Mutex state_mutex_;
  int join_state_ RTC_GUARDED_BY(state_mutex_) = kIdle;
  std::map<int, uint32_t> request_seqs_ RTC_GUARDED_BY(state_mutex_);
  ReleaseCallback release_callback_;
  bool released_ = false;  // worker thread only
};

#endif  // UA_API_LINUX_API_LINUX_CLIENT_API_LINUX_VYRA_CARRIER_H_
