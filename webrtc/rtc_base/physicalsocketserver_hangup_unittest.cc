// A socket that waits for no event must not wake its server: epoll reports
// hang-ups and errors whatever a registration asks for, so such a socket
// would otherwise end every wait at once and spin the network thread until
// the application closes it.

#include <sys/socket.h>

#include <memory>

#include "gtest/gtest.h"
#include "webrtc/rtc_base/physicalsocketserver.h"
#include "webrtc/rtc_base/timeutils.h"

namespace rtc {
namespace {

// Counts how often its server looks at it: once per registration change and
// once per readiness report.
class CountingSocket : public SocketDispatcher {
 public:
  explicit CountingSocket(PhysicalSocketServer* ss) : SocketDispatcher(ss) {}
  uint32_t GetRequestedEvents() override {
    ++looks;
    return SocketDispatcher::GetRequestedEvents();
  }
  int looks = 0;
};

class Closes : public sigslot::has_slots<> {
 public:
  void OnClose(AsyncSocket*, int error) {
    ++count;
    last_error = error;
  }
  int count = 0;
  int last_error = 0;
};

// Far more than the one or two looks per pass a quiet socket gets during the
// waits below (select looks at every socket each pass), far fewer than a
// spinning wait makes.
constexpr int kQuietLooks = 100;

class HangUpTest : public ::testing::TestWithParam<bool> {
 protected:
  HangUpTest() : ss_(GetParam()) {}

  // Waits in 20 passes of 10 ms each.
  void WaitAWhile() {
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(ss_.Wait(10, true));
  }

  PhysicalSocketServer ss_;
};

TEST_P(HangUpTest, UnconnectedStreamSocketDoesNotWakeTheServer) {
  // The kernel reports a stream socket that never connected as hung up.
  CountingSocket socket(&ss_);
  ASSERT_TRUE(socket.Create(AF_INET, SOCK_STREAM));
  ASSERT_EQ(0, socket.Bind(SocketAddress("127.0.0.1", 0)));
  socket.looks = 0;
  WaitAWhile();
  EXPECT_LT(socket.looks, kQuietLooks);
}

TEST_P(HangUpTest, ResetSocketLeftOpenStaysQuietAfterItsCloseEvent) {
  std::unique_ptr<AsyncSocket> listener(
      ss_.CreateAsyncSocket(AF_INET, SOCK_STREAM));
  ASSERT_EQ(0, listener->Bind(SocketAddress("127.0.0.1", 0)));
  ASSERT_EQ(0, listener->Listen(1));
  CountingSocket client(&ss_);
  ASSERT_TRUE(client.Create(AF_INET, SOCK_STREAM));
  Closes closes;
  client.SignalCloseEvent.connect(&closes, &Closes::OnClose);
  ASSERT_EQ(0, client.Connect(listener->GetLocalAddress()));

  std::unique_ptr<AsyncSocket> accepted;
  const int64_t stop = SystemTimeMillis() + 5000;
  while (!accepted && SystemTimeMillis() < stop) {
    ASSERT_TRUE(ss_.Wait(10, true));
    accepted.reset(listener->Accept(nullptr));
  }
  ASSERT_NE(nullptr, accepted);
  // Closing with a zero linger resets the connection.
  struct linger reset_on_close = {1, 0};
  ASSERT_EQ(0, setsockopt(static_cast<SocketDispatcher*>(accepted.get())
                              ->GetDescriptor(),
                          SOL_SOCKET, SO_LINGER, &reset_on_close,
                          sizeof(reset_on_close)));
  accepted.reset();

  while (closes.count == 0 && SystemTimeMillis() < stop)
    ASSERT_TRUE(ss_.Wait(10, true));
  ASSERT_EQ(1, closes.count);
  EXPECT_EQ(ECONNRESET, closes.last_error);

  // The application has not closed the socket yet.
  client.looks = 0;
  WaitAWhile();
  EXPECT_LT(client.looks, kQuietLooks);
  EXPECT_EQ(1, closes.count);
}

TEST_P(HangUpTest, QuietSocketStillReportsItsCloseWhenItAsksAgain) {
  std::unique_ptr<AsyncSocket> listener(
      ss_.CreateAsyncSocket(AF_INET, SOCK_STREAM));
  ASSERT_EQ(0, listener->Bind(SocketAddress("127.0.0.1", 0)));
  ASSERT_EQ(0, listener->Listen(1));
  std::unique_ptr<AsyncSocket> client(
      ss_.CreateAsyncSocket(AF_INET, SOCK_STREAM));
  ASSERT_EQ(0, client->Connect(listener->GetLocalAddress()));
  std::unique_ptr<AsyncSocket> accepted;
  const int64_t stop = SystemTimeMillis() + 5000;
  while (!accepted && SystemTimeMillis() < stop) {
    ASSERT_TRUE(ss_.Wait(10, true));
    accepted.reset(listener->Accept(nullptr));
  }
  ASSERT_NE(nullptr, accepted);

  // The accepted socket's read and write events are used up without the
  // read that would ask for more, so it waits for nothing; then the peer
  // goes away.
  Closes closes;
  accepted->SignalCloseEvent.connect(&closes, &Closes::OnClose);
  ASSERT_EQ(1, client->Send("x", 1));
  WaitAWhile();
  client.reset();
  WaitAWhile();
  EXPECT_EQ(0, closes.count);

  // Reading asks for the next event, which is the close.
  char byte;
  EXPECT_EQ(1, accepted->Recv(&byte, 1, nullptr));
  while (closes.count == 0 && SystemTimeMillis() < stop)
    ASSERT_TRUE(ss_.Wait(10, true));
  EXPECT_EQ(1, closes.count);
  EXPECT_EQ(0, closes.last_error);
}

INSTANTIATE_TEST_SUITE_P(WaitMethods,
                         HangUpTest,
                         ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Epoll" : "Select";
                         });

}  // namespace
}  // namespace rtc
