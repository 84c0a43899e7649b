/*
 * Exercises the TLS client adapter with real peers: certificates made by the openssl command line
 * for the host name check, and an `openssl s_server` child process for whole handshakes. The
 * fixture starts the server, connects the client and pumps the current thread's messages until the
 * adapter signals a connection or a close. Trust comes from process-wide settings, the extra root
 * certificates and the verification callback, so a test sets them before it connects and TearDown
 * resets them.
 */
#include "webrtc/rtc_base/openssladapter.h"

#include <errno.h>
#include <openssl/pem.h>

#include <functional>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"
#include "webrtc/rtc_base/opensslstartup.h"
#include "webrtc/rtc_base/socketserver.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

// Tests the condition before the clock, so one that already holds returns true without pumping.
// Socket events arrive while this thread processes messages, which is why the wait pumps in 5 ms
// rounds and does not sleep.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 10000) {
  const int64_t end = TimeMillis() + timeout_ms;
  while (!done()) {
    if (TimeMillis() > end)
      return false;
    Thread::Current()->ProcessMessages(5);
  }
  return true;
}

// A self-signed certificate with the given common name and DNS names.
std::unique_ptr<X509, decltype(&X509_free)> MakeCertificate(
    const std::string& common_name, const std::string& dns_names) {
  kiv_test::ScopedTempDir dir("kiv_name_");
  std::vector<std::string> argv = {
      "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
      "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1", "-subj",
      "/CN=" + common_name, "-keyout", dir.File("key.pem"), "-out",
      dir.File("cert.pem")};
  // Without DNS names no subjectAltName is requested, which leaves the common name as the only
  // name to match.
  if (!dns_names.empty()) {
    argv.push_back("-addext");
    argv.push_back("subjectAltName=" + dns_names);
  }
  // Stays null when the command fails or its output does not parse; the caller has to check.
  X509* x509 = nullptr;
  if (kiv_test::RunCommand(argv) == 0) {
    std::string pem = dir.Read("cert.pem");
    // The BIO reads straight from the string's buffer, so `pem` has to outlive it.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    x509 = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
  }
  return {x509, X509_free};
}

TEST(VerifyServerNameTest, AlternativeNamesThenCommonName) {
  // `dns_names` goes verbatim into the subjectAltName option, hence the "DNS:" prefixes and
  // commas. Rows with the common name "x" leave the decision to the alternative names, since "x"
  // equals none of their hosts.
  struct Case {
    const char* common_name;
    const char* dns_names;
    const char* host;
    bool match;
  } const kCases[] = {
      {"x", "DNS:*.wild.test", "a.wild.test", true},
      {"x", "DNS:*.wild.test", "A.WILD.Test", true},
      // A wildcard stands for one label only, and never for none.
      {"x", "DNS:*.wild.test", "a.b.wild.test", false},
      {"x", "DNS:*.wild.test", "wild.test", false},
      {"x", "DNS:f*.wild.test", "foo.wild.test", false},
      {"x", "DNS:exact.test", "EXACT.test", true},
      {"x", "DNS:exact.test", "x.exact.test", false},
      {"x", "DNS:one.test,DNS:two.test", "two.test", true},
      // The common name counts when no alternative name matches, exactly.
      {"Host.Example", "DNS:other.test", "host.example", true},
      {"cn-only.test", "", "CN-ONLY.test", true},
      {"cn-only.test", "", "x.cn-only.test", false},
      {"*.cn.test", "", "a.cn.test", false},
      {"exact.test", "DNS:exact.test", "", false},
  };
  for (const Case& c : kCases) {
    // All rows share the same expectation line, so the trace is what tells which one failed.
    SCOPED_TRACE(std::string(c.common_name) + " / " + c.dns_names + " / " +
                 c.host);
    auto certificate = MakeCertificate(c.common_name, c.dns_names);
    // A null certificate also yields false from VerifyServerName, so without this check the rows
    // that expect no match would pass for the wrong reason.
    ASSERT_TRUE(certificate);
    EXPECT_EQ(c.match, VerifyServerName(certificate.get(), c.host));
  }
  EXPECT_FALSE(VerifyServerName(nullptr, "exact.test"));
}

// Lets a test make the socket under the adapter refuse to send.
class BlockableSocket : public AsyncSocketAdapter {
 public:
  explicit BlockableSocket(AsyncSocket* socket) : AsyncSocketAdapter(socket) {}
  int Send(const void* pv, size_t cb) override {
    if (blocked_) {
      // The error code goes with the -1: it marks the refusal as temporary, where another code
      // would read as a broken connection.
      SetError(EWOULDBLOCK);
      return -1;
    }
    return AsyncSocketAdapter::Send(pv, cb);
  }
  void set_blocked(bool blocked) { blocked_ = blocked; }
  // Clearing the flag raises no event by itself, so a test signals writability by hand.
  void FireWriteEvent() { SignalWriteEvent(this); }

 private:
  bool blocked_ = false;
};

// A TLS client adapter over a TCP socket, with what it signalled.
class TlsClient : public sigslot::has_slots<> {
 public:
  // Stacks the adapter on the blockable socket and that on TCP, so blocking acts on the encrypted
  // bytes below TLS. The handlers are connected before any connect starts, so no event is missed.
  TlsClient() {
    AsyncSocket* tcp = Thread::Current()->socketserver()->CreateAsyncSocket(
        AF_INET, SOCK_STREAM);
    socket_ = new BlockableSocket(tcp);
    adapter_ = SSLAdapter::Create(socket_);
    adapter_->SignalConnectEvent.connect(this, &TlsClient::OnConnect);
    adapter_->SignalReadEvent.connect(this, &TlsClient::OnRead);
    adapter_->SignalCloseEvent.connect(this, &TlsClient::OnClose);
  }

  void OnConnect(AsyncSocket*) { ++connects_; }
  void OnRead(AsyncSocket*) {
    char buf[1024];
    int n;
    // Reads until nothing is left, because one read event may stand for more data than the buffer
    // holds.
    while ((n = adapter_->Recv(buf, sizeof(buf), nullptr)) > 0)
      received_.append(buf, n);
  }
  void OnClose(AsyncSocket*, int error) {
    closed_ = true;
    close_error_ = error;
  }

  BlockableSocket* socket_;  // Owned by the adapter.
  std::unique_ptr<SSLAdapter> adapter_;
  // A count and not a flag, so that a connection signalled twice fails the tests that expect
  // exactly 1.
  int connects_ = 0;
  bool closed_ = false;
  int close_error_ = 0;
  std::string received_;
};

class OpenSSLAdapterTest : public testing::Test {
 protected:
  void SetUp() override {
    InitializeSSL();
    // One exact and one wildcard name, which the connection tests match or miss on purpose.
    ASSERT_TRUE(ca_.Create({"kiv.test", "*.wild.test"}));
  }
  void TearDown() override {
    // Both settings outlive the fixture. Left in place, they could let UntrustedServerIsRefused
    // connect, depending on which test ran before it.
    OpenSSLAdapter::SetExtraRootCertificates("");
    InitializeSSL(nullptr);
  }

  void TrustTestCa() {
    OpenSSLAdapter::SetExtraRootCertificates(
        kiv_test::ScopedTempDir::ReadFile(ca_.ca_cert_path()));
  }

  // Starts `openssl s_server` with the test CA's server certificate.
  int StartServer() {
    // Port 0 lets the system choose a free port, and `-naccept 1` ends the server after one
    // connection. `-servername` turns on the report of the host name the client sent; the second
    // certificate that goes with it is the same as the first.
    server_ = std::make_unique<kiv_test::ChildProcess>(
        std::vector<std::string>{
            "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert",
            ca_.server_cert_path(), "-key", ca_.server_key_path(), "-naccept",
            "1", "-servername", "kiv.test", "-cert2", ca_.server_cert_path(),
            "-key2", ca_.server_key_path()},
        true);
    std::string rest;
    if (!server_->WaitForLine("ACCEPT ", &rest))
      return 0;
    return std::stoi(rest.substr(rest.rfind(':') + 1));
  }

  // Connects to the server as |host|; true once the adapter signalled
  // either the connection or its failure.
  bool Connect(const std::string& host) {
    int port = StartServer();
    if (port == 0)
      return false;
    remote_ = SocketAddress("127.0.0.1", port);
    EXPECT_EQ(0, client_.adapter_->StartSSL(host.c_str(), false));
    // TLS can be started once per adapter; the repeated call has to be refused and must not
    // disturb the first.
    EXPECT_EQ(-1, client_.adapter_->StartSSL(host.c_str(), false));
    // A non-blocking connect may report failure while it is still under way; only an error that
    // IsBlocking does not explain ends the attempt.
    if (client_.adapter_->Connect(remote_) != 0 &&
        !client_.adapter_->IsBlocking()) {
      return false;
    }
    // The handshake runs: the socket looks connecting, and sends wait.
    EXPECT_EQ(-1, client_.adapter_->Send("x", 1));
    EXPECT_EQ(ENOTCONN, client_.adapter_->GetError());
    return PumpUntil([&] { return client_.connects_ > 0 || client_.closed_; });
  }

  kiv_test::TestCa ca_;
  std::unique_ptr<kiv_test::ChildProcess> server_;
  SocketAddress remote_;
  // Built with the fixture, before SetUp and before a test sets its trust, so the tests rely on
  // those settings taking effect after SSLAdapter::Create. Declared last, it is destroyed before
  // the server it talks to.
  TlsClient client_;
};

TEST_F(OpenSSLAdapterTest, ConnectsToATrustedServerAndSendsTheHostName) {
  TrustTestCa();
  ASSERT_TRUE(Connect("kiv.test"));
  ASSERT_EQ(1, client_.connects_);
  EXPECT_FALSE(client_.closed_);
  EXPECT_EQ(Socket::CS_CONNECTED, client_.adapter_->GetState());
  std::string rest;
  ASSERT_TRUE(server_->WaitForLine("Hostname in TLS extension: ", &rest));
  EXPECT_EQ("\"kiv.test\"", rest);

  // Ten characters and two newlines make 12; the newline completes the line that WaitForLine looks
  // for.
  ASSERT_EQ(12, client_.adapter_->Send("hello tls!\n\n", 12));
  ASSERT_TRUE(server_->WaitForLine("hello tls!", &rest));
  ASSERT_TRUE(server_->Write("pong\n"));
  ASSERT_TRUE(PumpUntil([&] { return client_.received_ == "pong\n"; }));
  char buf[4];
  // A zero-length read returns 0 and is not an error.
  EXPECT_EQ(0, client_.adapter_->Recv(buf, 0, nullptr));
  // A connected TLS stream has one peer: SendTo fails for another address and works like Send for
  // the connected one.
  EXPECT_EQ(-1, client_.adapter_->SendTo("x", 1, SocketAddress("127.0.0.1", 9)));
  EXPECT_EQ(ENOTCONN, client_.adapter_->GetError());
  EXPECT_EQ(2, client_.adapter_->SendTo("x\n", 2, remote_));
}

TEST_F(OpenSSLAdapterTest, WildcardCoversOneLabel) {
  TrustTestCa();
  ASSERT_TRUE(Connect("node1.wild.test"));
  EXPECT_EQ(1, client_.connects_);
}

TEST_F(OpenSSLAdapterTest, WildcardDoesNotCoverTwoLabels) {
  TrustTestCa();
  kiv_test::CapturingLogSink log(LS_ERROR);
  // Connect also returns true for a refused handshake, as a close ends its wait; `connects_` tells
  // the two apart. The chain is trusted here, so the name check is what fails, and the log text
  // confirms it.
  ASSERT_TRUE(Connect("a.node1.wild.test"));
  EXPECT_EQ(0, client_.connects_);
  EXPECT_NE(0, client_.close_error_);
  EXPECT_TRUE(log.Contains("TLS post connection check failed"));
}

TEST_F(OpenSSLAdapterTest, UntrustedServerIsRefused) {
  // The test CA is in no system store.
  ASSERT_TRUE(Connect("kiv.test"));
  EXPECT_EQ(0, client_.connects_);
  EXPECT_TRUE(client_.closed_);
  EXPECT_NE(0, client_.close_error_);
}

TEST_F(OpenSSLAdapterTest, WrongHostNameIsRefused) {
  TrustTestCa();
  kiv_test::CapturingLogSink log(LS_ERROR);
  ASSERT_TRUE(Connect("other.test"));
  EXPECT_EQ(0, client_.connects_);
  EXPECT_NE(0, client_.close_error_);
  EXPECT_TRUE(log.Contains("TLS post connection check failed"));
}

bool AcceptAnyCertificate(void*) {
  return true;
}

TEST_F(OpenSSLAdapterTest, CustomCallbackMayApproveAnUntrustedChain) {
  // The test CA is deliberately not trusted: the callback is consulted only after chain
  // verification has failed.
  InitializeSSL(&AcceptAnyCertificate);
  kiv_test::CapturingLogSink log(LS_INFO);
  ASSERT_TRUE(Connect("kiv.test"));
  EXPECT_EQ(1, client_.connects_);
  EXPECT_TRUE(log.Contains("validated certificate using custom callback"));
}

TEST_F(OpenSSLAdapterTest, WriteTheSocketRefusesIsKeptAndSentFirst) {
  TrustTestCa();
  ASSERT_TRUE(Connect("kiv.test"));
  ASSERT_EQ(1, client_.connects_);
  kiv_test::CapturingLogSink log(LS_WARNING);
  client_.socket_->set_blocked(true);
  // Reported as sent: the adapter owns the bytes now.
  EXPECT_EQ(6, client_.adapter_->Send("first ", 6));
  EXPECT_TRUE(log.Contains("buffering data."));
  // While the kept write is pending no new data is accepted, so these 7 bytes are not stored and
  // have to be sent again.
  EXPECT_EQ(-1, client_.adapter_->Send("second\n", 7));
  EXPECT_EQ(EWOULDBLOCK, client_.adapter_->GetError());
  client_.socket_->set_blocked(false);
  client_.socket_->FireWriteEvent();  // Drains the kept write.
  EXPECT_EQ(7, client_.adapter_->Send("second\n", 7));
  std::string rest;
  ASSERT_TRUE(server_->WaitForLine("first second", &rest));
  // An empty remainder shows that the server got both writes once and in order.
  EXPECT_EQ("", rest);
}

}  // namespace
}  // namespace rtc
