#include "webrtc/call/process_call_services.h"

#include <gtest/gtest.h>

#include <memory>

#include "test/support/capturing_log_sink.h"
#include "webrtc/call/send_side/send_transport_controller.h"
#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"
#include "webrtc/modules/rtp_rtcp/source/audio_dynamic_control/process_audio_dynamic_control.h"

namespace webrtc {
namespace {

// Production calls, the Opus encoders and the congestion controllers all
// reach the one process-wide control.
TEST(ProcessCallServicesTest, CallsReachTheProcessAudioDynamicControl) {
  AudioDynamicControlImpl* control = ProcessAudioDynamicControl();
  const CallFactoryServices services = ProcessCallFactoryServices();
  EXPECT_EQ(static_cast<AudioBandwidthControl*>(control), services.audio_control);
  EXPECT_EQ(static_cast<BitrateControllerImpl::ReportedLossSink*>(control),
            services.reported_loss_sink);
  EXPECT_EQ(static_cast<GccSendSideController::CongestionLossSink*>(control),
            services.congestion_loss_sink);

  kiv_test::CapturingLogSink log;
  std::unique_ptr<Call> call = CreateCallFactory(services)->CreateCall(Call::Config{});
  ASSERT_TRUE(call);
  EXPECT_FALSE(log.Contains("no audio dynamic control"));
}

// The loss-based estimate rises only on the video loss the process-wide
// estimator measures: production calls give it to their controller and
// to their video RTP senders (through the send transport controller).
TEST(ProcessCallServicesTest, CallsReachTheProcessLossBasedEstimator) {
  const CallFactoryServices services = ProcessCallFactoryServices();
  ASSERT_NE(nullptr, services.loss_estimator);
  EXPECT_EQ(GetLossBasedEstimator(), services.loss_estimator);
  EXPECT_EQ(services.loss_estimator, ProcessCallFactoryServices().loss_estimator);
  std::unique_ptr<SendTransportController> transport = CreateSendTransportController(
      Clock::GetRealTimeClock(), nullptr, CallSwitches{}, services);
  EXPECT_EQ(static_cast<LossBasedEstimator*>(services.loss_estimator), transport->LossEstimator());
}

}  // namespace
}  // namespace webrtc
