#ifndef WEBRTC_RTC_BASE_SSLADAPTER_H_
#define WEBRTC_RTC_BASE_SSLADAPTER_H_

#include <memory>

#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/sslstreamadapter.h"

namespace rtc {

// A TLS client over an asynchronous socket; once started it behaves as the
// same kind of socket, plain data above and TLS records below.
class SSLAdapter : public AsyncSocketAdapter {
 public:
  // A new adapter owning |socket|.
  static std::unique_ptr<SSLAdapter> Create(AsyncSocket* socket);

  explicit SSLAdapter(AsyncSocket* socket) : AsyncSocketAdapter(socket) {}

  virtual void SetMode(SSLMode mode) = 0;
  // Accept the server's certificate without verifying it (off by default).
  void set_ignore_bad_cert(bool ignore) { ignore_bad_cert_ = ignore; }
  bool ignore_bad_cert() const { return ignore_bad_cert_; }
  // Starts TLS towards |hostname| (checked against the server's
  // certificate), now or once the socket connects. -1 when already started.
  // A |restartable| adapter waits for a new connection after Close.
  virtual int StartSSL(const char* hostname, bool restartable) = 0;

 private:
  bool ignore_bad_cert_ = false;
};

}  // namespace rtc

#endif  // WEBRTC_RTC_BASE_SSLADAPTER_H_
