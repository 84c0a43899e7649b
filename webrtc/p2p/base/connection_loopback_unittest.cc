// Two ports on real loopback UDP sockets check each other to writable; tshark
// decodes the checks from a capture on lo.

#include <signal.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "webrtc/p2p/base/connection.h"
#include "webrtc/p2p/base/test_port.h"
#include "webrtc/rtc_base/asyncudpsocket.h"
#include "webrtc/rtc_base/stringencode.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

const char kUfragA[] = "aaaa";
const char kPasswordA[] = "password-of-side-a-12345";
const char kUfragB[] = "bbbb";
const char kPasswordB[] = "password-of-side-b-67890";
const int kWaitMs = 10000;
// tshark takes seconds to start on a loaded machine.
const int kStartMs = 30000;

rtc::IPAddress Loopback() {
  return rtc::IPAddress(INADDR_LOOPBACK);
}

std::unique_ptr<rtc::AsyncPacketSocket> BindLoopbackUdp(rtc::Thread* thread) {
  rtc::AsyncSocket* socket = thread->socketserver()->CreateAsyncSocket(AF_INET, SOCK_DGRAM);
  if (!socket || socket->Bind(rtc::SocketAddress(Loopback(), 0)) != 0) {
    delete socket;
    return nullptr;
  }
  return std::make_unique<rtc::AsyncUDPSocket>(socket);
}

// tshark decoding, as it captures them on lo, the binding requests that
// carry one USERNAME between two UDP ports: one line of fields per request.
// Null when tshark cannot capture here.
class LoopbackDecoder {
 public:
  static std::unique_ptr<LoopbackDecoder> Start(int port_a, int port_b,
                                                const std::string& username,
                                                std::string* why_not) {
    const std::string a = std::to_string(port_a);
    const std::string b = std::to_string(port_b);
    auto decoder = std::unique_ptr<LoopbackDecoder>(new LoopbackDecoder(
        {"tshark", "-l", "-i", "lo", "-f", "udp port " + a + " or udp port " + b, "-d",
         "udp.port==" + a + ",stun", "-d", "udp.port==" + b + ",stun", "-Y",
         "stun.type == 0x0001 && stun.att.username == \"" + username + "\"", "-T", "fields",
         "-E", "separator=;", "-e", "stun.id", "-e", "stun.att.type", "-e", "stun.att.priority",
         "-e", "stun.att.google.network_id", "-e", "stun.att.google.network_cost", "-e",
         "stun.att.tie-breaker", "-e", "stun.att.crc32.status"}));
    // "Capturing on" comes before the capture runs; "Capture started" once
    // it does.
    std::string line;
    while (decoder->tshark_.started() && decoder->tshark_.ReadLine(&line, kStartMs)) {
      if (line.find("Capture started") != std::string::npos)
        return decoder;
    }
    *why_not = "tshark cannot capture on lo";
    return nullptr;
  }

  // SIGINT lets tshark end its capture child too; a killed tshark would
  // leave dumpcap running.
  ~LoopbackDecoder() {
    tshark_.Signal(SIGINT);
    tshark_.Wait(kWaitMs);
  }

  // The fields of the next decoded request.
  bool Next(std::vector<std::string>* fields) {
    std::string line;
    while (tshark_.ReadLine(&line, kWaitMs)) {
      if (line.find(';') == std::string::npos)
        continue;  // tshark's own messages.
      fields->clear();
      std::istringstream split(line);
      for (std::string field; std::getline(split, field, ';');)
        fields->push_back(field);
      return true;
    }
    return false;
  }

 private:
  explicit LoopbackDecoder(const std::vector<std::string>& argv) : tshark_(argv, true) {}
  kiv_test::ChildProcess tshark_;
};

class LoopbackChecksTest : public ::testing::Test {
 protected:
  LoopbackChecksTest()
      : thread_(rtc::Thread::Current()),
        network_("lo", "Loopback", Loopback(), 8, rtc::ADAPTER_TYPE_LOOPBACK) {
    network_.set_id(3);
  }

  bool MakePorts() {
    auto socket_a = BindLoopbackUdp(thread_);
    auto socket_b = BindLoopbackUdp(thread_);
    if (!socket_a || !socket_b)
      return false;
    port_a_ = std::make_unique<TestPort>(thread_, &network_, Loopback(), kUfragA, kPasswordA,
                                         std::move(socket_a));
    port_b_ = std::make_unique<TestPort>(thread_, &network_, Loopback(), kUfragB, kPasswordB,
                                         std::move(socket_b));
    port_a_->SetIceRole(ICEROLE_CONTROLLING);
    port_a_->SetIceTiebreaker(0xAAAA);
    port_b_->SetIceRole(ICEROLE_CONTROLLED);
    port_b_->SetIceTiebreaker(0xBBBB);
    port_a_->set_send_retransmit_count_attribute(true);
    return true;
  }

  // Pairs made by hand from each port's host candidate.
  void MakePairs() {
    port_a_->PrepareAddress();
    port_b_->PrepareAddress();
    conn_a_ = port_a_->CreateConnection(port_b_->Candidates()[0], PortInterface::ORIGIN_MESSAGE);
    conn_b_ = port_b_->CreateConnection(port_a_->Candidates()[0], PortInterface::ORIGIN_MESSAGE);
    conn_a_->set_use_candidate_attr(true);
  }

  // Pings both ways every 50 ms until both pairs are writable.
  bool PingToWritable() {
    const int64_t deadline = rtc::TimeMillis() + kWaitMs;
    while (rtc::TimeMillis() < deadline) {
      if (!conn_a_->writable())
        conn_a_->Ping(rtc::TimeMillis());
      if (!conn_b_->writable())
        conn_b_->Ping(rtc::TimeMillis());
      thread_->ProcessMessages(50);
      if (conn_a_->writable() && conn_b_->writable())
        return true;
    }
    return false;
  }

  rtc::Thread* const thread_;
  rtc::Network network_;
  std::unique_ptr<TestPort> port_a_;
  std::unique_ptr<TestPort> port_b_;
  Connection* conn_a_ = nullptr;
  Connection* conn_b_ = nullptr;
};

TEST_F(LoopbackChecksTest, TwoPortsCheckEachOtherToWritableAndTsharkDecodesTheChecks) {
  ASSERT_TRUE(MakePorts());
  std::string why_not;
  auto decoder = LoopbackDecoder::Start(port_a_->socket()->GetLocalAddress().port(),
                                        port_b_->socket()->GetLocalAddress().port(),
                                        "bbbb:aaaa", &why_not);

  kiv_test::CapturingLogSink log;
  MakePairs();
  ASSERT_TRUE(PingToWritable());
  EXPECT_EQ(IceCandidatePairState::SUCCEEDED, conn_a_->state());
  EXPECT_EQ(IceCandidatePairState::SUCCEEDED, conn_b_->state());
  EXPECT_TRUE(conn_a_->receiving());
  EXPECT_LT(conn_a_->rtt(), 3000);
  // The controlled side saw the nomination of USE-CANDIDATE.
  EXPECT_EQ(1u, conn_b_->remote_nomination());
  EXPECT_EQ(1u, conn_a_->acked_nomination());
  // The mapped address of each answer is the pair's own host candidate.
  EXPECT_EQ(1u, port_a_->Candidates().size());

  // Data goes both ways over the writable pairs.
  struct DataSink : public sigslot::has_slots<> {
    std::string received;
    void OnRead(Connection*, const char* data, size_t size, const rtc::PacketTime&) {
      received.assign(data, size);
    }
  } sink;
  conn_b_->SignalReadPacket.connect(&sink, &DataSink::OnRead);
  rtc::PacketOptions options;
  ASSERT_EQ(5, conn_a_->Send("media", 5, options));
  for (int i = 0; i < 100 && sink.received.empty(); ++i)
    thread_->ProcessMessages(10);
  EXPECT_EQ("media", sink.received);

  // The ICE passwords reach no log line and no candidate text.
  for (const std::string& line : log.lines()) {
    EXPECT_EQ(std::string::npos, line.find(kPasswordA)) << line;
    EXPECT_EQ(std::string::npos, line.find(kPasswordB)) << line;
  }
  EXPECT_EQ(std::string::npos, port_a_->Candidates()[0].ToString(false).find(kPasswordA));
  EXPECT_TRUE(log.Contains("Sent STUN ping, id="));

  // Our own reading of a check A sent.
  const TestPort::Sent* check = nullptr;
  for (const TestPort::Sent& sent : port_a_->sent()) {
    if (!sent.payload && sent.bytes.size() > 1 && sent.bytes[1] == STUN_BINDING_REQUEST) {
      check = &sent;
      break;
    }
  }
  ASSERT_TRUE(check);
  IceMessage ours;
  rtc::ByteBufferReader reader(check->bytes.data(), check->bytes.size());
  ASSERT_TRUE(ours.Read(&reader));
  std::ostringstream our_types;
  for (const auto& attr : ours.attributes())
    our_types << (our_types.tellp() ? "," : "") << attr->type();
  EXPECT_EQ("6,65280,49239,32810,37,36,8,32808", our_types.str());
  const uint32_t priority = ours.GetUInt32(STUN_ATTR_PRIORITY)->value();
  EXPECT_EQ(110u, priority >> 24);

  if (!decoder)
    GTEST_SKIP() << why_not;
  std::vector<std::string> fields;
  ASSERT_TRUE(decoder->Next(&fields)) << "tshark decoded no check from A";
  ASSERT_EQ(7u, fields.size());
  // tshark's dissector names no type for RETRANSMIT-COUNT (0xFF00); every
  // other attribute stands in our order.
  EXPECT_EQ(rtc::hex_encode(ours.transaction_id()), fields[0]);
  EXPECT_EQ("0x0006,0xc057,0x802a,0x0025,0x0024,0x0008,0x8028", fields[1]);
  EXPECT_EQ(std::to_string(priority), fields[2]);
  EXPECT_EQ("3", fields[3]);  // network id
  EXPECT_EQ("0", fields[4]);  // loopback costs nothing
  EXPECT_EQ("000000000000aaaa", fields[5]);
  EXPECT_EQ("1", fields[6]);  // FINGERPRINT good
}

}  // namespace
}  // namespace cricket
