// Media players: one player per index that the engine library chose, their
// states and media relayed to the library, and their video and audio
// published in place of the external camera, screen or audio source.
#include <stdlib.h>

#include <vector>

#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine_impl.h"
#include "ua/api/linux_api/linux_client_api/linux_engine_event_listener.h"
#include "ua/api/linux_api/linux_client_api/target_bitrate_table.h"
#include "ua/api/linux_api/linux_engine/include/kiv_rtc_engine.h"
#include "webrtc/rtc_base/logging.h"

// Runs the media players by index and feeds their pictures and sound into the same push functions
// as the application's external sources. A command looks up the record, changes its flags under
// `_players_mutex` and calls the player once the lock is released. Reports arrive on the players'
// threads with only a player pointer, which is turned back into an index; a player that has left
// the map is ignored. The publish flags decide whether media is pushed on or dropped, and enabling
// one player takes the source from the others that fed it.
#define ENGINE_LOG(sev) RTC_LOG_TAG(sev, "LinuxServer", "KivRtcLinuxEngine")

namespace {

using PlayersLock = rtc::MutexLock;

}  // namespace

KivRtcLinuxEngineImpl::PlayerRecord KivRtcLinuxEngineImpl::FindPlayerRecord(int index) {
  PlayersLock hold(&_players_mutex);
  auto found = _players.find(index);
  // A record without a player counts as none, so commands answer -1 for it. The shared pointer
  // handed out keeps the record alive after the lock is released.
  if (found == _players.end() || !found->second->player) return nullptr;
  return found->second;
}

int KivRtcLinuxEngineImpl::FindPlayerIndex(const MediaPlayer* player) {
  // Null is refused first because a record whose player has been reset also holds null and would
  // match it.
  if (!player) return -1;
  PlayersLock hold(&_players_mutex);
  for (const auto& [index, record] : _players) {
    if (record->player.get() == player) return index;
  }
  return -1;
}

void KivRtcLinuxEngineImpl::DestroyPlayer(PlayerRecord record) {
  // Nothing to do for a null record, which is what MediaPlayerCreate() passes when the index was
  // free.
  if (!record || !record->player) return;
  // Out of the map already: what its threads still report until Uninit has
  // joined them finds no record and is dropped.
  record->player->Uninit();
  // The handlers are cleared only after Uninit has joined the player's threads, so no report can
  // be running through them while they change.
  record->player->SetEventHandler(nullptr);
  record->player->SetDataHandler(nullptr);
  record->player.reset();
}

void KivRtcLinuxEngineImpl::DestroyAllPlayers() {
  std::map<int, PlayerRecord> players;
  {
    PlayersLock hold(&_players_mutex);
    // The swap empties the shared map in one step. Destroying from the local map needs no lock,
    // and must not hold it: a player's thread may be waiting for it in FindPlayerIndex() while
    // Uninit waits for that thread.
    players.swap(_players);
  }
  for (auto& entry : players) DestroyPlayer(std::move(entry.second));
}

int KivRtcLinuxEngineImpl::MediaPlayerCreate(int index) {
  auto record = std::make_shared<LinuxMediaPlayer>();
  record->player = MediaPlayer::Create();
  if (!record->player) {
    // No player can be made here: the index stays unknown, so every later
    // command for it answers -1 as well.
    ENGINE_LOG(LS_ERROR) << "MediaPlayerCreate" << " index: " << index
                         << " no media player available";
    return -1;
  }
  record->player->Init();
  // Set before the record enters the map; a report that comes in between finds no index and is
  // dropped.
  record->player->SetDataHandler(&_player_data);
  record->player->SetEventHandler(&_player_events);
  PlayerRecord replaced;
  {
    PlayersLock hold(&_players_mutex);
    auto found = _players.find(index);
    // An index already in use is taken over. The old record is moved out and the new one put in
    // under one lock, so no lookup finds the index empty, and the old player is destroyed after
    // the lock is released.
    if (found != _players.end()) replaced = std::move(found->second);
    _players[index] = record;
  }
  DestroyPlayer(std::move(replaced));
  return 0;
}

int KivRtcLinuxEngineImpl::MediaPlayerDestroy(int index) {
  PlayerRecord record;
  {
    PlayersLock hold(&_players_mutex);
    auto found = _players.find(index);
    if (found != _players.end()) {
      // Taken out of the map before the player is destroyed, so commands and reports stop finding
      // it first.
      record = std::move(found->second);
      _players.erase(found);
    }
  }
  if (!record) {
    ENGINE_LOG(LS_INFO) << "MediaPlayerDestroy" << " can not find the player: " << index;
    return -1;
  }
  DestroyPlayer(std::move(record));
  return 0;
}

int KivRtcLinuxEngineImpl::MediaPlayerLoadResource(int index, const std::string& url) {
  // The URL may carry credentials: only the index is logged.
  ENGINE_LOG(LS_INFO) << "MediaPlayerLoadResource" << " index: " << index;
  PlayerRecord record = FindPlayerRecord(index);
  if (!record) return -1;
  // An unknown index answers -1 and an empty URL -2; otherwise the player's own answer is
  // returned.
  if (url.empty()) return -2;
  // Handed to the player as data: it opens it as a file or URL, and nothing
  // here builds a command from it.
  return record->player->Prepare(url.c_str());
}

int KivRtcLinuxEngineImpl::MediaPlayerStart(int index) {
  PlayerRecord record = FindPlayerRecord(index);
  return record ? record->player->Start() : -1;
}

int KivRtcLinuxEngineImpl::MediaPlayerStop(int index) {
  PlayerRecord record = FindPlayerRecord(index);
  if (!record) return -1;
  {
    PlayersLock hold(&_players_mutex);
    // With the flag cleared, the next published block switches the external audio source again,
    // even if its format has not changed.
    record->audioSourceReady = false;
  }
  return record->player->Stop();
}

int KivRtcLinuxEngineImpl::MediaPlayerPause(int index) {
  PlayerRecord record = FindPlayerRecord(index);
  return record ? record->player->Pause() : -1;
}

int KivRtcLinuxEngineImpl::MediaPlayerResume(int index) {
  PlayerRecord record = FindPlayerRecord(index);
  return record ? record->player->Resume() : -1;
}

int KivRtcLinuxEngineImpl::MediaPlayerSeek(int index, uint64_t position_ms) {
  PlayerRecord record = FindPlayerRecord(index);
  return record ? record->player->SeekTo(position_ms) : -1;
}

int KivRtcLinuxEngineImpl::MediaPlayerSetVideoSource(int index, bool enable, int source_type,
                                                     int render_mode) {
  PlayerRecord record = FindPlayerRecord(index);
  if (!record) return -1;
  bool was_publishing;
  int bitrate, fps;
  {
    PlayersLock hold(&_players_mutex);
    // Worked out before the flags are overwritten, as the disable branch needs the old state. A
    // player that was not publishing gets false here and leaves the input alone.
    was_publishing = record->publishVideo && record->publishSource == source_type;
    record->publishVideo = enable;
    record->publishSource = source_type;
    if (enable) {
      // A source has one publishing player at a time. If players 1 and 2 publish to sources 0 and
      // 1, enabling player 3 on source 0 clears the flag of player 1 only; its later pictures are
      // freed without being pushed.
      for (auto& [other_index, other] : _players) {
        if (other != record && other->publishVideo && other->publishSource == source_type) {
          other->publishVideo = false;
        }
      }
    }
    bitrate = record->bitrate;
    fps = record->fps;
  }
  if (enable) {
    {
      rtc::MutexLock hold(&_mutex);
      // The player takes the source over from the application, so the application's flag for it is
      // cleared before the input is switched.
      if (source_type == 1) _screen_external_enabled = false;
      if (source_type == 0) _camera_external_enabled = false;
    }
    // Switched off first, so that an input left by the application or another player is gone
    // before the new one is set up with this render mode.
    SetExternalVideoSourceInternal(false, false, source_type, render_mode);
    SetExternalVideoSourceInternal(true, false, source_type, render_mode);
  } else if (was_publishing) {
    // Only the player that published this source gives its input up: a
    // player that did not publish it must not tear down the input another
    // player or the application is feeding.
    SetExternalVideoSourceInternal(false, false, source_type, render_mode);
  }
  // Uses the values last reported by OnMediaPlayerVideoInfoChange(), both 0 until the first
  // report.
  UpdateBitrateInfo(bitrate, fps, source_type);
  return 0;
}

int KivRtcLinuxEngineImpl::MediaPlayerEnableAudioSource(int index, bool enable) {
  PlayerRecord record = FindPlayerRecord(index);
  if (!record) return -1;
  {
    PlayersLock hold(&_players_mutex);
    record->publishAudio = enable;
    // Reset on enabling and disabling alike, so the first block published afterwards always goes
    // through the source switch in OnMediaPlayerAudioData(). The switch waits for that block
    // because only the block tells the sample rate and channels.
    record->audioSourceReady = false;
    if (enable) {
      for (auto& [other_index, other] : _players) {
        // There is one external audio stream, so every other player loses its flag, with no source
        // to compare as there is for video.
        if (other != record) other->publishAudio = false;
      }
    }
  }
  if (enable) {
    rtc::MutexLock hold(&_mutex);
    _audio_external_enabled = false;
  }
  return 0;
}

int KivRtcLinuxEngineImpl::MediaPlayerSetVolume(int index, int volume) {
  PlayerRecord record = FindPlayerRecord(index);
  if (!record) return -1;
  bool publishing;
  {
    PlayersLock hold(&_players_mutex);
    // Kept even when the player is not publishing: a volume of 30 set now is applied when its
    // first published block switches the source.
    record->volume = volume;
    publishing = record->publishAudio;
  }
  if (publishing) SetExternalAudioVolume(volume);
  return 0;
}

void KivRtcLinuxEngineImpl::UpdatePlayersBitrate() {
  struct Cap {
    int bitrate, fps, source;
  };
  std::vector<Cap> caps;
  {
    PlayersLock hold(&_players_mutex);
    for (const auto& [index, record] : _players) {
      // Copied out so that UpdateBitrateInfo() is called without `_players_mutex`, which is never
      // held together with another engine lock.
      if (record->publishVideo) caps.push_back({record->bitrate, record->fps, record->publishSource});
    }
  }
  for (const Cap& cap : caps) UpdateBitrateInfo(cap.bitrate, cap.fps, cap.source);
}

// ---- The players' reports, on their own threads ----

void KivRtcLinuxEngineImpl::PlayerEvents::OnStateChange(MediaPlayer* player, int32_t state) {
  if (!player) return;
  const int index = engine_->FindPlayerIndex(player);
  ENGINE_LOG(LS_INFO) << "OnStateChange" << " index: " << index << ", state: " << state;
  if (index < 0 || !engine_->_listener) return;
  engine_->_listener->OnMediaPlayerStateChanged(index, state);
  if (state == kMediaPlayerStatePrepared) {
    const int64_t duration = player->GetDuration();
    // A negative duration cast to unsigned would turn into a huge number, so -1 is reported as 0.
    engine_->_listener->OnMediaPlayerDurationReceived(
        index, duration > 0 ? static_cast<uint64_t>(duration) : 0);
  }
}

void KivRtcLinuxEngineImpl::PlayerEvents::OnEventNotify(MediaPlayer* player, int32_t event,
                                                        int32_t code) {
  if (!player) return;
  const int index = engine_->FindPlayerIndex(player);
  ENGINE_LOG(LS_INFO) << "OnEventNotify" << " index: " << index << ", event: " << event
                      << ", arg: " << code;
  if (index < 0 || !engine_->_listener) return;
  engine_->_listener->OnMediaPlayerEvent(index, event, code);
}

void KivRtcLinuxEngineImpl::PlayerEvents::OnPlayingProgress(MediaPlayer* player,
                                                            uint64_t position_ms) {
  // No null check is needed here: FindPlayerIndex() answers -1 for a null player.
  const int index = engine_->FindPlayerIndex(player);
  if (index < 0 || !engine_->_listener) return;
  engine_->_listener->OnMediaPlayerPlayingProgress(index, position_ms);
}

void KivRtcLinuxEngineImpl::PlayerEvents::OnCodecParamtersNotify(
    MediaPlayer* player, const PlayerCodecParams* params) {
  if (!player || !params) return;
  const int index = engine_->FindPlayerIndex(player);
  ENGINE_LOG(LS_INFO) << "OnCodecParamtersNotify" << " index: " << index
                      << ", channels:" << params->channels
                      << ", sampleRate:" << params->sample_rate
                      << ", frameSize:" << params->frame_size;
  if (index < 0) return;
  // Applied before `_audio_type` is read, so the log line below shows the type in force
  // afterwards.
  engine_->ApplyAudioProfile(params->channels);
  int audio_type;
  {
    rtc::MutexLock hold(&engine_->_mutex);
    audio_type = engine_->_audio_type;
  }
  ENGINE_LOG(LS_INFO) << "OnCodecParamtersNotify" << " sampleRate: " << params->sample_rate
                      << ", channels: " << params->channels << ", _audio_type " << audio_type;
}

int KivRtcLinuxEngineImpl::PlayerData::OnMediaPlayerVideoData(MediaPlayer* player,
                                                              PlayerVideoFrame frame) {
  const int index = engine_->FindPlayerIndex(player);
  PlayerRecord record = index < 0 ? nullptr : engine_->FindPlayerRecord(index);
  // The answer also settles who owns the picture: with 0 it has been freed here, with anything
  // else it stays with the player. The record can be null even for a valid index if the player was
  // removed between the two lookups.
  if (!record) return -1;
  bool publishing;
  int source;
  {
    PlayersLock hold(&engine_->_players_mutex);
    publishing = record->publishVideo;
    source = record->publishSource;
  }
  if (!publishing) {
    // Not publishing is no refusal: the 0 below tells the player that its picture was taken, so it
    // has to be freed here.
    free(frame.data);
    return 0;
  }
  KivRTCVideoFrame video = {};
  video.format = 1;  // I420
  video.buffer_type = 0;
  video.data = frame.data;
  video.data_length = frame.size;
  video.stride_y = frame.stride_y;
  video.stride_u = frame.stride_u;
  video.stride_v = frame.stride_v;
  video.width = frame.width;
  video.height = frame.height;
  video.rotation = 0;
  video.timestamp = static_cast<int64_t>(frame.timestamp_ms);
  const int result = engine_->PushExternalVideoFrame(&video, source);
  // The SDK input copies what it takes, so a taken picture is freed here.
  // A refused one is answered with the refusal and left to the player, which
  // frees it itself: freeing it here as well would free it twice.
  if (result == 0) free(frame.data);
  return result;
}

int KivRtcLinuxEngineImpl::PlayerData::OnMediaPlayerAudioData(MediaPlayer* player,
                                                              PlayerAudioFrame frame) {
  const int index = engine_->FindPlayerIndex(player);
  PlayerRecord record = index < 0 ? nullptr : engine_->FindPlayerRecord(index);
  if (!record) return -1;
  {
    // The check and the switch are one step against another switch; the
    // SDK core is called with neither the engine's nor the players' lock.
    rtc::MutexLock switching(&engine_->_audio_source_mutex);
    bool ready;
    int volume;
    {
      PlayersLock players(&engine_->_players_mutex);
      // Checked before any switch, so a player that does not publish cannot change the format of
      // the stream another one feeds.
      if (!record->publishAudio) return 0;
      ready = record->audioSourceReady;
      volume = record->volume;
    }
    bool same_format;
    {
      rtc::MutexLock hold(&engine_->_mutex);
      // With the initial 1 channel at 16000, a block of 2 channels at 48000 differs and causes a
      // switch; the new format is then stored, and the next block like it goes straight to the
      // push.
      same_format = frame.channels == engine_->_audio_channels &&
                    frame.sample_rate == engine_->_audio_sample_rate;
    }
    if (!ready || !same_format) {
      const unsigned rate = static_cast<unsigned>(frame.sample_rate);
      const unsigned channels = static_cast<unsigned>(frame.channels);
      engine_->SetExternalAudioSourceInternal(false, rate, channels);
      engine_->SetExternalAudioSourceInternal(true, rate, channels);
      // Comes after the source is switched on, so the new stream gets the volume kept in this
      // player's record.
      engine_->SetExternalAudioVolume(volume);
      {
        rtc::MutexLock hold(&engine_->_mutex);
        engine_->_audio_channels = frame.channels;
        engine_->_audio_sample_rate = frame.sample_rate;
      }
      {
        PlayersLock players(&engine_->_players_mutex);
        // Set only once the switch is done and the format stored; until then a block would go
        // through the switch again.
        record->audioSourceReady = true;
      }
      ENGINE_LOG(LS_INFO) << "OnMediaPlayerAudioData" << " update audio source sampleRate "
                          << frame.sample_rate << ", audioSample.channels " << frame.channels;
    }
  }
  return engine_->PushExternalAudioFrame(frame.data, static_cast<unsigned>(frame.size),
                                         frame.timestamp_ms);
}

int KivRtcLinuxEngineImpl::PlayerData::OnMediaPlayerVideoInfoChange(MediaPlayer* player,
                                                                    int width, int height,
                                                                    int fps) {
  const int index = engine_->FindPlayerIndex(player);
  PlayerRecord record = index < 0 ? nullptr : engine_->FindPlayerRecord(index);
  if (!record) return -1;
  int lower = 0, upper = 0;
  GetTargetBitrateRange(width, height, fps, &lower, &upper);
  // The factor is 1024, not 1000: a lower bound of 800 becomes 819200.
  const int min_bitrate = lower * 1024;
  const int max_bitrate = upper * 1024;
  bool publishing;
  int source;
  {
    PlayersLock hold(&engine_->_players_mutex);
    // Stored whether or not the player publishes, so MediaPlayerSetVideoSource() and
    // UpdatePlayersBitrate() can use the values later.
    record->bitrate = min_bitrate;
    record->fps = fps;
    publishing = record->publishVideo;
    source = record->publishSource;
  }
  if (publishing) engine_->UpdateBitrateInfo(min_bitrate, fps, source);
  if (engine_->_listener) engine_->_listener->OnMediaPlayerVideoInfoChanged(index, width, height, fps);
  ENGINE_LOG(LS_INFO) << "OnMediaPlayerVideoInfoChange" << " width=" << width
                      << ", height=" << height << ", fps=" << fps << ",minBitrate=" << min_bitrate
                      << ",maxBitrate=" << max_bitrate
                      << ",linuxMediaPlayer->publishSource=" << source;
  return 0;
}
