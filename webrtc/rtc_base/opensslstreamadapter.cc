/*
 * Runs a TLS or DTLS session over another stream and, once started, holds application data back
 * until the peer's certificate has matched a digest given by the caller. OpenSSL reaches the
 * wrapped stream through a custom BIO, so a blocked stream surfaces as WANT_READ or WANT_WRITE.
 * StartSSL or the stream's SE_OPEN begins the handshake, and stream events and DTLS timer messages
 * then push it on through ContinueSSL. What each call may do depends on state_; Error and Cleanup
 * release the session. Role, mode, version, identity and SRTP profiles go into the context, so
 * they must be set before the handshake begins.
 */
#include "webrtc/rtc_base/opensslstreamadapter.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/srtp.h>
#include <openssl/x509.h>

#include <limits>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/openssldigest.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
namespace {

// The path MTU reported to the library, so that handshake flights fit in
// packets of the size of media packets.
const long kDtlsMtu = 1200;

// Ties a profile id to the name OpenSSL expects in its profile list. The id must equal OpenSSL's
// own number for the profile, because GetDtlsSrtpCryptoSuite returns that number without a lookup
// here.
struct SrtpProfile {
  int id;
  const char* openssl_name;
};

// A profile must be listed here before it can be offered. The order has no effect, since the
// caller's order decides the preference.
const SrtpProfile kSrtpProfiles[] = {
    {kSrtpAes128CmSha1_80, "SRTP_AES128_CM_SHA1_80"},
    {kSrtpAes128CmSha1_32, "SRTP_AES128_CM_SHA1_32"},
    {kSrtpAeadAes128Gcm, "SRTP_AEAD_AES_128_GCM"},
    {kSrtpAeadAes256Gcm, "SRTP_AEAD_AES_256_GCM"},
};

// The number is the 16-bit suite value, the form GetSslCipherSuite returns, so its result can be
// looked up directly.
struct CipherSuiteName {
  uint16_t number;
  const char* name;
};

// Serves naming only; kCipherList decides what is negotiated. An entry here does not enable a
// suite.
const CipherSuiteName kCipherSuiteNames[] = {
    {0x0005, "TLS_RSA_RC4_128_SHA"},
    {0x000A, "TLS_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0x002F, "TLS_RSA_WITH_AES_128_CBC_SHA"},
    {0x0033, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA"},
    {0x0035, "TLS_RSA_WITH_AES_256_CBC_SHA"},
    {0x0039, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA"},
    {0x003C, "TLS_RSA_WITH_AES_128_CBC_SHA256"},
    {0x003D, "TLS_RSA_WITH_AES_256_CBC_SHA256"},
    {0x0067, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA256"},
    {0x006B, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA256"},
    {0x009C, "TLS_RSA_WITH_AES_128_GCM_SHA256"},
    {0x009D, "TLS_RSA_WITH_AES_256_GCM_SHA384"},
    {0x009E, "TLS_DHE_RSA_WITH_AES_128_GCM_SHA256"},
    {0x009F, "TLS_DHE_RSA_WITH_AES_256_GCM_SHA384"},
    {0x00A0, "TLS_DH_RSA_WITH_AES_128_GCM_SHA256"},
    {0x00A1, "TLS_DH_RSA_WITH_AES_256_GCM_SHA384"},
    {0xC007, "TLS_ECDHE_ECDSA_WITH_RC4_128_SHA"},
    {0xC008, "TLS_ECDHE_ECDSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC009, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA"},
    {0xC00A, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA"},
    {0xC011, "TLS_ECDHE_RSA_WITH_RC4_128_SHA"},
    {0xC012, "TLS_ECDHE_RSA_WITH_3DES_EDE_CBC_SHA"},
    {0xC013, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA"},
    {0xC014, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA"},
    {0xC023, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA256"},
    {0xC024, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA384"},
    {0xC027, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256"},
    {0xC028, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA384"},
    {0xC02B, "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256"},
    {0xC02C, "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384"},
    {0xC02F, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256"},
    {0xC030, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384"},
};

// ChaCha20 suites are left out: they have no name in the table above, and
// every peer of this system negotiates AES-GCM.
const char kCipherList[] =
    "DEFAULT:!NULL:!aNULL:!SHA256:!SHA384:!aECDH:!AESGCM+AES256:!aPSK:"
    "!CHACHA20";

// Narrows a length for OpenSSL's int parameters. A length of INT_MAX or more stops the process
// instead of wrapping to a negative count.
int ToInt(size_t len) {
  RTC_CHECK_LT(len, static_cast<size_t>(std::numeric_limits<int>::max()));
  return static_cast<int>(len);
}

// --- The "stream" BIO: the library's way to the wrapped stream ---

int StreamWrite(BIO* b, const char* in, int inl) {
  if (!in)
    return -1;
  StreamInterface* stream = static_cast<StreamInterface*>(BIO_get_data(b));
  // SSL_get_error consults these flags, so a stale one would make a hard failure look like a
  // blocked call.
  BIO_clear_retry_flags(b);
  size_t written;
  int error;
  StreamResult result = stream->Write(in, inl, &written, &error);
  if (result == SR_SUCCESS)
    return ToInt(written);
  // The flag turns this -1 into SSL_ERROR_WANT_WRITE; without it the same -1 counts as a failure.
  if (result == SR_BLOCK)
    BIO_set_retry_write(b);
  return -1;
}

// Works like StreamWrite, with end of stream as a further outcome. BIO_clear_retry_flags leaves
// BIO_FLAGS_IN_EOF alone, so once set it keeps answering BIO_CTRL_EOF with 1.
int StreamRead(BIO* b, char* out, int outl) {
  if (!out)
    return -1;
  StreamInterface* stream = static_cast<StreamInterface*>(BIO_get_data(b));
  BIO_clear_retry_flags(b);
  size_t read;
  int error;
  StreamResult result = stream->Read(out, outl, &read, &error);
  if (result == SR_SUCCESS)
    return ToInt(read);
  if (result == SR_EOS)
    BIO_set_flags(b, BIO_FLAGS_IN_EOF);
  else if (result == SR_BLOCK)
    BIO_set_retry_read(b);
  return -1;
}

int StreamPuts(BIO* b, const char* str) {
  return StreamWrite(b, str, ToInt(strlen(str)));
}

long StreamCtrl(BIO* b, int cmd, long, void*) {
  switch (cmd) {
    case BIO_CTRL_EOF:
      return BIO_test_flags(b, BIO_FLAGS_IN_EOF) ? 1 : 0;
    // Nothing is buffered here, but the answer must still be success: OpenSSL flushes after its
    // handshake flights and takes 0 as a flush that has not finished.
    case BIO_CTRL_FLUSH:
      return 1;
    // Handshake messages are split to fit this size, so 3000 bytes of certificates need at least
    // three packets. Application data is not split: a write of 1300 bytes still leaves as one
    // record.
    case BIO_CTRL_DGRAM_QUERY_MTU:
      return kDtlsMtu;
    default:
      return 0;
  }
}

// Runs inside BIO_new, before BIO_new_stream attaches the stream. OpenSSL refuses to read or write
// through a BIO whose init flag is not set.
int StreamNew(BIO* b) {
  BIO_set_init(b, 1);
  BIO_set_data(b, nullptr);
  BIO_clear_flags(b, BIO_FLAGS_IN_EOF);
  return 1;
}

int StreamFree(BIO* b) {
  return b ? 1 : 0;  // The stream is not the BIO's.
}

// Builds the method table on the first call, once even if threads race to it. It is never freed,
// because live BIOs point to it.
BIO_METHOD* StreamMethod() {
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_TYPE_BIO, "stream");
    BIO_meth_set_write(m, StreamWrite);
    BIO_meth_set_read(m, StreamRead);
    BIO_meth_set_puts(m, StreamPuts);
    BIO_meth_set_ctrl(m, StreamCtrl);
    BIO_meth_set_create(m, StreamNew);
    BIO_meth_set_destroy(m, StreamFree);
    return m;
  }();
  return method;
}

// Returns null if the BIO cannot be allocated. The BIO only borrows the stream, which must
// therefore outlive it.
BIO* BIO_new_stream(StreamInterface* stream) {
  BIO* b = BIO_new(StreamMethod());
  if (b)
    BIO_set_data(b, stream);
  return b;
}

// The timer sits in the queue of the thread that posted it, so this reaches it only from that
// thread. On a thread with no Thread object it does nothing.
void ClearTimer(MessageHandler* handler, uint32_t id) {
  if (Thread* thread = Thread::Current())
    thread->Clear(handler, id);
}

}  // namespace

std::unique_ptr<SSLStreamAdapter> SSLStreamAdapter::Create(
    StreamInterface* stream) {
  return std::make_unique<OpenSSLStreamAdapter>(stream);
}

// Gives an empty string for a number that is not in the table; 0xC02F gives
// "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256".
std::string SSLStreamAdapter::SslCipherSuiteToName(int cipher_suite) {
  for (const CipherSuiteName& entry : kCipherSuiteNames) {
    if (entry.number == cipher_suite)
      return entry.name;
  }
  return std::string();
}

OpenSSLStreamAdapter::OpenSSLStreamAdapter(StreamInterface* stream)
    : SSLStreamAdapter(stream) {}

// The base class still exists at this point, so the closing alert from SSL_shutdown can still go
// out through the wrapped stream.
OpenSSLStreamAdapter::~OpenSSLStreamAdapter() {
  Cleanup();
}

// The downcast is unchecked, so the identity must be an OpenSSLIdentity. Null is accepted and
// leaves this end without a certificate.
void OpenSSLStreamAdapter::SetIdentity(std::unique_ptr<SSLIdentity> identity) {
  identity_.reset(static_cast<OpenSSLIdentity*>(identity.release()));
}

// SetupSSLContext picks the method from the role and ContinueSSL picks SSL_connect or SSL_accept
// from it, so both must see the same value.
void OpenSSLStreamAdapter::SetServerRole(SSLRole role) {
  role_ = role;
}

// Also read after the handshake: Read looks for truncated records only in DTLS mode, and
// GetSslVersion chooses its set of versions by it.
void OpenSSLStreamAdapter::SetMode(SSLMode mode) {
  ssl_mode_ = mode;
}

void OpenSSLStreamAdapter::SetMaxProtocolVersion(SSLProtocolVersion version) {
  ssl_max_version_ = version;
}

void OpenSSLStreamAdapter::SetInitialRetransmissionTimeout(int timeout_ms) {
  dtls_handshake_timeout_ms_ = timeout_ms;
}

// May be called before or after the peer's certificate arrives; whichever comes second triggers
// the comparison. The algorithm and length are checked before anything is stored, so a call
// refused for either leaves an earlier digest in place. For "sha-256" digest_len must be 32.
bool OpenSSLStreamAdapter::SetPeerCertificateDigest(
    const std::string& digest_alg,
    const unsigned char* digest_val,
    size_t digest_len,
    SSLPeerCertificateDigestError* error) {
  if (error)
    *error = SSLPeerCertificateDigestError::NONE;
  size_t expected_len;
  if (!OpenSSLDigest::GetDigestSize(digest_alg, &expected_len)) {
    RTC_LOG(LS_WARNING) << "Unknown digest algorithm: " << digest_alg;
    if (error)
      *error = SSLPeerCertificateDigestError::UNKNOWN_ALGORITHM;
    return false;
  }
  if (expected_len != digest_len) {
    if (error)
      *error = SSLPeerCertificateDigestError::INVALID_LENGTH;
    return false;
  }
  peer_certificate_digest_value_.assign(digest_val, digest_val + digest_len);
  peer_certificate_digest_algorithm_ = digest_alg;

  if (!peer_certificate_)
    return true;  // Checked when the handshake shows the certificate.
  // A mismatch ends the session. The caller learns of it from the return value, so no SE_CLOSE is
  // signalled.
  if (!VerifyPeerCertificate()) {
    Error("SetPeerCertificateDigest", -1, SSL_AD_BAD_CERTIFICATE, false);
    if (error)
      *error = SSLPeerCertificateDigestError::VERIFICATION_FAILED;
    return false;
  }
  // During SSL_CONNECTING nothing is posted, because ContinueSSL announces the open itself when it
  // finishes with a verified certificate.
  if (state_ == SSL_CONNECTED) {
    // After the caller returns: the listeners may act on the stream at once.
    PostEvent(SE_OPEN | SE_READ | SE_WRITE, 0);
  }
  return true;
}

// Null until the handshake has shown a certificate, and again after Cleanup.
std::unique_ptr<SSLCertificate> OpenSSLStreamAdapter::GetPeerCertificate()
    const {
  if (!peer_certificate_)
    return nullptr;
  return peer_certificate_->GetReference();
}

bool OpenSSLStreamAdapter::GetSslCipherSuite(int* cipher_suite) {
  if (state_ != SSL_CONNECTED)
    return false;
  // OpenSSL's id carries a prefix above the 16-bit suite number, which the cast below removes:
  // 0x0300C02F becomes 0xC02F.
  const SSL_CIPHER* current_cipher = SSL_get_current_cipher(ssl_);
  if (!current_cipher)
    return false;
  *cipher_suite = static_cast<uint16_t>(SSL_CIPHER_get_id(current_cipher));
  return true;
}

// Returns -1 before the handshake has completed and for a version that is not mapped below.
int OpenSSLStreamAdapter::GetSslVersion() const {
  if (state_ != SSL_CONNECTED)
    return -1;
  int ssl_version = SSL_version(ssl_);
  if (ssl_mode_ == SSL_MODE_DTLS) {
    if (ssl_version == DTLS1_VERSION)
      return SSL_PROTOCOL_DTLS_10;
    if (ssl_version == DTLS1_2_VERSION)
      return SSL_PROTOCOL_DTLS_12;
  } else {
    if (ssl_version == TLS1_VERSION)
      return SSL_PROTOCOL_TLS_10;
    if (ssl_version == TLS1_1_VERSION)
      return SSL_PROTOCOL_TLS_11;
    if (ssl_version == TLS1_2_VERSION)
      return SSL_PROTOCOL_TLS_12;
  }
  return -1;
}

// Both ends derive the same bytes for the same label and context. In TLS 1.2 an absent context and
// an empty one give different output, so use_context matters even when context_len is 0.
bool OpenSSLStreamAdapter::ExportKeyingMaterial(const std::string& label,
                                                const uint8_t* context,
                                                size_t context_len,
                                                bool use_context,
                                                uint8_t* result,
                                                size_t result_len) {
  if (!ssl_)
    return false;
  return SSL_export_keying_material(ssl_, result, result_len, label.c_str(),
                                    label.length(), context, context_len,
                                    use_context) == 1;
}

// Refused once started, because the list is read when the context is built. One unknown id rejects
// the whole list and keeps the previous one. Order is preserved: {2, 1} becomes
// "SRTP_AES128_CM_SHA1_32:SRTP_AES128_CM_SHA1_80".
bool OpenSSLStreamAdapter::SetDtlsSrtpCryptoSuites(
    const std::vector<int>& crypto_suites) {
  if (state_ != SSL_NONE || crypto_suites.empty())
    return false;
  std::string profiles;
  for (int crypto_suite : crypto_suites) {
    const SrtpProfile* found = nullptr;
    for (const SrtpProfile& profile : kSrtpProfiles) {
      if (profile.id == crypto_suite)
        found = &profile;
    }
    if (!found) {
      RTC_LOG(LS_ERROR) << "Could not find cipher: " << crypto_suite;
      return false;
    }
    if (!profiles.empty())
      profiles += ':';
    profiles += found->openssl_name;
  }
  srtp_ciphers_ = profiles;
  return true;
}

bool OpenSSLStreamAdapter::GetDtlsSrtpCryptoSuite(int* crypto_suite) {
  if (state_ != SSL_CONNECTED)
    return false;
  // Null when the peers share no SRTP profile, which does not by itself fail the handshake.
  const SRTP_PROTECTION_PROFILE* profile = SSL_get_selected_srtp_profile(ssl_);
  if (!profile)
    return false;
  *crypto_suite = static_cast<int>(profile->id);
  return true;
}

// True as soon as the handshake completes, even while the certificate still waits for its digest.
// GetState tells whether data can flow.
bool OpenSSLStreamAdapter::IsTlsConnected() {
  return state_ == SSL_CONNECTED;
}

// A result of 0 means started or waiting, not connected. If the wrapped stream is not open yet,
// OnEvent begins the handshake on its SE_OPEN. A second call returns -1.
int OpenSSLStreamAdapter::StartSSL() {
  if (state_ != SSL_NONE)
    return -1;
  if (StreamAdapterInterface::GetState() != SS_OPEN) {
    state_ = SSL_WAIT;
    return 0;
  }
  state_ = SSL_CONNECTING;
  if (int err = BeginSSL()) {
    Error("BeginSSL", err, 0, false);
    return err;
  }
  return 0;
}

// --- Stream operations ---

StreamResult OpenSSLStreamAdapter::Write(const void* data, size_t data_len,
                                         size_t* written, int* error) {
  RTC_LOG(LS_VERBOSE) << "OpenSSLStreamAdapter::Write(" << data_len << ")";
  switch (state_) {
    case SSL_NONE:
      return StreamAdapterInterface::Write(data, data_len, written, error);
    case SSL_WAIT:
    case SSL_CONNECTING:
      return SR_BLOCK;
    case SSL_CONNECTED:
      // The SE_WRITE that accompanies the open tells the caller when to try again.
      if (!peer_certificate_verified_)
        return SR_BLOCK;
      break;
    case SSL_ERROR:
    case SSL_CLOSED:
      if (error)
        *error = ssl_error_code_;
      return SR_ERROR;
  }
  // An empty write succeeds without reaching SSL_write, but only in a state where data could be
  // sent.
  if (data_len == 0) {
    if (written)
      *written = 0;
    return SR_SUCCESS;
  }
  ssl_write_needs_read_ = false;
  // SSL_get_error reads this thread's error queue: an error left there by
  // an earlier call would turn this call's result into a failure.
  ERR_clear_error();
  int code = SSL_write(ssl_, data, ToInt(data_len));
  int ssl_error = SSL_get_error(ssl_, code);
  switch (ssl_error) {
    case SSL_ERROR_NONE:
      RTC_LOG(LS_VERBOSE) << " -- success";
      // With partial writes enabled this may be less than data_len, for instance in TLS, where one
      // record holds at most 16384 bytes.
      if (written)
        *written = code;
      return SR_SUCCESS;
    case SSL_ERROR_WANT_READ:
      RTC_LOG(LS_VERBOSE) << " -- error want read";
      // Makes OnEvent report the next SE_READ as SE_WRITE too, so that the caller repeats this
      // write.
      ssl_write_needs_read_ = true;
      return SR_BLOCK;
    case SSL_ERROR_WANT_WRITE:
      RTC_LOG(LS_VERBOSE) << " -- error want write";
      return SR_BLOCK;
    default:
      Error("SSL_write", ssl_error ? ssl_error : -1, 0, false);
      if (error)
        *error = ssl_error_code_;
      return SR_ERROR;
  }
}

StreamResult OpenSSLStreamAdapter::Read(void* data, size_t data_len,
                                        size_t* read, int* error) {
  RTC_LOG(LS_VERBOSE) << "OpenSSLStreamAdapter::Read(" << data_len << ")";
  switch (state_) {
    case SSL_NONE:
      return StreamAdapterInterface::Read(data, data_len, read, error);
    case SSL_WAIT:
    case SSL_CONNECTING:
      return SR_BLOCK;
    case SSL_CONNECTED:
      if (!peer_certificate_verified_)
        return SR_BLOCK;
      break;
    // A closed session reads as end of stream, whereas Write reports an error for it.
    case SSL_CLOSED:
      return SR_EOS;
    case SSL_ERROR:
      if (error)
        *error = ssl_error_code_;
      return SR_ERROR;
  }
  if (data_len == 0) {
    if (read)
      *read = 0;
    return SR_SUCCESS;
  }
  ssl_read_needs_write_ = false;
  ERR_clear_error();
  int code = SSL_read(ssl_, data, ToInt(data_len));
  int ssl_error = SSL_get_error(ssl_, code);
  switch (ssl_error) {
    case SSL_ERROR_NONE:
      RTC_LOG(LS_VERBOSE) << " -- success";
      if (read)
        *read = code;
      if (ssl_mode_ == SSL_MODE_DTLS) {
        // A datagram is one record: what did not fit is lost to the reader.
        unsigned int pending = SSL_pending(ssl_);
        // With a 1300-byte record and a 1000-byte buffer, 300 bytes are pending. They are flushed
        // so that the next Read starts at a new record. The caller gets SSE_MSG_TRUNC, although
        // the buffer and *read already hold the first 1000 bytes.
        if (pending) {
          RTC_LOG(LS_INFO) << " -- short DTLS read. flushing";
          FlushInput(pending);
          if (error)
            *error = SSE_MSG_TRUNC;
          return SR_ERROR;
        }
      }
      return SR_SUCCESS;
    case SSL_ERROR_WANT_READ:
      RTC_LOG(LS_VERBOSE) << " -- error want read";
      return SR_BLOCK;
    case SSL_ERROR_WANT_WRITE:
      RTC_LOG(LS_VERBOSE) << " -- error want write";
      ssl_read_needs_write_ = true;
      return SR_BLOCK;
    case SSL_ERROR_ZERO_RETURN:
      RTC_LOG(LS_VERBOSE) << " -- remote side closed";
      // Leaves state_ at SSL_CLOSED and closes the wrapped stream, so later reads return SR_EOS
      // without touching the freed session.
      Close();
      return SR_EOS;
    default:
      RTC_LOG(LS_VERBOSE) << " -- error " << code;
      Error("SSL_read", ssl_error ? ssl_error : -1, 0, false);
      if (error)
        *error = ssl_error_code_;
      return SR_ERROR;
  }
}

// The count must be what SSL_pending reported: those bytes are already decrypted, so SSL_read
// returns them without going to the stream. 5000 bytes go in rounds of 2048, 2048 and 904. Any
// result but success, a blocked read included, ends the session.
void OpenSSLStreamAdapter::FlushInput(unsigned int left) {
  unsigned char buf[2048];
  while (left) {
    int toread = (sizeof(buf) < left) ? sizeof(buf) : left;
    ERR_clear_error();
    int code = SSL_read(ssl_, buf, toread);
    int ssl_error = SSL_get_error(ssl_, code);
    if (ssl_error != SSL_ERROR_NONE) {
      RTC_LOG(LS_VERBOSE) << " -- error " << code;
      Error("SSL_read", ssl_error ? ssl_error : -1, 0, false);
      return;
    }
    RTC_LOG(LS_VERBOSE) << " -- flushed " << code << " bytes";
    left -= code;
  }
}

void OpenSSLStreamAdapter::Close() {
  // Must precede closing the wrapped stream, which still has to carry the closing alert.
  Cleanup();
  StreamAdapterInterface::Close();
}

// The default case includes SSL_NONE, so the adapter reports SS_CLOSED before StartSSL although
// data passes through.
StreamState OpenSSLStreamAdapter::GetState() const {
  switch (state_) {
    case SSL_WAIT:
    case SSL_CONNECTING:
      return SS_OPENING;
    case SSL_CONNECTED:
      return peer_certificate_verified_ ? SS_OPEN : SS_OPENING;
    default:
      return SS_CLOSED;
  }
}

void OpenSSLStreamAdapter::OnEvent(StreamInterface* stream, int events,
                                   int err) {
  // Events are gathered here and passed on in one signal at the end. Where a handshake step fails,
  // Error has already signalled SE_CLOSE, hence the early returns.
  int events_to_signal = 0;
  int signal_error = 0;
  if (events & SE_OPEN) {
    RTC_LOG(LS_VERBOSE) << "OpenSSLStreamAdapter::OnEvent SE_OPEN";
    // In SSL_WAIT the open only starts the handshake. The listeners get their SE_OPEN once the
    // peer is verified.
    if (state_ != SSL_WAIT) {
      events_to_signal |= SE_OPEN;
    } else {
      state_ = SSL_CONNECTING;
      if (int begin_err = BeginSSL()) {
        Error("BeginSSL", begin_err, 0, true);
        return;
      }
    }
  }
  if (events & (SE_READ | SE_WRITE)) {
    RTC_LOG(LS_VERBOSE) << "OpenSSLStreamAdapter::OnEvent"
                        << ((events & SE_READ) ? " SE_READ" : "")
                        << ((events & SE_WRITE) ? " SE_WRITE" : "");
    if (state_ == SSL_NONE) {
      events_to_signal |= events & (SE_READ | SE_WRITE);
    } else if (state_ == SSL_CONNECTING) {
      if (int continue_err = ContinueSSL()) {
        Error("ContinueSSL", continue_err, 0, true);
        return;
      }
    } else if (state_ == SSL_CONNECTED) {
      // The session's needs can cross the stream's events: a write that waits for input is woken
      // by SE_READ, and a read that waits to send is woken by SE_WRITE.
      if (((events & SE_READ) && ssl_write_needs_read_) ||
          (events & SE_WRITE)) {
        RTC_LOG(LS_VERBOSE) << " -- onStreamWriteable";
        events_to_signal |= SE_WRITE;
      }
      if (((events & SE_WRITE) && ssl_read_needs_write_) ||
          (events & SE_READ)) {
        RTC_LOG(LS_VERBOSE) << " -- onStreamReadable";
        events_to_signal |= SE_READ;
      }
    }
  }
  if (events & SE_CLOSE) {
    RTC_LOG(LS_VERBOSE) << "OpenSSLStreamAdapter::OnEvent(SE_CLOSE, " << err
                        << ")";
    // Runs before the signal, so listeners already find the adapter closed.
    Cleanup();
    events_to_signal |= SE_CLOSE;
    signal_error = err;
  }
  if (events_to_signal)
    StreamAdapterInterface::OnEvent(stream, events_to_signal, signal_error);
}

// --- Handshake ---

int OpenSSLStreamAdapter::BeginSSL() {
  RTC_LOG(LS_INFO) << "BeginSSL with peer.";
  // A failure may leave the context or session allocated; the callers then call Error, whose
  // Cleanup frees them.
  ssl_ctx_ = SetupSSLContext();
  if (!ssl_ctx_)
    return -1;
  BIO* bio = BIO_new_stream(stream());
  if (!bio)
    return -1;
  ssl_ = SSL_new(ssl_ctx_);
  if (!ssl_) {
    // Not yet handed to a session, so it has to be freed here.
    BIO_free(bio);
    return -1;
  }
  // SSLVerifyCallback is static and finds the adapter again through this pointer.
  SSL_set_app_data(ssl_, this);
  SSL_set_bio(ssl_, bio, bio);  // The session owns the BIO from here on.
  if (ssl_mode_ == SSL_MODE_DTLS)
    SSL_set_read_ahead(ssl_, 1);
  // The second mode lets a caller repeat a blocked write from a different address, which OpenSSL
  // would otherwise reject.
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE |
                         SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // ECDHE on P-256; OpenSSL makes a fresh key for every handshake.
  if (!SSL_set1_groups_list(ssl_, "P-256"))
    return -1;
  return ContinueSSL();
}

// Takes the handshake as far as the available input allows. A result of 0 means finished or
// waiting for the stream, and anything else is the error code.
int OpenSSLStreamAdapter::ContinueSSL() {
  RTC_LOG(LS_VERBOSE) << "ContinueSSL";
  // The waiting case below posts a new timer, so an old one left in the queue would run beside it.
  ClearTimer(this, MSG_TIMEOUT);
  ERR_clear_error();
  int code = (role_ == SSL_CLIENT) ? SSL_connect(ssl_) : SSL_accept(ssl_);
  int ssl_error = SSL_get_error(ssl_, code);
  switch (ssl_error) {
    case SSL_ERROR_NONE:
      RTC_LOG(LS_VERBOSE) << " -- success";
      // Set before the signal, so that a listener calling GetState sees SS_OPEN. With no digest
      // yet, SetPeerCertificateDigest announces the open later.
      state_ = SSL_CONNECTED;
      if (peer_certificate_verified_) {
        StreamAdapterInterface::OnEvent(stream(), SE_OPEN | SE_READ | SE_WRITE,
                                        0);
      }
      return 0;
    case SSL_ERROR_WANT_READ: {
      RTC_LOG(LS_VERBOSE) << " -- error want read";
      struct timeval timeout;
      // Yields a value only in DTLS with a retransmission pending; 1 s and 250000 us give 1250 ms.
      // The cut to whole milliseconds can fire the timer slightly early, in which case
      // DTLSv1_handle_timeout resends nothing and the next step posts a new timer.
      if (DTLSv1_get_timeout(ssl_, &timeout)) {
        int delay = timeout.tv_sec * 1000 + timeout.tv_usec / 1000;
        Thread::Current()->PostDelayed(RTC_FROM_HERE, delay, this, MSG_TIMEOUT,
                                       nullptr);
      }
      return 0;
    }
    case SSL_ERROR_WANT_WRITE:
      RTC_LOG(LS_VERBOSE) << " -- error want write";
      return 0;
    default: {
      RTC_LOG(LS_VERBOSE) << " -- error " << code;
      SSLHandshakeError handshake_error = SSLHandshakeError::UNKNOWN;
      // Has to be read before Cleanup, which empties the error queue.
      unsigned long err = ERR_peek_last_error();
      if (err != 0 && ERR_GET_REASON(err) == SSL_R_NO_SHARED_CIPHER)
        handshake_error = SSLHandshakeError::INCOMPATIBLE_CIPHERSUITE;
      SignalSSLHandshakeError(handshake_error);
      return ssl_error != 0 ? ssl_error : -1;
    }
  }
}

void OpenSSLStreamAdapter::Error(const char* context, int err, uint8_t alert,
                                 bool signal) {
  RTC_LOG(LS_WARNING) << "OpenSSLStreamAdapter::Error(" << context << ", "
                      << err << ", " << static_cast<int>(alert) << ")";
  // Set before Cleanup, which then keeps this state and the code instead of changing them to
  // SSL_CLOSED and 0.
  state_ = SSL_ERROR;
  ssl_error_code_ = err;
  Cleanup();
  if (signal)
    StreamAdapterInterface::OnEvent(stream(), SE_CLOSE, err);
}

// Can run again on an adapter already cleaned up: the pointers are null by then, and SSL_CTX_free
// accepts null.
void OpenSSLStreamAdapter::Cleanup() {
  RTC_LOG(LS_INFO) << "Cleanup";
  if (state_ != SSL_ERROR) {
    state_ = SSL_CLOSED;
    ssl_error_code_ = 0;
  }
  if (ssl_) {
    // A result of 0 means that the peer's own closing alert has not arrived; it is not waited for.
    int ret = SSL_shutdown(ssl_);
    if (ret < 0) {
      RTC_LOG(LS_WARNING) << "SSL_shutdown failed, error = "
                          << SSL_get_error(ssl_, ret);
    }
    // Frees the BIO as well, but StreamFree leaves the wrapped stream alone.
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  // Nothing of this session may confuse the next one on this thread.
  ERR_clear_error();
  SSL_CTX_free(ssl_ctx_);
  ssl_ctx_ = nullptr;
  identity_.reset();
  peer_certificate_.reset();
  ClearTimer(this, MSG_TIMEOUT);
}

void OpenSSLStreamAdapter::OnMessage(Message* msg) {
  if (msg->message_id != MSG_TIMEOUT) {
    StreamInterface::OnMessage(msg);
    return;
  }
  RTC_LOG(LS_INFO) << "DTLS timeout expired";
  // Resends the last flight if its deadline has passed. This relies on Cleanup clearing the timer,
  // since ssl_ is null afterwards.
  DTLSv1_handle_timeout(ssl_);
  ContinueSSL();
}

// The caller owns the returned context. On null, nothing stays allocated.
SSL_CTX* OpenSSLStreamAdapter::SetupSSLContext() {
  const bool dtls = ssl_mode_ == SSL_MODE_DTLS;
  const SSL_METHOD* method;
  if (role_ == SSL_CLIENT)
    method = dtls ? DTLS_client_method() : TLS_client_method();
  else
    method = dtls ? DTLS_server_method() : TLS_server_method();
  SSL_CTX* ctx = SSL_CTX_new(method);
  if (!ctx)
    return nullptr;

  // Up to TLS 1.2 / DTLS 1.2, or TLS 1.0 / DTLS 1.0 only.
  if (ssl_max_version_ >= SSL_PROTOCOL_TLS_12) {
    SSL_CTX_set_max_proto_version(ctx, dtls ? DTLS1_2_VERSION : TLS1_2_VERSION);
  } else {
    // Equal lower and upper bounds leave a single version to negotiate.
    int version = dtls ? DTLS1_VERSION : TLS1_VERSION;
    SSL_CTX_set_min_proto_version(ctx, version);
    SSL_CTX_set_max_proto_version(ctx, version);
  }

  // Without an identity a client has no certificate to present, and a server has none to back the
  // enabled suites.
  if (identity_ && !identity_->ConfigureIdentity(ctx)) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  // A peer without a certificate fails the handshake in both roles; the
  // callback judges the leaf by its digest.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                     SSLVerifyCallback);
  SSL_CTX_set_verify_depth(ctx, 4);
  SSL_CTX_set_cipher_list(ctx, kCipherList);

  // SSL_CTX_set_tlsext_use_srtp returns 0 on success.
  if (!srtp_ciphers_.empty() &&
      SSL_CTX_set_tlsext_use_srtp(ctx, srtp_ciphers_.c_str())) {
    SSL_CTX_free(ctx);
    return nullptr;
  }
  return ctx;
}

// Sets the flag that Read, Write and GetState wait for. It runs from SSLVerifyCallback when the
// digest is known first, and from SetPeerCertificateDigest when the certificate is.
bool OpenSSLStreamAdapter::VerifyPeerCertificate() {
  if (peer_certificate_digest_algorithm_.empty() ||
      peer_certificate_digest_value_.empty() || !peer_certificate_) {
    RTC_LOG(LS_WARNING) << "Missing digest or peer certificate.";
    return false;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  size_t digest_length;
  if (!OpenSSLCertificate::ComputeDigest(peer_certificate_->x509(),
                                         peer_certificate_digest_algorithm_,
                                         digest, sizeof(digest),
                                         &digest_length)) {
    RTC_LOG(LS_WARNING) << "Failed to compute peer cert digest.";
    return false;
  }
  // Comparing vectors covers the length as well as the bytes.
  if (std::vector<uint8_t>(digest, digest + digest_length) !=
      peer_certificate_digest_value_) {
    RTC_LOG(LS_WARNING) << "Rejected peer certificate due to mismatched "
                           "digest.";
    return false;
  }
  RTC_LOG(LS_INFO) << "Accepted peer certificate.";
  peer_certificate_verified_ = true;
  return true;
}

// The result replaces OpenSSL's own verdict, which is ignored, so a self-signed leaf passes if its
// digest matches. Returning 1 continues the handshake and 0 ends it.
int OpenSSLStreamAdapter::SSLVerifyCallback(int, X509_STORE_CTX* store) {
  // Only the leaf counts: the peer is known by its certificate's digest.
  int depth = X509_STORE_CTX_get_error_depth(store);
  if (depth > 0) {
    RTC_LOG(LS_INFO) << "Ignored chained certificate at depth " << depth;
    return 1;
  }
  SSL* ssl = static_cast<SSL*>(
      X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  OpenSSLStreamAdapter* stream =
      static_cast<OpenSSLStreamAdapter*>(SSL_get_app_data(ssl));
  // OpenSSL may call back more than once for the leaf; each call replaces the stored certificate.
  stream->peer_certificate_.reset(
      new OpenSSLCertificate(X509_STORE_CTX_get_current_cert(store)));
  // This accepts the certificate for the handshake only. The verified flag is not set here, so
  // data stays blocked until the digest arrives and matches.
  if (stream->peer_certificate_digest_algorithm_.empty()) {
    RTC_LOG(LS_INFO) << "Waiting to verify certificate until digest is known.";
    return 1;
  }
  return stream->VerifyPeerCertificate();
}

}  // namespace rtc
