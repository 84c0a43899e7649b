#include "webrtc/pc/rtptransport.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/p2p/base/fakepackettransport.h"
#include "webrtc/pc/srtptestutil.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace webrtc {
namespace {

const uint32_t kRemoteSsrc = 1000;

// Records what the transport signals.
class Listener : public sigslot::has_slots<> {
 public:
  explicit Listener(RtpTransport* transport) {
    transport->SignalReadyToSend.connect(this, &Listener::OnReadyToSend);
    transport->SignalPacketReceived.connect(this, &Listener::OnPacketReceived);
  }
  void OnReadyToSend(bool ready) { ready_signals.push_back(ready); }
  void OnPacketReceived(bool rtcp, rtc::CopyOnWriteBuffer* packet,
                        const rtc::PacketTime& time) {
    received.push_back({rtcp, std::string(reinterpret_cast<const char*>(packet->cdata()),
                                          packet->size()),
                        time.timestamp});
  }

  struct Received {
    bool rtcp;
    std::string bytes;
    int64_t timestamp;
  };
  std::vector<bool> ready_signals;
  std::vector<Received> received;
};

std::string Bytes(size_t length, uint8_t byte1, uint32_t ssrc = kRemoteSsrc) {
  std::string bytes(length, '\0');
  if (length > 0)
    bytes[0] = static_cast<char>(0x80);
  if (length > 1)
    bytes[1] = static_cast<char>(byte1);
  for (size_t i = 0; i < 4 && 8 + i < length; ++i)
    bytes[8 + i] = static_cast<char>(ssrc >> (24 - 8 * i));
  return bytes;
}

class RtpTransportTest : public testing::Test {
 protected:
  RtpTransportTest() : transport_(true), listener_(&transport_) {
    transport_.SetRtpPacketTransport(&rtp_);
    cricket::StreamParams stream;
    stream.ssrcs = {kRemoteSsrc};
    transport_.AddRemoteStream(stream);
  }

  rtc::FakePacketTransport rtp_{"rtp"};
  rtc::FakePacketTransport rtcp_{"rtcp"};
  RtpTransport transport_;
  Listener listener_;
};

TEST_F(RtpTransportTest, SortsReceivedPacketsBySourceAndPayloadType) {
  transport_.SetRtcpMuxEnabled(false);
  transport_.SetRtcpPacketTransport(&rtcp_);
  struct Case {
    rtc::FakePacketTransport* from;
    uint8_t byte1;
    bool rtcp;
  };
  const Case cases[] = {
      {&rtp_, 0xC8, true},   // sender report, payload-type field 72
      {&rtp_, 0xC9, true},   // receiver report
      {&rtp_, 0x60, false},  // payload type 96
      {&rtp_, 0xE0, false},  // payload type 96 with the marker
      {&rtp_, 0x00, false},
      {&rtcp_, 0x60, true},  // whatever arrives on the RTCP transport
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.byte1});
    listener_.received.clear();
    const std::string bytes = Bytes(40, c.byte1);
    c.from->InjectPacket(bytes.data(), bytes.size(), rtc::PacketTime(77, 0));
    ASSERT_EQ(1u, listener_.received.size());
    EXPECT_EQ(c.rtcp, listener_.received[0].rtcp);
    EXPECT_EQ(bytes, listener_.received[0].bytes);
    EXPECT_EQ(77, listener_.received[0].timestamp);
  }
}

TEST_F(RtpTransportTest, DropsPacketsOfTheWrongSize) {
  transport_.SetRtcpMuxEnabled(false);
  transport_.SetRtcpPacketTransport(&rtcp_);
  struct Case {
    rtc::FakePacketTransport* from;
    uint8_t byte1;
    size_t length;
    const char* log;  // nullptr: passes
  };
  const Case cases[] = {
      {&rtcp_, 0xC8, 3, "Dropping incoming RTCP packet: wrong size=3"},
      {&rtcp_, 0xC8, 4, nullptr},
      {&rtcp_, 0xC8, 2048, nullptr},
      {&rtcp_, 0xC8, 2049, "Dropping incoming RTCP packet: wrong size=2049"},
      {&rtp_, 0xC8, 3, "Dropping incoming RTCP packet: wrong size=3"},
      {&rtp_, 0x60, 11, "Dropping incoming RTP packet: wrong size=11"},
      {&rtp_, 0x60, 12, nullptr},
      {&rtp_, 0x60, 2048, nullptr},
      {&rtp_, 0x60, 2049, "Dropping incoming RTP packet: wrong size=2049"},
      {&rtp_, 0x60, 1, "Dropping incoming RTP packet: wrong size=1"},
  };
  rtc::ScopedFakeClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    clock.AdvanceTimeMillis(10000);  // Past the last line's interval.
    listener_.received.clear();
    kiv_test::CapturingLogSink log;
    const std::string bytes = Bytes(c.length, c.byte1);
    c.from->InjectPacket(bytes.data(), bytes.size());
    EXPECT_EQ(c.log ? 0u : 1u, listener_.received.size());
    if (c.log)
      EXPECT_EQ(1, log.CountExact(c.log));
  }
  // A flood gets one line an interval, saying what it passed over.
  clock.AdvanceTimeMillis(10000);
  kiv_test::CapturingLogSink log;
  const std::string bytes = Bytes(3, 0xC8);
  for (int i = 0; i < 300; ++i) {
    rtcp_.InjectPacket(bytes.data(), bytes.size());
    clock.AdvanceTimeMillis(100);
  }
  EXPECT_EQ((std::vector<std::string>{"Dropping incoming RTCP packet: wrong size=3",
                                      "Dropping incoming RTCP packet: wrong size=3 (99 more since the last line)",
                                      "Dropping incoming RTCP packet: wrong size=3 (99 more since the last line)"}),
            [&] {
              std::vector<std::string> texts;
              for (const std::string& line : log.lines()) texts.push_back(kiv_test::CapturingLogSink::TextOf(line));
              return texts;
            }());
  EXPECT_TRUE(listener_.received.empty());
}

TEST_F(RtpTransportTest, RtpOfUnknownSsrcsIsDroppedSilently) {
  kiv_test::CapturingLogSink log;
  for (uint8_t payload_type : {0x00, 0x60, 0x6f}) {
    const std::string bytes = Bytes(40, payload_type, 4242);
    rtp_.InjectPacket(bytes.data(), bytes.size());
  }
  EXPECT_TRUE(listener_.received.empty());
  EXPECT_TRUE(log.lines().empty());

  cricket::StreamParams stream;
  stream.ssrcs = {4242, 4243};
  stream.ssrc_groups = {cricket::SsrcGroup("FID", {4242, 4243})};
  transport_.AddRemoteStream(stream);
  transport_.RemoveRemoteSsrc(4242);
  const std::string primary = Bytes(40, 0x60, 4242);
  const std::string fid = Bytes(40, 0x60, 4243);
  rtp_.InjectPacket(primary.data(), primary.size());
  rtp_.InjectPacket(fid.data(), fid.size());
  ASSERT_EQ(1u, listener_.received.size());
  EXPECT_EQ(fid, listener_.received[0].bytes);
}

TEST_F(RtpTransportTest, ReadyToSendWithMuxFollowsTheRtpTransport) {
  EXPECT_FALSE(transport_.IsWritable(false));
  rtp_.SetWritable(true);
  EXPECT_EQ(std::vector<bool>{true}, listener_.ready_signals);
  EXPECT_TRUE(transport_.IsWritable(true));  // RTCP goes on RTP
}

TEST_F(RtpTransportTest, ReadyToSendWithoutMuxNeedsBoth) {
  transport_.SetRtcpMuxEnabled(false);
  transport_.SetRtcpPacketTransport(&rtcp_);
  rtp_.SetWritable(true);
  EXPECT_TRUE(listener_.ready_signals.empty());
  EXPECT_FALSE(transport_.IsWritable(true));
  rtcp_.SetWritable(true);
  EXPECT_EQ(std::vector<bool>{true}, listener_.ready_signals);
  // Turning mux on later changes nothing that was already ready.
  transport_.SetRtcpMuxEnabled(true);
  EXPECT_EQ(1u, listener_.ready_signals.size());
  // A new, unwritable RTP transport is not ready.
  rtc::FakePacketTransport other("other");
  transport_.SetRtpPacketTransport(&other);
  EXPECT_EQ((std::vector<bool>{true, false}), listener_.ready_signals);
}

TEST_F(RtpTransportTest, SendsRtcpOnItsOwnTransportUntilMuxed) {
  transport_.SetRtcpMuxEnabled(false);
  transport_.SetRtcpPacketTransport(&rtcp_);
  rtp_.SetWritable(true);
  rtcp_.SetWritable(true);
  rtc::CopyOnWriteBuffer packet(Bytes(40, 0xC8).data(), 40);
  rtc::PacketOptions options;
  options.dscp = 46;
  ASSERT_TRUE(transport_.SendPacket(true, &packet, options, rtc::PF_SRTP_BYPASS));
  ASSERT_TRUE(transport_.SendPacket(false, &packet, options, 0));
  ASSERT_EQ(1u, rtcp_.sent().size());
  EXPECT_EQ(46, rtcp_.sent()[0].options.dscp);
  EXPECT_EQ(rtc::PF_SRTP_BYPASS, rtcp_.sent()[0].flags);
  ASSERT_EQ(1u, rtp_.sent().size());

  transport_.SetRtcpMuxEnabled(true);
  ASSERT_TRUE(transport_.SendPacket(true, &packet, options, 0));
  EXPECT_EQ(2u, rtp_.sent().size());
  EXPECT_EQ(1u, rtcp_.sent().size());
}

TEST_F(RtpTransportTest, EnotconnClearsTheReadyFlag) {
  rtp_.SetWritable(true);
  rtc::CopyOnWriteBuffer packet(Bytes(40, 0x60).data(), 40);
  rtp_.FailSends(EAGAIN);
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(transport_.SendPacket(false, &packet, rtc::PacketOptions(), 0));
  EXPECT_EQ(std::vector<bool>{true}, listener_.ready_signals);

  rtp_.FailSends(ENOTCONN);
  EXPECT_FALSE(transport_.SendPacket(false, &packet, rtc::PacketOptions(), 0));
  EXPECT_EQ((std::vector<bool>{true, false}), listener_.ready_signals);
  EXPECT_EQ(1, log.CountExact("Got ENOTCONN from transport."));

  // The transport's next ready-to-send sets it again.
  rtp_.FailSends(0);
  rtp_.SignalReadyToSend(&rtp_);
  EXPECT_EQ((std::vector<bool>{true, false, true}), listener_.ready_signals);
}

TEST_F(RtpTransportTest, ReplacedTransportIsNoLongerHeard) {
  rtc::FakePacketTransport other("other");
  transport_.SetRtpPacketTransport(&other);
  transport_.SetRtpPacketTransport(&other);  // the same again: nothing
  const std::string bytes = Bytes(40, 0x60);
  rtp_.InjectPacket(bytes.data(), bytes.size());
  rtp_.SetWritable(true);
  EXPECT_TRUE(listener_.received.empty());
  EXPECT_TRUE(listener_.ready_signals.empty());
  other.InjectPacket(bytes.data(), bytes.size());
  EXPECT_EQ(1u, listener_.received.size());
  EXPECT_EQ(&other, transport_.GetRtpPacketTransport());
  transport_.SetRtpPacketTransport(nullptr);
  EXPECT_EQ(nullptr, transport_.GetRtpPacketTransport());
  EXPECT_FALSE(transport_.IsWritable(false));
}

TEST_F(RtpTransportTest, RefusesToDisableMuxAndKeepsTheCname) {
  RtpTransportParameters parameters;
  parameters.rtcp.cname = "first";
  ASSERT_TRUE(transport_.SetParameters(parameters).ok());

  parameters.rtcp.cname = "";
  parameters.rtcp.reduced_size = true;
  ASSERT_TRUE(transport_.SetParameters(parameters).ok());
  EXPECT_EQ("first", transport_.GetParameters().rtcp.cname);
  EXPECT_TRUE(transport_.GetParameters().rtcp.reduced_size);

  kiv_test::CapturingLogSink log;
  parameters.rtcp.mux = false;
  parameters.rtcp.cname = "second";
  const RTCError error = transport_.SetParameters(parameters);
  EXPECT_EQ(RTCErrorType::INVALID_STATE, error.type());
  EXPECT_STREQ("Disabling RTCP muxing is not allowed.", error.message());
  EXPECT_EQ(1, log.CountExact("Disabling RTCP muxing is not allowed. (INVALID_STATE)"));
  EXPECT_EQ("first", transport_.GetParameters().rtcp.cname);
  EXPECT_TRUE(transport_.GetParameters().rtcp.mux);
}

}  // namespace
}  // namespace webrtc
