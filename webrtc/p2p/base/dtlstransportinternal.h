#ifndef WEBRTC_P2P_BASE_DTLSTRANSPORTINTERNAL_H_
#define WEBRTC_P2P_BASE_DTLSTRANSPORTINTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "webrtc/api/cryptooptions.h"
#include "webrtc/p2p/base/icetransportinternal.h"
#include "webrtc/p2p/base/packettransportinternal.h"
#include "webrtc/rtc_base/rtccertificate.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/sslstreamadapter.h"

namespace cricket {

enum DtlsTransportState {
  DTLS_TRANSPORT_NEW = 0,
  DTLS_TRANSPORT_CONNECTING = 1,
  DTLS_TRANSPORT_CONNECTED = 2,
  DTLS_TRANSPORT_CLOSED = 3,
  DTLS_TRANSPORT_FAILED = 4,
};

// The DTLS transport of one component of a content: a packet transport over
// an ICE transport. With a local certificate it runs the DTLS handshake,
// negotiates the SRTP suite, carries SRTP around DTLS (PF_SRTP_BYPASS) and
// yields the keying material; without one it passes packets through. Used
// on the network thread.
class DtlsTransportInternal : public rtc::PacketTransportInternal {
 public:
  ~DtlsTransportInternal() override = default;

  // Whether packets are arriving: with DTLS active, only once connected.
  virtual bool receiving() const = 0;
  virtual CryptoOptions crypto_options() const = 0;
  virtual DtlsTransportState dtls_state() const = 0;
  virtual const std::string& transport_name() const = 0;
  // 1 RTP, 2 RTCP.
  virtual int component() const = 0;
  // Whether DTLS is in use: a local certificate is set and the remote side
  // has not declared that it does without.
  virtual bool IsDtlsActive() const = 0;
  // The role the handshake takes or took.
  virtual bool GetSslRole(rtc::SSLRole* role) const = 0;
  // False once the handshake has begun with the other role.
  virtual bool SetSslRole(rtc::SSLRole role) = 0;
  // The negotiated SRTP suite; false unless DTLS_TRANSPORT_CONNECTED.
  virtual bool GetSrtpCryptoSuite(int* crypto_suite) = 0;
  // The negotiated 16-bit cipher suite; false unless DTLS_TRANSPORT_CONNECTED.
  virtual bool GetSslCipherSuite(int* cipher_suite) = 0;
  virtual rtc::scoped_refptr<rtc::RTCCertificate> GetLocalCertificate()
      const = 0;
  // Turns DTLS on; a null certificate leaves it off. False when a different
  // certificate is already in use.
  virtual bool SetLocalCertificate(
      const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) = 0;
  // The peer's certificate once the handshake has shown it, else null.
  virtual std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate()
      const = 0;
  // RFC 5705 exporter; false unless DTLS_TRANSPORT_CONNECTED.
  virtual bool ExportKeyingMaterial(const std::string& label,
                                    const uint8_t* context,
                                    size_t context_length, bool use_context,
                                    uint8_t* result, size_t result_length) = 0;
  // The digest the peer's certificate must have. An empty algorithm says
  // the remote side does without DTLS. False when the digest cannot be used
  // or does not match a certificate the peer has already shown.
  virtual bool SetRemoteFingerprint(const std::string& digest_algorithm,
                                    const uint8_t* digest,
                                    size_t digest_length) = 0;
  // False while DTLS is active.
  virtual bool SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version) = 0;
  virtual IceTransportInternal* ice_transport() = 0;
  // The call id shown in the transport's log lines.
  virtual void SetCallId(const std::string& call_id) = 0;

  sigslot::signal1<DtlsTransportInternal*> SignalReceivingState;
  // (transport, new state).
  sigslot::signal2<DtlsTransportInternal*, DtlsTransportState>
      SignalDtlsState;
  // A handshake step failed; raised on the network thread.
  sigslot::signal1<rtc::SSLHandshakeError> SignalDtlsHandshakeError;

 protected:
  DtlsTransportInternal() = default;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_DTLSTRANSPORTINTERNAL_H_
