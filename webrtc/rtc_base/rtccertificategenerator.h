#ifndef WEBRTC_RTC_BASE_RTCCERTIFICATEGENERATOR_H_
#define WEBRTC_RTC_BASE_RTCCERTIFICATEGENERATOR_H_

#include <stdint.h>

#include <optional>

#include "webrtc/rtc_base/refcount.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sslidentity.h"

namespace rtc {

class Thread;

// Told the result of one asynchronous generation, on the signalling thread.
class RTCCertificateGeneratorCallback : public RefCountInterface {
 public:
  virtual void OnSuccess(const scoped_refptr<RTCCertificate>& certificate) = 0;
  virtual void OnFailure() = 0;

 protected:
  ~RTCCertificateGeneratorCallback() override = default;
};

// Makes certificates with the common name "WebRTC", either at once or on a
// worker thread (key generation is slow) with the result delivered on the
// signalling thread.
class RTCCertificateGenerator {
 public:
  // Null for invalid parameters or a failed generation. |expires_ms| is
  // capped at one year; without it the certificate lives 30 days.
  static scoped_refptr<RTCCertificate> GenerateCertificate(
      const KeyParams& key_params,
      const std::optional<uint64_t>& expires_ms);

  // Both threads are borrowed and must outlive every request.
  RTCCertificateGenerator(Thread* signaling_thread, Thread* worker_thread);
  virtual ~RTCCertificateGenerator() = default;

  // Called on the signalling thread; |callback| runs there later, after this
  // returns. The request does not depend on this generator's lifetime.
  virtual void GenerateCertificateAsync(
      const KeyParams& key_params,
      const std::optional<uint64_t>& expires_ms,
      const scoped_refptr<RTCCertificateGeneratorCallback>& callback);

 private:
  Thread* const signaling_thread_;
  Thread* const worker_thread_;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_RTCCERTIFICATEGENERATOR_H_
