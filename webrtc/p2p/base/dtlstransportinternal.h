#ifndef WEBRTC_P2P_BASE_DTLSTRANSPORTINTERNAL_H_
#define WEBRTC_P2P_BASE_DTLSTRANSPORTINTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/p2p/base/icetransportinternal.h"
#include "webrtc/p2p/base/packettransportinternal.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/sslstreamadapter.h"

namespace cricket {

enum DtlsTransportState {
  DTLS_TRANSPORT_NEW = 0,
  DTLS_TRANSPORT_CONNECTING = 1,
  DTLS_TRANSPORT_CONNECTED = 2,
  DTLS_TRANSPORT_CLOSED = 3,
  DTLS_TRANSPORT_FAILED = 4,
};

// Which optional SRTP features a transport may negotiate.
struct CryptoOptions {
  bool enable_gcm_crypto_suites = false;
  bool enable_encrypted_rtp_header_extensions = false;
};

// The DTLS transport of one component of a content, as a channel uses it:
// a packet transport over an ICE transport that, with DTLS active, yields
// the SRTP suite and keying material of its handshake. The transport itself
// comes with the ICE layer. Used on the network thread.
class DtlsTransportInternal : public rtc::PacketTransportInternal {
 public:
  ~DtlsTransportInternal() override = default;

  virtual const std::string& transport_name() const = 0;
  // 1 RTP, 2 RTCP.
  virtual int component() const = 0;
  virtual bool IsDtlsActive() const = 0;
  virtual DtlsTransportState dtls_state() const = 0;
  // False unless the handshake is complete.
  virtual bool GetSrtpCryptoSuite(int* crypto_suite) = 0;
  virtual bool GetSslRole(rtc::SSLRole* role) const = 0;
  // False once a handshake has fixed the other role.
  virtual bool SetSslRole(rtc::SSLRole role) = 0;
  // False unless the handshake is complete.
  virtual bool GetSslCipherSuite(int* cipher_suite) = 0;
  virtual rtc::scoped_refptr<rtc::RTCCertificate> GetLocalCertificate()
      const = 0;
  // Makes DTLS active; false when another identity is in use already.
  virtual bool SetLocalCertificate(
      const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) = 0;
  // The peer's certificate once the handshake has it, else null.
  virtual std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate()
      const = 0;
  // The digest the peer's certificate must have. An empty algorithm says
  // the peer does not do DTLS. False when the digest cannot be used.
  virtual bool SetRemoteFingerprint(const std::string& digest_alg,
                                    const uint8_t* digest,
                                    size_t digest_len) = 0;
  // False while DTLS is negotiating.
  virtual bool SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version) = 0;
  // The call id shown in the transport's log lines.
  virtual void SetCallId(const std::string& call_id) = 0;
  virtual CryptoOptions crypto_options() const = 0;
  // RFC 5705 exporter; false without a DTLS session.
  virtual bool ExportKeyingMaterial(const std::string& label,
                                    const uint8_t* context,
                                    size_t context_length, bool use_context,
                                    uint8_t* result, size_t result_length) = 0;
  virtual IceTransportInternal* ice_transport() = 0;

  // (transport, new state).
  sigslot::signal2<DtlsTransportInternal*, DtlsTransportState>
      SignalDtlsState;
  sigslot::signal1<rtc::SSLHandshakeError> SignalDtlsHandshakeError;

 protected:
  DtlsTransportInternal() = default;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_DTLSTRANSPORTINTERNAL_H_
