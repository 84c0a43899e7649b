/*
 * Checks what a frame object takes from the packets it was assembled from: key or delta type,
 * codec header, bitstream bytes, buffer padding and retransmission state. Each test builds
 * packets, feeds them to a real packet buffer and receives the finished frame through the buffer's
 * callback, which stores it in the fixture. The frame stays tied to the buffer, so clearing
 * packets or destroying the frame changes what the other can still return.
 */
#include "webrtc/modules/video_coding/frame_object.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/packet_buffer.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint8_t kSps = 7, kPps = 8, kIdr = 5, kSlice = 1;

class FrameObjectTest : public ::testing::Test, public FrameAssembledCallback {
 protected:
  void OnFrameAssembled(std::unique_ptr<FrameObject> frame) override { frame_ = std::move(frame); }

  // A three-packet frame whose packets list the given NAL unit types.
  void InsertFrame(VideoCodecType codec, VideoFrameType first_packet_type,
                   const std::vector<std::vector<uint8_t>>& nalus, int times_nacked = -1) {
    FrameOptions options;
    options.codec = codec;
    options.times_nacked = times_nacked;
    // The packet count is nalus.size(), so callers may pass one or two lists as well. Each packet
    // carries 5 payload bytes, which gives 15 for three packets.
    std::vector<ReceivedVideoPacket> packets = builder_.Frame(nalus.size(), options, 5);
    packets[0].frame_type = first_packet_type;
    for (size_t i = 0; i < packets.size(); ++i) {
      RTPVideoHeaderH264& h264 = packets[i].video_header.h264;
      for (uint8_t type : nalus[i]) h264.nalus[h264.nalus_length++].type = type;
      buffer_->InsertPacket(std::move(packets[i]));
    }
    // A fatal assertion leaves just this helper, not the calling test. A frame left from an
    // earlier call would satisfy it, so tests reset frame_ before inserting again.
    ASSERT_TRUE(frame_);
  }

  SimulatedClock clock_{0};
  PacketSequenceBuilder builder_{500};
  rtc::scoped_refptr<PacketBuffer> buffer_ = PacketBuffer::Create(&clock_, 32, 32, this);
  // Being declared last, it is destroyed first, while buffer_ still holds its reference to the
  // packet buffer.
  std::unique_ptr<FrameObject> frame_;
};

TEST_F(FrameObjectTest, H264FrameIsKeyExactlyWhenAPacketListsAnIdrSlice) {
  struct Case {
    VideoFrameType first_packet_type;
    std::vector<std::vector<uint8_t>> nalus;
    VideoFrameType expected;
  };
  // The first packet's type is overridden both ways: an IDR in the last packet alone turns delta
  // into key, and SPS and PPS without an IDR turn key into delta.
  const Case kCases[] = {
      {VideoFrameType::kKey, {{kSps, kPps}, {kIdr}, {kIdr}}, VideoFrameType::kKey},
      {VideoFrameType::kDelta, {{kSlice}, {kSlice}, {kIdr}}, VideoFrameType::kKey},
      {VideoFrameType::kKey, {{kSps, kPps}, {kSlice}, {kSlice}}, VideoFrameType::kDelta},
  };
  for (const Case& c : kCases) {
    InsertFrame(kVideoCodecH264, c.first_packet_type, c.nalus);
    EXPECT_EQ(c.expected, frame_->frame_type());
    frame_.reset();
  }
  // Other codecs keep the first packet's type.
  InsertFrame(kVideoCodecUnknown, VideoFrameType::kKey, {{kSlice}, {kSlice}});
  EXPECT_EQ(VideoFrameType::kKey, frame_->frame_type());
}

TEST_F(FrameObjectTest, H264BufferHasEightBytesOfZeroPadding) {
  InsertFrame(kVideoCodecH264, VideoFrameType::kDelta, {{kSlice}, {kSlice}, {kSlice}});
  EXPECT_EQ(15u, frame_->image.length);
  EXPECT_EQ(15u + 8u, frame_->image.capacity);
  for (size_t i = 15; i < frame_->image.capacity; ++i) EXPECT_EQ(0, frame_->image.buffer[i]);
  frame_.reset();
  InsertFrame(kVideoCodecUnknown, VideoFrameType::kDelta, {{kSlice}, {kSlice}, {kSlice}});
  EXPECT_EQ(15u, frame_->image.capacity);
}

TEST_F(FrameObjectTest, DelayedByRetransmissionOnlyWhenAPacketWasNacked) {
  for (int times_nacked : {-1, 0, 1, 4}) {
    InsertFrame(kVideoCodecH264, VideoFrameType::kDelta, {{kSlice}}, times_nacked);
    EXPECT_EQ(times_nacked > 0, frame_->delayed_by_retransmission()) << times_nacked;
    frame_.reset();
  }
}

TEST_F(FrameObjectTest, CodecHeaderAndBitstreamGoneOncePacketsAreCleared) {
  InsertFrame(kVideoCodecH264, VideoFrameType::kDelta, {{kSlice}, {kSlice}});
  ASSERT_TRUE(frame_->GetCodecHeader());
  EXPECT_EQ(kSlice, frame_->GetCodecHeader()->nalus[0].type);
  // The frame object outlives its packets here: size() still works, while the two getters report
  // failure.
  buffer_->ClearTo(frame_->last_seq_num(), false);
  EXPECT_FALSE(frame_->GetCodecHeader());
  std::vector<uint8_t> bytes(frame_->size());
  EXPECT_FALSE(frame_->GetBitstream(bytes.data()));
}

TEST_F(FrameObjectTest, DestroyingTheFrameReturnsItsPackets) {
  InsertFrame(kVideoCodecH264, VideoFrameType::kDelta, {{kSlice}, {kSlice}});
  // Read before the reset, since the frame is gone afterwards; the two packets are first and first
  // + 1.
  const uint16_t first = frame_->first_seq_num();
  ASSERT_TRUE(buffer_->GetCodecHeader(first));
  frame_.reset();
  EXPECT_FALSE(buffer_->GetCodecHeader(first));
  EXPECT_FALSE(buffer_->GetCodecHeader(first + 1));
}

}  // namespace
}  // namespace webrtc
