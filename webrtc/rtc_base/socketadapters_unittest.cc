#include "webrtc/rtc_base/socketadapters.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "webrtc/rtc_base/base64.h"
#include "webrtc/rtc_base/physicalsocketserver.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

constexpr int kTimeoutMs = 10000;

// Accepts connections on a loopback port and echoes what they send.
class EchoServer : public sigslot::has_slots<> {
 public:
  EchoServer(SocketServer* ss, const char* ip)
      : listener_(ss->CreateAsyncSocket(
            SocketAddress(ip, 0).family(), SOCK_STREAM)) {
    ok_ = listener_ && listener_->Bind(SocketAddress(ip, 0)) == 0 &&
          listener_->Listen(5) == 0;
    if (ok_)
      listener_->SignalReadEvent.connect(this, &EchoServer::OnAccept);
  }
  bool ok() const { return ok_; }
  SocketAddress address() const { return listener_->GetLocalAddress(); }

 private:
  void OnAccept(AsyncSocket* listener) {
    AsyncSocket* connection = listener->Accept(nullptr);
    if (connection == nullptr)
      return;
    connection->SignalReadEvent.connect(this, &EchoServer::OnRead);
    connections_.emplace_back(connection);
  }
  void OnRead(AsyncSocket* connection) {
    char buffer[4096];
    int n;
    while ((n = connection->Recv(buffer, sizeof(buffer), nullptr)) > 0)
      connection->Send(buffer, n);
  }

  std::unique_ptr<AsyncSocket> listener_;
  std::vector<std::unique_ptr<AsyncSocket>> connections_;
  bool ok_ = false;
};

// What the user of an adapter sees.
class UserEvents : public sigslot::has_slots<> {
 public:
  explicit UserEvents(AsyncSocket* socket) : socket_(socket) {
    socket->SignalConnectEvent.connect(this, &UserEvents::OnConnect);
    socket->SignalReadEvent.connect(this, &UserEvents::OnRead);
    socket->SignalCloseEvent.connect(this, &UserEvents::OnClose);
  }
  void OnConnect(AsyncSocket*) { ++connects; }
  void OnRead(AsyncSocket*) {
    char buffer[4096];
    int n;
    while ((n = socket_->Recv(buffer, sizeof(buffer), nullptr)) > 0)
      received.append(buffer, n);
  }
  void OnClose(AsyncSocket*, int error) {
    ++closes;
    close_error = error;
  }

  int connects = 0;
  int closes = 0;
  int close_error = -1;
  std::string received;

 private:
  AsyncSocket* const socket_;
};

class ProxyTest : public ::testing::Test {
 protected:
  template <typename Predicate>
  bool WaitUntil(Predicate done) {
    const int64_t stop = SystemTimeMillis() + kTimeoutMs;
    while (!done()) {
      if (SystemTimeMillis() > stop)
        return false;
      EXPECT_TRUE(ss_.Wait(5, true));
    }
    return true;
  }

  // Starts a fixture without waiting for it, so that several start side by
  // side (a Python start-up takes a good part of a second on a busy machine).
  static std::unique_ptr<kiv_test::ChildProcess> LaunchProxy(
      const std::string& script, const std::vector<std::string>& options) {
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     kiv_test::FixturePath(script)};
    argv.insert(argv.end(), options.begin(), options.end());
    return std::make_unique<kiv_test::ChildProcess>(argv);
  }

  // Makes |fixture| the proxy of the test once it listens; its address, or
  // nil when it did not start.
  SocketAddress UseProxy(std::unique_ptr<kiv_test::ChildProcess> fixture) {
    proxy_ = std::move(fixture);
    const int port = kiv_test::StartFixtureAndReadPort(proxy_.get());
    return port > 0 ? SocketAddress("127.0.0.1", port) : SocketAddress();
  }

  SocketAddress StartProxy(const std::string& script,
                           const std::vector<std::string>& options) {
    return UseProxy(LaunchProxy(script, options));
  }

  // The fixture's lines up to and including the first that starts with
  // |last| (it prints each before it answers); empty when none comes.
  std::vector<std::string> ProxyLinesThrough(const std::string& last) {
    std::vector<std::string> lines;
    std::string line;
    while (proxy_->ReadLine(&line, kTimeoutMs)) {
      lines.push_back(line);
      if (line.compare(0, last.size(), last) == 0)
        return lines;
    }
    ADD_FAILURE() << "the proxy printed no line starting with " << last;
    return lines;
  }

  // Connected through the tunnel: the echo comes back through it.
  void ExpectEcho(AsyncSocket* socket, UserEvents* events) {
    const size_t before = events->received.size();
    ASSERT_EQ(4, socket->Send("ping", 4));
    ASSERT_TRUE(WaitUntil(
        [&] { return events->received.size() >= before + 4; }));
    EXPECT_EQ("ping", events->received.substr(before));
  }

  AsyncSocket* NewSocket() { return ss_.CreateAsyncSocket(AF_INET, SOCK_STREAM); }

  PhysicalSocketServer ss_;
  std::unique_ptr<kiv_test::ChildProcess> proxy_;
};

CryptString Password(const std::string& text) {
  return CryptString(InsecureCryptStringImpl(text));
}

// --- HTTPS CONNECT ---------------------------------------------------------

TEST_F(ProxyTest, HttpsTunnelOpensAndDeliversBytesAfterTheHeaders) {
  EchoServer echo(&ss_, "127.0.0.1");
  const SocketAddress proxy =
      StartProxy("https_proxy_fixture.py", {"--greeting", "early"});
  ASSERT_FALSE(proxy.IsNil());
  AsyncHttpsProxySocket socket(NewSocket(), "kiv-agent", proxy, "",
                               CryptString());
  UserEvents events(&socket);
  kiv_test::CapturingLogSink log;
  ASSERT_EQ(0, socket.Connect(echo.address()));
  EXPECT_EQ(Socket::CS_CONNECTING, socket.GetState());
  EXPECT_EQ(echo.address(), socket.GetRemoteAddress());
  // The user cannot speak before the tunnel is open.
  EXPECT_EQ(-1, socket.Send("x", 1));
  EXPECT_EQ(EWOULDBLOCK, socket.GetError());

  ASSERT_TRUE(WaitUntil([&] { return events.connects == 1; }));
  EXPECT_EQ(Socket::CS_CONNECTED, socket.GetState());
  // Bytes that came with the headers are the tunnel's first.
  ASSERT_TRUE(WaitUntil([&] { return events.received == "early"; }));
  ExpectEcho(&socket, &events);

  const std::vector<std::string> lines = ProxyLinesThrough("TUNNEL ");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("REQ CONNECT " + echo.address().ToString() + " HTTP/1.0", lines[1]);
  EXPECT_TRUE(log.Contains("User-Agent: kiv-agent\r\n"));
  EXPECT_TRUE(log.Contains("Host: 127.0.0.1\r\n"));
  EXPECT_EQ(0, events.closes);
}

TEST_F(ProxyTest, HttpsAnswersBasicAndDigestChallenges) {
  struct Case {
    std::vector<std::string> options;
    int connections;  // The proxy closes after a challenge unless keep-alive.
  };
  const Case cases[] = {
      {{"--auth", "basic"}, 2},
      {{"--auth", "basic", "--keep-alive"}, 1},
      {{"--auth", "digest"}, 2},
      {{"--auth", "digest", "--keep-alive"}, 1},
      // Only integrity protection offered: answered with qop auth anyway.
      {{"--auth", "digest", "--qop", "auth-int"}, 2},
      {{"--auth", "digest", "--qop", "none", "--keep-alive"}, 1},
  };
  const std::string user = "alice";
  const std::string password = "s3cr\"et";
  std::vector<std::unique_ptr<kiv_test::ChildProcess>> fixtures;
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--user", user, "--password", password});
    fixtures.push_back(LaunchProxy("https_proxy_fixture.py", options));
  }
  for (size_t i = 0; i < fixtures.size(); ++i) {
    const Case& c = cases[i];
    std::string name;
    for (const std::string& option : c.options)
      name += option + " ";
    SCOPED_TRACE(name);
    EchoServer echo(&ss_, "127.0.0.1");
    const SocketAddress proxy = UseProxy(std::move(fixtures[i]));
    ASSERT_FALSE(proxy.IsNil());
    kiv_test::CapturingLogSink log;
    AsyncHttpsProxySocket socket(NewSocket(), "kiv-agent", proxy, user,
                                 Password(password));
    UserEvents events(&socket);
    ASSERT_EQ(0, socket.Connect(echo.address()));
    ASSERT_TRUE(WaitUntil([&] { return events.connects + events.closes > 0; }));
    ASSERT_EQ(1, events.connects);
    ExpectEcho(&socket, &events);

    std::vector<std::string> lines = ProxyLinesThrough("TUNNEL ");
    int connections = 0;
    std::vector<std::string> verdicts;
    for (const std::string& line : lines) {
      connections += line == "CONN";
      if (line.compare(0, 5, "AUTH ") == 0)
        verdicts.push_back(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(c.connections, connections);
    EXPECT_EQ((std::vector<std::string>{"missing", "ok"}), verdicts);

    // The authorization's value is left out of the request log.
    std::string basic;
    const std::string credentials = user + ":" + password;
    Base64::EncodeFromArray(credentials.data(), credentials.size(), &basic);
    EXPECT_TRUE(log.Contains("Proxy-Authorization: \r\n"));
    EXPECT_FALSE(log.Contains(basic));
    EXPECT_FALSE(log.Contains("response="));
    EXPECT_FALSE(log.Contains(password));
  }
}

TEST_F(ProxyTest, HttpsRefusedOrMissingCredentialsEndWithAccessDenied) {
  struct Case {
    const char* auth;
    const char* user;
    const char* password;
  };
  const Case cases[] = {
      {"basic", "alice", "wrong"},
      {"digest", "alice", "wrong"},
      {"basic", "", ""},
      {"digest", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.auth) + " user '" + c.user + "'");
    EchoServer echo(&ss_, "127.0.0.1");
    const SocketAddress proxy = StartProxy(
        "https_proxy_fixture.py",
        {"--auth", c.auth, "--user", "alice", "--password", "right"});
    ASSERT_FALSE(proxy.IsNil());
    AsyncHttpsProxySocket socket(NewSocket(), "kiv-agent", proxy, c.user,
                                 Password(c.password));
    UserEvents events(&socket);
    ASSERT_EQ(0, socket.Connect(echo.address()));
    ASSERT_TRUE(WaitUntil([&] { return events.closes == 1; }));
    EXPECT_EQ(EACCES, events.close_error);
    EXPECT_EQ(EACCES, socket.GetError());
    EXPECT_EQ(0, events.connects);
    EXPECT_EQ(Socket::CS_CLOSED, socket.GetState());
  }
}

TEST_F(ProxyTest, HttpsUnknownMethodsFailAndAreReportedOncePerProcess) {
  EchoServer echo(&ss_, "127.0.0.1");
  const SocketAddress proxy =
      StartProxy("https_proxy_fixture.py", {"--auth", "unknown"});
  ASSERT_FALSE(proxy.IsNil());
  for (int attempt = 0; attempt < 2; ++attempt) {
    kiv_test::CapturingLogSink log;
    AsyncHttpsProxySocket socket(NewSocket(), "kiv-agent", proxy, "alice",
                                 Password("pw"));
    UserEvents events(&socket);
    ASSERT_EQ(0, socket.Connect(echo.address()));
    ASSERT_TRUE(WaitUntil([&] { return events.closes == 1; }));
    EXPECT_EQ(0, events.close_error);
    EXPECT_TRUE(log.Contains("Ignoring Proxy-Authenticate: NTLM"));
    EXPECT_EQ(attempt == 0 ? 1 : 0, log.Count("Oops!"));
    if (attempt == 0) {
      EXPECT_TRUE(log.Contains("NTLM, Negotiate"));
    }
  }
}

TEST_F(ProxyTest, HttpsErrorStatusClosesWithErrorZero) {
  EchoServer echo(&ss_, "127.0.0.1");
  const SocketAddress proxy =
      StartProxy("https_proxy_fixture.py", {"--status", "403"});
  ASSERT_FALSE(proxy.IsNil());
  AsyncHttpsProxySocket socket(NewSocket(), "kiv-agent", proxy, "",
                               CryptString());
  UserEvents events(&socket);
  ASSERT_EQ(0, socket.Connect(echo.address()));
  ASSERT_TRUE(WaitUntil([&] { return events.closes == 1; }));
  EXPECT_EQ(0, events.close_error);
  EXPECT_EQ(0, events.connects);
}

TEST_F(ProxyTest, HttpsPort80SpeaksToTheProxyWithoutConnect) {
  const SocketAddress proxy = StartProxy("https_proxy_fixture.py", {});
  ASSERT_FALSE(proxy.IsNil());
  AsyncHttpsProxySocket socket(NewSocket(), "kiv-agent", proxy, "",
                               CryptString());
  UserEvents events(&socket);
  // Only the proxy is contacted; port 80 just selects the mode.
  ASSERT_EQ(0, socket.Connect(SocketAddress("127.0.0.1", 80)));
  ASSERT_TRUE(WaitUntil([&] { return events.connects == 1; }));
  EXPECT_EQ(Socket::CS_CONNECTED, socket.GetState());
  const std::string request = "GET http://127.0.0.1/ HTTP/1.0\r\n\r\n";
  ASSERT_EQ(static_cast<int>(request.size()),
            socket.Send(request.data(), request.size()));
  ASSERT_TRUE(WaitUntil([&] { return !events.received.empty(); }));
  // The first line the proxy saw is the user's own.
  const std::vector<std::string> lines = ProxyLinesThrough("REQ ");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ("REQ GET http://127.0.0.1/ HTTP/1.0", lines[1]);
}

TEST_F(ProxyTest, HttpsRefusesHostTextThatWouldInjectHeaders) {
  AsyncHttpsProxySocket socket(NewSocket(), "kiv-agent",
                               SocketAddress("127.0.0.1", 9), "",
                               CryptString());
  EXPECT_EQ(-1, socket.Connect(
                    SocketAddress("example.test\r\nX-Injected: 1", 443)));
  EXPECT_EQ(EINVAL, socket.GetError());
}

// --- SOCKS5 ----------------------------------------------------------------

TEST_F(ProxyTest, Socks5TunnelsWithAndWithoutLogin) {
  struct Case {
    std::vector<std::string> options;
    const char* user;
    const char* greeting_hex;
  };
  const Case cases[] = {
      {{}, "", "050100"},
      {{"--user", "bob", "--password", "pw"}, "bob", "05020002"},
      // Every reply one byte at a time.
      {{"--user", "bob", "--password", "pw", "--slow"}, "bob", "05020002"},
      {{"--bound-type", "3", "--greeting", "early"}, "", "050100"},
      {{"--bound-type", "4"}, "", "050100"},
  };
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& option : c.options)
      name += option + " ";
    SCOPED_TRACE(name);
    EchoServer echo(&ss_, "127.0.0.1");
    const SocketAddress proxy = StartProxy("socks5_fixture.py", c.options);
    ASSERT_FALSE(proxy.IsNil());
    AsyncSocksProxySocket socket(NewSocket(), proxy, c.user, Password("pw"));
    UserEvents events(&socket);
    ASSERT_EQ(0, socket.Connect(echo.address()));
    EXPECT_EQ(Socket::CS_CONNECTING, socket.GetState());
    ASSERT_TRUE(WaitUntil([&] { return events.connects + events.closes > 0; }));
    ASSERT_EQ(1, events.connects);
    EXPECT_EQ(Socket::CS_CONNECTED, socket.GetState());
    EXPECT_EQ(echo.address(), socket.GetRemoteAddress());
    const bool greeting = name.find("--greeting") != std::string::npos;
    if (greeting) {
      ASSERT_TRUE(WaitUntil([&] { return events.received == "early"; }));
    }
    ExpectEcho(&socket, &events);

    const std::vector<std::string> lines = ProxyLinesThrough("CONNECT ");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(std::string("HELLO ") + c.greeting_hex, lines[0]);
    EXPECT_EQ("CONNECT 1 127.0.0.1 " + std::to_string(echo.address().port()),
              lines.back());
  }
}

TEST_F(ProxyTest, Socks5SendsHostNamesAndIpv6AsSuch) {
  struct Case {
    SocketAddress (*destination)(uint16_t port);
    const char* echo_ip;
    const char* expected;
  };
  const Case cases[] = {
      {[](uint16_t port) { return SocketAddress("localhost", port); },
       "127.0.0.1", "CONNECT 3 localhost "},
      {[](uint16_t port) { return SocketAddress("::1", port); }, "::1",
       "CONNECT 4 ::1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EchoServer echo(&ss_, c.echo_ip);
    if (!echo.ok())
      continue;  // No IPv6 loopback here.
    const SocketAddress proxy = StartProxy("socks5_fixture.py", {});
    ASSERT_FALSE(proxy.IsNil());
    AsyncSocksProxySocket socket(NewSocket(), proxy, "", CryptString());
    UserEvents events(&socket);
    ASSERT_EQ(0, socket.Connect(c.destination(echo.address().port())));
    ASSERT_TRUE(WaitUntil([&] { return events.connects == 1; }));
    ExpectEcho(&socket, &events);
    const std::vector<std::string> lines = ProxyLinesThrough("CONNECT ");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(c.expected + std::to_string(echo.address().port()),
              lines.back());
  }
}

TEST_F(ProxyTest, Socks5FailuresCloseWithTheirCode) {
  struct Case {
    std::vector<std::string> options;
    const char* user;
    const char* password;
    int close_error;
  };
  const Case cases[] = {
      {{"--user", "bob", "--password", "pw"}, "bob", "wrong", EACCES},
      // No login offered to a proxy that requires one: no usable method.
      {{"--user", "bob", "--password", "pw"}, "", "", 0},
      {{"--refuse"}, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("user '") + c.user + "' password " + c.password);
    EchoServer echo(&ss_, "127.0.0.1");
    const SocketAddress proxy = StartProxy("socks5_fixture.py", c.options);
    ASSERT_FALSE(proxy.IsNil());
    AsyncSocksProxySocket socket(NewSocket(), proxy, c.user,
                                 Password(c.password));
    UserEvents events(&socket);
    ASSERT_EQ(0, socket.Connect(echo.address()));
    ASSERT_TRUE(WaitUntil([&] { return events.closes == 1; }));
    EXPECT_EQ(c.close_error, events.close_error);
    EXPECT_EQ(EACCES, socket.GetError());
    EXPECT_EQ(0, events.connects);
    EXPECT_EQ(Socket::CS_CLOSED, socket.GetState());
  }
}

// --- Pseudo-TLS ------------------------------------------------------------

// A server that checks the client hello and answers with |server_hello|.
class PseudoTlsServer : public sigslot::has_slots<> {
 public:
  PseudoTlsServer(SocketServer* ss, const std::string& server_hello)
      : listener_(ss->CreateAsyncSocket(AF_INET, SOCK_STREAM)),
        server_hello_(server_hello) {
    EXPECT_EQ(0, listener_->Bind(SocketAddress("127.0.0.1", 0)));
    EXPECT_EQ(0, listener_->Listen(1));
    listener_->SignalReadEvent.connect(this, &PseudoTlsServer::OnAccept);
  }
  SocketAddress address() const { return listener_->GetLocalAddress(); }

  std::string client_hello;

 private:
  void OnAccept(AsyncSocket* listener) {
    connection_.reset(listener->Accept(nullptr));
    if (connection_)
      connection_->SignalReadEvent.connect(this, &PseudoTlsServer::OnRead);
  }
  void OnRead(AsyncSocket* connection) {
    char buffer[256];
    int n;
    while ((n = connection->Recv(buffer, sizeof(buffer), nullptr)) > 0) {
      client_hello.append(buffer, n);
      if (client_hello.size() == sizeof(AsyncPseudoTlsSocket::kClientHello))
        connection->Send(server_hello_.data(), server_hello_.size());
    }
  }

  std::unique_ptr<AsyncSocket> listener_;
  std::unique_ptr<AsyncSocket> connection_;
  const std::string server_hello_;
};

TEST_F(ProxyTest, PseudoTlsOpensOnlyOnTheExactServerHello) {
  const std::string hello(
      reinterpret_cast<const char*>(AsyncPseudoTlsSocket::kServerHello),
      sizeof(AsyncPseudoTlsSocket::kServerHello));
  std::string altered = hello;
  altered[40] ^= 0x01;
  struct Case {
    std::string server_sends;
    bool opens;
  };
  const Case cases[] = {{hello + "tail", true}, {altered, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opens ? "exact hello" : "altered hello");
    PseudoTlsServer server(&ss_, c.server_sends);
    AsyncPseudoTlsSocket socket(NewSocket());
    UserEvents events(&socket);
    ASSERT_EQ(0, socket.Connect(server.address()));
    ASSERT_TRUE(WaitUntil([&] { return events.connects + events.closes > 0; }));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(
                              AsyncPseudoTlsSocket::kClientHello),
                          sizeof(AsyncPseudoTlsSocket::kClientHello)),
              server.client_hello);
    if (c.opens) {
      EXPECT_EQ(1, events.connects);
      ASSERT_TRUE(WaitUntil([&] { return events.received == "tail"; }));
    } else {
      EXPECT_EQ(1, events.closes);
      EXPECT_EQ(0, events.close_error);
    }
  }
}

}  // namespace
}  // namespace rtc
