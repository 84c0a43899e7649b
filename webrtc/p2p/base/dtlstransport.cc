/*
 * Runs DTLS between an ICE transport and the layer above by placing an SSL stream adapter between
 * two channels. Incoming DTLS packets go from OnReadPacket through HandleDtlsPacket into the
 * StreamInterfaceChannel queue, the adapter reads them there, and its results come back through
 * OnDtlsEvent, which passes up decrypted data and moves the state. SRTP skips the adapter both
 * ways, and with no local certificate set, packets simply pass through. A handshake needs an
 * adapter, made by SetupDtls, and a writable ICE transport; MaybeStartDtls is tried whenever
 * either may have arrived. The certificate has to be set before the remote fingerprint, and
 * sending is refused until the state is CONNECTED.
 */
#include "webrtc/p2p/base/dtlstransport.h"

#include <algorithm>
#include <utility>

#include "webrtc/p2p/base/logprefix.h"
#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/srtpcryptosuite.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

// The adapter drains the queue inside the read event that announces each
// packet, so one packet is all it ever holds.
const size_t kMaxPendingPackets = 1;
// Sizes both the queue's buffers and the buffer that OnDtlsEvent reads decrypted data into.
const size_t kMaxDtlsPacketLen = 2048;

// A DTLS record: content type, version, epoch, sequence number, then the
// body length in bytes 11 and 12.
const size_t kDtlsRecordHeaderLen = 13;
const uint8_t kDtlsContentHandshake = 22;
const uint8_t kDtlsHandshakeClientHello = 1;
const size_t kMinRtpPacketLen = 12;

// The handshake's first retransmission waits twice the ICE round trip,
// within these bounds.
const int kMinHandshakeTimeoutMs = 50;
const int kMaxHandshakeTimeoutMs = 3000;

// The first byte tells the protocols apart on the shared ICE path: 20 to 63 counts as DTLS, while
// RTP starts with 128 to 191, so no packet can pass both this test and IsRtpPacket.
bool IsDtlsPacket(const char* data, size_t size) {
  if (size < kDtlsRecordHeaderLen)
    return false;
  const uint8_t first = static_cast<uint8_t>(data[0]);
  return first > 19 && first < 64;
}

// The handshake message type is the first byte after the 13-byte record header, hence index 13;
// the size test keeps that read inside the packet.
bool IsDtlsClientHelloPacket(const char* data, size_t size) {
  return IsDtlsPacket(data, size) && size > 17 &&
         static_cast<uint8_t>(data[0]) == kDtlsContentHandshake &&
         static_cast<uint8_t>(data[13]) == kDtlsHandshakeClientHello;
}

// The top two bits hold the RTP version, which must be 2: 0x80 and 0xBF pass, 0x16 does not.
// Nothing else is examined, so RTCP of at least 12 bytes passes as well.
bool IsRtpPacket(const char* data, size_t size) {
  return size >= kMinRtpPacketLen &&
         (static_cast<uint8_t>(data[0]) & 0xC0) == 0x80;
}

// Whether the packet is a sequence of whole DTLS records and nothing else.
bool IsWholeDtlsRecords(const char* data, size_t size) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data);
  size_t left = size;
  while (left > 0) {
    // This check also keeps the subtraction below from wrapping around, since left is at least 13
    // after it.
    if (left < kDtlsRecordHeaderLen)
      return false;
    // Big-endian length: bytes 0x01 0x02 give 258, so that record takes 271 bytes with its header.
    // In a 300-byte packet 29 bytes would then be left for the next record.
    const size_t body = (static_cast<size_t>(bytes[11]) << 8) | bytes[12];
    if (body > left - kDtlsRecordHeaderLen)
      return false;
    bytes += kDtlsRecordHeaderLen + body;
    left -= kDtlsRecordHeaderLen + body;
  }
  // An empty packet also ends here with true; the callers have already made sure of at least one
  // header's worth of bytes.
  return true;
}

}  // namespace

StreamInterfaceChannel::StreamInterfaceChannel(
    IceTransportInternal* ice_transport)
    : ice_transport_(ice_transport),
      packets_(kMaxPendingPackets, kMaxDtlsPacketLen) {}

bool StreamInterfaceChannel::OnPacketReceived(const char* data, size_t size) {
  // The queue can still be full when the adapter left the last packet
  // unread: it holds application data back while the peer's certificate
  // waits for its digest. A peer's packet must not end the process, and
  // DTLS copes with a lost datagram, so the new packet is dropped.
  if (!packets_.WriteBack(data, size, nullptr)) {
    RTC_LOG(LS_WARNING) << "Failed to write packet to queue.";
    return false;
  }
  // The signal runs its listener synchronously, so the adapter's read, its replies through Write
  // and even a state change in DtlsTransport can all happen before this returns. True therefore
  // means the packet was queued and announced, not that the adapter accepted its contents.
  SignalEvent(this, rtc::SE_READ, 0);
  return true;
}

rtc::StreamResult StreamInterfaceChannel::Read(void* buffer,
                                               size_t buffer_len,
                                               size_t* read, int* /*error*/) {
  if (state_ == rtc::SS_CLOSED)
    return rtc::SR_EOS;
  if (state_ == rtc::SS_OPENING)
    return rtc::SR_BLOCK;
  // An empty queue is not an error: SR_BLOCK makes the adapter wait for the next SE_READ.
  if (!packets_.ReadFront(buffer, buffer_len, read))
    return rtc::SR_BLOCK;
  return rtc::SR_SUCCESS;
}

rtc::StreamResult StreamInterfaceChannel::Write(const void* data,
                                                size_t data_len,
                                                size_t* written,
                                                int* /*error*/) {
  // DTLS repairs its own losses: a failed send is not the adapter's error.
  ice_transport_->SendPacket(static_cast<const char*>(data), data_len,
                             rtc::PacketOptions(), 0);
  if (written)
    *written = data_len;
  return rtc::SR_SUCCESS;
}

// Packets still queued are discarded, and from here on Read reports the end of the stream.
void StreamInterfaceChannel::Close() {
  packets_.Clear();
  state_ = rtc::SS_CLOSED;
}

// Members are initialized in the order the class declares them, so transport_name_ and component_
// must stay declared ahead of debug_name_, which is built from both: "audio" and 1 give "audio 1".
// The SRTP suites are fixed here for each adapter made later.
DtlsTransport::DtlsTransport(IceTransportInternal* ice_transport,
                             const CryptoOptions& crypto_options)
    : transport_name_(ice_transport->transport_name()),
      component_(ice_transport->component()),
      debug_name_(transport_name_ + " " + std::to_string(component_)),
      ice_transport_(ice_transport),
      srtp_crypto_suites_(rtc::GetSupportedDtlsSrtpCryptoSuites(
          rtc::CryptoOptions{crypto_options.enable_gcm_suites})),
      crypto_options_(crypto_options) {
  ice_transport_->SignalWritableState.connect(this,
                                              &DtlsTransport::OnWritableState);
  ice_transport_->SignalReadPacket.connect(this, &DtlsTransport::OnReadPacket);
  ice_transport_->SignalSentPacket.connect(this, &DtlsTransport::OnSentPacket);
  ice_transport_->SignalReadyToSend.connect(this,
                                            &DtlsTransport::OnReadyToSend);
  ice_transport_->SignalReceivingState.connect(
      this, &DtlsTransport::OnReceivingState);
}

DtlsTransport::~DtlsTransport() = default;

std::string DtlsTransport::ToString() const {
  return "DtlsTransport[" + transport_name_ + "|" +
         std::to_string(component_) + "|" + (receiving_ ? "R" : "_") +
         (writable_ ? "W" : "_") + "|" + call_id_ + "]";
}

bool DtlsTransport::SetLocalCertificate(
    const rtc::scoped_refptr<rtc::RTCCertificate>& certificate) {
  if (dtls_active_) {
    // Compares the pointers, not the contents: an equal certificate in another object counts as a
    // change and is refused.
    if (certificate == local_certificate_) {
      RTC_LOG_J(LS_INFO, this) << "Ignoring identical DTLS identity";
      return true;
    }
    RTC_LOG_J(LS_ERROR, this) << "Can't change DTLS local identity in this "
                                 "state";
    return false;
  }
  if (!certificate) {
    RTC_LOG_J(LS_INFO, this) << "NULL DTLS identity supplied. Not doing DTLS";
    return true;
  }
  local_certificate_ = certificate;
  // Set together with local_certificate_, so active DTLS implies a certificate; SetupDtls relies
  // on this when it dereferences the pointer. From now on packets are no longer passed through in
  // the clear.
  dtls_active_ = true;
  return true;
}

// Has to be called before SetLocalCertificate, because that call already makes DTLS active, long
// before a handshake runs.
bool DtlsTransport::SetSslMaxProtocolVersion(rtc::SSLProtocolVersion version) {
  if (dtls_active_) {
    RTC_LOG(LS_ERROR) << "Not changing max. protocol version "
                      << "while DTLS is negotiating";
    return false;
  }
  ssl_max_version_ = version;
  return true;
}

bool DtlsTransport::GetSslRole(rtc::SSLRole* role) const {
  *role = ssl_role_;
  return true;
}

// The role is handed to the adapter when it is created, so it is fixed from then on; repeating the
// same role still succeeds. An early ClientHello creates the adapter as server, after which asking
// for the client role fails.
bool DtlsTransport::SetSslRole(rtc::SSLRole role) {
  if (dtls_) {
    if (ssl_role_ != role) {
      RTC_LOG(LS_ERROR) << "SSL Role can't be reversed after the session is "
                           "setup.";
      return false;
    }
    return true;
  }
  ssl_role_ = role;
  return true;
}

// CONNECTED is reached only through an event of the adapter, so dtls_ is not null past this check.
// The cipher suite getter below depends on the same rule.
bool DtlsTransport::GetSrtpCryptoSuite(int* crypto_suite) {
  if (dtls_state_ != DTLS_TRANSPORT_CONNECTED)
    return false;
  return dtls_->GetDtlsSrtpCryptoSuite(crypto_suite);
}

bool DtlsTransport::GetSslCipherSuite(int* cipher_suite) {
  if (dtls_state_ != DTLS_TRANSPORT_CONNECTED)
    return false;
  return dtls_->GetSslCipherSuite(cipher_suite);
}

std::unique_ptr<rtc::SSLCertificate> DtlsTransport::GetRemoteSSLCertificate()
    const {
  // Needs only an adapter, not the CONNECTED state that the getters above ask for.
  if (!dtls_)
    return nullptr;
  return dtls_->GetPeerCertificate();
}

bool DtlsTransport::ExportKeyingMaterial(const std::string& label,
                                         const uint8_t* context,
                                         size_t context_length,
                                         bool use_context, uint8_t* result,
                                         size_t result_length) {
  // The adapter would export as soon as its session has keys, but until the
  // peer's certificate matched its digest those keys may be shared with
  // anyone who sent a ClientHello.
  if (dtls_state_ != DTLS_TRANSPORT_CONNECTED)
    return false;
  return dtls_->ExportKeyingMaterial(label, context, context_length,
                                     use_context, result, result_length);
}

bool DtlsTransport::SetRemoteFingerprint(const std::string& digest_algorithm,
                                         const uint8_t* digest,
                                         size_t digest_length) {
  rtc::Buffer remote_fingerprint_value(digest, digest_length);
  // An empty algorithm must not end here even if the digest bytes are equal, because it means the
  // peer wants no DTLS and is decided below.
  if (dtls_active_ && remote_fingerprint_value_ == remote_fingerprint_value &&
      !digest_algorithm.empty()) {
    RTC_LOG_J(LS_INFO, this) << "Ignoring identical remote DTLS fingerprint";
    return true;
  }
  if (digest_algorithm.empty()) {
    // With a certificate of our own, a peer that asks for no DTLS would
    // strip the protection the local side chose: refuse the downgrade.
    if (local_certificate_) {
      RTC_LOG_J(LS_ERROR, this) << "Other side didn't support DTLS, but a "
                                   "local certificate is set; refusing to "
                                   "go on without DTLS.";
      return false;
    }
    RTC_LOG_J(LS_INFO, this) << "Other side didn't support DTLS.";
    dtls_active_ = false;
    return true;
  }
  if (!dtls_active_) {
    RTC_LOG_J(LS_ERROR, this) << "Can't set DTLS remote settings in this "
                                 "state.";
    return false;
  }

  // Must be read before the next line overwrites the stored digest; afterwards a first digest
  // would look like a changed one.
  const bool fingerprint_changing = !remote_fingerprint_value_.empty();
  // Stored before the adapter hears of the digest, since OnDtlsEvent refuses to go to CONNECTED
  // while this value is empty.
  remote_fingerprint_value_ = std::move(remote_fingerprint_value);
  remote_fingerprint_algorithm_ = digest_algorithm;

  if (dtls_ && !fingerprint_changing) {
    // The adapter was set up early by a ClientHello; the peer's certificate
    // is judged now. A certificate that does not match is a failure: the
    // caller must not go on as if the peer were the one it signalled.
    rtc::SSLPeerCertificateDigestError error;
    if (!dtls_->SetPeerCertificateDigest(
            digest_algorithm, remote_fingerprint_value_.data(),
            remote_fingerprint_value_.size(), &error)) {
      RTC_LOG_J(LS_ERROR, this) << "Couldn't set DTLS certificate digest.";
      set_dtls_state(DTLS_TRANSPORT_FAILED);
      return false;
    }
    // No new setup here: the running handshake belongs to this adapter, and replacing it would
    // throw away the exchange already under way.
    return true;
  }

  // A different digest means a different peer certificate, so the old session cannot be kept.
  // Destroying the adapter destroys the channel it owns, which is why downward_ is cleared with
  // it.
  if (dtls_ && fingerprint_changing) {
    dtls_.reset();
    downward_ = nullptr;
    // Back to NEW before the setup below: if ICE is not writable at this moment, OnWritableState
    // will start the new handshake later, and it does so only from NEW.
    set_dtls_state(DTLS_TRANSPORT_NEW);
    set_writable(false);
  }

  // Success means the adapter was configured. A handshake that could not be started shows up as
  // the FAILED state instead of in this return value.
  if (!SetupDtls()) {
    set_dtls_state(DTLS_TRANSPORT_FAILED);
    return false;
  }
  return true;
}

bool DtlsTransport::SetupDtls() {
  auto downward = std::make_unique<StreamInterfaceChannel>(ice_transport_);
  // The adapter takes ownership of the channel in the next statement, so a plain pointer is kept
  // for feeding packets in.
  StreamInterfaceChannel* downward_raw = downward.get();
  std::unique_ptr<rtc::SSLStreamAdapter> dtls =
      rtc::SSLStreamAdapter::Create(downward.release());
  if (!dtls) {
    RTC_LOG_J(LS_ERROR, this) << "Failed to create DTLS adapter.";
    return false;
  }
  dtls_ = std::move(dtls);
  downward_ = downward_raw;

  // The adapter receives its own reference to the identity. This and the settings after it have to
  // be in place before MaybeStartDtls at the end.
  dtls_->SetIdentity(local_certificate_->identity()->GetReference());
  dtls_->SetMode(rtc::SSL_MODE_DTLS);
  dtls_->SetMaxProtocolVersion(ssl_max_version_);
  dtls_->SetServerRole(ssl_role_);
  dtls_->SignalEvent.connect(this, &DtlsTransport::OnDtlsEvent);
  dtls_->SignalSSLHandshakeError.connect(this,
                                         &DtlsTransport::OnDtlsHandshakeError);
  // After an early ClientHello there is no digest yet; the adapter then starts without one and
  // SetRemoteFingerprint supplies it later.
  if (!remote_fingerprint_value_.empty() &&
      !dtls_->SetPeerCertificateDigest(remote_fingerprint_algorithm_,
                                       remote_fingerprint_value_.data(),
                                       remote_fingerprint_value_.size())) {
    RTC_LOG_J(LS_ERROR, this) << "Couldn't set DTLS certificate digest.";
    return false;
  }
  // No suites is a valid setup: DTLS still runs, only without negotiating SRTP keys.
  if (srtp_crypto_suites_.empty()) {
    RTC_LOG_J(LS_INFO, this) << "Not using DTLS-SRTP.";
  } else if (!dtls_->SetDtlsSrtpCryptoSuites(srtp_crypto_suites_)) {
    RTC_LOG_J(LS_ERROR, this) << "Couldn't set DTLS-SRTP ciphers.";
    return false;
  }
  RTC_LOG_J(LS_INFO, this) << "DTLS setup complete.";
  // Comes last because it can start the handshake and feed in a cached ClientHello at once, which
  // needs downward_, the event connections and the settings above.
  MaybeStartDtls();
  return true;
}

// Called when an adapter has been made and when ICE changes while the state is NEW, so whichever
// of the two comes second starts the handshake.
void DtlsTransport::MaybeStartDtls() {
  if (!dtls_ || !ice_transport_->writable())
    return;
  ConfigureHandshakeTimeout();
  // StartSSL returns zero on success, so a nonzero value is the failure.
  if (dtls_->StartSSL()) {
    RTC_LOG_J(LS_ERROR, this) << "Couldn't start DTLS handshake";
    set_dtls_state(DTLS_TRANSPORT_FAILED);
    return;
  }
  RTC_LOG_J(LS_INFO, this) << "DtlsTransport: Started DTLS handshake";
  // Set before the cached packet is handled, because handling it can change the state from inside
  // the call and a later assignment would overwrite that.
  set_dtls_state(DTLS_TRANSPORT_CONNECTING);
  if (cached_client_hello_.empty())
    return;
  // Only a server can answer a ClientHello. As client, this side sends its own and the cached one
  // is of no use.
  if (ssl_role_ == rtc::SSL_SERVER) {
    RTC_LOG_J(LS_INFO, this) << "Handling cached DTLS ClientHello packet.";
    if (!HandleDtlsPacket(cached_client_hello_.data<char>(),
                          cached_client_hello_.size())) {
      RTC_LOG_J(LS_ERROR, this) << "Failed to handle DTLS packet.";
    }
  } else {
    RTC_LOG_J(LS_WARNING, this) << "Discarding cached DTLS ClientHello packet "
                                << "because we don't have the server role.";
  }
  // Used or not, the packet is dropped now, so that an adapter made later for another fingerprint
  // is not fed a ClientHello from an earlier handshake.
  cached_client_hello_.Clear();
}

void DtlsTransport::ConfigureHandshakeTimeout() {
  std::optional<int> rtt = ice_transport_->GetRttEstimate();
  if (!rtt) {
    RTC_LOG_J(LS_INFO, this)
        << "no RTT estimate - using default DTLS handshake timeout";
    return;
  }
  // An RTT of 100 gives 200 ms, 10 gives 20 and is raised to 50, and 1500 or more gives 3000.
  // Comparing with half the maximum first means a huge RTT is never doubled, so it cannot
  // overflow.
  const int timeout =
      std::max(kMinHandshakeTimeoutMs,
               *rtt < kMaxHandshakeTimeoutMs / 2 ? 2 * *rtt
                                                 : kMaxHandshakeTimeoutMs);
  RTC_LOG_J(LS_INFO, this) << "configuring DTLS handshake timeout " << timeout
                           << " based on ICE RTT " << *rtt;
  dtls_->SetInitialRetransmissionTimeout(timeout);
}

int DtlsTransport::SendPacket(const char* data, size_t size,
                              const rtc::PacketOptions& options, int flags) {
  if (!dtls_active_)
    return ice_transport_->SendPacket(data, size, options, 0);
  // Before the handshake is done a packet is neither queued nor sent in the clear; the caller gets
  // -1 and has to send again later.
  if (dtls_state_ != DTLS_TRANSPORT_CONNECTED)
    return -1;
  if (flags & rtc::PF_SRTP_BYPASS) {
    // The bypass adds no encryption, so the caller must already have applied SRTP; this test looks
    // only at length and version bits.
    if (!IsRtpPacket(data, size))
      return -1;
    return ice_transport_->SendPacket(data, size, options, 0);
  }
  // Reports the size of the caller's data, not of the larger DTLS record that goes out.
  return dtls_->WriteAll(data, size, nullptr, nullptr) == rtc::SR_SUCCESS
             ? static_cast<int>(size)
             : -1;
}

int DtlsTransport::SetOption(rtc::Socket::Option option, int value) {
  return ice_transport_->SetOption(option, value);
}

int DtlsTransport::GetError() {
  return ice_transport_->GetError();
}

void DtlsTransport::OnWritableState(rtc::PacketTransportInternal* transport) {
  RTC_DCHECK(transport == ice_transport_);
  RTC_LOG_J(LS_VERBOSE, this)
      << "DTLSTransportChannelWrapper: ice_transport writable state changed "
         "to "
      << ice_transport_->writable();
  if (!dtls_active_) {
    set_writable(ice_transport_->writable());
    return;
  }
  // While CONNECTING, an ICE change needs no action: the handshake is already running and
  // OnDtlsEvent makes the transport writable when it completes. CLOSED and FAILED do not become
  // writable again through ICE.
  switch (dtls_state_) {
    case DTLS_TRANSPORT_NEW:
      MaybeStartDtls();
      break;
    case DTLS_TRANSPORT_CONNECTED:
      set_writable(ice_transport_->writable());
      break;
    default:
      break;
  }
}

void DtlsTransport::OnReceivingState(IceTransportInternal* transport) {
  RTC_DCHECK(transport == ice_transport_);
  RTC_LOG_J(LS_VERBOSE, this)
      << "DTLSTransportChannelWrapper: ice_transport receiving state changed "
         "to "
      << ice_transport_->receiving();
  if (!dtls_active_ || dtls_state_ == DTLS_TRANSPORT_CONNECTED)
    set_receiving(ice_transport_->receiving());
}

void DtlsTransport::OnReadPacket(rtc::PacketTransportInternal* transport,
                                 const char* data, size_t size,
                                 const rtc::PacketTime& packet_time,
                                 int /*flags*/) {
  RTC_DCHECK(transport == ice_transport_);
  if (!dtls_active_) {
    SignalReadPacket(this, data, size, packet_time, 0);
    return;
  }
  switch (dtls_state_) {
    case DTLS_TRANSPORT_NEW:
      if (dtls_) {
        RTC_LOG_J(LS_INFO, this) << "Packet received before DTLS started.";
      } else {
        RTC_LOG_J(LS_WARNING, this) << "Packet received before we know if we "
                                    << "are doing DTLS or not.";
      }
      // Other early packets can be lost without harm, since DTLS retransmits its handshake
      // messages; keeping the ClientHello saves waiting for that.
      if (!IsDtlsClientHelloPacket(data, size)) {
        RTC_LOG_J(LS_INFO, this) << "Not a DTLS ClientHello packet; dropping.";
        return;
      }
      RTC_LOG_J(LS_INFO, this) << "Caching DTLS ClientHello packet until DTLS "
                               << "is started.";
      // Replaces any earlier one, so the latest ClientHello is what gets answered. It must be
      // stored before SetupDtls, which uses it right away if ICE is writable.
      cached_client_hello_.SetData(data, size);
      // The peer has taken the client role; its certificate is judged when
      // the remote fingerprint arrives.
      if (!dtls_ && local_certificate_) {
        // The role has to be set first: SetupDtls passes it to the adapter, and SetSslRole refuses
        // a change once the adapter exists.
        SetSslRole(rtc::SSL_SERVER);
        SetupDtls();
      }
      return;
    case DTLS_TRANSPORT_CONNECTING:
    case DTLS_TRANSPORT_CONNECTED:
      if (IsDtlsPacket(data, size)) {
        if (!HandleDtlsPacket(data, size))
          RTC_LOG_J(LS_ERROR, this) << "Failed to handle DTLS packet.";
        return;
      }
      if (dtls_state_ == DTLS_TRANSPORT_CONNECTING) {
        // Media that overtakes the end of the handshake is dropped, as there are no agreed SRTP
        // keys for it yet.
        RTC_LOG_J(LS_ERROR, this) << "Received non-DTLS packet before DTLS "
                                  << "complete.";
        return;
      }
      if (!IsRtpPacket(data, size)) {
        RTC_LOG_J(LS_ERROR, this) << "Received unexpected non-DTLS packet.";
        return;
      }
      // The flag tells the listener that this packet did not come through DTLS and is still
      // SRTP-protected; decrypted application data is signalled with flags 0.
      SignalReadPacket(this, data, size, packet_time, rtc::PF_SRTP_BYPASS);
      return;
    case DTLS_TRANSPORT_CLOSED:
    case DTLS_TRANSPORT_FAILED:
      return;
  }
}

// Needs a live downward_, which holds in CONNECTING and CONNECTED and when MaybeStartDtls has
// checked dtls_. False means either malformed records or a packet the full queue could not take.
bool DtlsTransport::HandleDtlsPacket(const char* data, size_t size) {
  if (!IsWholeDtlsRecords(data, size))
    return false;
  return downward_->OnPacketReceived(data, size);
}

void DtlsTransport::OnSentPacket(rtc::PacketTransportInternal* /*transport*/,
                                 const rtc::SentPacket& sent_packet) {
  SignalSentPacket(this, sent_packet);
}

void DtlsTransport::OnReadyToSend(rtc::PacketTransportInternal* /*transport*/) {
  // ICE may be ready while the handshake is not, so the signal is held back until then;
  // set_writable sends it when the transport becomes writable.
  if (writable_)
    SignalReadyToSend(this);
}

// The events are bits and one call may carry several. They are handled in the order open, read,
// close, so data that arrives along with a close is still delivered first.
void DtlsTransport::OnDtlsEvent(rtc::StreamInterface* stream, int events,
                                int error) {
  RTC_DCHECK(stream == dtls_.get());
  if (events & rtc::SE_OPEN) {
    RTC_LOG_J(LS_INFO, this) << "DTLS handshake complete.";
    // The adapter opens only once the peer's certificate matched the
    // remote digest; the digest is required here as well, so that no path
    // reaches CONNECTED with an unchecked peer.
    if (dtls_->GetState() == rtc::SS_OPEN &&
        !remote_fingerprint_value_.empty()) {
      // The state must change before writability: a listener may send as soon as it hears the
      // transport is writable, and SendPacket returns -1 in any state but CONNECTED.
      set_dtls_state(DTLS_TRANSPORT_CONNECTED);
      set_writable(true);
    }
  }
  if (events & rtc::SE_READ) {
    char buffer[kMaxDtlsPacketLen];
    size_t read;
    int read_error;
    rtc::StreamResult result;
    // Reads until nothing is left, since one event can stand for several packets. The usual way
    // out is SR_BLOCK, which needs no handling below.
    while ((result = dtls_->Read(buffer, sizeof(buffer), &read,
                                 &read_error)) == rtc::SR_SUCCESS) {
      // The arrival time of the ICE packet does not travel through the adapter, so the time of
      // decryption is given instead.
      SignalReadPacket(this, buffer, read,
                       rtc::PacketTime(rtc::TimeMicros(), 0), 0);
    }
    if (result == rtc::SR_EOS) {
      RTC_LOG_J(LS_INFO, this) << "DTLS transport closed";
      // Writability drops first, so listeners told of the new state already find the transport
      // unwritable.
      set_writable(false);
      set_dtls_state(DTLS_TRANSPORT_CLOSED);
    } else if (result == rtc::SR_ERROR) {
      RTC_LOG_J(LS_INFO, this) << "DTLS transport error, code=" << read_error;
      set_writable(false);
      set_dtls_state(DTLS_TRANSPORT_FAILED);
    }
  }
  if (events & rtc::SE_CLOSE) {
    set_writable(false);
    if (!error) {
      RTC_LOG_J(LS_INFO, this) << "DTLS transport closed";
      set_dtls_state(DTLS_TRANSPORT_CLOSED);
    } else {
      RTC_LOG_J(LS_INFO, this) << "DTLS transport error, code=" << error;
      set_dtls_state(DTLS_TRANSPORT_FAILED);
    }
  }
}

void DtlsTransport::OnDtlsHandshakeError(rtc::SSLHandshakeError error) {
  // Passes on only the cause of the failure; dtls_state_ is not touched here.
  SignalDtlsHandshakeError(error);
}

void DtlsTransport::set_dtls_state(DtlsTransportState state) {
  if (dtls_state_ == state)
    return;
  RTC_LOG_J(LS_VERBOSE, this) << "set_dtls_state from:" << dtls_state_
                                    << " to " << state;
  // Stored before signalling, because a listener may read the state or call back into this object
  // from inside the signal. A repeated state is not signalled at all.
  dtls_state_ = state;
  SignalDtlsState(this, state);
}

void DtlsTransport::set_writable(bool writable) {
  if (writable_ == writable)
    return;
  RTC_LOG_J(LS_VERBOSE, this) << "set_writable from:" << writable_
                                    << " to " << writable;
  writable_ = writable;
  // Listeners hear that they can send before they hear of the change in writability; losing
  // writability raises only the second signal.
  if (writable_)
    SignalReadyToSend(this);
  SignalWritableState(this);
}

void DtlsTransport::set_receiving(bool receiving) {
  if (receiving_ == receiving)
    return;
  receiving_ = receiving;
  SignalReceivingState(this);
}

}  // namespace cricket
