// Linked into the scripted-player service program only: its engine then
// makes scripted players where the real program makes FFmpeg ones.
#include "ua/player/test_support/scripted_media_player.h"

namespace {

struct InstallScriptedPlayer {
  InstallScriptedPlayer() { MediaPlayer::SetFactory(&ScriptedMediaPlayer::Create); }
} g_install_scripted_player;

}  // namespace
