/*
 * Builds the one AudioDynamicControlImpl of the process on first use, wired to the real clock and
 * the process-wide switches.
 */
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/process_audio_dynamic_control.h"

#include "webrtc/api/call_server_switches.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {

AudioDynamicControlImpl* ProcessAudioDynamicControl() {
  // The static makes concurrent first calls build it once, and it is never deleted, so the
  // returned pointer stays valid until the process ends.
  static AudioDynamicControlImpl* const control = [] {
    CallServerSwitches& server = GetCallServerSwitches();
    AudioDynamicControlImpl::Switches switches;
    switches.enable_audio_bw_adpt = &server.enable_audio_bw_adpt;
    switches.enable_bw_alloc_adjust = &server.enable_bw_alloc_adjust;
    switches.engine_mode = &KivGlobalConfig::EngineMode();
    auto* made = new AudioDynamicControlImpl(Clock::GetRealTimeClock(), switches);
    AudioDynamicControlGlobal.store(made);
    return made;
  }();
  return control;
}

}  // namespace webrtc
