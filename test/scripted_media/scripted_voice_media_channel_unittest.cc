/*
 * Runs a scripted voice channel on a fake clock and checks what it hands to its network interface,
 * what it writes to its record directory and what its statistics say. Time moves only through Run,
 * which also pumps the current thread's messages, so send times can be compared exactly. A sending
 * test writes a script, gives the channel its interface, stream and ready state, runs the clock,
 * then compares the packets kept by CapturingNetwork with the records read back from the
 * directory. The script has to be in place before the channel becomes able to send, because that
 * is when it is read.
 */
#include "test/scripted_media/scripted_voice_media_channel.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/scripted_media/scripted_media_format.h"
#include "test/scripted_media/scripted_media_recorder.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/thread.h"
#include "webrtc/rtc_base/timeutils.h"

namespace kiv_test {
namespace {

// Where the channel sends: keeps every packet with the fake time it came.
class CapturingNetwork : public cricket::MediaChannel::NetworkInterface {
 public:
  struct Sent {
    std::vector<uint8_t> bytes;
    int64_t at_ms;
  };
  bool SendPacket(rtc::CopyOnWriteBuffer* packet, const rtc::PacketOptions&) override {
    // Refusing comes before the packet is kept, so `sent` holds accepted packets only.
    if (refuse)
      return false;
    // The bytes are copied out, so they stay valid whatever becomes of the caller's buffer.
    sent.push_back({std::vector<uint8_t>(packet->cdata(), packet->cdata() + packet->size()),
                    rtc::TimeMillis()});
    return true;
  }
  bool SendRtcp(rtc::CopyOnWriteBuffer*, const rtc::PacketOptions&) override { return false; }
  int SetOption(SocketType, rtc::Socket::Option, int) override { return -1; }

  bool refuse = false;
  std::vector<Sent> sent;
};

// Reads four bytes in network order: 0, 0, 0x30, 0x39 gives 0x3039, which is 12345. The caller
// must make sure that at + 3 is inside the vector, since operator[] does not check.
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
  return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
         (uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
}
int Sequence(const std::vector<uint8_t>& bytes) { return (bytes[2] << 8) | bytes[3]; }

std::vector<std::string> Events(const std::vector<ScriptedMediaRecord>& records) {
  std::vector<std::string> events;
  for (const ScriptedMediaRecord& record : records)
    events.push_back(record.event);
  return events;
}

class ScriptedVoiceMediaChannelTest : public ::testing::Test {
 protected:
  // The members are built in the order they are declared, so the fake clock is in force before the
  // channel exists. It starts at 1000 ms, given in nanoseconds.
  ScriptedVoiceMediaChannelTest()
      : clock_(1000 * rtc::kNumNanosecsPerMillisec),
        recorder_(std::make_shared<ScriptedMediaRecorder>(dir_.path())),
        channel_(std::make_unique<ScriptedVoiceMediaChannel>(recorder_)) {}
  ~ScriptedVoiceMediaChannelTest() override { channel_.reset(); }

  // Moves the fake time on in 5 ms steps, running what becomes due.
  void Run(int milliseconds) {
    // Runs what is already due before time moves, so a packet due at once carries the start time
    // and not one 5 ms later.
    rtc::Thread::Current()->ProcessMessages(0);
    // The 5 ms step divides the 10 ms and 20 ms packet intervals used here, so due times fall on a
    // step. A length that is no multiple of 5 is rounded up: 12 would advance 15.
    for (int elapsed = 0; elapsed < milliseconds; elapsed += 5) {
      clock_.AdvanceTimeMillis(5);
      rtc::Thread::Current()->ProcessMessages(0);
    }
  }
  // The ready signal comes last, so sending can begin only with the final call. A failed assertion
  // leaves this helper alone, not the test that called it.
  void StartSending(uint32_t ssrc) {
    channel_->SetInterface(&network_);
    cricket::StreamParams stream;
    stream.add_ssrc(ssrc);
    ASSERT_TRUE(channel_->AddSendStream(stream));
    channel_->SetSend(true);
    channel_->OnReadyToSend(true);
  }
  std::vector<ScriptedMediaRecord> Records() const { return ReadScriptedMediaRecords(dir_.path()); }

  rtc::ScopedFakeClock clock_;
  ScopedTempDir dir_;
  std::shared_ptr<ScriptedMediaRecorder> recorder_;
  CapturingNetwork network_;
  std::unique_ptr<ScriptedVoiceMediaChannel> channel_;
};

TEST_F(ScriptedVoiceMediaChannelTest, SendsTheScriptAtItsPaceWithTheSendStreamsSsrc) {
  // The script reads as 50 packets a second, 5 packets, payload type 111; 50 a second gives the 20
  // ms spacing checked below.
  ASSERT_TRUE(WriteScriptedMediaScript(dir_.path(), {50, 5, 111}));
  // Each condition alone sends nothing.
  channel_->SetInterface(&network_);
  channel_->SetSend(true);
  Run(100);
  channel_->SetSend(false);
  channel_->OnReadyToSend(true);
  Run(100);
  EXPECT_TRUE(network_.sent.empty());

  cricket::StreamParams stream;
  stream.add_ssrc(31337);
  ASSERT_TRUE(channel_->AddSendStream(stream));
  Run(100);
  EXPECT_TRUE(network_.sent.empty());
  // This supplies the last condition. The clock has not moved since, so packet 0 is due exactly at
  // start_ms.
  channel_->SetSend(true);
  const int64_t start_ms = rtc::TimeMillis();
  Run(1000);

  // A second at this pace has room for 50 packets, so it is the script's count that stops the
  // channel at 5.
  ASSERT_EQ(5u, network_.sent.size());
  const int first_sequence = Sequence(network_.sent[0].bytes);
  const uint32_t first_timestamp = Read32(network_.sent[0].bytes, 4);
  for (size_t i = 0; i < network_.sent.size(); ++i) {
    SCOPED_TRACE(i);
    const std::vector<uint8_t>& bytes = network_.sent[i].bytes;
    EXPECT_EQ(start_ms + 20 * static_cast<int64_t>(i), network_.sent[i].at_ms);
    // A 12-byte RTP header and the 3-byte payload.
    ASSERT_EQ(15u, bytes.size());
    EXPECT_EQ(0x80, bytes[0]);
    EXPECT_EQ((i == 0 ? 0x80 : 0) | 111, bytes[1]);  // marker on the first only
    // Sequence numbers wrap at 16 bits: a start of 65534 would go on as 65535, 0, 1, 2.
    EXPECT_EQ((first_sequence + static_cast<int>(i)) & 0xffff, Sequence(bytes));
    // A 20 ms packet on a 48 kHz clock moves the timestamp by 48000 / 50 = 960.
    EXPECT_EQ(first_timestamp + 960 * i, Read32(bytes, 4));
    EXPECT_EQ(31337u, Read32(bytes, 8));
    EXPECT_EQ((std::vector<uint8_t>{0xf8, 0xff, 0xfe}),
              std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));
  }

  std::vector<ScriptedMediaRecord> records = Records();
  EXPECT_EQ((std::vector<std::string>{"send_stream", "sending", "rtp_sent", "rtp_sent",
                                      "rtp_sent", "rtp_sent", "rtp_sent", "send_done"}),
            Events(records));
  EXPECT_EQ(31337u, records[0].ssrc);
  EXPECT_EQ(5, records[1].count);
  EXPECT_EQ(first_sequence, records[2].seq);
  EXPECT_EQ(111, records[2].payload_type);
  EXPECT_EQ(15, records[2].size);
  EXPECT_EQ(1, records[2].packets_sent);
  const ScriptedMediaRecord& done = records.back();
  EXPECT_EQ(31337u, done.ssrc);
  EXPECT_EQ(5, done.packets_sent);
  // Headers count as sent bytes: 5 packets of 15 bytes make 75.
  EXPECT_EQ(75, done.bytes_sent);
  EXPECT_EQ(0, done.send_failures);

  // A script runs once: sending again sends nothing more.
  channel_->SetSend(false);
  channel_->SetSend(true);
  Run(500);
  EXPECT_EQ(5u, network_.sent.size());
}

TEST_F(ScriptedVoiceMediaChannelTest, PausesWhileNotWritableAndResumesTheSameStream) {
  ASSERT_TRUE(WriteScriptedMediaScript(dir_.path(), {100, 10, 111}));
  StartSending(7);
  // At 100 packets a second they are due at 0, 10 and 20 ms, so three go out within 25 ms.
  Run(25);
  ASSERT_EQ(3u, network_.sent.size());
  channel_->OnReadyToSend(false);
  Run(500);
  EXPECT_EQ(3u, network_.sent.size());
  channel_->OnReadyToSend(true);
  Run(500);
  ASSERT_EQ(10u, network_.sent.size());
  // The pause leaves no gap in the numbering, so a receiver sees one unbroken stream.
  for (size_t i = 1; i < network_.sent.size(); ++i)
    EXPECT_EQ((Sequence(network_.sent[i - 1].bytes) + 1) & 0xffff,
              Sequence(network_.sent[i].bytes));
  // Resumed at once, then at the pace again.
  EXPECT_EQ(network_.sent[3].at_ms + 10, network_.sent[4].at_ms);
  EXPECT_EQ(10, Records().back().packets_sent);
}

TEST_F(ScriptedVoiceMediaChannelTest, PayloadsAreValidFramesOfEachCodec) {
  struct Case {
    int payload_type;
    size_t payload_size;
    std::vector<uint8_t> payload_start;
    // Ticks per packet at 50 packets a second: 960 on a 48 kHz clock, 160 on an 8 kHz clock.
    uint32_t timestamp_step;
  } cases[] = {
      {111, 3, {0xf8, 0xff, 0xfe}, 960},
      // Redundant audio with its primary block only: F clear, opus inside.
      {127, 4, {111, 0xf8, 0xff, 0xfe}, 960},
      {0, 160, {0xff, 0xff, 0xff}, 160},
      {8, 160, {0xd5, 0xd5, 0xd5}, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload_type);
    // A channel runs one script in its life, so each case needs a new one.
    channel_ = std::make_unique<ScriptedVoiceMediaChannel>(recorder_);
    network_.sent.clear();
    ASSERT_TRUE(WriteScriptedMediaScript(dir_.path(), {50, 2, c.payload_type}));
    StartSending(99);
    Run(100);
    ASSERT_EQ(2u, network_.sent.size());
    const std::vector<uint8_t>& bytes = network_.sent[1].bytes;
    ASSERT_EQ(12 + c.payload_size, bytes.size());
    EXPECT_EQ(c.payload_type, bytes[1] & 0x7f);
    EXPECT_TRUE(std::equal(c.payload_start.begin(), c.payload_start.end(), bytes.begin() + 12));
    // Unsigned subtraction gives the right step even if the timestamp wraps between the two
    // packets.
    EXPECT_EQ(c.timestamp_step, Read32(bytes, 4) - Read32(network_.sent[0].bytes, 4));
  }
}

TEST_F(ScriptedVoiceMediaChannelTest, RefusedOrMissingScriptSendsNothing) {
  StartSending(5);
  Run(200);
  EXPECT_TRUE(network_.sent.empty());
  EXPECT_EQ((std::vector<std::string>{"send_stream"}), Events(Records()));

  dir_.Write(kScriptedMediaScriptFile, "{\"count\": 5, \"payload_type\": 96}");
  // Finding no script did not use up the channel's single run: switching sending off and on makes
  // it look again, and this time the refusal is recorded.
  channel_->SetSend(false);
  channel_->SetSend(true);
  Run(200);
  EXPECT_TRUE(network_.sent.empty());
  EXPECT_EQ((std::vector<std::string>{"send_stream", "script_refused"}), Events(Records()));
}

TEST_F(ScriptedVoiceMediaChannelTest, RefusedPacketsAreCountedAsFailures) {
  ASSERT_TRUE(WriteScriptedMediaScript(dir_.path(), {50, 4, 111}));
  network_.refuse = true;
  StartSending(5);
  Run(500);
  std::vector<ScriptedMediaRecord> records = Records();
  // A refused packet is not tried again. It uses up its place in the script, so four refusals
  // finish a script of four.
  EXPECT_EQ((std::vector<std::string>{"send_stream", "sending", "rtp_send_failed",
                                      "rtp_send_failed", "rtp_send_failed", "rtp_send_failed",
                                      "send_done"}),
            Events(records));
  EXPECT_EQ(0, records.back().packets_sent);
  EXPECT_EQ(4, records.back().send_failures);
}

TEST_F(ScriptedVoiceMediaChannelTest, AChannelThatGoesMidScriptRecordsItsCountersAndSendsNoMore) {
  ASSERT_TRUE(WriteScriptedMediaScript(dir_.path(), {50, 100, 111}));
  StartSending(5);
  // Packets are due at 0, 20 and 40 ms, so three of the hundred have gone when the channel is
  // destroyed.
  Run(50);
  const size_t sent = network_.sent.size();
  ASSERT_EQ(3u, sent);
  channel_.reset();
  Run(200);  // a pending send must not reach the destroyed channel
  EXPECT_EQ(sent, network_.sent.size());
  ScriptedMediaRecord done = Records().back();
  EXPECT_EQ("send_done", done.event);
  EXPECT_EQ(3, done.packets_sent);
}

TEST_F(ScriptedVoiceMediaChannelTest, RecordsEveryReceivedPacket) {
  struct Case {
    bool rtcp;
    std::vector<uint8_t> bytes;
    const char* event;
    uint32_t ssrc;
    int seq;
    // For RTP the marker bit is taken off: 0xef is 0x80 plus 111. For RTCP the whole byte is the
    // type: 0xc8 is 200. A packet too short for its header gives -1 here and for the sequence
    // number.
    int payload_type;
  } cases[] = {
      {false, {0x80, 0xef, 0x12, 0x34, 0, 0, 0, 1, 0xde, 0xad, 0xbe, 0xef, 0xf8, 0xff, 0xfe},
       "rtp_received", 0xdeadbeef, 0x1234, 111},
      {false, {0x80, 0x6f, 0x00}, "rtp_received", 0, -1, -1},  // shorter than a header
      {true, {0x80, 0xc8, 0x00, 0x06, 0x00, 0x00, 0x30, 0x39, 0, 0, 0, 0}, "rtcp_received",
       12345, -1, 200},
  };
  for (const Case& c : cases) {
    rtc::CopyOnWriteBuffer packet(c.bytes.data(), c.bytes.size());
    if (c.rtcp)
      channel_->OnRtcpReceived(&packet, rtc::PacketTime());
    else
      channel_->OnPacketReceived(&packet, rtc::PacketTime(), false);
  }
  std::vector<ScriptedMediaRecord> records = Records();
  ASSERT_EQ(3u, records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].event, records[i].event);
    EXPECT_EQ("audio", records[i].kind);
    EXPECT_EQ(cases[i].ssrc, records[i].ssrc);
    EXPECT_EQ(cases[i].seq, records[i].seq);
    EXPECT_EQ(cases[i].payload_type, records[i].payload_type);
    EXPECT_EQ(static_cast<int>(cases[i].bytes.size()), records[i].size);
  }
  // The scripted channel's own list still holds them.
  EXPECT_EQ(2u, channel_->rtp_packets().size());
}

TEST_F(ScriptedVoiceMediaChannelTest, StatisticsReportWhatWasSentAndReceived) {
  ASSERT_TRUE(WriteScriptedMediaScript(dir_.path(), {50, 4, 111}));
  StartSending(77);
  Run(200);
  const std::vector<uint8_t> bytes = {0x80, 0x6f, 0, 1, 0, 0, 0, 0, 0, 0, 0x30, 0x39, 0xf8, 0xff, 0xfe};
  // The same packet three times over: repeats are counted, and they share one receiver entry
  // because the SSRC is the same.
  for (int i = 0; i < 3; ++i) {
    rtc::CopyOnWriteBuffer packet(bytes.data(), bytes.size());
    channel_->OnPacketReceived(&packet, rtc::PacketTime(), false);
  }
  cricket::VoiceMediaInfo info;
  ASSERT_TRUE(channel_->GetStats(&info));
  ASSERT_EQ(1u, info.senders.size());
  EXPECT_EQ(77u, info.senders[0].ssrc());
  EXPECT_EQ(4, info.senders[0].packets_sent);
  EXPECT_EQ(60, info.senders[0].bytes_sent);
  EXPECT_EQ(111, info.senders[0].codec_payload_type.value_or(-1));
  ASSERT_EQ(1u, info.receivers.size());
  EXPECT_EQ(12345u, info.receivers[0].ssrc());
  EXPECT_EQ(3, info.receivers[0].packets_rcvd);
  EXPECT_EQ(45, info.receivers[0].bytes_rcvd);

  channel_->Refuse("GetStats");
  EXPECT_FALSE(channel_->GetStats(&info));
}

}  // namespace
}  // namespace kiv_test
