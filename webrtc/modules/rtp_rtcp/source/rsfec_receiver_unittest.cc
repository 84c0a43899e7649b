/*
 * Checks what the RS-FEC receiver makes of RED and media packets: what it refuses, what it hands
 * its coder and sink, and on which thread. The fixture's tests give the receiver a recording
 * coder, so packets can be compared after they arrive and rebuilt packets are scripted; the last
 * two tests use the coder that Create supplies. Packets are built by the wire helpers or a real
 * encoder, handed in through the receiver's public calls, and copied by the sink and the coder.
 * The recording coder has no lock of its own, so an asynchronous test must call
 * WaitForPostedTasksForTesting before it reads what the coder recorded.
 */
#include "webrtc/modules/rtp_rtcp/source/rsfec_receiver_impl.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/api/h5_compatible_flags.h"
#include "webrtc/modules/rtp_rtcp/source/rsfec_test_wire.h"

namespace webrtc {
namespace {

using rsfec_test::kFecPayloadType;
using rsfec_test::kPictureIdExtensionId;
using rsfec_test::kRedPayloadType;
using rsfec_test::MediaFields;
using rsfec_test::WirePacket;
using Bytes = std::vector<uint8_t>;

// Keeps a copy of each delivered packet, since the callbacks get only a pointer and a length.
// Media and rebuilt packets go to separate lists, so a test can tell which path a packet took.
struct RecordingSink : RsfecPacketSink {
  void OnRsfecMediaPacket(const uint8_t* packet, size_t length, bool is_fec, bool) override {
    std::lock_guard<std::mutex> hold(mutex);
    media.emplace_back(packet, packet + length);
    // FEC packets are meant for the coder alone, so one that shows up here fails the test that
    // sent it.
    EXPECT_FALSE(is_fec);
  }
  void OnRsfecRecoveredPacket(const uint8_t* packet, size_t length) override {
    std::lock_guard<std::mutex> hold(mutex);
    recovered.emplace_back(packet, packet + length);
  }
  std::mutex mutex;
  std::vector<Bytes> media;
  std::vector<Bytes> recovered;
};

// Records what reaches the coder and on which thread; scripted blocks give
// scripted rebuilt packets.
class RecordingCoder : public RsForwardErrorCorrection {
 public:
  struct Inserted {
    RtpHeaderInfo header;
    RtpUtility::RsfecHeader fec_header;
    Bytes bytes;
  };
  // The script is keyed by the sequence number of the restored header, not the one the RED packet
  // travelled with: an FEC packet sent as 204 for block 200 to 203 is looked up as 203. A number
  // that is not in the map touches no block, so nothing is decoded for it.
  void InsertPackets(const RtpHeaderInfo& rtp_header, const RtpUtility::RsfecHeader& fec_header,
                     const uint8_t* packet, size_t length, int,
                     std::vector<RecoveryInfo*>* blocks) override {
    threads.insert(std::this_thread::get_id());
    inserted.push_back({rtp_header, fec_header, Bytes(packet, packet + length)});
    const auto block = block_for_sequence_number.find(rtp_header.sequence_number);
    if (block != block_for_sequence_number.end()) blocks->push_back(&blocks_[block->second]);
  }
  int DecodeBlockIfNeeded(RsfecPacketSink*, rtc::CriticalSection* lock,
                          std::list<RsfecPacket*>* recovered, RecoveryInfo* block) override {
    threads.insert(std::this_thread::get_id());
    // The block pointer was taken from blocks_ in InsertPackets, so subtracting the array start
    // gives back the index, 0 or 1. The contents of blocks_ are never read. A block gives its
    // scripted packet each time it is decoded, as nothing marks it done.
    const Bytes& bytes = rebuilt[static_cast<int>(block - blocks_)];
    // In asynchronous mode this runs on the receiver's thread while the caller's thread may be
    // taking packets from the same list, so the push has to be under the lock passed in.
    rtc::CritScope hold(lock);
    // NewPacket returns the packet with one reference, which goes to whoever empties the list.
    recovered->push_back(rsfec_test::NewPacket(bytes));
    return 1;
  }
  void DiscardOldPackets() override { threads.insert(std::this_thread::get_id()); }
  void DiscardOldPacketsBySSRC(uint32_t ssrc, int64_t) override {
    threads.insert(std::this_thread::get_id());
    discarded.push_back(ssrc);
  }

  // Fill this and the rebuilt packets before handing in the packet that triggers them, because an
  // asynchronous receiver reads them from its own thread without a lock.
  std::map<uint16_t, int> block_for_sequence_number;  // -> block index 0 or 1
  Bytes rebuilt[2];
  std::vector<Inserted> inserted;
  std::set<std::thread::id> threads;
  std::vector<uint32_t> discarded;

 private:
  RecoveryInfo blocks_[2];
};

using rsfec_test::RedOf;

// The sink is declared before the receiver and so is destroyed after it: the receiver's thread has
// stopped by the time the sink goes away.
class RsfecReceiverTest : public ::testing::Test {
 protected:
  // May be called again within one test to start with a new receiver and an empty coder. The sink
  // is kept, so its lists go on growing across calls.
  void Create(bool asynchronous) {
    auto coder = std::make_unique<RecordingCoder>();
    // The receiver owns the coder; this raw pointer is good only until the receiver is replaced or
    // destroyed.
    coder_ = coder.get();
    receiver_ = std::make_unique<RsFecReceiverImpl>(&sink_, asynchronous, std::move(coder));
    // The temporal layer and the W value travel in the picture id extension, so the receiver needs
    // the extension's id to find them in a restored packet.
    receiver_->RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
  }
  RtpHeaderInfo HeaderOf(const Bytes& packet) {
    auto parser = RtpHeaderParser::Create();
    parser->RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
    RtpHeaderInfo header;
    // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(parser->Parse(packet.data(), packet.size(), &header));
    return header;
  }
  int32_t Add(const Bytes& red) {
    return receiver_->AddReceivedRedPacket(HeaderOf(red), red.data(), red.size(), kFecPayloadType);
  }

  RecordingSink sink_;
  RecordingCoder* coder_ = nullptr;
  std::unique_ptr<RsFecReceiverImpl> receiver_;
};

TEST_F(RsfecReceiverTest, RedSizeLimits) {
  Create(false);
  MediaFields fields{100};
  // The RED packet is a 24-byte header, one block header byte and the payload: 24 + 1 + 1475 =
  // 1500, the largest size accepted. Unwrapping drops the one byte, so the sink gets 1499.
  fields.payload_size = 1500 - 24 - 1;
  const Bytes longest = RedOf(rsfec_test::MediaPacket(fields), rsfec_test::kMediaPayloadType);
  ASSERT_EQ(1500u, longest.size());
  EXPECT_EQ(0, Add(longest));
  ASSERT_EQ(1u, sink_.media.size());
  EXPECT_EQ(1499u, sink_.media[0].size());
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  Bytes too_long = longest;
  too_long.push_back(0);
  EXPECT_EQ(-1, Add(too_long));
  EXPECT_EQ(1, log.CountExact("Corrupt RSFEC packet or packet_length > IP_PACKET_SIZE 1501"));
  // 24 bytes is the RTP header with no RED block byte behind it. It is refused with the same
  // message as an oversized packet, and only the length at the end differs.
  const Bytes header_only(longest.begin(), longest.begin() + 24);
  EXPECT_EQ(-1, Add(header_only));
  EXPECT_EQ(1, log.CountExact("Corrupt RSFEC packet or packet_length > IP_PACKET_SIZE 24"));
  EXPECT_EQ(1u, coder_->inserted.size());
}

// FEC packets made by the real coder's encoder, sent as the video sender
// does: own sequence numbers and the base rewritten relative to them.
class RsfecRedFromEncoder {
 public:
  // Protects media packets 200 to 203 and wraps the resulting FEC packets in RED. fec() keeps them
  // as the encoder made them, which is what the receiver should restore apart from the CRC.
  RsfecRedFromEncoder() : block_({{200}, {201}, {202}, {203}}) {
    coder_.SetPayloadTypes(kRedPayloadType, kFecPayloadType);
    coder_.RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
    std::list<RsfecPacket*> fec;
    EXPECT_EQ(0, coder_.ProtectPackets(block_.packets(), 3, &fec, 3));
    uint16_t own = 204;
    for (const RsfecPacket* packet : fec) {
      fec_.emplace_back(packet->data, packet->data + packet->length);
      Bytes red = RedOf(fec_.back(), kFecPayloadType);
      // RedOf copied the encoder's sequence number, the block end 203, so it is replaced by the
      // number the packet is sent under: 204, 205, 206.
      ByteWriter<uint16_t>::WriteBigEndian(&red[2], own);
      // The FEC header starts at 25, after the RED block byte, and its base field is at offset 2,
      // hence 24 + 3. The field becomes the distance back to the base: 4, 5 and 6. The receiver
      // subtracts it from the packet's own number, as in 205 - 5 = 200.
      ByteWriter<uint16_t>::WriteBigEndian(&red[24 + 3], static_cast<uint16_t>(own - 200));
      red_.push_back(red);
      ++own;
    }
  }
  const std::vector<Bytes>& fec() const { return fec_; }
  const std::vector<Bytes>& red() const { return red_; }

 private:
  RsForwardErrorCorrection coder_;
  rsfec_test::MediaBlock block_;
  std::vector<Bytes> fec_;
  std::vector<Bytes> red_;
};

TEST_F(RsfecReceiverTest, FecIsRestoredToAbsoluteBaseAndBlockEndWithoutItsCrc) {
  Create(false);
  const RsfecRedFromEncoder sent;
  for (const Bytes& red : sent.red()) ASSERT_EQ(0, Add(red));
  ASSERT_EQ(3u, coder_->inserted.size());
  for (size_t i = 0; i < 3; ++i) {
    const RecordingCoder::Inserted& in = coder_->inserted[i];
    // The encoder's packet: sequence number = block end (203), base 200,
    // and the CRC dropped.
    const Bytes expected(sent.fec()[i].begin(), sent.fec()[i].end() - 2);
    EXPECT_EQ(expected, in.bytes) << i;
    // All three packets end up with the same number although they were sent as 204 to 206, because
    // it is worked out from the base and the mask: base 200 with four media packets ends at 203.
    EXPECT_EQ(203, in.header.sequence_number);
    EXPECT_EQ(kFecPayloadType, in.header.payload_type);
    EXPECT_EQ(200, in.fec_header.seq_base);
    EXPECT_EQ(4, in.fec_header.media_count);
    EXPECT_EQ(i, in.fec_header.fec_index);
  }
  EXPECT_TRUE(sink_.media.empty());
}

TEST_F(RsfecReceiverTest, CrcCoversTheBlockFieldsButNotTheParity) {
  struct Case {
    size_t offset;  // In the RED packet; the FEC header starts at 25.
    bool refused;
  };
  const Case cases[] = {
      {25 + 0, true},   // m
      {25 + 1, true},   // index
      {25 + 4, true},   // k
      {25 + 5, true},   // flags
      {25 + 6, true},   // mask
      {25 + 7, true},   // mask
      {25 + 2, false},  // base: rewritten by the sender, never covered
      {25 + 8, false},  // parity
      {25 + 40, false},
  };
  for (const Case& c : cases) {
    Create(false);
    const RsfecRedFromEncoder sent;
    Bytes red = sent.red()[0];
    // Flipping one bit is enough to make the CRC differ if the byte is covered. In an uncovered
    // byte the packet is still taken, with a wrong base or wrong parity.
    red[c.offset] ^= 0x01;
    kiv_test::CapturingLogSink log(rtc::LS_WARNING);
    EXPECT_EQ(c.refused ? -1 : 0, Add(red)) << c.offset;
    EXPECT_EQ(c.refused ? 0u : 1u, coder_->inserted.size()) << c.offset;
    // A failed CRC returns -1 without a warning, unlike the size check, which logs one.
    if (c.refused) {
      EXPECT_TRUE(log.lines().empty()) << c.offset;
    }
  }
  // Cut short: nothing after the header, or a body too small for its CRC.
  Create(false);
  const RsfecRedFromEncoder sent;
  // With the two-byte mask the FEC header takes 8 bytes. Five bytes end inside it; nine, on the
  // next line, leave a single byte where the CRC needs two.
  EXPECT_EQ(-1, Add(Bytes(sent.red()[0].begin(), sent.red()[0].begin() + 25 + 5)));
  EXPECT_EQ(-1, Add(Bytes(sent.red()[0].begin(), sent.red()[0].begin() + 25 + 9)));
  // An odd parity length.
  Bytes odd = sent.red()[0];
  // The extra byte goes in before the two CRC bytes, so they stay last and still match, parity not
  // being covered. The refusal therefore comes from the length alone.
  odd.insert(odd.end() - 2, 0);
  EXPECT_EQ(-1, Add(odd));
  EXPECT_TRUE(coder_->inserted.empty());
}

TEST_F(RsfecReceiverTest, TopTemporalLayerAndW1NeverReachTheCoder) {
  struct Case {
    uint8_t tid;
    uint8_t w;
    bool inserted;
  };
  // With four layers, tid 3 is the top one and is kept from the coder, while tid 2 is not. For W
  // only the value 1 excludes a packet; 2 is inserted as usual.
  const Case cases[] = {{0, 0, true}, {2, 0, true}, {3, 0, false}, {1, 1, false}, {0, 2, true}};
  for (bool asynchronous : {false, true}) {
    for (const Case& c : cases) {
      Create(asynchronous);
      MediaFields fields{300};
      fields.tid = c.tid;
      fields.w_value = c.w;
      const Bytes media = rsfec_test::MediaPacket(fields);
      if (asynchronous) {
        ASSERT_EQ(0, receiver_->AddMediaPacketAsync(HeaderOf(media), media.data(), media.size(),
                                                    kFecPayloadType));
        receiver_->WaitForPostedTasksForTesting();
      } else {
        ASSERT_EQ(0, Add(RedOf(media, rsfec_test::kMediaPayloadType)));
        // Being left out of the coder does not stop delivery. back() is used because the sink
        // still holds the packets of earlier cases.
        EXPECT_EQ(media, sink_.media.back());
      }
      EXPECT_EQ(c.inserted ? 1u : 0u, coder_->inserted.size())
          << "tid " << int(c.tid) << " w " << int(c.w) << " async " << asynchronous;
    }
  }
}

TEST_F(RsfecReceiverTest, SynchronousRebuiltPacketCompletesASecondBlockInTheSameCall) {
  Create(false);
  // The FEC packet makes block 0 rebuild 201, which makes block 1 rebuild 202.
  const RsfecRedFromEncoder sent;
  // The FEC packet arrives as 203 and touches block 0, which gives 201; that is inserted in turn
  // and touches block 1, which gives 202. 202 is not in the map, so the chain stops after three
  // insertions.
  coder_->block_for_sequence_number[203] = 0;
  coder_->block_for_sequence_number[201] = 1;
  coder_->rebuilt[0] = rsfec_test::MediaPacket({201});
  coder_->rebuilt[1] = rsfec_test::MediaPacket({202});
  // The process-wide flag changing later does not change this receiver.
  SetAsyncFecDecodeFlag(true);
  ASSERT_EQ(0, Add(sent.red()[0]));
  SetAsyncFecDecodeFlag(false);
  EXPECT_EQ((std::vector<Bytes>{coder_->rebuilt[0], coder_->rebuilt[1]}), sink_.recovered);
  ASSERT_EQ(3u, coder_->inserted.size());
  EXPECT_EQ(coder_->rebuilt[0], coder_->inserted[1].bytes);
  EXPECT_EQ(coder_->rebuilt[1], coder_->inserted[2].bytes);
  EXPECT_EQ(std::set<std::thread::id>{std::this_thread::get_id()}, coder_->threads);
  receiver_->DiscardOldPacketsBySSRC(77, 1000);
  // No wait is needed here: without a thread the discard has reached the coder before the call
  // returns.
  EXPECT_EQ(std::vector<uint32_t>{77}, coder_->discarded);
}

TEST_F(RsfecReceiverTest, AsynchronousRebuiltPacketsComeWithTheNextCallFromItsOwnThread) {
  Create(true);
  EXPECT_TRUE(receiver_->asynchronous());
  const RsfecRedFromEncoder sent;
  coder_->block_for_sequence_number[203] = 0;
  coder_->rebuilt[0] = rsfec_test::MediaPacket({201});
  ASSERT_EQ(0, Add(sent.red()[0]));
  receiver_->WaitForPostedTasksForTesting();
  // Packet 201 has been rebuilt by now, since the wait has returned, but it stays in the recovered
  // list until another packet is handed in.
  EXPECT_TRUE(sink_.recovered.empty());
  // Media in RED is delivered as it is, and reaches the coder only through
  // the asynchronous media path, which brings the rebuilt packet out.
  const Bytes media = rsfec_test::MediaPacket({205});
  ASSERT_EQ(0, Add(RedOf(media, rsfec_test::kMediaPayloadType)));
  EXPECT_EQ(std::vector<Bytes>{media}, sink_.media);
  EXPECT_TRUE(sink_.recovered.empty());
  ASSERT_EQ(0, receiver_->AddMediaPacketAsync(HeaderOf(media), media.data(), media.size(),
                                              kFecPayloadType));
  EXPECT_EQ((std::vector<Bytes>{coder_->rebuilt[0]}), sink_.recovered);
  receiver_->DiscardOldPacketsBySSRC(78, 1000);
  receiver_->WaitForPostedTasksForTesting();
  EXPECT_EQ(std::vector<uint32_t>{78}, coder_->discarded);
  // The two are the FEC packet and media packet 205. The copy of 205 in RED went to the sink only,
  // and the rebuilt 201 was not inserted again.
  EXPECT_EQ(2u, coder_->inserted.size());
  EXPECT_EQ(1u, coder_->threads.size());
  EXPECT_EQ(0u, coder_->threads.count(std::this_thread::get_id()));
}

TEST(RsfecReceiverProductionTest, SynchronousReceiverWithoutThreadPostsNothing) {
  RecordingSink sink;
  auto receiver = RsFecReceiverImpl::Create(&sink, false);
  EXPECT_FALSE(receiver->asynchronous());
  const Bytes packet = rsfec_test::MediaPacket({1});
  auto record = std::make_unique<RsfecReceivedPacket>(RtpHeaderInfo(), RtpUtility::RsfecHeader(),
                                                      packet.data(), packet.size(), true);
  EXPECT_TRUE(receiver->AddPacketAsyncMaybeWithRecovered(std::move(record), kFecPayloadType).empty());
}

// The whole road with the real coder: generator, RED, every 10th media
// packet lost, this receiver; each lost packet comes back byte-exact.
TEST(RsfecReceiverProductionTest, EveryLostPacketIsRebuiltInBothModes) {
  constexpr int kFrames = 20;
  constexpr int kPacketsPerFrame = 8;
  // 20 frames of 8 packets use at least 160 sequence numbers from 65400, so they run past 65535 to
  // 0 and blocks on both sides of the wrap are tested.
  const std::vector<WirePacket> wire = rsfec_test::Send(0.2f, kFrames, kPacketsPerFrame, 65400);
  for (bool asynchronous : {false, true}) {
    RecordingSink sink;
    auto receiver = RsFecReceiverImpl::Create(&sink, asynchronous);
    receiver->RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
    auto parser = RtpHeaderParser::Create();
    parser->RegisterRtpHeaderExtension(kRtpExtensionPictureId, kPictureIdExtensionId);
    std::map<uint16_t, Bytes> lost;
    int media = 0;
    for (const WirePacket& packet : wire) {
      RtpHeaderInfo header;
      ASSERT_TRUE(parser->Parse(packet.bytes.data(), packet.bytes.size(), &header));
      if (packet.is_red) {
        ASSERT_EQ(0, receiver->AddReceivedRedPacket(header, packet.bytes.data(),
                                                    packet.bytes.size(), kFecPayloadType));
      } else if (++media % 10 == 0) {
        lost[header.sequence_number] = packet.bytes;
      } else if (asynchronous) {
        receiver->AddMediaPacketAsync(header, packet.bytes.data(), packet.bytes.size(),
                                      kFecPayloadType);
      } else {
        // Synchronous: the stream hands over media in RED as well.
        const Bytes red = RedOf(packet.bytes, rsfec_test::kMediaPayloadType);
        RtpHeaderInfo red_header;
        ASSERT_TRUE(parser->Parse(red.data(), red.size(), &red_header));
        ASSERT_EQ(0, receiver->AddReceivedRedPacket(red_header, red.data(), red.size(),
                                                    kFecPayloadType));
      }
      // Lets the receiver's thread finish each packet before the next, so the outcome does not
      // depend on thread timing.
      if (asynchronous) receiver->WaitForPostedTasksForTesting();
    }
    if (asynchronous) {
      // What the last messages rebuilt comes out with the next packet.
      const Bytes next = rsfec_test::MediaPacket({static_cast<uint16_t>(65400 + wire.size())});
      RtpHeaderInfo header;
      ASSERT_TRUE(parser->Parse(next.data(), next.size(), &header));
      receiver->AddMediaPacketAsync(header, next.data(), next.size(), kFecPayloadType);
    }
    std::map<uint16_t, Bytes> rebuilt;
    for (const Bytes& packet : sink.recovered)
      rebuilt[ByteReader<uint16_t>::ReadBigEndian(&packet[2])] = packet;
    // The last frame's FEC is still in the generator.
    auto last_media = wire.rbegin();
    while (last_media->is_red) ++last_media;
    const uint16_t last_frame_first = static_cast<uint16_t>(
        ByteReader<uint16_t>::ReadBigEndian(&last_media->bytes[2]) - (kPacketsPerFrame - 1));
    int checked = 0;
    for (const auto& entry : lost) {
      // The 16-bit subtraction holds across the wrap: packets of the last frame give 0 to 7, while
      // the packet just before it gives 65535 and is checked.
      if (static_cast<uint16_t>(entry.first - last_frame_first) < kPacketsPerFrame) continue;
      ASSERT_TRUE(rebuilt.count(entry.first)) << entry.first << " async " << asynchronous;
      EXPECT_EQ(entry.second, rebuilt[entry.first]);
      ++checked;
    }
    // Of 160 media packets 16 are lost. The 160th belongs to the last frame and is skipped, which
    // leaves 15, so the bound fails the test if the loop hardly compared anything.
    EXPECT_GE(checked, 10);
  }
}

}  // namespace
}  // namespace webrtc
