/*
 * Keeps one microphone volume under the capture lock. The caller's two methods and the manager's
 * two read and write the same number, so each side gets whatever was written last, and none of it
 * is forwarded to real_.
 */
#include "webrtc/modules/audio_processing/experimental_agc_gain_control_proxy.h"

namespace webrtc {

ExperimentalAgcGainControlProxy::ExperimentalAgcGainControlProxy(
    GainControl* gain_control, rtc::CriticalSection* capture_lock)
    : real_(gain_control), capture_lock_(capture_lock) {}

int ExperimentalAgcGainControlProxy::set_stream_analog_level(int level) {
  rtc::CritScope capture(capture_lock_);
  volume_ = level;
  return 0;
}

int ExperimentalAgcGainControlProxy::analog_level() { return GetMicVolume(); }

void ExperimentalAgcGainControlProxy::SetMicVolume(int volume) {
  rtc::CritScope capture(capture_lock_);
  volume_ = volume;
}

int ExperimentalAgcGainControlProxy::GetMicVolume() {
  rtc::CritScope capture(capture_lock_);
  return volume_;
}

}  // namespace webrtc
