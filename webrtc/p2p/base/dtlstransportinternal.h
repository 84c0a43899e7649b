#ifndef WEBRTC_P2P_BASE_DTLSTRANSPORTINTERNAL_H_
#define WEBRTC_P2P_BASE_DTLSTRANSPORTINTERNAL_H_

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "webrtc/p2p/base/icetransportinternal.h"
#include "webrtc/p2p/base/packettransportinternal.h"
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

 protected:
  DtlsTransportInternal() = default;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_DTLSTRANSPORTINTERNAL_H_
