/*
 * Drives a TurnRequester against a recording socket and a fake clock: a test sends probe rounds,
 * reads the request bytes back as STUN, hands in answers built here and checks what follows. Time
 * is an input like any other, because the clock moves just when a test advances it, so requests
 * sent without an advance between them share one send time. The effect of an answer shows in two
 * places, the attributes of the next request and the figures that Calculate writes. The table at
 * the end checks the quality level on its own, without a requester.
 */
#include "ua/api/server_prober/turn_requester.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/api/server_prober/recording_packet_socket.h"
#include "webrtc/p2p/base/stun.h"
#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

const rtc::SocketAddress kServer("10.1.2.3", 3478);

// A parse failure is recorded but does not end the test: the caller still gets a non-null message,
// holding whatever Read had filled in.
std::unique_ptr<cricket::StunMessage> Parse(const std::string& bytes) {
  auto message = std::make_unique<cricket::StunMessage>();
  rtc::ByteBufferReader reader(bytes.data(), bytes.size());
  EXPECT_TRUE(message->Read(&reader));
  return message;
}

// The ~0ull for a missing attribute avoids a null dereference, and differs from every value the
// tests expect (0, 13, 40 and 77).
uint64_t U64(const cricket::StunMessage& m, int type) {
  const cricket::StunUInt64Attribute* a = m.GetUInt64(type);
  EXPECT_NE(a, nullptr) << type;
  return a ? a->value() : ~0ull;
}

// A binding answer to |id|, with a mapped address unless |mapped| is false.
std::string Answer(const std::string& id, bool mapped, int64_t echo = -1) {
  cricket::StunMessage answer;
  answer.SetType(cricket::STUN_BINDING_RESPONSE);
  answer.SetTransactionID(id);
  if (mapped) {
    answer.AddAttribute(std::make_unique<cricket::StunXorAddressAttribute>(
        cricket::STUN_ATTR_XOR_MAPPED_ADDRESS, rtc::SocketAddress("192.0.2.7", 4000)));
  }
  // The default of -1 leaves the attribute out, while 0 would be written as a real value.
  if (echo >= 0) {
    answer.AddAttribute(std::make_unique<cricket::StunUInt64Attribute>(
        cricket::STUN_ATTR_PROBE_ECHO, static_cast<uint64_t>(echo)));
  }
  rtc::ByteBufferWriter out;
  EXPECT_TRUE(answer.Write(&out));
  return std::string(out.Data(), out.Length());
}

class TurnRequesterTest : public ::testing::Test {
 protected:
  TurnRequesterTest() : clock_(100000000000LL) {}  // 100 s, past the log spacing

  // Needs at least one datagram in |sent|; back() on an empty list is undefined.
  std::string LastId() { return Parse(socket_.sent.back().bytes)->transaction_id(); }
  void Advance(int ms) { clock_.AdvanceTimeMillis(ms); }

  // A requester local to a test is destroyed before these members, so the socket it points to and
  // the clock outlive it.
  rtc::ScopedFakeClock clock_;
  RecordingPacketSocket socket_;
};

TEST_F(TurnRequesterTest, FirstRequestBeforeJoinHasTheDefaultNamesZerosAndPadding) {
  TurnRequester requester(&socket_, kServer, true);
  requester.SendProbeRound();
  ASSERT_EQ(socket_.sent.size(), 1u);
  EXPECT_EQ(socket_.sent[0].to, kServer);
  const std::string& bytes = socket_.sent[0].bytes;
  // 20 bytes of STUN header, three 64-bit attributes of 12 each (36), the 96 character user name
  // with its 4 byte attribute header (100), and the 150 padding characters rounded up to 152 with
  // theirs (156): 312.
  EXPECT_EQ(bytes.size(), 312u);
  auto m = Parse(bytes);
  EXPECT_EQ(m->type(), cricket::STUN_BINDING_REQUEST);
  EXPECT_EQ(m->transaction_id().size(), 12u);
  std::vector<int> types;
  for (const auto& a : m->attributes()) types.push_back(a->type());
  EXPECT_EQ(types, (std::vector<int>{0x8040, 0x8041, 0x8042, 0x0006, 0x8043}));
  EXPECT_EQ(U64(*m, 0x8040), 0u);
  EXPECT_EQ(U64(*m, 0x8041), 0u);
  EXPECT_EQ(U64(*m, 0x8042), 0u);
  EXPECT_EQ(m->GetByteString(cricket::STUN_ATTR_USERNAME)->GetString(),
            "TurnDetect_User?appid=TurnDetect_App&channel=TurnDetect_Channel"
            "&session=TurnDetect_Session&seq=0");
  EXPECT_EQ(m->GetByteString(0x8043)->GetString(), std::string(150, 'p'));
}

TEST_F(TurnRequesterTest, AfterJoinTheSessionNamesAndNoPadding) {
  TurnRequester requester(&socket_, kServer, false);
  requester.SetSessionInfo("u1", "app", "room", "s9");
  requester.SendProbeRound();
  auto m = Parse(socket_.sent.back().bytes);
  EXPECT_EQ(m->GetByteString(cricket::STUN_ATTR_USERNAME)->GetString(),
            "u1?appid=app&channel=room&session=s9&seq=0");
  EXPECT_EQ(m->GetAttribute(0x8043), nullptr);
  EXPECT_EQ(m->attributes().size(), 4u);
}

TEST_F(TurnRequesterTest, SequenceRunsTo65533AndWraps) {
  TurnRequester requester(&socket_, kServer, false);
  // These rounds use up the numbers 0 to 65531, so the four rounds kept below show the last two
  // numbers and the restart at 0.
  for (int i = 0; i < 65532; ++i) {
    requester.SendProbeRound();
    if (i % 1000 == 0) {
      socket_.sent.clear();
      Advance(6000);  // keeps the sent map short
    }
  }
  socket_.sent.clear();
  for (int i = 0; i < 4; ++i) requester.SendProbeRound();
  std::vector<std::string> seqs;
  for (const auto& d : socket_.sent) {
    const std::string name = Parse(d.bytes)->GetByteString(cricket::STUN_ATTR_USERNAME)->GetString();
    seqs.push_back(name.substr(name.rfind("&seq=") + 5));
  }
  EXPECT_EQ(seqs, (std::vector<std::string>{"65532", "65533", "0", "1"}));
}

TEST_F(TurnRequesterTest, AnAnswerIsEchoedWithItsRttAndTheIdleTime) {
  TurnRequester requester(&socket_, kServer, true);
  requester.SendProbeRound();
  Advance(40);
  socket_.Deliver(Answer(LastId(), true, 77), kServer);
  Advance(13);
  requester.SendProbeRound();
  // One request carries all three figures: the value 77 echoed back, the rtt of 40 ms, and the 13
  // ms between that answer and this send.
  auto m = Parse(socket_.sent.back().bytes);
  EXPECT_EQ(U64(*m, 0x8041), 77u);
  EXPECT_EQ(U64(*m, 0x8042), 40u);
  EXPECT_EQ(U64(*m, 0x8040), 13u);
}

TEST_F(TurnRequesterTest, AnswersWithoutAddressOrWithAnUnknownIdChangeNothing) {
  TurnRequester requester(&socket_, kServer, true);
  for (int i = 0; i < 3; ++i) requester.SendProbeRound();
  const std::string id = LastId();
  Advance(40);
  // The three inputs fail at different points: a known id without a mapped address, a mapped
  // address under an id that was not sent, and bytes that are no STUN message. The made-up id has
  // 12 characters like a real one, so its length is not what rules it out.
  socket_.Deliver(Answer(id, false, 77), kServer);
  socket_.Deliver(Answer("abcdefghijkl", true, 77), kServer);
  socket_.Deliver("not stun at all", kServer);
  requester.SendProbeRound();
  auto m = Parse(socket_.sent.back().bytes);
  EXPECT_EQ(U64(*m, 0x8041), 0u);
  EXPECT_EQ(U64(*m, 0x8042), 0u);
  // The fourth request left at 40 ms and is 2001 ms old at the calculation; the first three are
  // 2041 ms old. All four have matured by then.
  Advance(2001);
  TurnProbeFigures figures;
  requester.Calculate(&figures);
  EXPECT_FLOAT_EQ(figures.loss, 1.0f);  // all four lost
  EXPECT_EQ(figures.rtt_ms, 0);
  // A late answer for a request counted lost is ignored.
  socket_.Deliver(Answer(id, true, 5), kServer);
  // Had the late answer been accepted, its echo of 5 would appear in this request.
  requester.SendProbeRound();
  EXPECT_EQ(U64(*Parse(socket_.sent.back().bytes), 0x8041), 0u);
}

TEST_F(TurnRequesterTest, AnAnswerStaysListedUntilItsRequestMatures) {
  TurnRequester requester(&socket_, kServer, true);
  requester.SendProbeRound();
  Advance(1500);
  socket_.Deliver(Answer(LastId(), true), kServer);
  // The answer is already in, but its request has not matured at 1800 ms, so the first calculation
  // writes 0. At 3800 ms it has, and the 1500 ms comes out.
  Advance(300);  // 1800 ms after sending
  TurnProbeFigures figures;
  requester.Calculate(&figures);
  EXPECT_EQ(figures.rtt_ms, 0);
  Advance(2000);
  requester.Calculate(&figures);
  EXPECT_EQ(figures.rtt_ms, 1500);
  EXPECT_EQ(figures.quality, 6);  // one request: only the rtt is written
  requester.Calculate(&figures);
  EXPECT_EQ(figures.rtt_ms, 0);  // consumed
}

TEST_F(TurnRequesterTest, EntriesOlderThan5000MsGoWhateverTheirIdOrder) {
  kiv_test::CapturingLogSink log;
  TurnRequester requester(&socket_, kServer, true);
  for (int i = 0; i < 50; ++i) requester.SendProbeRound();
  Advance(5001);
  for (int i = 0; i < 3; ++i) requester.SendProbeRound();
  // At the calculation the first 50 requests are 7002 ms old and the last three 2001 ms. The loss
  // is 1.0 with or without the old ones, as nothing was answered; the logged sends=3 is what shows
  // they are gone.
  Advance(2001);
  TurnProbeFigures figures;
  requester.Calculate(&figures);
  EXPECT_FLOAT_EQ(figures.loss, 1.0f);
  EXPECT_TRUE(log.Contains(", sends=3, loss=1.00,")) << log.lines().size();
}

TEST_F(TurnRequesterTest, CalculationTurnsMaturedRequestsIntoFiguresAndALevel) {
  kiv_test::CapturingLogSink log;
  TurnRequester requester(&socket_, kServer, true);
  for (int i = 0; i < 10; ++i) requester.SendProbeRound();
  std::vector<std::string> ids;
  // The ids are saved in send order so that the first eight can be answered one by one, 10 ms
  // apart.
  for (const auto& d : socket_.sent) ids.push_back(Parse(d.bytes)->transaction_id());
  Advance(100);
  for (int i = 0; i < 8; ++i) {  // answers 100 to 170 ms after sending, two lost
    socket_.Deliver(Answer(ids[i], true), kServer);
    Advance(10);
  }
  Advance(2001);
  TurnProbeFigures figures;
  requester.Calculate(&figures);
  // The eight round trips run from 100 to 170 ms in steps of 10; the figure is the last of them,
  // not their mean of 135.
  EXPECT_EQ(figures.rtt_ms, 170);
  EXPECT_FLOAT_EQ(figures.loss, 0.2f);
  // 8 x 312 bytes over 70 ms: 35 bytes/ms, x 8000 x 1.1.
  EXPECT_EQ(figures.bandwidth_bps, 308000);
  // rtt class 1, bandwidth class 2, loss class trunc(3 x 0.5) = 1, no failure.
  EXPECT_EQ(figures.quality, 2);
  // The line break right after Q=2 matters: it shows that no sendFail field is added when no send
  // failed.
  EXPECT_TRUE(log.Contains("TurnProber: rtt=[100->170], lenB=312, sends=10, loss=0.20, "
                           "bw_kbps=308, Q=2\n"))
      << (log.lines().empty() ? "" : log.lines().back());
}

// Level 5 is the worst one, which the table below also gives when there are no successful sends.
TEST_F(TurnRequesterTest, FailedSendsRaiseTheLevelAndAreLogged) {
  kiv_test::CapturingLogSink log;
  TurnRequester requester(&socket_, kServer, true);
  socket_.fail_sends = true;
  for (int i = 0; i < 10; ++i) requester.SendProbeRound();
  Advance(2001);
  TurnProbeFigures figures;
  requester.Calculate(&figures);
  EXPECT_EQ(figures.quality, 5);
  EXPECT_TRUE(log.Contains(", Q=5, sendFail=10"));
}

TEST_F(TurnRequesterTest, TheFiguresLineIsLoggedAtMostEvery5s) {
  kiv_test::CapturingLogSink log;
  TurnRequester requester(&socket_, kServer, true);
  TurnProbeFigures figures;
  for (int i = 0; i < 4; ++i) {  // calculations 2001 ms apart: 0, 2001, 4002, 6003
    // Five requests are enough for the full figures line; with two or fewer another, shorter line
    // is logged. The calculations at 2001 and 4002 ms come too soon after the first logged line,
    // and the one at 6003 ms logs the second.
    for (int k = 0; k < 5; ++k) requester.SendProbeRound();
    Advance(2001);
    requester.Calculate(&figures);
    EXPECT_EQ(figures.quality, 5);
  }
  EXPECT_EQ(log.Count("TurnProber: rtt=["), 2);
}

TEST_F(TurnRequesterTest, TwoOrFewerRequestsWriteOnlyTheRttAndLogAtMostEvery10s) {
  kiv_test::CapturingLogSink log;
  TurnRequester requester(&socket_, kServer, false);
  // Made once for all rounds: 6 and 5000000 are its initial values, and they must survive six
  // calculations that write just the rtt.
  TurnProbeFigures figures;
  for (int round = 0; round < 6; ++round) {  // one answered request every 2001 ms
    requester.SendProbeRound();
    Advance(60);
    socket_.Deliver(Answer(LastId(), true), kServer);
    // 60 + 1941 = 2001 ms, so the request has matured when it is calculated.
    Advance(1941);
    requester.Calculate(&figures);
    EXPECT_EQ(figures.rtt_ms, 60);
    EXPECT_EQ(figures.quality, 6);
    EXPECT_EQ(figures.bandwidth_bps, 5000000);
  }
  // 12006 ms of calculations: the first logs, the next one may only after 10001 ms.
  const std::string line =
      "TurnProber: rtt=60, lenB=" + std::to_string(socket_.sent.back().bytes.size());
  // The sixth calculation comes 5 x 2001 = 10005 ms after the first and logs the second line. The
  // sequence numbers 0 to 5 have one digit, so the last request's size fits both lines.
  EXPECT_EQ(log.Count(line), 2);
}

// Most rows sit in pairs on both sides of a class bound: an rtt of 79 ms gives level 0 and 80
// gives 1, a bandwidth of 1001000 gives 0 and 1000999 gives 1. The weight of loss depends on the
// bandwidth: 0.95 gives level 4 at 1200000 but 1 at 1050000. Failures count as a share of all
// sends, so 2 of 100 still give level 0 and 3 of 100 give 1. Without one successful send the level
// is 5, even where the other inputs give 1.
TEST(TurnProbeQualityTest, ClassesAndTheirBounds) {
  struct Case {
    int rtt, bandwidth;
    float loss;
    int failures, successes, level;
  } cases[] = {
      {79, 2000000, 0, 0, 10, 0},     {80, 2000000, 0, 0, 10, 1},
      {179, 2000000, 0, 0, 10, 1},    {180, 2000000, 0, 0, 10, 2},
      {299, 2000000, 0, 0, 10, 2},    {300, 2000000, 0, 0, 10, 3},
      {699, 2000000, 0, 0, 10, 3},    {700, 2000000, 0, 0, 10, 4},
      {1999, 2000000, 0, 0, 10, 4},   {2000, 2000000, 0, 0, 10, 5},
      {0, 1001000, 0, 0, 10, 0},      {0, 1000999, 0, 0, 10, 1},
      {0, 501000, 0, 0, 10, 1},       {0, 500999, 0, 0, 10, 2},
      {0, 301000, 0, 0, 10, 2},       {0, 300999, 0, 0, 10, 3},
      {0, 201000, 0, 0, 10, 3},       {0, 200999, 0, 0, 10, 4},
      {0, 81000, 0, 0, 10, 4},        {0, 80999, 0, 0, 10, 5},
      {150, 600000, 0.15f, 0, 10, 1}, {150, 600000, 0.15f, 0, 0, 5},
      {0, 1200000, 0.95f, 0, 10, 4},  {0, 1200000, 0.049f, 0, 10, 0},
      {0, 1050000, 0.95f, 0, 10, 1},  {0, 750000, 0.95f, 0, 10, 2},
      {0, 250000, 0.95f, 0, 10, 3},   {0, 1200000, 0.3f, 0, 10, 2},
      {0, 2000000, 0, 2, 98, 0},      {0, 2000000, 0, 3, 97, 1},
      {0, 2000000, 0, 7, 93, 2},      {0, 2000000, 0, 10, 90, 3},
      {0, 2000000, 0, 20, 80, 4},     {0, 2000000, 0, 50, 50, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TurnProbeQuality(c.rtt, c.bandwidth, c.loss, c.failures, c.successes), c.level)
        << c.rtt << " ms " << c.bandwidth << " bit/s loss " << c.loss << " fail " << c.failures
        << "/" << c.successes;
  }
}

}  // namespace
