// Feeds the packet buffer and the reference finder packets whose sequence
// numbers, frame flags, timestamps, picture ids and deltas come from the
// input, with clears in between; the resolved frames go on into a frame
// buffer that is drained as a decoder would. Every frame is copied out and
// checked to lie in its buffer, and all of it must stay clean under
// AddressSanitizer and UndefinedBehaviorSanitizer.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "test/support/fuzz_reader.h"
#include "webrtc/modules/video_coding/frame_buffer.h"
#include "webrtc/modules/video_coding/packet_buffer.h"
#include "webrtc/modules/video_coding/rtp_frame_reference_finder.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// Joins the two stages behind the packet buffer: assembled frames go to the reference finder,
// resolved ones to the frame buffer. Both pointers are filled in later, because the finder itself
// needs the sink's address when it is constructed.
class Sink : public FrameAssembledCallback, public ResolvedFrameCallback {
 public:
  RtpFrameReferenceFinder* finder = nullptr;
  FrameBuffer* frame_buffer = nullptr;
  void OnFrameAssembled(std::unique_ptr<FrameObject> frame) override {
    std::vector<uint8_t> bytes(frame->size());
    // The copy target has exactly frame->size() bytes, so AddressSanitizer catches a longer copy.
    // The size is compared with the image's capacity only when the copy succeeded.
    if (frame->GetBitstream(bytes.data()) && frame->size() > frame->image.capacity) abort();
    finder->ManageFrame(std::move(frame));
  }
  void OnResolvedFrame(std::unique_ptr<FrameObject> frame) override {
    if (frame->num_references > FrameObject::kMaxFrameReferences) abort();
    frame_buffer->InsertFrame(std::move(frame));
  }
};

}  // namespace
}  // namespace webrtc

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace webrtc;
  kiv_test::FuzzReader reader(data, size);
  SimulatedClock clock(1000000);
  Sink sink;
  RtpFrameReferenceFinder finder(&sink, &clock);
  VCMFrameJitterEstimator jitter(&clock);
  VCMRenderTiming timing(&clock);
  FrameBuffer frame_buffer(&clock, &jitter, &timing, nullptr);
  // Both links must be set before the first packet goes in, as a completed frame reaches the sink
  // during the insertion.
  sink.finder = &finder;
  sink.frame_buffer = &frame_buffer;
  // With at most 512 slots and steps of up to 128 numbers, short inputs can reach both the growing
  // of the ring and the emptying at its maximum.
  rtc::scoped_refptr<PacketBuffer> buffer = PacketBuffer::Create(&clock, 32, 512, &sink);
  uint16_t seq_num = reader.Word();
  while (!reader.empty()) {
    const uint8_t op = reader.Byte();
    // The step is signed: byte 0xFF goes back by one, 0 repeats the number, and the 16-bit sum
    // wraps.
    seq_num += static_cast<int8_t>(reader.Byte());
    // The low four bits choose the operation: 0 clears, 1 is padding, 2 drains, 3 to 15 build a
    // packet. For example, 0x10 clears with the dump and 0x00 without it.
    if (op % 16 == 0) {
      buffer->ClearTo(seq_num, op & 0x10);
      finder.ClearTo(seq_num);
      continue;
    }
    if (op % 16 == 1) {
      buffer->PaddingReceived(seq_num);
      finder.PaddingReceived(seq_num);
      continue;
    }
    if (op % 16 == 2) {
      std::unique_ptr<FrameObject> frame;
      while (frame_buffer.NextFrame(0, &frame) == FrameBuffer::kFrameFound) {
        std::vector<uint8_t> bytes(frame->size());
        // The result is left unchecked, since an earlier clear may have freed packets of this
        // frame.
        frame->GetBitstream(bytes.data());
        buffer->ClearTo(frame->last_seq_num(), op & 0x10);
        finder.ClearTo(frame->last_seq_num());
      }
      continue;
    }
    ReceivedVideoPacket packet;
    packet.seq_num = seq_num;
    packet.codec = op & 0x20 ? kVideoCodecH264 : kVideoCodecUnknown;
    packet.marker = op & 0x40;
    packet.is_first_packet_in_frame = op & 0x80;
    packet.frame_type = reader.Byte() & 1 ? VideoFrameType::kKey : VideoFrameType::kDelta;
    packet.timestamp = reader.Byte();
    packet.times_nacked = static_cast<int8_t>(reader.Byte());
    RTPVideoHeaderH264& h264 = packet.video_header.h264;
    h264.frame_begin_flag = packet.is_first_packet_in_frame;
    h264.picture_id = static_cast<int16_t>(reader.Word() & 0x7FFF);
    // The word above is read in either case, so this flag does not shift the input bytes that
    // follow.
    if (op & 0x08) h264.picture_id = -1;
    h264.ref_picture_delta = static_cast<int8_t>(reader.Byte());
    // Gives -1 to 6, which includes values outside the four per-layer frame counters.
    h264.temporal_id = static_cast<int8_t>(reader.Byte() % 8) - 1;
    h264.has_simulcast_stream = op & 0x04;
    h264.simulcast_stream = reader.Byte() & 3;
    // The remainder runs from 0 to kMaxNalusPerPacket inclusive, so the loop below stays within
    // that count.
    h264.nalus_length = reader.Byte() % (kMaxNalusPerPacket + 1);
    for (size_t i = 0; i < h264.nalus_length; ++i) h264.nalus[i].type = reader.Byte() & 0x1F;
    packet.data.assign(reader.Byte() % 64, 0xAB);
    buffer->InsertPacket(std::move(packet));
    if (op & 0x02) clock.AdvanceTimeMilliseconds(reader.Word() * 4);
  }
  return 0;
}
