// The send stream over the send side a production call builds: whichever
// controller is in charge, the transport-wide loss of its feedback reaches
// the stream's channel, and the delay-based controller keeps loss figures of
// its own for the audio dynamic control.

#include <atomic>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/audio/audio_send_stream.h"
#include "webrtc/audio/audio_stream_services_for_test.h"
#include "webrtc/call/call.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_feedback_observers.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet/transport_feedback.h"

namespace webrtc {
namespace {

constexpr uint32_t kStreamSsrc = 1234;
constexpr int kTransportWideExtensionId = 5;
// Sixty packets clear both thresholds of the stream, kLossMinAckedPackets (50) and
// kLossMinAckedPairs (40); with fewer than 50 the plain loss rate would not be reported at all.
constexpr uint16_t kPackets = 60;

class RecordedCongestionLoss : public GccSendSideController::CongestionLossSink {
 public:
  void OnCongestionControllerLoss(float loss) override { losses.push_back(loss); }
  std::vector<float> losses;
};

TEST(AudioSendStreamControllersTest, TransportWideLossReachesTheChannelWithEitherController) {
  for (const bool use_bbr : {false, true}) {
    SCOPED_TRACE(use_bbr ? "BBR" : "delay-based");
    test::AudioStreamServices services;
    RecordedCongestionLoss congestion_loss;
    CallFactoryServices call_services;
    call_services.congestion_loss_sink = &congestion_loss;
    // Handed over by address, so it is declared before the transport and destroyed after it.
    std::atomic<int> enable_bbr{use_bbr ? 1 : 0};
    CallSwitches switches;
    switches.enable_bbr = &enable_bbr;
    const std::unique_ptr<SendTransportController> transport =
        CreateSendTransportController(&services.clock_, nullptr, switches, call_services);
    // Stops the run at once if the switch did not select the intended controller, since the loss
    // checks below would otherwise prove the wrong one.
    ASSERT_EQ(use_bbr, transport->UsesBbr());
    services.context_.transport = transport.get();

    AudioSendStream::Config config;
    config.rtp.ssrc = kStreamSsrc;
    config.voe_channel_id = services.channel_id_;
    config.rtp.extensions.push_back(
        {RtpExtension::kTransportSequenceNumberUri, kTransportWideExtensionId});
    // Built after the transport, and so destroyed before it, which lets the stream leave the
    // controller's observers while the controller still exists.
    auto stream = std::make_unique<internal::AudioSendStream>(
        config, services.audio_state_.get(), services.Proxy(), services.context_, nullptr,
        &services.clock_);

    // 60 packets 10 ms apart, every tenth lost (5, 15, ...): 6 of 60.
    TransportFeedbackObserver* feedback_observer = transport->FeedbackObserver();
    for (uint16_t seq = 0; seq < kPackets; ++seq) {
      feedback_observer->AddPacket(kStreamSsrc, seq, 200, PacedPacketInfo());
      transport->SendSideController()->OnSentPacket(
          rtc::SentPacket(seq, services.clock_.TimeInMilliseconds()));
      services.clock_.AdvanceTimeMilliseconds(10);
    }
    rtcp::TransportFeedback feedback;
    const int64_t base_us = services.clock_.TimeInMicroseconds();
    feedback.SetBase(0, base_us);
    for (uint16_t seq = 0; seq < kPackets; ++seq) {
      // Sequence numbers 5, 15, 25, 35, 45 and 55 are left out of the feedback, which is how a
      // loss is reported. Each has received neighbours, so no two losses are adjacent.
      if (seq % 10 != 5) ASSERT_TRUE(feedback.AddReceivedPacket(seq, base_us + seq * 10000));
    }
    feedback_observer->OnTransportFeedback(feedback);

    ASSERT_FALSE(services.channel_.loss_rates.empty());
    EXPECT_FLOAT_EQ(0.1f, services.channel_.loss_rates.back());
    ASSERT_FALSE(services.channel_.recoverable_loss_rates.empty());
    // Sixty packets form 59 neighbouring pairs, and in six of them a lost packet is followed by a
    // received one. The divisor is therefore 59, not 60.
    EXPECT_FLOAT_EQ(6.0f / 59, services.channel_.recoverable_loss_rates.back());
    if (!use_bbr) {
      // The sink is checked for the delay-based controller alone; the BBR run makes no claim about
      // it.
      ASSERT_FALSE(congestion_loss.losses.empty());
      EXPECT_FLOAT_EQ(0.1f, congestion_loss.losses.back()) << "the adapter's short window";
    }
  }
}

}  // namespace
}  // namespace webrtc
