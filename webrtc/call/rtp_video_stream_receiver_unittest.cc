#include "webrtc/call/rtp_video_stream_receiver.h"

#include <string.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/api/call/transport.h"
#include "webrtc/modules/video_coding/test/x264_access_units.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/call/h264_rtp_packets_for_test.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kRemoteSsrc = 0x1234;
constexpr uint32_t kRtxSsrc = 0x5678;
constexpr int kH264Pt = 96;
constexpr int kRtxPt = 97;
constexpr int kRedPt = 116;
constexpr int kUlpfecPt = 117;

class SilentRtcpTransport : public Transport {
 public:
  bool SendRtp(const uint8_t*, size_t, const PacketOptions&) override { return true; }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

class ModuleListThread : public ProcessThread {
 public:
  void Start() override {}
  void Stop() override {}
  void WakeUp(Module*) override {}
  void PostTask(std::unique_ptr<rtc::QueuedTask>) override {}
  void RegisterModule(Module* module, const rtc::Location&) override { modules.insert(module); }
  void DeRegisterModule(Module* module) override { modules.erase(module); }
  std::set<Module*> modules;
};

// The stream's side: NACK lists, key-frame requests and complete frames.
class ReceiverOwner : public NackListSender, public KeyFrameRequester, public ResolvedFrameCallback {
 public:
  void SendNackList(const std::vector<uint16_t>& sequence_numbers) override {
    nacked.insert(sequence_numbers.begin(), sequence_numbers.end());
  }
  void RequestKeyFrame() override { ++key_frame_requests; }
  void SendLtrRecoveryRequest(uint64_t) override {}
  int IdrNumber() override { return 0; }
  int LastCorrectFrameNumber() override { return -1; }
  void OnResolvedFrame(std::unique_ptr<FrameObject> frame) override {
    const uint8_t* data = frame->image.buffer.get();
    frames[frame->Timestamp()] = Bytes(data, data + frame->size());
    delayed_by_retransmission[frame->Timestamp()] = frame->delayed_by_retransmission();
    picture_ids.push_back(frame->picture_id);
  }

  std::set<uint16_t> nacked;
  int key_frame_requests = 0;
  std::map<uint32_t, Bytes> frames;  // By RTP timestamp.
  std::map<uint32_t, bool> delayed_by_retransmission;
  std::vector<uint16_t> picture_ids;
};

VideoReceiveStream::Config ReceiverConfig() {
  VideoReceiveStream::Config config;
  config.rtp.remote_ssrc = kRemoteSsrc;
  config.rtp.local_ssrc = 0x9999;
  config.rtp.rtx_ssrc = kRtxSsrc;
  config.rtp.rtx_payload_types[kH264Pt] = kRtxPt;
  config.rtp.nack.rtp_history_ms = 1000;
  return config;
}

VideoReceiveStream::Config ReceiverFecConfig(int rsfec_payload_type) {
  VideoReceiveStream::Config config = ReceiverConfig();
  config.rtp.ulpfec.red_payload_type = kRedPt;
  config.rtp.ulpfec.ulpfec_payload_type = kUlpfecPt;
  config.rtp.rsfec.rsfec_payload_type = rsfec_payload_type;
  return config;
}

VideoCodecSettings H264ReceiveCodec() {
  VideoCodecSettings codec;
  codec.codec_type = kVideoCodecH264;
  strcpy(codec.payload_name, "H264");
  codec.payload_type = kH264Pt;
  return codec;
}

class RtpVideoStreamReceiverTest : public ::testing::Test {
 protected:
  explicit RtpVideoStreamReceiverTest(VideoReceiveStream::Config config = ReceiverConfig())
      : config_(std::move(config)) {}

  void Build() {
    RtpVideoStreamReceiver::Dependencies deps;
    deps.clock = &clock_;
    deps.rtcp_transport = &transport_;
    deps.config = &config_;
    deps.process_thread = &process_thread_;
    deps.nack_sender = &stream_;
    deps.keyframe_request_sender = &stream_;
    deps.complete_frame_callback = &stream_;
    receiver_ = std::make_unique<RtpVideoStreamReceiver>(deps);
    ASSERT_TRUE(receiver_->AddReceiveCodec(H264ReceiveCodec(), {}));
    receiver_->StartReceiving();
  }
  void Deliver(const Bytes& packet, bool recovered = false) {
    rtp::ReceivedPacket parsed;
    ASSERT_TRUE(parsed.Parse(packet.data(), packet.size()));
    parsed.set_arrival_time_ms(clock_.TimeInMilliseconds());
    parsed.set_recovered(recovered);
    receiver_->OnRtpPacket(parsed);
  }
  void RunProcessModules() {
    for (Module* module : process_thread_.modules) module->Process();
  }

  SimulatedClock clock_{100000000};
  SilentRtcpTransport transport_;
  ModuleListThread process_thread_;
  ReceiverOwner stream_;
  VideoReceiveStream::Config config_;
  std::unique_ptr<RtpVideoStreamReceiver> receiver_;
};

// x264's units without their access unit delimiters.
std::vector<Bytes> WithoutDelimiters(std::vector<Bytes> units) {
  for (Bytes& unit : units) {
    Bytes kept;
    for (const H264Nal& nal : SplitAnnexB(unit)) {
      if ((unit[nal.offset] & 0x1F) == 9) continue;
      kept.insert(kept.end(), {0, 0, 0, 1});
      kept.insert(kept.end(), unit.begin() + nal.offset, unit.begin() + nal.offset + nal.size);
    }
    unit = kept;
  }
  return units;
}

// Joins the NAL units of an Annex B stream without their start codes: the
// receiver writes its own start codes, x264 uses three- and four-byte ones.
std::vector<Bytes> NalUnitsOf(const Bytes& stream) {
  std::vector<Bytes> units;
  for (const H264Nal& nal : SplitAnnexB(stream))
    units.emplace_back(stream.begin() + nal.offset, stream.begin() + nal.offset + nal.size);
  return units;
}

// x264 access units over RTP with every 20th packet lost: the NACK module
// asks for exactly the lost ones, their RTX copies restore them, and every
// access unit leaves the receiver byte-equal to the file's NAL units.
TEST_F(RtpVideoStreamReceiverTest, LostPacketsNackedAndRestoredFromRtxGiveTheX264Units) {
  if (!HaveX264Tools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  Build();
  const std::vector<Bytes> units =
      MakeX264AccessUnits(30, "352x288", "--keyint 10 --no-scenecut --bframes 0 --slices 2");
  ASSERT_EQ(30u, units.size());
  H264RtpPacketizer packetizer(kRemoteSsrc, kH264Pt, 65500);
  std::map<uint16_t, Bytes> lost;
  std::set<uint16_t> answered;
  uint16_t rtx_seq = 1;
  // The sender answers each NACK list with RTX copies of what it names.
  auto answer_nacks = [&] {
    for (uint16_t seq : stream_.nacked) {
      if (!answered.insert(seq).second) continue;
      ASSERT_EQ(1u, lost.count(seq)) << seq << " was not lost";
      Deliver(MakeRtxPacket(lost[seq], kRtxSsrc, kRtxPt, rtx_seq++));
    }
  };
  int sent = 0;
  for (size_t i = 0; i < units.size(); ++i) {
    for (Bytes& packet : packetizer.Packetize(units[i], static_cast<uint32_t>(3000 * i), 200)) {
      if (++sent % 20 == 0) {
        lost[static_cast<uint16_t>(packet[2] << 8 | packet[3])] = packet;
      } else {
        Deliver(packet);
      }
    }
    clock_.AdvanceTimeMilliseconds(33);
    RunProcessModules();
    answer_nacks();
  }
  for (int i = 0; i < 10; ++i) {
    clock_.AdvanceTimeMilliseconds(20);
    RunProcessModules();
    answer_nacks();
  }
  ASSERT_GE(lost.size(), 5u);
  std::set<uint16_t> lost_numbers;
  for (const auto& entry : lost) lost_numbers.insert(entry.first);
  EXPECT_EQ(lost_numbers, stream_.nacked);
  ASSERT_EQ(units.size(), stream_.frames.size());
  // A delimiter restored after its slices made the frame stays outside it;
  // only a lost one can be missing, and the frames after it still come.
  const std::vector<Bytes> bare_units = WithoutDelimiters(units);
  size_t i = 0;
  size_t without_delimiter = 0;
  for (const auto& frame : stream_.frames) {
    const bool whole = NalUnitsOf(units[i]) == NalUnitsOf(frame.second);
    if (!whole) ++without_delimiter;
    if (!whole) EXPECT_EQ(NalUnitsOf(bare_units[i]), NalUnitsOf(frame.second)) << "access unit " << i;
    ++i;
  }
  EXPECT_LE(without_delimiter, lost.size());
  EXPECT_EQ(0, stream_.key_frame_requests);
}

// A frame whose packets come after the next frame's (a path that reorders)
// has them NACKed at once. With RTX, the originals arriving on the media
// stream, bare or in RED for the RS-FEC receiver, leave the frame not delayed
// by retransmission, so the render timing and the jitter estimate learn from
// it; their RTX copies delay it. Without RTX a late packet cannot be told from
// a retransmission and delays it.
TEST_F(RtpVideoStreamReceiverTest, OnlyARetransmittedCopyDelaysAFrameByRetransmission) {
  if (!HaveX264Tools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const std::vector<Bytes> units = MakeX264AccessUnits(6, "176x144", "--keyint 30 --bframes 0");
  ASSERT_EQ(6u, units.size());
  constexpr int kRsfecPt = 127;
  constexpr int kRedRtxPt = 118;
  struct Case {
    const char* what;
    bool rtx_negotiated;
    bool in_red;
    bool late_as_rtx;
    bool delayed;
  } cases[] = {{"late originals, RTX negotiated", true, false, false, false},
               {"RTX copies", true, false, true, true},
               {"late originals in RED, RTX negotiated", true, true, false, false},
               {"RTX copies of RED", true, true, true, true},
               {"late packets, no RTX", false, false, false, true}};
  // A packet of the media stream in RED: its header with RED's payload type,
  // then the block's payload type and the payload.
  auto in_red = [](const Bytes& packet) {
    Bytes red(packet.begin(), packet.begin() + 12);
    red[1] = static_cast<uint8_t>((packet[1] & 0x80) | kRedPt);
    red.push_back(kH264Pt);
    red.insert(red.end(), packet.begin() + 12, packet.end());
    return red;
  };
  constexpr size_t kLateUnit = 3;
  const uint32_t late_timestamp = 3000u * kLateUnit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    receiver_.reset();
    stream_ = ReceiverOwner();
    config_ = c.in_red ? ReceiverFecConfig(kRsfecPt) : ReceiverConfig();
    config_.rtp.rsfec.red_rtx_payload_type = kRedRtxPt;
    if (!c.rtx_negotiated) {
      config_.rtp.rtx_ssrc = 0;
      config_.rtp.rtx_payload_types.clear();
    }
    Build();
    H264RtpPacketizer packetizer(kRemoteSsrc, kH264Pt, 1);
    std::vector<Bytes> late;
    std::set<uint16_t> late_numbers;
    for (size_t i = 0; i < units.size(); ++i) {
      for (Bytes& packet : packetizer.Packetize(units[i], 3000u * i, 1000)) {
        if (c.in_red) packet = in_red(packet);
        if (i == kLateUnit) {
          late.push_back(packet);
          late_numbers.insert(static_cast<uint16_t>(packet[2] << 8 | packet[3]));
        } else {
          Deliver(packet);
        }
      }
      clock_.AdvanceTimeMilliseconds(33);
      if (i != kLateUnit + 1) continue;
      ASSERT_EQ(late_numbers, stream_.nacked);
      uint16_t rtx_seq = 1;
      for (const Bytes& packet : late) {
        const int rtx_pt = c.in_red ? kRedRtxPt : kRtxPt;
        Deliver(c.late_as_rtx ? MakeRtxPacket(packet, kRtxSsrc, rtx_pt, rtx_seq++) : packet);
      }
    }
    ASSERT_EQ(units.size(), stream_.frames.size());
    for (const auto& [timestamp, delayed] : stream_.delayed_by_retransmission)
      EXPECT_EQ(timestamp == late_timestamp && c.delayed, delayed) << "timestamp " << timestamp;
  }
}

// An RTX packet of up to 1500 bytes is restored; 1501 bytes is dropped.
TEST_F(RtpVideoStreamReceiverTest, RtxRestoredUpTo1500Bytes) {
  struct Case {
    size_t rtx_size;
    bool restored;
  } cases[] = {{1400, true}, {1500, true}, {1501, false}};
  for (const Case& c : cases) {
    receiver_.reset();
    Build();
    // A one-packet delta slice: 12 header + 2 original sequence number bytes.
    Bytes nal(c.rtx_size - 14, 0x55);
    nal[0] = 0x41;
    const Bytes rtx = MakeRtxPacket(MakeRtpPacket(kRemoteSsrc, kH264Pt, 7, 9000, true, nal),
                                    kRtxSsrc, kRtxPt, 7);
    ASSERT_EQ(c.rtx_size, rtx.size());
    Deliver(rtx);
    EXPECT_EQ(c.restored, receiver_->LastReceivedPacketMs().has_value()) << c.rtx_size;
  }
}

// The stream's latest RTP timestamp (what the A/V synchroniser maps to the
// sender's clock) comes from the newest packets: an RTX copy of a packet 60
// sequence numbers old (padding resends such) or an old FEC recovery leaves
// it, while the RTX copy of a newer, lost packet moves it on. The
// statistician alone takes a packet that far behind for a sender restart.
TEST_F(RtpVideoStreamReceiverTest, OldRetransmissionsLeaveTheLatestTimestamp) {
  struct Case {
    const char* what;
    bool rtx;
    uint16_t sequence_number;
    uint32_t timestamp;
    uint32_t latest;
  } cases[] = {{"RTX copy of an old packet", true, 1000, 90000, 99 * 3000 + 90000},
               {"FEC recovery of an old packet", false, 1000, 90000, 99 * 3000 + 90000},
               {"RTX copy of a newer lost packet", true, 1100, 100 * 3000 + 90000,
                100 * 3000 + 90000}};
  for (const Case& c : cases) {
    receiver_.reset();
    Build();
    Bytes nal(50, 0x55);
    nal[0] = 0x41;
    for (uint16_t i = 0; i < 100; ++i) {
      Deliver(MakeRtpPacket(kRemoteSsrc, kH264Pt, static_cast<uint16_t>(1000 + i), 90000 + i * 3000,
                            true, nal));
      clock_.AdvanceTimeMilliseconds(33);
    }
    const Bytes media = MakeRtpPacket(kRemoteSsrc, kH264Pt, c.sequence_number, c.timestamp, true, nal);
    if (c.rtx)
      Deliver(MakeRtxPacket(media, kRtxSsrc, kRtxPt, 1));
    else
      Deliver(media, /*recovered=*/true);
    uint32_t latest = 0;
    ASSERT_TRUE(receiver_->rtp_receiver()->Timestamp(&latest)) << c.what;
    EXPECT_EQ(c.latest, latest) << c.what;
  }
}

// RTX inside RTX (the RTX payload type mapped to another RTX type) is
// dropped with its warning, not unwrapped twice.
TEST_F(RtpVideoStreamReceiverTest, NestedRtxIsDropped) {
  config_.rtp.rtx_payload_types[kRtxPt] = 98;  // RTX 98 carries RTX 97... of the same SSRC.
  config_.rtp.remote_ssrc = kRtxSsrc;          // so the restored packet is RTX again.
  Build();
  kiv_test::CapturingLogSink log;
  Bytes nal(50, 0x55);
  nal[0] = 0x41;
  const Bytes inner = MakeRtxPacket(MakeRtpPacket(kRtxSsrc, kH264Pt, 5, 900, true, nal), kRtxSsrc,
                                    kRtxPt, 6);
  Deliver(MakeRtxPacket(inner, kRtxSsrc, 98, 7));
  EXPECT_EQ(1, log.Count("Multiple RTX headers detected, dropping packet."));
  EXPECT_FALSE(receiver_->LastReceivedPacketMs().has_value());
}

// The first assembled frame asks for a key frame only when it is a delta.
TEST_F(RtpVideoStreamReceiverTest, FirstDeltaFrameAsksForOneKeyFrame) {
  if (!HaveX264Tools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const std::vector<Bytes> units =
      WithoutDelimiters(MakeX264AccessUnits(4, "176x144", "--keyint 10 --bframes 0"));
  ASSERT_EQ(4u, units.size());
  struct Case {
    size_t first_unit;
    int requests;
  } cases[] = {{0, 0}, {1, 1}};
  for (const Case& c : cases) {
    stream_ = ReceiverOwner();
    Build();
    H264RtpPacketizer packetizer(kRemoteSsrc, kH264Pt, 1);
    for (size_t i = c.first_unit; i < units.size(); ++i)
      for (const Bytes& packet : packetizer.Packetize(units[i], 3000u * i, 1000)) Deliver(packet);
    EXPECT_EQ(c.requests, stream_.key_frame_requests) << "first unit " << c.first_unit;
  }
}

// A decoded picture clears the packet buffer up to its last packet, so an
// old packet is refused after; a picture id the receiver never made clears
// nothing and the old packet is still taken.
TEST_F(RtpVideoStreamReceiverTest, OnlyAKnownDecodedPictureClears) {
  if (!HaveX264Tools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const std::vector<Bytes> units = MakeX264AccessUnits(1, "176x144", "--bframes 0");
  ASSERT_EQ(1u, units.size());
  Build();
  H264RtpPacketizer packetizer(kRemoteSsrc, kH264Pt, 1);
  const std::vector<Bytes> packets = packetizer.Packetize(units[0], 0, 1000);
  for (const Bytes& packet : packets) Deliver(packet);
  ASSERT_EQ(1u, stream_.picture_ids.size());
  const uint16_t picture_id = stream_.picture_ids[0];
  kiv_test::CapturingLogSink log(rtc::LS_VERBOSE);
  receiver_->OnFrameDecoded(static_cast<uint16_t>(picture_id + 100));
  Deliver(packets.front());
  EXPECT_EQ(0, log.Count("PacketBuffer::ClearTo---"));
  EXPECT_EQ(0, log.Count(" is ahead of "));
  receiver_->OnFrameDecoded(picture_id);
  Deliver(packets.front());
  EXPECT_EQ(1, log.Count("PacketBuffer::ClearTo---")) << "the first clear is after a long gap";
  EXPECT_EQ(1, log.Count(" is ahead of "));
  EXPECT_EQ(1u, stream_.frames.size());
}

// Packet lines at most once a minute, the first once the clock is past
// 60 s; a recovered packet is never logged.
TEST_F(RtpVideoStreamReceiverTest, PacketLineAtMostOncePerMinute) {
  Build();
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  Bytes nal(20, 0x55);
  nal[0] = 0x41;
  uint16_t seq = 1;
  Deliver(MakeRtpPacket(kRemoteSsrc, kH264Pt, seq++, 0, true, nal), true);
  EXPECT_EQ(0, log.Count("Packet received on SSRC: "));
  Deliver(MakeRtpPacket(kRemoteSsrc, kH264Pt, seq++, 0, true, nal));
  EXPECT_EQ(1, log.Count("Packet received on SSRC: 4660 with payload type: 96, timestamp: 0, "
                         "sequence number: 2, mark: 1, arrival time: "));
  clock_.AdvanceTimeMilliseconds(60000);
  Deliver(MakeRtpPacket(kRemoteSsrc, kH264Pt, seq++, 0, true, nal));
  EXPECT_EQ(1, log.Count("Packet received on SSRC: "));
  clock_.AdvanceTimeMilliseconds(1);
  Deliver(MakeRtpPacket(kRemoteSsrc, kH264Pt, seq++, 0, true, nal));
  EXPECT_EQ(2, log.Count("Packet received on SSRC: "));
}

TEST_F(RtpVideoStreamReceiverTest, NothingTakenWhileStopped) {
  Build();
  receiver_->StopReceiving();
  Bytes nal(20, 0x55);
  nal[0] = 0x41;
  Deliver(MakeRtpPacket(kRemoteSsrc, kH264Pt, 1, 0, true, nal));
  EXPECT_FALSE(receiver_->LastReceivedPacketMs().has_value());
  EXPECT_FALSE(receiver_->DeliverRtcp(nal.data(), nal.size()));
}

// With RS-FEC configured every RED packet goes to the RS-FEC receiver, so
// the ULPFEC receiver counts none and its histograms stay silent; without
// it they come once 10 s of RED have passed. An empty RED packet is ignored.
TEST_F(RtpVideoStreamReceiverTest, RedGoesToRsfecWhenConfiguredElseToUlpfec) {
  struct Case {
    int rsfec_payload_type;
    int64_t red_span_ms;
    bool histograms;
  } cases[] = {{-1, 10000, true}, {-1, 9000, false}, {127, 10000, false}};
  for (const Case& c : cases) {
    rtc::ScopedFakeClock fake_clock;
    fake_clock.AdvanceTimeMillis(1000);
    config_ = ReceiverFecConfig(c.rsfec_payload_type);
    receiver_.reset();
    Build();
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    Bytes nal(40, 0x55);
    nal[0] = 0x41;
    Deliver(MakeRtpPacket(kRemoteSsrc, kRedPt, 1, 0, true, {}));  // Empty RED.
    EXPECT_FALSE(receiver_->LastReceivedPacketMs().has_value());
    Bytes red = {static_cast<uint8_t>(kH264Pt)};
    red.insert(red.end(), nal.begin(), nal.end());
    Deliver(MakeRtpPacket(kRemoteSsrc, kRedPt, 2, 0, true, red));
    EXPECT_TRUE(receiver_->LastReceivedPacketMs().has_value());
    fake_clock.AdvanceTimeMillis(c.red_span_ms);
    Deliver(MakeRtpPacket(kRemoteSsrc, kRedPt, 3, 3000, true, red));
    receiver_.reset();
    EXPECT_EQ(c.histograms ? 1 : 0, log.Count("WebRTC.Video.ReceivedFecPacketsInPercent 0"))
        << "rsfec payload type " << c.rsfec_payload_type << ", " << c.red_span_ms << " ms";
  }
}

// RED inside RED is dropped once unwrapped, not unwrapped without end.
TEST_F(RtpVideoStreamReceiverTest, RedInsideRedIsDropped) {
  config_ = ReceiverFecConfig(-1);
  Build();
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  Bytes inner = {static_cast<uint8_t>(kH264Pt), 0x41, 0x55, 0x55};
  Bytes red = MakeRtpPacket(kRemoteSsrc, kRedPt, 9, 0, true, inner);
  for (int depth = 0; depth < 3; ++depth) {
    Bytes block = {static_cast<uint8_t>(kRedPt)};
    block.insert(block.end(), red.begin() + 12, red.end());
    red = MakeRtpPacket(kRemoteSsrc, kRedPt, 9, 0, true, block);
  }
  Deliver(red);
  EXPECT_EQ(1, log.Count("Discarding recovered packet with RED encapsulation"));
  EXPECT_FALSE(receiver_->LastReceivedPacketMs().has_value());
}

// A remote description that binds one id twice or names an unknown
// extension is refused with a line; the receiver keeps working.
TEST_F(RtpVideoStreamReceiverTest, ClashingExtensionsAreRefused) {
  config_.rtp.extensions = {RtpExtension(RtpExtension::kAbsSendTimeUri, 3),
                            RtpExtension(RtpExtension::kTimestampOffsetUri, 3),
                            RtpExtension("urn:unknown", 4)};
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  Build();
  EXPECT_EQ(2, log.Count("RtpVideoStreamReceiver: header extension "));
  Bytes nal(20, 0x55);
  nal[0] = 0x41;
  Deliver(MakeRtpPacket(kRemoteSsrc, kH264Pt, 1, 0, true, nal));
  EXPECT_TRUE(receiver_->LastReceivedPacketMs().has_value());
}

}  // namespace
}  // namespace webrtc
