/*
 * Sends synthetic frames through an RTPSender whose video part is an RTPSenderVideoImpl, and
 * checks the RTP packets, log lines and rates that come out. The fixture builds the factory and
 * the sender in CreateSender, which has to run before anything touches video_; a test then sets
 * the protection, calls Send and reads transport_.packets back in sending order. Time comes from a
 * simulated clock, so ages and rate windows are exact. The low-bandwidth flag and the media
 * extension ring buffer are process-wide, so the fixture restores them around the tests. The
 * threading test at the end builds its own sender and runs it from three threads.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_sender_video_impl.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/media_extension_ring_buffer.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_fragmentation_header.h"
#include "webrtc/modules/rtp_rtcp/include/recovered_packet_receiver.h"
#include "webrtc/modules/rtp_rtcp/include/uplink_low_bandwidth_flag.h"
#include "webrtc/modules/rtp_rtcp/source/flexfec_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_test_wire.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extensions.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_send_test_fakes.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_sender.h"
#include "webrtc/rtc_base/byte_io.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x11223344;
constexpr uint32_t kFlexfecSsrc = 0x0FEC0FEC;
constexpr int8_t kH264Type = 96;
constexpr int8_t kVp8Type = 97;
constexpr int kUlpfecType = 100;
// The RED type, the RS-FEC type and the picture id's extension id come from rsfec_test because its
// helpers later unwrap and decode the packets made here; both sides have to agree on them.
constexpr int kRedType = rsfec_test::kRedPayloadType;
constexpr int kRsfecType = rsfec_test::kFecPayloadType;
constexpr int kFlexfecType = 110;
constexpr uint8_t kPictureIdId = rsfec_test::kPictureIdExtensionId;
// Extension ids have to differ from one another and stay within 1-14, the range of the one-byte
// extension header; kMediaExtensionId sits at the upper end.
constexpr uint8_t kRotationId = 3;
constexpr uint8_t kContentTypeId = 4;
constexpr uint8_t kTimingId = 5;
constexpr uint8_t kTransportSequenceNumberId = 6;
constexpr uint8_t kMediaExtensionId = 14;
constexpr size_t kMaxPacketSize = 1200;
constexpr int kKey = RTPSenderVideoImpl::kKeyFrame;
constexpr int kDelta = RTPSenderVideoImpl::kDeltaFrame;

// An H.264 access unit of NAL units of the given sizes (IDR slices for a
// key frame), with the fragmentation the encoder gives. The packetizer
// aggregates units below 301 bytes and cuts larger ones into at least two
// fragments: a 900-byte unit takes two packets.
struct H264Frame {
  // Units are laid end to end without start codes; the fragmentation header alone marks where they
  // begin. Sizes {900, 200} give offsets 0 and 900 and 1100 bytes of data. Sizes must be at least
  // 1, since the NAL header byte is written for any size.
  H264Frame(const std::vector<size_t>& nalu_sizes, bool key) {
    fragmentation.VerifyAndAllocateFragmentationHeader(nalu_sizes.size());
    for (size_t i = 0; i < nalu_sizes.size(); ++i) {
      // Taken before the unit's bytes are appended, while data.size() is still the unit's start.
      fragmentation.fragmentation_offset[i] = data.size();
      fragmentation.fragmentation_length[i] = nalu_sizes[i];
      // The low five bits are the NAL type: 0x65 gives 5, an IDR slice, and 0x41 gives 1, a
      // non-IDR slice.
      data.push_back(key ? 0x65 : 0x41);
      // The filler depends on both position and unit, so bytes taken from a wrong offset or unit
      // show up when packets are compared. In unit 1, byte 20 is 20 * 13 + 1 = 261, stored as 5.
      for (size_t b = 1; b < nalu_sizes[i]; ++b) data.push_back(static_cast<uint8_t>(b * 13 + i));
    }
  }
  std::vector<uint8_t> data;
  RTPFragmentationHeader fragmentation;
};

// A temporal_id of -1 stands for no layer: the picture id extension then goes out without one.
// Fields not set here keep the defaults of RTPVideoHeader.
RTPVideoHeader H264Header(int temporal_id = 0) {
  RTPVideoHeader header;
  header.codec = kRtpVideoH264;
  // Non-interleaved mode permits both aggregation and fragmentation. The packet counts the tests
  // expect depend on large units being cut, which single-NAL mode does not allow.
  header.h264.packetization_mode = H264PacketizationMode::NonInterleaved;
  header.h264.temporal_id = static_cast<int16_t>(temporal_id);
  return header;
}

// Full rate with FEC closed after one frame, so that a single Send can already yield FEC packets.
FecProtectionParams FullProtection() {
  FecProtectionParams params;
  params.fec_rate = 255;
  params.max_fec_frames = 1;
  return params;
}

// The payload type of the block a RED packet carries, -1 for other packets.
int RedBlockType(const rtp::Packet& packet) {
  // The size check has to come before the read of the first payload byte. The result -1 cannot be
  // mistaken for a block type, as the mask below yields 0 to 127.
  if (packet.PayloadType() != kRedType || packet.PayloadSize() == 0) return -1;
  // The top bit of a RED block header tells whether another block follows and is not part of the
  // type: 0xE4 and 0x64 both give 100.
  return packet.Payload().data[0] & 0x7F;
}

// Holds one sender with everything it refers to. Tests that loop over cases call CreateSender
// again for a fresh sender, while transport_ and clock_ carry over, so they clear the recorded
// packets themselves.
class RtpSenderVideoImplTest : public ::testing::Test {
 protected:
  // The clock takes microseconds, so tests start at 1000 ms.
  RtpSenderVideoImplTest() : clock_(1000000) {
    for (auto extension : {std::make_pair(kPictureIdId, kRtpExtensionPictureId),
                           std::make_pair(kRotationId, kRtpExtensionVideoRotation),
                           std::make_pair(kContentTypeId, kRtpExtensionVideoContentType),
                           std::make_pair(kTimingId, kRtpExtensionVideoTiming),
                           std::make_pair(kTransportSequenceNumberId, kRtpExtensionTransportSequenceNumber),
                           std::make_pair(kMediaExtensionId, kRtpExtensionMediaExtensionData)}) {
      // The receiving side knows all six extensions, whatever the sender registers. A test that
      // finds an extension absent therefore shows that it was not sent, not that it could not be
      // parsed.
      transport_.extensions.RegisterByType(extension.first, extension.second);
    }
    // Drops records left by earlier tests; the first frame sent here would otherwise pick them up.
    MediaExtensionRingBuffer::Instance()->ReadToEnd();
  }
  ~RtpSenderVideoImplTest() override {
    // A test that stops at a failed assertion while the flag is set would otherwise leave the
    // tests after it with frames refused.
    g_uplink_net_is_low_bw = false;
    MediaExtensionRingBuffer::Instance()->ReadToEnd();
  }

  // Builds the sender from the fixture's current h5_, adapt_nack_rs_ and first_sequence_number_,
  // so a test sets those beforehand. It returns void because gtest's ASSERT macros require that,
  // which also keeps this work out of the constructor.
  void CreateSender(bool with_flexfec = false, const std::vector<RTPExtensionType>& extensions = {
                                                   kRtpExtensionPictureId, kRtpExtensionVideoRotation,
                                                   kRtpExtensionVideoContentType, kRtpExtensionVideoTiming}) {
    if (with_flexfec) {
      flexfec_.reset(new FlexfecSender(kFlexfecType, kFlexfecSsrc, kSsrc, {}, {}, nullptr, &clock_));
    }
    // Without FlexFEC flexfec_ is null and a null pointer is passed on. The two lambdas read the
    // members when they are called, not when the factory is made.
    factory_.reset(new RTPSenderVideoImplFactory(
        flexfec_.get(), {[this] { return h5_; }, [this] { return adapt_nack_rs_; }}));
    RTPSender::Config config;
    config.clock = &clock_;
    config.outgoing_transport = &transport_;
    config.video_sender_factory = factory_.get();
    sender_.reset(new RTPSender(config));
    sender_->SetSSRC(kSsrc);
    // A fixed start makes the packet numbers predictable; several tests look for 1000 or compute
    // distances from the first number.
    sender_->SetSequenceNumber(first_sequence_number_);
    sender_->SetMaxRtpPacketSize(kMaxPacketSize);
    ASSERT_EQ(0, sender_->RegisterPayload("H264", kH264Type, 90000, 0, 0));
    ASSERT_EQ(0, sender_->RegisterPayload("VP8", kVp8Type, 90000, 0, 0));
    for (RTPExtensionType type : extensions) {
      // The id is looked up in the transport's map, which keeps the sender's and the parser's ids
      // the same.
      ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(type, transport_.extensions.GetId(type)));
    }
    // The cast is not checked at run time; it holds because the factory set in the config above is
    // the one that makes this type.
    video_ = static_cast<RTPSenderVideoImpl*>(sender_->video_sender());
    ASSERT_NE(nullptr, video_);
  }

  // Sends with the capture time equal to now. Tests that need another capture time or codec call
  // SendVideo themselves. The default timestamp 9000 is also the value the log line test searches
  // for.
  bool Send(const H264Frame& frame, int frame_type, const RTPVideoHeader& header, uint32_t timestamp = 9000) {
    return video_->SendVideo(kRtpVideoH264, frame_type, kH264Type, timestamp, clock_.TimeInMilliseconds(),
                             frame.data.data(), frame.data.size(), &frame.fragmentation, &header);
  }

  // Loss enough for the RS-FEC generator to protect every H.264 block.
  void LossyNetwork() {
    // Goes through video_, so it has to follow CreateSender, and has to be repeated for each new
    // sender.
    NetworkParameters network;
    network.bitrate_bps = 800000;
    network.congestion_loss = 51;
    video_->OnChangedNetworkParameters(network);
  }

  // Splits the recorded traffic by stream, keeping the sending order. The result is a separate
  // list and outlives a later clear of transport_.packets.
  std::vector<rtp::Packet> PacketsOf(uint32_t ssrc) const {
    std::vector<rtp::Packet> packets;
    for (const rtp::Packet& packet : transport_.packets) {
      if (packet.Ssrc() == ssrc) packets.push_back(packet);
    }
    return packets;
  }

  SimulatedClock clock_;
  test::RecordingTransport transport_;
  // Result of the factory's first callback. When it is true, packets are expected to go out plain
  // even with RED, ULPFEC and RS-FEC configured.
  bool h5_ = false;
  // RS-FEC made on the sending thread, at once: deterministic.
  bool adapt_nack_rs_ = true;
  uint16_t first_sequence_number_ = 1000;
  // Declaration order matters here: members are destroyed in reverse, so sender_ goes before the
  // factory, the FlexFEC sender, the transport and the clock it was given pointers to.
  std::unique_ptr<FlexfecSender> flexfec_;
  std::unique_ptr<RTPSenderVideoImplFactory> factory_;
  std::unique_ptr<RTPSender> sender_;
  // Borrowed from sender_ and valid as long as that sender lives; CreateSender fetches it anew.
  RTPSenderVideoImpl* video_ = nullptr;
};

// Runs the same five-unit key frame through each configuration and checks two things that must
// agree with it: the overhead reserved per packet and the kinds of packets sent.
TEST_F(RtpSenderVideoImplTest, PathsAndOverheadFollowTheConfiguration) {
  struct Row {
    const char* name;
    bool h5;
    bool red, ulpfec, rsfec, flexfec;
    // The expected overhead: which terms it sums.
    bool red_byte, ulpfec_term, rsfec_term;
    int media_type;            // Of the media packets on the wire.
    std::vector<int> blocks;   // RED block types seen besides the media's.
  };
  // The rows state a precedence: h5 switches all protection off, FlexFEC replaces RED and its FEC,
  // and RS-FEC replaces ULPFEC on the wire. The overhead is different: with both configured, the
  // ULPFEC and RS-FEC terms are summed although only RS-FEC blocks appear.
  const Row rows[] = {
      {"plain", false, false, false, false, false, false, false, false, kH264Type, {}},
      {"h5 with all three", true, true, true, true, false, false, false, false, kH264Type, {}},
      {"red alone", false, true, false, false, false, true, false, false, kRedType, {}},
      {"red + ulpfec", false, true, true, false, false, true, true, false, kRedType, {kUlpfecType}},
      {"red + ulpfec + rsfec", false, true, true, true, false, true, true, true, kRedType, {kRsfecType}},
      {"flexfec over all", false, true, true, true, true, false, false, false, kH264Type, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    transport_.packets.clear();
    // CreateSender can make a FlexfecSender but does not drop an existing one, so without this a
    // row following a FlexFEC row would inherit it.
    flexfec_.reset();
    h5_ = row.h5;
    CreateSender(row.flexfec, {kRtpExtensionPictureId, kRtpExtensionTransportSequenceNumber});
    // A payload type of -1 means off, so the row with RED alone passes kRedType and -1.
    if (row.ulpfec || row.red) video_->SetUlpfecConfig(row.red ? kRedType : -1, row.ulpfec ? kUlpfecType : -1);
    if (row.rsfec) video_->SetRsfecConfig(kRedType, kRsfecType);
    // Delta frames get no protection and key frames full protection; the frame sent below is a key
    // frame.
    video_->SetFecParameters(FecProtectionParams(), FullProtection());
    LossyNetwork();

    // Subtracting the 12 fixed bytes leaves the extension part of the header. It must not be zero,
    // or the expected sums below could not tell whether that part is counted.
    const size_t extra_header = sender_->RtpHeaderLength() - 12;
    ASSERT_GT(extra_header, 0u);
    // With all three terms and an extra_header of 16 this is 1 + (18 + 16) + (152 + 16) = 203. The
    // extension part enters once per FEC kind, not once per packet.
    size_t expected = (row.red_byte ? 1 : 0) + (row.ulpfec_term ? 18 + extra_header : 0) +
                      (row.rsfec_term ? 152 + extra_header : 0);
    // The FlexFEC overhead stands in place of the sum; no RED byte is added to it.
    if (row.flexfec) expected = flexfec_->MaxPacketOverhead();
    EXPECT_EQ(expected, video_->CalculateFecPacketOverhead());

    ASSERT_TRUE(Send(H264Frame({900, 900, 900, 900, 900}, true), kKey, H264Header()));
    std::map<int, int> blocks;
    int media = 0;
    for (const rtp::Packet& packet : PacketsOf(kSsrc)) {
      EXPECT_LE(packet.Size(), kMaxPacketSize);
      const int block = RedBlockType(packet);
      // Media means the expected payload type, either plain (-1) or wrapping H.264. Anything else
      // lands in blocks: a RED-wrapped media packet in a plain row under 96, an unwrapped one in a
      // RED row under -1, and either makes the comparison below fail.
      if (packet.PayloadType() == row.media_type && (block == -1 || block == kH264Type)) {
        ++media;
      } else {
        ++blocks[block];
      }
    }
    // Five units of 900 bytes, two packets each.
    EXPECT_EQ(10, media);
    std::vector<int> seen;
    // The map yields its keys in ascending order and without repeats, so row.blocks has to be
    // written that way too.
    for (const auto& entry : blocks) seen.push_back(entry.first);
    EXPECT_EQ(row.blocks, seen);
    // FlexFEC packets carry their own SSRC, which is why the loop over kSsrc did not see them.
    EXPECT_EQ(row.flexfec, !PacketsOf(kFlexfecSsrc).empty());
  }
}

// The delta set is left without protection and the key set gets full protection, so the FEC seen
// tells which set a frame used.
TEST_F(RtpSenderVideoImplTest, KeyFramesTakeTheKeyParametersAndUlpfecConfigResetsBoth) {
  CreateSender();
  video_->SetUlpfecConfig(kRedType, kUlpfecType);
  video_->SetFecParameters(FecProtectionParams(), FullProtection());
  const H264Frame delta({900, 900, 900, 900}, false);
  const H264Frame key({900, 900, 900, 900}, true);
  // Counts over everything sent so far, as the transport is not cleared in this test. An unchanged
  // count later means that the last frame added no FEC.
  auto fec_count = [this] {
    int count = 0;
    for (const rtp::Packet& packet : transport_.packets) count += RedBlockType(packet) == kUlpfecType;
    return count;
  };
  ASSERT_TRUE(Send(delta, kDelta, H264Header()));
  EXPECT_EQ(0, fec_count());
  ASSERT_TRUE(Send(key, kKey, H264Header()));
  const int after_key = fec_count();
  EXPECT_GT(after_key, 0);
  // FEC packets follow the media packet's numbers.
  for (size_t i = 1; i < transport_.packets.size(); ++i) {
    // The cast keeps the comparison right where the 16-bit number wraps from 65535 to 0. The loop
    // spans both frames, so it also covers the step from one frame to the next.
    EXPECT_EQ(static_cast<uint16_t>(transport_.packets[i - 1].SequenceNumber() + 1),
              transport_.packets[i].SequenceNumber());
  }
  video_->SetUlpfecConfig(kRedType, kUlpfecType);  // Both sets back to no protection.
  ASSERT_TRUE(Send(key, kKey, H264Header()));
  EXPECT_EQ(after_key, fec_count());
}

// Checks the payload limit at its exact edge, which a limit wrong by a single byte would fail.
TEST_F(RtpSenderVideoImplTest, PayloadSizeLeavesRoomForOverheadAndRtx) {
  CreateSender();
  // A retransmission over RTX puts the two-byte original sequence number in front of the payload,
  // so packets have to stay two bytes below the maximum from the start.
  sender_->SetRtxStatus(RTPSender::kRtxRetransmitted);
  // Delta frames without rotation: the last packet has the template's header.
  // The template header: 12 bytes and the picture id (6 + 1, padded to 8,
  // + the 4-byte block header); a unit is cut into fragments of at most
  // the payload less the 2-byte fragment header.
  const size_t max_payload = kMaxPacketSize - 2 - (12 + 4 + 8);
  // In numbers: 1200 - 2 - 24 = 1174 bytes of payload, less 2 for the fragment header, gives 1172
  // bytes of the unit per packet.
  const size_t fragment = max_payload - 2;
  struct Case {
    size_t nalu_size;  // The NAL header byte is not sent.
    size_t packets;
  };
  // 2 * 1172 + 1 = 2345 bytes, less the NAL header byte, fill two fragments exactly. One byte more
  // needs a third packet.
  for (const Case& c : {Case{2 * fragment + 1, 2u}, Case{2 * fragment + 2, 3u}}) {
    transport_.packets.clear();
    ASSERT_TRUE(Send(H264Frame({c.nalu_size}, false), kDelta, H264Header()));
    ASSERT_EQ(c.packets, transport_.packets.size()) << c.nalu_size;
    size_t largest = 0;
    for (const rtp::Packet& packet : transport_.packets) largest = std::max(largest, packet.Size());
    EXPECT_LE(largest, kMaxPacketSize - 2) << c.nalu_size;
    // Two packets are completely full: 24 + 2 + 1172 = 1198. With three, the bytes may be spread,
    // so the upper bound is all that is checked.
    if (c.packets == 2) EXPECT_EQ(kMaxPacketSize - 2, largest);
  }
  // With RED and ULPFEC every packet of a large frame, FEC included, fits.
  transport_.packets.clear();
  video_->SetUlpfecConfig(kRedType, kUlpfecType);
  video_->SetFecParameters(FullProtection(), FullProtection());
  ASSERT_TRUE(Send(H264Frame({5000, 3000, 1500}, true), kKey, H264Header()));
  int fec = 0;
  for (const rtp::Packet& packet : transport_.packets) {
    EXPECT_LE(packet.Size(), kMaxPacketSize - 2);
    fec += RedBlockType(packet) == kUlpfecType;
  }
  EXPECT_GT(fec, 0);
}

TEST_F(RtpSenderVideoImplTest, FramesThatCannotBeSentAreRefused) {
  CreateSender();
  const H264Frame frame({500, 500}, false);
  // First a zero length, then a full frame without a video header. The second call shows that the
  // missing header is enough for a refusal by itself.
  EXPECT_FALSE(video_->SendVideo(kRtpVideoH264, kDelta, kH264Type, 0, 0, frame.data.data(), 0,
                                 &frame.fragmentation, nullptr));
  EXPECT_FALSE(video_->SendVideo(kRtpVideoH264, kDelta, kH264Type, 0, 0, frame.data.data(), frame.data.size(),
                                 &frame.fragmentation, nullptr));

  // On a low-bandwidth uplink temporal layer 2 is refused while layers 1 and 0 pass. Sending layer
  // 2 again once the flag is cleared shows that the flag was the cause.
  g_uplink_net_is_low_bw = true;
  EXPECT_FALSE(Send(frame, kDelta, H264Header(2)));
  EXPECT_TRUE(Send(frame, kDelta, H264Header(1)));
  EXPECT_TRUE(Send(frame, kDelta, H264Header(0)));
  g_uplink_net_is_low_bw = false;
  EXPECT_TRUE(Send(frame, kDelta, H264Header(2)));

  // A transport overhead that leaves no room (computed unsigned, the room
  // wrapped to a huge payload): refused, with one line a run. Size 30 with
  // RED and ULPFEC leaves 30 - 19 bytes, less than the 24-byte header.
  struct Case {
    size_t packet_size;
    bool fec;
  };
  for (const Case& c : {Case{1, false}, Case{30, true}}) {
    SCOPED_TRACE(c.packet_size);
    kiv_test::CapturingLogSink log(rtc::LS_ERROR);
    video_->SetUlpfecConfig(c.fec ? kRedType : -1, c.fec ? kUlpfecType : -1);
    sender_->SetMaxRtpPacketSize(c.packet_size);
    // A refused frame must leave nothing on the wire, not even a first packet, so the count is
    // compared across both attempts.
    const size_t sent = transport_.packets.size();
    EXPECT_FALSE(Send(frame, kDelta, H264Header()));
    EXPECT_FALSE(Send(frame, kDelta, H264Header()));
    EXPECT_EQ(sent, transport_.packets.size());
    EXPECT_EQ(1, log.Count("no payload fits a packet of " + std::to_string(c.packet_size) + " bytes"));
    sender_->SetMaxRtpPacketSize(kMaxPacketSize);
    // A frame that goes out shows that the refusal does not stick, and it ends the run of
    // refusals.
    EXPECT_TRUE(Send(frame, kDelta, H264Header()));
  }

  // A packetizer that plans no packet: an empty NAL unit.
  H264Frame empty_unit({200}, false);
  // The data still holds 200 bytes, so the frame does not fail as an empty one; it is the unit's
  // length in the fragmentation that is zero.
  empty_unit.fragmentation.fragmentation_length[0] = 0;
  EXPECT_FALSE(Send(empty_unit, kDelta, H264Header()));

  // No sequence numbers while media is off.
  kiv_test::CapturingLogSink verbose;
  // Comes last in the test, because this sender refuses media from here on. The log text confirms
  // that the refusal came from the sequence number step and not from an earlier check.
  sender_->SetSendingMediaStatus(false);
  EXPECT_FALSE(Send(frame, kDelta, H264Header()));
  EXPECT_TRUE(verbose.Contains("SendVideo failed to assign seq_num"));
}

// Whether a NACK for each FEC packet gets it sent again.
TEST_F(RtpSenderVideoImplTest, FecPacketsAreStoredAsTheSettingsSay) {
  struct Case {
    const char* name;
    bool rsfec;
    int retransmission_settings;
    bool adapt_nack_rs;
    bool stored;
  };
  // The settings are a bit mask. 0x6 lacks the lowest bit, which 0xFF has, and FEC packets are
  // then sent without being kept for retransmission.
  const Case cases[] = {{"ulpfec, all", false, 0xFF, false, true},
                        {"ulpfec, media layers only", false, 0x6, false, false},
                        {"rsfec, adaptive nack", true, 0xFF, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transport_.packets.clear();
    adapt_nack_rs_ = c.adapt_nack_rs;
    CreateSender(false, {kRtpExtensionPictureId});
    // Without a packet history there would be nothing to resend, and the rows expecting a resend
    // would fail.
    sender_->SetStorePacketsStatus(true, 500);
    if (c.rsfec) {
      video_->SetRsfecConfig(kRedType, kRsfecType);
      LossyNetwork();
    } else {
      video_->SetUlpfecConfig(kRedType, kUlpfecType);
      video_->SetFecParameters(FullProtection(), FullProtection());
    }
    video_->SetSelectiveRetransmissions(c.retransmission_settings);
    ASSERT_TRUE(Send(H264Frame({900, 900}, true), kKey, H264Header()));
    std::vector<uint16_t> fec;
    for (const rtp::Packet& packet : transport_.packets) {
      // The numbers of the FEC packets alone go into the NACK, so resent media cannot blur the
      // count.
      if (RedBlockType(packet) == (c.rsfec ? kRsfecType : kUlpfecType)) fec.push_back(packet.SequenceNumber());
    }
    ASSERT_FALSE(fec.empty());
    const size_t sent = transport_.packets.size();
    clock_.AdvanceTimeMilliseconds(100);
    sender_->OnReceivedNACK(fec, 0);
    // Either all the FEC packets come again or none does. The difference from the count before the
    // NACK leaves out the original sending.
    EXPECT_EQ(c.stored ? fec.size() : 0u, transport_.packets.size() - sent);
  }
}

// The diagnostic counts have a slot for each of the temporal layers 0-3;
// frames of other layers are sent and not counted.
TEST_F(RtpSenderVideoImplTest, FramesAreCountedByTemporalLayer) {
  CreateSender();
  // Layers 0, 1, 1, 3 fill the slots as 1 2 0 1. Layers 7 and -1 have no slot: they must neither
  // change these counts nor make the send fail.
  for (int layer : {0, 1, 1, 3, 7, -1}) ASSERT_TRUE(Send(H264Frame({200}, false), kDelta, H264Header(layer)));
  // Installed after the six frames, so that it sees the lines of the last frame only. That line
  // shows 1 for layer 0, not 2, as the frame itself is not yet counted when it is written.
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Send(H264Frame({200}, false), kDelta, H264Header(0)));
  EXPECT_TRUE(log.Contains(" sent_frames  1 2 0 1")) << "the frames before this one";
}

TEST_F(RtpSenderVideoImplTest, RotationIsWrittenOnKeyFramesAndChanges) {
  CreateSender();
  struct Step {
    int frame_type;
    int rotation;
    bool carried;
  };
  // Rotation is carried on a key frame, on a change, and for as long as it is not zero. Going
  // through the steps: key at 0 yes, unchanged 0 no, change to 90 yes, still 90 yes, change back
  // to 0 yes, unchanged 0 no.
  const Step steps[] = {{kKey, 0, true},    {kDelta, 0, false}, {kDelta, 90, true},
                        {kDelta, 90, true}, {kDelta, 0, true},  {kDelta, 0, false}};
  const H264Frame frame({200}, false);
  for (const Step& step : steps) {
    transport_.packets.clear();
    RTPVideoHeader header = H264Header();
    header.rotation = step.rotation;
    ASSERT_TRUE(Send(frame, step.frame_type, header));
    // A 200-byte unit fits one packet, which is then also the frame's last, where the rotation is
    // looked for.
    ASSERT_EQ(1u, transport_.packets.size());
    int rotation = -1;
    EXPECT_EQ(step.carried, transport_.packets[0].GetExtension<VideoOrientation>(&rotation)) << step.rotation;
    if (step.carried) EXPECT_EQ(step.rotation, rotation);
  }
}

// Runs with RED and ULPFEC on, so "last" has to mean the last media packet, whatever FEC packets
// are sent as well.
TEST_F(RtpSenderVideoImplTest, ContentTypeAndTimingOnTheLastPacket) {
  CreateSender();
  video_->SetUlpfecConfig(kRedType, kUlpfecType);
  video_->SetFecParameters(FullProtection(), FullProtection());
  struct Case {
    int frame_type;
    uint8_t content_type;
    int64_t capture_offset_ms;  // From now.
    bool content_carried;
    uint16_t packetization_delta;
  };
  // The delta is the time from capture to packetization, held within 16 bits. A capture 40 ms ago
  // gives 40, one 100 ms ahead gives 0 instead of a wrapped value, and one 70000 ms ago stops at
  // 65535. The content type goes out on key frames when it is not zero, so the second and third
  // cases lack it for different reasons.
  const Case cases[] = {{kKey, 1, -40, true, 40},
                        {kDelta, 1, 100, false, 0},
                        {kKey, 0, -70000, false, 65535}};
  for (const Case& c : cases) {
    transport_.packets.clear();
    RTPVideoHeader header = H264Header();
    header.content_type = c.content_type;
    header.video_timing.is_timing_frame = true;
    header.video_timing.encode_finish_delta_ms = 7;
    const H264Frame frame({900, 900, 900, 900}, c.frame_type == kKey);
    // Calls SendVideo directly because Send fixes the capture time to now.
    ASSERT_TRUE(video_->SendVideo(kRtpVideoH264, c.frame_type, kH264Type, 0,
                                  clock_.TimeInMilliseconds() + c.capture_offset_ms, frame.data.data(),
                                  frame.data.size(), &frame.fragmentation, &header));
    std::vector<rtp::Packet> media;
    for (const rtp::Packet& packet : transport_.packets) {
      // FEC packets are RED too; the block type keeps them out, so that the last entry really is
      // the frame's last media packet.
      if (RedBlockType(packet) == kH264Type) media.push_back(packet);
    }
    ASSERT_EQ(8u, media.size());
    for (size_t i = 0; i < media.size(); ++i) {
      const bool last = i + 1 == media.size();
      uint8_t content_type = 0;
      EXPECT_EQ(last && c.content_carried, media[i].GetExtension<VideoContentTypeExtension>(&content_type));
      VideoSendTiming timing;
      // Must match exactly: present on the last packet and absent from the seven before it. It is
      // fatal because the values read below would mean nothing without the extension.
      ASSERT_EQ(last, media[i].GetExtension<VideoTimingExtension>(&timing));
      if (last) {
        EXPECT_EQ(c.packetization_delta, timing.packetization_finish_delta_ms);
        EXPECT_EQ(7, timing.encode_finish_delta_ms);
      }
    }
  }
}

TEST_F(RtpSenderVideoImplTest, TimingPacketIsLeftOutOfTheFec) {
  CreateSender();
  video_->SetUlpfecConfig(kRedType, kUlpfecType);
  video_->SetFecParameters(FullProtection(), FullProtection());
  RTPVideoHeader header = H264Header();
  header.video_timing.is_timing_frame = true;
  // Four packets, the last one unprotected: without the frame's last packet
  // the generator makes no FEC; the next frame's four packets do.
  ASSERT_TRUE(Send(H264Frame({900, 900}, true), kKey, header));
  int fec = 0;
  for (const rtp::Packet& packet : transport_.packets) fec += RedBlockType(packet) == kUlpfecType;
  EXPECT_EQ(0, fec);
  ASSERT_TRUE(Send(H264Frame({900, 900}, true), kKey, H264Header()));
  // The first frame's packets are gone through again, but they were just shown to hold no FEC, so
  // any count here comes from the second frame.
  for (const rtp::Packet& packet : transport_.packets) fec += RedBlockType(packet) == kUlpfecType;
  EXPECT_GT(fec, 0);
}

// Follows one record through four frames. Its last field, 3, is the number of frames it serves:
// the first uses up one while the extension is not registered, the next two carry it, and the
// fourth finds nothing left.
TEST_F(RtpSenderVideoImplTest, OneMediaExtensionRecordPerFrame) {
  MediaExtensionRecord record = {{1, 2, 3, 4, 5, 6, 7, 8}, 8, 3};
  ASSERT_EQ(0, MediaExtensionRingBuffer::Instance()->Write(&record));
  // Not registered: the record is consumed all the same.
  CreateSender();
  ASSERT_TRUE(Send(H264Frame({300}, true), kKey, H264Header()));
  EXPECT_FALSE(transport_.packets.back().HasExtension<MediaExtensionData>());
  ASSERT_EQ(0, sender_->RegisterRtpHeaderExtension(kRtpExtensionMediaExtensionData, kMediaExtensionId));
  ASSERT_TRUE(Send(H264Frame({900, 900}, false), kDelta, H264Header()));
  const size_t n = transport_.packets.size();
  // The record rides on the frame's last packet; the one before it belongs to the same frame and
  // must not have it.
  EXPECT_FALSE(transport_.packets[n - 2].HasExtension<MediaExtensionData>());
  uint8_t data[8] = {};
  ASSERT_TRUE(transport_.packets[n - 1].GetExtension<MediaExtensionData>(data));
  // The last of the eight bytes, which shows that the record arrived in full length.
  EXPECT_EQ(8, data[7]);
  ASSERT_TRUE(Send(H264Frame({300}, false), kDelta, H264Header()));
  EXPECT_TRUE(transport_.packets.back().HasExtension<MediaExtensionData>());
  ASSERT_TRUE(Send(H264Frame({300}, false), kDelta, H264Header()));
  EXPECT_FALSE(transport_.packets.back().HasExtension<MediaExtensionData>());
}

// The first frame makes three packets, two for the 900-byte unit and one for the 200-byte unit,
// and the second makes two. Hence five in total, and i < 3 selects the first frame.
TEST_F(RtpSenderVideoImplTest, H264PacketsCarryThePictureIdAndTheStreamCounter) {
  CreateSender();
  RTPVideoHeader header = H264Header(1);
  header.h264.picture_id = 300;
  header.h264.ref_picture_delta = 2;
  header.h264.has_simulcast_stream = true;
  header.h264.e_bit = true;
  header.h264.simulcast_stream = 2;
  ASSERT_TRUE(Send(H264Frame({900, 200}, true), kKey, header));
  // No temporal layer and no picture id, reference delta or simulcast stream set: the matching
  // flags must be off on the wire, while the counter is still carried.
  RTPVideoHeader plain = H264Header(-1);
  ASSERT_TRUE(Send(H264Frame({900}, false), kDelta, plain));
  ASSERT_EQ(5u, transport_.packets.size());
  uint16_t first_counter = 0;
  for (size_t i = 0; i < transport_.packets.size(); ++i) {
    PictureIdInfo info;
    ASSERT_TRUE(transport_.packets[i].GetExtension<PictureIdExtension>(&info)) << i;
    ASSERT_TRUE(info.has_real_seq_num);
    if (i == 0) first_counter = info.real_seq_num;
    // The counter runs on across frames. Its starting value is taken from the first packet instead
    // of assumed, and the cast allows for a wrap at 65535.
    EXPECT_EQ(static_cast<uint16_t>(first_counter + i), info.real_seq_num);
    if (i < 3) {
      EXPECT_EQ(300, info.picid);
      EXPECT_TRUE(info.has_tid);
      EXPECT_EQ(1, info.tid);
      EXPECT_TRUE(info.has_rpicdelta);
      EXPECT_EQ(2, info.rpicdelta);
      EXPECT_TRUE(info.d_bit);
      EXPECT_TRUE(info.e_bit);
      EXPECT_EQ(2, info.w_value);
    } else {
      EXPECT_EQ(0x7FFF, info.picid);  // "None" on the wire.
      EXPECT_FALSE(info.has_tid);
      EXPECT_FALSE(info.has_rpicdelta);
      EXPECT_FALSE(info.d_bit);
    }
  }
  // VP8 frames carry none.
  transport_.packets.clear();
  RTPVideoHeader vp8;
  vp8.codec = kRtpVideoVp8;
  const uint8_t frame[400] = {0x10};
  ASSERT_TRUE(video_->SendVideo(kRtpVideoVp8, kKey, kVp8Type, 0, 0, frame, sizeof(frame), nullptr, &vp8));
  // Without this check the loop below would pass on an empty list.
  ASSERT_FALSE(transport_.packets.empty());
  for (const rtp::Packet& packet : transport_.packets) EXPECT_FALSE(packet.HasExtension<PictureIdExtension>());
}

// RS-FEC blocks travel with their base as a distance back from their own
// number; the RS-FEC receiver rebuilds dropped media from them.
TEST_F(RtpSenderVideoImplTest, RsfecPacketsCarryTheirBaseAsADistanceAndRebuildDrops) {
  // The second start makes the numbers wrap within the frame: twelve media packets from 65530 put
  // the first FEC packet at 65542 - 65536 = 6.
  for (uint16_t first : {uint16_t{1000}, uint16_t{65530}}) {
    SCOPED_TRACE(first);
    transport_.packets.clear();
    first_sequence_number_ = first;
    // The RS-FEC receiver of the tests reads 24-byte headers: picture id only.
    CreateSender(false, {kRtpExtensionPictureId});
    video_->SetRsfecConfig(kRedType, kRsfecType);
    LossyNetwork();
    ASSERT_TRUE(Send(H264Frame({900, 800, 700, 600, 500, 400}, true), kKey, H264Header()));
    std::vector<rtp::Packet> media;
    std::vector<rtp::Packet> fec;
    for (const rtp::Packet& packet : transport_.packets) {
      (RedBlockType(packet) == kRsfecType ? fec : media).push_back(packet);
    }
    // Six units from 400 to 900 bytes, all above the aggregation limit, so each takes two packets.
    ASSERT_EQ(12u, media.size());
    ASSERT_FALSE(fec.empty());
    for (size_t i = 0; i < fec.size(); ++i) {
      EXPECT_EQ(static_cast<uint16_t>(first + media.size() + i), fec[i].SequenceNumber());
      // Payload byte 0 is the RED header, so this reads the 16-bit field two bytes into the FEC
      // block.
      const uint16_t distance = ByteReader<uint16_t>::ReadBigEndian(fec[i].Payload().data + 3);
      // For the first FEC packet the distance is 12 with either start: 1012 - 1000, or 6 - 65530
      // taken modulo 65536.
      EXPECT_EQ(static_cast<uint16_t>(fec[i].SequenceNumber() - first), distance);
    }

    // The media as the decoder sees it (RED unwrapped), two packets lost.
    rsfec_test::Receiver receiver;
    std::map<uint16_t, std::vector<uint8_t>> dropped;
    for (size_t i = 0; i < media.size(); ++i) {
      rtp::Packet plain = media[i];
      // Views the payload of media[i] and not of the copy, because the copy's payload is resized
      // before the bytes are copied over, shifted by one to leave out the RED header.
      const rtp::Packet::View red = media[i].Payload();
      plain.SetPayloadType(kH264Type);
      uint8_t* payload = plain.SetPayloadSize(red.size - 1);
      memcpy(payload, red.data + 1, red.size - 1);
      std::vector<uint8_t> bytes(plain.Data(), plain.Data() + plain.Size());
      // One packet from the first unit and one from the fifth, so the repair has to work on two
      // separate gaps.
      if (i == 1 || i == 8) {
        dropped[plain.SequenceNumber()] = bytes;
      } else {
        receiver.Insert(bytes);
      }
    }
    for (const rtp::Packet& packet : fec) {
      receiver.Insert(rsfec_test::UnwrapRed(std::vector<uint8_t>(packet.Data(), packet.Data() + packet.Size())));
    }
    std::map<uint16_t, std::vector<uint8_t>> rebuilt;
    for (const std::vector<uint8_t>& packet : receiver.Recovered()) {
      rebuilt[ByteReader<uint16_t>::ReadBigEndian(&packet[2])] = packet;
    }
    // Comparing whole maps checks the bytes and also that nothing beyond the two dropped packets
    // was rebuilt.
    EXPECT_EQ(dropped, rebuilt);
  }
}

TEST_F(RtpSenderVideoImplTest, NetworkParametersReachTheRsfecGeneratorWithTheNextPacket) {
  CreateSender(false, {kRtpExtensionPictureId});
  video_->SetRsfecConfig(kRedType, kRsfecType);
  auto fec_count = [this] {
    int count = 0;
    for (const rtp::Packet& packet : transport_.packets) count += RedBlockType(packet) == kRsfecType;
    return count;
  };
  // Sent before any network parameters are known. Its zero count matters later too: the count is
  // cumulative, so FEC found after LossyNetwork belongs to the second frame.
  ASSERT_TRUE(Send(H264Frame({900, 900, 900}, true), kKey, H264Header()));
  EXPECT_EQ(0, fec_count());  // No loss known: nothing to protect.
  LossyNetwork();
  ASSERT_TRUE(Send(H264Frame({900, 900, 900}, true), kKey, H264Header()));
  EXPECT_GT(fec_count(), 0);
}

TEST_F(RtpSenderVideoImplTest, RatesOverTheLastSecond) {
  CreateSender();
  video_->SetUlpfecConfig(kRedType, kUlpfecType);
  video_->SetFecParameters(FullProtection(), FullProtection());
  EXPECT_EQ(0u, video_->VideoBitrateSent());
  EXPECT_EQ(0u, video_->FecOverheadRate());
  size_t media_bytes = 0;
  size_t fec_bytes = 0;
  for (int frame = 0; frame < 10; ++frame) {
    // The first frame goes out without a step, which puts the frames at 0, 100, ... 900 ms.
    if (frame > 0) clock_.AdvanceTimeMilliseconds(100);
    const size_t before = transport_.packets.size();
    ASSERT_TRUE(Send(H264Frame({900, 900, 900, 900}, true), kKey, H264Header()));
    for (size_t i = before; i < transport_.packets.size(); ++i) {
      const rtp::Packet& packet = transport_.packets[i];
      if (RedBlockType(packet) == kUlpfecType) {
        // The two rates count differently: FEC by its payload alone, media by the whole packet
        // with its header.
        fec_bytes += packet.PayloadSize();
      } else {
        media_bytes += packet.Size();
      }
    }
  }
  // Ten frames 100 ms apart, read when the first is 999 ms old: one full
  // window holds them all.
  clock_.AdvanceTimeMilliseconds(99);
  // The window is one second, so the rate equals the bits sent; the tolerance of 1 absorbs
  // rounding.
  EXPECT_NEAR(media_bytes * 8.0, video_->VideoBitrateSent(), 1.0);
  ASSERT_GT(fec_bytes, 0u);
  EXPECT_NEAR(fec_bytes * 8.0, video_->FecOverheadRate(), 1.0);
  // The newest frame is now 1099 ms old, outside the window, so the rate has to fall back to zero.
  clock_.AdvanceTimeMilliseconds(1000);
  EXPECT_EQ(0u, video_->VideoBitrateSent());
}

// The second frame is there to show that the lines are not written again for it.
TEST_F(RtpSenderVideoImplTest, FirstFrameLinesOnce) {
  CreateSender();
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  ASSERT_TRUE(Send(H264Frame({900, 900, 900}, true), kKey, H264Header()));
  ASSERT_TRUE(Send(H264Frame({900, 900}, false), kDelta, H264Header()));
  EXPECT_EQ(1, log.CountExact("Sent first RTP packet of the first video frame (pre-pacer)"));
  EXPECT_EQ(1, log.CountExact("Sent last RTP packet of the first video frame (pre-pacer)"));
}

// The diagnostic lines of a frame, its packets and its FEC packets, sent
// and failing.
TEST_F(RtpSenderVideoImplTest, FramePacketAndFecLines) {
  struct Case {
    bool rsfec;
    bool failing;
    // A count of -1 stands for "at least one", used where the number of FEC packets is not fixed
    // by the test; those lines are also checked for their ending.
    std::vector<std::pair<std::string, int>> counts;  // Text within a line, lines holding it.
  } const kCases[] = {
      {false, false,
       {{"SendVideo  ft 3 pt 96 rtp_ts 9000 ", 1},
        {" sendvideopkt 1000 handle_p 0x", 1},
        {" sendvideopkt 1001 handle_p 0x", 1},
        {" send normal pkt seq_num 1000 ts 9000 ", 1}}},
      {true, false, {{" send fec pkt ", -1}, {" tmstamp 9000 hdrsz ", -1}}},
      {true, true, {{"Failed to send RED packet, sn 1000", 1}, {"Failed to send RSFEC packet sn ", -1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "rsfec " << c.rsfec << " failing " << c.failing);
    transport_.failing.clear();
    // The failing list names attempts by number, so the counter has to start from zero again for
    // each case.
    transport_.attempts = 0;
    CreateSender(false, {kRtpExtensionPictureId});
    if (c.rsfec) {
      video_->SetRsfecConfig(kRedType, kRsfecType);
      LossyNetwork();
    }
    // A hundred failing attempts are more than this frame makes, so none of its packets gets
    // through.
    for (int attempt = 1; c.failing && attempt <= 100; ++attempt) transport_.failing.push_back(attempt);
    kiv_test::CapturingLogSink log(rtc::LS_VERBOSE);
    // SendVideo is expected to succeed even when the transport rejects every packet; such failures
    // show up in the log, not in the result.
    ASSERT_TRUE(Send(H264Frame({900, 800, 700}, true), kKey, H264Header()));
    for (const auto& count : c.counts) {
      if (count.second >= 0) {
        EXPECT_EQ(count.second, log.Count(count.first)) << count.first;
        continue;
      }
      // Every such line, at least one, ends with the sender's handle.
      int lines = 0;
      for (const std::string& line : log.lines()) {
        if (line.find(count.first) == std::string::npos) continue;
        ++lines;
        EXPECT_NE(std::string::npos, line.find(" pktsz ")) << line;
        EXPECT_NE(std::string::npos, line.find(" handle_p 0x")) << line;
      }
      EXPECT_GT(lines, 0) << count.first;
    }
    // One line pair per packet, and the key-frame line with each.
    const int packets = log.Count(" sendvideopkt ");
    EXPECT_GT(packets, 0);
    EXPECT_EQ(packets, log.Count(" tosend seq_num "));
    EXPECT_EQ(packets, log.Count("#BWE video frame_type 3"));
  }
}

// Stores what the FlexFEC receiver rebuilds, in the same form as the test's map of dropped
// packets, so the two can be compared directly.
class RecordingRecoveredPackets : public RecoveredPacketReceiver {
 public:
  void OnRecoveredPacket(const uint8_t* packet, size_t length) override {
    rtp::Packet parsed;
    ASSERT_TRUE(parsed.Parse(packet, length));
    // The bytes are copied because the pointer belongs to the caller. A packet recovered twice
    // replaces its own entry, so the map alone would not show a repeat.
    packets[parsed.SequenceNumber()] = std::vector<uint8_t>(packet, packet + length);
  }
  std::map<uint16_t, std::vector<uint8_t>> packets;
};

// FlexFEC leaves on its own stream; the FlexFEC receiver rebuilds lost
// media from it byte for byte.
TEST_F(RtpSenderVideoImplTest, FlexfecPacketsLeaveOnTheirOwnStreamAndRebuildDrops) {
  CreateSender(true);
  EXPECT_EQ(kFlexfecSsrc, video_->FlexfecSsrc());
  // Both sets are given full protection because the second and third frames are delta frames.
  video_->SetFecParameters(FullProtection(), FullProtection());
  RecordingRecoveredPackets recovered;
  FlexfecReceiver receiver(kFlexfecSsrc, kSsrc, &recovered);
  std::map<uint16_t, std::vector<uint8_t>> dropped;
  for (int frame = 0; frame < 3; ++frame) {
    transport_.packets.clear();
    ASSERT_TRUE(Send(H264Frame({900, 900, 900, 900}, frame == 0), frame == 0 ? kKey : kDelta, H264Header(),
                     9000 + 3000 * frame));
    const std::vector<rtp::Packet> media = PacketsOf(kSsrc);
    const std::vector<rtp::Packet> fec = PacketsOf(kFlexfecSsrc);
    ASSERT_EQ(8u, media.size());
    ASSERT_FALSE(fec.empty());
    for (size_t i = 0; i < media.size(); ++i) {
      // Loses a packet at a different place in each frame: index 2, then 3, then 4.
      if (i == static_cast<size_t>(2 + frame)) {
        dropped[media[i].SequenceNumber()] = std::vector<uint8_t>(media[i].Data(), media[i].Data() + media[i].Size());
      } else {
        receiver.OnRtpPacket(media[i]);
      }
    }
    for (const rtp::Packet& packet : fec) {
      EXPECT_EQ(kFlexfecType, packet.PayloadType());
      EXPECT_LE(packet.Size(), kMaxPacketSize);
      receiver.OnRtpPacket(packet);
    }
  }
  EXPECT_EQ(dropped, recovered.packets);
  // The receiver's own counter catches what the map cannot: a packet recovered more than once.
  EXPECT_EQ(3u, receiver.GetCounters().num_recovered_packets);
}

// SendVideo on an encoder thread, the network parameters on a pacer
// thread, configuration on the worker (this thread). Without a pacer every
// sent packet brings the parameters back inside SendToNetwork, on the
// encoder thread, which must not hold the sender's lock then.
TEST(RtpSenderVideoImplThreadsTest, EncoderPacerAndWorkerRunTogether) {
  constexpr int kFrames = 300;
  SimulatedClock clock(1000000);
  test::CountingTransport transport;
  test::CountingSequenceAllocator allocator;
  test::RecordingFeedbackObserver feedback;
  // Handed back on every sent packet; a loss above zero gives the RS-FEC generator a reason to
  // protect.
  feedback.network_parameters.congestion_loss = 40;
  feedback.network_parameters.bitrate_bps = 900000;
  // Atomic because the callback may read it on another thread while this one switches it.
  std::atomic<bool> adapt_nack_rs{false};  // Switched while the sender runs.
  RTPSenderVideoImplFactory factory(nullptr, {nullptr, [&] { return adapt_nack_rs.load(); }});
  RTPSender::Config config;
  config.clock = &clock;
  config.outgoing_transport = &transport;
  config.transport_sequence_number_allocator = &allocator;
  config.transport_feedback_observer = &feedback;
  config.video_sender_factory = &factory;
  RTPSender sender(config);
  sender.SetSSRC(kSsrc);
  sender.SetMaxRtpPacketSize(kMaxPacketSize);
  // Fatal checks stay ahead of the threads: an early return with a std::thread still joinable
  // would end the process.
  ASSERT_EQ(0, sender.RegisterPayload("H264", kH264Type, 90000, 0, 0));
  ASSERT_EQ(0, sender.RegisterRtpHeaderExtension(kRtpExtensionTransportSequenceNumber, kTransportSequenceNumberId));
  ASSERT_EQ(0, sender.RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdId));
  RTPSenderVideoImpl* video = static_cast<RTPSenderVideoImpl*>(sender.video_sender());

  // Cleared by the encoder after its last frame; both other loops run until then, so the overlap
  // lasts as long as the encoding does.
  std::atomic<bool> encoding{true};
  std::atomic<int> refused{0};
  std::thread encoder([&] {
    const H264Frame key({900, 900, 900}, true);
    const H264Frame delta({900, 250}, false);
    for (int f = 0; f < kFrames; ++f) {
      // Layers 0 to 2 in turn. None of them may be refused, as the low-bandwidth flag is off.
      const RTPVideoHeader header = H264Header(f % 3);
      const H264Frame& frame = f % 10 == 0 ? key : delta;
      if (!video->SendVideo(kRtpVideoH264, f % 10 == 0 ? kKey : kDelta, kH264Type, 3000u * f, clock.TimeInMilliseconds(),
                            frame.data.data(), frame.data.size(), &frame.fragmentation, &header)) {
        ++refused;
      }
    }
    encoding = false;
  });
  std::thread pacer([&] {
    NetworkParameters network;
    while (encoding) {
      // The cast lets the loss wrap, as in 252 + 7 = 259, stored as 3, so the values keep moving
      // through low and high loss.
      network.congestion_loss = static_cast<uint8_t>(network.congestion_loss + 7);
      video->OnChangedNetworkParameters(network);
      // Called for the concurrent access; the result is of no interest here.
      video->VideoBitrateSent();
    }
  });
  int round = 0;
  while (encoding) {
    // Steps through switching protection on, changing it and switching it all off, so that frames
    // meet each change at arbitrary moments.
    switch (round++ % 5) {
      case 0: video->SetUlpfecConfig(kRedType, kUlpfecType); break;
      case 1: video->SetFecParameters(FullProtection(), FullProtection()); break;
      case 2: video->SetRsfecConfig(kRedType, kRsfecType); break;
      case 3: adapt_nack_rs = !adapt_nack_rs; break;
      case 4: video->SetUlpfecConfig(-1, -1); video->SetRsfecConfig(-1, -1); break;
    }
    // The round was already advanced in the switch, so its parity alternates the two settings.
    video->SetSelectiveRetransmissions(round % 2 ? 0xFF : 0x6);
    video->CalculateFecPacketOverhead();
    video->FecOverheadRate();
  }
  // Both threads use this function's locals by reference, so they have to finish before the
  // results are read and before those locals go away.
  encoder.join();
  pacer.join();
  EXPECT_EQ(0, refused.load());
  // The smaller kind of frame still holds a 900-byte unit, which takes two packets, so 300 frames
  // give at least 600 whatever FEC is added.
  EXPECT_GE(transport.rtp.load(), kFrames * 2);
  // The media packets got transport-wide numbers and were reported (the
  // RS-FEC generator's headers carry no such extension).
  EXPECT_GE(feedback.added.size(), static_cast<size_t>(kFrames * 2));
  EXPECT_LE(feedback.added.size(), static_cast<size_t>(transport.rtp.load()));
}

}  // namespace
}  // namespace webrtc
