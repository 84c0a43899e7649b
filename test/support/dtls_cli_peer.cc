/*
 * Connects a DTLS test to the openssl command-line tool, both as a UDP peer and as a child
 * process. The stream wraps one datagram socket: socket signals become stream events, and socket
 * errors become stream results that an SSL adapter can act on. The other helpers run openssl to
 * make a certificate, turn its printed fingerprint into an object the test can compare, and scan
 * its output line by line.
 */
#include "test/support/dtls_cli_peer.h"

#include <ctype.h>
#include <sys/socket.h>

#include "webrtc/rtc_base/socketserver.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/thread.h"

namespace kiv_test {

const char kDtlsSrtpExporterLabel[] = "EXTRACTOR-dtls_srtp";

// Port 0 lets the system pick a free port. The caller owns the returned socket; after a failed
// bind it is deleted here.
rtc::AsyncSocket* CreateLoopbackUdpSocket() {
  rtc::AsyncSocket* socket =
      rtc::Thread::Current()->socketserver()->CreateAsyncSocket(AF_INET,
                                                                SOCK_DGRAM);
  if (socket && socket->Bind(rtc::SocketAddress("127.0.0.1", 0)) != 0) {
    delete socket;
    return nullptr;
  }
  return socket;
}

UdpStream::UdpStream(rtc::AsyncSocket* socket,
                     const rtc::SocketAddress& remote)
    : socket_(socket), remote_(remote) {
  socket_->SignalReadEvent.connect(this, &UdpStream::OnReadEvent);
  socket_->SignalWriteEvent.connect(this, &UdpStream::OnWriteEvent);
}

// An empty socket is the normal case and gives SR_BLOCK, so the reader waits for the next SE_READ;
// other failures give SR_ERROR.
rtc::StreamResult UdpStream::Read(void* buffer, size_t len, size_t* read,
                                  int* error) {
  rtc::SocketAddress from;
  int n = socket_->RecvFrom(buffer, len, &from, nullptr);
  if (n < 0) {
    if (error)
      *error = socket_->GetError();
    return socket_->IsBlocking() ? rtc::SR_BLOCK : rtc::SR_ERROR;
  }
  // Only the first sender is adopted. Later datagrams from other addresses are still delivered,
  // but Write keeps answering the first.
  if (remote_.IsNil())
    remote_ = from;
  if (read)
    *read = n;
  return rtc::SR_SUCCESS;
}

rtc::StreamResult UdpStream::Write(const void* data, size_t len,
                                   size_t* written, int* error) {
  // With no remote yet there is nowhere to send, so the caller is told to try again later.
  if (remote_.IsNil())
    return rtc::SR_BLOCK;
  int n = socket_->SendTo(data, len, remote_);
  if (n < 0) {
    if (error)
      *error = socket_->GetError();
    return socket_->IsBlocking() ? rtc::SR_BLOCK : rtc::SR_ERROR;
  }
  if (written)
    *written = n;
  return rtc::SR_SUCCESS;
}

bool CliPeerFiles::Make(const ScopedTempDir& dir) {
  cert = dir.File("peer.pem");
  key = dir.File("peer.key");
  std::string output;
  if (RunCommand({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                  "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                  "-subj", "/CN=kiv-peer", "-keyout", key, "-out", cert},
                 &output) != 0) {
    return false;
  }
  return Fingerprint(cert, &fingerprint);
}

bool CliPeerFiles::Fingerprint(
    const std::string& pem_file,
    std::unique_ptr<rtc::SSLFingerprint>* fingerprint) {
  std::string output;
  if (RunCommand({"openssl", "x509", "-in", pem_file, "-noout",
                  "-fingerprint", "-sha256"},
                 &output) != 0) {
    return false;
  }
  // "sha256 Fingerprint=AB:CD" and a newline becomes "AB:CD". Without a '=', find gives npos, npos
  // + 1 wraps to 0, and the whole output goes to the parser.
  std::string text = output.substr(output.find('=') + 1);
  while (!text.empty() && isspace(static_cast<unsigned char>(text.back())))
    text.pop_back();
  *fingerprint = rtc::SSLFingerprint::CreateFromRfc4572("sha-256", text);
  return *fingerprint != nullptr;
}

bool ReadUntil(ChildProcess* tool, const std::string& prefix,
               std::string* rest, std::string* transcript) {
  std::string line;
  // The 10 s limit applies to each line, not to the whole search. On failure |rest| is left as it
  // was, while |transcript| holds what was read.
  while (tool->ReadLine(&line, 10000)) {
    *transcript += line + "\n";
    if (line.compare(0, prefix.size(), prefix) == 0) {
      *rest = line.substr(prefix.size());
      return true;
    }
  }
  return false;
}

std::string UpperHex(const unsigned char* bytes, size_t size) {
  std::string hex = rtc::hex_encode(reinterpret_cast<const char*>(bytes), size);
  for (char& c : hex)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return hex;
}

}  // namespace kiv_test
