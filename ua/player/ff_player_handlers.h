#ifndef UA_PLAYER_FF_PLAYER_HANDLERS_H_
#define UA_PLAYER_FF_PLAYER_HANDLERS_H_

#include <cstdint>

#include "ua/player/kivrtc_media_player.h"

// Messages of FFPlayerEventHandler::OnMsgNotify (msg, arg).
constexpr int kFfpMsgError = 100;             // arg kMediaPlayerErrorStreamFailed
constexpr int kFfpMsgCompleted = 300;         // arg 0
constexpr int kFfpMsgBufferingStart = 500;    // arg 0
constexpr int kFfpMsgBufferingEnd = 501;      // arg 0
constexpr int kFfpMsgSeekComplete = 600;      // arg 0, also after a failed seek
constexpr int kFfpMsgPlaybackStateChanged = 700;  // arg the new state

// The pipeline's states and messages; called on the pipeline's threads.
class FFPlayerEventHandler {
 public:
  virtual void OnMsgNotify(int msg, int arg) = 0;
  // `params` is valid during the call only.
  virtual void OnCodecMsgNotify(const PlayerCodecParams* params) = 0;

 protected:
  ~FFPlayerEventHandler() = default;
};

// The pipeline's decoded media; each call returns 0 when the data was taken.
class FFPlayerDataHandler {
 public:
  virtual int OnVideoData(PlayerVideoFrame frame) = 0;
  virtual int OnAudioData(PlayerAudioFrame frame) = 0;
  // The result is not used.
  virtual int OnVideoInfoChange(int width, int height, int fps) = 0;

 protected:
  ~FFPlayerDataHandler() = default;
};

// The state's name as the logs give it.
const char* FFPlayerStateName(int32_t state);

#endif  // UA_PLAYER_FF_PLAYER_HANDLERS_H_
