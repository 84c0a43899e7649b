/*
 * Drives the audio send path from the outside: frames go into RTPSender::SendOutgoingData, and the
 * checks read the packets that a recording transport parsed on the other end. The fixture owns the
 * simulated clock, the rate limiter, the two mode switches and a scripted RED sender, and hands
 * the sender pointers to them, so a test can change a switch or a script between two frames.
 * CreateSender has to run before RegisterExtensions or SendFrame, because both use the sender it
 * makes. The media-extension ring is shared by the whole process, so the fixture empties it on
 * both sides of a test.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_audio.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/media_extension_ring_buffer.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x01020304;
constexpr int8_t kPcmuType = 0;
// PCMU and CN have the fixed numbers 0 and 13 in the RTP audio profile, while 101 and 127 lie in
// the dynamic range. The four types differ, so a packet's payload type alone tells which path it
// took.
constexpr int8_t kCnType = 13;
constexpr int8_t kDtmfType = 101;
constexpr uint8_t kRedType = 127;
constexpr uint8_t kAudioLevelId = 1;
constexpr uint8_t kRankingId = 2;
constexpr uint8_t kMediaExtensionId = 3;
// A nonzero offset makes a timestamp check show that the sender added it: frame time 160 has to
// appear on the wire as 1160.
constexpr uint32_t kTimestampOffset = 1000;

// Cannot build `refused_per_sent` packets before turning the next one into a
// RED packet; re-packs resends with `resend_redundancy`.
class FakeAudioRed : public OrvaneAudioRed {
 public:
  // Counts refusals across calls and starts again after each packet it accepts. With
  // refused_per_sent at 2 the answers run false, false, true, false, false, true; with 0 no packet
  // is refused.
  bool SendAudioRed(rtp::PacketToSend* packet) override {
    if (refused_ < refused_per_sent) {
      ++refused_;
      return false;
    }
    refused_ = 0;
    // The new payload type is the only trace of RED here. The payload stays as it was, so tests
    // recognise a RED packet by type 127.
    packet->SetPayloadType(kRedType);
    return true;
  }
  std::vector<std::unique_ptr<rtp::PacketToSend>> RepackForResend(
      std::vector<std::unique_ptr<rtp::PacketToSend>> packets) override {
    ++repacks;
    // Hands back the same packets in the same order and only stamps the count. The sender turns
    // that count into extra rounds, so 2 means three sendings of the list.
    for (auto& packet : packets) packet->set_redundancy_count(resend_redundancy);
    return packets;
  }

  int refused_per_sent = 0;
  int resend_redundancy = 0;
  int repacks = 0;

 private:
  int refused_ = 0;
};

class RtpSenderAudioTest : public ::testing::Test {
 protected:
  // Draining the ring first keeps a record left by earlier code in this process from turning up in
  // this test's first packet. The limiter measures its rate over a window of 1000 ms on the
  // simulated clock, so time passes for it only when a test advances that clock.
  RtpSenderAudioTest() : clock_(5000000000), rate_limiter_(&clock_, 1000) { MediaExtensionRingBuffer::Instance()->ReadToEnd(); }
  ~RtpSenderAudioTest() override { MediaExtensionRingBuffer::Instance()->ReadToEnd(); }

  // Returns void because the ASSERT macros can only be used in functions without a result. Calling
  // it again replaces the sender, which restarts the sequence numbers at 1 and gives an empty
  // packet history.
  void CreateSender(bool h5, bool red_accepted = true) {
    h5_compatible_ = h5;
    red_accepted_ = red_accepted;
    RTPSender::Config config;
    config.audio = true;
    config.clock = &clock_;
    config.outgoing_transport = &transport_;
    // The sender gets the addresses of the switches, not their values. Storing into h5_compatible_
    // or red_accepted_ later therefore changes how the next frame is sent, without a new sender.
    config.flags.h5_compatible = &h5_compatible_;
    config.flags.red_accepted = &red_accepted_;
    config.audio_red = &red_;
    config.retransmission_rate_limiter = &rate_limiter_;
    sender_.reset(new RTPSender(config));
    sender_->SetSSRC(kSsrc);
    // The first frame takes number 1, which is why the NACK tests can ask for {1, 2} after two
    // frames.
    sender_->SetSequenceNumber(1);
    sender_->SetTimestampOffset(kTimestampOffset);
    // A NACK can only be answered from stored packets. One hundred is enough for the short tests;
    // the flood test raises it.
    sender_->SetStorePacketsStatus(true, 100);
    ASSERT_EQ(0, sender_->RegisterPayload("PCMU", kPcmuType, 8000, 1, 64000));
    ASSERT_EQ(0, sender_->RegisterPayload("CN", kCnType, 8000, 1, 0));
    ASSERT_EQ(0, sender_->RegisterPayload("telephone-event", kDtmfType, 8000, 1, 0));
  }

  // Each extension is registered twice under one id: with the sender, so that it writes it, and
  // with the transport, so that the recorded packet can be parsed. Registering only one side would
  // make GetExtension fail in the checks.
  void RegisterExtensions(bool media_extension) {
    sender_->RegisterRtpHeaderExtension(kRtpExtensionAudioLevel, kAudioLevelId);
    sender_->RegisterRtpHeaderExtension(kRtpExtensionAudioRankingLevel, kRankingId);
    transport_.extensions.Register<AudioLevel>(kAudioLevelId);
    transport_.extensions.Register<AudioRankingLevel>(kRankingId);
    if (media_extension) {
      sender_->RegisterRtpHeaderExtension(kRtpExtensionMediaExtensionData, kMediaExtensionId);
      transport_.extensions.Register<MediaExtensionData>(kMediaExtensionId);
    }
  }

  // Sends 160 bytes, which for PCMU at one byte a sample and 8000 Hz is 20 ms of sound. That
  // matches the timestamp step of 160 most tests use. The result is the sender's own answer, so
  // false means the frame was refused.
  bool SendFrame(int frame_type, int8_t payload_type, uint32_t timestamp) {
    const uint8_t payload[160] = {0x55};
    return sender_->SendOutgoingData(frame_type, payload_type, timestamp, 0, payload,
                                     sizeof(payload), nullptr, nullptr, nullptr);
  }

  std::vector<bool> Markers() const {
    std::vector<bool> markers;
    for (const rtp::Packet& packet : transport_.packets) markers.push_back(packet.Marker());
    return markers;
  }

  // Members are destroyed in reverse order. The clock stands before the limiter that points to it,
  // and sender_ stands last, so it goes while the clock, switches, RED fake and transport it
  // points to still exist.
  SimulatedClock clock_;
  RateLimiter rate_limiter_;
  std::atomic<bool> h5_compatible_{false};
  std::atomic<bool> red_accepted_{true};
  FakeAudioRed red_;
  test::RecordingTransport transport_;
  std::unique_ptr<RTPSender> sender_;
};

// The marker is expected on the first speech frame and on the first one after comfort noise.
// Comfort-noise frames carry none, and they arm it again for the next speech frame.
TEST_F(RtpSenderAudioTest, H5MarkersStartEachTalkSpurt) {
  CreateSender(true);
  struct Step {
    int frame_type;
    int8_t payload_type;
    bool marker;
  } steps[] = {
      {RTPSenderAudio::kAudioFrameSpeech, kPcmuType, true},
      {RTPSenderAudio::kAudioFrameSpeech, kPcmuType, false},
      {RTPSenderAudio::kAudioFrameCN, kCnType, false},
      {RTPSenderAudio::kAudioFrameCN, kCnType, false},
      {RTPSenderAudio::kAudioFrameSpeech, kPcmuType, true},
      {RTPSenderAudio::kAudioFrameSpeech, kPcmuType, false},
  };
  uint32_t timestamp = 0;
  std::vector<bool> expected;
  for (const Step& step : steps) {
    // The addition happens before the call, so the first frame is sent at 160 and not at 0.
    ASSERT_TRUE(SendFrame(step.frame_type, step.payload_type, timestamp += 160));
    expected.push_back(step.marker);
  }
  EXPECT_EQ(expected, Markers());
  // Each frame its own packet, with its own type and the offset timestamp.
  ASSERT_EQ(6u, transport_.packets.size());
  EXPECT_EQ(kCnType, transport_.packets[2].PayloadType());
  EXPECT_EQ(kTimestampOffset + 160, transport_.packets[0].Timestamp());
  EXPECT_EQ(kSsrc, transport_.packets[0].Ssrc());
}

TEST_F(RtpSenderAudioTest, FramesTheRedSenderCannotBuildAreReportedNotSent) {
  CreateSender(false);
  // Two refusals per packet sent make groups of three, so the loop expects true just at i = 2 and
  // i = 5.
  red_.refused_per_sent = 2;
  uint32_t timestamp = 0;
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(i % 3 == 2, SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, timestamp += 160))
        << "frame " << i;
  }
  // Frames 3 and 6 leave as RED packets; every frame is marked up to the
  // first packet sent.
  EXPECT_EQ((std::vector<bool>{true, false}), Markers());
  ASSERT_EQ(2u, transport_.packets.size());
  EXPECT_EQ(kRedType, transport_.packets[0].PayloadType());
  // Refused frames used up their sequence numbers (the receiver counts them lost).
  EXPECT_EQ(3, transport_.packets[0].SequenceNumber());
  EXPECT_EQ(6, transport_.packets[1].SequenceNumber());
}

// Type 9 is not among the three types CreateSender registers. H5 mode keeps RED out of the
// picture, so the refusal can only come from the payload type lookup.
TEST_F(RtpSenderAudioTest, UnknownPayloadTypeIsRefused) {
  CreateSender(true);
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  EXPECT_FALSE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, 9, 160));
  EXPECT_TRUE(log.Contains("Don't send data with unknown payload type: 9."));
  EXPECT_TRUE(transport_.packets.empty());
}

TEST_F(RtpSenderAudioTest, WithoutARedSenderFramesAreRefusedOutsideH5Mode) {
  RTPSender::Config config;
  config.audio = true;
  config.clock = &clock_;
  config.outgoing_transport = &transport_;
  // Built without the flags and without a RED sender. Null switches count as H5 off and RED
  // accepted, so the frame has to go through RED, finds none and is refused with an error instead
  // of falling back to a plain packet.
  RTPSender sender(config);
  sender.SetSSRC(kSsrc);
  ASSERT_EQ(0, sender.RegisterPayload("PCMU", kPcmuType, 8000, 1, 64000));
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  const uint8_t payload[160] = {};
  EXPECT_FALSE(sender.SendOutgoingData(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 0, 0,
                                       payload, sizeof(payload), nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.Contains("Audio RED: no RED sender was given: frame not sent."));
  EXPECT_TRUE(transport_.packets.empty());
}

// Speech frames act as the clock of the event. At 8000 Hz a 10 ms frame is 80 samples, and an
// event of 100 ms is 800. The first frame fixes the start at 8000; the following ones report 80,
// 160 and so on up to 720, and the end goes out three times with 800.
TEST_F(RtpSenderAudioTest, TelephoneEventOfHundredMsOverTenMsFrames) {
  CreateSender(true);
  ASSERT_EQ(0, sender_->SendTelephoneEvent(5, 100, 10));
  uint32_t timestamp = 8000;
  ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, timestamp));
  EXPECT_TRUE(transport_.packets.empty());  // Duration 0: nothing.
  // Ten frames cover the 800 samples of the event. The two beyond them give speech room to return,
  // which the last check relies on.
  for (int i = 0; i < 12; ++i) {
    ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, timestamp += 80));
  }
  std::vector<uint16_t> durations;
  std::vector<bool> ends;
  for (const rtp::Packet& packet : transport_.packets) {
    if (packet.PayloadType() != kDtmfType) continue;
    // The event payload is four bytes: the key, then the end bit 0x80 with the volume in the low
    // six bits, then the duration as a 16-bit big-endian number.
    ASSERT_EQ(4u, packet.PayloadSize());
    const uint8_t* payload = packet.Payload().data;
    EXPECT_EQ(5, payload[0]);
    EXPECT_EQ(10, payload[1] & 0x3F);
    // Packets of one event share the timestamp of its start, 1000 + 8000 = 9000. Only the duration
    // grows, so a receiver can tell an update from a new key press.
    EXPECT_EQ(kTimestampOffset + 8000, packet.Timestamp());
    durations.push_back(ByteReader<uint16_t>::ReadBigEndian(payload + 2));
    ends.push_back((payload[1] & 0x80) != 0);
  }
  std::vector<uint16_t> expected_durations;
  for (uint16_t d = 80; d <= 720; d += 80) expected_durations.push_back(d);
  expected_durations.insert(expected_durations.end(), {800, 800, 800});
  EXPECT_EQ(expected_durations, durations);
  EXPECT_EQ(std::vector<bool>(9, false), std::vector<bool>(ends.begin(), ends.begin() + 9));
  EXPECT_EQ(std::vector<bool>(3, true), std::vector<bool>(ends.begin() + 9, ends.end()));
  // The marker belongs to the first packet of the event only; updates have to leave it clear.
  EXPECT_TRUE(transport_.packets[0].Marker());
  EXPECT_FALSE(transport_.packets[1].Marker());
  // After the event the frames flow again.
  EXPECT_EQ(kPcmuType, transport_.packets.back().PayloadType());
}

TEST_F(RtpSenderAudioTest, TelephoneEventQueueRefusesTheTwentyFirst) {
  CreateSender(true);
  // No frame is sent in this test, so nothing takes events out of the queue and all 20 places stay
  // occupied for the next call.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(0, sender_->SendTelephoneEvent(1, 100, 10));
  EXPECT_EQ(-1, sender_->SendTelephoneEvent(1, 100, 10));

  RTPSender::Config config;
  config.audio = true;
  config.clock = &clock_;
  // This sender has no telephone-event type registered, so even its first event is refused, with
  // the queue still empty.
  RTPSender no_dtmf(config);
  EXPECT_EQ(-1, no_dtmf.SendTelephoneEvent(1, 100, 10));
}

TEST_F(RtpSenderAudioTest, RankingFlagAndAudioLevel) {
  CreateSender(true);
  RegisterExtensions(false);
  // Both levels allow 0 to 127, so 128 is the first value refused. The ranking level is refused
  // whatever its score.
  EXPECT_EQ(-1, sender_->SetAudioLevel(128));
  EXPECT_EQ(-1, sender_->SetAudioRankingLevel(128, 5));
  ASSERT_EQ(0, sender_->SetAudioLevel(42));
  struct Case {
    float score;
    // The flag is set for scores from 2.0 to 18.0 with both ends included. The values 1.99 and
    // 18.01 sit just outside and pin the comparisons down.
    bool flag;
  } cases[] = {{1.99f, false}, {2.0f, true}, {10.0f, true}, {18.0f, true}, {18.01f, false}};
  uint32_t timestamp = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(0, sender_->SetAudioRankingLevel(77, c.score));
    ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, timestamp += 160));
    bool flag = false;
    uint8_t level = 0;
    ASSERT_TRUE(transport_.packets.back().GetExtension<AudioRankingLevel>(&flag, &level));
    EXPECT_EQ(c.flag, flag) << c.score;
    EXPECT_EQ(77, level);
    bool voice = false;
    uint8_t audio_level = 0;
    ASSERT_TRUE(transport_.packets.back().GetExtension<AudioLevel>(&voice, &audio_level));
    // The voice bit follows from the frame being sent as speech, while the level is the 42 set
    // once before the loop and repeated in each packet.
    EXPECT_TRUE(voice);
    EXPECT_EQ(42, audio_level);
  }
}

// Puts a one-byte message into the shared ring, to be carried by one packet. The byte is its
// identity in the checks, and the record is zeroed first so that the rest of it is defined.
void WriteMessage(uint8_t first_byte) {
  MediaExtensionRecord record = {};
  record.data[0] = first_byte;
  record.length = 1;
  record.repeat_count = 1;
  ASSERT_EQ(0, MediaExtensionRingBuffer::Instance()->Write(&record));
}

// Frame 1 takes message 1 from the ring and is refused, so the message is held. Frame 2 carries it
// again and is refused too, and frame 3 takes it to the wire. Were a message taken anew for each
// frame, the first packet would carry 3 and messages 1 and 2 would be gone.
TEST_F(RtpSenderAudioTest, MediaExtensionsOfRefusedFramesReachTheWireInOrder) {
  CreateSender(false);
  RegisterExtensions(true);
  red_.refused_per_sent = 2;
  for (uint8_t m = 1; m <= 3; ++m) WriteMessage(m);
  uint32_t timestamp = 0;
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(i % 3 == 2, SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, timestamp += 160));
  }
  ASSERT_EQ(3u, transport_.packets.size());
  for (uint8_t m = 1; m <= 3; ++m) {
    uint8_t value[8] = {};
    ASSERT_TRUE(transport_.packets[m - 1].GetExtension<MediaExtensionData>(value)) << int(m);
    EXPECT_EQ(m, value[0]);
  }
}

TEST_F(RtpSenderAudioTest, MediaExtensionsStayInTheRingWithoutTheExtension) {
  CreateSender(true);
  RegisterExtensions(false);
  WriteMessage(9);
  ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 160));
  MediaExtensionRecord record;
  // A result of 1 with the byte 9 shows that the record is still there: a sender without the
  // extension must not take messages it has no way to send.
  ASSERT_EQ(1, MediaExtensionRingBuffer::Instance()->Read(&record));
  EXPECT_EQ(9, record.data[0]);
}

TEST_F(RtpSenderAudioTest, NackOfRedPacketsResendsRedundancyPlusOneTimes) {
  CreateSender(false);
  red_.resend_redundancy = 2;
  ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 160));
  ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 320));
  // Forgets the first sendings, so the numbers collected below are resends only.
  transport_.packets.clear();
  sender_->OnReceivedNACK({1, 2}, 10);
  EXPECT_EQ(1, red_.repacks);
  std::vector<uint16_t> sent;
  for (const rtp::Packet& packet : transport_.packets) sent.push_back(packet.SequenceNumber());
  // The list is repeated as a whole, 1 2 1 2 1 2, not packet by packet. The repeats of one packet
  // are thus spread out, and the RED sender is asked once for the NACK, not once per round.
  EXPECT_EQ((std::vector<uint16_t>{1, 2, 1, 2, 1, 2}), sent);
}

// RED goes out only when the answer accepted it and the call is not H5: else
// each frame leaves under its codec's payload type, and a NACK gets the
// stored packets as they were sent (the RED sender, which saw none of them,
// is not asked). The switch is read per frame: a renegotiation applies to the
// next one.
TEST_F(RtpSenderAudioTest, RedOnlyWhereTheAnswerAcceptedIt) {
  struct Case {
    const char* name;
    bool h5;
    bool red_accepted;
    uint8_t payload_type;
    int repacks;
  } cases[] = {
      {"RED accepted", false, true, kRedType, 1},
      {"answer without RED", false, false, static_cast<uint8_t>(kPcmuType), 0},
      {"H5, RED accepted", true, true, static_cast<uint8_t>(kPcmuType), 0},
  };
  for (const Case& c : cases) {
    transport_.packets.clear();
    // Assigns a fresh fake into the same object, which clears the repack count of the case before.
    // The address stays the same, so a sender holding a pointer to it is not affected.
    red_ = FakeAudioRed();
    CreateSender(c.h5, c.red_accepted);
    ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 160)) << c.name;
    ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 320)) << c.name;
    ASSERT_EQ(2u, transport_.packets.size()) << c.name;
    EXPECT_EQ(c.payload_type, transport_.packets[1].PayloadType()) << c.name;
    transport_.packets.clear();
    sender_->OnReceivedNACK({1, 2}, 10);
    EXPECT_EQ(c.repacks, red_.repacks) << c.name;
    std::vector<uint16_t> resent;
    for (const rtp::Packet& packet : transport_.packets) {
      resent.push_back(packet.SequenceNumber());
      // A resend keeps the type of the first sending: 127 where the frame went out as RED, 0 where
      // it went out plain.
      EXPECT_EQ(c.payload_type, packet.PayloadType()) << c.name;
    }
    EXPECT_EQ((std::vector<uint16_t>{1, 2}), resent) << c.name;
  }
  transport_.packets.clear();
  // Goes on with the sender of the last case, which is in H5 mode. H5 wins over an accepted RED,
  // so type 0 is still expected.
  red_accepted_ = true;
  ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 480));
  ASSERT_EQ(1u, transport_.packets.size());
  EXPECT_EQ(static_cast<uint8_t>(kPcmuType), transport_.packets[0].PayloadType()) << "still H5";
  h5_compatible_ = false;
  red_accepted_ = false;
  ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 640));
  EXPECT_EQ(static_cast<uint8_t>(kPcmuType), transport_.packets[1].PayloadType());
  red_accepted_ = true;
  ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 800));
  EXPECT_EQ(kRedType, transport_.packets[2].PayloadType());
}

TEST_F(RtpSenderAudioTest, NackFloodWithRedRepeatsStaysWithinTheRetransmissionRate) {
  CreateSender(false);
  // With the 100 places set by CreateSender most of the 1000 numbers would no longer be stored,
  // and the flood would ask for far less than the limiter has to hold back.
  sender_->SetStorePacketsStatus(true, 1000);
  // Two extra rounds per NACK make sure that the repeats are charged to the rate as well, not just
  // the first resend of each packet.
  red_.resend_redundancy = 2;
  std::vector<uint16_t> all;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(SendFrame(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 160 * (i + 1)));
    all.push_back(static_cast<uint16_t>(1 + i));
  }
  transport_.packets.clear();
  constexpr uint32_t kMaxRateBps = 80000;
  rate_limiter_.SetMaxRate(kMaxRateBps);
  // NACKs of all 1000 numbers every 5 ms for 2 s, with no RTT to space them.
  constexpr int64_t kFloodMs = 2000;
  const size_t bytes = test::FloodedResendBytes(sender_.get(), &clock_, &transport_, all, kFloodMs);
  EXPECT_GT(bytes, 0u);
  // The rate over the flood, plus one window of slack.
  EXPECT_LE(bytes, kMaxRateBps / 8 * (kFloodMs + 1000) / 1000);
}

TEST_F(RtpSenderAudioTest, EmptyFrameIsAcceptedAndSendsNothing) {
  CreateSender(true);
  // Null data with size 0 is accepted for the empty frame type only. The same input as speech is
  // an error, and neither produces a packet.
  EXPECT_TRUE(sender_->SendOutgoingData(RTPSenderAudio::kEmptyFrame, kPcmuType, 160, 0, nullptr,
                                        0, nullptr, nullptr, nullptr));
  EXPECT_FALSE(sender_->SendOutgoingData(RTPSenderAudio::kAudioFrameSpeech, kPcmuType, 160, 0,
                                         nullptr, 0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(transport_.packets.empty());
}

}  // namespace
}  // namespace webrtc
