/*
 * Holds the process-wide factory that Create calls; it is atomic, so SetFactory may swap it while
 * another thread is creating a player.
 */
#include "ua/player/kivrtc_media_player.h"

#include <atomic>

#include "ua/player/ff_media_player.h"

namespace {

std::unique_ptr<MediaPlayer> CreateFFMediaPlayer() { return std::make_unique<FFMediaPlayer>(); }

std::atomic<MediaPlayer::Factory> g_factory{&CreateFFMediaPlayer};

}  // namespace

std::unique_ptr<MediaPlayer> MediaPlayer::Create() { return g_factory.load()(); }

void MediaPlayer::SetFactory(Factory factory) {
  g_factory = factory ? factory : &CreateFFMediaPlayer;
}
