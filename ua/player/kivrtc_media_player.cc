#include "ua/player/kivrtc_media_player.h"

#include <atomic>

#include "webrtc/rtc_base/logging.h"

namespace {

// The FFmpeg-based player comes with the local media stack; until then no
// player can be made, and saying so is the honest answer.
std::unique_ptr<MediaPlayer> CreateUnavailablePlayer() {
  RTC_LOG(LS_ERROR) << "MediaPlayer::Create() the FFmpeg media player is not available yet";
  return nullptr;
}

std::atomic<MediaPlayer::Factory> g_factory{&CreateUnavailablePlayer};

}  // namespace

std::unique_ptr<MediaPlayer> MediaPlayer::Create() { return g_factory.load()(); }

void MediaPlayer::SetFactory(Factory factory) {
  g_factory = factory ? factory : &CreateUnavailablePlayer;
}
