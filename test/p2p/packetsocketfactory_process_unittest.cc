/*
 * Tests the client TCP sockets of BasicPacketSocketFactory against real programs on loopback:
 * tinyproxy, dante and openssl s_server. A proxy test writes a configuration, starts the proxy,
 * waits for its port and then sends a text through it to an echo server inside the test, expecting
 * the same text back or a failure. The TLS test only looks at whether the socket connects or
 * closes. The echo server and the client sockets share the test's thread, so they make progress
 * only while PumpUntil runs it. Log sinks catch what is logged meanwhile, to check for passwords
 * and for the warning about skipped verification.
 */
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/free_port.h"
#include "test/support/pump_until.h"
#include "test/support/test_ca.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/rtc_base/cryptstring.h"
#include "webrtc/rtc_base/openssladapter.h"
#include "webrtc/rtc_base/thread.h"

namespace {

// A loopback TCP echo server on the test's own thread.
class EchoServer : public sigslot::has_slots<> {
 public:
  // Port 0 lets the system choose a free port, which address() then reports. The socket belongs to
  // the current thread's socket server, so accepts and reads are signalled only while that thread
  // is pumped.
  EchoServer() {
    listener_.reset(
        rtc::Thread::Current()->socketserver()->CreateAsyncSocket(AF_INET, SOCK_STREAM));
    listener_->Bind(rtc::SocketAddress("127.0.0.1", 0));
    listener_->Listen(5);
    listener_->SignalReadEvent.connect(this, &EchoServer::OnAccept);
  }
  rtc::SocketAddress address() const { return listener_->GetLocalAddress(); }

 private:
  void OnAccept(rtc::AsyncSocket* listener) {
    rtc::AsyncSocket* peer = listener->Accept(nullptr);
    // Null means there was no connection to take.
    if (!peer)
      return;
    peer->SignalReadEvent.connect(this, &EchoServer::OnRead);
    peers_.emplace_back(peer);
  }
  // Reads until nothing is left (0 or a negative result) and returns the bytes as they came,
  // without regard to packet borders.
  void OnRead(rtc::AsyncSocket* peer) {
    char buf[4096];
    int n;
    while ((n = peer->Recv(buf, sizeof(buf), nullptr)) > 0)
      peer->Send(buf, n);
  }

  std::unique_ptr<rtc::AsyncSocket> listener_;
  // Accepted sockets stay here until the server is destroyed, including those whose client has
  // gone.
  std::vector<std::unique_ptr<rtc::AsyncSocket>> peers_;
};

// What a client packet socket reports.
class ClientRecorder : public sigslot::has_slots<> {
 public:
  // The socket is borrowed. Build the recorder right after the socket and before pumping the
  // thread, or a connect or close could pass unseen.
  explicit ClientRecorder(rtc::AsyncPacketSocket* socket) : socket_(socket) {
    socket->SignalConnect.connect(this, &ClientRecorder::OnConnect);
    socket->SignalClose.connect(this, &ClientRecorder::OnClose);
    socket->SignalReadPacket.connect(this, &ClientRecorder::OnReadPacket);
  }
  // Sends |text| once connected and waits for its echo; false on a close.
  bool Echoes(const std::string& text) {
    // A close ends the wait too, so a refused tunnel fails without using up the 15 seconds.
    if (!kiv_test::PumpUntil([&] { return connected_ || closed_; }, 15000) || closed_)
      return false;
    if (socket_->Send(text.data(), text.size(), rtc::PacketOptions()) < 0)
      return false;
    // The wait can also end on a close, hence the second comparison. OnReadPacket replaces
    // received_ rather than adding to it, so the whole text has to arrive as one packet.
    return kiv_test::PumpUntil([&] { return received_ == text || closed_; }, 15000) &&
           received_ == text;
  }
  bool WaitClosed() { return kiv_test::PumpUntil([&] { return closed_; }, 15000); }

 private:
  void OnConnect(rtc::AsyncPacketSocket*) { connected_ = true; }
  void OnClose(rtc::AsyncPacketSocket*, int) { closed_ = true; }
  void OnReadPacket(rtc::AsyncPacketSocket*, const char* data, size_t size,
                    const rtc::SocketAddress&, const rtc::PacketTime&) {
    received_.assign(data, size);
  }

  rtc::AsyncPacketSocket* socket_;
  bool connected_ = false;
  bool closed_ = false;
  std::string received_;
};

// Mode "w" empties an existing file, so a loop can write the same name again for each case.
std::string WriteFile(const std::string& dir, const std::string& name, const std::string& text) {
  const std::string path = dir + "/" + name;
  FILE* f = fopen(path.c_str(), "w");
  fputs(text.c_str(), f);
  fclose(f);
  return path;
}

// Waits until something listens on |port| of 127.0.0.1.
bool WaitListening(int port) {
  return kiv_test::PumpUntil(
      [&] {
        // Each try uses a new socket, closed at the end of the try. A refused connect gives a
        // nonzero result and is repeated for up to 10 seconds. The server sees the successful try
        // as a client that leaves without sending anything.
        std::unique_ptr<rtc::Socket> probe(
            rtc::Thread::Current()->socketserver()->CreateSocket(AF_INET, SOCK_STREAM));
        return probe->Connect(rtc::SocketAddress("127.0.0.1", port)) == 0;
      },
      10000);
}

// A dante configuration on 127.0.0.1:|port| for loopback clients, asking
// for the SOCKS method |method| ("none" or "username").
std::string DanteConfig(int port, const std::string& method) {
  // The external address is loopback as well, because the echo server the proxy must reach listens
  // there.
  return "logoutput: stderr\ninternal: 127.0.0.1 port = " + std::to_string(port) +
         "\nexternal: 127.0.0.1\nsocksmethod: " + method +
         "\nclientmethod: none\nuser.privileged: root\nuser.unprivileged: nobody\n"
         "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
         "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n";
}

class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kiv_test::MakeTempDir("kiv-proxy"); }
  void TearDown() override {
    // The proxy goes before the directory, which holds its configuration and, for dante, its pid
    // file.
    proxy_.reset();
    kiv_test::RemoveTree(dir_);
  }

  // Connects through the proxy to the echo server and checks the echo.
  bool EchoThrough(rtc::ProxyType type, int port, const std::string& user,
                   const std::string& password) {
    // Returns false when no socket could be made, when the connection closes and when the echo
    // does not come in time. The destination is the echo server; the proxy's address travels
    // separately in ProxyInfo.
    rtc::ProxyInfo proxy;
    proxy.type = type;
    proxy.address = rtc::SocketAddress("127.0.0.1", port);
    proxy.username = user;
    proxy.password = rtc::CryptString(rtc::InsecureCryptStringImpl(password));
    std::unique_ptr<rtc::AsyncPacketSocket> socket(factory_.CreateClientTcpSocket(
        rtc::SocketAddress("127.0.0.1", 0), echo_.address(), proxy, "kiv-test", 0));
    if (!socket)
      return false;
    // Declared after the socket, so it is destroyed first and its borrowed pointer does not
    // outlive the socket.
    ClientRecorder recorder(socket.get());
    return recorder.Echoes("through the proxy");
  }

  std::string dir_;
  EchoServer echo_;
  rtc::BasicPacketSocketFactory factory_;
  std::unique_ptr<kiv_test::ChildProcess> proxy_;
};

TEST_F(ProxyTest, HttpsConnectThroughTinyproxy) {
  struct Case {
    const char* name;
    bool proxy_wants_auth;
    std::string user, password;
    bool echoes;
  };
  const Case cases[] = {
      {"no credentials", false, "", "", true},
      {"with credentials", true, "kiv", "s3cret", true},
      {"wrong password", true, "kiv", "wrong", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int port = kiv_test::FreeLoopbackPort();
    // There is no ConnectPort line, and tinyproxy then allows CONNECT to any port; the echo
    // server's port is not known in advance.
    std::string conf = "Port " + std::to_string(port) +
                       "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nMaxClients 10\n"
                       "LogLevel Info\n";
    if (c.proxy_wants_auth)
      conf += "BasicAuth kiv s3cret\n";
    const std::string path = WriteFile(dir_, "tinyproxy.conf", conf);
    proxy_ = std::make_unique<kiv_test::ChildProcess>(
        std::vector<std::string>{"tinyproxy", "-d", "-c", path}, true);
    ASSERT_TRUE(WaitListening(port));
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.echoes, EchoThrough(rtc::PROXY_HTTPS, port, c.user, c.password));
    if (!c.password.empty()) {
      EXPECT_FALSE(log.Contains(c.password)) << "the proxy password reached the log";
    }
    // Ends this proxy before the next case starts. Assignment alone would start the new process
    // first and drop the old one afterwards.
    proxy_.reset();
  }
}

TEST_F(ProxyTest, Socks5ThroughDante) {
  const int port = kiv_test::FreeLoopbackPort();
  const std::string path = WriteFile(dir_, "danted.conf", DanteConfig(port, "none"));
  // The pid file is placed in the test's own directory, so TearDown removes it with the rest.
  proxy_ = std::make_unique<kiv_test::ChildProcess>(
      std::vector<std::string>{"danted", "-f", path, "-p", dir_ + "/danted.pid"}, true);
  ASSERT_TRUE(WaitListening(port));
  EXPECT_TRUE(EchoThrough(rtc::PROXY_SOCKS5, port, "", ""));
  // Credentials offered to a proxy that needs none: it picks "no
  // authentication" and the tunnel still opens.
  kiv_test::CapturingLogSink log;
  EXPECT_TRUE(EchoThrough(rtc::PROXY_SOCKS5, port, "kiv", "s3cret"));
  EXPECT_FALSE(log.Contains("s3cret"));
}

// Dante checks SOCKS5 logins against the system's accounts: it runs in a
// mount namespace of its own where /etc/passwd and /etc/shadow are the
// test's copies with one extra user, so the machine's accounts stay as
// they are.
TEST_F(ProxyTest, Socks5ThroughDanteWithRequiredLogin) {
  // Runs a command that does nothing in a new mount namespace, just to learn whether one can be
  // created.
  kiv_test::ChildProcess probe({"unshare", "-m", "true"}, true);
  if (probe.Wait() != 0)
    GTEST_SKIP() << "no mount namespace here (unshare -m needs CAP_SYS_ADMIN)";
  auto read_file = [](const char* path) {
    // A file that cannot be opened gives an empty text; the copy made from it then holds only the
    // added user.
    std::string text;
    FILE* f = fopen(path, "r");
    char buf[4096];
    size_t n;
    while (f && (n = fread(buf, 1, sizeof(buf), f)) > 0)
      text.append(buf, n);
    if (f)
      fclose(f);
    return text;
  };
  // The "x" in the password field sends the check to the shadow file, so the extra user needs a
  // line in both copies.
  const std::string passwd = WriteFile(
      dir_, "passwd", read_file("/etc/passwd") + "kivsocks:x:64123:65534::/nonexistent:/bin/false\n");
  // openssl passwd -6 -salt kivsalt s3cret
  const std::string shadow =
      WriteFile(dir_, "shadow",
                read_file("/etc/shadow") +
                    "kivsocks:$6$kivsalt$xYijdItoODvsC4z5EfrWQs/V6VCTSMEEx.mqRIbRDGDc.0/ZgAycjNVlBn"
                    "Y1YZy7c2dBnzkw/MbzyGgsqBQ.d/:19000:0:99999:7:::\n");
  const int port = kiv_test::FreeLoopbackPort();
  const std::string path = WriteFile(dir_, "danted.conf", DanteConfig(port, "username"));
  // The "sh" after the script becomes $0, which makes the four paths $1 to $4 and spares them any
  // quoting inside the script. Private propagation keeps the bind mounts out of the machine's own
  // namespace. The && chain means danted does not start if a mount fails, and the wait for its
  // port then fails the test. With exec danted takes the shell's place, so no shell stays between
  // it and the child process.
  proxy_ = std::make_unique<kiv_test::ChildProcess>(
      std::vector<std::string>{"unshare", "-m", "--propagation", "private", "sh", "-c",
                               "mount --bind \"$1\" /etc/passwd && mount --bind \"$2\" /etc/shadow "
                               "&& exec danted -f \"$3\" -p \"$4\"",
                               "sh", passwd, shadow, path, dir_ + "/danted.pid"},
      true);
  ASSERT_TRUE(WaitListening(port));
  struct Case {
    const char* name;
    std::string user, password;
    bool echoes;
  };
  const Case cases[] = {
      {"right login", "kivsocks", "s3cret", true},
      {"wrong password", "kivsocks", "wrong-one", false},
      {"no login offered", "", "", false},
  };
  // One dante serves the three cases, since only the client's login changes between them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kiv_test::CapturingLogSink log;
    EXPECT_EQ(c.echoes, EchoThrough(rtc::PROXY_SOCKS5, port, c.user, c.password));
    if (!c.password.empty()) {
      EXPECT_FALSE(log.Contains(c.password)) << "the proxy password reached the log";
    }
  }
}

// TLS to openssl s_server: verification is the default.
TEST(TlsClientTest, VerifiesTheServerUnlessAskedNotTo) {
  kiv_test::TestCa ca;
  // The name put in the certificate is the host name the client connects to below.
  ASSERT_TRUE(ca.Create({"localhost"}));
  rtc::BasicPacketSocketFactory factory;

  struct Case {
    const char* name;
    int opts;
    bool trust_ca;
    bool connects;
  };
  const Case cases[] = {
      {"untrusted certificate, verified", rtc::PacketSocketFactory::OPT_TLS, false, false},
      {"untrusted certificate, insecure", rtc::PacketSocketFactory::OPT_TLS_INSECURE, false, true},
      {"test CA as extra root", rtc::PacketSocketFactory::OPT_TLS, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One server per case: it serves one handshake at a time.
    const int port = kiv_test::FreeLoopbackPort();
    kiv_test::ChildProcess server({"openssl", "s_server", "-accept",
                                   "127.0.0.1:" + std::to_string(port), "-cert",
                                   ca.server_cert_path(), "-key", ca.server_key_path()},
                                  true);
    // Not probed with a connection: the server would spend it on a failed
    // handshake.
    std::string rest;
    ASSERT_TRUE(server.WaitForLine("ACCEPT", &rest));
    rtc::SocketAddress remote("localhost", port);
    // Sets the address without a DNS lookup while the host name stays "localhost", the name the
    // certificate is made for.
    remote.SetResolvedIP(rtc::IPAddress(INADDR_LOOPBACK));
    std::string pem;
    if (c.trust_ca) {
      FILE* f = fopen(ca.ca_cert_path().c_str(), "r");
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        pem.append(buf, n);
      fclose(f);
    }
    // The extra roots are a process-wide setting, so each case sets its own before its socket is
    // created: an empty text where the CA is not to be trusted, the CA's certificate otherwise.
    rtc::OpenSSLAdapter::SetExtraRootCertificates(pem);
    kiv_test::CapturingLogSink log;
    std::unique_ptr<rtc::AsyncPacketSocket> socket(factory.CreateClientTcpSocket(
        rtc::SocketAddress("127.0.0.1", 0), remote, rtc::ProxyInfo(), "", c.opts));
    ASSERT_TRUE(socket);
    bool connected = false, closed = false;
    // sigslot connects to member functions of a has_slots object, so a small listener writes to
    // the two local flags through pointers.
    struct Watch : public sigslot::has_slots<> {
      Watch(bool* connected, bool* closed) : connected(connected), closed(closed) {}
      bool* connected;
      bool* closed;
      void OnConnect(rtc::AsyncPacketSocket*) { *connected = true; }
      void OnClose(rtc::AsyncPacketSocket*, int) { *closed = true; }
    } watch(&connected, &closed);
    socket->SignalConnect.connect(&watch, &Watch::OnConnect);
    socket->SignalClose.connect(&watch, &Watch::OnClose);
    // Either outcome ends the wait, so a rejected certificate has to show up as a close; silence
    // fails here after 15 seconds.
    ASSERT_TRUE(kiv_test::PumpUntil([&] { return connected || closed; }, 15000));
    EXPECT_EQ(c.connects, connected);
    // The warning must appear in the insecure case and must be absent from both verified ones.
    EXPECT_EQ(c.opts == rtc::PacketSocketFactory::OPT_TLS_INSECURE,
              log.Contains("will not verify the server's certificate"));
  }
  // Takes the test CA out again, so that tests run later in this process do not trust it.
  rtc::OpenSSLAdapter::SetExtraRootCertificates("");
}

}  // namespace
