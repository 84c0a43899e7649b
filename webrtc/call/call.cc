/*
 * Builds calls and wires together the send-side transport each one uses. CreateCall takes the
 * real-time clock, has CreateSendTransportController assemble the packet router and both
 * congestion controllers, and moves the result into a CallImpl. The services given to
 * CreateCallFactory are kept in the factory and used for each call it creates.
 */
#include "webrtc/call/call.h"

#include <utility>

#include "webrtc/audio/packet_loss_tracker/twcc_packet_loss_tracker_impl.h"
#include "webrtc/call/call_impl.h"
#include "webrtc/call/send_side/send_transport_controller.h"
#include "webrtc/modules/bitrate_controller_lib/loss_based_estimator_impl.h"
#include "webrtc/modules/congestion_controller/bbr_send_side/send_side_congestion_controller_bbr.h"
#include "webrtc/modules/congestion_controller/gcc/send_side_congestion_controller_gcc.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

// The delay-based controller's feedback adapter keeps its loss figures
// with the tracker the audio send streams use.
std::unique_ptr<TwccPacketLossTracker> MakeLossTracker(int64_t window_ms, int64_t min_acked_packets,
                                                       int64_t min_acked_pairs) {
  // A plain function, so that its address can be handed to the delay-based controller, which then
  // chooses the window and minimum counts itself.
  return std::make_unique<TwccPacketLossTrackerImpl>(window_ms, min_acked_packets, min_acked_pairs);
}

class CallFactory : public CallFactoryInterface {
 public:
  explicit CallFactory(const CallFactoryServices& services) : services_(services) {}

  std::unique_ptr<Call> CreateCall(const Call::Config& config) override {
    const Clock* clock = Clock::GetRealTimeClock();
    CallImpl::Dependencies dependencies;
    dependencies.clock = clock;
    dependencies.switches = config.switches;
    dependencies.audio_control = services_.audio_control;
    // The transport gets the same clock as the call, so both measure time on one scale.
    dependencies.transport =
        CreateSendTransportController(clock, config.event_log, config.switches, services_);
    // Missing audio state or audio control is only logged; the call is still created, with reduced
    // audio function.
    if (!config.audio_state)
      RTC_LOG(LS_WARNING) << "CreateCall: no audio state, so the call makes no audio streams.";
    if (!services_.audio_control)
      RTC_LOG(LS_WARNING) << "CreateCall: no audio dynamic control; audio takes no share of the "
                             "estimate.";
    return std::make_unique<CallImpl>(config, std::move(dependencies));
  }

 private:
  // Held by value, so the caller's struct need not outlive the factory.
  const CallFactoryServices services_;
};

}  // namespace

std::unique_ptr<SendTransportController> CreateSendTransportController(
    const Clock* clock, RtcEventLog* event_log, const CallSwitches& switches,
    const CallFactoryServices& services) {
  // The router comes first because both controllers take its raw pointer. Moving the unique_ptr
  // into the transport controller later does not change the address they hold.
  auto router = std::make_unique<RtpModuleRouter>();
  // One set of pacer switches goes to both controllers, so their pacing is configured alike.
  PacedSenderImpl::Switches pacer;
  pacer.enable_bbr = switches.enable_bbr;
  pacer.enable_audio_bw_adpt = switches.enable_audio_bw_adpt;

  GccSendSideController::Dependencies gcc_dependencies;
  gcc_dependencies.clock = clock;
  gcc_dependencies.packet_router = router.get();
  gcc_dependencies.reported_loss_sink = services.reported_loss_sink;
  gcc_dependencies.congestion_loss_sink = services.congestion_loss_sink;
  gcc_dependencies.make_loss_tracker = &MakeLossTracker;
  gcc_dependencies.loss_estimator = services.loss_estimator;
  GccSendSideController::Switches gcc_switches;
  gcc_switches.pacer = pacer;
  gcc_switches.bitrate.enable_audio_bw_adpt = switches.enable_audio_bw_adpt;
  gcc_switches.bitrate.enable_bw_alloc_adjust = switches.enable_bw_alloc_adjust;
  auto gcc = std::make_unique<GccSendSideController>(gcc_dependencies, gcc_switches);
  // Both controllers are built whatever the switch says; it only decides the flag passed below,
  // which is true when enable_bbr reads as exactly 1.
  auto bbr = std::make_unique<BbrSendSideController>(clock, event_log, router.get(), pacer);
  return std::make_unique<SendTransportController>(std::move(router), std::move(gcc), std::move(bbr),
                                                   CallSwitches::Read(switches.enable_bbr) == 1,
                                                   services.loss_estimator);
}

std::unique_ptr<CallFactoryInterface> CreateCallFactory(const CallFactoryServices& services) {
  return std::unique_ptr<CallFactoryInterface>(new CallFactory(services));
}

}  // namespace webrtc
