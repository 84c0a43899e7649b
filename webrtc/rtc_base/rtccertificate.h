#ifndef WEBRTC_RTC_BASE_RTCCERTIFICATE_H_
#define WEBRTC_RTC_BASE_RTCCERTIFICATE_H_

#include <memory>

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace rtc {

// A reference-counted identity that peer connections pass between threads.
class RTCCertificate : public RefCountInterface {
 public:
  static scoped_refptr<RTCCertificate> Create(
      std::unique_ptr<SSLIdentity> identity);

  const SSLIdentity* identity() const { return identity_.get(); }
  const SSLCertificate& ssl_certificate() const;

 protected:
  explicit RTCCertificate(std::unique_ptr<SSLIdentity> identity);
  ~RTCCertificate() override;

 private:
  const std::unique_ptr<SSLIdentity> identity_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_RTCCERTIFICATE_H_
