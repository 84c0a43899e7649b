#ifndef WEBRTC_P2P_BASE_DTLSTRANSPORT_H_
#define WEBRTC_P2P_BASE_DTLSTRANSPORT_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "webrtc/p2p/base/bufferqueue.h"
#include "webrtc/p2p/base/dtlstransportinternal.h"
#include "webrtc/p2p/base/icetransportinternal.h"
#include "webrtc/rtc_base/buffer.h"
#include "webrtc/rtc_base/stream.h"

namespace cricket {

// The ICE transport as the DTLS stream adapter sees it: a stream whose
// writes go out as one ICE packet each and whose reads hand out the DTLS
// packets received, one per read.
class StreamInterfaceChannel : public rtc::StreamInterface {
 public:
  explicit StreamInterfaceChannel(IceTransportInternal* ice_transport);

  // Queues a received DTLS packet and tells the adapter at once; false when
  // the packet had to be dropped.
  bool OnPacketReceived(const char* data, size_t size);

  rtc::StreamState GetState() const override { return state_; }
  // The front packet, cut to `buffer_len`; SR_BLOCK when none is queued.
  rtc::StreamResult Read(void* buffer, size_t buffer_len, size_t* read,
                         int* error) override;
  // Sends the bytes as one packet; always reports them all written.
  rtc::StreamResult Write(const void* data, size_t data_len, size_t* written,
                          int* error) override;
  void Close() override;

 private:
  IceTransportInternal* const ice_transport_;
  rtc::StreamState state_ = rtc::SS_OPEN;
  rtc::BufferQueue packets_;
};

// DTLS over one ICE transport (not owned), see DtlsTransportInternal. SRTP
// passes around the DTLS stack in both directions; a DTLS ClientHello that
// arrives before the handshake can start is kept and answered later, with
// this side as the server. Network thread only.
//
//   cricket::DtlsTransport dtls(ice, cricket::CryptoOptions());
//   dtls.SetLocalCertificate(certificate);
//   dtls.SetSslRole(rtc::SSL_CLIENT);
//   dtls.SetRemoteFingerprint("sha-256", digest, 32);   // handshake starts
//                                                       // once ICE is writable
class DtlsTransport : public DtlsTransportInternal {
 public:
  DtlsTransport(IceTransportInternal* ice_transport,
                const CryptoOptions& crypto_options);
  ~DtlsTransport() override;

  // "DtlsTransport[<name>|<component>|<R or _><W or _>|<call id>]".
  std::string ToString() const;

  // rtc::PacketTransportInternal.
  // Transport name and component.
  const std::string& debug_name() const override { return debug_name_; }
  bool writable() const override { return writable_; }
  // Without DTLS the ICE transport's send; with it, only once connected:
  // PF_SRTP_BYPASS sends an RTP-looking packet as it is, anything else goes
  // as DTLS application data. The size sent, or -1.
  int SendPacket(const char* data, size_t size,
                 const rtc::PacketOptions& options, int flags) override;
  int SetOption(rtc::Socket::Option option, int value) override;
  int GetError() override;

  // DtlsTransportInternal.
  bool receiving() const override { return receiving_; }
  CryptoOptions crypto_options() const override { return crypto_options_; }
  DtlsTransportState dtls_state() const override { return dtls_state_; }
  const std::string& transport_name() const override {
    return transport_name_;
  }
  int component() const override { return component_; }
  bool IsDtlsActive() const override { return dtls_active_; }
  // Always answers, also before the handshake.
  bool GetSslRole(rtc::SSLRole* role) const override;
  bool SetSslRole(rtc::SSLRole role) override;
  bool GetSrtpCryptoSuite(int* crypto_suite) override;
  bool GetSslCipherSuite(int* cipher_suite) override;
  rtc::scoped_refptr<rtc::RTCCertificate> GetLocalCertificate()
      const override {
    return local_certificate_;
  }
  bool SetLocalCertificate(
      const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) override;
  std::unique_ptr<rtc::SSLCertificate> GetRemoteSSLCertificate()
      const override;
  bool ExportKeyingMaterial(const std::string& label, const uint8_t* context,
                            size_t context_length, bool use_context,
                            uint8_t* result, size_t result_length) override;
  bool SetRemoteFingerprint(const std::string& digest_algorithm,
                            const uint8_t* digest,
                            size_t digest_length) override;
  bool SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version) override;
  IceTransportInternal* ice_transport() override { return ice_transport_; }
  void SetCallId(const std::string& call_id) override { call_id_ = call_id; }

 private:
  // From the ICE transport.
  void OnWritableState(rtc::PacketTransportInternal* transport);
  void OnReceivingState(IceTransportInternal* transport);
  void OnReadPacket(rtc::PacketTransportInternal* transport, const char* data,
                    size_t size, const rtc::PacketTime& packet_time,
                    int flags);
  void OnSentPacket(rtc::PacketTransportInternal* transport,
                    const rtc::SentPacket& sent_packet);
  void OnReadyToSend(rtc::PacketTransportInternal* transport);
  // From the DTLS adapter.
  void OnDtlsEvent(rtc::StreamInterface* stream, int events, int error);
  void OnDtlsHandshakeError(rtc::SSLHandshakeError error);

  // A new adapter (and stream channel) for the current settings.
  bool SetupDtls();
  // Starts the handshake once there is an adapter and ICE is writable.
  void MaybeStartDtls();
  // Gives the adapter a packet of whole DTLS records; false when the
  // records do not add up to the packet.
  bool HandleDtlsPacket(const char* data, size_t size);
  void ConfigureHandshakeTimeout();
  void set_dtls_state(DtlsTransportState state);
  void set_writable(bool writable);
  void set_receiving(bool receiving);

  const std::string transport_name_;
  const int component_;
  const std::string debug_name_;
  DtlsTransportState dtls_state_ = DTLS_TRANSPORT_NEW;
  IceTransportInternal* const ice_transport_;
  std::unique_ptr<rtc::SSLStreamAdapter> dtls_;
  // Owned by dtls_.
  StreamInterfaceChannel* downward_ = nullptr;
  const std::vector<int> srtp_crypto_suites_;
  bool dtls_active_ = false;
  rtc::scoped_refptr<rtc::RTCCertificate> local_certificate_;
  rtc::SSLRole ssl_role_ = rtc::SSL_CLIENT;
  rtc::SSLProtocolVersion ssl_max_version_ = rtc::SSL_PROTOCOL_DTLS_12;
  const CryptoOptions crypto_options_;
  rtc::Buffer remote_fingerprint_value_;
  std::string remote_fingerprint_algorithm_;
  rtc::Buffer cached_client_hello_;
  bool receiving_ = false;
  bool writable_ = false;
  std::string call_id_;
};

}  // namespace cricket

#endif  // WEBRTC_P2P_BASE_DTLSTRANSPORT_H_
