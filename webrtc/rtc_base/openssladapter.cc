/*
 * Runs a TLS or DTLS client session over a wrapped AsyncSocket, with OpenSSL doing its I/O through
 * a custom BIO that calls the socket's Send and Recv. StartSSL begins the handshake at once, or
 * leaves it to OnConnectEvent when the socket is not connected yet; read, write and timer events
 * then drive ContinueSSL until the certificate checks pass and listeners hear of the connection.
 * From then on Send and Recv go through the session, while |state_| decides what each call and
 * event may do. Handshake timers are posted to the current thread, so an adapter must stay on one
 * thread.
 */
#include "webrtc/rtc_base/openssladapter.h"

#include <errno.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <string.h>
#include <strings.h>

#include <limits>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/opensslstartup.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
namespace {

// An entry with "!" removes its ciphers for good, so no other entry can bring them back.
const char kCipherList[] =
    "ALL:!SHA256:!SHA384:!aPSK:!ECDSA+SHA1:!ADH:!LOW:!EXP:!MD5";

rtc::Mutex g_roots_mutex;
std::string* g_extra_roots RTC_GUARDED_BY(g_roots_mutex) = nullptr;  // PEM text

// OpenSSL takes int lengths. INT_MAX itself fails the check too, so with a 32-bit int the longest
// length let through is 2147483646.
int ToInt(size_t len) {
  RTC_CHECK_LT(len, static_cast<size_t>(std::numeric_limits<int>::max()));
  return static_cast<int>(len);
}

// --- The "socket" BIO: the library's way to the wrapped socket ---

int SocketWrite(BIO* b, const char* in, int inl) {
  // Returns the bytes sent or -1. The retry flag is what makes SSL_get_error answer WANT_WRITE
  // instead of a hard failure, so a flag left from an earlier call has to be cleared before the
  // socket is tried.
  if (!in)
    return -1;
  AsyncSocket* socket = static_cast<AsyncSocket*>(BIO_get_data(b));
  BIO_clear_retry_flags(b);
  int result = socket->Send(in, inl);
  if (result > 0)
    return result;
  if (socket->IsBlocking())
    BIO_set_retry_write(b);
  return -1;
}

int SocketRead(BIO* b, char* out, int outl) {
  if (!out)
    return -1;
  AsyncSocket* socket = static_cast<AsyncSocket*>(BIO_get_data(b));
  BIO_clear_retry_flags(b);
  int result = socket->Recv(out, outl, nullptr);
  if (result > 0)
    return result;
  // Zero bytes means the peer closed the stream. It gets no retry flag, since waiting would bring
  // nothing more, and the EOF mark stays set because clearing the retry flags does not touch it.
  if (result == 0)
    BIO_set_flags(b, BIO_FLAGS_IN_EOF);
  else if (socket->IsBlocking())
    BIO_set_retry_read(b);
  return -1;
}

int SocketPuts(BIO* b, const char* str) {
  return SocketWrite(b, str, ToInt(strlen(str)));
}

long SocketCtrl(BIO* b, int cmd, long, void*) {
  switch (cmd) {
    case BIO_CTRL_EOF:
      return BIO_test_flags(b, BIO_FLAGS_IN_EOF) ? 1 : 0;
    // Writes go straight to the socket, so there is nothing to flush, but the handshake takes a
    // result of 0 as a failed flush.
    case BIO_CTRL_FLUSH:
      return 1;
    default:
      return 0;
  }
}

int SocketNew(BIO* b) {
  // OpenSSL refuses to read or write through a BIO that is not marked as initialized. The socket
  // pointer follows in BIO_new_socket.
  BIO_set_init(b, 1);
  BIO_set_data(b, nullptr);
  BIO_clear_flags(b, BIO_FLAGS_IN_EOF);
  return 1;
}

int SocketFree(BIO* b) {
  return b ? 1 : 0;  // The socket is not the BIO's.
}

BIO_METHOD* SocketMethod() {
  // Built once, on first use, and never freed, since every socket BIO points to this table.
  static BIO_METHOD* const method = [] {
    BIO_METHOD* m = BIO_meth_new(BIO_TYPE_BIO, "socket");
    BIO_meth_set_write(m, SocketWrite);
    BIO_meth_set_read(m, SocketRead);
    BIO_meth_set_puts(m, SocketPuts);
    BIO_meth_set_ctrl(m, SocketCtrl);
    BIO_meth_set_create(m, SocketNew);
    BIO_meth_set_destroy(m, SocketFree);
    return m;
  }();
  return method;
}

// The BIO borrows |socket|, which must outlive it. Null when OpenSSL cannot allocate the BIO.
BIO* BIO_new_socket(AsyncSocket* socket) {
  BIO* b = BIO_new(SocketMethod());
  if (b)
    BIO_set_data(b, socket);
  return b;
}

// Logs the first error of the SSL library in the queue.
void LogSslError() {
  const char* file;
  int line;
  unsigned long err;
  // Each call takes an entry off the queue: those before the first SSL error are dropped unlogged,
  // and those after it stay until the next ERR_clear_error.
  while ((err = ERR_get_error_all(&file, &line, nullptr, nullptr, nullptr))) {
    if (ERR_GET_LIB(err) == ERR_LIB_SSL) {
      RTC_LOG(LS_ERROR) << "ERR_LIB_SSL: " << err << ", " << file << ":"
                        << line;
      break;
    }
  }
}

// Adds the extra roots to |store|; the number added.
int AddExtraRoots(X509_STORE* store) {
  // Works on a copy so that the lock is not held while certificates are parsed.
  std::string pem;
  {
    rtc::MutexLock lock(&g_roots_mutex);
    if (g_extra_roots)
      pem = *g_extra_roots;
  }
  if (pem.empty())
    return 0;
  int added = 0;
  // The BIO reads straight from |pem| without copying, so the string must stay unchanged until
  // BIO_free.
  BIO* bio = BIO_new_mem_buf(pem.data(), ToInt(pem.size()));
  // Stops at the end of the text or at the first certificate that does not parse; certificates
  // behind that one are not added.
  while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert))
      ++added;
    else
      RTC_LOG(LS_WARNING) << "Unable to add certificate.";
    // The store holds its own reference, so this one is released whether or not the certificate
    // was added.
    X509_free(cert);
  }
  BIO_free(bio);
  ERR_clear_error();  // The end of the PEM text reads as an error.
  return added;
}

// Clears the current thread's queue only, so it must run on the thread that posted the timer. A
// thread without a Thread object has nothing to clear.
void ClearTimer(MessageHandler* handler, uint32_t id) {
  if (Thread* thread = Thread::Current())
    thread->Clear(handler, id);
}

}  // namespace

// An empty |host| matches nothing, so a session started without a host name fails its check unless
// bad certificates are ignored. As an example of the wildcard rule, "*.b.c" matches "a.b.c" but
// neither "x.a.b.c" nor "b.c".
bool VerifyServerName(X509* certificate, const std::string& host) {
  if (!certificate || host.empty())
    return false;
  // DNS alternative names only; names holding a NUL byte never match.
  if (X509_check_host(certificate, host.c_str(), host.size(),
                      X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS |
                          X509_CHECK_FLAG_NEVER_CHECK_SUBJECT,
                      nullptr) == 1) {
    return true;
  }
  // The flag above keeps OpenSSL from trying the common name itself, where it would honour
  // wildcards. Here the name is compared literally: a common name of "*.b.c" does not match
  // "a.b.c".
  char common_name[256];
  X509_NAME* subject = X509_get_subject_name(certificate);
  return subject &&
         X509_NAME_get_text_by_NID(subject, NID_commonName, common_name,
                                   sizeof(common_name)) > 0 &&
         strcasecmp(common_name, host.c_str()) == 0;
}

std::unique_ptr<SSLAdapter> SSLAdapter::Create(AsyncSocket* socket) {
  return std::make_unique<OpenSSLAdapter>(socket);
}

OpenSSLAdapter::OpenSSLAdapter(AsyncSocket* socket) : SSLAdapter(socket) {}

OpenSSLAdapter::~OpenSSLAdapter() {
  Cleanup();
}

void OpenSSLAdapter::SetExtraRootCertificates(const std::string& pem) {
  rtc::MutexLock lock(&g_roots_mutex);
  if (!g_extra_roots)
    g_extra_roots = new std::string();
  *g_extra_roots = pem;
}

// Read only when a context is created, so it has to be called before the handshake begins.
void OpenSSLAdapter::SetMode(SSLMode mode) {
  ssl_mode_ = mode;
}

// Zero means the handshake is under way or waiting for the connection, not that it is done;
// completion arrives as a connect event. A second call is refused until Close or a cleanup has
// brought the state back to SSL_NONE.
int OpenSSLAdapter::StartSSL(const char* hostname, bool restartable) {
  if (state_ != SSL_NONE)
    return -1;
  ssl_host_name_ = hostname ? hostname : "";
  restartable_ = restartable;
  if (socket_->GetState() != Socket::CS_CONNECTED) {
    state_ = SSL_WAIT;
    return 0;
  }
  state_ = SSL_CONNECTING;
  if (int err = BeginSSL()) {
    // Must follow BeginSSL, whose cleanup leaves SSL_NONE. Moving on to SSL_ERROR makes later Send
    // and Recv calls fail instead of passing plain data. No close event is signalled, as the
    // caller gets the error returned.
    Error("BeginSSL", err, false);
    return err;
  }
  return 0;
}

int OpenSSLAdapter::BeginSSL() {
  RTC_LOG(LS_INFO) << "BeginSSL: " << ssl_host_name_;
  if (!ssl_ctx_)
    ssl_ctx_ = SetupSSLContext();
  BIO* bio = ssl_ctx_ ? BIO_new_socket(socket_) : nullptr;
  if (bio)
    ssl_ = SSL_new(ssl_ctx_);
  if (!ssl_) {
    Cleanup();
    // SSL_set_bio has not run yet, so the BIO still belongs to this method. Freeing null does
    // nothing.
    BIO_free(bio);
    return -1;
  }
  SSL_set_app_data(ssl_, this);
  SSL_set_bio(ssl_, bio, bio);  // The session owns the BIO from here on.
  // Partial writes let Send return less than it was given: 40000 bytes may yield 16384, one full
  // record. The moving buffer mode is needed because a blocked write is repeated from
  // |pending_data_|, at another address than the caller's buffer; OpenSSL would otherwise reject
  // the retry.
  SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE |
                         SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (!ssl_host_name_.empty())
    SSL_set_tlsext_host_name(ssl_, ssl_host_name_.c_str());
  // The first step sends the client's hello and normally returns 0 while the answer is awaited.
  int err = ContinueSSL();
  if (err != 0)
    Cleanup();
  return err;
}

// Takes the handshake as far as the socket allows. Returns 0 when it is finished or needs more
// I/O, nonzero when it failed. The timer is dropped first, so at most one is pending.
int OpenSSLAdapter::ContinueSSL() {
  ClearTimer(this, MSG_TIMEOUT);
  // SSL_get_error reads this thread's error queue: an error left there by
  // an earlier call would turn this call's result into a failure.
  ERR_clear_error();
  int code = SSL_connect(ssl_);
  switch (SSL_get_error(ssl_, code)) {
    case SSL_ERROR_NONE:
      if (!SSLPostConnectionCheck(ssl_, ssl_host_name_)) {
        RTC_LOG(LS_ERROR) << "TLS post connection check failed";
        Cleanup();
        return -1;
      }
      // Set before the event goes out, because a listener may call Send from within it and would
      // get ENOTCONN in SSL_CONNECTING.
      state_ = SSL_CONNECTED;
      AsyncSocketAdapter::OnConnectEvent(this);
      return 0;
    case SSL_ERROR_WANT_READ: {
      RTC_LOG(LS_VERBOSE) << " -- error want read";
      struct timeval timeout;
      // False when no retransmission timer runs, as with TLS over a stream. A timeout of 1 s and
      // 250000 us gives a delay of 1250 ms.
      if (DTLSv1_get_timeout(ssl_, &timeout)) {
        int delay = timeout.tv_sec * 1000 + timeout.tv_usec / 1000;
        Thread::Current()->PostDelayed(RTC_FROM_HERE, delay, this, MSG_TIMEOUT,
                                       nullptr);
      }
      return 0;
    }
    case SSL_ERROR_WANT_WRITE:
      return 0;
    default:
      LogSslError();
      RTC_LOG(LS_WARNING) << "ContinueSSL -- error " << code;
      // SSL_connect can fail with 0, which callers would take for success.
      return code != 0 ? code : -1;
  }
}

// |signal| is true in the read and write event handlers, where no caller receives the error, and
// false where a return value reports it. The session is kept until Cleanup.
void OpenSSLAdapter::Error(const char* context, int err, bool signal) {
  RTC_LOG(LS_WARNING) << "OpenSSLAdapter::Error(" << context << ", " << err
                      << ")";
  state_ = SSL_ERROR;
  SetError(err);
  if (signal)
    AsyncSocketAdapter::OnCloseEvent(this, err);
}

// Can run repeatedly, since freeing null does nothing. The host name, the mode and |restartable_|
// survive, so a restarted session can use them.
void OpenSSLAdapter::Cleanup() {
  RTC_LOG(LS_INFO) << "Cleanup";
  state_ = SSL_NONE;
  ssl_read_needs_write_ = false;
  ssl_write_needs_read_ = false;
  custom_verification_succeeded_ = false;
  pending_data_.clear();
  SSL_free(ssl_);
  ssl_ = nullptr;
  SSL_CTX_free(ssl_ctx_);
  ssl_ctx_ = nullptr;
  ClearTimer(this, MSG_TIMEOUT);
}

// Returns the bytes written or -1, never 0. |error| lets Send tell a write that has to be repeated
// from one that failed.
int OpenSSLAdapter::DoTlsWrite(const void* pv, size_t cb, int* error) {
  ssl_write_needs_read_ = false;
  ERR_clear_error();
  int ret = SSL_write(ssl_, pv, ToInt(cb));
  *error = SSL_get_error(ssl_, ret);
  switch (*error) {
    case SSL_ERROR_NONE:
      return ret;
    case SSL_ERROR_SSL:
      LogSslError();
      Error("SSL_write", ret ? ret : -1, false);
      return -1;
    case SSL_ERROR_WANT_READ:
      RTC_LOG(LS_INFO) << " -- error want read";
      // Makes the next OnReadEvent signal a write event as well, since it is incoming data that
      // unblocks this write.
      ssl_write_needs_read_ = true;
      SetError(EWOULDBLOCK);
      return -1;
    case SSL_ERROR_WANT_WRITE:
      RTC_LOG(LS_INFO) << " -- error want write";
      SetError(EWOULDBLOCK);
      return -1;
    case SSL_ERROR_ZERO_RETURN:
      SetError(EWOULDBLOCK);
      return -1;
    default:
      RTC_LOG(LS_WARNING) << "Unknown error from SSL_write: " << *error;
      Error("SSL_write", ret ? ret : -1, false);
      return -1;
  }
}

int OpenSSLAdapter::Send(const void* pv, size_t cb) {
  switch (state_) {
    case SSL_NONE:
      return AsyncSocketAdapter::Send(pv, cb);
    case SSL_WAIT:
    case SSL_CONNECTING:
      SetError(ENOTCONN);
      return -1;
    case SSL_CONNECTED:
      break;
    case SSL_ERROR:
      return -1;
  }
  int error;
  // Bytes already reported as sent must leave before new ones to keep the stream in order. Until
  // they are gone, the caller's new data is not taken.
  if (!pending_data_.empty()) {
    int ret = DoTlsWrite(pending_data_.data(), pending_data_.size(), &error);
    if (ret != static_cast<int>(pending_data_.size())) {
      SetError(EWOULDBLOCK);
      return -1;
    }
    pending_data_.clear();
  }
  // Tested after the pending data, so an empty Send still pushes that out. SSL_write is not
  // defined for zero bytes.
  if (cb == 0)
    return 0;
  int ret = DoTlsWrite(pv, cb, &error);
  if (ret < 0 &&
      (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)) {
    // The library insists that a retried write repeats the same bytes, so
    // the adapter keeps them and reports them as sent.
    RTC_LOG(LS_WARNING) << "SSL_write couldn't write to the underlying "
                           "socket; buffering data.";
    // The caller may reuse its buffer once Send returns, hence the copy. Nothing is overwritten,
    // as the pending data was emptied above. A blocked write of 100 bytes returns 100, and those
    // bytes go out with the next OnWriteEvent or Send.
    const uint8_t* bytes = static_cast<const uint8_t*>(pv);
    pending_data_.assign(bytes, bytes + cb);
    return ToInt(cb);
  }
  return ret;
}

// A session has a single peer, so any other address is refused with ENOTCONN.
int OpenSSLAdapter::SendTo(const void* pv, size_t cb,
                           const SocketAddress& addr) {
  if (socket_->GetState() == Socket::CS_CONNECTED &&
      addr == socket_->GetRemoteAddress()) {
    return Send(pv, cb);
  }
  SetError(ENOTCONN);
  return -1;
}

// |timestamp| is handed on only in the plain pass-through; a TLS read leaves it untouched.
int OpenSSLAdapter::Recv(void* pv, size_t cb, int64_t* timestamp) {
  switch (state_) {
    case SSL_NONE:
      return AsyncSocketAdapter::Recv(pv, cb, timestamp);
    case SSL_WAIT:
    case SSL_CONNECTING:
      SetError(ENOTCONN);
      return -1;
    case SSL_CONNECTED:
      break;
    case SSL_ERROR:
      return -1;
  }
  if (cb == 0)
    return 0;
  ssl_read_needs_write_ = false;
  ERR_clear_error();
  int code = SSL_read(ssl_, pv, ToInt(cb));
  int error = SSL_get_error(ssl_, code);
  switch (error) {
    case SSL_ERROR_NONE:
      return code;
    case SSL_ERROR_SSL:
      LogSslError();
      Error("SSL_read", code ? code : -1, false);
      return -1;
    case SSL_ERROR_WANT_WRITE:
      // Makes the next OnWriteEvent signal a read event, so that the listener calls Recv again.
      ssl_read_needs_write_ = true;
      SetError(EWOULDBLOCK);
      return -1;
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_ZERO_RETURN:
      SetError(EWOULDBLOCK);
      return -1;
    default:
      RTC_LOG(LS_WARNING) << "Unknown error from SSL_read: " << error;
      Error("SSL_read", code ? code : -1, false);
      return -1;
  }
}

int OpenSSLAdapter::RecvFrom(void* pv, size_t cb, SocketAddress* paddr,
                             int64_t* timestamp) {
  if (socket_->GetState() == Socket::CS_CONNECTED) {
    int ret = Recv(pv, cb, timestamp);
    *paddr = GetRemoteAddress();
    return ret;
  }
  SetError(ENOTCONN);
  return -1;
}

int OpenSSLAdapter::Close() {
  Cleanup();
  // Has to come after Cleanup, which resets the state. With SSL_WAIT, the next connection of the
  // same socket starts a new handshake with the stored host name.
  state_ = restartable_ ? SSL_WAIT : SSL_NONE;
  return AsyncSocketAdapter::Close();
}

Socket::ConnState OpenSSLAdapter::GetState() const {
  ConnState state = socket_->GetState();
  if (state == CS_CONNECTED &&
      (state_ == SSL_WAIT || state_ == SSL_CONNECTING)) {
    state = CS_CONNECTING;
  }
  return state;
}

void OpenSSLAdapter::OnMessage(Message* msg) {
  if (msg->message_id != MSG_TIMEOUT)
    return;
  RTC_LOG(LS_INFO) << "DTLS timeout expired";
  // Resends the lost handshake messages; ContinueSSL then posts the next timer. |ssl_| is set here
  // because Cleanup removes the timer whenever it frees the session.
  DTLSv1_handle_timeout(ssl_);
  ContinueSSL();
}

void OpenSSLAdapter::OnConnectEvent(AsyncSocket* socket) {
  RTC_LOG(LS_INFO) << "OpenSSLAdapter::OnConnectEvent";
  // In SSL_WAIT the event is held back: listeners get theirs from ContinueSSL, once the handshake
  // and the checks are done.
  if (state_ != SSL_WAIT) {
    AsyncSocketAdapter::OnConnectEvent(socket);
    return;
  }
  state_ = SSL_CONNECTING;
  if (int err = BeginSSL())
    AsyncSocketAdapter::OnCloseEvent(socket, err);
}

void OpenSSLAdapter::OnReadEvent(AsyncSocket* socket) {
  if (state_ == SSL_NONE) {
    AsyncSocketAdapter::OnReadEvent(socket);
    return;
  }
  // During the handshake, incoming bytes belong to OpenSSL, so listeners get no read event for
  // them.
  if (state_ == SSL_CONNECTING) {
    if (int err = ContinueSSL())
      Error("ContinueSSL", err, true);
    return;
  }
  if (state_ != SSL_CONNECTED)
    return;
  // A write that needed to read can go on now.
  if (ssl_write_needs_read_)
    AsyncSocketAdapter::OnWriteEvent(socket);
  AsyncSocketAdapter::OnReadEvent(socket);
}

void OpenSSLAdapter::OnWriteEvent(AsyncSocket* socket) {
  if (state_ == SSL_NONE) {
    AsyncSocketAdapter::OnWriteEvent(socket);
    return;
  }
  if (state_ == SSL_CONNECTING) {
    if (int err = ContinueSSL())
      Error("ContinueSSL", err, true);
    return;
  }
  if (state_ != SSL_CONNECTED)
    return;
  // A read that needed to write can go on now.
  if (ssl_read_needs_write_)
    AsyncSocketAdapter::OnReadEvent(socket);
  // Flushed before listeners learn that there is room, or their first Send could meet the old data
  // and fail with EWOULDBLOCK.
  if (!pending_data_.empty()) {
    int error;
    if (DoTlsWrite(pending_data_.data(), pending_data_.size(), &error) ==
        static_cast<int>(pending_data_.size())) {
      pending_data_.clear();
    }
  }
  AsyncSocketAdapter::OnWriteEvent(socket);
}

void OpenSSLAdapter::OnCloseEvent(AsyncSocket* socket, int err) {
  RTC_LOG(LS_INFO) << "OpenSSLAdapter::OnCloseEvent(" << err << ")";
  AsyncSocketAdapter::OnCloseEvent(socket, err);
}

// The caller owns the context; BeginSSL keeps it in |ssl_ctx_| until Cleanup.
SSL_CTX* OpenSSLAdapter::SetupSSLContext() {
  const bool dtls = ssl_mode_ == SSL_MODE_DTLS;
  SSL_CTX* ctx = SSL_CTX_new(dtls ? DTLS_client_method() : TLS_client_method());
  if (!ctx) {
    unsigned long error = ERR_get_error();
    const char* reason = ERR_reason_error_string(error);
    RTC_LOG(LS_WARNING) << "SSL_CTX creation failed: \""
                        << (reason ? reason : "") << "\" (error=" << error
                        << ")";
    return nullptr;
  }
  // TLS 1.2 (DTLS 1.2) only.
  int version = dtls ? DTLS1_2_VERSION : TLS1_2_VERSION;
  SSL_CTX_set_min_proto_version(ctx, version);
  SSL_CTX_set_max_proto_version(ctx, version);

  // Trust anchors: the system's store, then the configured extra roots.
  SSL_CTX_set_default_verify_paths(ctx);
  AddExtraRoots(SSL_CTX_get_cert_store(ctx));

  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, SSLVerifyCallback);
  // Allows up to four intermediate certificates between the server's own and the trust anchor.
  SSL_CTX_set_verify_depth(ctx, 4);
  // This list governs TLS 1.2 and below, which covers the one version allowed above.
  SSL_CTX_set_cipher_list(ctx, kCipherList);
  // Has OpenSSL read a datagram whole instead of fetching the record header first.
  if (dtls)
    SSL_CTX_set_read_ahead(ctx, 1);
  return ctx;
}

// OpenSSL calls this during chain verification, and 0 ends the handshake. Being static, it finds
// its adapter through the app data, which BeginSSL sets before the handshake starts.
int OpenSSLAdapter::SSLVerifyCallback(int ok, X509_STORE_CTX* store) {
  SSL* ssl = static_cast<SSL*>(
      X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  OpenSSLAdapter* adapter = static_cast<OpenSSLAdapter*>(SSL_get_app_data(ssl));
  if (!ok && adapter->ignore_bad_cert())
    return 1;
  VerificationCallback custom_callback = GetSSLVerificationCallback();
  if (!ok && custom_callback &&
      custom_callback(X509_STORE_CTX_get_current_cert(store))) {
    // Returning 1 lets the handshake go on but leaves the error in the session's verify result.
    // The flag is what lets SSLPostConnectionCheck accept the chain anyway.
    adapter->custom_verification_succeeded_ = true;
    RTC_LOG(LS_INFO) << "validated certificate using custom callback";
    ok = 1;
  }
  return ok;
}

bool OpenSSLAdapter::SSLPostConnectionCheck(SSL* ssl,
                                            const std::string& host) {
  if (ignore_bad_cert()) {
    RTC_LOG(LS_WARNING) << "TLS certificate of " << host
                        << " accepted without verification, as configured";
    return true;
  }
  // Adds a reference that must be released below. Null without a peer certificate, which
  // VerifyServerName turns into a failed check.
  X509* certificate = SSL_get1_peer_certificate(ssl);
  bool ok = VerifyServerName(certificate, host);
  X509_free(certificate);
  // The host name must match in either case; the custom callback's approval stands in for the
  // chain result only.
  return ok && (SSL_get_verify_result(ssl) == X509_V_OK ||
                custom_verification_succeeded_);
}

}  // namespace rtc
