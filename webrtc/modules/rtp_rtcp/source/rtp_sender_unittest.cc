/*
 * Tests the RTP sender as a whole, for audio and video, with recording fakes in place of the
 * network, the pacer, the congestion feedback, the video sender and the observers. A packet built
 * by MediaPacket takes its sequence number at once and goes through SendToNetwork; it then either
 * reaches the transport directly or is queued in the fake pacer until the test calls
 * TimeToSendPacket, as a real pacer would. Resends start from OnReceivedNACK and padding from
 * TimeToSendPadding. CreateSender must come first and may be called again for a fresh sender. Time
 * moves only when a test advances the simulated clock.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/system_wrappers/include/rate_limiter.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x11223344;
// Differs from the media SSRC, so the checks can tell an RTX packet from a plain resend by its
// SSRC alone.
constexpr uint32_t kRtxSsrc = 0x55667788;
constexpr int8_t kPayloadType = 96;
constexpr int kRtxPayloadType = 97;
constexpr uint8_t kTransportSequenceNumberId = 5;

class RtpSenderTest : public ::testing::Test {
 protected:
  RtpSenderTest() : clock_(1000000000), rate_limiter_(&clock_, 1000) {}
  // The round-trip time is a global that one test sets. Putting back -1 keeps it from stretching
  // the NACK spacing of the tests that follow.
  ~RtpSenderTest() override { global_twcc_rtt = -1; }

  // The two arguments choose the path. Without a pacer SendToNetwork sends at once. With one,
  // video is queued, and audio is queued only when bandwidth adaptation is on. No transport-wide
  // extension is registered here, so tests about numbering and feedback add it themselves.
  void CreateSender(bool audio, bool paced) {
    RTPSender::Config config;
    config.audio = audio;
    config.clock = &clock_;
    config.outgoing_transport = &transport_;
    config.paced_sender = paced ? &pacer_ : nullptr;
    config.transport_sequence_number_allocator = &allocator_;
    config.transport_feedback_observer = &feedback_;
    config.loss_based_estimator = &loss_estimator_;
    config.retransmission_rate_limiter = &rate_limiter_;
    // The audio switches are passed by address, so a test can set them before or after this call.
    // The sender can also write through the first one, which the adaptation test checks.
    config.flags.enable_audio_bw_adpt = &enable_audio_bw_adpt_;
    config.flags.enable_audio_25k_3red_nack = &enable_audio_25k_3red_nack_;
    config.video_sender_factory = &video_factory_;
    config.bitrate_observer = &observers_;
    config.frame_count_observer = &observers_;
    config.send_side_delay_observer = &observers_;
    config.send_packet_observer = &observers_;
    config.overhead_observer = &observers_;
    config.event_log = &observers_;
    sender_.reset(new RTPSender(config));
    sender_->SetSSRC(kSsrc);
    // The first packet gets number 100, and the numbers in the tests count from there.
    sender_->SetSequenceNumber(100);
    ASSERT_EQ(0, sender_->RegisterPayload(audio ? "opus" : "VP8", kPayloadType, 48000, 2, 0));
    ASSERT_TRUE(sender_->CheckPayloadType(kPayloadType));
    sender_->SetStorePacketsStatus(true, 100);
  }

  // A media packet of `payload_size` bytes with the next sequence number.
  std::unique_ptr<rtp::PacketToSend> MediaPacket(size_t payload_size, bool marker = true) {
    std::unique_ptr<rtp::PacketToSend> packet = sender_->AllocatePacket();
    packet->SetPayloadType(kPayloadType);
    packet->SetMarker(marker);
    packet->SetTimestamp(4321);
    packet->set_capture_time_ms(clock_.TimeInMilliseconds());
    uint8_t* payload = packet->AllocatePayload(payload_size);
    // Gives the bytes a pattern that wraps at 256 (byte 37 is 259, so 3), which lets a test see
    // whether a copy of the payload has shifted.
    for (size_t i = 0; i < payload_size; ++i) payload[i] = static_cast<uint8_t>(i * 7);
    // A sender with media sending turned off gives no number, so this also checks that the sender
    // is ready to send.
    EXPECT_TRUE(sender_->AssignSequenceNumber(packet.get()));
    return packet;
  }

  void SendMedia(size_t payload_size, int priority) {
    EXPECT_TRUE(sender_->SendToNetwork(MediaPacket(payload_size), 1, priority));
  }

  // sender_ is declared last and so destroyed first, while the clock, fakes and switches whose
  // addresses it was given still exist.
  SimulatedClock clock_;
  RateLimiter rate_limiter_;
  test::RecordingTransport transport_;
  test::RecordingPacer pacer_;
  test::CountingSequenceAllocator allocator_;
  test::RecordingFeedbackObserver feedback_;
  test::RecordingLossEstimator loss_estimator_;
  std::atomic<int> enable_audio_bw_adpt_{0};
  std::atomic<bool> enable_audio_25k_3red_nack_{false};
  test::ScriptedVideoSenderFactory video_factory_;
  test::RecordingSendObservers observers_;
  std::unique_ptr<RTPSender> sender_;
};

TEST_F(RtpSenderTest, AudioLeavesAtOnceWithoutBandwidthAdaptationAndIsStoredAsSent) {
  // A pacer is present, but adaptation is 0, so new audio bypasses it. Only the resend below goes
  // through the queue.
  CreateSender(true, true);
  SendMedia(100, PacedSender::kHighPriority);
  EXPECT_TRUE(pacer_.queued.empty());
  ASSERT_EQ(1u, transport_.packets.size());
  EXPECT_EQ(100, transport_.packets[0].SequenceNumber());
  // Stored as sent: a NACK right away finds it, the pacer gets it queued.
  sender_->OnReceivedNACK({100}, 10);
  ASSERT_EQ(1u, pacer_.queued.size());
  EXPECT_TRUE(pacer_.queued[0].retransmission);
  EXPECT_EQ(PacedSender::kNormalPriority, pacer_.queued[0].priority);
  // The NACK merely queued the packet. This call, made as the pacer would make it, puts it on the
  // wire; the true before the packet info marks it as a resend.
  EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc, 100, 0, true, PacedPacketInfo()));
  ASSERT_EQ(2u, transport_.packets.size());
  EXPECT_EQ(100, transport_.packets[1].SequenceNumber());
  StreamDataCounters rtp, rtx;
  sender_->GetDataCounters(&rtp, &rtx);
  // Resends are part of the transmitted count, so one packet sent twice gives 2 transmitted and 1
  // retransmitted.
  EXPECT_EQ(2u, rtp.transmitted.packets);
  EXPECT_EQ(1u, rtp.retransmitted.packets);
}

// A packet whose header has no room for the transport-wide number (an
// RS-FEC packet's own header) takes none: the next numbered packet follows
// the last without a gap the peer's feedback would report lost.
TEST_F(RtpSenderTest, APacketWithoutRoomForTheTransportNumberTakesNone) {
  CreateSender(false, false);
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber,
                                                   kTransportSequenceNumberId));
  transport_.extensions.Register<TransportSequenceNumber>(kTransportSequenceNumberId);
  SendMedia(100, PacedSender::kLowPriority);
  // Built without an extension map, so it has no place for any header extension, unlike packets
  // from AllocatePacket. The SSRC has to be set by hand as well.
  std::unique_ptr<rtp::PacketToSend> bare(new rtp::PacketToSend(nullptr));
  bare->SetPayloadType(kPayloadType);
  bare->SetSsrc(kSsrc);
  bare->AllocatePayload(50);
  EXPECT_TRUE(sender_->AssignSequenceNumber(bare.get()));
  EXPECT_TRUE(sender_->SendToNetwork(std::move(bare), 0, PacedSender::kLowPriority));
  SendMedia(100, PacedSender::kLowPriority);
  ASSERT_EQ(3u, transport_.packets.size());
  uint16_t first = 0, last = 0;
  EXPECT_TRUE(transport_.packets[0].GetExtension<TransportSequenceNumber>(&first));
  EXPECT_FALSE(transport_.packets[1].HasExtension<TransportSequenceNumber>());
  EXPECT_TRUE(transport_.packets[2].GetExtension<TransportSequenceNumber>(&last));
  // Had the bare packet consumed a number, this would be first + 2. The feedback observer must
  // likewise hear of two packets and not three.
  EXPECT_EQ(first + 1, last);
  EXPECT_EQ((std::vector<uint16_t>{first, last}), feedback_.added);
}

TEST_F(RtpSenderTest, AudioIsPacedAtHighPriorityWithBandwidthAdaptation) {
  // Any packet sent with this switch on and without the transport-wide extension would turn it off
  // again, so the extension is registered before the first send.
  enable_audio_bw_adpt_ = 1;
  CreateSender(true, true);
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber,
                                                   kTransportSequenceNumberId));
  transport_.extensions.Register<TransportSequenceNumber>(kTransportSequenceNumberId);
  SendMedia(100, PacedSender::kHighPriority);
  // Queued is not sent: the transport and the feedback see the packet only after TimeToSendPacket.
  // Its transport-wide number is also given out then, so the numbers follow the order on the wire.
  EXPECT_TRUE(transport_.packets.empty());
  ASSERT_EQ(1u, pacer_.queued.size());
  EXPECT_EQ(PacedSender::kHighPriority, pacer_.queued[0].priority);
  EXPECT_EQ(kSsrc, pacer_.queued[0].ssrc);
  EXPECT_EQ(100, pacer_.queued[0].sequence_number);
  EXPECT_FALSE(pacer_.queued[0].retransmission);

  EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc, 100, pacer_.queued[0].capture_time_ms, false,
                                        PacedPacketInfo()));
  ASSERT_EQ(1u, transport_.packets.size());
  uint16_t transport_sequence_number = 0;
  EXPECT_TRUE(transport_.packets[0].GetExtension<TransportSequenceNumber>(
      &transport_sequence_number));
  EXPECT_EQ(1, transport_sequence_number);
  // The transport-wide number doubles as the packet id given to the transport, which lets the send
  // time be matched with the peer's feedback.
  EXPECT_EQ(1, transport_.packet_ids[0]);
  EXPECT_EQ(std::vector<uint16_t>{1}, feedback_.added);
  ASSERT_EQ(1u, loss_estimator_.packets.size());
  EXPECT_EQ(LossBasedSentPacket::kAudio, loss_estimator_.packets[0].kind);
  EXPECT_EQ(100, loss_estimator_.packets[0].rtp_sequence_number);
  EXPECT_EQ(100, loss_estimator_.packets[0].payload_bytes);
  // Stays at 1 because the packet did carry the extension; without it the sender would have set 0.
  EXPECT_EQ(1, enable_audio_bw_adpt_.load());
  // Another SSRC or a packet no longer stored: dropped by the pacer.
  EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc + 1, 100, 0, false, PacedPacketInfo()));
  EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc, 5000, 0, false, PacedPacketInfo()));
  EXPECT_EQ(1u, transport_.packets.size());
}

// The fixture's sender has no transport-wide extension, so the first packet finds adaptation
// impossible. The values 1 and 2 go to 0, while 4 and 0 are left alone and log nothing.
TEST_F(RtpSenderTest, MissingTransportWideExtensionTurnsAudioAdaptationOffOnce) {
  struct Case {
    int before;
    int after;
    int logs;
  } cases[] = {{1, 0, 1}, {2, 0, 1}, {4, 4, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    enable_audio_bw_adpt_ = c.before;
    CreateSender(false, false);
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    SendMedia(100, PacedSender::kLowPriority);
    // The second packet already finds 0 and has nothing to change, which is why a single log line
    // is expected.
    SendMedia(100, PacedSender::kLowPriority);
    EXPECT_EQ(c.after, enable_audio_bw_adpt_.load()) << c.before;
    EXPECT_EQ(c.logs, log.Count("#audio_twcc because sfu not support audio_twcc "
                                "g_enable_audio_bw_adpt is change to 0"))
        << c.before;
  }
}

TEST_F(RtpSenderTest, LossEstimatorKindsForVideoAndRedundantPayloads) {
  CreateSender(false, false);
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber,
                                                   kTransportSequenceNumberId));
  // Both bits are needed: the first resends over RTX, the second allows stored media to be used as
  // padding.
  sender_->SetRtxStatus(RTPSender::kRtxRetransmitted | RTPSender::kRtxRedundantPayloads);
  sender_->SetRtxSsrc(kRtxSsrc);
  sender_->SetRtxPayloadType(kRtxPayloadType, kPayloadType);
  SendMedia(200, PacedSender::kLowPriority);
  // Padding budget: the stored packet goes again as a redundant payload.
  EXPECT_EQ(200u, sender_->TimeToSendPadding(200, PacedPacketInfo()));
  ASSERT_EQ(2u, loss_estimator_.packets.size());
  EXPECT_EQ(LossBasedSentPacket::kVideo, loss_estimator_.packets[0].kind);
  EXPECT_EQ(LossBasedSentPacket::kRedundant, loss_estimator_.packets[1].kind);
  EXPECT_EQ(kRtxSsrc, loss_estimator_.packets[1].ssrc);
}

TEST_F(RtpSenderTest, PayloadRegistration) {
  CreateSender(true, false);
  // Registering a type again is fine when it names the same codec. Upper or lower case does not
  // matter, and neither does the rate of 32000 against the fixture's 0. Another frequency or
  // another name for the same number is refused.
  EXPECT_EQ(0, sender_->RegisterPayload("OPUS", kPayloadType, 48000, 2, 32000));
  EXPECT_EQ(-1, sender_->RegisterPayload("opus", kPayloadType, 16000, 2, 0));
  EXPECT_EQ(-1, sender_->RegisterPayload("PCMU", kPayloadType, 48000, 2, 0));
  // Accepted but not kept as a payload entry: telephone events are remembered by the audio sender,
  // so a frame cannot be sent under type 101.
  EXPECT_EQ(0, sender_->RegisterPayload("telephone-event", 101, 8000, 1, 0));
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(sender_->CheckPayloadType(101));
  EXPECT_TRUE(log.Contains("Payload type 101 not registered."));
  EXPECT_FALSE(sender_->CheckPayloadType(-3));
  EXPECT_TRUE(log.Contains("Invalid payload_type -3."));
  EXPECT_EQ(0, sender_->DeRegisterSendPayload(kPayloadType));
  // The first call removed the entry, so the second has nothing to remove and reports it.
  EXPECT_EQ(-1, sender_->DeRegisterSendPayload(kPayloadType));
}

TEST_F(RtpSenderTest, SendingMediaOffRefusesSequenceNumbersAndLogs) {
  CreateSender(true, false);
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  sender_->SetSendingMediaStatus(false);
  // The text is compared as it stands, so this string and the log line in the sender have to be
  // changed together.
  EXPECT_TRUE(log.Contains("SendingMedia changed (auido), enable=0"));
  std::unique_ptr<rtp::PacketToSend> packet = sender_->AllocatePacket();
  EXPECT_FALSE(sender_->AssignSequenceNumber(packet.get()));
  // With media off the pacer is still answered true, so it lets the entry go instead of keeping it
  // queued.
  EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc, 100, 0, false, PacedPacketInfo()));
}

TEST_F(RtpSenderTest, TransportFailureStillStoresForNacks) {
  CreateSender(false, false);
  // The fake counts sendings from 1, so the first one fails and the resend after it succeeds. A
  // failed sending is not recorded, which is why one packet is expected in the end.
  transport_.failing = {1};
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  EXPECT_FALSE(sender_->SendToNetwork(MediaPacket(100), 1, PacedSender::kLowPriority));
  EXPECT_TRUE(log.Contains("Transport failed to send packet."));
  // The packet is stored although the transport refused it. To the peer it is simply lost, and a
  // NACK can still repair that.
  sender_->OnReceivedNACK({100}, 10);
  ASSERT_EQ(1u, transport_.packets.size());
  EXPECT_EQ(100, transport_.packets[0].SequenceNumber());
}

TEST_F(RtpSenderTest, NackResendsTheOthersWhenOneIsRateRefused) {
  CreateSender(false, false);
  SendMedia(100, PacedSender::kLowPriority);
  SendMedia(1200, PacedSender::kLowPriority);
  SendMedia(100, PacedSender::kLowPriority);
  transport_.packets.clear();
  // The window starts empty; then there is room for the small resends, not
  // for the large one.
  ASSERT_TRUE(rate_limiter_.TryUseRate(0));
  clock_.AdvanceTimeMilliseconds(900);
  // 3200 bits a second is 400 bytes. Two resends of a little over 100 bytes fit, one of more than
  // 1200 does not.
  rate_limiter_.SetMaxRate(8 * 400);
  sender_->OnReceivedNACK({100, 101, 102}, 10);
  // A refusal skips that packet only. Stopping at 101 would leave 102 unanswered although there
  // was room for it.
  ASSERT_EQ(2u, transport_.packets.size());
  EXPECT_EQ(100, transport_.packets[0].SequenceNumber());
  EXPECT_EQ(102, transport_.packets[1].SequenceNumber());
}

TEST_F(RtpSenderTest, NackFloodStaysWithinTheRetransmissionRate) {
  CreateSender(false, false);
  // The history must hold all 1000 packets, numbers 100 to 1099, or most of the flood would find
  // nothing to resend.
  sender_->SetStorePacketsStatus(true, 1000);
  std::vector<uint16_t> all;
  for (int i = 0; i < 1000; ++i) {
    SendMedia(100, PacedSender::kLowPriority);
    all.push_back(static_cast<uint16_t>(100 + i));
  }
  transport_.packets.clear();
  constexpr uint32_t kMaxRateBps = 80000;
  // Set only after the media has gone out and been forgotten by the transport, so that the bytes
  // measured below are resends.
  rate_limiter_.SetMaxRate(kMaxRateBps);
  constexpr int64_t kFloodMs = 2000;
  const size_t bytes = test::FloodedResendBytes(sender_.get(), &clock_, &transport_, all, kFloodMs);
  EXPECT_GT(bytes, 0u);
  EXPECT_LE(bytes, kMaxRateBps / 8 * (kFloodMs + 1000) / 1000);
}

TEST_F(RtpSenderTest, SecondNackWithinTheCallRttGetsNothing) {
  CreateSender(false, false);
  SendMedia(100, PacedSender::kLowPriority);
  // This global value takes the place of the 80 passed with the NACK. The wait before another
  // resend is then 200 + 5 ms: at 204 ms the request gets nothing, at 205 ms it is answered. With
  // 80 it would already have been answered at the first try.
  global_twcc_rtt = 200;
  sender_->OnReceivedNACK({100}, 80);
  EXPECT_EQ(2u, transport_.packets.size());
  clock_.AdvanceTimeMilliseconds(204);
  sender_->OnReceivedNACK({100}, 80);
  EXPECT_EQ(2u, transport_.packets.size());
  clock_.AdvanceTimeMilliseconds(1);
  sender_->OnReceivedNACK({100}, 80);
  EXPECT_EQ(3u, transport_.packets.size());
}

TEST_F(RtpSenderTest, FailedResendsAreLoggedOncePerMinuteWithTheirCount) {
  CreateSender(false, false);
  SendMedia(100, PacedSender::kLowPriority);
  transport_.failing.clear();
  // The original sending is number 1 and succeeds; numbers 2 to 19 fail, which covers the resends
  // made below.
  for (int i = 2; i < 20; ++i) transport_.failing.push_back(i);
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  for (int i = 0; i < 3; ++i) {
    // The NACKs come 20, 40 and 60 seconds after the start. The minute is complete at the third,
    // so the line appears then and carries a count of 3.
    clock_.AdvanceTimeMilliseconds(20000);
    sender_->OnReceivedNACK({100}, 10);
  }
  // The count follows the first part of the message without a space, and 10 is the round-trip time
  // passed to OnReceivedNACK.
  EXPECT_EQ(1, log.Count("Failed resending RTP packet sn 100 av_rtt 10Failed resending RTP count3"));
}

TEST_F(RtpSenderTest, RtxPacketCarriesTheOriginalNumberBeforeThePayload) {
  CreateSender(false, false);
  sender_->SetRtxStatus(RTPSender::kRtxRetransmitted);
  sender_->SetRtxSsrc(kRtxSsrc);
  sender_->SetRtxPayloadType(kRtxPayloadType, kPayloadType);
  SendMedia(1000, PacedSender::kLowPriority);
  sender_->OnReceivedNACK({100}, 10);
  ASSERT_EQ(2u, transport_.packets.size());
  const rtp::Packet& original = transport_.packets[0];
  const rtp::Packet& rtx = transport_.packets[1];
  EXPECT_EQ(kRtxSsrc, rtx.Ssrc());
  EXPECT_EQ(kRtxPayloadType, rtx.PayloadType());
  // Two bytes longer than the original, since RTX puts the original sequence number in front of
  // the payload. The RTX header has its own number, and the receiver needs this one to fill the
  // right gap.
  ASSERT_EQ(1002u, rtx.PayloadSize());
  EXPECT_EQ(100, ByteReader<uint16_t>::ReadBigEndian(rtx.Payload().data));
  EXPECT_TRUE(std::equal(original.Payload().data, original.Payload().data + 1000,
                         rtx.Payload().data + 2));
  EXPECT_EQ(original.Timestamp(), rtx.Timestamp());
  // No mapping: nothing is built.
  kiv_test::CapturingLogSink log;
  // A negative type is logged and adds no mapping. Type 0 was not mapped either, so BuildRtxPacket
  // below answers null instead of making a packet.
  sender_->SetRtxPayloadType(-1, 0);
  EXPECT_TRUE(log.Contains("Invalid RTX payload type: -1."));
  std::unique_ptr<rtp::PacketToSend> other = sender_->AllocatePacket();
  other->SetPayloadType(0);
  EXPECT_EQ(nullptr, sender_->BuildRtxPacket(*other));
  EXPECT_TRUE(log.Contains("BuildRtxPacket rtx_payload_type_map_ can not find payload type for 0"));
}

TEST_F(RtpSenderTest, PendingAudioResendsKeepTheNewestThirty) {
  CreateSender(true, true);
  // The packets get the numbers 100 to 130, one more than the 30 resends that are kept waiting.
  for (int i = 0; i < 31; ++i) SendMedia(50, PacedSender::kHighPriority);
  std::vector<uint16_t> all;
  for (uint16_t s = 100; s < 131; ++s) all.push_back(s);
  sender_->OnReceivedNACK(all, 10);
  // The pacer holds all 31 requests, since dropping the oldest pending resend does not withdraw
  // its entry from the pacer. The sender has to cope with being asked for it.
  ASSERT_EQ(31u, pacer_.queued.size());
  transport_.packets.clear();
  // The oldest was dropped: answered true without sending.
  EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc, 100, 0, true, PacedPacketInfo()));
  EXPECT_TRUE(transport_.packets.empty());
  EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc, 101, 0, true, PacedPacketInfo()));
  ASSERT_EQ(1u, transport_.packets.size());
  EXPECT_EQ(101, transport_.packets[0].SequenceNumber());
  // Sent once: the entry is gone.
  EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc, 101, 0, true, PacedPacketInfo()));
  EXPECT_EQ(1u, transport_.packets.size());
}

TEST_F(RtpSenderTest, AudioPaddingOfTwentyBytesIsOneFiftyBytePacket) {
  CreateSender(true, false);
  SendMedia(100, PacedSender::kHighPriority);
  // Audio padding has a minimum of 50 bytes, so a budget of 20 is exceeded and the answer reports
  // what was really sent.
  EXPECT_EQ(50u, sender_->TimeToSendPadding(20, PacedPacketInfo()));
  ASSERT_EQ(2u, transport_.packets.size());
  EXPECT_EQ(50u, transport_.packets[1].PaddingSize());
  EXPECT_EQ(0u, transport_.packets[1].PayloadSize());
  // Audio padding without RTX travels in the media stream and takes the next media number, 101.
  EXPECT_EQ(101, transport_.packets[1].SequenceNumber());
}

TEST_F(RtpSenderTest, PaddingUnderThreeRedNackTakesNumbersOfItsOwn) {
  enable_audio_25k_3red_nack_ = true;
  CreateSender(true, false);
  SendMedia(100, PacedSender::kHighPriority);
  // Padding has its own payload type in this mode, so a receiver can tell it from media although
  // it uses the same number sequence. The two packets take 101 and 102, and the media after them
  // takes 103.
  sender_->TimeToSendPadding(50, PacedPacketInfo());
  sender_->TimeToSendPadding(50, PacedPacketInfo());
  SendMedia(100, PacedSender::kHighPriority);
  ASSERT_EQ(4u, transport_.packets.size());
  EXPECT_EQ(RTPSender::kPaddingPayloadTypeFor3RedNack, transport_.packets[1].PayloadType());
  EXPECT_EQ(RTPSender::kPaddingPayloadTypeFor3RedNack, transport_.packets[2].PayloadType());
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(100 + i, transport_.packets[i].SequenceNumber());
}

TEST_F(RtpSenderTest, VideoPaddingWithoutRtxWaitsForAFrameEnd) {
  CreateSender(false, false);
  // No marker, so the frame is still open. Padding shares the media numbers here and would land in
  // the middle of the frame, so the answer is 0 until a packet with the marker has gone out.
  EXPECT_TRUE(sender_->SendToNetwork(MediaPacket(100, false), 1, PacedSender::kLowPriority));
  EXPECT_EQ(0u, sender_->TimeToSendPadding(500, PacedPacketInfo()));
  EXPECT_TRUE(sender_->SendToNetwork(MediaPacket(100, true), 1, PacedSender::kLowPriority));
  // Padding is sent in packets of full length, so 500 is rounded up to three of them and the
  // answer is more than was asked for.
  EXPECT_EQ(3u * RTPSender::kMaxPaddingLength, sender_->TimeToSendPadding(500, PacedPacketInfo()));
}

TEST_F(RtpSenderTest, RtxPaddingNeedsAnRtxSsrc) {
  CreateSender(false, false);
  sender_->SetRtxStatus(RTPSender::kRtxRetransmitted);
  sender_->SetRtxPayloadType(kRtxPayloadType, kPayloadType);
  SendMedia(100, PacedSender::kLowPriority);
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  // RTX is on, but there is no stream to send on, so nothing goes out and the answer is 0. Once
  // the SSRC is set, the same budget gives one full padding packet on it.
  EXPECT_EQ(0u, sender_->TimeToSendPadding(100, PacedPacketInfo()));
  EXPECT_TRUE(log.Contains("RTX SSRC unset."));
  sender_->SetRtxSsrc(kRtxSsrc);
  EXPECT_EQ(RTPSender::kMaxPaddingLength, sender_->TimeToSendPadding(100, PacedPacketInfo()));
  EXPECT_EQ(kRtxSsrc, transport_.packets.back().Ssrc());
}

// A started video stream that has sent no media (a call's video with no
// frames) pads only for a probe; once its media flows, padding holds its rate.
TEST_F(RtpSenderTest, RtxPaddingBeforeTheFirstMediaPacketIsOnlyForAProbe) {
  CreateSender(false, false);
  // The feedback observer is told only about packets with a transport-wide number, so added_bytes
  // below needs this extension.
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber,
                                                   kTransportSequenceNumberId));
  sender_->SetRtxStatus(RTPSender::kRtxRetransmitted);
  sender_->SetRtxSsrc(kRtxSsrc);
  sender_->SetRtxPayloadType(kRtxPayloadType, kPayloadType);
  const PacedPacketInfo probe(1000000, 1, 5, 1000);
  // The same budget is tried twice, and only the packet info differs: the ordinary one gets
  // nothing before media has flowed, the probe gets three packets.
  EXPECT_EQ(0u, sender_->TimeToSendPadding(500, PacedPacketInfo()));
  EXPECT_TRUE(transport_.packets.empty());
  EXPECT_EQ(3u * RTPSender::kMaxPaddingLength, sender_->TimeToSendPadding(500, probe));
  ASSERT_EQ(3u, transport_.packets.size());
  EXPECT_EQ(kRtxSsrc, transport_.packets.back().Ssrc());
  // The congestion controller notes each with its padding: a probe of
  // padding alone is measured by what it carried.
  EXPECT_EQ(std::vector<size_t>(3, RTPSender::kMaxPaddingLength), feedback_.added_bytes);

  SendMedia(100, PacedSender::kLowPriority);
  EXPECT_EQ(3u * RTPSender::kMaxPaddingLength, sender_->TimeToSendPadding(500, PacedPacketInfo()));
  // Three from the probe, one of media, and three of ordinary padding that the media packet has
  // made possible.
  EXPECT_EQ(7u, transport_.packets.size());
}

TEST_F(RtpSenderTest, VideoFramesGoToTheVideoSenderWithTheirCodecAndCounts) {
  CreateSender(false, false);
  ASSERT_EQ(0, sender_->RegisterPayload("H264", 100, 90000, 0, 0));
  // The video sender is made while the RTPSender is constructed, so it can be looked up right
  // after CreateSender.
  test::ScriptedVideoSender* video = video_factory_.made;
  ASSERT_NE(nullptr, video);
  sender_->SetTimestampOffset(1000);
  const uint8_t frame[10] = {};
  uint32_t frame_id = 0;
  // Frame type 3 is counted as a key frame and 4 as a delta frame. The frame id given back is the
  // timestamp with its offset, 1000 + 90 = 1090; a caller that does not need it passes null.
  EXPECT_TRUE(sender_->SendOutgoingData(3, 100, 90, 5, frame, sizeof(frame), nullptr, nullptr, &frame_id));
  EXPECT_TRUE(sender_->SendOutgoingData(4, 100, 180, 6, frame, sizeof(frame), nullptr, nullptr, nullptr));
  // An empty frame is taken and never reaches the video sender.
  EXPECT_TRUE(sender_->SendOutgoingData(4, 100, 270, 7, frame, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(1090u, frame_id);
  ASSERT_EQ(2u, video->frames.size());
  EXPECT_EQ(kRtpVideoH264, video->frames[0].video_type);
  EXPECT_EQ(1180u, video->frames[1].rtp_timestamp);
  EXPECT_EQ(6, video->frames[1].capture_time_ms);
  // Two reports for three calls: the empty frame is not counted.
  ASSERT_EQ(2u, observers_.frame_counts.size());
  EXPECT_EQ(1, observers_.frame_counts[1].key_frames);
  EXPECT_EQ(1, observers_.frame_counts[1].delta_frames);
  // The video sender's refusal is the sender's answer.
  video->result = false;
  EXPECT_FALSE(sender_->SendOutgoingData(4, 100, 360, 8, frame, sizeof(frame), nullptr, nullptr, nullptr));
}

// A frame asking for a new playout delay puts the extension on every packet
// until a report block shows the remote got past the frame's first packet.
TEST_F(RtpSenderTest, PlayoutDelayOfAFrameTravelsUntilAReportAcknowledgesIt) {
  CreateSender(false, false);
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionPlayoutDelay, 6));
  const uint8_t frame[10] = {};
  RTPVideoHeader header;
  // A header that asks for no delay leaves the extension off, as the check on a newly allocated
  // packet shows.
  EXPECT_TRUE(sender_->SendOutgoingData(3, kPayloadType, 90, 5, frame, sizeof(frame), nullptr, &header, nullptr));
  PlayoutDelay delay;
  EXPECT_FALSE(sender_->AllocatePacket()->GetExtension<PlayoutDelayLimits>(&delay));

  header.playout_delay_min_ms = 100;
  header.playout_delay_max_ms = 400;
  // Read before the frame is sent, because this is the number its first packet will take and the
  // one the sender compares reports with.
  const uint16_t first_packet = sender_->SequenceNumber();
  EXPECT_TRUE(sender_->SendOutgoingData(4, kPayloadType, 180, 6, frame, sizeof(frame), nullptr, &header, nullptr));
  ASSERT_TRUE(sender_->AllocatePacket()->GetExtension<PlayoutDelayLimits>(&delay));
  EXPECT_EQ((PlayoutDelay{100, 400}), delay);

  RTCPReportBlock block;
  block.source_ssrc = kSsrc;
  // Reaching the first packet is not enough, so the extension stays. It goes away when the
  // reported number is greater, here first_packet + 1.
  block.extended_highest_sequence_number = first_packet;
  sender_->OnReceivedRtcpReportBlocks({block});
  EXPECT_TRUE(sender_->AllocatePacket()->GetExtension<PlayoutDelayLimits>(&delay));
  block.extended_highest_sequence_number = first_packet + 1;
  sender_->OnReceivedRtcpReportBlocks({block});
  EXPECT_FALSE(sender_->AllocatePacket()->GetExtension<PlayoutDelayLimits>(&delay));
}

// A timing frame's packets carry the time from capture to the network in the
// pacer-exit field, sent at once or from the pacer, up to 65535 ms.
TEST_F(RtpSenderTest, TimingFramePacketsRecordTheirPacerExit) {
  // The same two packets are sent directly and through the pacer, and both ways have to record the
  // same times. The transport is cleared because both rounds read packets 0 and 1.
  for (bool paced : {false, true}) {
    transport_.packets.clear();
    CreateSender(false, paced);
    ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionVideoTiming, 8));
    transport_.extensions.Register<VideoTimingExtension>(8);
    // The second wait does not fit the 16-bit field. It has to stop at 65535; wrapping round would
    // give 70000 - 65536 = 4464, a believable but wrong delay.
    for (int64_t waited_ms : {30, 70000}) {
      // The extension goes in before the payload.
      std::unique_ptr<rtp::PacketToSend> packet = sender_->AllocatePacket();
      VideoSendTiming timing;
      timing.encode_finish_delta_ms = 7;
      ASSERT_TRUE(packet->SetExtension<VideoTimingExtension>(timing));
      packet->SetPayloadType(kPayloadType);
      packet->set_capture_time_ms(clock_.TimeInMilliseconds());
      packet->AllocatePayload(100);
      ASSERT_TRUE(sender_->AssignSequenceNumber(packet.get()));
      // Kept now because the packet is moved away by SendToNetwork, and the paced round needs its
      // number afterwards.
      const uint16_t sequence_number = packet->SequenceNumber();
      // The time passes between capture and sending, so this is the value the pacer-exit field has
      // to show.
      clock_.AdvanceTimeMilliseconds(waited_ms);
      EXPECT_TRUE(sender_->SendToNetwork(std::move(packet), 1, PacedSender::kLowPriority));
      if (paced) EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc, sequence_number, 0, false, PacedPacketInfo()));
    }
    ASSERT_EQ(2u, transport_.packets.size()) << paced;
    VideoSendTiming sent;
    ASSERT_TRUE(transport_.packets[0].GetExtension<VideoTimingExtension>(&sent));
    EXPECT_EQ(30, sent.pacer_exit_delta_ms) << paced;
    // Writing the exit time must leave the other fields of the extension as the encoder side set
    // them.
    EXPECT_EQ(7, sent.encode_finish_delta_ms);
    ASSERT_TRUE(transport_.packets[1].GetExtension<VideoTimingExtension>(&sent));
    EXPECT_EQ(65535, sent.pacer_exit_delta_ms) << paced;
  }
}

TEST_F(RtpSenderTest, VideoWithoutAVideoSenderFactoryIsRefused) {
  RTPSender::Config config;
  config.clock = &clock_;
  config.outgoing_transport = &transport_;
  // Has just a clock and a transport. Without a factory there is no video sender, so each call
  // that depends on one reports failure in its own way: false for a frame, -1 for the
  // retransmission setting and false for the FEC parameters.
  RTPSender sender(config);
  sender.SetSSRC(kSsrc);
  ASSERT_EQ(0, sender.RegisterPayload("VP8", kPayloadType, 90000, 0, 0));
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  const uint8_t frame[10] = {};
  EXPECT_FALSE(sender.SendOutgoingData(3, kPayloadType, 0, 0, frame, sizeof(frame), nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.Contains("Video sender: no video sender factory was given: frame not sent."));
  EXPECT_EQ(-1, sender.SelectiveRetransmissions());
  EXPECT_FALSE(sender.SetFecParameters(FecProtectionParams(), FecProtectionParams()));
  EXPECT_TRUE(transport_.packets.empty());
}

TEST_F(RtpSenderTest, FecConfigurationReachesTheVideoSenderAndCountsFecPackets) {
  CreateSender(false, false);
  // This callback is registered on its own; the observers given in the config do not include it.
  sender_->RegisterRtpStatisticsCallback(&observers_);
  test::ScriptedVideoSender* video = video_factory_.made;
  sender_->SetRsfecConfig(127, 125);
  sender_->SetUlpfecConfig(127, 124);
  FecProtectionParams key;
  key.fec_rate = 77;
  // The second argument is the one for key frames, so only it gets a rate that can be recognised.
  EXPECT_TRUE(sender_->SetFecParameters(FecProtectionParams(), key));
  EXPECT_EQ((std::pair<int, int>{127, 125}), video->rsfec_config);
  EXPECT_EQ((std::pair<int, int>{127, 124}), video->ulpfec_config);
  EXPECT_EQ(77, video->key_params.fec_rate);
  EXPECT_EQ(0, sender_->SetSelectiveRetransmissions(2));
  EXPECT_EQ(2, sender_->SelectiveRetransmissions());
  // RED packets whose block is ULPFEC or RS-FEC count as FEC; plain RED
  // media does not.
  ASSERT_EQ(0, sender_->RegisterPayload("red", 127, 90000, 0, 0));
  // 124 and 125 are the ULPFEC and RS-FEC types configured above. 96 stands for media inside RED,
  // which counts as a packet but not as FEC: 3 transmitted, 2 of them FEC.
  for (uint8_t block_type : {124, 125, 96}) {
    std::unique_ptr<rtp::PacketToSend> packet = MediaPacket(20);
    packet->SetPayloadType(127);
    // The first payload byte of a RED packet names the type of the block inside. Allocating again
    // replaces the patterned payload that MediaPacket made.
    packet->AllocatePayload(20)[0] = block_type;
    ASSERT_TRUE(sender_->SendToNetwork(std::move(packet), 0, PacedSender::kLowPriority));
  }
  StreamDataCounters rtp, rtx;
  sender_->GetDataCounters(&rtp, &rtx);
  EXPECT_EQ(2u, rtp.fec.packets);
  EXPECT_EQ(3u, rtp.transmitted.packets);
  EXPECT_EQ(3u, observers_.last_counters.transmitted.packets);
}

TEST_F(RtpSenderTest, RsfecPacketsAreTheirOwnKindForTheLossEstimator) {
  CreateSender(false, false);
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber,
                                                   kTransportSequenceNumberId));
  sender_->SetRsfecConfig(127, 125);
  std::unique_ptr<rtp::PacketToSend> packet = MediaPacket(20);
  packet->SetPayloadType(127);
  // Has to equal the second number given to SetRsfecConfig. The outer type 127 says only that this
  // is RED, so the kind must come from this byte.
  packet->AllocatePayload(20)[0] = 125;
  ASSERT_TRUE(sender_->SendToNetwork(std::move(packet), 0, PacedSender::kLowPriority));
  ASSERT_EQ(1u, loss_estimator_.packets.size());
  EXPECT_EQ(LossBasedSentPacket::kRsfec, loss_estimator_.packets[0].kind);
}

TEST_F(RtpSenderTest, VideoSenderHearsTheNetworkParametersOfEveryNumberedPacket) {
  CreateSender(false, true);
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber,
                                                   kTransportSequenceNumberId));
  // The fake feedback gives these values back when a numbered packet is added, and they must
  // arrive at the video sender unchanged.
  feedback_.network_parameters.bitrate_bps = 300000;
  feedback_.network_parameters.rtt_ms = 42;
  SendMedia(100, PacedSender::kLowPriority);
  EXPECT_TRUE(video_factory_.made->network_parameters.empty());  // Still in the pacer.
  ASSERT_TRUE(sender_->TimeToSendPacket(kSsrc, 100, 0, false, PacedPacketInfo()));
  ASSERT_EQ(1u, video_factory_.made->network_parameters.size());
  EXPECT_EQ(300000u, video_factory_.made->network_parameters[0].bitrate_bps);
  EXPECT_EQ(42, video_factory_.made->network_parameters[0].rtt_ms);
}

TEST_F(RtpSenderTest, FlexfecPacketsArePacedFromTheirOwnHistory) {
  constexpr uint32_t kFlexfecSsrc = 0x0F0F0F0F;
  // Has to be set before CreateSender, since the video sender is made there.
  video_factory_.flexfec_ssrc = kFlexfecSsrc;
  CreateSender(false, true);
  std::unique_ptr<rtp::PacketToSend> fec = MediaPacket(30);
  // The packet keeps number 100 from the media counter but belongs to another stream. Only the
  // SSRC decides in which history it is stored and looked up.
  fec->SetSsrc(kFlexfecSsrc);
  ASSERT_TRUE(sender_->SendToNetwork(std::move(fec), 0, PacedSender::kLowPriority));
  // Not in the media history: the media SSRC does not find it.
  EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc, 100, 0, false, PacedPacketInfo()));
  EXPECT_TRUE(transport_.packets.empty());
  EXPECT_TRUE(sender_->TimeToSendPacket(kFlexfecSsrc, 100, 0, false, PacedPacketInfo()));
  ASSERT_EQ(1u, transport_.packets.size());
  EXPECT_EQ(kFlexfecSsrc, transport_.packets[0].Ssrc());
  // Any other SSRC: nothing, and the pacer drops it.
  EXPECT_TRUE(sender_->TimeToSendPacket(kSsrc + 7, 100, 0, false, PacedPacketInfo()));
  EXPECT_EQ(1u, transport_.packets.size());
}

TEST_F(RtpSenderTest, SendDelayIsTheRoundedAverageAndMaximumOverOneSecond) {
  CreateSender(true, false);
  // Capture times give delays 10, 11 and then, a second later, 30.
  struct Step {
    int64_t advance_ms;
    int64_t delay_ms;
    int expected_average;
    int expected_max;
  };
  // Worked through: 10 alone; 10 and 11 average 10.5, rounded up to 11; at 1005 ms the first has
  // expired while the second, exactly 1000 ms old, still counts, so (11 + 30) / 2 = 20.5 gives 21;
  // 1 ms later it has expired too, and two delays of 30 remain.
  const Step steps[] = {{0, 10, 10, 10}, {5, 11, 11, 11}, {1000, 30, 21, 30}, {1, 30, 30, 30}};
  for (const Step& step : steps) {
    clock_.AdvanceTimeMilliseconds(step.advance_ms);
    std::unique_ptr<rtp::PacketToSend> packet = MediaPacket(10);
    // Replaces the capture time set by MediaPacket with one in the past, so the sender measures
    // exactly the delay of this step.
    packet->set_capture_time_ms(clock_.TimeInMilliseconds() - step.delay_ms);
    ASSERT_TRUE(sender_->SendToNetwork(std::move(packet), 1, PacedSender::kHighPriority));
    ASSERT_FALSE(observers_.delays.empty());
    EXPECT_EQ(step.expected_average, observers_.delays.back().average_ms) << step.advance_ms;
    EXPECT_EQ(step.expected_max, observers_.delays.back().max_ms) << step.advance_ms;
  }
}

TEST_F(RtpSenderTest, ObserversHearSentPacketsOverheadAndBitrates) {
  CreateSender(false, true);
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber,
                                                   kTransportSequenceNumberId));
  SendMedia(100, PacedSender::kLowPriority);
  SendMedia(100, PacedSender::kLowPriority);
  PacedPacketInfo probe;
  // Marks the first packet as part of probe cluster 7. The event log must receive that number with
  // the header, and -1 for packets outside a probe.
  probe.probe_cluster_id = 7;
  ASSERT_TRUE(sender_->TimeToSendPacket(kSsrc, 100, 0, false, probe));
  ASSERT_TRUE(sender_->TimeToSendPacket(kSsrc, 101, 0, false, PacedPacketInfo()));
  // Resends are no new media packets for the send-packet observer.
  clock_.AdvanceTimeMilliseconds(10);
  sender_->OnReceivedNACK({100, 101}, 0);
  ASSERT_TRUE(sender_->TimeToSendPacket(kSsrc, 100, 0, true, PacedPacketInfo()));
  ASSERT_TRUE(sender_->TimeToSendPacket(kSsrc, 101, 0, true, PacedPacketInfo()));
  // Four packets went out, but only the first two were new media. The event log further down does
  // count the resends.
  ASSERT_EQ(2u, observers_.sent_packets.size());
  EXPECT_EQ(1, observers_.sent_packets[0].packet_id);
  EXPECT_EQ(kSsrc, observers_.sent_packets[1].ssrc);
  // One overhead report: the header size never changed.
  ASSERT_EQ(1u, observers_.overheads.size());
  EXPECT_EQ(transport_.packets[0].HeadersSize(), observers_.overheads[0]);
  ASSERT_EQ(4u, observers_.logged_headers.size());
  EXPECT_EQ(7, observers_.logged_headers[0].second);
  EXPECT_EQ(-1, observers_.logged_headers[1].second);
  clock_.AdvanceTimeMilliseconds(500);
  sender_->ProcessBitrate();
  ASSERT_EQ(1u, observers_.bitrates.size());
  // The total includes the resends as well as the originals, so it has to be larger than the
  // resend rate.
  EXPECT_GT(observers_.bitrates[0].total, observers_.bitrates[0].retransmit);
  EXPECT_GT(observers_.bitrates[0].retransmit, 0u);
  EXPECT_EQ(kSsrc, observers_.bitrates[0].ssrc);
}

TEST_F(RtpSenderTest, RtpStateRoundTripsAndRtxStateKeepsOnlyItsNumber) {
  CreateSender(true, false);
  // Each field gets a value of its own, so two fields swapped on the way in or out would show up.
  RtpStateRecord state;
  state.sequence_number = 4000;
  state.start_timestamp = 77;
  state.timestamp = 8000;
  state.capture_time_ms = 123;
  state.last_timestamp_time_ms = 456;
  state.media_has_been_sent = true;
  sender_->SetRtpState(state);
  const RtpStateRecord read = sender_->GetRtpState();
  EXPECT_EQ(4000, read.sequence_number);
  EXPECT_EQ(77u, read.start_timestamp);
  EXPECT_EQ(8000u, read.timestamp);
  EXPECT_EQ(123, read.capture_time_ms);
  EXPECT_EQ(456, read.last_timestamp_time_ms);
  EXPECT_TRUE(read.media_has_been_sent);
  // A forced number survives a new SSRC.
  sender_->SetSSRC(kSsrc + 1);
  EXPECT_EQ(4000, sender_->SequenceNumber());
  RtpStateRecord rtx;
  rtx.sequence_number = 9;
  rtx.start_timestamp = 5;
  sender_->SetRtxRtpState(rtx);
  EXPECT_EQ(9, sender_->GetRtxRtpState().sequence_number);
  // The 5 given with the RTX state is ignored. Both streams share one start timestamp, so the 77
  // of the media state is read back.
  EXPECT_EQ(77u, sender_->GetRtxRtpState().start_timestamp);
}

}  // namespace
}  // namespace webrtc
