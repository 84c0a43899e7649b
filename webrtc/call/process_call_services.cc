#include "webrtc/call/process_call_services.h"

#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/process_audio_dynamic_control.h"

namespace webrtc {

CallFactoryServices ProcessCallFactoryServices() {
  AudioDynamicControlImpl* control = ProcessAudioDynamicControl();
  CallFactoryServices services;
  services.audio_control = control;
  services.reported_loss_sink = control;
  services.congestion_loss_sink = control;
  return services;
}

}  // namespace webrtc
