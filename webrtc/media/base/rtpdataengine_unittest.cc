/*
 * Tests the RTP data channel through its public interface, with a recording object in place of the
 * network. Sending tests set codec, stream and send state, then inspect the bytes that SendPacket
 * kept; receiving tests pass raw packets to OnPacketReceived and look at what SignalDataReceived
 * delivered. Warnings are compared as text, so changing their wording breaks tests. Time moves
 * only when a test advances the fake clock, which keeps the rate limit repeatable.
 */
#include "webrtc/media/base/rtpdataengine.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/pcap_writer.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/tshark_reader.h"
#include "webrtc/media/base/rtputils.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace cricket {
namespace {

// Serves as both send and receive SSRC, so a sent packet can be fed straight back in.
constexpr uint32_t kSsrc = 42;

// Keeps what the channel sends and answers option calls as told.
class RecordingInterface : public MediaChannel::NetworkInterface {
 public:
  // Copies the bytes, as the buffer belongs to the caller. Each packet is reported as sent, so a
  // failing SendData is the channel's own decision.
  bool SendPacket(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions& options) override {
    packets.emplace_back(packet->cdata(), packet->cdata() + packet->size());
    packet_ids.push_back(options.packet_id);
    return true;
  }
  bool SendRtcp(rtc::CopyOnWriteBuffer*, const rtc::PacketOptions&) override { return true; }
  // Records the call before answering, failing ones included. Only the answer for RTP can be set;
  // RTCP gets 0.
  int SetOption(SocketType type, rtc::Socket::Option option, int value) override {
    options.push_back({type, option, value});
    return type == ST_RTP ? rtp_option_result : 0;
  }

  struct OptionCall {
    SocketType type;
    rtc::Socket::Option option;
    int value;
  };
  std::vector<std::vector<uint8_t>> packets;
  std::vector<int> packet_ids;
  std::vector<OptionCall> options;
  int rtp_option_result = 0;
};

StreamParams Stream(uint32_t ssrc) {
  StreamParams stream;
  stream.id = "data";
  stream.ssrcs.push_back(ssrc);
  return stream;
}

class RtpDataMediaChannelTest : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  RtpDataMediaChannelTest() : channel_(engine_.CreateChannel(MediaConfig())) {
    channel_->SetInterface(&iface_);
    channel_->SignalDataReceived.connect(this, &RtpDataMediaChannelTest::OnDataReceived);
  }

  // The default of -1 selects the channel's default rate. A failed ASSERT ends only this helper,
  // not the test that called it.
  void StartSending(int max_bandwidth_bps = -1) {
    DataSendParameters params;
    params.codecs = engine_.data_codecs();
    params.max_bandwidth_bps = max_bandwidth_bps;
    ASSERT_TRUE(channel_->SetSendParameters(params));
    ASSERT_TRUE(channel_->AddSendStream(Stream(kSsrc)));
    ASSERT_TRUE(channel_->SetSend(true));
  }
  bool Send(size_t length, SendDataResult* result = nullptr) {
    SendDataParams params;
    params.ssrc = kSsrc;
    return channel_->SendData(params, rtc::CopyOnWriteBuffer(std::string(length, 'm').data(), length), result);
  }
  void StartReceiving() {
    DataRecvParameters params;
    params.codecs = engine_.data_codecs();
    ASSERT_TRUE(channel_->SetRecvParameters(params));
    ASSERT_TRUE(channel_->AddRecvStream(Stream(kSsrc)));
    ASSERT_TRUE(channel_->SetReceive(true));
  }
  void Receive(const std::vector<uint8_t>& packet) {
    rtc::CopyOnWriteBuffer buffer(packet.data(), packet.size());
    channel_->OnPacketReceived(&buffer, rtc::PacketTime(), false);
  }
  // The length decides where the message ends, so an empty message is stored as an empty string.
  void OnDataReceived(const ReceiveDataParams& params, const char* data, size_t length) {
    received_.push_back({params, std::string(data, length)});
  }

  struct Received {
    ReceiveDataParams params;
    std::string message;
  };
  // The declaration order matters: the clock is in place before the channel is built, engine_ must
  // exist to create it, and iface_, which the channel holds by bare pointer, is destroyed after
  // it.
  rtc::ScopedFakeClock clock_;
  RtpDataEngine engine_;
  RecordingInterface iface_;
  std::unique_ptr<DataMediaChannel> channel_;
  std::vector<Received> received_;
};

TEST_F(RtpDataMediaChannelTest, EngineOffersGoogleData) {
  ASSERT_EQ(1u, engine_.data_codecs().size());
  EXPECT_EQ(109, engine_.data_codecs()[0].id);
  EXPECT_EQ("google-data", engine_.data_codecs()[0].name);
  EXPECT_EQ(90000, engine_.data_codecs()[0].clockrate);
}

TEST_F(RtpDataMediaChannelTest, PacketIsHeaderFourZeroBytesAndTheMessage) {
  StartSending();
  const std::string message = "hello";
  SendDataParams params;
  params.ssrc = kSsrc;
  // Starts as SDR_BLOCK, so the success seen below must have been written by the call.
  SendDataResult result = SDR_BLOCK;
  ASSERT_TRUE(channel_->SendData(params, rtc::CopyOnWriteBuffer(message.data(), message.size()), &result));
  EXPECT_EQ(SDR_SUCCESS, result);
  ASSERT_EQ(1u, iface_.packets.size());
  const std::vector<uint8_t>& packet = iface_.packets[0];
  ASSERT_EQ(12u + 4u + message.size(), packet.size());
  RtpHeader header;
  ASSERT_TRUE(GetRtpHeader(packet.data(), packet.size(), &header));
  EXPECT_EQ(0x80, packet[0]);
  EXPECT_EQ(109, header.payload_type);
  EXPECT_EQ(kSsrc, header.ssrc);
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), std::vector<uint8_t>(packet.begin() + 12, packet.begin() + 16));
  EXPECT_EQ(message, std::string(packet.begin() + 16, packet.end()));
  EXPECT_EQ(-1, iface_.packet_ids[0]);
}

TEST_F(RtpDataMediaChannelTest, LongestMessageFitsTwelveHundredBytes) {
  // 2^24 bits per second are 2097152 bytes, far more than this test sends, so the refusal below
  // comes from the message length and not from the rate.
  StartSending(1 << 24);
  kiv_test::CapturingLogSink log;
  SendDataResult result = SDR_SUCCESS;
  // A message counts as its length plus 32 bytes: 1168 gives exactly 1200, 1169 would give 1201.
  EXPECT_TRUE(Send(1168));
  EXPECT_FALSE(Send(1169, &result));
  EXPECT_EQ(SDR_ERROR, result);
  EXPECT_EQ(1u, iface_.packets.size());
  EXPECT_EQ(0, log.Count("1169"));
}

TEST_F(RtpDataMediaChannelTest, DefaultRateLetsThreeFullMessagesThroughASecond) {
  StartSending();
  kiv_test::CapturingLogSink log;
  // Each message counts as 1200 bytes. Three make 3600 of the 3840 allowed; a fourth would need
  // 4800 and is dropped.
  EXPECT_TRUE(Send(1168));
  EXPECT_TRUE(Send(1168));
  EXPECT_TRUE(Send(1168));
  EXPECT_FALSE(Send(1168));
  EXPECT_EQ(1, log.CountExact("Dropped data packet of len=1200; already sent 3600/3840"));
  // Just over one second later the earlier messages no longer count against the limit.
  clock_.AdvanceTimeMillis(1001);
  EXPECT_TRUE(Send(1168));
  EXPECT_EQ(4u, iface_.packets.size());
}

TEST_F(RtpDataMediaChannelTest, SequenceNumbersCountUpAndWrap) {
  // The clock stands still here, so all messages fall into one rate period and the limit has to be
  // large enough for the whole loop.
  StartSending(1 << 30);
  int previous = -1;
  bool wrapped = false;
  // 65537 packets give 65536 neighbouring pairs, so the step from 65535 to 0 is met whatever
  // number the channel starts with.
  for (int i = 0; i < 65537 && !wrapped; ++i) {
    ASSERT_TRUE(Send(1));
    RtpHeader header;
    ASSERT_TRUE(GetRtpHeader(iface_.packets.back().data(), iface_.packets.back().size(), &header));
    if (previous >= 0) {
      EXPECT_EQ((previous + 1) & 0xFFFF, header.seq_num);
      wrapped = previous == 65535 && header.seq_num == 0;
    }
    previous = header.seq_num;
    iface_.packets.clear();
  }
  EXPECT_TRUE(wrapped);
}

TEST_F(RtpDataMediaChannelTest, RefusalsSayWhy) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  // Neither codec nor stream is set yet, but the warning names SetSend: the sending state is
  // checked before the SSRC is looked up.
  EXPECT_FALSE(Send(3));
  EXPECT_EQ(1, log.CountExact("Not sending packet with ssrc=42 len=3 before SetSend(true)."));
  DataSendParameters unknown;
  unknown.codecs.push_back(DataCodec(110, "other"));
  EXPECT_FALSE(channel_->SetSendParameters(unknown));
  EXPECT_EQ(1, log.CountExact("Failed to SetSendCodecs because there is no known codec."));
  StartSending();
  // The SSRC is known here, so only the binary type can be the reason.
  SendDataParams binary;
  binary.ssrc = kSsrc;
  binary.type = DMT_BINARY;
  EXPECT_FALSE(channel_->SendData(binary, rtc::CopyOnWriteBuffer(4), nullptr));
  EXPECT_EQ(1, log.CountExact("Not sending data because binary type is unsupported."));
  SendDataParams other_ssrc;
  other_ssrc.ssrc = 7;
  EXPECT_FALSE(channel_->SendData(other_ssrc, rtc::CopyOnWriteBuffer(4), nullptr));
  EXPECT_EQ(1, log.CountExact("Not sending data because ssrc is unknown: 7"));
  EXPECT_FALSE(channel_->AddSendStream(Stream(kSsrc)));
  EXPECT_EQ(1, log.CountExact("Not adding data send stream 'data' with ssrc=42 because stream already exists."));
  // A stream without an SSRC is refused as well.
  EXPECT_FALSE(channel_->AddSendStream(StreamParams()));
  EXPECT_TRUE(channel_->RemoveSendStream(kSsrc));
  EXPECT_FALSE(channel_->RemoveSendStream(kSsrc));
  EXPECT_TRUE(iface_.packets.empty());
}

TEST_F(RtpDataMediaChannelTest, ReceiveCodecsMustAllBeGoogleData) {
  StartReceiving();
  DataRecvParameters with_opus;
  with_opus.codecs = engine_.data_codecs();
  // One unknown codec is enough to reject the whole list, although the first entry is known.
  with_opus.codecs.push_back(DataCodec(111, "opus"));
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  EXPECT_FALSE(channel_->SetRecvParameters(with_opus));
  EXPECT_EQ(1, log.Count("Failed to SetRecvCodecs because of unknown codec: DataCodec[111:opus]"));
  // The earlier list still holds: payload type 109 is received.
  StartSending();
  // The channel's own packet is looped back, which works because both streams use SSRC 42.
  Send(5);
  Receive(iface_.packets.back());
  ASSERT_EQ(1u, received_.size());
  EXPECT_EQ("mmmmm", received_[0].message);
  EXPECT_EQ(kSsrc, received_[0].params.ssrc);
  EXPECT_EQ(DMT_TEXT, received_[0].params.type);
}

TEST_F(RtpDataMediaChannelTest, ReceivedPacketsOfUnknownStreamsShortOrForeignAreDropped) {
  StartReceiving();
  RtpHeader header;
  header.payload_type = 109;
  header.seq_num = 77;
  header.timestamp = 1234;
  header.ssrc = kSsrc;
  // 12 header bytes, 4 reserved zero bytes and 3 message bytes: the text starts at index 16.
  std::vector<uint8_t> packet(12 + 4 + 3, 0);
  ASSERT_TRUE(SetRtpHeader(packet.data(), packet.size(), header));
  packet[16] = 'a';
  packet[17] = 'b';
  packet[18] = 'c';
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  Receive(packet);
  ASSERT_EQ(1u, received_.size());
  EXPECT_EQ("abc", received_[0].message);
  EXPECT_EQ(77, received_[0].params.seq_num);
  EXPECT_EQ(1234, received_[0].params.timestamp);

  std::vector<uint8_t> unknown_ssrc = packet;
  // Byte 11 is the lowest byte of the big-endian SSRC, so 42 becomes 43.
  unknown_ssrc[11] = 43;
  Receive(unknown_ssrc);
  EXPECT_EQ(1, log.CountExact("Received packet for unknown ssrc: 43"));
  std::vector<uint8_t> unknown_type = packet;
  unknown_type[1] = 100;
  Receive(unknown_type);
  // Shorter than header and reserved bytes: would be a message of wrapped length.
  Receive(std::vector<uint8_t>(packet.begin(), packet.begin() + 14));
  Receive(std::vector<uint8_t>(packet.begin(), packet.begin() + 11));
  EXPECT_EQ(1u, received_.size());
  // The one line is the unknown SSRC warning; the foreign payload type and the two short packets
  // are dropped without a warning.
  EXPECT_EQ(1u, log.lines().size());
  // An empty message still arrives.
  Receive(std::vector<uint8_t>(packet.begin(), packet.begin() + 16));
  ASSERT_EQ(2u, received_.size());
  EXPECT_EQ("", received_[1].message);

  ASSERT_TRUE(channel_->SetReceive(false));
  Receive(packet);
  EXPECT_EQ(1, log.CountExact("Not receiving packet 42:77 before SetReceive(true) called."));
}

TEST(RtpDataMediaChannelDscpTest, AskedDscpGoesToRtpThenRtcp) {
  RtpDataEngine engine;
  MediaConfig config;
  config.enable_dscp = true;
  auto channel = engine.CreateChannel(config);
  RecordingInterface iface;
  // The RTP call reports failure, and the RTCP call is still expected after it.
  iface.rtp_option_result = -1;
  channel->SetInterface(&iface);
  ASSERT_EQ(2u, iface.options.size());
  EXPECT_EQ(MediaChannel::NetworkInterface::ST_RTP, iface.options[0].type);
  EXPECT_EQ(rtc::Socket::OPT_DSCP, iface.options[0].option);
  EXPECT_EQ(34, iface.options[0].value);
  EXPECT_EQ(MediaChannel::NetworkInterface::ST_RTCP, iface.options[1].type);
  EXPECT_EQ(34, iface.options[1].value);

  auto plain = engine.CreateChannel(MediaConfig());
  RecordingInterface plain_iface;
  plain->SetInterface(&plain_iface);
  // Without enable_dscp a single call with value 0 is expected.
  ASSERT_EQ(1u, plain_iface.options.size());
  EXPECT_EQ(0, plain_iface.options[0].value);
  plain->SetInterface(nullptr);
}

TEST_F(RtpDataMediaChannelTest, TsharkReadsTheMessageAfterFourZeroBytes) {
  StartSending();
  const std::string message = "kiv data message";
  SendDataParams params;
  params.ssrc = kSsrc;
  ASSERT_TRUE(channel_->SendData(params, rtc::CopyOnWriteBuffer(message.data(), message.size()), nullptr));
  kiv_test::ScopedTempDir dir;
  webrtc::SimulatedClock clock(1000000);
  kiv_test::PcapWriter pcap(dir.File("data.pcap"), &clock);
  ASSERT_TRUE(pcap.WriteUdp({"127.0.0.1", 5000}, {"127.0.0.1", 5002}, iface_.packets[0].data(),
                            iface_.packets[0].size()));
  ASSERT_TRUE(pcap.Close());
  // Port 5002 is explicitly decoded as RTP, since the port number alone does not tell tshark what
  // it carries. Its payload field starts after the 12-byte header and so includes the four zero
  // bytes: 4 + 16 = 20 bytes.
  const auto rows = kiv_test::TsharkFieldTable(dir.File("data.pcap"), "rtp", {"rtp.p_type", "rtp.ssrc", "rtp.payload"},
                                               {"udp.port==5002,rtp"});
  ASSERT_EQ(1u, rows.size());
  ASSERT_EQ(3u, rows[0].size());
  EXPECT_EQ("109", rows[0][0]);
  EXPECT_EQ("0x0000002a", rows[0][1]);
  std::vector<uint8_t> expected = {0, 0, 0, 0};
  expected.insert(expected.end(), message.begin(), message.end());
  EXPECT_EQ(kiv_test::BytesHex(expected.data(), expected.size()), rows[0][2]);
}

}  // namespace
}  // namespace cricket
