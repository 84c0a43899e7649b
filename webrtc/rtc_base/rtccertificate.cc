#include "webrtc/rtc_base/rtccertificate.h"

#include "webrtc/rtc_base/refcountedobject.h"

namespace rtc {

scoped_refptr<RTCCertificate> RTCCertificate::Create(
    std::unique_ptr<SSLIdentity> identity) {
  return new RefCountedObject<RTCCertificate>(std::move(identity));
}

RTCCertificate::RTCCertificate(std::unique_ptr<SSLIdentity> identity)
    : identity_(std::move(identity)) {}

RTCCertificate::~RTCCertificate() = default;

const SSLCertificate& RTCCertificate::ssl_certificate() const {
  return identity_->certificate();
}

}  // namespace rtc
