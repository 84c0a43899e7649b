#include "ua/api/ntp_impl/server_ntp_time_impl.h"

#include <chrono>
#include <memory>

#include "gtest/gtest.h"
#include "test/support/child_process.h"

namespace {

using kiv_test::ChildProcess;

int64_t LocalMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// An SNTP responder on 127.0.0.1 answering in `mode` with the server clock
// `offset_s` seconds ahead of ours.
std::unique_ptr<ChildProcess> StartResponder(const std::string& mode, int offset_s, int* port) {
  auto responder = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/python3", kiv_test::FixturePath("sntp_fixture.py"), "--mode", mode,
      "--offset", std::to_string(offset_s)});
  *port = kiv_test::StartFixtureAndReadPort(responder.get());
  return responder;
}

TEST(ServerNtpTime, TakesOffsetFromFirstAnsweringServer) {
  int port = 0;
  auto responder = StartResponder("ok", 100, &port);
  ASSERT_GT(port, 0);
  ServerNtpTimeImpl ntp({{"127.0.0.1", "127.0.0.1"}, static_cast<uint16_t>(port)});
  EXPECT_EQ(0, ntp.IsServerTimeValid());  // never starts a query
  const int64_t server_ms = ntp.GetServerTimeMs();
  EXPECT_EQ(1, ntp.IsServerTimeValid());
  EXPECT_NEAR(LocalMs() + 100000, server_ms, 1500);
  EXPECT_NEAR(100, ntp.GetOffsetSeconds(), 1);
  std::string line;
  ASSERT_TRUE(responder->ReadLine(&line));
  EXPECT_EQ("REQ 1", line);
  EXPECT_FALSE(responder->ReadLine(&line, 200));  // one attempt only
  const std::string text = ntp.GetServerTimeText();
  ASSERT_EQ(20u, text.size());
  EXPECT_EQ('T', text[10]);
  EXPECT_EQ('Z', text[19]);
}

TEST(ServerNtpTime, RejectsMalformedReplies) {
  for (const char* mode : {"short", "client", "zero"}) {
    SCOPED_TRACE(mode);
    int port = 0;
    auto responder = StartResponder(mode, 5000, &port);
    ASSERT_GT(port, 0);
    ServerNtpTimeImpl ntp({{"127.0.0.1"}, static_cast<uint16_t>(port)});
    EXPECT_NEAR(LocalMs(), ntp.GetServerTimeMs(), 1500);
    EXPECT_EQ(0, ntp.IsServerTimeValid());
    EXPECT_EQ(0, ntp.GetOffsetSeconds());
  }
}

TEST(ServerNtpTime, TriesOnlyTheFirstThreeServers) {
  int port = 0;
  auto fourth = StartResponder("ok", 100, &port);
  ASSERT_GT(port, 0);
  // Three servers refuse (nothing on the port); the fourth would answer.
  ServerNtpTimeImpl ntp({{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.1"},
                         static_cast<uint16_t>(port)});
  EXPECT_NEAR(LocalMs(), ntp.GetServerTimeMs(), 1500);
  EXPECT_EQ(0, ntp.IsServerTimeValid());
  std::string line;
  EXPECT_FALSE(fourth->ReadLine(&line, 200));
}

TEST(ServerNtpTime, StartInitRunsTheQueryOnItsOwnThreadOnce) {
  int port = 0;
  auto responder = StartResponder("ok", -30, &port);
  ASSERT_GT(port, 0);
  ServerNtpTimeImpl ntp({{"127.0.0.1"}, static_cast<uint16_t>(port)});
  ntp.StartInit();
  ntp.StartInit();
  std::string line;
  ASSERT_TRUE(responder->ReadLine(&line));
  EXPECT_NEAR(-30, ntp.GetServerTimeSeconds() - LocalMs() / 1000, 2);
  EXPECT_EQ(1, ntp.IsServerTimeValid());
  EXPECT_FALSE(responder->ReadLine(&line, 200));
}

// The first server stays silent until its time-out, so the caller arrives
// while the query thread waits: it waits for the second server's answer
// instead of taking the local clock, and no second query is made.
TEST(ServerNtpTime, CallerArrivingDuringTheQueryWaitsForItsAnswer) {
  int port = 0;
  auto answering = StartResponder("ok", 600, &port);
  ASSERT_GT(port, 0);
  // The same port on another loopback address: the settings name one port.
  auto silent_on_second_address = std::make_unique<ChildProcess>(std::vector<std::string>{
      "/usr/bin/python3", kiv_test::FixturePath("sntp_fixture.py"), "--mode", "silent",
      "--bind", "127.0.0.2", "--port", std::to_string(port)});
  ASSERT_EQ(port, kiv_test::StartFixtureAndReadPort(silent_on_second_address.get()));
  ServerNtpTimeImpl ntp({{"127.0.0.2", "127.0.0.1"}, static_cast<uint16_t>(port)});
  ntp.StartInit();
  std::string line;
  ASSERT_TRUE(silent_on_second_address->ReadLine(&line));
  EXPECT_EQ("REQ 1", line);
  EXPECT_NEAR(LocalMs() + 600000, ntp.GetServerTimeMs(), 1500);
  EXPECT_EQ(1, ntp.IsServerTimeValid());
  ASSERT_TRUE(answering->ReadLine(&line));
  EXPECT_EQ("REQ 1", line);
  EXPECT_FALSE(answering->ReadLine(&line, 200));
}

TEST(ServerNtpTime, LocalTimeChangeContinuesFromLastServerTime) {
  int port = 0;
  auto responder = StartResponder("ok", 3600, &port);
  ASSERT_GT(port, 0);
  ServerNtpTimeImpl ntp({{"127.0.0.1"}, static_cast<uint16_t>(port)});
  const int64_t before = ntp.GetServerTimeMs();
  ntp.OnLocalTimeChanged();
  const int64_t after = ntp.GetServerTimeMs();
  EXPECT_GE(after, before + 1);
  EXPECT_LT(after, before + 1000);
}

}  // namespace

// The process-wide instance lives to the end of the process: its query
// thread is not left waiting for a join (the thread sanitizer reports such a
// thread at exit). Without servers the query ends at once, falling back to
// the local clock.
TEST(ServerNtpTime, ProcessWideInstanceStartsOnceAndFallsBackWithoutServers) {
  SetServerTimeSettings({});
  ServerNtpTimeImpl* ntp = ServerNtpTimeImpl::Instance();
  ASSERT_EQ(ntp, ServerNtpTimeImpl::Instance());
  ntp->StartInit();
  ntp->StartInit();
  EXPECT_NEAR(LocalMs(), ntp->GetServerTimeMs(), 1500);
  EXPECT_EQ(0, ntp->IsServerTimeValid());
}
