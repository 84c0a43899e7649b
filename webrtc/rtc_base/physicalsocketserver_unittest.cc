/*
 * Drives the physical socket server with real loopback sockets and checks the events, error codes
 * and log lines that come back. The parameterized fixture owns one server per test. A typical test
 * attaches a recorder to a socket's signals, causes some traffic, then pumps the server through
 * WaitUntil until the recorder's counters show the expected event; without that pumping no event
 * arrives. Recorders go on before the pumping, since an event raised with nobody connected is not
 * counted later. The last two tests stand outside the fixture and cover the default factory and
 * the server that has no sockets.
 */
#include "webrtc/rtc_base/physicalsocketserver.h"

#include <signal.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/nullsocketserver.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

// Upper bound for one WaitUntil call, not a delay: a passing test leaves as soon as its condition
// holds.
constexpr int kTimeoutMs = 5000;

// Counts the four events of one socket.
class EventRecorder : public sigslot::has_slots<> {
 public:
  explicit EventRecorder(AsyncSocket* socket) { Attach(socket); }
  // A recorder and its socket may die in either order, because sigslot drops the connection from
  // whichever side goes first. ConnectPair relies on this: its client recorder ends while the
  // client lives on.
  void Attach(AsyncSocket* socket) {
    socket->SignalReadEvent.connect(this, &EventRecorder::OnRead);
    socket->SignalWriteEvent.connect(this, &EventRecorder::OnWrite);
    socket->SignalConnectEvent.connect(this, &EventRecorder::OnConnect);
    socket->SignalCloseEvent.connect(this, &EventRecorder::OnClose);
  }
  void OnRead(AsyncSocket* s) { ++reads; last = s; }
  void OnWrite(AsyncSocket* s) { ++writes; last = s; }
  void OnConnect(AsyncSocket* s) { ++connects; last = s; }
  void OnClose(AsyncSocket* s, int error) {
    ++closes;
    close_error = error;
    last = s;
  }

  int reads = 0;
  int writes = 0;
  int connects = 0;
  int closes = 0;
  // Starts at -1, which is neither the 0 of an orderly close nor a positive errno, so a close that
  // has not come cannot pass for either.
  int close_error = -1;
  // Sender of the newest event. Tests compare the pointer and do not follow it.
  AsyncSocket* last = nullptr;
};

// Runs the server in short waits until |done| holds or the time-out passes.
template <typename Predicate>
bool WaitUntil(SocketServer* ss, Predicate done) {
  // Taken once, so the total stays bounded however many short waits the loop needs.
  const int64_t stop = SystemTimeMillis() + kTimeoutMs;
  // The predicate runs before the first wait and again after each one. A condition that already
  // holds returns without a wait, and a predicate may do work of its own on each pass, as the send
  // buffer test does.
  while (!done()) {
    if (SystemTimeMillis() > stop)
      return false;
    // Handlers run inside this call, on the test's own thread, so the recorder's counters can be
    // plain integers. Time running out is not a failure of Wait: it returns true then as well.
    EXPECT_TRUE(ss->Wait(10, true));
  }
  return true;
}

struct Loopback {
  int family;
  const char* ip;
};
// IPv4 comes first. Tests that walk the table demand it and skip IPv6 where the bind fails; tests
// that need just one family take entry 0.
const Loopback kLoopbacks[] = {{AF_INET, "127.0.0.1"}, {AF_INET6, "::1"}};

// Runs every test over epoll and over the select fallback.
class PhysicalSocketServerTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter is true for the epoll run and false for the select run, as the names given at
  // the instantiation show.
  PhysicalSocketServerTest() : ss_(GetParam()) {}

  // A socket bound to the loopback address; null (test skipped) when the
  // family is not configured on this host.
  std::unique_ptr<AsyncSocket> Bound(const Loopback& lo, int type) {
    std::unique_ptr<AsyncSocket> s(ss_.CreateAsyncSocket(lo.family, type));
    EXPECT_NE(nullptr, s);
    // Port 0 lets the system pick a free port, so callers learn the real one from GetLocalAddress.
    // A failed bind is not reported as a test failure here, because the caller decides whether the
    // family may be missing.
    if (s && s->Bind(SocketAddress(lo.ip, 0)) != 0)
      s.reset();
    return s;
  }

  // A connected TCP pair: |client| made by Connect, |server| by Accept.
  bool ConnectPair(const Loopback& lo,
                   std::unique_ptr<AsyncSocket>* client,
                   std::unique_ptr<AsyncSocket>* server) {
    // Lives for this call alone. The accepted connection does not depend on the listener and stays
    // up after it is closed.
    std::unique_ptr<AsyncSocket> listener = Bound(lo, SOCK_STREAM);
    if (!listener)
      return false;
    EventRecorder listen_events(listener.get());
    EXPECT_EQ(0, listener->Listen(5));
    client->reset(ss_.CreateAsyncSocket(lo.family, SOCK_STREAM));
    // Both recorders detach on return, so a test that attaches its own to the client afterwards
    // starts from zero counts.
    EventRecorder client_events(client->get());
    EXPECT_EQ(0, (*client)->Connect(listener->GetLocalAddress()));
    // Both sides are needed: the listener's read event says that a connection is there to accept,
    // and the client's connect event says that its own end is ready to send.
    EXPECT_TRUE(WaitUntil(&ss_, [&] {
      return listen_events.reads > 0 && client_events.connects > 0;
    }));
    server->reset(listener->Accept(nullptr));
    return *server != nullptr;
  }

  // Outlives the sockets made from it: those are locals of the test bodies, destroyed before the
  // fixture is.
  PhysicalSocketServer ss_;
};

TEST_P(PhysicalSocketServerTest, UdpDatagramsRaiseReadEventsOnBothFamilies) {
  for (const Loopback& lo : kLoopbacks) {
    SCOPED_TRACE(lo.ip);
    std::unique_ptr<AsyncSocket> sender = Bound(lo, SOCK_DGRAM);
    std::unique_ptr<AsyncSocket> receiver = Bound(lo, SOCK_DGRAM);
    if (!sender || !receiver) {
      ASSERT_EQ(AF_INET6, lo.family) << "IPv4 loopback must work";
      continue;
    }
    // Binding alone does not change the state: a datagram socket without a peer still counts as
    // closed.
    EXPECT_EQ(Socket::CS_CLOSED, receiver->GetState());
    EventRecorder events(receiver.get());

    ASSERT_EQ(5, sender->SendTo("hello", 5, receiver->GetLocalAddress()));
    // Equality is stricter than "at least one": if a single wait raised the event twice, the count
    // would jump past 1 and the test would time out.
    ASSERT_TRUE(WaitUntil(&ss_, [&] { return events.reads == 1; }));
    EXPECT_EQ(receiver.get(), events.last);

    char buffer[16];
    SocketAddress from;
    int64_t timestamp = 0;
    ASSERT_EQ(5, receiver->RecvFrom(buffer, sizeof(buffer), &from, &timestamp));
    // Recv adds no terminating null, so the string is built with its length.
    EXPECT_EQ("hello", std::string(buffer, 5));
    // Holds because the sender was bound to the loopback address first; its address is known
    // before it sends.
    EXPECT_EQ(sender->GetLocalAddress(), from);
    EXPECT_EQ(lo.family, from.family());
    EXPECT_GT(timestamp, 0);

    // Nothing more: "try again", and the read event is asked for again.
    EXPECT_EQ(-1, receiver->Recv(buffer, sizeof(buffer), nullptr));
    EXPECT_TRUE(receiver->IsBlocking());
    // Three bytes instead of five, so the second datagram cannot be mistaken for a remainder of
    // the first.
    ASSERT_EQ(3, sender->SendTo("abc", 3, receiver->GetLocalAddress()));
    ASSERT_TRUE(WaitUntil(&ss_, [&] { return events.reads == 2; }));
    EXPECT_EQ(3, receiver->Recv(buffer, sizeof(buffer), nullptr));
  }
}

// Two applications on one host once shared a UDP port: the socket bound
// last took every datagram meant for the other, whose calls never connected.
TEST_P(PhysicalSocketServerTest, UdpPortInUseIsNeverSharedNorHandedOut) {
  for (const Loopback& lo : kLoopbacks) {
    SCOPED_TRACE(lo.ip);
    std::unique_ptr<AsyncSocket> first = Bound(lo, SOCK_DGRAM);
    if (!first) {
      ASSERT_EQ(AF_INET6, lo.family) << "IPv4 loopback must work";
      continue;
    }
    // Made directly and not through Bound, which would turn the failed bind into null and lose the
    // error code that is checked next.
    std::unique_ptr<AsyncSocket> second(ss_.CreateAsyncSocket(lo.family, SOCK_DGRAM));
    EXPECT_NE(0, second->Bind(first->GetLocalAddress()));
    EXPECT_EQ(EADDRINUSE, second->GetError());

    // Port 0 never yields a port in use either (with sharing allowed, a few
    // hundred binds met a taken port several times).
    std::vector<std::unique_ptr<AsyncSocket>> sockets;
    std::set<int> ports;
    // The vector keeps all 600 sockets open until this family is done. A socket closed earlier
    // would free its port, and a later bind could then rightly receive the same number.
    for (int i = 0; i < 600; ++i) {
      sockets.push_back(Bound(lo, SOCK_DGRAM));
      ASSERT_NE(nullptr, sockets.back());
      // The set's insert reports false in its second member when the port was already there.
      EXPECT_TRUE(ports.insert(sockets.back()->GetLocalAddress().port()).second)
          << "port " << sockets.back()->GetLocalAddress().port() << " handed out twice";
    }
  }
}

TEST_P(PhysicalSocketServerTest, TcpConnectAcceptReadWriteClose) {
  for (const Loopback& lo : kLoopbacks) {
    SCOPED_TRACE(lo.ip);
    std::unique_ptr<AsyncSocket> listener = Bound(lo, SOCK_STREAM);
    if (!listener) {
      ASSERT_EQ(AF_INET6, lo.family);
      continue;
    }
    EventRecorder listen_events(listener.get());
    ASSERT_EQ(0, listener->Listen(5));
    // Listening has no state of its own here: a listener reports CS_CONNECTING although it
    // connects to nobody.
    EXPECT_EQ(Socket::CS_CONNECTING, listener->GetState());

    std::unique_ptr<AsyncSocket> client(
        ss_.CreateAsyncSocket(lo.family, SOCK_STREAM));
    EventRecorder client_events(client.get());
    // Zero means that the attempt is under way, not that it is complete. The server has not been
    // pumped between the two calls, so the socket still treats the attempt as pending and turns
    // the second one away, even if loopback has already finished the handshake.
    ASSERT_EQ(0, client->Connect(listener->GetLocalAddress()));
    EXPECT_EQ(-1, client->Connect(listener->GetLocalAddress()));
    EXPECT_EQ(EALREADY, client->GetError());

    ASSERT_TRUE(WaitUntil(&ss_, [&] {
      return listen_events.reads == 1 && client_events.connects == 1;
    }));
    EXPECT_EQ(Socket::CS_CONNECTED, client->GetState());

    SocketAddress peer;
    // The accepted socket is a separate object with its own events; the listener stays open and
    // keeps its state.
    std::unique_ptr<AsyncSocket> server(listener->Accept(&peer));
    ASSERT_NE(nullptr, server);
    EXPECT_EQ(client->GetLocalAddress(), peer);
    EXPECT_EQ(client->GetLocalAddress(), server->GetRemoteAddress());
    EXPECT_EQ(Socket::CS_CONNECTED, server->GetState());
    // Attached before the client sends anything, so the read event for the ping cannot slip by
    // uncounted.
    EventRecorder server_events(server.get());

    // Client to server.
    ASSERT_EQ(4, client->Send("ping", 4));
    ASSERT_TRUE(WaitUntil(&ss_, [&] { return server_events.reads == 1; }));
    char buffer[16];
    ASSERT_EQ(4, server->Recv(buffer, sizeof(buffer), nullptr));
    EXPECT_EQ("ping", std::string(buffer, 4));

    // Server to client, then the server closes: the client reads the data
    // first and the orderly close (error 0) after it.
    ASSERT_EQ(4, server->Send("pong", 4));
    ASSERT_TRUE(WaitUntil(&ss_, [&] { return client_events.reads == 1; }));
    // The client knows of the data but has not read it yet, so the pong and the end of the stream
    // wait in that order. The server has read the whole ping, and with no unread input its close
    // ends the stream normally instead of resetting it, which could cost the client the pong.
    EXPECT_EQ(0, server->Close());
    ASSERT_EQ(4, client->Recv(buffer, sizeof(buffer), nullptr));
    EXPECT_EQ("pong", std::string(buffer, 4));
    // The Recv above returned its four bytes and gave no sign of the end; that arrives as a
    // separate event through the server.
    ASSERT_TRUE(WaitUntil(&ss_, [&] { return client_events.closes == 1; }));
    EXPECT_EQ(0, client_events.close_error);
    EXPECT_EQ(Socket::CS_CLOSED, client->GetState());
  }
}

TEST_P(PhysicalSocketServerTest, RecvAfterPeerCloseDefersTheCloseToAnEvent) {
  std::unique_ptr<AsyncSocket> client, server;
  ASSERT_TRUE(ConnectPair(kLoopbacks[0], &client, &server));
  EventRecorder events(client.get());
  // Closes the peer's end with nothing sent, which leaves the client nothing to read but the end
  // of the stream.
  server.reset();

  kiv_test::CapturingLogSink log;
  char buffer[8];
  // A zero-length read never reports end of stream.
  EXPECT_EQ(0, client->Recv(buffer, 0, nullptr));
  // A plain recv would return 0 at this point. The socket answers -1 with EWOULDBLOCK instead, so
  // a caller takes it for "nothing yet" and handles the close in one place, its close event.
  EXPECT_EQ(-1, client->Recv(buffer, sizeof(buffer), nullptr));
  EXPECT_EQ(EWOULDBLOCK, client->GetError());
  EXPECT_EQ(1, log.CountExact("EOF from socket; deferring close event"));
  ASSERT_TRUE(WaitUntil(&ss_, [&] { return events.closes == 1; }));
  EXPECT_EQ(0, events.close_error);
  // The end of the stream is told as a close and not also as a read.
  EXPECT_EQ(0, events.reads);
}

TEST_P(PhysicalSocketServerTest, RefusedConnectEndsWithCloseCarryingTheError) {
  // A port that nothing listens on: bound, then released.
  SocketAddress refused;
  {
    std::unique_ptr<AsyncSocket> probe = Bound(kLoopbacks[0], SOCK_STREAM);
    ASSERT_NE(nullptr, probe);
    refused = probe->GetLocalAddress();
  }
  std::unique_ptr<AsyncSocket> client(
      ss_.CreateAsyncSocket(AF_INET, SOCK_STREAM));
  EventRecorder events(client.get());
  int result = client->Connect(refused);
  // The refusal may already be known when Connect returns. The error then sits on the socket, and
  // the test does not wait for an event.
  if (result == -1) {
    EXPECT_EQ(ECONNREFUSED, client->GetError());  // Refused at once.
    return;
  }
  EXPECT_EQ(Socket::CS_CONNECTING, client->GetState());
  ASSERT_TRUE(WaitUntil(&ss_, [&] { return events.closes == 1; }));
  EXPECT_EQ(ECONNREFUSED, events.close_error);
  // The failed attempt is told by the close event alone, with the errno as its argument; no
  // connect event comes before it.
  EXPECT_EQ(0, events.connects);
  EXPECT_EQ(Socket::CS_CLOSED, client->GetState());
}

TEST_P(PhysicalSocketServerTest, FullSendBufferRaisesWriteEventWhenDrained) {
  std::unique_ptr<AsyncSocket> client, server;
  ASSERT_TRUE(ConnectPair(kLoopbacks[0], &client, &server));
  EventRecorder events(client.get());
  // Let the write event of the fresh connection go by.
  ss_.Wait(10, true);
  ss_.Wait(10, true);
  // Taken after the idle waits because a fresh connection has room and is writable at once.
  // Counting that event would let the test pass without the buffer having filled.
  const int writes_before = events.writes;

  std::vector<char> chunk(65536, 'x');
  size_t queued = 0;
  // Nobody reads at the other end, so the server's receive buffer and the client's send buffer
  // both fill up until Send takes nothing more.
  while (client->Send(chunk.data(), chunk.size()) > 0)
    queued += chunk.size();
  // A broken connection would end the loop as well; this makes sure that it was a full buffer.
  ASSERT_TRUE(client->IsBlocking());
  ASSERT_GT(queued, 0u);

  std::vector<char> sink(65536);
  // The predicate does the draining: before each short wait it empties what has reached the
  // server, which makes room at the client. One round might not be enough, because bytes still in
  // the client's send buffer move over only after space has opened up.
  ASSERT_TRUE(WaitUntil(&ss_, [&] {
    while (server->Recv(sink.data(), sink.size(), nullptr) > 0) {
    }
    return events.writes > writes_before;
  }));
}

TEST_P(PhysicalSocketServerTest, WakeUpFromAnotherThreadEndsAnEndlessWait) {
  std::atomic<bool> waiting(false);
  std::thread waker([&] {
    while (!waiting)
      std::this_thread::yield();
    ss_.WakeUp();
  });
  waiting = true;
  // WakeUp may come just before or during the wait: either ends it.
  EXPECT_TRUE(ss_.Wait(SocketServer::kForever, true));
  // Joined after the wait. Joining first would leave just the case of a wake-up that comes before
  // it.
  waker.join();
}

TEST_P(PhysicalSocketServerTest, WakeUpsBeforeAWaitMergeIntoOneEarlyReturn) {
  for (int i = 0; i < 10; ++i)
    ss_.WakeUp();
  // Needs no time check: had the earlier wake-ups been lost, this call would not return.
  EXPECT_TRUE(ss_.Wait(SocketServer::kForever, true));
  // The pipe is drained: a later wait runs its full time.
  const int64_t start = SystemTimeMillis();
  EXPECT_TRUE(ss_.Wait(30, true));
  // One millisecond of slack covers rounding between this clock and the wait's own timing.
  EXPECT_GE(SystemTimeMillis() - start, 29);
  // A zero time-out polls and returns at once, again with true.
  EXPECT_TRUE(ss_.Wait(0, true));
}

TEST_P(PhysicalSocketServerTest, WakeUpsRacingTheWaitsAreNeverLost) {
  // Wakers on four threads race the waiter's reads of the wake-up pipe.
  std::atomic<int> finished(0);
  std::vector<std::thread> wakers;
  for (int i = 0; i < 4; ++i) {
    wakers.emplace_back([&] {
      for (int n = 0; n < 20000; ++n)
        ss_.WakeUp();
      // Raised after the thread's last wake-up, so a count of four means that no more are coming
      // from these threads.
      ++finished;
    });
  }
  // Keeps emptying the pipe while 4 x 20000 = 80000 wake-ups are sent; many of them merge into one
  // return.
  while (finished < 4)
    ss_.Wait(1, true);
  for (std::thread& waker : wakers)
    waker.join();
  // Takes up a wake-up left over from the race. Otherwise the long wait below could end on that
  // one and prove nothing about the next.
  ss_.Wait(0, true);
  // The pipe and its flag still agree: the next wake-up ends a long wait.
  std::thread last([&] { ss_.WakeUp(); });
  const int64_t start = SystemTimeMillis();
  EXPECT_TRUE(ss_.Wait(10000, true));
  // The return value cannot show a lost wake-up, as a wait that times out returns true too. The
  // elapsed time can: without the wake-up it would reach the full 10000 ms.
  EXPECT_LT(SystemTimeMillis() - start, 10000);
  last.join();
}

TEST_P(PhysicalSocketServerTest, WaitWithoutIoServesOnlyTheWakeUp) {
  std::unique_ptr<AsyncSocket> sender = Bound(kLoopbacks[0], SOCK_DGRAM);
  std::unique_ptr<AsyncSocket> receiver = Bound(kLoopbacks[0], SOCK_DGRAM);
  EventRecorder events(receiver.get());
  ASSERT_EQ(1, sender->SendTo("x", 1, receiver->GetLocalAddress()));

  // The datagram is already there, but with the second argument false the wait passes over it and
  // runs out its 20 ms.
  EXPECT_TRUE(ss_.Wait(20, false));
  EXPECT_EQ(0, events.reads);
  std::thread waker([&] { ss_.WakeUp(); });
  // Only the waker can end this wait; the pending datagram must not.
  EXPECT_TRUE(ss_.Wait(SocketServer::kForever, false));
  waker.join();
  EXPECT_EQ(0, events.reads);

  // The datagram was held back and not dropped: once a wait serves I/O again, its event arrives.
  ASSERT_TRUE(WaitUntil(&ss_, [&] { return events.reads == 1; }));
}

// Deletes its socket from inside the read event.
class SelfDeleter : public sigslot::has_slots<> {
 public:
  // Takes over the socket: the object is deleted in OnRead and nowhere else.
  explicit SelfDeleter(AsyncSocket* socket) : socket_(socket) {
    socket->SignalReadEvent.connect(this, &SelfDeleter::OnRead);
    socket->SignalWriteEvent.connect(this, &SelfDeleter::OnWrite);
  }
  void OnRead(AsyncSocket*) {
    // Runs while the server is still delivering this socket's events, so nothing may go back to
    // the socket once the handler returns.
    delete socket_;
    socket_ = nullptr;
  }
  // Counts any write event, whenever it comes, so a final zero means that none was delivered at
  // all.
  void OnWrite(AsyncSocket*) { ++writes_after_delete; }
  // Null once the read event has been handled, which is what the test waits for.
  AsyncSocket* socket_;
  int writes_after_delete = 0;
};

TEST_P(PhysicalSocketServerTest, ReceiverMayDeleteItsSocketInsideReadEvent) {
  std::unique_ptr<AsyncSocket> sender = Bound(kLoopbacks[0], SOCK_DGRAM);
  std::unique_ptr<AsyncSocket> doomed = Bound(kLoopbacks[0], SOCK_DGRAM);
  // A second readable socket shows that delivery carries on past the deleted one.
  std::unique_ptr<AsyncSocket> other = Bound(kLoopbacks[0], SOCK_DGRAM);
  EventRecorder other_events(other.get());
  // Both readable in the same pass; the doomed one is also writable, so its
  // write event would follow the read in the same delivery.
  ASSERT_EQ(1, sender->SendTo("a", 1, doomed->GetLocalAddress()));
  ASSERT_EQ(1, sender->SendTo("b", 1, other->GetLocalAddress()));
  // Ownership moves from the unique_ptr to the deleter; keeping both would free the socket twice.
  SelfDeleter deleter(doomed.release());

  ASSERT_TRUE(WaitUntil(&ss_, [&] {
    return deleter.socket_ == nullptr && other_events.reads == 1;
  }));
  EXPECT_EQ(0, deleter.writes_after_delete);
}

TEST_P(PhysicalSocketServerTest, CloseTwiceAndReconnect) {
  std::unique_ptr<AsyncSocket> socket(
      ss_.CreateAsyncSocket(AF_INET, SOCK_STREAM));
  kiv_test::CapturingLogSink log;
  EXPECT_EQ(0, socket->Close());
  EXPECT_EQ(1, log.Count("PhysicalSocket::Close "));
  EXPECT_EQ(0, socket->Close());
  // The count stays at 1 because the second Close finds no descriptor left: it succeeds without
  // logging.
  EXPECT_EQ(1, log.Count("PhysicalSocket::Close "));
  EXPECT_EQ(Socket::CS_CLOSED, socket->GetState());

  // A closed socket makes a new descriptor when it connects again.
  std::unique_ptr<AsyncSocket> listener = Bound(kLoopbacks[0], SOCK_STREAM);
  ASSERT_EQ(0, listener->Listen(1));
  EventRecorder events(socket.get());
  ASSERT_EQ(0, socket->Connect(listener->GetLocalAddress()));
  ASSERT_TRUE(WaitUntil(&ss_, [&] { return events.connects == 1; }));
}

// A dispatcher that is never ready, for registration tests.
class IdleDispatcher : public Dispatcher {
 public:
  // Asks for no events, so the server has nothing to deliver to it.
  uint32_t GetRequestedEvents() override { return 0; }
  void OnPreEvent(uint32_t) override {}
  void OnEvent(uint32_t, int) override {}
  // No real descriptor stands behind it; the test is about adding and removing alone.
  int GetDescriptor() override { return -1; }
  bool IsDescriptorClosed() override { return false; }
};

TEST_P(PhysicalSocketServerTest, SecondRemoveOfADispatcherWarnsOnce) {
  IdleDispatcher dispatcher;
  kiv_test::CapturingLogSink log;
  ss_.Add(&dispatcher);
  ss_.Remove(&dispatcher);
  // The first Remove has a matching Add and is silent. Checking that here ties the later count of
  // 1 to the second Remove.
  EXPECT_EQ(0, log.Count("asked to remove a unknown"));
  ss_.Remove(&dispatcher);
  EXPECT_EQ(1, log.CountExact(
                   "PhysicalSocketServer asked to remove a unknown dispatcher, "
                   "potentially from a duplicate call to Add."));
}

TEST_P(PhysicalSocketServerTest, Options) {
  std::unique_ptr<AsyncSocket> udp = Bound(kLoopbacks[0], SOCK_DGRAM);
  // A value that neither read below expects, so a GetOption that wrote nothing would be noticed.
  int value = -1;
  ASSERT_EQ(0, udp->SetOption(Socket::OPT_DONTFRAGMENT, 1));
  ASSERT_EQ(0, udp->GetOption(Socket::OPT_DONTFRAGMENT, &value));
  EXPECT_EQ(1, value);
  // Switched back as well, so that an option which can be set but not cleared would show.
  ASSERT_EQ(0, udp->SetOption(Socket::OPT_DONTFRAGMENT, 0));
  ASSERT_EQ(0, udp->GetOption(Socket::OPT_DONTFRAGMENT, &value));
  EXPECT_EQ(0, value);

  std::unique_ptr<AsyncSocket> tcp(ss_.CreateAsyncSocket(AF_INET, SOCK_STREAM));
  // Accepted before the socket has connected to anything.
  ASSERT_EQ(0, tcp->SetOption(Socket::OPT_NODELAY, 1));
  ASSERT_EQ(0, tcp->GetOption(Socket::OPT_NODELAY, &value));
  EXPECT_EQ(1, value);

  kiv_test::CapturingLogSink log;
  EXPECT_EQ(-1, udp->SetOption(Socket::OPT_DSCP, 46));
  EXPECT_EQ(1, log.CountExact("Socket::OPT_DSCP not supported."));
  EXPECT_EQ(-1, udp->GetOption(static_cast<Socket::Option>(4), &value));
}

TEST_P(PhysicalSocketServerTest, RepeatedSendToFailuresAreLoggedOnce) {
  std::unique_ptr<AsyncSocket> udp = Bound(kLoopbacks[0], SOCK_DGRAM);
  kiv_test::CapturingLogSink log;
  // An IPv6 destination on an IPv4 socket fails the same way every time.
  const SocketAddress wrong_family("::1", 9);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(-1, udp->SendTo("x", 1, wrong_family));
  // The first failure is logged with its running number; the second and third add to the count in
  // silence.
  EXPECT_EQ(1, log.Count("sendto(1)"));
  EXPECT_EQ(0, log.Count("sendto(2)"));
  // Destroyed by hand while the sink still exists. At the end of the scope the sink, declared
  // later, would go first and miss the closing line.
  udp.reset();
  // The destructor sums the failures up.
  EXPECT_EQ(1, log.Count("sendto(3)"));
}

TEST_P(PhysicalSocketServerTest, BlockingSocketsWorkWithoutTheServer) {
  std::unique_ptr<Socket> a(ss_.CreateSocket(AF_INET, SOCK_DGRAM));
  std::unique_ptr<Socket> b(ss_.CreateSocket(AF_INET, SOCK_DGRAM));
  ASSERT_EQ(0, a->Bind(SocketAddress("127.0.0.1", 0)));
  ASSERT_EQ(0, b->Bind(SocketAddress("127.0.0.1", 0)));
  // Sent before the read, as the blocking Recv below has no time-out and needs a datagram to
  // return with.
  ASSERT_EQ(2, a->SendTo("hi", 2, b->GetLocalAddress()));
  char buffer[4];
  EXPECT_EQ(2, b->Recv(buffer, sizeof(buffer), nullptr));  // Blocks.
  // A socket type the system does not know gives null and not an unusable object.
  EXPECT_EQ(nullptr, ss_.CreateSocket(AF_INET, 12345));
}

// Global because the handler is a plain function pointer with no context argument. A plain int
// will do, since the handler runs inside Wait on the test's thread.
int g_signal_seen = 0;
void RecordSignal(int signum) { g_signal_seen = signum; }

TEST_P(PhysicalSocketServerTest, PosixSignalHandlerRunsInsideWait) {
  ASSERT_TRUE(ss_.SetPosixSignalHandler(SIGUSR2, &RecordSignal));
  // Cleared for each run, because the epoll and select runs may share one process.
  g_signal_seen = 0;
  ASSERT_EQ(0, raise(SIGUSR2));
  // The raise call returns after the signal has been handled in this thread, so a handler called
  // directly from signal context would already have set the value.
  EXPECT_EQ(0, g_signal_seen);  // Not in signal context.
  ASSERT_TRUE(WaitUntil(&ss_, [&] { return g_signal_seen == SIGUSR2; }));
  // Restores the default action, so the process does not keep this test's handler.
  EXPECT_TRUE(ss_.SetPosixSignalHandler(SIGUSR2, SIG_DFL));
}

TEST_P(PhysicalSocketServerTest, AdapterReemitsEventsAsItself) {
  std::unique_ptr<AsyncSocket> sender = Bound(kLoopbacks[0], SOCK_DGRAM);
  // Released because the adapter takes ownership; a unique_ptr kept here would delete the socket a
  // second time.
  AsyncSocket* inner = Bound(kLoopbacks[0], SOCK_DGRAM).release();
  AsyncSocketAdapter adapter(inner);  // Owns |inner|.
  EventRecorder events(&adapter);
  ASSERT_EQ(1, sender->SendTo("x", 1, adapter.GetLocalAddress()));
  ASSERT_TRUE(WaitUntil(&ss_, [&] { return events.reads == 1; }));
  // The sender passed along is the adapter and not the inner socket, so a listener that compares
  // pointers sees the object it subscribed to.
  EXPECT_EQ(&adapter, events.last);
  char c;
  EXPECT_EQ(1, adapter.Recv(&c, 1, nullptr));
}

// The generator turns the flag into a readable suffix, such as
// WaitMethods/PhysicalSocketServerTest.Options/Epoll.
INSTANTIATE_TEST_SUITE_P(WaitMethods,
                         PhysicalSocketServerTest,
                         ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Epoll" : "Select";
                         });

TEST(PhysicalSocketServerFactoryTest, CreateDefaultMakesAPhysicalServer) {
  std::unique_ptr<SocketServer> ss = SocketServer::CreateDefault();
  std::unique_ptr<AsyncSocket> socket(
      ss->CreateAsyncSocket(AF_INET, SOCK_DGRAM));
  // The returned type is just the interface. A non-null socket tells this server from the null
  // server, which answers null to the same kind of request in the next test.
  EXPECT_NE(nullptr, socket);
}

TEST(NullSocketServerTest, WaitsForTheTimeOrAWakeUp) {
  NullSocketServer ss;
  const int64_t start = SystemTimeMillis();
  EXPECT_TRUE(ss.Wait(20, true));
  EXPECT_GE(SystemTimeMillis() - start, 19);

  // A wake-up sent before the wait is remembered; otherwise the endless wait that follows would
  // hang.
  ss.WakeUp();
  EXPECT_TRUE(ss.Wait(SocketServer::kForever, true));
  // Here the wake-up may also land during the wait.
  std::thread waker([&] { ss.WakeUp(); });
  EXPECT_TRUE(ss.Wait(SocketServer::kForever, true));
  waker.join();

  EXPECT_EQ(nullptr, ss.CreateSocket(SOCK_DGRAM));
  EXPECT_EQ(nullptr, ss.CreateAsyncSocket(AF_INET, SOCK_STREAM));
}

}  // namespace
}  // namespace rtc
