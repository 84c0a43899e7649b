#include "webrtc/modules/audio_processing/stand_in_submodules.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {


void LogStandIn(const char* name) {
  RTC_LOG(LS_INFO) << name << ": processing is not available yet; settings are kept, the audio "
                              "passes unchanged.";
}

}  // namespace

StandInNoiseSuppression::StandInNoiseSuppression() { LogStandIn("Noise suppression"); }
int StandInNoiseSuppression::Enable(bool enable) {
  enabled_ = enable;
  return 0;
}

StandInCaptureStage::StandInCaptureStage(const char* name) { LogStandIn(name); }

}  // namespace webrtc
