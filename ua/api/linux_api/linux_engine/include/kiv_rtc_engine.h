#ifndef KIV_RTC_ENGINE_H_
#define KIV_RTC_ENGINE_H_

// Public interface of the KivRtc engine library (libKivRtcEngine.so).
//
// An application creates an engine with CreateKivRTCEngineInstance, which
// starts the core service program as a child process and connects to it.
// Every operation returns at once (0 queued, -1 refused, or one of the codes
// below; a request that finds every packet buffer taken by a burst before it
// waits for one, until the connection is found lost); results and events
// arrive later on the library's callback thread
// through the observers below. A command that could not be sent (also a
// media player's) answers KIV_RTC_ERR_NOT_SENT or KIV_RTC_ERR_TOO_LARGE.

#include <stdint.h>

#define KIV_RTC_API __attribute__((visibility("default")))

// Results of operations beyond 0 (queued) and -1 (refused).
// The service has not taken the earlier PCM blocks yet.
constexpr int32_t KIV_RTC_ERR_QUEUE_FULL = 0x1070101;
// The request could not be sent: no connection to the service (lost, or
// backed up so far that nothing more is taken).
constexpr int32_t KIV_RTC_ERR_NOT_SENT = 0x1070102;
// An input larger than one request can carry (a channel id of megabytes).
constexpr int32_t KIV_RTC_ERR_TOO_LARGE = 0x1070103;
// The external source's frame queue does not fit in /dev/shm; the log line
// names the bytes it needs.
constexpr int32_t KIV_RTC_ERR_NO_SHARED_MEMORY = 0x1070104;
// Not in a channel: the join has not completed yet (OnJoinChannelResult with
// code 0 has not come), or the engine has left. Pushed frames and PCM blocks
// are dropped until then.
constexpr int32_t KIV_RTC_ERR_NOT_JOINED = 0x1070105;

// Video frame pushed by the application (PushExternalVideoFrame). Width and
// height are 1 or more; strides are 0 (rows packed) or more; the data length
// covers every plane of that size and those strides (a stride below the row
// width counts as the row width). Any other frame is refused with -1.
struct KivRTCVideoFrame {
  int32_t format;       // 0 BGRA, 1 I420, 2 NV21, 3 NV12
  int32_t buffer_type;  // passed to the service unchanged
  uint8_t* data;
  uint64_t data_length;  // at most 3,110,404 bytes (a 1920x1080 I420 frame)
  int32_t stride_y;
  int32_t stride_u;
  int32_t stride_v;
  int32_t height;
  int32_t width;
  int32_t rotation;
  int64_t timestamp;
  int32_t reserved;
};

// Rectangle and opacity of a video watermark.
struct KivRTCWatermarkConfig {
  float x;
  float y;
  float w;
  float h;
  float alpha;
  bool normalized;
};

// Credentials and servers of a join. Texts are NUL-terminated; channel id,
// user id, application id, nonce and token are required, the timestamp must
// not be negative.
struct KivRTCAuthInfo {
  const char* channel_id;
  const char* user_id;
  const char* user_name;
  const char* app_id;
  const char* nonce;
  const char* token;
  const char** gslb_servers;
  const char** agent_servers;
  int32_t gslb_server_count;
  int32_t agent_server_count;
  int64_t timestamp;
};

struct KivRTCJoinConfig {
  int64_t reserved;
  int32_t channel_profile;
  int32_t client_role;
  bool audio_only;
  bool video_only;
  int32_t publish_mode;
  int32_t recording_mode;  // 0 records: remote audio and video reach the observer
  int32_t video_format;    // selects decoded frames or H.264 access units
  int32_t audio_format;
};

// Received remote audio: 16-bit PCM, all channels interleaved.
struct KivRTCAudioFrameData {
  uint64_t timestamp;  // the service's monotonic milliseconds
  int32_t channels;
  int32_t bits_per_sample;
  int32_t sample_rate;
  int32_t samples;  // all channels together
  const uint8_t* data;
  int32_t byte_count;
};

struct KivRTCAudioDataInfo {
  int32_t type;
  const KivRTCAudioFrameData* frame;
};

// Received remote video (an encoded frame).
struct KivRTCVideoFrameData {
  uint64_t timestamp;
  int32_t reserved;
  const uint8_t* data;
  int32_t size;
};

struct KivRTCVideoDataInfo {
  int32_t track;  // 0 camera large, 1 camera small, 2 camera super, 3 screen share
  int32_t reserved;
  const KivRTCVideoFrameData* frame;
};

// Observer of an engine; every call comes on the library's callback thread
// "RecordingCallback", one at a time. Records are valid during the call only.
class KivRTCEngineEventHandler {
 public:
  virtual ~KivRTCEngineEventHandler() {}
  virtual void OnError(int32_t /*code*/) {}
  // Network warnings: 259 local network lost, 261 back; 260 the remote
  // side silent, 262 heard again.
  virtual void OnWarning(int32_t /*code*/) {}
  virtual void OnJoinChannelResult(int32_t /*code*/) {}
  virtual void OnLeaveChannelResult(int32_t /*code*/) {}
  virtual void OnRemoteUserOnLineNotify(const char* /*user_id*/) {}
  virtual void OnRemoteUserOffLineNotify(const char* /*user_id*/) {}
  virtual void OnPublishChangeNotify(int32_t /*code*/, bool /*published*/) {}
  virtual void OnAudioDataReceived(const KivRTCAudioDataInfo* /*info*/) {}
  virtual void OnVideoDataReceived(const char* /*user_id*/, const KivRTCVideoDataInfo* /*info*/) {}
  virtual void OnAddVideoWatermarkResult(int32_t /*track*/, int32_t /*code*/) {}
  virtual void OnClearVideoWatermarkResult(int32_t /*track*/, int32_t /*code*/) {}
  // The mixing file's state (StartAudioMixing): 100 started, 101 stopped,
  // 102 paused, 103 resumed, 104 played to its end and rewound, 105 no data
  // from the file, 106 data again, 107 failed to start (code -100).
  virtual void OnAudioMixingStateChanged(int32_t /*state*/, int32_t /*code*/) {}
};

class KivRTCMediaPlayer;

// Observer of a media player, called on the callback thread.
class KivRTCMediaPlayerEventHandler {
 public:
  virtual ~KivRTCMediaPlayerEventHandler() {}
  virtual void OnStateChange(KivRTCMediaPlayer* /*player*/, int32_t /*state*/) {}
  virtual void OnEventNotify(KivRTCMediaPlayer* /*player*/, int32_t /*event*/, int32_t /*code*/) {}
  virtual void OnPlayingProgress(KivRTCMediaPlayer* /*player*/, uint64_t /*progress*/) {}
  virtual void OnVideoStreamChanged(KivRTCMediaPlayer* /*player*/, int32_t /*width*/,
                                    int32_t /*height*/, int32_t /*fps*/) {}
};

// A media player running in the core service. States: 0 IDLE, 1 INITED,
// 2 PREPARING, 3 PREPARED, 4 STARTED, 5 PAUSED, 6 COMPLETED, 7 STOPPED, 8 ERROR.
class KivRTCMediaPlayer {
 public:
  virtual ~KivRTCMediaPlayer() {}
  virtual int32_t SetEventHandler(KivRTCMediaPlayerEventHandler* handler) = 0;
  virtual KivRTCMediaPlayerEventHandler* GetEventHandler() = 0;
  virtual int32_t LoadResource(const char* path_or_url) = 0;
  virtual int32_t Start() = 0;
  virtual int32_t Stop() = 0;
  virtual int32_t Pause() = 0;
  virtual int32_t Resume() = 0;
  virtual int32_t SeekTo(uint64_t position) = 0;
  virtual int32_t SetVolume(int32_t volume) = 0;
  virtual int32_t SetVideoSource(bool enable, int32_t source_type, int32_t render_mode) = 0;
  virtual int32_t EnableAudioSource(bool enable) = 0;
  virtual uint64_t GetDuration() = 0;
  virtual uint64_t GetCurrentPosition() = 0;
  virtual int32_t GetVolume() = 0;
  virtual int32_t GetState() = 0;
  virtual int32_t GetIndex() = 0;
};

// The engine. Release it with Release(), never with delete.
class KivRTCEngine {
 public:
  // Ends the engine and its service child and frees the engine (it may be
  // called from inside an observer call). The caller must make sure that no
  // other thread calls this engine, or one of its media players, while
  // Release runs or after it: such a call uses freed memory. The library
  // cannot make that safe.
  virtual void Release() = 0;
  virtual KivRTCEngineEventHandler* GetEventHandler() = 0;
  virtual int32_t JoinChannel(const KivRTCAuthInfo& auth, const KivRTCJoinConfig& config) = 0;
  virtual int32_t LeaveChannel() = 0;
  // profile: 0 to 23; track: 1 camera, 2 screen, 3 both. Others give -1.
  virtual int32_t SetVideoProfile(int32_t profile, int32_t track) = 0;
  virtual int32_t GetVideoProfile(int32_t track) = 0;
  virtual void SetPublishCameraTrack(bool enable) = 0;
  virtual bool GetPublishCameraTrack() = 0;
  virtual void SetPublishScreenTrack(bool enable) = 0;
  virtual bool GetPublishScreenTrack() = 0;
  virtual void SetPublishAudio(bool enable) = 0;
  virtual bool GetPublishAudio() = 0;
  virtual int32_t SetDualStream(bool enable, int32_t track) = 0;
  virtual bool GetDualStream() = 0;
  // source_type: 0 camera, 1 screen.
  virtual int32_t SetExternalVideoSource(bool enable, bool use_texture, int32_t source_type,
                                         int32_t render_mode) = 0;
  // 0 queued; KIV_RTC_ERR_NOT_JOINED before the join completes (the frame is
  // dropped); -1 for a source that is not enabled or a frame that cannot be
  // one of its format and size (see KivRTCVideoFrame), or a full queue.
  virtual int32_t PushExternalVideoFrame(const KivRTCVideoFrame* frame, int32_t source_type) = 0;
  // Enabling needs 8,000 to 192,000 Hz and 1 to 8 channels (-1 otherwise).
  virtual int32_t SetExternalAudioSource(bool enable, uint32_t sample_rate, uint32_t channels) = 0;
  // data: 16-bit PCM, channels interleaved, whole sample frames (length a
  // multiple of 2 x channels, 2 to 32,772 bytes). 0 queued;
  // KIV_RTC_ERR_NOT_JOINED before the join completes (the block is dropped);
  // KIV_RTC_ERR_QUEUE_FULL when the service has not taken the earlier blocks
  // yet; -1 for a block that is not whole frames or a source not enabled.
  virtual int32_t PushExternalAudioFrameRawData(const void* data, uint32_t length,
                                                uint64_t opaque) = 0;
  virtual int32_t SetExternalAudioVolume(int32_t volume) = 0;
  virtual int32_t GetExternalAudioVolume() = 0;
  virtual int32_t Publish() = 0;
  virtual int32_t Unpublish() = 0;
  virtual int32_t SetAudioChannels(int32_t type) = 0;
  virtual int32_t StartRecording() = 0;
  virtual int32_t StopRecording() = 0;
  virtual int32_t AddVideoWatermark(int32_t source_type, const char* image_url,
                                    const KivRTCWatermarkConfig* config) = 0;
  virtual int32_t AddVideoWatermark(int32_t source_type, const uint8_t* image_data,
                                    int32_t length, const KivRTCWatermarkConfig* config) = 0;
  virtual int32_t ClearVideoWatermark(int32_t source_type) = 0;
  virtual KivRTCMediaPlayer* CreateMediaPlayer() = 0;
  virtual int32_t DestroyMediaPlayer(KivRTCMediaPlayer* player) = 0;
  virtual ~KivRTCEngine() {}
  // Remote users whose video / audio to receive.
  virtual int32_t SetSubscribeVideoUids(const char** user_ids, uint32_t count) = 0;
  virtual int32_t SetSubscribeAudioUids(const char** user_ids, uint32_t count) = 0;
  // An uncompressed 16-bit WAV file mixed into the call, from the join on
  // or before it; each returns 0 once the service was told (the service's
  // log holds what it answered). The mixing file: played |cycles| times (-1
  // for ever; 0 or below -1 is refused), heard locally only with
  // |local_play|, else published, in place of the pushed or captured audio
  // with |replace_microphone|. A second start replaces the first file.
  virtual int32_t StartAudioMixing(const char* file_path, bool local_play,
                                   bool replace_microphone, int32_t cycles) = 0;
  virtual int32_t StopAudioMixing() = 0;
  // A sound effect under its own |sound_id| (above 0; one file per id until
  // it is stopped), published or heard locally only.
  virtual int32_t PlayAudioEffect(int32_t sound_id, const char* file_path, int32_t cycles,
                                  bool publish) = 0;
  virtual int32_t StopAudioEffect(int32_t sound_id) = 0;
};

// Starts the core service "<service_dir or ./>/KivRtcCoreService" and returns
// an engine connected to it, or null when the port range is not within
// 1..65535 (min <= max), the program cannot be run, or the service gave no
// port that it published itself (the child is then ended and reaped). The
// library's log lines go below <log_path>/Kiv_RTC_Log_Agent of each engine.
//
// Life-cycle events (engine created, creation failed, join, leave) are sent
// as web-tracking requests to "http://<project>.<endpoint>/logstores/<logstore>/track"
// taken from the environment variables KIV_RTC_WEB_TRACKING_ENDPOINT (host
// and optional port), KIV_RTC_WEB_TRACKING_PROJECT (may be empty) and
// KIV_RTC_WEB_TRACKING_LOGSTORE, read at the first call and again after a
// Release. Without an endpoint no event is sent.
extern "C" KIV_RTC_API KivRTCEngine* CreateKivRTCEngineInstance(
    KivRTCEngineEventHandler* observer, int32_t min_port, int32_t max_port, const char* log_path,
    const char* service_dir, bool h5_mode);

#endif  // KIV_RTC_ENGINE_H_
