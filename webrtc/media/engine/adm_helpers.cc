/*
 * Moves capture or playout to device 0 in a fixed order: stop if running, select the device, open
 * it, match its stereo support, then restart. The running state is read before anything is
 * stopped, because it decides at the end whether to restart. A device that cannot be selected ends
 * the call, while microphone, speaker, channel and stereo failures are only logged.
 */
#include "webrtc/media/engine/adm_helpers.h"

#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace adm_helpers {

void SetRecordingDevice(AudioDeviceModuleImpl* adm) {
  const bool was_recording = adm->Recording();
  // Capture that cannot be stopped ends the call before any setting is touched.
  if (was_recording && adm->StopRecording() != 0) {
    RTC_LOG(LS_ERROR) << "Unable to stop recording.";
    return;
  }
  if (adm->SetRecordingChannel(AudioDeviceModuleImpl::kChannelBoth) != 0)
    RTC_LOG(LS_ERROR) << "Unable to set recording channel to kChannelBoth.";
  if (adm->SetRecordingDevice(static_cast<uint16_t>(0)) != 0) {
    RTC_LOG(LS_ERROR) << "Unable to set recording device.";
    return;
  }
  if (adm->InitMicrophone() != 0)
    RTC_LOG(LS_ERROR) << "Unable to access microphone.";
  // Stays false if the query leaves it alone, in which case mono is requested.
  bool available = false;
  if (adm->StereoRecordingIsAvailable(&available) != 0)
    RTC_LOG(LS_ERROR) << "Failed to query stereo recording.";
  if (adm->SetStereoRecording(available) != 0)
    RTC_LOG(LS_ERROR) << "Failed to set stereo recording mode.";
  // Capture that was idle is set up but not started; a restart has to initialise before it starts.
  if (was_recording) {
    if (adm->InitRecording() != 0) {
      RTC_LOG(LS_ERROR) << "Failed to initialize recording.";
      return;
    }
    if (adm->StartRecording() != 0) {
      RTC_LOG(LS_ERROR) << "Failed to start recording.";
      return;
    }
  }
  RTC_LOG(LS_INFO) << "Set recording device.";
}

// Unlike capture, a playout that does not stop is logged and set up anyway.
void SetPlayoutDevice(AudioDeviceModuleImpl* adm) {
  const bool was_playing = adm->Playing();
  // was_playing keeps its value after a failed stop, so playout is still initialised and started
  // below.
  if (was_playing && adm->StopPlayout() != 0)
    RTC_LOG(LS_ERROR) << "Unable to stop playout.";
  if (adm->SetPlayoutDevice(static_cast<uint16_t>(0)) != 0) {
    RTC_LOG(LS_ERROR) << "Unable to set playout device.";
    return;
  }
  if (adm->InitSpeaker() != 0)
    RTC_LOG(LS_ERROR) << "Unable to access speaker.";
  bool available = false;
  if (adm->StereoPlayoutIsAvailable(&available) != 0)
    RTC_LOG(LS_ERROR) << "Failed to query stereo playout.";
  if (adm->SetStereoPlayout(available) != 0)
    RTC_LOG(LS_ERROR) << "Failed to set stereo playout mode.";
  if (was_playing) {
    if (adm->InitPlayout() != 0) {
      RTC_LOG(LS_ERROR) << "Failed to initialize playout.";
      return;
    }
    if (adm->StartPlayout() != 0) {
      RTC_LOG(LS_ERROR) << "Failed to start playout.";
      return;
    }
  }
  // Also reached after a logged speaker or stereo failure.
  RTC_LOG(LS_INFO) << "Set playout device.";
}

}  // namespace adm_helpers
}  // namespace webrtc
