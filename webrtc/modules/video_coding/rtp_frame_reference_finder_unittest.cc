#include "webrtc/modules/video_coding/rtp_frame_reference_finder.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/video_coding/packet_buffer.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

struct Resolved {
  uint16_t picture_id;
  std::vector<uint16_t> references;
  bool operator==(const Resolved& o) const {
    return picture_id == o.picture_id && references == o.references;
  }
};

std::ostream& operator<<(std::ostream& os, const Resolved& r) {
  os << r.picture_id << " ->";
  for (uint16_t ref : r.references) os << " " << ref;
  return os;
}

class ReferenceFinderTest : public ::testing::Test,
                            public FrameAssembledCallback,
                            public ResolvedFrameCallback {
 protected:
  void OnFrameAssembled(std::unique_ptr<FrameObject> frame) override {
    assembled_ = std::move(frame);
  }
  void OnResolvedFrame(std::unique_ptr<FrameObject> frame) override {
    resolved_.push_back({frame->picture_id, std::vector<uint16_t>(frame->references,
                                                                  frame->references + frame->num_references)});
    frames_.push_back(std::move(frame));
  }

  // Builds a frame of `packets` packets at the builder's sequence numbers.
  std::unique_ptr<FrameObject> MakeFrame(FrameOptions options, size_t packets = 1) {
    for (ReceivedVideoPacket& packet : builder_.Frame(packets, options))
      buffer_->InsertPacket(std::move(packet));
    EXPECT_TRUE(assembled_);
    return std::move(assembled_);
  }
  // An H.264 frame with the picture id extension.
  void H264(bool key, int16_t picture_id, int16_t delta, int16_t temporal_id = 0) {
    FrameOptions options;
    options.key = key;
    options.picture_id = picture_id;
    options.ref_picture_delta = delta;
    options.temporal_id = temporal_id;
    finder_.ManageFrame(MakeFrame(options));
  }
  // A frame without picture id: the sequence-number scheme.
  void Generic(bool key, size_t packets = 1, VideoCodecType codec = kVideoCodecH264) {
    FrameOptions options;
    options.key = key;
    options.codec = codec;
    finder_.ManageFrame(MakeFrame(options, packets));
  }

  SimulatedClock clock_{1000000};
  PacketSequenceBuilder builder_{1000};
  rtc::scoped_refptr<PacketBuffer> buffer_ = PacketBuffer::Create(&clock_, 32, 4096, this);
  std::unique_ptr<FrameObject> assembled_;
  RtpFrameReferenceFinder finder_{this, &clock_};
  std::vector<Resolved> resolved_;
  std::vector<std::unique_ptr<FrameObject>> frames_;
};

TEST_F(ReferenceFinderTest, StashesFrameUntilItsReferenceArrives) {
  H264(true, 5, 0);
  H264(false, 6, 1);
  H264(false, 8, 1);  // 7 is missing.
  EXPECT_EQ((std::vector<Resolved>{{5, {}}, {6, {5}}}), resolved_);
  H264(false, 7, 1);
  EXPECT_EQ((std::vector<Resolved>{{5, {}}, {6, {5}}, {7, {6}}, {8, {7}}}), resolved_);
  H264(false, 10, 2);  // 9 is missing but not referenced.
  EXPECT_EQ((Resolved{10, {8}}), resolved_.back());
}

TEST_F(ReferenceFinderTest, DeltaZeroRefersToNothing) {
  kiv_test::CapturingLogSink log;
  H264(true, 5, 0);
  H264(false, 6, 0);
  EXPECT_EQ((Resolved{6, {}}), resolved_.back());
  EXPECT_TRUE(log.Contains("ManageFrameH264(), LTR-P, num_ref set to 0"));
}

TEST_F(ReferenceFinderTest, PictureIdWrapIsNoGap) {
  H264(true, 32767, 0);
  H264(false, 0, 1);
  H264(false, 1, 2);  // Refers to 32767: handed off at once.
  EXPECT_EQ((std::vector<Resolved>{{32767, {}}, {32768, {32767}}, {32769, {32767}}}), resolved_);
}

TEST_F(ReferenceFinderTest, KeepsOnlyTheLatestHundredMissingIds) {
  H264(true, 0, 0);
  H264(false, 16000, 100);  // Refers to 15900, which is still awaited.
  EXPECT_EQ(1u, resolved_.size());
  H264(false, 16001, 101);  // 15900 is now older than 16001 - 100: both go.
  EXPECT_EQ((std::vector<Resolved>{{0, {}}, {16001, {15900}}, {16000, {15900}}}), resolved_);
}

TEST_F(ReferenceFinderTest, FullStashLosesItsOldestFrame) {
  H264(true, 0, 0);
  // Every frame refers to the missing 1.
  for (int16_t picture_id = 2; picture_id <= 53; ++picture_id) H264(false, picture_id, picture_id - 1);
  EXPECT_EQ(1u, resolved_.size());
  EXPECT_FALSE(buffer_->GetCodecHeader(1001));  // Frame 2 was destroyed.
  H264(false, 1, 1);
  ASSERT_EQ(53u, resolved_.size());
  EXPECT_EQ(1, resolved_[1].picture_id);
  for (size_t i = 2; i < resolved_.size(); ++i) EXPECT_NE(2, resolved_[i].picture_id);
}

TEST_F(ReferenceFinderTest, FlushesAfterMoreThanFiftySecondsWithoutFrames) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  for (int64_t pause_ms : {50000, 50001}) {
    resolved_.clear();
    const int16_t base = pause_ms > 50000 ? 100 : 0;
    H264(true, base, 0);
    H264(false, base + 2, 1);  // Stashed on the missing base + 1.
    clock_.AdvanceTimeMilliseconds(pause_ms);
    H264(false, base + 1, 1);
    const bool flushed = pause_ms > 50000;
    EXPECT_EQ(flushed, log.Contains("ManageFrame havenot any packet too long ,flush all buffer "));
    // Flushed: base + 1 starts the tracking anew and nothing waits on it.
    EXPECT_EQ(flushed ? 2u : 3u, resolved_.size()) << pause_ms;
  }
}

TEST_F(ReferenceFinderTest, SimulcastSwitchDropsReorderedDeltaAndRestartsOnKey) {
  kiv_test::CapturingLogSink log;
  FrameOptions options;
  options.has_simulcast_stream = true;
  options.simulcast_stream = 1;
  options.key = true;
  options.picture_id = 10;
  options.ref_picture_delta = 0;
  PacketSequenceBuilder earlier(900);
  std::vector<ReceivedVideoPacket> late_delta = earlier.Frame(1, options);
  late_delta[0].video_header.h264.simulcast_stream = 2;
  late_delta[0].video_header.h264.picture_id = 500;
  late_delta[0].video_header.h264.ref_picture_delta = 1;
  late_delta[0].video_header.h264.nalus_length = 0;  // No IDR: a delta frame.
  std::vector<ReceivedVideoPacket> late_key = earlier.Frame(1, options);
  late_key[0].video_header.h264.simulcast_stream = 2;
  late_key[0].video_header.h264.picture_id = 600;

  finder_.ManageFrame(MakeFrame(options));
  options.key = false;
  options.picture_id = 12;  // Stashed on 11.
  options.ref_picture_delta = 1;
  finder_.ManageFrame(MakeFrame(options));
  ASSERT_EQ(1u, resolved_.size());

  buffer_->InsertPacket(std::move(late_delta[0]));
  finder_.ManageFrame(std::move(assembled_));
  EXPECT_TRUE(log.Contains(" Current frame's seqnum is older than last,it is reorder frame,drop it"
                           "  current_sn 900  last_seq_num_ 1001"));
  EXPECT_EQ(1u, resolved_.size());

  buffer_->InsertPacket(std::move(late_key[0]));
  finder_.ManageFrame(std::move(assembled_));
  EXPECT_TRUE(log.Contains(" Simulcast camera stream, big&small switch happend"));
  ASSERT_EQ(2u, resolved_.size());
  EXPECT_EQ((Resolved{600, {}}), resolved_.back());
  EXPECT_EQ(2, frames_.back()->spatial_layer);
  EXPECT_FALSE(buffer_->GetCodecHeader(1001));  // The stash went with the switch.
}

// A stashed frame whose retry meets a stream switch: the switch empties the
// stash, but the frame being decided goes on and is handed off.
TEST_F(ReferenceFinderTest, SwitchDuringRetryKeepsTheRetriedFrame) {
  H264(true, 0, 0);
  FrameOptions stashed;
  stashed.picture_id = 5;
  stashed.ref_picture_delta = 1;  // 4 is missing.
  stashed.temporal_id = 0;
  stashed.has_simulcast_stream = true;
  stashed.simulcast_stream = 1;
  PacketSequenceBuilder later(2000);
  for (ReceivedVideoPacket& packet : later.Frame(1, stashed)) buffer_->InsertPacket(std::move(packet));
  finder_.ManageFrame(std::move(assembled_));
  ASSERT_EQ(1u, resolved_.size());
  FrameOptions other_stream;  // No flag D, field W 2: the retried frame sees a switch.
  other_stream.picture_id = 1;
  other_stream.ref_picture_delta = 1;
  other_stream.temporal_id = 0;
  other_stream.simulcast_stream = 2;
  finder_.ManageFrame(MakeFrame(other_stream));
  EXPECT_EQ((std::vector<Resolved>{{0, {}}, {1, {0}}, {5, {4}}}), resolved_);
}

TEST_F(ReferenceFinderTest, TemporalGroupChangeIsAStreamSwitch) {
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  H264(true, 5, 0, 2);
  H264(true, 9, 0, 3);
  EXPECT_TRUE(log.Contains(" Simulcast camera stream, big&small switch happend"));
  EXPECT_EQ(3, frames_.back()->tid);
}

TEST_F(ReferenceFinderTest, GenericGroupOfPicturesBySequenceNumber) {
  Generic(false);  // Before any key frame: stashed.
  EXPECT_TRUE(resolved_.empty());
  builder_ = PacketSequenceBuilder(100);
  Generic(true);
  Generic(false, 3);
  EXPECT_EQ((std::vector<Resolved>{{100, {}}, {103, {100}}}), resolved_);
}

TEST_F(ReferenceFinderTest, GenericCodecStreamUsesTheSequenceNumberScheme) {
  builder_ = PacketSequenceBuilder(100);
  Generic(true, 1, kVideoCodecUnknown);
  Generic(false, 3, kVideoCodecUnknown);
  EXPECT_EQ((std::vector<Resolved>{{100, {}}, {103, {100}}}), resolved_);
  EXPECT_EQ(-1, frames_.back()->tid);
}

TEST_F(ReferenceFinderTest, GenericFrameWithoutGroupIsDropped) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  builder_ = PacketSequenceBuilder(100);
  Generic(true);
  builder_ = PacketSequenceBuilder(90);
  Generic(false);
  EXPECT_TRUE(log.Contains("Generic frame with packet range [90, 90] has no GoP, dropping frame."));
  EXPECT_EQ(1u, resolved_.size());
}

TEST_F(ReferenceFinderTest, PaddingContinuesTheGroup) {
  builder_ = PacketSequenceBuilder(100);
  Generic(true);
  builder_.Skip(2);  // Padding 101 and 102, not yet received.
  Generic(false);
  EXPECT_EQ(1u, resolved_.size());
  finder_.PaddingReceived(102);
  EXPECT_EQ(1u, resolved_.size());  // 101 is still missing.
  finder_.PaddingReceived(101);
  EXPECT_EQ((std::vector<Resolved>{{100, {}}, {103, {100}}}), resolved_);
}

TEST_F(ReferenceFinderTest, PictureIdWithoutDeltaRefersToThePreviousId) {
  FrameOptions options;
  options.picture_id = 40;
  finder_.ManageFrame(MakeFrame(options));
  EXPECT_EQ((Resolved{40, {39}}), resolved_.back());
}

TEST_F(ReferenceFinderTest, ClearToDropsOlderStashedAndNewFrames) {
  H264(true, 0, 0);
  H264(false, 2, 1);  // Stashed, first sequence number 1001.
  finder_.ClearTo(1002);
  EXPECT_FALSE(buffer_->GetCodecHeader(1001));
  builder_ = PacketSequenceBuilder(1001);
  H264(false, 1, 1);  // Older than the clear.
  EXPECT_EQ(1u, resolved_.size());
}

}  // namespace
}  // namespace webrtc
