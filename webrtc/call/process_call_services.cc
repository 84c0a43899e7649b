#include "webrtc/call/process_call_services.h"

#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/process_audio_dynamic_control.h"

namespace webrtc {
namespace {

// Made once and kept for the process's life: every call's controller and
// RTP senders hold it.
LossBasedEstimatorImpl* ProcessLossBasedEstimator() {
  static LossBasedEstimatorImpl* const estimator = [] {
    if (!GetLossBasedEstimator()) InitLossBasedEstimator();
    return GetLossBasedEstimator();
  }();
  return estimator;
}

}  // namespace

CallFactoryServices ProcessCallFactoryServices() {
  AudioDynamicControlImpl* control = ProcessAudioDynamicControl();
  CallFactoryServices services;
  services.audio_control = control;
  services.reported_loss_sink = control;
  services.congestion_loss_sink = control;
  services.loss_estimator = ProcessLossBasedEstimator();
  return services;
}

}  // namespace webrtc
