/*
 * Keeps the process's one engine, the factory that builds it on demand, and the h5 flag, which
 * must be set before GetInstance because the default engine's constructor already creates the SDK
 * core with it.
 */
#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine.h"

#include "ua/api/linux_api/linux_client_api/kiv_rtc_linux_engine_impl.h"

namespace {

KivRtcLinuxEngine* CreateDefaultEngine(LinuxEngineEventListener* listener,
                                       const std::string& global_config) {
  return new KivRtcLinuxEngineImpl(listener, global_config);
}

// Written only by the carrier's construction and teardown (and by tests
// before that), while no other thread uses the engine.
bool g_h5_mode = false;
KivRtcLinuxEngine* g_instance = nullptr;
KivRtcLinuxEngine::Factory g_factory = &CreateDefaultEngine;

}  // namespace

void KivRtcLinuxEngine::SetH5Mode(bool h5_mode) { g_h5_mode = h5_mode; }

bool KivRtcLinuxEngine::H5Mode() { return g_h5_mode; }

KivRtcLinuxEngine* KivRtcLinuxEngine::GetInstance(LinuxEngineEventListener* listener,
                                                  const std::string& global_config) {
  // A factory that returns null leaves the pointer null, so the next call tries again.
  if (!g_instance) g_instance = g_factory(listener, global_config);
  return g_instance;
}

void KivRtcLinuxEngine::DestroyInstance() {
  delete g_instance;
  // Without this, the next GetInstance would return the deleted engine.
  g_instance = nullptr;
}

void KivRtcLinuxEngine::SetFactory(Factory factory) {
  // Null restores the default; an engine already built stays until DestroyInstance.
  g_factory = factory ? factory : &CreateDefaultEngine;
}
