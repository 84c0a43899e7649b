#ifndef TEST_SUPPORT_DTLS_CLI_PEER_H_
#define TEST_SUPPORT_DTLS_CLI_PEER_H_

// What a DTLS test needs to talk to the openssl command-line tool over UDP
// on 127.0.0.1: sockets, a datagram stream for an SSL adapter, the tool's
// certificate and its transcript.

#include <stddef.h>

#include <memory>
#include <string>

#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/rtc_base/asyncsocket.h"
#include "webrtc/rtc_base/sigslot.h"
#include "webrtc/rtc_base/sslfingerprint.h"
#include "webrtc/rtc_base/stream.h"

namespace kiv_test {

// The DTLS-SRTP exporter label and the keying length of the 80-bit and
// 32-bit AES-CM profiles: two 16-byte keys and two 14-byte salts.
extern const char kDtlsSrtpExporterLabel[];
const size_t kDtlsSrtpKeyingLength = 60;

// A UDP socket of the calling thread's socket server on 127.0.0.1, any
// port; null when it cannot be bound.
rtc::AsyncSocket* CreateLoopbackUdpSocket();

// A datagram stream over a UDP socket (owned). Without a remote address it
// answers whoever sent the first datagram.
class UdpStream : public rtc::StreamInterface, public sigslot::has_slots<> {
 public:
  UdpStream(rtc::AsyncSocket* socket, const rtc::SocketAddress& remote);

  rtc::StreamState GetState() const override { return rtc::SS_OPEN; }
  rtc::StreamResult Read(void* buffer, size_t len, size_t* read,
                         int* error) override;
  rtc::StreamResult Write(const void* data, size_t len, size_t* written,
                          int* error) override;
  void Close() override { socket_->Close(); }

 private:
  void OnReadEvent(rtc::AsyncSocket*) { SignalEvent(this, rtc::SE_READ, 0); }
  void OnWriteEvent(rtc::AsyncSocket*) { SignalEvent(this, rtc::SE_WRITE, 0); }

  std::unique_ptr<rtc::AsyncSocket> socket_;
  rtc::SocketAddress remote_;
};

// The openssl tool's self-signed peer certificate, and what we know of it.
struct CliPeerFiles {
  bool Make(const ScopedTempDir& dir);
  // The tool's "sha256 Fingerprint=AB:CD:..." of |pem_file|, as ours.
  static bool Fingerprint(const std::string& pem_file,
                          std::unique_ptr<rtc::SSLFingerprint>* fingerprint);

  std::string cert;
  std::string key;
  std::unique_ptr<rtc::SSLFingerprint> fingerprint;
};

// Reads the tool's output up to and including the line starting |prefix|;
// returns the rest of that line and appends every line to |transcript|.
bool ReadUntil(ChildProcess* tool, const std::string& prefix,
               std::string* rest, std::string* transcript);

// Upper-case hexadecimal, as the tool prints its keying material.
std::string UpperHex(const unsigned char* bytes, size_t size);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_DTLS_CLI_PEER_H_
