// Arbitrary packets from the ICE transport into a DtlsTransport. The first
// byte picks the transport's state: DTLS active without an adapter (where a
// ClientHello sets it up as the server), a client in the handshake, or a
// connected transport (SRTP around DTLS and DTLS records). The rest is cut
// into packets, each led by its length byte.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <memory>

#include "webrtc/p2p/base/dtlstestpeers.h"
#include "webrtc/p2p/base/dtlstransport.h"
#include "webrtc/p2p/base/fakeicetransport.h"
#include "webrtc/rtc_base/opensslstartup.h"

namespace {

struct Certificates {
  Certificates()
      : a(cricket::CreateTestCertificate("fuzz-a")),
        b(cricket::CreateTestCertificate("fuzz-b")) {
    rtc::InitializeSSL();
  }
  rtc::scoped_refptr<rtc::RTCCertificate> a;
  rtc::scoped_refptr<rtc::RTCCertificate> b;
};

const Certificates& Certs() {
  static const Certificates* certificates = new Certificates();
  return *certificates;
}

void Trust(cricket::DtlsTransport* transport,
           const rtc::scoped_refptr<rtc::RTCCertificate>& peer) {
  std::unique_ptr<rtc::SSLFingerprint> fingerprint = cricket::Sha256Of(peer);
  transport->SetRemoteFingerprint(fingerprint->algorithm,
                                  fingerprint->digest.cdata(),
                                  fingerprint->digest.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const Certificates& certs = Certs();
  cricket::FakeIceTransport ice_a("fuzz", 1);
  cricket::FakeIceTransport ice_b("fuzz", 1);
  cricket::FakeIceLink link(&ice_a, &ice_b);
  cricket::DtlsTransport a(&ice_a, cricket::CryptoOptions());
  cricket::DtlsTransport b(&ice_b, cricket::CryptoOptions());
  a.SetLocalCertificate(certs.a);
  switch (data[0] % 3) {
    case 0:
      break;
    case 1:
      Trust(&a, certs.b);
      ice_a.SetWritable(true);
      break;
    case 2:
      Trust(&a, certs.b);
      b.SetLocalCertificate(certs.b);
      b.SetSslRole(rtc::SSL_SERVER);
      Trust(&b, certs.a);
      ice_b.SetWritable(true);
      ice_a.SetWritable(true);
      link.Pump();
      break;
  }
  size_t at = 1;
  while (at < size) {
    const size_t length = std::min<size_t>(data[at], size - at - 1);
    ice_a.InjectPacket(reinterpret_cast<const char*>(data + at + 1), length);
    at += 1 + length;
  }
  link.Pump();
  return 0;
}
