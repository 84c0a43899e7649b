/*
 * Stores the gain control's settings and reports success for each, with no effect on audio.
 */
#include "webrtc/modules/audio_processing/stand_in_submodules.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {


void LogStandIn(const char* name) {
  RTC_LOG(LS_INFO) << name << ": processing is not available yet; settings are kept, the audio "
                              "passes unchanged.";
}

}  // namespace

StandInGainControl::StandInGainControl() { LogStandIn("Gain control"); }
int StandInGainControl::Enable(bool enable) {
  enabled_ = enable;
  return 0;
}
// The level is kept without a range check, and stream_analog_level() returns it as it was set.
int StandInGainControl::set_stream_analog_level(int level) {
  analog_level_ = level;
  return 0;
}

}  // namespace webrtc
