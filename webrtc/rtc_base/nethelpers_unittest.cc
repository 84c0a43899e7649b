#include "webrtc/rtc_base/nethelpers.h"

#include <netdb.h>

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/live_threads.h"
#include "test/support/scoped_net_namespace.h"
#include "webrtc/rtc_base/physicalsocketserver.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

constexpr int kTimeoutMs = 5000;
// A name that no hosts file holds. Looked up only inside a namespace without
// network, so the query never leaves the machine.
const char kUnknownName[] = "no-such-host.invalid";

// Serves the current thread's messages and sockets until |done| holds.
template <typename Predicate>
bool ProcessUntil(Predicate done) {
  const int64_t stop = SystemTimeMillis() + kTimeoutMs;
  while (!done()) {
    if (SystemTimeMillis() > stop)
      return false;
    Thread::Current()->ProcessMessages(5);
  }
  return true;
}

// Threads of this process running a resolver's lookup.
int LookupThreads() {
  return kiv_test::LiveThreadsNamed("AsyncResolverQueue");
}

class DoneRecorder : public sigslot::has_slots<> {
 public:
  enum Action { kNothing, kDestroy, kDestroyAndWait };
  explicit DoneRecorder(AsyncResolverInterface* resolver,
                        Action action = kNothing)
      : action_(action) {
    resolver->SignalDone.connect(this, &DoneRecorder::OnDone);
  }
  void OnDone(AsyncResolverInterface* resolver) {
    ++calls;
    on_owner_thread = Thread::Current() == owner_;
    error = resolver->GetError();
    if (action_ != kNothing)
      resolver->Destroy(action_ == kDestroyAndWait);
  }

  int calls = 0;
  bool on_owner_thread = false;
  int error = -1;

 private:
  const Action action_;
  Thread* const owner_ = Thread::Current();
};

TEST(AsyncResolverTest, ResolvesLocalhostOnTheOwnerThreadKeepingThePort) {
  AsyncResolver* resolver = new AsyncResolver();
  DoneRecorder done(resolver);
  resolver->Start(SocketAddress("localhost", 5000));
  SocketAddress out;
  EXPECT_EQ(-1, resolver->GetError());
  EXPECT_FALSE(resolver->GetResolvedAddress(AF_INET, &out));

  ASSERT_TRUE(ProcessUntil([&] { return done.calls > 0; }));
  EXPECT_EQ(1, done.calls);
  EXPECT_TRUE(done.on_owner_thread);
  EXPECT_EQ(0, resolver->GetError());
  ASSERT_TRUE(resolver->GetResolvedAddress(AF_INET, &out));
  EXPECT_EQ("localhost", out.hostname());
  EXPECT_EQ("127.0.0.1", out.ipaddr().ToString());
  EXPECT_EQ(5000, out.port());

  // AI_ADDRCONFIG: IPv6 answers only where IPv6 is configured; without one
  // the unresolved address comes back.
  bool has_ipv6 = false;
  for (const IPAddress& ip : resolver->addresses())
    has_ipv6 = has_ipv6 || ip.family() == AF_INET6;
  SocketAddress out6;
  EXPECT_EQ(has_ipv6, resolver->GetResolvedAddress(AF_INET6, &out6));
  if (!has_ipv6) {
    EXPECT_TRUE(out6.IsUnresolvedIP());
    EXPECT_EQ("localhost", out6.hostname());
  }
  // The lookup's thread ends with its lookup.
  EXPECT_TRUE(ProcessUntil([] { return LookupThreads() == 0; }));
  resolver->Destroy(false);
}

TEST(AsyncResolverTest, FailedLookupReportsTheGetaddrinfoCode) {
  kiv_test::ScopedNetNamespace ns;
  if (!ns.ok())
    GTEST_SKIP() << ns.error();
  AsyncResolver* resolver = new AsyncResolver();
  DoneRecorder done(resolver);
  resolver->Start(SocketAddress(kUnknownName, 80));
  ASSERT_TRUE(ProcessUntil([&] { return done.calls > 0; }));
  // A negative EAI_ value: no such name, or no way to ask for it.
  EXPECT_LT(resolver->GetError(), 0);
  EXPECT_EQ(resolver->GetError(), done.error);
  SocketAddress out;
  EXPECT_FALSE(resolver->GetResolvedAddress(AF_INET, &out));
  EXPECT_TRUE(resolver->addresses().empty());
  resolver->Destroy(true);
}

TEST(AsyncResolverTest, DestroyWithoutWaitDeletesAtOnceAndTheLookupEndsByItself) {
  AsyncResolver* resolver = new AsyncResolver();
  DoneRecorder done(resolver);
  resolver->Start(SocketAddress("localhost", 80));
  resolver->Destroy(false);
  ASSERT_TRUE(ProcessUntil([] { return LookupThreads() == 0; }));
  Thread::Current()->ProcessMessages(20);
  EXPECT_EQ(0, done.calls);
}

// An owner that releases its resolver and then ends its thread, as a prober
// or a port does on its way out: the lookup still running must not post its
// result to the thread that is gone.
TEST(AsyncResolverTest, TheOwnerThreadMayEndRightAfterDestroyWithoutWait) {
  for (int round = 0; round < 50; ++round) {
    std::unique_ptr<Thread> owner = Thread::Create();
    owner->Start();
    owner->Invoke<void>(RTC_FROM_HERE, [] {
      AsyncResolver* resolver = new AsyncResolver();
      resolver->Start(SocketAddress("localhost", 80));
      resolver->Destroy(false);
    });
    owner.reset();
  }
  EXPECT_TRUE(ProcessUntil([] { return LookupThreads() == 0; }));
}

TEST(AsyncResolverTest, DestroyWithWaitDeletesAtOnceAndDropsTheResult) {
  // A lookup thread of an earlier test may still be on its way out on a
  // loaded machine; this test counts only its own.
  ASSERT_TRUE(ProcessUntil([] { return LookupThreads() == 0; }));
  AsyncResolver* resolver = new AsyncResolver();
  DoneRecorder done(resolver);
  resolver->Start(SocketAddress("localhost", 80));
  resolver->Destroy(true);
  EXPECT_EQ(0, LookupThreads());
  // A result already posted to this thread finds the resolver gone.
  Thread::Current()->ProcessMessages(50);
  EXPECT_EQ(0, done.calls);
}

TEST(AsyncResolverTest, ReceiverMayDestroyTheResolverInsideDone) {
  for (auto action : {DoneRecorder::kDestroy, DoneRecorder::kDestroyAndWait}) {
    AsyncResolver* resolver = new AsyncResolver();
    DoneRecorder done(resolver, action);
    resolver->Start(SocketAddress("localhost", 80));
    ASSERT_TRUE(ProcessUntil([&] { return done.calls > 0; }));
    EXPECT_EQ(0, LookupThreads()) << "action " << action;
  }
}

// Connect on a socket given a host name.
class ResolvingConnectTest : public ::testing::Test,
                             public sigslot::has_slots<> {
 protected:
  void Watch(AsyncSocket* socket) {
    socket->SignalConnectEvent.connect(this, &ResolvingConnectTest::OnConnect);
    socket->SignalCloseEvent.connect(this, &ResolvingConnectTest::OnClose);
    socket->SignalReadEvent.connect(this, &ResolvingConnectTest::OnRead);
  }
  void OnConnect(AsyncSocket*) { ++connects_; }
  void OnClose(AsyncSocket*, int error) {
    ++closes_;
    close_error_ = error;
  }
  void OnRead(AsyncSocket*) { ++reads_; }

  std::unique_ptr<AsyncSocket> Listener() {
    std::unique_ptr<AsyncSocket> listener(ss()->CreateAsyncSocket(
        AF_INET, SOCK_STREAM));
    EXPECT_EQ(0, listener->Bind(SocketAddress("127.0.0.1", 0)));
    EXPECT_EQ(0, listener->Listen(5));
    listener->SignalReadEvent.connect(this, &ResolvingConnectTest::OnRead);
    return listener;
  }

  SocketServer* ss() { return Thread::Current()->socketserver(); }

  int connects_ = 0;
  int closes_ = 0;
  int reads_ = 0;
  int close_error_ = 0;
};

TEST_F(ResolvingConnectTest, HostNameIsResolvedThenConnected) {
  std::unique_ptr<AsyncSocket> listener = Listener();
  std::unique_ptr<AsyncSocket> client(
      ss()->CreateAsyncSocket(AF_INET, SOCK_STREAM));
  Watch(client.get());
  kiv_test::CapturingLogSink log;
  const SocketAddress target("localhost", listener->GetLocalAddress().port());
  ASSERT_EQ(0, client->Connect(target));
  EXPECT_EQ(Socket::CS_CONNECTING, client->GetState());
  EXPECT_EQ(1, log.CountExact("Resolving addr in PhysicalSocket::Connect"));
  EXPECT_EQ(-1, client->Connect(target));
  EXPECT_EQ(EALREADY, client->GetError());

  ASSERT_TRUE(ProcessUntil([&] { return connects_ == 1 && reads_ > 0; }));
  EXPECT_EQ(Socket::CS_CONNECTED, client->GetState());
  EXPECT_EQ(listener->GetLocalAddress(), client->GetRemoteAddress());
  std::unique_ptr<AsyncSocket> accepted(listener->Accept(nullptr));
  ASSERT_NE(nullptr, accepted);
  EXPECT_EQ(5, client->Send("hello", 5));
  char buffer[8];
  ASSERT_TRUE(ProcessUntil(
      [&] { return accepted->Recv(buffer, sizeof(buffer), nullptr) == 5; }));
  EXPECT_EQ(0, closes_);
}

TEST_F(ResolvingConnectTest, FailedResolutionClosesWithTheResolverCode) {
  kiv_test::ScopedNetNamespace ns;
  if (!ns.ok())
    GTEST_SKIP() << ns.error();
  std::unique_ptr<AsyncSocket> client(
      ss()->CreateAsyncSocket(AF_INET, SOCK_STREAM));
  Watch(client.get());
  ASSERT_EQ(0, client->Connect(SocketAddress(kUnknownName, 80)));
  ASSERT_TRUE(ProcessUntil([&] { return closes_ > 0; }));
  EXPECT_EQ(1, closes_);
  EXPECT_LT(close_error_, 0);
  EXPECT_EQ(close_error_, client->GetError());
  EXPECT_EQ(Socket::CS_CLOSED, client->GetState());
  EXPECT_EQ(0, connects_);
  EXPECT_EQ(0, LookupThreads());
}

TEST_F(ResolvingConnectTest, CloseWhileResolvingDropsTheResult) {
  // Also on a socket whose descriptor is already gone (closed once), which
  // must not come back connected when the late result arrives.
  for (bool closed_before : {false, true}) {
    SCOPED_TRACE(closed_before ? "closed before" : "fresh socket");
    std::unique_ptr<AsyncSocket> listener = Listener();
    std::unique_ptr<AsyncSocket> client(
        ss()->CreateAsyncSocket(AF_INET, SOCK_STREAM));
    Watch(client.get());
    if (closed_before) {
      ASSERT_EQ(0, client->Close());
    }
    ASSERT_EQ(0, client->Connect(SocketAddress(
                     "localhost", listener->GetLocalAddress().port())));
    EXPECT_EQ(0, client->Close());
    EXPECT_EQ(Socket::CS_CLOSED, client->GetState());
    ASSERT_TRUE(ProcessUntil([] { return LookupThreads() == 0; }));
    Thread::Current()->ProcessMessages(50);
    EXPECT_EQ(0, connects_);
    EXPECT_EQ(0, closes_);
    EXPECT_EQ(0, reads_);  // The listener saw no connection.
    EXPECT_EQ(Socket::CS_CLOSED, client->GetState());
  }
}

TEST_F(ResolvingConnectTest, ConnectFailureAfterResolutionCarriesItsError) {
  // "localhost" gives an IPv4 address, which an IPv6 socket cannot reach.
  std::unique_ptr<AsyncSocket> client(
      ss()->CreateAsyncSocket(AF_INET6, SOCK_STREAM));
  if (!client)
    GTEST_SKIP() << "no IPv6 sockets here";
  Watch(client.get());
  ASSERT_EQ(0, client->Connect(SocketAddress("localhost", 9)));
  ASSERT_TRUE(ProcessUntil([&] { return closes_ > 0; }));
  // The system's error, not a bare -1.
  EXPECT_GT(close_error_, 0);
  EXPECT_EQ(close_error_, client->GetError());
  EXPECT_EQ(Socket::CS_CLOSED, client->GetState());
  EXPECT_EQ(0, connects_);
}

TEST_F(ResolvingConnectTest, DestroyingTheSocketWhileResolvingIsSafe) {
  std::unique_ptr<AsyncSocket> client(
      ss()->CreateAsyncSocket(AF_INET, SOCK_STREAM));
  ASSERT_EQ(0, client->Connect(SocketAddress("localhost", 9)));
  client.reset();
  ASSERT_TRUE(ProcessUntil([] { return LookupThreads() == 0; }));
}

}  // namespace
}  // namespace rtc
