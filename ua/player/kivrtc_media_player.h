#ifndef UA_PLAYER_KIVRTC_MEDIA_PLAYER_H_
#define UA_PLAYER_KIVRTC_MEDIA_PLAYER_H_

#include <cstdint>
#include <memory>

class MediaPlayer;

// Player states, in the order the player reports them.
enum MediaPlayerState : int32_t {
  kMediaPlayerStateIdle = 0,
  kMediaPlayerStateInited = 1,
  kMediaPlayerStatePreparing = 2,
  kMediaPlayerStatePrepared = 3,
  kMediaPlayerStateStarted = 4,
  kMediaPlayerStatePaused = 5,
  kMediaPlayerStateCompleted = 6,
  kMediaPlayerStateStopped = 7,
  kMediaPlayerStateError = 8,
};

// Events of OnEventNotify: a seek ended (code 0), or the stream failed (code
// kMediaPlayerErrorStreamFailed).
constexpr int32_t kMediaPlayerEventSeekComplete = 300;
constexpr int32_t kMediaPlayerEventError = 900;
constexpr int32_t kMediaPlayerErrorStreamFailed = 0x01090003;

// One audio stream of the source, as the container reports it.
struct PlayerCodecParams {
  int32_t sample_rate = 0;
  int32_t channels = 0;    // 1, or 2 for streams of two channels or more
  int32_t frame_size = 0;  // samples per codec frame, 0 when unknown
};

// One block of interleaved signed 16-bit PCM; the buffer stays the player's
// and is valid during the call only.
struct PlayerAudioFrame {
  const uint8_t* data = nullptr;
  int32_t size = 0;  // samples per channel × channels × 2
  int32_t channels = 0;
  int32_t sample_rate = 0;
  uint64_t timestamp_ms = 0;
};

// One I420 picture in one buffer (Y, then U, then V) that the standard free
// releases; it belongs to the data handler when its call returns 0, and stays
// the player's otherwise.
struct PlayerVideoFrame {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  int32_t stride_y = 0;
  int32_t stride_u = 0;
  int32_t stride_v = 0;
  int32_t reserved0 = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint64_t timestamp_ms = 0;
  int32_t reserved1 = 0;
};

// Receives a player's states and events, on the player's own threads. A
// handler must not call Prepare, Start, Stop, Uninit or delete the player that
// is calling it; GetDuration is allowed.
class MediaPlayerEventHandler {
 public:
  virtual void OnStateChange(MediaPlayer* player, int32_t state) = 0;
  virtual void OnEventNotify(MediaPlayer* player, int32_t event, int32_t code) = 0;
  // The position in milliseconds, about once a second while it advances.
  virtual void OnPlayingProgress(MediaPlayer* player, uint64_t position_ms) = 0;
  // `params` is valid during the call only.
  virtual void OnCodecParamtersNotify(MediaPlayer* player, const PlayerCodecParams* params) = 0;

 protected:
  ~MediaPlayerEventHandler() = default;
};

// Receives a player's decoded media, on its playback thread. Each call
// returns 0 when the data was taken.
class MediaPlayerDataHandler {
 public:
  virtual int OnMediaPlayerVideoData(MediaPlayer* player, PlayerVideoFrame frame) = 0;
  virtual int OnMediaPlayerAudioData(MediaPlayer* player, PlayerAudioFrame frame) = 0;
  // The size and frame rate of the video as it will be delivered.
  virtual int OnMediaPlayerVideoInfoChange(MediaPlayer* player, int width, int height,
                                           int fps) = 0;

 protected:
  ~MediaPlayerDataHandler() = default;
};

// Plays one media file or URL. Operations come from one caller thread; the
// handlers are set before Prepare and cleared only after Uninit, when none of
// the player's threads runs any more. Results: 0, or -1 when refused in the
// current state. The path is opened as a file or URL, never run.
class MediaPlayer {
 public:
  // Makes the players that Create returns; replaceable so tests can stand a
  // scripted player in.
  using Factory = std::unique_ptr<MediaPlayer> (*)();

  // A new player, or null (with an error log line) when none can be made.
  static std::unique_ptr<MediaPlayer> Create();
  // Installs the factory of later Create calls; null restores the default.
  static void SetFactory(Factory factory);

  MediaPlayer() = default;
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;
  // Stops and un-initialises a player that is not idle.
  virtual ~MediaPlayer() = default;

  virtual int Init() = 0;
  // Stops playback and ends every thread of the player; always 0.
  virtual int Uninit() = 0;
  virtual void SetEventHandler(MediaPlayerEventHandler* handler) = 0;
  virtual void SetDataHandler(MediaPlayerDataHandler* handler) = 0;
  // Opens `path_or_url` on the player's read thread: PREPARED or ERROR follows.
  virtual int Prepare(const char* path_or_url) = 0;
  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int Pause() = 0;
  virtual int Resume() = 0;
  virtual int SeekTo(uint64_t position_ms) = 0;
  // Milliseconds; 0 before a source is open, -1 in a state that has none.
  virtual int64_t GetDuration() = 0;
  virtual int64_t GetCurrentPosition() = 0;
};

#endif  // UA_PLAYER_KIVRTC_MEDIA_PLAYER_H_
