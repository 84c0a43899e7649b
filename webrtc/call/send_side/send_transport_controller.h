#ifndef WEBRTC_CALL_SEND_SIDE_SEND_TRANSPORT_CONTROLLER_H_
#define WEBRTC_CALL_SEND_SIDE_SEND_TRANSPORT_CONTROLLER_H_

#include <memory>

#include "webrtc/modules/congestion_controller/include/send_side_congestion_controller.h"
#include "webrtc/modules/pacing/rtp_module_router.h"

namespace webrtc {

class LossBasedEstimator;

class PacedSenderImpl;
class TransportFeedbackObserver;

// The send side of one call: the packet router and both send-side
// congestion controllers (delay-based and BBR), side by side for the
// call's life. Which one is in charge is decided once, at construction,
// from the BBR switch: the call registers its observer and process-thread
// modules on that controller, and a choice read again later would hand
// streams made after a switch flip a pacer no thread runs. Accessors take
// no lock and may be called from any thread.
class SendTransportController {
 public:
  // `router` is what both controllers send through; it is destroyed last.
  // `use_bbr` is the BBR switch's value at the call's construction == 1.
  // `loss_estimator` (borrowed, may be null) is what the video RTP senders
  // report their packets to.
  SendTransportController(std::unique_ptr<RtpModuleRouter> router,
                          std::unique_ptr<SendSideCongestionController> gcc_controller,
                          std::unique_ptr<SendSideCongestionController> bbr_controller,
                          bool use_bbr, LossBasedEstimator* loss_estimator = nullptr);
  // The BBR controller goes first, then the delay-based one, then the router.
  ~SendTransportController();
  SendTransportController(const SendTransportController&) = delete;
  SendTransportController& operator=(const SendTransportController&) = delete;

  RtpModuleRouter* Router() const { return router_.get(); }
  // The controller in charge.
  SendSideCongestionController* SendSideController() const { return active_; }
  // The transport-wide feedback face of the controller in charge.
  TransportFeedbackObserver* FeedbackObserver() const;
  // The pacer of the controller in charge, null when it has none.
  PacedSenderImpl* PacketSender() const;
  bool UsesBbr() const { return active_ == bbr_controller_.get(); }
  LossBasedEstimator* LossEstimator() const { return loss_estimator_; }

 private:
  // Declared in construction order; destroyed in reverse.
  const std::unique_ptr<RtpModuleRouter> router_;
  const std::unique_ptr<SendSideCongestionController> gcc_controller_;
  const std::unique_ptr<SendSideCongestionController> bbr_controller_;
  SendSideCongestionController* const active_;
  LossBasedEstimator* const loss_estimator_;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_SEND_SIDE_SEND_TRANSPORT_CONTROLLER_H_
