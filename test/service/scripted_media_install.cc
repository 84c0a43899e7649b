// Linked into the scripted-media service program only: its provider then
// makes real peer connections over the scripted media engine, and its local
// media gives publish sinks, where the real program has neither yet.
#include "test/scripted_media/scripted_device_manager.h"
#include "test/scripted_media/scripted_media_engine.h"

namespace {

struct InstallScriptedMedia {
  InstallScriptedMedia() {
    kiv_test::InstallScriptedMediaProviderFactory();
    kiv_test::InstallScriptedDeviceManager();
  }
} g_install_scripted_media;

}  // namespace
