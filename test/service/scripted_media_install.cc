// Linked into the scripted-media service program only: its provider then
// makes real peer connections over the scripted media engine, where the real
// program has none yet.
#include "test/scripted_media/scripted_media_engine.h"

namespace {

struct InstallScriptedMedia {
  InstallScriptedMedia() { kiv_test::InstallScriptedMediaProviderFactory(); }
} g_install_scripted_media;

}  // namespace
