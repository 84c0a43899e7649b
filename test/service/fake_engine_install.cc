// Linked into the fake-engine service program only: the carrier then builds
// a FakeLinuxEngine where the real program builds its own engine.
#include "test/service/fake_linux_engine.h"

namespace {

struct InstallFakeEngine {
  InstallFakeEngine() { KivRtcLinuxEngine::SetFactory(&CreateFakeLinuxEngine); }
} g_install_fake_engine;

}  // namespace
