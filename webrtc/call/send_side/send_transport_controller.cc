/*
 * Hands out the feedback observer and pacer of one of two congestion controllers, which the
 * constructor picks for good through active_. That pointer borrows from the owned controllers, so
 * the chosen one must not be null: the accessors dereference it unchecked.
 */
#include "webrtc/call/send_side/send_transport_controller.h"

#include <utility>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

// active_ is taken from the members, not the parameters, which the moves have already emptied.
SendTransportController::SendTransportController(
    std::unique_ptr<RtpModuleRouter> router,
    std::unique_ptr<SendSideCongestionController> gcc_controller,
    std::unique_ptr<SendSideCongestionController> bbr_controller, bool use_bbr,
    LossBasedEstimator* loss_estimator)
    : router_(std::move(router)),
      gcc_controller_(std::move(gcc_controller)),
      bbr_controller_(std::move(bbr_controller)),
      active_(use_bbr ? bbr_controller_.get() : gcc_controller_.get()),
      loss_estimator_(loss_estimator) {
  RTC_LOG(LS_INFO) << "SendTransportController: " << (use_bbr ? "bbr" : "gcc")
                   << " send-side controller in charge";
}

SendTransportController::~SendTransportController() = default;

TransportFeedbackObserver* SendTransportController::FeedbackObserver() const {
  return active_->GetTransportFeedbackObserver();
}

PacedSenderImpl* SendTransportController::PacketSender() const { return active_->GetPacer(); }

}  // namespace webrtc
