#ifndef WEBRTC_P2P_BASE_TRANSPORTDESCRIPTIONFACTORY_H_
#define WEBRTC_P2P_BASE_TRANSPORTDESCRIPTIONFACTORY_H_

#include <memory>

#include "webrtc/p2p/base/transportdescription.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"

namespace cricket {

// Whether a security mechanism (DTLS, SDES) is used and insisted on.
enum SecurePolicy {
  SEC_DISABLED = 0,
  SEC_ENABLED = 1,
  SEC_REQUIRED = 2,
};

// Makes the transport description of one content for a local offer or
// answer: ICE credentials (fresh or kept), the ICE options, and with DTLS
// the local certificate's fingerprint and the setup role. The owner sets
// the policy and the certificate; the factory keeps no other state.
class TransportDescriptionFactory {
 public:
  TransportDescriptionFactory() = default;
  TransportDescriptionFactory(const TransportDescriptionFactory&) = delete;
  TransportDescriptionFactory& operator=(const TransportDescriptionFactory&) =
      delete;

  SecurePolicy secure() const { return secure_; }
  void set_secure(SecurePolicy secure) { secure_ = secure; }
  const rtc::scoped_refptr<rtc::RTCCertificate>& certificate() const {
    return certificate_;
  }
  void set_certificate(
      const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) {
    certificate_ = certificate;
  }

  // With DTLS the role "actpass"; null when no fingerprint can be made.
  std::unique_ptr<TransportDescription> CreateOffer(
      const TransportOptions& options,
      const TransportDescription* current_description) const;
  // Null without an offer, when no fingerprint can be made, or when
  // |require_transport_attributes| meets an offer without DTLS while DTLS
  // is required.
  std::unique_ptr<TransportDescription> CreateAnswer(
      const TransportDescription* offer, const TransportOptions& options,
      bool require_transport_attributes,
      const TransportDescription* current_description) const;

 private:
  // Stores the certificate's fingerprint and |role|; false (logged) when no
  // fingerprint can be made.
  bool SetSecurityInfo(TransportDescription* description,
                       ConnectionRole role) const;

  SecurePolicy secure_ = SEC_DISABLED;
  rtc::scoped_refptr<rtc::RTCCertificate> certificate_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_TRANSPORTDESCRIPTIONFACTORY_H_
