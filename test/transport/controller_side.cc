/*
 * Drives one end of a call through a TransportController so that a test can connect two ends
 * without a signalling channel. Negotiate crosses the descriptions and starts gathering,
 * OnCandidates collects what each end finds, and the test calls ForwardCandidates repeatedly in
 * both directions while it polls ice_writable or dtls_connected. Packets flagged as bypassing DTLS
 * are kept for the test to inspect.
 */
#include "test/transport/controller_side.h"

#include "webrtc/pc/scriptedtransports.h"
#include "webrtc/rtc_base/timeutils.h"

namespace kiv_test {

using cricket::Candidates;

ControllerSide::ControllerSide(rtc::Thread* network, const std::string& name,
                               cricket::IceRole role,
                               const rtc::scoped_refptr<rtc::RTCCertificate>& certificate)
    : network_(network),
      factory_(network),
      allocator_(&networks_, &factory_),
      certificate_(certificate),
      ufrag_(name + "ufrag"),
      pwd_(name + "-ice-password-of-24-chars") {
  // The current thread is passed as the signalling thread, so a side has to be built on the thread
  // that will handle its candidates.
  controller_ = std::make_unique<cricket::TransportController>(
      rtc::Thread::Current(), network, &allocator_, false, cricket::CryptoOptions(),
      name + "-call");
  controller_->SetIceRole(role);
  controller_->SetLocalCertificate(certificate_);
  controller_->SignalCandidatesGathered.connect(this, &ControllerSide::OnCandidates);
  dtls_ = controller_->CreateDtlsTransport("audio", 1);
  if (dtls_)
    dtls_->SignalReadPacket.connect(this, &ControllerSide::OnReadPacket);
}

// The transport is given back while the controller that made it still exists. The controller goes
// next, ahead of the allocator, factory and network manager it was built on, which are members
// destroyed after this body.
ControllerSide::~ControllerSide() {
  if (dtls_)
    controller_->DestroyDtlsTransport("audio", 1);
  controller_.reset();
}

bool ControllerSide::Negotiate(ControllerSide* offerer, ControllerSide* answerer,
                               std::string* error) {
  const cricket::TransportDescription offer = offerer->Description(cricket::CONNECTIONROLE_ACTPASS);
  const cricket::TransportDescription answer =
      answerer->Description(cricket::CONNECTIONROLE_ACTIVE);
  // Each end applies the offer before the answer, one as local and the other as remote. The ||
  // chain stops at the first refusal with *error from that call, and gathering starts only once
  // all four descriptions are accepted.
  if (!offerer->controller_->SetLocalTransportDescription("audio", offer, cricket::CA_OFFER,
                                                          error) ||
      !answerer->controller_->SetRemoteTransportDescription("audio", offer, cricket::CA_OFFER,
                                                            error) ||
      !answerer->controller_->SetLocalTransportDescription("audio", answer, cricket::CA_ANSWER,
                                                           error) ||
      !offerer->controller_->SetRemoteTransportDescription("audio", answer, cricket::CA_ANSWER,
                                                           error))
    return false;
  offerer->controller_->MaybeStartGathering();
  answerer->controller_->MaybeStartGathering();
  return true;
}

bool ControllerSide::ForwardCandidates(ControllerSide* to) {
  if (forwarded_ == gathered_.size())
    return true;
  // forwarded_ counts the candidates already handed over: with 3 gathered and 2 forwarded, just
  // the third goes across. It advances before the call, so a refused batch is not offered again.
  Candidates fresh(gathered_.begin() + forwarded_, gathered_.end());
  forwarded_ = gathered_.size();
  return to->controller_->AddRemoteCandidates("audio", fresh, nullptr);
}

bool ControllerSide::ice_writable() {
  // Invoke blocks until the network thread has run the lambda, which is why capturing by reference
  // works. dtls_ must not be null here or in dtls_connected.
  return network_->Invoke<bool>(RTC_FROM_HERE,
                                [&] { return dtls_->ice_transport()->writable(); });
}

bool ControllerSide::dtls_connected() {
  return network_->Invoke<bool>(RTC_FROM_HERE, [&] {
    return dtls_->dtls_state() == cricket::DTLS_TRANSPORT_CONNECTED;
  });
}

cricket::TransportDescription ControllerSide::Description(cricket::ConnectionRole role) const {
  return cricket::MakeTestDescription(ufrag_, pwd_, role, certificate_);
}

void ControllerSide::OnCandidates(const std::string&, const Candidates& candidates) {
  // Has to run before the insert below: gathered_ is empty just for the first batch, so later
  // batches leave the time alone.
  if (gathered_.empty())
    first_candidate_us_ = rtc::TimeMicros();
  gathered_.insert(gathered_.end(), candidates.begin(), candidates.end());
}

void ControllerSide::OnReadPacket(rtc::PacketTransportInternal*, const char* data, size_t size,
                                  const rtc::PacketTime&, int flags) {
  // The packet is copied, since data belongs to the caller and may be reused after the signal
  // returns. Packets without the flag are ignored.
  if (flags & rtc::PF_SRTP_BYPASS)
    bypassed_.emplace_back(data, size);
}

}  // namespace kiv_test
