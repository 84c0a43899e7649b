#include "webrtc/call/process_call_services.h"

#include <gtest/gtest.h>

#include <memory>

#include "test/support/capturing_log_sink.h"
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

}  // namespace
}  // namespace webrtc
