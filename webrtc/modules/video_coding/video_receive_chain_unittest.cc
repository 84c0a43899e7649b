// The receive chain as the RTP video receiver wires it: packets into the
// packet buffer, frames through the reference finder into the frame buffer,
// out of NextFrame in decodable order, and the buffers cleared behind every
// decoded frame; the NACK module beside it.

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/frame_buffer.h"
#include "webrtc/modules/video_coding/nack_module.h"
#include "webrtc/modules/video_coding/packet_buffer.h"
#include "webrtc/modules/video_coding/rtp_frame_reference_finder.h"
#include "webrtc/modules/video_coding/test/packet_sequence_builder.h"
#include "webrtc/modules/video_coding/test/x264_access_units.h"

namespace webrtc {
namespace {

class ReceiveChain : public FrameAssembledCallback, public ResolvedFrameCallback {
 public:
  explicit ReceiveChain(Clock* clock)
      : packet_buffer_(PacketBuffer::Create(clock, 32, 4096, this)),
        finder_(this, clock),
        jitter_(clock),
        timing_(clock),
        frame_buffer_(clock, &jitter_, &timing_, nullptr) {}

  void Insert(ReceivedVideoPacket packet) { packet_buffer_->InsertPacket(std::move(packet)); }
  // The next frame in decodable order, or null after `max_wait_ms`; clears
  // the buffers up to it, as the receiver does after a decode.
  std::unique_ptr<FrameObject> Decode(int64_t max_wait_ms) {
    std::unique_ptr<FrameObject> frame;
    if (frame_buffer_.NextFrame(max_wait_ms, &frame) != FrameBuffer::kFrameFound) return nullptr;
    packet_buffer_->ClearTo(frame->last_seq_num(), false);
    finder_.ClearTo(frame->last_seq_num());
    return frame;
  }
  static std::vector<uint8_t> Bitstream(const FrameObject& frame) {
    return std::vector<uint8_t>(frame.image.buffer.get(), frame.image.buffer.get() + frame.size());
  }

  void OnFrameAssembled(std::unique_ptr<FrameObject> frame) override {
    finder_.ManageFrame(std::move(frame));
  }
  void OnResolvedFrame(std::unique_ptr<FrameObject> frame) override {
    frame_buffer_.InsertFrame(std::move(frame));
  }

  void Stop() { frame_buffer_.Stop(); }

 private:
  rtc::scoped_refptr<PacketBuffer> packet_buffer_;
  RtpFrameReferenceFinder finder_;
  VCMFrameJitterEstimator jitter_;
  VCMRenderTiming timing_;
  FrameBuffer frame_buffer_;
};

// x264 access units cut into packets, reordered and partly sent twice,
// leave the chain as exactly the original units in their order.
TEST(VideoReceiveChainTest, X264AccessUnitsLeaveInOrderByteForByte) {
  if (!HaveX264Tools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const std::vector<std::vector<uint8_t>> units =
      MakeX264AccessUnits(40, "352x288", "--keyint 15 --no-scenecut --bframes 0 --slices 3");
  ASSERT_EQ(40u, units.size());

  PacketSequenceBuilder builder(65200);  // The sequence numbers wrap on the way.
  std::vector<ReceivedVideoPacket> packets;
  for (size_t i = 0; i < units.size(); ++i) {
    FrameOptions options;
    options.timestamp = static_cast<uint32_t>(90000 + 3000 * i);
    options.picture_id = static_cast<int16_t>((32760 + i) % 32768);  // And the picture ids.
    options.ref_picture_delta = i % 15 == 0 ? 0 : 1;
    options.temporal_id = 0;
    for (ReceivedVideoPacket& p : builder.AccessUnit(units[i], 400, options)) packets.push_back(std::move(p));
  }
  std::mt19937 random(11);
  for (size_t i = 0; i + 6 < packets.size(); i += 5) std::shuffle(&packets[i], &packets[i + 6], random);

  Clock* clock = Clock::GetRealTimeClock();
  ReceiveChain chain(clock);
  std::vector<std::vector<uint8_t>> decoded;
  int key_frames = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    if (i % 4 == 0) chain.Insert(packets[i]);
    chain.Insert(std::move(packets[i]));
    while (std::unique_ptr<FrameObject> frame = chain.Decode(0)) {
      key_frames += frame->frame_type() == VideoFrameType::kKey;
      decoded.push_back(ReceiveChain::Bitstream(*frame));
    }
  }
  ASSERT_EQ(units.size(), decoded.size());
  for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(units[i], decoded[i]) << "access unit " << i;
  EXPECT_EQ(3, key_frames);
}

class CountingPeer : public NackListSender, public KeyFrameRequester {
 public:
  void SendNackList(const std::vector<uint16_t>&) override { ++nack_lists; }
  void RequestKeyFrame() override {}
  void SendLtrRecoveryRequest(uint64_t) override {}
  int IdrNumber() override { return 0; }
  int LastCorrectFrameNumber() override { return -1; }
  std::atomic<int> nack_lists{0};
};

// Packet intake, the decoding loop with its clearing and the NACK process
// run on three threads, as in a receive stream (run under ThreadSanitizer
// in that build).
TEST(VideoReceiveChainTest, IntakeDecodingAndNackProcessOnThreeThreads) {
  Clock* clock = Clock::GetRealTimeClock();
  ReceiveChain chain(clock);
  CountingPeer peer;
  NackModule nack(clock, &peer, &peer, {});
  constexpr int kFrames = 300;
  std::atomic<bool> intake_done{false};
  std::atomic<int> decoded{0};

  std::thread intake([&] {
    PacketSequenceBuilder builder(60000);
    for (int i = 0; i < kFrames; ++i) {
      FrameOptions options;
      options.key = i % 30 == 0;
      options.timestamp = 3000 * i;
      options.picture_id = static_cast<int16_t>(i);
      options.ref_picture_delta = options.key ? 0 : 1;
      options.temporal_id = 0;
      std::vector<ReceivedVideoPacket> packets = builder.Frame(3, options, 100);
      if (i % 7 == 3) std::swap(packets[0], packets[2]);
      for (ReceivedVideoPacket& packet : packets) {
        nack.OnPacketReceived(packet);
        chain.Insert(std::move(packet));
      }
      if (i % 11 == 5) builder.Skip(1);  // A lost packet: NACKed, and the frames wait.
    }
    intake_done = true;
  });
  std::thread decoding([&] {
    while (!intake_done || decoded < kFrames) {
      if (chain.Decode(10)) ++decoded;
      else if (intake_done) break;
    }
  });
  std::thread process([&] {
    while (!intake_done) {
      if (nack.TimeUntilNextProcess() == 0) nack.Process();
      std::this_thread::yield();
    }
  });
  intake.join();
  decoding.join();
  process.join();
  // A lost packet only ever cuts the padding between frames, so every frame
  // is whole and decodable.
  EXPECT_EQ(kFrames, decoded.load());
  EXPECT_GT(peer.nack_lists.load(), 0);
}

}  // namespace
}  // namespace webrtc
