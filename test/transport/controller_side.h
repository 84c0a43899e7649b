#ifndef TEST_TRANSPORT_CONTROLLER_SIDE_H_
#define TEST_TRANSPORT_CONTROLLER_SIDE_H_

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/p2p/client/fake_network_manager.h"
#include "webrtc/pc/transportcontroller.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/thread.h"

namespace kiv_test {

// One end of a call for tests and benchmarks: a port allocator (configured
// by the caller before gathering) and a transport controller holding the
// "audio" channel of component 1. The controller runs on |network|; its
// signals arrive on the thread that made the side, which forwards the
// candidates by hand.
class ControllerSide : public sigslot::has_slots<> {
 public:
  ControllerSide(rtc::Thread* network, const std::string& name, cricket::IceRole role,
                 const rtc::scoped_refptr<rtc::RTCCertificate>& certificate);
  ~ControllerSide() override;
  ControllerSide(const ControllerSide&) = delete;
  ControllerSide& operator=(const ControllerSide&) = delete;

  // Offer from |offerer| (actpass), answer from |answerer| (active, so the
  // DTLS client), then both gather; false when a description is refused.
  static bool Negotiate(ControllerSide* offerer, ControllerSide* answerer, std::string* error);
  // Hands the candidates gathered since the last call to |to|; false when
  // it refuses them.
  bool ForwardCandidates(ControllerSide* to);

  // Asked on the network thread.
  bool ice_writable();
  bool dtls_connected();

  rtc::FakeNetworkManager* networks() { return &networks_; }
  cricket::BasicPortAllocator* allocator() { return &allocator_; }
  cricket::TransportController* controller() { return controller_.get(); }
  // None when the controller made no transports.
  cricket::DtlsTransportInternal* dtls() { return dtls_; }
  const cricket::Candidates& gathered() const { return gathered_; }
  // When the first candidate was signalled (rtc::TimeMicros), else 0.
  int64_t first_candidate_us() const { return first_candidate_us_; }
  // The packets that arrived around DTLS (PF_SRTP_BYPASS).
  const std::vector<std::string>& bypassed() const { return bypassed_; }

 private:
  cricket::TransportDescription Description(cricket::ConnectionRole role) const;
  void OnCandidates(const std::string& transport_name, const cricket::Candidates& candidates);
  void OnReadPacket(rtc::PacketTransportInternal* transport, const char* data, size_t size,
                    const rtc::PacketTime& time, int flags);

  rtc::Thread* const network_;
  rtc::FakeNetworkManager networks_;
  rtc::BasicPacketSocketFactory factory_;
  cricket::BasicPortAllocator allocator_;
  rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
  const std::string ufrag_;
  const std::string pwd_;
  std::unique_ptr<cricket::TransportController> controller_;
  cricket::DtlsTransportInternal* dtls_ = nullptr;
  cricket::Candidates gathered_;
  size_t forwarded_ = 0;
  int64_t first_candidate_us_ = 0;
  std::vector<std::string> bypassed_;
};

}  // namespace kiv_test

#endif  // TEST_TRANSPORT_CONTROLLER_SIDE_H_
